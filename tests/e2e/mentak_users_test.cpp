// mentak as a user meets it: an unquoted pattern, a batch file name that names
// someone's data, the user's own MENTAK.CFG, an editor that is not there, and
// folders where files were expected.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "Harness.h"
#include "platform/host/Cp932.h"

namespace {

// In UTF-8, as the rows of a snapshot are when they are searched. The editor test looks for it
// from column 3 of row 17.
const char kEditorMessage[] = "*** ｴﾃﾞｨﾀを起動できません ＜MENTAK.CFG の EDITOR を確認！＞ ***";

// The last line gets its CR LF too, so {"PRO_NAM=prog"} becomes 14 bytes: 12 of text and the line
// end. An empty list gives an empty file.
std::string cp932Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += platform::utf8ToCp932(l) + "\r\n";
    return text;
}

// A copy of mentak with the default MENTAK.CFG beside it, run headless in a data
// folder, with a home and a configuration folder of its own.
class MentakUser : public ::testing::Test {
  protected:
    // The folders must come first, since the copy and the settings file go into bin. A failed
    // ASSERT leaves SetUp at once, so nothing is copied into a folder that could not be made.
    void SetUp() override {
        for (const auto& d : {bin(), data(), snaps(), home()}) {
            ASSERT_EQ(0, mkdir(d.c_str(), 0755)) << d;
        }
        // A copy, because mentak looks for the default MENTAK.CFG beside its own program file. The
        // tests rewrite that file, remove it or put a folder in its place, and the build folder
        // must not see any of this.
        std::filesystem::copy_file(harness::builtProgram("mentak"), bin() + "/mentak");
        defaultConfig({"PRO_NAM=prog"});
    }

    // The four folders lie side by side, so that programs, snapshots and settings do not turn up
    // in the list that mentak makes of the data folder.
    std::string bin() const { return root_.file("bin"); }
    std::string data() const { return root_.file("data"); }
    std::string snaps() const { return root_.file("snap"); }
    std::string home() const { return root_.file("home"); }
    std::string inData(const std::string& name) const { return data() + "/" + name; }

    // Replaces the whole file, so a test that changes one setting has to give PRO_NAM again. The
    // next run sees the change, since each run is a new process.
    void defaultConfig(const std::vector<std::string>& lines) const {
        harness::writeFile(bin() + "/MENTAK.CFG", cp932Lines(lines));
    }
    // MENTAK.CFG in the folder `base`/mentak.
    static void userConfig(const std::string& base, const std::vector<std::string>& lines) {
        // Makes the missing parents as well and accepts a folder that is already there, so a test
        // may call this twice for one base to replace the settings.
        std::filesystem::create_directories(base + "/mentak");
        harness::writeFile(base + "/mentak/MENTAK.CFG", cp932Lines(lines));
    }
    // A script that records that it ran, then ends with `status`.
    std::string script(const std::string& name, int status) const {
        // The record goes to root_, outside the listed folder. For instance ends0.sh started on
        // A.DAT adds the line "A.DAT" to ends0.sh.rec; a script that did not run leaves no record
        // at all.
        const std::string path = bin() + "/" + name;
        harness::writeFile(path, "#!/bin/sh\necho \"$@\" >> " + root_.file(name + ".rec") +
                                     "\nexit " + std::to_string(status) + "\n");
        chmod(path.c_str(), 0755);
        return path;
    }

    // Runs the copy in bin with the data folder as its current folder, so relative names in
    // arguments and settings mean files there. `env` is taken by value because the defaults are
    // added to it.
    harness::RunResult run(const std::string& keys, const std::vector<std::string>& args = {},
                           std::map<std::string, std::string> env = {}) const {
        harness::RunOptions options;
        options.cwd = data();
        options.keys = keys;
        options.snapDir = snaps();
        // emplace leaves a key alone that is already there, so what the caller passes wins and
        // these are just defaults. They keep the shell, home and settings of whoever runs the
        // tests out of the result.
        env.emplace("COMSPEC", "");
        env.emplace("HOME", home());
        env.emplace("XDG_CONFIG_HOME", "");
        options.env = env;
        return harness::runAt(bin() + "/mentak", "MENTAK", args, options);
    }
    // Reads what a run left in the snapshot folder, which all runs of one test share. Take the
    // snapshot before another run uses the same name.
    harness::Snapshot snap(const std::string& name) const {
        return harness::readSnapshot(snaps(), name);
    }

