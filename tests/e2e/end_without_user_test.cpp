// The programs ending without the user, in a real terminal (tmux): a
// termination signal, a hang-up (the pane killed) or the end of the keyboard
// input. ploxen keeps unsaved edits in a recovery file beside each modified
// file, as a save would have written it, and writes nothing when nothing was
// modified; the next start on the file says that a recovery file is there.
// mentak just ends.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "RobustnessSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kData = "* measured\r\n1 , 10\r\n2 , 20\r\n3 , 30\r\n";

struct Edit {
    const char* what;
    std::string headlessKeys;           // the edit, then its save: what the recovery must hold
    std::vector<std::string> tmuxKeys;  // the same edit typed in the terminal
    std::string file;                   // the file it modifies
};

const Edit kDataEdit = {"data",
                        "2{RET}{RIGHT}6{TAB}2{RET}{ESC}3{RET}1{RET}x{ESC}{ESC}",
                        {"2 Enter", "Right 6 Tab 2 Enter", "Escape"},
                        "a.dat"};
const Edit kSettingsEdit = {"settings",
                            "4{RET}{RIGHT}{DOWN}{DOWN}50{ESC}5{RET}1{RET}x{ESC}{ESC}",
                            {"4 Enter", "Right Down Down 5 0 Escape"},
                            "a.cfg"};

struct Folder {
    harness::TempDir dir;
    Folder() {
        harness::writeFile(dir.file("a.dat"), kData);
        harness::writeFile(dir.file("a.cfg"), robust::SettingsText());
    }
    std::string read(const std::string& name) const { return harness::readFile(dir.file(name)); }
};

