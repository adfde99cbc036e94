// The main loop's own screens in the built ploxen: the exit questions, the
// file-change screen, the two save screens and closing the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Harness.h"

namespace {

// The same fixture bytes seed a run's directory and serve as the expected contents afterwards, so
// a test compares against them without repeating file text.
std::string Fixture(const std::string& name) {
    return harness::readFile(harness::fixturePath("shell/" + name));
}

// Returns bare file names in a set, because directory_iterator gives no fixed order and the tests
// compare whole listings with ==.
std::set<std::string> Listing(const harness::TempDir& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.insert(e.path().filename().string());
    return names;
}

// The directory when both groups are present and nothing has been saved. A save adds a backup
// name, so the save tests insert the expected backups into a copy of this set.
const std::set<std::string> kTwoFiles = {"a.dat", "a.cfg", "b.dat", "b.cfg"};

// a.dat and b.dat with their settings; a.cfg puts the hint line at (27, 21),
// b.cfg turns the hard-copy hint on.
struct Session : harness::PloxenRun {
    // With both set to false the names starting with 'b' are skipped. A session built that way
    // must also call run with false, or b.dat would be named without having been placed.
    explicit Session(bool both = true) {
        for (const char* name : {"a.dat", "a.cfg", "b.dat", "b.cfg"}) {
            if (!both && name[0] == 'b') continue;
            harness::writeFile(files.file(name), Fixture(name));
        }
    }
    // Only data files are named on the command line; the settings files just lie beside them in
    // the run's directory.
    void run(const std::string& keys, bool both = true) {
        std::vector<std::string> args = {"a.dat"};
        if (both) args.push_back("b.dat");
        PloxenRun::run(args, keys);
    }
    // Running out of keys leaves a snapshot called "end". Its absence shows that the last scripted
    // keys really ended the program.
    bool ended() const { return !snap("end").ok; }  // not stopped by a used-up script
    // Holds only for a session that placed both groups, since the listing must equal all four
    // names.
    bool unchanged() const {
        for (const char* name : {"a.dat", "a.cfg", "b.dat", "b.cfg"})
            if (harness::readFile(files.file(name)) != Fixture(name)) return false;
        // Equal contents are not enough: a stray backup or newly created file would leave the four
        // files intact and show up only in the listing.
        return Listing(files) == kTwoFiles;
    }
};

TEST(PloxenExit, NothingModifiedEndsAtOnce) {
    // Escape ends the program from the first item and from another one, as does Return on item 7.
    // {UP} from item 1 must also reach an item that ends it, without passing through the items
    // between.
    for (const std::string keys : {"{ESC}", "7{RET}", "{UP}{RET}", "{DOWN}{ESC}"}) {
        SCOPED_TRACE(keys);
        Session s;
        s.run(keys);
        EXPECT_EQ(s.result.status, 0) << s.result.err;
        EXPECT_TRUE(s.ended());
        EXPECT_TRUE(s.unchanged());
    }
}

TEST(PloxenExit, ModifiedDataRefusedReturnsToItemOne) {
    // Return and Escape count as a refusal just like n. After each refusal the program must still
    // be running, so the script finishes with a second Escape answered by y.
    for (const std::string refuse : {"n", "{RET}", "{ESC}"}) {
        SCOPED_TRACE(refuse);
        Session s;
        // Entering the data editor marks the main file's data modified.
        s.run("2{RET}{ESC}{DOWN}{DOWN}{ESC}{SNAP:question}" + refuse + "{SNAP:menu}{ESC}y");
        EXPECT_EQ(s.result.status, 0) << s.result.err;
        EXPECT_TRUE(s.ended());
        EXPECT_TRUE(s.unchanged()) << "ending writes nothing";

        const harness::Snapshot q = s.snap("question");
        ASSERT_TRUE(q.ok);
        EXPECT_EQ(q.columnOf(2, "☆ データファイルの編集状況"), 10) << q.screen();
        EXPECT_EQ(q.columnOf(5, "<-保存が必要"), 40);
        // columnOf counts from 1 and gives 0 for text that is not on the row. Row 5 is the edited
        // a.dat and carries the mark; row 6 is the untouched b.dat and must not.
        EXPECT_EQ(q.columnOf(6, "<-保存が必要"), 0);
        // The question takes the attribute of the last row, a reference file's.
        EXPECT_EQ(q.columnOf(23, "修正ﾃﾞｰﾀが保存されていませんが終了しますか？ <y/n>"), 18);
        EXPECT_EQ(q.attrAt(18, 23), 5);
        EXPECT_EQ(q.cursorMode, 1);

        const harness::Snapshot m = s.snap("menu");
        ASSERT_TRUE(m.ok);
        EXPECT_EQ(m.columnOf(5, "メインメニュ－"), 21) << m.screen();
        // Two {DOWN} keys moved the bar before the question was asked, so finding it on item 1
        // shows that the refusal reset it rather than left it alone.
        EXPECT_EQ(m.attrAt(17, 6), 0x26) << "bar back on item 1";
        EXPECT_EQ(m.attrAt(17, 8), 7);
    }
}

TEST(PloxenExit, ModifiedSettingsOnlyAskTheSecondQuestion) {
    Session s;
    // Passing false names a.dat alone although the b files exist, which leaves a single row on the
    // status screen. The final capital Y checks that the answer is accepted in either case.
    s.run("4{RET}{ESC}{ESC}{SNAP:question}n{SNAP:menu}{ESC}Y", false);
    EXPECT_EQ(s.result.status, 0) << s.result.err;
    EXPECT_TRUE(s.ended());
    const harness::Snapshot q = s.snap("question");
    ASSERT_TRUE(q.ok);
    EXPECT_EQ(q.columnOf(2, "☆ 設定ファイルの編集状況"), 10) << q.screen();
    EXPECT_EQ(q.columnOf(5, "主設定  -> a.cfg"), 14);
    // The settings mark is matched with its leading space, so its arrow stands in column 41, one
    // to the right of the data mark's.
    EXPECT_EQ(q.columnOf(5, " <-保存が必要"), 40);
    EXPECT_EQ(q.columnOf(23, "修正した設定が保存されていませんが終了しますか？ <y/n>"), 18);
    EXPECT_EQ(q.attrAt(18, 23), 6) << "the only slot is the main one";
    EXPECT_EQ(s.snap("menu").attrAt(17, 6), 0x26);
}

TEST(PloxenExit, RefusedFirstQuestionSkipsTheSecond) {
    Session s;
    // Both the data and the settings are marked first. Escape then n must land on the menu at
    // once; the next Escape asks about the data again, and only its y brings up the settings
    // question, whose y ends the run.
    s.run("2{RET}{ESC}4{RET}{ESC}{ESC}n{SNAP:menu}{ESC}y{SNAP:second}y");
    EXPECT_EQ(s.result.status, 0) << s.result.err;
    EXPECT_EQ(s.snap("menu").columnOf(5, "メインメニュ－"), 21) << s.snap("menu").screen();
    EXPECT_EQ(
        s.snap("second").columnOf(23, "修正した設定が保存されていませんが終了しますか？ <y/n>"),
        18);
}

TEST(PloxenFileChange, ListAndMainFileKeys) {
    Session s;
    // The main file goes a, b with {ROLLUP}, then a, b again with two {ROLLDOWN}, which wraps
    // round the two slots. {RIGHT} on the item moves it back to a. The mode is then switched by
    // Return on the next item and switched back by {HOME}.
    s.run(
        "6{RET}{SNAP:first}{ROLLUP}{SNAP:next}{ROLLDOWN}{ROLLDOWN}{SNAP:wrapped}"
        "{RIGHT}{SNAP:item}{DOWN}{RET}{SNAP:toggled}{HOME}{SNAP:again}{ESC}{ESC}");
    EXPECT_EQ(s.result.status, 0) << s.result.err;

    const harness::Snapshot first = s.snap("first");
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.columnOf(2, "☆ 主データファイルと参照データファイルの変更"), 10);
    EXPECT_EQ(first.columnOf(5, "No.0"), 12) << first.screen();
    EXPECT_EQ(first.columnOf(5, "主ﾃﾞｰﾀﾌｧｲﾙ  -> a.dat"), 20);
    EXPECT_EQ(first.columnOf(7, "参照ﾃﾞｰﾀﾌｧｲﾙ-> b.dat"), 20);
    EXPECT_EQ(first.attrAt(12, 5), 6);
    EXPECT_EQ(first.attrAt(12, 7), 5);
    EXPECT_EQ(first.columnOf(21, " ＜モード＆データ選択:[ﾘﾀ-ﾝ] メニューに戻る:[ESC]＞ "), 27);
    EXPECT_EQ(first.columnOf(8, "表示ﾓｰﾄﾞ：Ｓingle"), 57);
    EXPECT_EQ(first.columnOf(3, "モード＆データ変更"), 57);
    EXPECT_EQ(first.columnOf(24, "*C)opy"), 1) << "b.cfg asks for the hard-copy hint";
    EXPECT_EQ(first.attrAt(1, 24), 0x23);
    EXPECT_EQ(first.attrAt(2, 24), 3);