    // GoogleTest makes a new fixture object for each test, so each test starts with new folders
    // and the mkdir calls in SetUp do not meet old ones.
    harness::TempDir root_;
};

// Were the third name just dropped, A.DAT would be the pattern and B.DAT the batch file to write,
// which is why the contents of all three are compared afterwards.
TEST_F(MentakUser, MoreThanTwoArgumentsGiveTheUsageAndTouchNothing) {
    const std::string pair = "title\r\n1 , 2\r\n3 , 4\r\n";
    for (const char* name : {"A.DAT", "B.DAT", "C.DAT"}) harness::writeFile(inData(name), pair);
    // The shell expands the unquoted pattern into three names.
    int status = 0;
    // Goes through a real shell instead of run(), because the expansion of the pattern is the
    // point: the folder and the program are quoted, *.DAT is not. The G key would ask for the
    // batch file if mentak got as far as reading keys.
    const std::string out = harness::shell(
        "cd " + harness::shellQuoted(data()) + " && MENTAK_DISPLAY=headless MENTAK_KEYS='G' " +
            harness::shellQuoted(bin() + "/mentak") + " *.DAT 2>&1",
        &status);
    EXPECT_EQ(1, status) << out;
    EXPECT_NE(std::string::npos, out.find("usage: mentak [FOLDER-OR-PATTERN] [BATCH-FILE]")) << out;
    for (const char* name : {"A.DAT", "B.DAT", "C.DAT"}) {
        EXPECT_EQ(pair, harness::readFile(inData(name))) << name;
    }
    EXPECT_FALSE(harness::fileExists(inData("MT_.BAT")));
}

// Each refusal must give status 1, its own reason and an untouched file. The second half checks
// that the rule is not too strict for real batch files.
TEST_F(MentakUser, ABatchNameThatIsNotABatchFileIsRefused) {
    // A small data file, and the examples' data and settings files.
    const std::string data2 = "title\r\n1 , 2\r\n";
    // The expected messages are built from the sizes of the example files, so the examples may
    // change as long as they stay longer than a batch line.
    const std::string dat = harness::readFile(harness::sourcePath("examples/KIKAN.DAT"));
    const std::string settings = harness::readFile(harness::sourcePath("examples/KIKAN.cfg"));
    harness::writeFile(inData("A.DAT"), data2);
    harness::writeFile(inData("K.DAT"), dat);
    struct Case {
        std::string name;
        std::string reason;
    };
    std::vector<Case> cases = {
        {"B.DAT", "more than one line"},
        {"K.DAT", std::to_string(dat.size()) + " bytes, more than a batch line"},
        {"B.cfg", std::to_string(settings.size()) + " bytes, more than a batch line"},
        {"sub", "a folder"},
        {"fifo", "not a plain file"},
        // Even a link to a one-line file: the line would be written where it points.
        {"link.DAT", "a symbolic link"},
    };
    // Just 14 bytes, two lines of 7, so it is short enough for a batch line and is refused for its
    // second line instead of its size.
    harness::writeFile(inData("B.DAT"), data2);
    harness::writeFile(inData("B.cfg"), settings);
    ASSERT_EQ(0, mkdir(inData("sub").c_str(), 0755));
    // Opening a FIFO to read waits until someone writes to it, and no one does here. mentak has to
    // judge the name by its type first, or this run would hang.
    ASSERT_EQ(0, mkfifo(inData("fifo").c_str(), 0644));
    // The target is relative to the folder of the link. The reason expected is the link itself,
    // not the two lines of B.DAT, so the type of the name counts before the contents behind it.
    ASSERT_EQ(0, symlink("B.DAT", inData("link.DAT").c_str()));
    for (const Case& c : cases) {
        // Two steps right lead past . and .. to the first file, Return selects it and G asks for
        // the batch file.
        const auto r = run("{RIGHT}{RIGHT}{RET}G", {"A.DAT", c.name});
        EXPECT_EQ(1, r.status) << c.name;
        // Compares all of the error output, so a second message would fail the test too.
        EXPECT_EQ("mentak: " + c.name + ": not a batch file (" + c.reason + "); left unchanged\n",
                  r.err);
    }
    EXPECT_EQ(data2, harness::readFile(inData("B.DAT")));
    EXPECT_EQ(dat, harness::readFile(inData("K.DAT")));
    EXPECT_EQ(settings, harness::readFile(inData("B.cfg")));
    // B.DAT was compared above, which covers writing through the link; this covers replacing the
    // link by a plain file.
    EXPECT_TRUE(std::filesystem::is_symlink(inData("link.DAT")));

    // A batch file of an earlier run, DOS or Linux, is replaced as always.
    for (const char* earlier : {"prog OLD.DAT\r\n", "prog OLD.DAT\n", ""}) {
        // An empty file counts as replaceable too. Whatever line end the old line had, the new one
        // ends in a bare LF.
        harness::writeFile(inData("RUN.BAT"), earlier);
        const auto r = run("{RIGHT}{RIGHT}{RET}G", {".", "RUN.BAT"});
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ("prog A.DAT\n", harness::readFile(inData("RUN.BAT")));
    }
}

