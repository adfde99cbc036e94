// Start-up of the built ploxen: the command line, the creation dialogues and
// the files they write, the usage message.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Harness.h"

namespace {

// Compared with the whole of stderr in the usage test, so the spaces, the half-width kana and the
// final newline all count.
const std::string kUsage =
    "ファイルを指定して下さい。\n A>Ploxen <data_file> [参照ﾃﾞｰﾀ1]...[参照ﾃﾞｰﾀ8] [-J]\n";

std::string Fixture(const std::string& name) {
    return harness::readFile(harness::fixturePath("shell/" + name));
}

// Copies a fixture into the run's folder before ploxen starts. An empty `as` keeps the fixture's
// own name.
void Place(const harness::TempDir& dir, const std::string& fixture, const std::string& as = "") {
    harness::writeFile(dir.file(as.empty() ? fixture : as), Fixture(fixture));
}

// Takes in the names directly inside the folder. As a set, they compare equal whatever order the
// directory iterator gives them in.
std::set<std::string> Listing(const harness::TempDir& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.insert(e.path().filename().string());
    return names;
}

// Lets a test start ploxen by calling the object. Files must be placed in `files` before the call,
// and `result` and `snap` are read after it.
struct Session : harness::PloxenRun {
    void operator()(const std::vector<std::string>& args, const std::string& keys) {
        run(args, keys);
    }
};

TEST(PloxenStartup, CreationAcceptedWritesHeaderAndDefaults) {
    // Return counts as yes, just like y and Y. For {RET} the script below becomes three Returns
    // and ESC: data file, count, settings, end.
    for (const std::string accept : {"y", "Y", "{RET}"}) {
        SCOPED_TRACE(accept);
        Session run;
        // Return at the count keeps 0; both files are created, then ESC ends.
        run({"new.dat"}, accept + "{RET}" + accept + "{ESC}");
        EXPECT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_EQ(harness::readFile(run.files.file("new.dat")), Fixture("created_count0.dat"));
        // No pairs: the settings get the plain defaults.
        EXPECT_EQ(harness::readFile(run.files.file("new.cfg")), Fixture("created_plain.cfg"));
    }
}

TEST(PloxenStartup, CountOfThreeWritesTheSamplePairsAndSettings) {
    Session run;
    // A SNAP placed before the key that answers a question catches the screen while it still
    // waits. That is why the count snapshot shows 0 although 3 is typed next.
    run({"new.dat"}, "{SNAP:question}y{SNAP:count}3{RET}{SNAP:settings}y{ESC}");
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(harness::readFile(run.files.file("new.dat")), Fixture("created_count3.dat"));
    EXPECT_EQ(harness::readFile(run.files.file("new.cfg")), Fixture("created_sample.cfg"));

    const harness::Snapshot q = run.snap("question");
    ASSERT_TRUE(q.ok);
    // columnOf takes the row first and returns the column where the text starts, or 0 when the row
    // does not hold it; attrAt takes the column first, then the row.
    EXPECT_EQ(q.columnOf(2, "データファイルが存在しません。"), 5) << q.screen();
    EXPECT_EQ(q.attrAt(5, 2), 2);
    EXPECT_EQ(q.columnOf(4, "filename -> new.dat"), 10);
    EXPECT_EQ(q.attrAt(10, 4), 6);
    EXPECT_EQ(q.columnOf(6, "データファイルを新規に作成しますか？ [Y/N] "), 5);
    EXPECT_EQ(q.attrAt(5, 6), 6);
    EXPECT_EQ(q.cursorMode, 1);

    const harness::Snapshot c = run.snap("count");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.columnOf(10, "【ﾃﾞｰﾀ数[0～24]:  0】"), 20) << c.screen();
    EXPECT_EQ(c.attrAt(20, 10), 6);

    const harness::Snapshot s = run.snap("settings");
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.columnOf(2, "グラフ設定ファイルが存在しません。"), 5) << s.screen();
    EXPECT_EQ(s.columnOf(4, "filename -> new.cfg"), 10);
    EXPECT_EQ(s.columnOf(6, "グラフ設定ファイルを新規に作成しますか？ [Y/N] "), 5);
}