    struct Expect {
        const char* snap;
        int mainRow;
    };
    for (const Expect& e : {Expect{"next", 7}, Expect{"wrapped", 7}, Expect{"item", 5}}) {
        const harness::Snapshot snap = s.snap(e.snap);
        ASSERT_TRUE(snap.ok) << e.snap;
        EXPECT_EQ(snap.attrAt(12, e.mainRow), 6) << e.snap << "\n" << snap.screen();
        // The two files stand on rows 5 and 7, which add up to 12, so 12 - mainRow is the other
        // row: 12 - 7 = 5. The rows stay put and only the attribute moves.
        EXPECT_EQ(snap.attrAt(12, 12 - e.mainRow), 5) << e.snap;
    }
    // The three trailing spaces matter: the wide letter and LL take 4 columns, and 4 + 3 covers
    // the 7 columns of the longer mode name, so no remains of it may be left.
    EXPECT_EQ(s.snap("toggled").columnOf(8, "表示ﾓｰﾄﾞ：ＡLL   "), 57);
    EXPECT_EQ(s.snap("toggled").attrAt(56, 5), 0x26) << "the bar stays on the item";
    EXPECT_EQ(s.snap("again").columnOf(8, "表示ﾓｰﾄﾞ：Ｓingle"), 57);
}