// MT_.BAT does not exist when mentak starts, so a check made at the start alone would find nothing
// wrong. The name has to be judged again when G writes.
TEST_F(MentakUser, ADataFileMadeWhileSelectingIsNotOverwritten) {
    // The editor run writes a data file under the batch file's name.
    const std::string editor = bin() + "/make-data.sh";
    // The doubled backslashes leave \r and \n for the shell's printf to turn into bytes. MT_.BAT
    // is relative, so the script relies on being started in the data folder.
    harness::writeFile(editor, "#!/bin/sh\nprintf 'x\\r\\n1 , 2\\r\\n' > MT_.BAT\n");
    chmod(editor.c_str(), 0755);
    defaultConfig({"PRO_NAM=prog", "EDITOR=" + editor});
    harness::writeFile(inData("A.DAT"), "1 , 2\r\n");
    const auto r = run("{RIGHT}{RIGHT}{RET}EG");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("MT_.BAT: not a batch file")) << r.err;
    EXPECT_EQ("x\r\n1 , 2\r\n", harness::readFile(inData("MT_.BAT")));
}

TEST_F(MentakUser, TheUsersOwnSettingsWinOverTheDefaultFile) {
    // Settings are merged key by key. With the xdg file the title and -u come from the user, while
    // "prog" still comes from here; the home file sets just the title, so -d stays.
    defaultConfig({"GTITLE=default title", "PRO_NAM=prog", "PARAM2=-d"});
    harness::writeFile(inData("A.DAT"), "1 , 2\r\n");
    const std::string xdg = root_.file("xdg");
    userConfig(xdg, {"GTITLE=利用者の表題", "PARAM2=-u"});
    userConfig(home() + "/.config", {"GTITLE=home title"});
    // A trap for the last case: a relative XDG_CONFIG_HOME of "xdg", resolved against the current
    // folder, would lead to this file and show its title.
    userConfig(inData("xdg"), {"GTITLE=relative title"});
    struct Case {
        const char* what;
        std::string configHome;
        std::string title;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"XDG_CONFIG_HOME", xdg, "利用者の表題", "prog A.DAT -u\n"},
        {"unset: ~/.config", "", "home title", "prog A.DAT -d\n"},
        {"relative: ignored", "xdg", "home title", "prog A.DAT -d\n"},
    };
    for (const Case& c : cases) {
        // Without this, a line left by the case before could pass for the result of this one.
        std::filesystem::remove(inData("MT_.BAT"));
        const auto r = run("{SNAP:s}{RIGHT}{RIGHT}{RET}G", {}, {{"XDG_CONFIG_HOME", c.configHome}});
        EXPECT_EQ(0, r.status) << c.what << r.err;
        EXPECT_EQ(5, snap("s").columnOf(3, c.title)) << c.what << "\n" << snap("s").screen();
        EXPECT_EQ(c.line, harness::readFile(inData("MT_.BAT"))) << c.what;
    }

    // The user's file alone is enough; neither file gives the missing-file screen
    // naming the default one.
    std::filesystem::remove(bin() + "/MENTAK.CFG");
    // Replaces the earlier xdg file. With the default file gone nothing sets PARAM2, so the batch
    // line ends after the file name.
    userConfig(xdg, {"PRO_NAM=mine"});
    auto r = run("{RIGHT}{RIGHT}{RET}G", {}, {{"XDG_CONFIG_HOME", xdg}});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("mine A.DAT\n", harness::readFile(inData("MT_.BAT")));
    // The settings under ~/.config still exist here. The missing-file screen therefore also shows
    // that an absolute XDG_CONFIG_HOME without a file does not fall back to them.
    r = run("{SNAP:none}x", {}, {{"XDG_CONFIG_HOME", root_.file("nothing")}});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(1, snap("none").columnOf(1, "cfg_file -> " + bin() + "/MENTAK.CFG"))
        << snap("none").screen();
}