// What a save writes after the edit.
std::string SavedAfter(const Edit& edit) {
    Folder f;
    harness::RunOptions options;
    options.cwd = f.dir.path();
    options.keys = edit.headlessKeys;
    const harness::RunResult r = harness::run("ploxen", {"a.dat"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    return f.read(edit.file);
}

std::string TerminalLine(const std::string& cwd, const std::string& program,
                         const std::vector<std::string>& args, const std::string& tail = "") {
    std::string line = "cd " + harness::shellQuoted(cwd) + " && exec env PLOXEN_DISPLAY=terminal " +
                       "MENTAK_DISPLAY=terminal " + harness::shellQuoted(program);
    for (const std::string& a : args) line += " " + harness::shellQuoted(a);
    return line + tail;
}

// The process is gone (or a zombie no one reaps).
bool Gone(int pid) {
    if (kill(pid, 0) != 0) return true;
    const std::string stat = harness::readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

// Types the edit and waits until the main menu is back.
void TypeEdit(const tmux::Pane& pane, const Edit* edit) {
    ASSERT_TRUE(pane.waitFor("メインメニュ")) << pane.text();
    if (edit == nullptr) return;
    for (const std::string& keys : edit->tmuxKeys) {
        const std::string before = pane.text();
        pane.keys(keys);
        ASSERT_TRUE(pane.waitUntil([&] { return pane.text() != before; })) << keys;
    }
    // The main menu again, and nothing else: the exit questions would say the
    // edit is unsaved and the program would be waiting at them instead.
    ASSERT_TRUE(pane.waitUntil([&] {
        const std::string text = pane.text();
        return text.find("メインメニュ") != std::string::npos &&
               text.find("終了しますか") == std::string::npos;
    })) << pane.text();
}

enum class Ending { Signal, PaneKilled };

TEST(EndWithoutUser, SignalsAndHangUpsKeepUnsavedEditsBesideTheFile) {
    if (!robust::HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        const char* what;
        const Edit* edit;  // none: nothing modified
        Ending ending;
        int signal;
    };
    const Case cases[] = {
        {"SIGHUP, data edited", &kDataEdit, Ending::Signal, SIGHUP},
        {"SIGTERM, data edited", &kDataEdit, Ending::Signal, SIGTERM},
        {"SIGINT, settings edited", &kSettingsEdit, Ending::Signal, SIGINT},
        {"pane killed, data edited", &kDataEdit, Ending::PaneKilled, 0},
        {"SIGHUP, nothing edited", nullptr, Ending::Signal, SIGHUP},
        {"pane killed, nothing edited", nullptr, Ending::PaneKilled, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string expected = c.edit ? SavedAfter(*c.edit) : "";
        Folder f;
        const std::string oldFile = c.edit ? f.read(c.edit->file) : "";
        tmux::Pane pane(TerminalLine(f.dir.path(), harness::builtProgram("ploxen"), {"a.dat"}));
        TypeEdit(pane, c.edit);
        const int pid = pane.pid();
        ASSERT_GT(pid, 0);
        if (c.ending == Ending::Signal) {
            ASSERT_EQ(kill(pid, c.signal), 0);
            EXPECT_EQ(pane.waitExit(), 128 + c.signal) << pane.text();
        } else {
            pane.tmux("kill-pane -t pane");
            EXPECT_TRUE(testwait::until([&] { return Gone(pid); })) << "still running";
        }
        std::set<std::string> listing = {"a.dat", "a.cfg"};
        if (c.edit) {
            const std::string recovery = c.edit->file + ".save";
            listing.insert(recovery);
            EXPECT_EQ(f.read(recovery), expected) << "the recovery is what a save writes";
            EXPECT_EQ(f.read(c.edit->file), oldFile) << "the file itself is untouched";
            if (c.ending == Ending::Signal) {
                EXPECT_NE(pane.text().find(recovery + " に書きました"), std::string::npos)
                    << pane.text();
            }
        }
        EXPECT_EQ(robust::Listing(f.dir.path()), listing);
    }
}

TEST(EndWithoutUser, ASignalOrAHangUpAtTheSavesQuestionBacksTheSaveOut) {
    if (!robust::HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
    for (const Ending ending : {Ending::Signal, Ending::PaneKilled}) {
        SCOPED_TRACE(ending == Ending::Signal ? "SIGTERM" : "pane killed");
        Folder f;
        tmux::Pane pane(TerminalLine(f.dir.path(), harness::builtProgram("ploxen"), {"a.dat"}));
        TypeEdit(pane, &kDataEdit);
        // Another program changes the file: the save asks before it overwrites
        // it, and the user is gone.
        const std::string changed = kData + "* a line of another program\r\n";
        harness::writeFile(f.dir.file("a.dat"), changed);
        pane.keys("3 Enter");
        ASSERT_TRUE(pane.waitFor("保存")) << pane.text();
        pane.keys("1 Enter");
        ASSERT_TRUE(pane.waitFor("上書きして保存しますか")) << pane.text();
        const int pid = pane.pid();
        if (ending == Ending::Signal) {
            ASSERT_EQ(kill(pid, SIGTERM), 0);
            EXPECT_EQ(pane.waitExit(), 128 + SIGTERM) << pane.text();
        } else {
            pane.tmux("kill-pane -t pane");
        }
        EXPECT_TRUE(testwait::until([&] { return Gone(pid); })) << "still running";
        EXPECT_EQ(f.read("a.dat"), changed) << "overwritten without a yes";
        EXPECT_EQ(robust::Listing(f.dir.path()),
                  (std::set<std::string>{"a.dat", "a.cfg", "a.dat.save"}))
            << "the save's new file is left behind";
        // The user's version, the edit over the file as it was loaded, as a
        // save after "y" would write it; the other program's stays in the file.
        const std::string recovery = f.read("a.dat.save");
        EXPECT_EQ(recovery.find("* a line of another program"), std::string::npos) << recovery;
        EXPECT_EQ(recovery.rfind(kData.substr(0, kData.find('\n') + 1), 0), 0u) << recovery;
        EXPECT_NE(recovery.find("6.0000"), std::string::npos) << recovery;
    }
}

TEST(EndWithoutUser, ARecoveryFileIsNeverOverwrittenAndTheNextStartSaysSo) {
    if (!robust::HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
    const std::string expected = SavedAfter(kDataEdit);
    Folder f;
    harness::TempDir elsewhere;
    // An earlier recovery, and a link planted under the next name.
    harness::writeFile(f.dir.file("a.dat.save"), "earlier\r\n");
    ASSERT_EQ(symlink(elsewhere.file("planted").c_str(), f.dir.file("a.dat.save.1").c_str()), 0);
    {
        tmux::Pane pane(TerminalLine(f.dir.path(), harness::builtProgram("ploxen"), {"a.dat"}));
        // The start says the earlier recovery is there and goes on after a key.
        ASSERT_TRUE(pane.waitFor("前回保存されなかった修正")) << pane.text();
        EXPECT_NE(pane.text().find("a.dat.save"), std::string::npos) << pane.text();
        pane.keys("Enter");
        TypeEdit(pane, &kDataEdit);
        ASSERT_EQ(kill(pane.pid(), SIGTERM), 0);
        EXPECT_EQ(pane.waitExit(), 128 + SIGTERM) << pane.text();
    }
    EXPECT_EQ(f.read("a.dat.save"), "earlier\r\n");
    EXPECT_FALSE(std::filesystem::exists(elsewhere.file("planted"))) << "the planted link followed";
    EXPECT_EQ(f.read("a.dat.save.2"), expected);
    EXPECT_EQ(f.read("a.dat"), kData);

    // Headless, the notice goes to standard error as well, naming each file.
    harness::RunOptions options;
    options.cwd = f.dir.path();
    // One notice for each recovery file, one key each.
    options.keys = "{SNAP:notice}{RET}{RET}{ESC}";
    harness::TempDir snaps;
    options.snapDir = snaps.path();
    const harness::RunResult r = harness::run("ploxen", {"a.dat"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("a.dat.save: a.dat"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("a.dat.save.2: a.dat"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("a.dat.save.1"), std::string::npos) << "a link is no recovery file";
    const harness::Snapshot notice = harness::readSnapshot(snaps.path(), "notice");
    ASSERT_TRUE(notice.ok);
    EXPECT_EQ(notice.columnOf(2, "前回保存されなかった修正がファイルに残っています。"), 5)
        << notice.screen();
    EXPECT_EQ(notice.columnOf(4, "filename -> a.dat.save"), 10) << notice.screen();
}

TEST(EndWithoutUser, TheEndOfTheInputEndsBothProgramsAtOnce) {
    if (!robust::HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
    for (const char* program : {"ploxen", "mentak"}) {
        SCOPED_TRACE(program);
        Folder f;
        std::string path = harness::builtProgram(program);
        if (std::string(program) == "mentak") {
            path = f.dir.file("mentak");
            std::filesystem::copy_file(harness::builtProgram("mentak"), path);
            chmod(path.c_str(), 0755);
            harness::writeFile(f.dir.file("MENTAK.CFG"), "EDITOR=true\r\n");
        }
        const std::set<std::string> listing = robust::Listing(f.dir.path());
        const std::vector<std::string> args = std::string(program) == "ploxen"
                                                  ? std::vector<std::string>{"a.dat"}
                                                  : std::vector<std::string>{};
        const auto start = Clock::now();
        tmux::Pane pane(TerminalLine(f.dir.path(), path, args, " < /dev/null"));
        // A spinning program never ends; one that ends does so at its first key wait.
        EXPECT_EQ(pane.waitExit(), 1) << pane.text();
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        RecordProperty(std::string(program) + "_ms", static_cast<int>(took));
        EXPECT_NE(pane.text().find("terminal lost"), std::string::npos) << pane.text();
        EXPECT_EQ(robust::Listing(f.dir.path()), listing) << "nothing is written";
    }
}

TEST(EndWithoutUser, MentakEndsWhenItsPaneIsKilledAndWritesNothing) {
    if (!robust::HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
    Folder f;
    const std::string path = f.dir.file("mentak");
    std::filesystem::copy_file(harness::builtProgram("mentak"), path);
    chmod(path.c_str(), 0755);
    harness::writeFile(f.dir.file("MENTAK.CFG"), "GTITLE=hangup\r\nEDITOR=true\r\n");
    const std::set<std::string> listing = robust::Listing(f.dir.path());
    tmux::Pane pane(TerminalLine(f.dir.path(), path, {}));
    ASSERT_TRUE(pane.waitFor("hangup")) << pane.text();
    // A choice made, not yet written.
    pane.keys("Right Right Enter");
    ASSERT_TRUE(pane.waitFor("a.dat")) << pane.text();
    const int pid = pane.pid();
    pane.tmux("kill-pane -t pane");
    EXPECT_TRUE(testwait::until([&] { return Gone(pid); })) << "still running";
    EXPECT_EQ(robust::Listing(f.dir.path()), listing);
}

}  // namespace