TEST(PloxenFileChange, OneFileStaysMain) {
    Session s(false);
    // With a single slot, rolling in either direction has to come back to the same file and must
    // not draw a second row.
    s.run("6{RET}{ROLLUP}{SNAP:up}{ROLLDOWN}{SNAP:down}{ESC}{ESC}", false);
    EXPECT_EQ(s.result.status, 0) << s.result.err;
    for (const char* name : {"up", "down"}) {
        const harness::Snapshot snap = s.snap(name);
        EXPECT_EQ(snap.columnOf(5, "主ﾃﾞｰﾀﾌｧｲﾙ  -> a.dat"), 20) << snap.screen();
        EXPECT_EQ(snap.columnOf(7, "No.1"), 0);
    }
}

TEST(PloxenSave, RollUpAndModeKeysSaveNothing) {
    Session s;
    // {ROLLUP} changes the main file, {HOME} and {SPC} the display mode. None of these counts as
    // an edit or a save, so the files must come out as they went in.
    s.run("3{RET}{SNAP:start}{ROLLUP}{SNAP:rolled}{HOME}{SNAP:all}{SPC}{SNAP:single}{ESC}{ESC}");
    EXPECT_EQ(s.result.status, 0) << s.result.err;
    EXPECT_TRUE(s.unchanged());

    const harness::Snapshot start = s.snap("start");
    ASSERT_TRUE(start.ok);
    EXPECT_EQ(start.columnOf(2, "☆ データファイルの編集状況"), 10) << start.screen();
    EXPECT_EQ(start.columnOf(5, "No.0"), 6);
    EXPECT_EQ(start.columnOf(5, "主ﾃﾞｰﾀ  -> a.dat"), 14);
    EXPECT_EQ(start.columnOf(6, "参照ﾃﾞｰﾀ-> b.dat"), 14);
    EXPECT_EQ(start.columnOf(3, "ﾃﾞｰﾀﾌｧｲﾙ保存"), 61);
    EXPECT_EQ(start.columnOf(21, " ＜保存選択:[ﾘﾀ-ﾝ] メニューに戻る:[ESC]＞ "), 27);
    EXPECT_EQ(start.columnOf(11, "表示ﾓｰﾄﾞ：Ｓingle"), 57);

    const harness::Snapshot rolled = s.snap("rolled");
    // The main label has moved to row 6 while b.dat kept its slot; attribute 6 follows the role,
    // not the position.
    EXPECT_EQ(rolled.columnOf(6, "主ﾃﾞｰﾀ  -> b.dat"), 14) << rolled.screen();
    EXPECT_EQ(rolled.attrAt(6, 6), 6);
    EXPECT_EQ(rolled.attrAt(6, 5), 5);
    EXPECT_EQ(s.snap("all").columnOf(11, "表示ﾓｰﾄﾞ：ＡLL   "), 57);
    EXPECT_EQ(s.snap("single").columnOf(11, "表示ﾓｰﾄﾞ：Ｓingle"), 57);
}