TEST(PloxenStartup, CountOutsideTheTableIsAskedAgain) {
    const std::string count3 = Fixture("created_count3.dat");
    // The sample pairs do not depend on the count, so the file for 2 is the file for 3 without its
    // last line. The literal serves for its length alone, 21 bytes with CR LF, and must follow the
    // fixture's number format.
    const std::string twoPairs =
        count3.substr(0, count3.size() - std::string("  3.0000 ,   3.0000\r\n").size());
    // A third digit fills the field and ends the edit without Return.
    for (const std::string bad : {"25{RET}", "-1{RET}", "999", "-99"}) {
        SCOPED_TRACE(bad);
        Session run;
        // The rejected entry must leave the field at 0 again, so that the 2 typed next is read as
        // the new count and the y after it answers the settings question.
        run({"new.dat"}, "y" + bad + "{SNAP:again}2{RET}y{ESC}");
        EXPECT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_EQ(harness::readFile(run.files.file("new.dat")), twoPairs);
        const harness::Snapshot again = run.snap("again");
        ASSERT_TRUE(again.ok);
        EXPECT_EQ(again.columnOf(10, "【ﾃﾞｰﾀ数[0～24]:  0】"), 20) << again.screen();
    }
}

TEST(PloxenStartup, CreationRefusedWritesNothing) {
    // Space and q stand for keys that are neither yes nor no: they refuse as n and ESC do.
    for (const std::string refuse : {"n", "N", "{ESC}", "{SPC}", "q"}) {
        SCOPED_TRACE(refuse);
        Session missingData;
        missingData({"new.dat"}, refuse);
        EXPECT_EQ(missingData.result.status, 1) << missingData.result.err;
        EXPECT_TRUE(Listing(missingData.files).empty());

        // With the data file present the first question is already the one about the settings,
        // whose name is the data file's with .cfg in place of .dat.
        Session missingSettings;
        Place(missingSettings.files, "a.dat");
        missingSettings({"a.dat"}, "{SNAP:q}" + refuse);
        EXPECT_EQ(missingSettings.result.status, 1);
        EXPECT_EQ(Listing(missingSettings.files), std::set<std::string>{"a.dat"});
        EXPECT_EQ(harness::readFile(missingSettings.files.file("a.dat")), Fixture("a.dat"));
        const harness::Snapshot q = missingSettings.snap("q");
        EXPECT_EQ(q.columnOf(4, "filename -> a.cfg"), 10) << q.screen();
    }
}

TEST(PloxenStartup, OptionJStartsInTheGraphScreen) {
    // The option is taken in either case and with a 1 after the J. In the second run b.dat has no
    // b.cfg, yet the script holds no answer to a creation question: its first key must already
    // reach the graph screen.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"a.dat", "-j"},
          std::vector<std::string>{"a.dat", "b.dat", "-J1"}}) {
        SCOPED_TRACE(args.back());
        Session run;
        Place(run.files, "a.dat");
        Place(run.files, "a.cfg");
        Place(run.files, "b.dat");
        run(args, "{SNAP:first}{ESC}{SNAP:menu}{ESC}");
        EXPECT_EQ(run.result.status, 0) << run.result.err;
        const harness::Snapshot first = run.snap("first");
        ASSERT_TRUE(first.ok);
        EXPECT_EQ(first.columnOf(3, "数式選択&設定"), 59) << first.screen();
        EXPECT_EQ(first.columnOf(5, "メインメニュ－"), 0);
        // Leaving the graph screen shows the title screen with the bar on item 1.
        const harness::Snapshot menu = run.snap("menu");
        EXPECT_EQ(menu.columnOf(5, "メインメニュ－"), 21) << menu.screen();
        EXPECT_EQ(menu.attrAt(17, 6), 0x26);
    }
}