TEST_F(MentakUser, AnEditorThatCannotStartIsReportedOnRow17) {
    harness::writeFile(inData("A.DAT"), "1 , 2\r\n");
    // Written without the chmod that script() does, so the shell finds the file but cannot execute
    // it and ends with 126.
    const std::string notExecutable = bin() + "/not-executable";
    harness::writeFile(notExecutable, "#!/bin/sh\n");
    struct Case {
        const char* what;
        std::string editor;
        std::string comspec;
        bool reported;
    };
    // A shell gives 127 for a command it cannot find and 126 for one it cannot execute, so a
    // script that itself ends with 127 is reported as well. Other statuses, such as 1, are the
    // editor's own affair. In the fourth case COMSPEC names a shell that does not exist.
    const std::vector<Case> cases = {
        {"not found (127)", "no-such-editor-here", "", true},
        {"script ending 127", script("ends127.sh", 127), "", true},
        {"not executable (126)", notExecutable, "", true},
        {"no interpreter", script("never.sh", 0), bin() + "/no-such-shell", true},
        {"editor ending 1", script("ends1.sh", 1), "", false},
        {"editor ending 0", script("ends0.sh", 0), "", false},
    };
    for (const Case& c : cases) {
        defaultConfig({"PRO_NAM=prog", "EDITOR=" + c.editor});
        // One step left and back puts the cursor on A.DAT again before the first snapshot, so that
        // it differs from the second by the E key alone. The last {LEFT} is the key that must
        // clear the message.
        const auto r =
            run("{RIGHT}{RIGHT}{RET}{LEFT}{RIGHT}{SNAP:before}E{SNAP:after}{LEFT}{SNAP:next}{ESC}",
                {}, {{"COMSPEC", c.comspec}});
        EXPECT_EQ(1, r.status) << c.what << r.err;
        const auto before = snap("before");
        const auto after = snap("after");
        const auto next = snap("next");
        ASSERT_TRUE(after.ok) << c.what;
        // Rows count from 1 and the vectors from 0, so row 17 is index 16. It is left out just
        // where the message is due; an editor that did start must leave row 17 alone as well.
        for (int row = 1; row <= 25; ++row) {
            if (row == 17 && c.reported) continue;
            EXPECT_EQ(before.text[row - 1], after.text[row - 1]) << c.what << " row " << row;
            EXPECT_EQ(before.attr[row - 1], after.attr[row - 1]) << c.what << " row " << row;
        }
        if (c.reported) {
            EXPECT_EQ(3, after.columnOf(17, kEditorMessage)) << c.what << "\n" << after.screen();
            // attrAt takes the column first and then the row, the other way round from columnOf.
            EXPECT_EQ(6, after.attrAt(3, 17)) << c.what;
            // The next key takes the message away, as with every row-17 message.
            EXPECT_EQ(before.text[16], next.text[16]) << c.what;
            EXPECT_EQ(before.attr[16], next.attr[16]) << c.what;
        }
    }
    // The editor itself was fine in that case, so a record would mean that mentak had started it
    // without the shell named in COMSPEC.
    EXPECT_FALSE(harness::fileExists(root_.file("never.sh.rec")));
    EXPECT_EQ("A.DAT\n", harness::readFile(root_.file("ends0.sh.rec")));
}