TEST(PloxenSave, ArrowsActLikeReturnOnTheItem) {
    struct Case {
        const char* keys;
        // The exact backups the keys must produce. A backup too many means a file was saved that
        // should not have been.
        std::set<std::string> backups;
    };
    // A digit moves the bar without acting, and the arrow or Return then acts. Every saved file
    // needs one more {RET} for its confirmation, so the cases that save two files have two before
    // the snapshot.
    const std::vector<Case> cases = {
        // → on item 1: the main file; each save waits for a key on its confirmation.
        {"3{RET}{RIGHT}{RET}{SNAP:back}{ESC}{ESC}", {"a.bak"}},
        // ← on item 3: every data file in slot order.
        {"3{RET}3{LEFT}{RET}{RET}{SNAP:back}{ESC}{ESC}", {"a.bak", "b.bak"}},
        {"5{RET}{RIGHT}{RET}{SNAP:back}{ESC}{ESC}", {"a.org"}},
        {"5{RET}3{LEFT}{RET}{RET}{SNAP:back}{ESC}{ESC}", {"a.org", "b.org"}},
        // Item 4 makes b the main file; item 1 then saves b.
        {"3{RET}4{RET}1{RET}{RET}{SNAP:back}{ESC}{ESC}", {"b.bak"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Session s;
        s.run(c.keys);
        EXPECT_EQ(s.result.status, 0) << s.result.err;
        EXPECT_TRUE(s.ended());
        std::set<std::string> expected = kTwoFiles;
        expected.insert(c.backups.begin(), c.backups.end());
        EXPECT_EQ(Listing(s.files), expected);
        for (const std::string& backup : c.backups) {
            // Tells the two kinds of backup apart by the third character: "a.bak" has 'b' there
            // and stands for a.dat, "a.org" has 'o' and stands for a.cfg. This relies on
            // one-letter base names.
            const std::string original = backup.substr(0, 1) + (backup[2] == 'b' ? ".dat" : ".cfg");
            EXPECT_EQ(harness::readFile(s.files.file(backup)), Fixture(original)) << backup;
        }
        // Back on the save screen with its bar where it was.
        const harness::Snapshot back = s.snap("back");
        ASSERT_TRUE(back.ok);
        EXPECT_NE(back.columnOf(3, "ﾌｧｲﾙ保存"), 0) << back.screen();
    }
}

TEST(PloxenSave, EditedOnlyWithNothingEditedSavesNothing) {
    // Item 2 saves only what is marked as modified. With nothing marked there is no confirmation
    // to dismiss, so the snapshot follows directly after the Return that chose the item.
    for (const char* keys :
         {"3{RET}2{RET}{SNAP:back}{ESC}{ESC}", "5{RET}2{RET}{SNAP:back}{ESC}{ESC}"}) {
        SCOPED_TRACE(keys);
        Session s;
        s.run(keys);
        EXPECT_EQ(s.result.status, 0) << s.result.err;
        EXPECT_TRUE(s.unchanged());
        const harness::Snapshot back = s.snap("back");
        ASSERT_TRUE(back.ok);
        EXPECT_NE(back.columnOf(3, "ﾌｧｲﾙ保存"), 0) << "no confirmation in between\n"
                                                   << back.screen();
        EXPECT_EQ(back.attrAt(56, 5), 0x26);
    }
}

TEST(PloxenSave, SavedMainFileLosesItsMark) {
    Session s;
    // The first {RET} after the "before" snapshot saves the main file and the second dismisses the
    // confirmation. If the mark survived, the last Escape would raise the exit question and the
    // script would run out there.
    s.run("2{RET}{ESC}3{RET}{SNAP:before}{RET}{RET}{SNAP:after}{ESC}{ESC}");
    EXPECT_EQ(s.result.status, 0) << s.result.err;
    EXPECT_TRUE(s.ended()) << "nothing left unsaved, so no question";
    EXPECT_EQ(s.snap("before").columnOf(5, "<-保存が必要"), 40) << s.snap("before").screen();
    EXPECT_EQ(s.snap("after").columnOf(5, "<-保存が必要"), 0) << s.snap("after").screen();
    // Shows that the mark went away through a real save and was not merely cleared.
    EXPECT_TRUE(harness::fileExists(s.files.file("a.bak")));
}

TEST(PloxenClose, ClosingTheWindow) {
    struct Case {
        const char* what;
        const char* keys;
        bool refused;
    };
    // In the first two cases {CLOSE} is the last key, so an ignored close would use up the script
    // and fail ended(). The refused cases need {SPC} to dismiss the notice and then Escape and y
    // to leave.
    const std::vector<Case> cases = {
        {"nothing modified: ends", "{CLOSE}", false},
        {"on a save screen: ends", "3{RET}{CLOSE}", false},
        {"unsaved data: refused",
         "2{RET}{ESC}{SNAP:before}{CLOSE}{SNAP:notice}{SPC}{SNAP:still}{ESC}y", true},
        {"unsaved settings: refused",
         "4{RET}{ESC}{SNAP:before}{CLOSE}{SNAP:notice}{SPC}{SNAP:still}{ESC}y", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.run(c.keys);
        EXPECT_EQ(s.result.status, 0) << s.result.err;
        EXPECT_TRUE(s.ended());
        EXPECT_TRUE(s.unchanged());
        // A refused close leaves the program where it was; the exit question follows.
        const harness::Snapshot still = s.snap("still");
        ASSERT_EQ(still.ok, c.refused);
        if (c.refused) {
            EXPECT_EQ(still.columnOf(5, "メインメニュ－"), 21) << still.screen();
            // The refusal is said on the screen, naming the file and where it
            // is saved, until a key; that key brings back the screen as it was.
            const harness::Snapshot notice = s.snap("notice");
            EXPECT_GT(notice.columnOf(9, "未保存の変更があるため閉じられません"), 0)
                << notice.screen();
            // text is indexed from 0 while columnOf takes rows from 1, so this is row 11 of the
            // screen.
            const std::string line = notice.text[10];
            // The first key tells the cases apart: 2 opened the data editor and 4 the settings
            // form. A new refused case has to start with one of them.
            EXPECT_NE(line.find(c.keys[0] == '2' ? "a.dat" : "a.cfg"), std::string::npos)
                << notice.screen();
            EXPECT_NE(line.find(c.keys[0] == '2' ? "「ﾃﾞｰﾀ 保存」" : "「設定 保存」"),
                      std::string::npos)
                << notice.screen();
            const harness::Snapshot before = s.snap("before");
            // Comparing both characters and attributes with the earlier snapshot catches a notice
            // that restores the text but leaves its colours behind.
            EXPECT_EQ(still.text, before.text);
            EXPECT_EQ(still.attr, before.attr);
        }
    }
}

TEST(PloxenClose, TheNoticeKeepsEveryNameInsideItsBox) {
    const std::string longName =
        std::string(70, 'n') + ".dat";  // near the 80 bytes a name may take
    struct Case {
        const char* what;
        std::vector<std::string> files;
        const char* keys;  // each file's data marked changed, the window asked to close
        const char* shown;
    };
    // The second script marks the main file, makes the next one main through item 6, and repeats
    // until all three are marked. The notice then has room for two names and shows "..." for the
    // third.
    const std::vector<Case> cases = {
        {"one name longer than the line, cut", {longName}, "2{RET}{ESC}", "ﾃﾞｰﾀ: nnnnnnnnnnnnn"},
        {"three names, the last one left out",
         {"a.dat", "second_group.dat", "c.dat"},
         "2{RET}{ESC}6{RET}{RET}{ESC}2{RET}{ESC}6{RET}{RET}{ESC}2{RET}{ESC}",
         "ﾃﾞｰﾀ: a.dat second_group.dat ..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::PloxenRun run;
        for (const std::string& name : c.files) {
            run.place(name, Fixture("a.dat"));
            // Replaces the last four characters, so second_group.dat gets second_group.cfg. Names
            // in the table must therefore end in a three-letter extension.
            run.place(name.substr(0, name.size() - 4) + ".cfg", Fixture("a.cfg"));
        }
        run.run(c.files, std::string(c.keys) + "{CLOSE}{SNAP:notice}{SPC}{ESC}y");
        const harness::Snapshot notice = run.snap("notice");
        ASSERT_TRUE(notice.ok) << run.result.err;
        EXPECT_EQ(notice.columnOf(11, c.shown), 11) << notice.screen();
        // The right edge of the box stands on every row, with nothing beyond it.
        for (int row = 8; row <= 14; ++row) {
            const std::string line = notice.text[row - 1];
            const std::string edge = row == 8 ? "┐" : row == 14 ? "┘" : "│";
            // The last edge followed by eight blanks must be the very end of the line. A name
            // running past the box would overwrite the edge or the blanks, and rfind would find
            // nothing or an earlier place.
            EXPECT_EQ(line.rfind(edge + std::string(8, ' ')), line.size() - edge.size() - 8)
                << "row " << row << "\n"
                << notice.screen();
        }
    }
}

// Uses an empty directory instead of a Session, because new.dat must not exist for the creation
// question to come up. Closing there ends with status 1, unlike the normal exits, and leaves the
// directory empty.
TEST(PloxenClose, ClosingAtTheCreationQuestionCreatesNothing) {
    harness::TempDir files;
    harness::RunOptions options;
    options.cwd = files.path();
    options.keys = "{CLOSE}";
    const harness::RunResult r = harness::run("ploxen", {"new.dat"}, options);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Listing(files).empty());
}

}  // namespace
