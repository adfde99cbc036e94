/*
 * Runs the settings file loader, creator and saver on real files in a temporary directory and
 * compares field values, line marks and file bytes. A load fills a slot's settings and records for
 * each key the line it came from; a test then changes values, marks their keys as touched, and
 * saves. The saver reads those marks to decide which lines to rewrite, copy or append, so a save
 * is tested after a load of the same slot. Cases that end the program run in a child process,
 * whose exit status, error output and last screen are checked.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "data/FileSet.h"
#include "data/SettingsFile.h"
#include "file_test_support.h"
#include "platform/machine/private/Headless.h"
#include "shell/FileScreens.h"

using namespace ploxen;

namespace {

using filetest::CopyFixture;
using filetest::Cp932;
using filetest::CrLf;

// Returns a reference into the program state, so a value or mark changed through it is what the
// next save of that slot sees.
GraphSettings& Settings(ProgramState& state, int slot = 0) {
    return state.files.slots[slot].settings;
}

// Saves inside the test process, with a key script in place before the call. Tests that expect the
// save to end the program call SaveSettingsFile directly in a child process instead.
void Save(ProgramState& state, const std::string& path, int slot = 0) {
    platform::setKeyScript("x");
    SaveSettingsFile(state, path.c_str(), slot);
}

// One settings line and what loading it must give. The mark is minus the number of the line the
// key was read from, counted from 1, and 0 when no line held the key.
struct LineCase {
    std::string line;  // UTF-8
    std::function<bool(const GraphSettings&)> holds;
    int key;  // whose mark is looked at
    LineMark mark;
};

// The loader, the saver and the settings form all reach a key's value through
// these: each key number names one field of its own kind, none shared.
TEST(SettingsKeyFields, EveryKeyNamesItsOwnFieldOfItsKind) {
    GraphSettings s{};
    // Addresses are kept as untyped pointers so that fields of different kinds can be compared
    // with each other; an address met twice means two keys share one field.
    std::vector<const void*> seen;
    for (int key = 0; key < kSettingsKeyCount; ++key) {
        const SettingsKeyKind kind = KindOfSettingsKey(key);
        const void* field = nullptr;
        // Each accessor must return null for a key of another kind, so for one key exactly the
        // accessor of its kind gives a pointer.
        EXPECT_EQ(IntegerField(s, key) != nullptr, kind == SettingsKeyKind::Integer) << key;
        EXPECT_EQ(RealField(s, key) != nullptr, kind == SettingsKeyKind::Real) << key;
        EXPECT_EQ(TextField(s, key) != nullptr, kind == SettingsKeyKind::Text) << key;
        if (kind == SettingsKeyKind::Integer) field = IntegerField(s, key);
        if (kind == SettingsKeyKind::Real) field = RealField(s, key);
        if (kind == SettingsKeyKind::Text) field = TextField(s, key);
        // Also stops the test for a key whose kind is none of the three, since the pointer then
        // stays null.
        ASSERT_NE(field, nullptr) << key;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), field), 0) << key;
        seen.push_back(field);
    }
    // The loop would still pass if two keys of the same kind had their fields swapped. These three
    // checks tie one key of each kind to its field by name.
    EXPECT_EQ(IntegerField(s, KeyGdotcolor2), &s.gdotcolor2);
    EXPECT_EQ(RealField(s, KeyDFormat), &s.d_format);
    EXPECT_EQ(TextField(s, KeyGtitle), s.gtitle);
}

TEST(LoadSettingsFile, ConvertsEachKindOfKeyLine) {
    const std::string longTitle(100, 'a');
    // Key names match in either case but must start the line and touch the equals sign: a blank on
    // either side of the name leaves the mark at 0. Numbers are read as far as they make sense, so
    // 42xyz gives 42, abc gives 0 and still counts as a line of the key. Integers keep their low
    // 16 bits: 70000 - 65536 = 4464. For reals, 0x10 stops at the x and gives 0.
    const LineCase cases[] = {
        {"SX=120", [](const GraphSettings& s) { return s.sx == 120; }, KeySx, -2},
        {"sx=120", [](const GraphSettings& s) { return s.sx == 120; }, KeySx, -2},
        {" sx=120", [](const GraphSettings& s) { return s.sx == 0; }, KeySx, 0},
        {"sx =120", [](const GraphSettings& s) { return s.sx == 0; }, KeySx, 0},
        {"sx=abc", [](const GraphSettings& s) { return s.sx == 0; }, KeySx, -2},
        {"sx=  42xyz", [](const GraphSettings& s) { return s.sx == 42; }, KeySx, -2},
        {"sx=-5", [](const GraphSettings& s) { return s.sx == -5; }, KeySx, -2},
        {"sx=70000", [](const GraphSettings& s) { return s.sx == 4464; }, KeySx, -2},
        {"gxmax=1e2", [](const GraphSettings& s) { return s.gxmax == 100.0; }, KeyGxmax, -2},
        {"GXMAX=  25.000", [](const GraphSettings& s) { return s.gxmax == 25.0; }, KeyGxmax, -2},
        {"gymax=0x10", [](const GraphSettings& s) { return s.gymax == 0.0; }, KeyGymax, -2},
        {"gymax=1e999", [](const GraphSettings& s) { return s.gymax > 1e308; }, KeyGymax, -2},
        {"gtitle=  題名  ",
         [](const GraphSettings& s) { return std::string(s.gtitle) == Cp932("  題名  "); },
         KeyGtitle, -2},
        {"Gtitle=" + longTitle,
         [&](const GraphSettings& s) { return std::string(s.gtitle) == longTitle.substr(0, 79); },
         KeyGtitle, -2},
        // 40 full-width characters: the one that would be cut in half is left out.
        {"gxrem=" +
             [] {
                 // Each of these characters takes two bytes in CP932, so 40 make 80 bytes, one
                 // more than the 79 a text field keeps. Cutting at 79 would leave half a
                 // character; 39 whole ones give the expected 78.
                 std::string t;
                 for (int i = 0; i < 40; ++i) t += "あ";
                 return t;
             }(),
         [](const GraphSettings& s) { return std::strlen(s.gxrem) == 78; }, KeyGxrem, -2},
        {"gdotcolor2=3",
         [](const GraphSettings& s) { return s.gdotcolor2 == 3 && s.gdotcolor == 0; },
         KeyGdotcolor2, -2},
        {"gmark=2", [](const GraphSettings& s) { return s.gmark == 2 && s.gmark2 == 0; }, KeyGmark,
         -2},
        {"d_format=10.2",
         [](const GraphSettings& s) {
             // The real value 10.2 is also split into a width of 10 and 2 decimals, from which the
             // printf format for values is built.
             return s.valueWidth == 10 && s.valueDecimals == 2 &&
                    std::string(s.valueFormat) == "%10.2f";
         },
         KeyDFormat, -2},
    };
    for (const LineCase& c : cases) {
        // A fresh program for each case: the rows that expect 0 rely on no earlier load having set
        // the field.
        filetest::TestProgram state;
        harness::TempDir dir;
        harness::writeFile(dir.file("one.cfg"), CrLf({"* one line", c.line}));
        LoadSettingsFile(state, dir.file("one.cfg").c_str(), 0);
        EXPECT_TRUE(c.holds(Settings(state))) << c.line;
        EXPECT_EQ(Settings(state).keyLine[c.key], c.mark) << c.line;
    }
}

TEST(LoadSettingsFile, LastLineOfAKeyWinsAndMissingKeysKeepTheirValues) {
    filetest::TestProgram state;
    harness::TempDir dir;
    const std::string path = CopyFixture(dir, "mixed.cfg", "mixed.cfg");
    // A value and a mark are planted for a key that mixed.cfg lacks. The load must leave the value
    // at 9 but reset the mark to 0, because a stale -30 would point the saver at a line that is
    // not there.
    Settings(state).gdotsize = 9;
    Settings(state).keyLine[KeyGdotsize] = -30;
    LoadSettingsFile(state, path.c_str(), 0);
    EXPECT_EQ(Settings(state).sy, 340);
    EXPECT_EQ(Settings(state).keyLine[KeySy], -5);
    EXPECT_EQ(Settings(state).ydot, 0);
    EXPECT_EQ(Settings(state).keyLine[KeyYdot], 0);
    // The line xdot=abc is a line of the key with no number in it, so the value becomes 0.
    EXPECT_EQ(Settings(state).xdot, 0);
    EXPECT_EQ(Settings(state).gymax, 30.0);
    EXPECT_EQ(Settings(state).gdotsize, 9);
    EXPECT_EQ(Settings(state).keyLine[KeyGdotsize], 0);
    // The file's GHCOPY=1 turns the hint on. It belongs to the program's files as a whole, not to
    // one slot.
    EXPECT_TRUE(state.files.HardCopyHint);

    // A later load with ghcopy 0 leaves the hint on.
    LoadSettingsFile(state, CopyFixture(dir, "full.cfg", "full.cfg").c_str(), 1);
    EXPECT_TRUE(state.files.HardCopyHint);
    EXPECT_EQ(std::string(Settings(state, 1).gtitle), Cp932("振り子の周期"));
}

TEST(CreateSettingsFile, WritesTheCommentAndTheChosenDefaults) {
    // The files as they are to be written, kept once for this test and the
    // start-up's end-to-end test.
    struct Case {
        // Copied to NewDataCreated, which selects between the defaults and the settings for the
        // sample data.
        bool sample;
        const char* fixture;
        const char* title;
    };
    const Case cases[] = {
        {false, "shell/created_plain.cfg", "ＰＬＯＸＥN ver2.30  ﾃﾞｰﾌｫｰﾙﾄ設定"},
        {true, "shell/created_sample.cfg", "ＰＬＯＸＥN ver2.30  正比例ｻﾝﾌﾟﾙﾃﾞｰﾀ"},
    };
    for (const Case& c : cases) {
        filetest::TestProgram state;
        harness::TempDir dir;
        state.files.NewDataCreated = c.sample;
        const std::string path = dir.file("new.cfg");
        CreateSettingsFile(state, path.c_str(), 0);
        const std::string bytes = harness::readFile(path);
        EXPECT_EQ(bytes, harness::readFile(harness::fixturePath(c.fixture))) << c.sample;
        // Walks the 24 comment lines: each step moves just past the next newline. Every line must
        // begin with a star and hold 74 bytes before its CR LF.
        for (std::size_t at = 0, line = 0; line < 24; ++line, at = bytes.find('\n', at) + 1) {
            EXPECT_EQ(bytes[at], '*') << "comment line " << line + 1;
            EXPECT_EQ(bytes.find("\r\n", at) - at, 74u) << "comment line " << line + 1;
        }
        // Checked before the load below, so the title must have been put into the slot by
        // CreateSettingsFile itself, not only into the file.
        EXPECT_EQ(std::string(Settings(state).gtitle), Cp932(c.title));
        LoadSettingsFile(state, path.c_str(), 0);
        EXPECT_EQ(Settings(state).keyLine[KeySx], -25);
        EXPECT_EQ(Settings(state).keyLine[KeyGtitle], -41);
        EXPECT_EQ(Settings(state).gymax, 25.0);
        EXPECT_STREQ(Settings(state).valueFormat, "%8.4f");
    }
}

// One load, change and save. The change runs on the loaded settings, and expected is the whole
// file afterwards, byte for byte.
struct SaveCase {
    const char* what;
    const char* fixture;
    std::function<void(GraphSettings&)> change;
    std::string expected;
};

TEST(SaveSettingsFile, RewritesTouchedKeysAndCopiesTheRest) {
    const std::string full = harness::readFile(harness::fixturePath("data/full.cfg"));
    const SaveCase cases[] = {
        {"unchanged: every line as read, the long comment whole", "full.cfg", [](GraphSettings&) {},
         full},
        {"lines that hold no key go, blank ones too", "mixed.cfg", [](GraphSettings&) {},
         CrLf({"* settings for the tests", "SX=120", "sy=340", "Gtitle=  題名  ", "gxmax=1e2",
               "xdot=abc", "gymax=  30.000", "d_format=10.2", "GHCOPY=1", "* the end"})},
        {"gymax reached by way of sx, sy and ydot: four keys touched, gxmax as it was", "mixed.cfg",
         [](GraphSettings& s) {
             // Touching a key rewrites its line even when the value is the same: SX=120 becomes
             // sx=120 with the name in its standard form. The untouched gxmax=1e2 keeps its
             // spelling. ydot has no line in the file, so its line ydot=0 goes after the last one.
             for (int key : {KeySx, KeySy, KeyYdot, KeyGymax}) MarkLineChanged(s.keyLine[key]);
             s.gymax = 50;
         },
         CrLf({"* settings for the tests", "sx=120", "sy=340", "Gtitle=  題名  ", "gxmax=1e2",
               "xdot=abc", "gymax=  50.000", "d_format=10.2", "GHCOPY=1", "* the end", "ydot=0"})},
        {"touched values in their written forms", "full.cfg",
         [](GraphSettings& s) {
             // With every key touched, each line shows its written form: gxmax and gymax take 8
             // columns with three decimals, d_format has one decimal, so 10.25 is written as 10.2,
             // and blanks around a title are kept. Lines stay in the file's order, with comments
             // between them.
             for (int key = 0; key < kSettingsKeyCount; ++key) MarkLineChanged(s.keyLine[key]);
             s.sx = -7;
             s.d_format = 10.25;
             std::strcpy(s.gtitle, "  t  ");
         },
         CrLf({"*------ full ------*",
               "sx=-7",
               "sy=340",
               "xdot=320",
               "ydot=320",
               "gxmax=  25.000",
               "gymax=  25.000",
               "* marks",
               "gmark=3",
               "gdotsize=2",
               "gdotcolor=6",
               "grfcolor=2",
               "ghcopy=0",
               "d_format=10.2",
               "gmark2=1",
               "gdotcolor2=5",
               "gxrem=長さ",
               "gyrem=周期",
               "gtitle=  t  ",
               "* a line longer than the 80 the header asks for: " + std::string(100, '=')})},
        {"a key edited but missing from the file is added at the end", "mixed.cfg",
         [](GraphSettings& s) {
             // The load left this key's mark at 0 because the file has no line for it. Marking it
             // is what makes the saver append one; setting the value alone would not show in the
             // file.
             s.gdotsize = 4;
             MarkLineChanged(s.keyLine[KeyGdotsize]);
         },
         CrLf({"* settings for the tests", "SX=120", "sy=340", "Gtitle=  題名  ", "gxmax=1e2",
               "xdot=abc", "gymax=  30.000", "d_format=10.2", "GHCOPY=1", "* the end",
               "gdotsize=4"})},
    };
    for (const SaveCase& c : cases) {
        filetest::TestProgram state;
        harness::TempDir dir;
        const std::string path = CopyFixture(dir, c.fixture, "s.cfg");
        // Read before the save, since the same bytes must afterwards be found in the backup, which
        // has the settings file's name with the extension org.
        const std::string before = harness::readFile(path);
        LoadSettingsFile(state, path.c_str(), 0);
        c.change(Settings(state));
        // Set by hand so that the check below can see the save clear it.
        state.files.slots[0].settingsModified = 1;
        Save(state, path);
        EXPECT_EQ(harness::readFile(path), c.expected) << c.what;
        EXPECT_EQ(harness::readFile(dir.file("s.org")), before) << c.what;
        EXPECT_EQ(state.files.slots[0].settingsModified, 0) << c.what;
    }
}

TEST(SaveSettingsFile, EveryLineOfATouchedKeyIsRewrittenAndLongLinesStayWhole) {
    filetest::TestProgram state;
    harness::TempDir dir;
    const std::string longTitle = "gtitle=" + std::string(120, 'T');
    const std::string path = dir.file("twice.cfg");
    harness::writeFile(path, CrLf({"sx=1", longTitle, "sx=2", "gyrem=" + std::string(90, 'y')}));
    LoadSettingsFile(state, path.c_str(), 0);
    EXPECT_EQ(Settings(state).sx, 2);
    MarkLineChanged(Settings(state).keyLine[KeySx]);
    MarkLineChanged(Settings(state).keyLine[KeyGyrem]);
    Save(state, path);
    EXPECT_EQ(harness::readFile(path),
              CrLf({"sx=2", longTitle, "sx=2", "gyrem=" + std::string(79, 'y')}));
}

// Lines far longer than the reader holds: a key line is a key by its start,
// its value is taken from its first bytes, the lines after it keep their
// numbers, and the saver copies it whole unless the key was touched.
TEST(SaveSettingsFile, LongLinesAreReadByTheirStartAndSavedWhole) {
    const std::string comment = "*" + std::string(100000, 'c');
    const std::string title = "gtitle=" + std::string(100000, 'T');
    const std::string xrem = "gxrem=" + std::string(100000, 'r');
    // The value is followed by blanks only, so the number is complete in the first bytes;
    // rebuilding the line from the value drops the blanks and leaves sx=12.
    const std::string sx = "sx=12" + std::string(100000, ' ');
    const std::string noKey = "zz=" + std::string(100000, 'z');
    // The line without a key stands before sy on purpose: it is dropped on saving but must still
    // be counted on loading.
    const std::string text =
        comment + "\r\n" + title + "\r\n" + xrem + "\r\n" + sx + "\r\n" + noKey + "\r\nsy=34\r\n";
    struct Case {
        const char* what;
        std::vector<int> touched;
        std::string saved;
    };
    const Case cases[] = {
        {"unchanged: the key and comment lines whole, the line without a key gone",
         {},
         comment + "\r\n" + title + "\r\n" + xrem + "\r\n" + sx + "\r\nsy=34\r\n"},
        {"touched keys rebuilt from their values",
         {KeyGxrem, KeySx},
         comment + "\r\n" + title + "\r\ngxrem=" + std::string(79, 'r') + "\r\nsx=12\r\nsy=34\r\n"},
    };
    for (const Case& c : cases) {
        filetest::TestProgram state;
        harness::TempDir dir;
        const std::string path = dir.file("long.cfg");
        harness::writeFile(path, text);
        LoadSettingsFile(state, path.c_str(), 0);
        EXPECT_EQ(std::string(Settings(state).gtitle), std::string(79, 'T')) << c.what;
        EXPECT_EQ(std::string(Settings(state).gxrem), std::string(79, 'r')) << c.what;
        EXPECT_EQ(Settings(state).sx, 12) << c.what;
        EXPECT_EQ(Settings(state).sy, 34) << c.what;
        EXPECT_EQ(Settings(state).keyLine[KeyGtitle], -2) << c.what;
        EXPECT_EQ(Settings(state).keyLine[KeySx], -4) << c.what;
        EXPECT_EQ(Settings(state).keyLine[KeySy], -6) << c.what;
        for (int key : c.touched) MarkLineChanged(Settings(state).keyLine[key]);
        Save(state, path);
        EXPECT_EQ(harness::readFile(path), c.saved) << c.what;
        EXPECT_EQ(harness::readFile(dir.file("long.org")), text) << c.what;
    }
}

TEST(SettingsFileFatalErrors, ShowTheirScreenWaitForAKeyAndExitWithOne) {
    // The error text is a function of the directory because the path shown in it is known only
    // once the temporary directory exists. nameShown tells whether the screen also gives the file
    // name.
    struct Case {
        const char* what;
        std::function<void(ProgramState&, const harness::TempDir&)> run;
        std::function<std::string(const harness::TempDir&)> err;
        const char* message;
        bool nameShown;
    };
    const Case cases[] = {
        {"a settings file that cannot be opened",
         [](ProgramState& state, const harness::TempDir& d) {
             LoadSettingsFile(state, d.file("none.cfg").c_str(), 0);
         },
         [](const harness::TempDir& d) {
             return "グラフ設定ファイルが存在しません。\nfilename -> " + d.file("none.cfg") + "\n";
         },
         "グラフ設定ファイルが存在しません。", true},
        {"a new settings file that cannot be written",
         [](ProgramState& state, const harness::TempDir& d) {
             // The temporary directory has no subdirectory of this name, so the file cannot be
             // opened for writing.
             CreateSettingsFile(state, d.file("no/s.cfg").c_str(), 0);
         },
         [](const harness::TempDir& d) {
             return "設定をファイルに書き込めません\nfilename -> " + d.file("no/s.cfg") + "\n";
         },
         "設定をファイルに書き込めません", true},
        {"one settings file: a reference slot's own file does not exist",
         [](ProgramState& state, const harness::TempDir& d) {
             // Loads a.cfg into slot 1 but saves under b.cfg, which does not exist. The save
             // therefore fails at renaming the current file to its backup, before anything is
             // written.
             LoadSettingsFile(state, d.file("a.cfg").c_str(), 1);
             MarkLineChanged(state.files.slots[1].settings.keyLine[KeySx]);
             SaveSettingsFile(state, d.file("b.cfg").c_str(), 1);
         },
         [](const harness::TempDir&) {
             return std::string("現設定ファイルの名前が変更できません\n");
         },
         "現設定ファイルの名前が変更できません", false},
    };
    for (const Case& c : cases) {
        filetest::TestProgram state(2);
        state.files.OneSettingsFile = true;
        harness::TempDir dir;
        CopyFixture(dir, "full.cfg", "a.cfg");
        Locate(state.screen, 1, 3);  // cursor row 2 counted from 0: the message on row 6
        // These calls end the process, so they run in a child; the error output, exit status and
        // the screen at the key wait come back in the result.
        const filetest::ChildEnd end = filetest::RunInChild(dir, [&] { c.run(state, dir); });
        EXPECT_EQ(end.status, 1) << c.what;
        EXPECT_EQ(end.err, c.err(dir)) << c.what;
        // The checks below read the screen, so without one the test stops here.
        ASSERT_TRUE(end.screen.ok) << c.what << ": no key wait";
        // columnOf takes the row first, while attrAt takes the column first: the message begins in
        // column 5 of row 6, both counted from 1. In the file name check a column of 0 stands for
        // text that is not on the row.
        EXPECT_EQ(end.screen.columnOf(6, c.message), 5) << c.what << "\n" << end.screen.screen();
        EXPECT_EQ(end.screen.attrAt(5, 6), 2) << c.what;
        EXPECT_EQ(end.screen.columnOf(8, "filename -> "), c.nameShown ? 10 : 0) << c.what;
        if (c.nameShown) {
            EXPECT_EQ(end.screen.attrAt(10, 8), 6) << c.what;
        }
        EXPECT_FALSE(harness::fileExists(dir.file("b.cfg"))) << c.what;
    }
}

TEST(SaveSettingsFile, AFailedWriteIsReportedAndLosesNeitherTheFileNorItsBackup) {
    filetest::TestProgram state;
    harness::TempDir dir;
    const std::string path = CopyFixture(dir, "full.cfg", "f.cfg");
    // An older backup is already there. It must survive the failed save, so the saver may not
    // replace it before the new contents are completely written.
    harness::writeFile(dir.file("f.org"), "* older\r\n");
    const std::string before = harness::readFile(path);
    LoadSettingsFile(state, path.c_str(), 0);
    MarkLineChanged(Settings(state).keyLine[KeySx]);
    // The file's new contents are larger than the limit; the message is not.
    const filetest::ChildEnd end = filetest::RunInChild(
        dir, [&] { SaveSettingsFile(state, path.c_str(), 0); },
        [] {
            // Going over the file size limit raises SIGXFSZ, whose default action kills the
            // process. With the signal ignored the write fails with an error instead, which is the
            // case the saver has to report.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{200, 200};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    EXPECT_EQ(end.status, 1);
    // The screen's snapshot does not fit below the limit either and says so first.
    const std::string message = "設定をファイルに書き込めません\nfilename -> " + path + "\n";
    // Must come before the next check: the sizes are unsigned, so a shorter output would make the
    // subtraction wrap around.
    ASSERT_GE(end.err.size(), message.size());
    EXPECT_EQ(end.err.substr(end.err.size() - message.size()), message);
    EXPECT_EQ(harness::readFile(path), before);
    EXPECT_EQ(harness::readFile(dir.file("f.org")), "* older\r\n");
}

// A carriage return inside a comment line stays where it is, a touched key
// or not; one before the line end of another line goes as it always did.
TEST(SaveSettingsFile, CarriageReturnsInsideCommentLinesAreKept) {
    filetest::TestProgram state;
    harness::TempDir dir;
    const std::string path = dir.file("cr.cfg");
    // The last line ends in a carriage return with no newline after it. That carriage return
    // belongs to the comment, so the saver keeps it and adds a full CR LF, giving two in a row. In
    // the title line the inner one is dropped, though the key is untouched, and a\rb becomes ab.
    harness::writeFile(path, "* one\rtwo\r\n*\r\r\nsx=1\r\ngtitle=a\rb\r\n* last\r");
    LoadSettingsFile(state, path.c_str(), 0);
    Settings(state).sx = 7;
    MarkLineChanged(Settings(state).keyLine[KeySx]);
    Save(state, path);
    EXPECT_EQ(harness::readFile(path), "* one\rtwo\r\n*\r\r\nsx=7\r\ngtitle=ab\r\n* last\r\r\n");
    // The backup holds the old file unchanged, down to the missing final newline.
    EXPECT_EQ(harness::readFile(dir.file("cr.org")),
              "* one\rtwo\r\n*\r\r\nsx=1\r\ngtitle=a\rb\r\n* last\r");
}

}  // namespace