TEST_F(MentakUser, FoldersAreNotSettingsOrNoteFiles) {
    harness::writeFile(inData("A.DAT"), "1 , 2\r\n");
    // Made before the first run, so that both lists hold the folder and the two screens can be
    // compared whole.
    ASSERT_EQ(0, mkdir(inData("notes").c_str(), 0755));
    // A note file that is a folder: the selector exactly as without a note file.
    defaultConfig({"PRO_NAM=prog", "CMT_FILE=no-notes"});
    auto r = run("{SNAP:without}{ESC}");
    EXPECT_EQ(1, r.status) << r.err;
    defaultConfig({"PRO_NAM=prog", "CMT_FILE=notes"});
    r = run("{SNAP:folder}{RIGHT}{RIGHT}{RET}G");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("prog A.DAT\n", harness::readFile(inData("MT_.BAT")));
    const auto without = snap("without");
    const auto folder = snap("folder");
    // Without this check, two snapshots that could not be read might compare as equal.
    ASSERT_TRUE(without.ok && folder.ok);
    EXPECT_EQ(without.text, folder.text) << folder.screen();
    EXPECT_EQ(without.attr, folder.attr);

    // A MENTAK.CFG that is a folder: the missing-file screen and status 1.
    std::filesystem::remove(bin() + "/MENTAK.CFG");
    // The name exists, so a test for existence alone would take it for a settings file. The plain
    // file has to go first, since mkdir fails on a name in use.
    ASSERT_EQ(0, mkdir((bin() + "/MENTAK.CFG").c_str(), 0755));
    r = run("{SNAP:nocfg}x");
    EXPECT_EQ(1, r.status) << r.err;
    const auto nocfg = snap("nocfg");
    EXPECT_EQ(1, nocfg.columnOf(1, "cfg_file -> " + bin() + "/MENTAK.CFG")) << nocfg.screen();
    EXPECT_EQ(6, nocfg.columnOf(2, "設定ファイルが見つかりません ＜確認！＞"));
    // The user's MENTAK.CFG that is a folder is passed over the same way.
    std::filesystem::create_directories(home() + "/.config/mentak/MENTAK.CFG");
    r = run("{SNAP:nocfg2}x");
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_EQ(1, snap("nocfg2").columnOf(1, "cfg_file -> "));
}