TEST(PloxenStartup, OptionMinusOneLoadsEverySlotFromTheMainSettings) {
    Session run;
    Place(run.files, "a.dat");
    Place(run.files, "a.cfg");
    Place(run.files, "b.dat");
    // b.cfg does not exist and is never asked for. Making b the main file and
    // entering the file-change screen again puts its hint where a.cfg says
    // (sx 200, sy 300).
    run({"a.dat", "b.dat", "-1"}, "{SNAP:menu}6{RET}{ROLLUP}{ESC}6{RET}{SNAP:list}{ESC}{ESC}");
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_NE(run.snap("menu").columnOf(5, "メインメニュ－"), 0) << run.snap("menu").screen();
    const harness::Snapshot list = run.snap("list");
    ASSERT_TRUE(list.ok);
    EXPECT_EQ(list.columnOf(7, "主ﾃﾞｰﾀﾌｧｲﾙ  -> b.dat"), 20) << list.screen();
    // The hint's place follows from a.cfg: column 200 / 8 + 2 = 27 and row 300 / 16 + 3 = 21, in
    // whole-number division.
    EXPECT_EQ(list.columnOf(21, " ＜モード＆データ選択:[ﾘﾀ-ﾝ] メニューに戻る:[ESC]＞ "), 27);
    // The inner parentheses keep the macro from splitting the braced list at its commas. The
    // absence of b.cfg shows that none was created on the way.
    EXPECT_EQ(Listing(run.files), (std::set<std::string>{"a.dat", "a.cfg", "b.dat"}));
}

TEST(PloxenStartup, UnknownOptionIsAFileName) {
    Session run;
    Place(run.files, "a.dat");
    Place(run.files, "a.cfg");
    // The fixtures are stored under the option-like name, so that -x leads to a data file with
    // settings beside it and no creation question takes up the keys.
    Place(run.files, "b.dat", "-x");
    Place(run.files, "b.cfg", "-x.cfg");
    run({"a.dat", "-x"}, "6{RET}{SNAP:list}{ESC}{ESC}");
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    const harness::Snapshot list = run.snap("list");
    ASSERT_TRUE(list.ok);
    EXPECT_EQ(list.columnOf(7, "No.1"), 12) << list.screen();
    EXPECT_EQ(list.columnOf(7, "参照ﾃﾞｰﾀﾌｧｲﾙ-> -x"), 20);
}

// The first argument is taken as the data file even when it is spelled like a known option, so
// ploxen offers to create -j, and refusing ends with status 1.
TEST(PloxenStartup, LoneOptionIsTheDataFile) {
    Session run;
    run({"-j"}, "{SNAP:q}n");
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.snap("q").columnOf(4, "filename -> -j"), 10) << run.snap("q").screen();
    EXPECT_TRUE(Listing(run.files).empty());
}

TEST(PloxenStartup, UsageMessageForArgumentsThatCannotBeTaken) {
    std::vector<std::string> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back("f" + std::to_string(i) + ".dat");
    // In turn: no argument, twelve names where the usage text has room for nine, and a name of 81
    // bytes as the data file and then as a reference file (77 + 4).
    const std::vector<std::vector<std::string>> cases = {
        {},
        twelve,
        {std::string(81, 'n')},
        {"a.dat", std::string(77, 'n') + ".dat"},
    };
    for (const auto& args : cases) {
        // The sizes 0, 12, 1 and 2 differ, so the trace tells which case failed.
        SCOPED_TRACE(args.size());
        Session run;
        run(args, "");
        EXPECT_EQ(run.result.status, 1);
        EXPECT_EQ(run.result.err, kUsage);
        // The arguments are checked before the dialogues: a.dat does not exist in the last case
        // either, but nothing asks to create it.
        EXPECT_TRUE(Listing(run.files).empty());
    }
}

TEST(PloxenStartup, HelpAndVersionNeedNoDisplay) {
    struct Case {
        const char* argument;
        const char* expected;
    };
    for (const Case& c :
         {Case{"--help", "ploxen <data_file>"}, Case{"--version", "ploxen ver 2.30\n"}}) {
        SCOPED_TRACE(c.argument);
        harness::RunOptions options;
        // A display that cannot be opened would make the run fail if ploxen tried to use it before
        // answering.
        options.env["PLOXEN_DISPLAY"] = "no-such-display";
        const harness::RunResult r = harness::run("ploxen", {c.argument}, options);
        EXPECT_EQ(r.status, 0) << r.err;
        // The answer goes to stdout with status 0, unlike the usage message for bad arguments,
        // which goes to stderr with status 1.
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