// Unlike a folder, which is passed over in silence, these end mentak with status 1, a screen of
// their own and the name on the error output.
TEST_F(MentakUser, ADeviceOrAFifoAsTheNoteFileIsRefusedAtStart) {
    harness::writeFile(inData("A.DAT"), "1 , 2\r\n");
    defaultConfig({"PRO_NAM=prog", "CMT_FILE=notes"});
    struct Case {
        const char* what;
        std::function<int(const std::string&)> make;
    };
    const Case cases[] = {
        // One never begins (no one writes it), the other never ends.
        {"FIFO", [](const std::string& n) { return mkfifo(n.c_str(), 0644); }},
        {"link to /dev/zero", [](const std::string& n) { return symlink("/dev/zero", n.c_str()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes a link itself and not what it points to, so /dev/zero is not touched. On the
        // first pass there is nothing to remove, which is no error.
        std::filesystem::remove(inData("notes"));
        ASSERT_EQ(0, c.make(inData("notes")));
        const auto r = run("{SNAP:refused}x");
        EXPECT_EQ(1, r.status) << r.err;
        EXPECT_NE(std::string::npos, r.err.find("notes")) << r.err;
        const auto refused = snap("refused");
        ASSERT_TRUE(refused.ok);
        EXPECT_EQ(1, refused.columnOf(1, "cmt_file -> notes")) << refused.screen();
        EXPECT_EQ(6,
                  refused.columnOf(2, "コメントファイルが通常のファイルではありません ＜確認！＞"));
        EXPECT_FALSE(harness::fileExists(inData("MT_.BAT")));
    }
}

TEST_F(MentakUser, ABatchFileNameIsReplacedWholeAndAPlantedLinkIsNeverFollowed) {
    harness::writeFile(inData("A.DAT"), "1 , 2\r\n");
    // Outside the data folder, so that the target does not appear among the names compared below.
    harness::TempDir elsewhere;
    const std::string target = elsewhere.file("target");
    struct Case {
        const char* what;
        std::function<void()> plant;  // what stands under MT_.BAT before the run
        bool replaced;
    };
    const Case cases[] = {
        {"an earlier batch file", [&] { harness::writeFile(inData("MT_.BAT"), "prog B.DAT\r\n"); },
         true},
        {"a link to a one-line file",
         [&] {
             harness::writeFile(target, "prog B.DAT\n");
             // An ASSERT inside a lambda leaves just the lambda, and it needs one that returns
             // void, as `plant` does.
             ASSERT_EQ(0, symlink(target.c_str(), inData("MT_.BAT").c_str()));
         },
         false},
        {"a dangling link",
         [&] { ASSERT_EQ(0, symlink(target.c_str(), inData("MT_.BAT").c_str())); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(inData("MT_.BAT"));
        // The second case creates the target; it must be gone again for the link of the third case
        // to dangle.
        std::filesystem::remove(target);
        c.plant();
        // Empty text stands for a target that is not there, which works because the one planted
        // above is not empty.
        const std::string targetBefore =
            harness::fileExists(target) ? harness::readFile(target) : "";
        const auto r = run("{RIGHT}{RIGHT}{RET}G");
        // Sorted because a directory is read in no fixed order. A temporary file left from writing
        // the batch file would show up here as a third name.
        const std::vector<std::string> names = [&] {
            std::vector<std::string> all;
            for (const auto& e : std::filesystem::directory_iterator(data()))
                all.push_back(e.path().filename().string());
            std::sort(all.begin(), all.end());
            return all;
        }();
        EXPECT_EQ(names, (std::vector<std::string>{"A.DAT", "MT_.BAT"}))
            << "nothing left beside it";
        if (c.replaced) {
            EXPECT_EQ(0, r.status) << r.err;
            EXPECT_EQ("prog A.DAT\n", harness::readFile(inData("MT_.BAT")));
        } else {
            EXPECT_EQ(1, r.status) << r.err;
            EXPECT_EQ("mentak: MT_.BAT: not a batch file (a symbolic link); left unchanged\n",
                      r.err);
            EXPECT_TRUE(std::filesystem::is_symlink(inData("MT_.BAT")));
            // For the dangling link both sides must be false: opening it for writing would have
            // created the target.
            EXPECT_EQ(harness::fileExists(target), !targetBefore.empty())
                << "created where it points";
            if (!targetBefore.empty()) {
                EXPECT_EQ(targetBefore, harness::readFile(target));
            }
        }
    }
}

// The names are dangerous twice, as options to ploxen and in the line the shell runs. mentak puts
// ./ before them, while a name such as A.DAT stays as it is.
TEST_F(MentakUser, NamesBeginningWithADashReachPloxenAsFiles) {
    // Each a data file with its settings file, so that ploxen asks nothing.
    const std::string dat = harness::readFile(harness::sourcePath("examples/KIKAN.DAT"));
    const std::string cfg = harness::readFile(harness::sourcePath("examples/KIKAN.cfg"));
    for (const char* name : {"--help", "-1", "-J"}) {
        harness::writeFile(inData(name), dat);
        harness::writeFile(inData(std::string(name) + ".cfg"), cfg);
    }
    const std::string ploxen = harness::builtProgram("ploxen");
    defaultConfig({"PRO_NAM=" + ploxen});
    // The listing: . .. --help --help.cfg -1 -1.cfg -J -J.cfg
    const auto r = run("{RIGHT}{RIGHT}{RET}{RIGHT}{RIGHT}{RET}{RIGHT}{RIGHT}{RET}G");
    ASSERT_EQ(0, r.status) << r.err;
    const std::string line = harness::readFile(inData("MT_.BAT"));
    EXPECT_EQ(ploxen + " ./--help ./-1 ./-J\n", line);
    // The caller runs the line with the shell; ploxen shows the three files on its
    // file change screen: none was taken for an option or for --help.
    harness::TempDir snaps;
    int status = -1;
    const std::string out = harness::shell(
        "cd " + harness::shellQuoted(data()) +
            " && PLOXEN_DISPLAY=headless PLOXEN_SNAP=" + harness::shellQuoted(snaps.path()) +
            " PLOXEN_KEYS='6{RET}{SNAP:files}{ESC}{ESC}' /bin/sh MT_.BAT 2>&1",
        &status);
    EXPECT_EQ(0, status) << out;
    const harness::Snapshot files = harness::readSnapshot(snaps.path(), "files");
    ASSERT_TRUE(files.ok) << out;
    EXPECT_NE(0, files.columnOf(5, "-> ./--help")) << files.screen();
    EXPECT_NE(0, files.columnOf(7, "-> ./-1")) << files.screen();
    EXPECT_NE(0, files.columnOf(9, "-> ./-J")) << files.screen();
}

// The examples' note panel says how many reference files ploxen takes; it must be
// what ploxen does.
TEST(MentakExamples, TheNotePanelTellsTheTrueReferenceCount) {
    // Decoded from CP932 first, since the pattern below is written in UTF-8.
    const std::string notes =
        platform::cp932ToUtf8(harness::readFile(harness::sourcePath("examples/MT_CMT.TXT")));
    std::smatch m;
    // The match refers into `notes`, which therefore has to be a named string that outlives `m`.
    ASSERT_TRUE(std::regex_search(notes, m, std::regex("参照は([0-9]+)個まで"))) << notes;
    const int references = std::stoi(m[1]);
    harness::TempDir dir;
    const std::string dat = harness::readFile(harness::sourcePath("examples/KIKAN.DAT"));
    const std::string cfg = harness::readFile(harness::sourcePath("examples/KIKAN.cfg"));
    std::vector<std::string> names;
    // Makes references + 2 files. If the panel said 5, these would be F0 to F6: the first run
    // takes six, one main file and five references, and the second takes all seven.
    for (int i = 0; i <= references + 1; ++i) {
        names.push_back("F" + std::to_string(i) + ".DAT");
        harness::writeFile(dir.file(names.back()), dat);
        harness::writeFile(dir.file("F" + std::to_string(i) + ".cfg"), cfg);
    }
    harness::RunOptions options;
    options.cwd = dir.path();
    options.snapDir = dir.path();
    options.keys = "{SNAP:menu}";
    // The main file and `references` reference files: the main menu.
    auto r =
        harness::run("ploxen", std::vector<std::string>(names.begin(), names.end() - 1), options);
    // Status 3 means that the keys ran out while ploxen was still running, so it had accepted the
    // files.
    EXPECT_EQ(3, r.status) << r.err;
    EXPECT_TRUE(harness::readSnapshot(dir.path(), "menu").ok);
    // One more: the usage text.
    r = harness::run("ploxen", names, options);
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("ファイルを指定して下さい")) << r.err;
}

}  // namespace
