/*
 * Checks how pair files are loaded, created and saved, together with the line reader, the output
 * file and the recovery after an interrupted save that this relies on. Most tests put a file in a
 * temporary folder, load it into the slot table of a fresh program state, change pairs and their
 * line marks, save, and compare the bytes of the file and its backup. Loading has to come before
 * marking, because the marks tell the save which line belongs to which pair. Errors that end the
 * program run in a child process, whose exit status, standard error and screen are then examined.
 * Two reference readers work byte by byte, and the block-wise reader must agree with them.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/DataFile.h"
#include "data/FileRewrite.h"
#include "data/FileSet.h"
#include "data/FormatReal.h"
#include "data/LineReader.h"
#include "data/OutputFile.h"
#include "data/SettingsFile.h"
#include "file_test_support.h"
#include "platform/machine/private/Headless.h"
#include "shell/FileScreens.h"

using namespace ploxen;

namespace {

using filetest::CopyFixture;
using filetest::CrLf;

// Returns a reference, so a test edits the very table that the next save writes from.
DataTable& Table(ProgramState& state, int slot = 0) { return state.files.slots[slot].table; }

// Setting d_format alone is not enough: the saves write with the width and decimals derived from
// it, so the derivation has to follow every change. 8.4 gives 8 columns with 4 decimals, and 1 is
// written as "  1.0000".
void UseFormat(ProgramState& state, double format, int slot = 0) {
    state.files.slots[slot].settings.d_format = format;
    DeriveValueFormat(state.files.slots[slot].settings);
}

// Saves with one key for the confirmation.
void Save(ProgramState& state, const std::string& path, int slot = 0) {
    platform::setKeyScript("x");
    SaveDataFile(state, path.c_str(), slot);
}

// Gives pair `pair` the x value, marks its line changed and saves.
void EditXAndSave(ProgramState& state, const std::string& path, int pair, double x) {
    // The value and the mark go together: a line whose mark is still the one set by the load is
    // copied as it was read, and the new x would not reach the file.
    Table(state).x[pair] = x;
    MarkLineChanged(Table(state).pointLine[pair]);
    Save(state, path);
}

// Lists the names in a folder without "." and "..", sorted because readdir promises no order. A
// folder that cannot be opened gives an empty list. The order is by byte value, so "in.DAT" comes
// before "in.bak": capitals sort before small letters.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A pair as the loader should hold it. The mark is the negated number of its line, counted from 1
// over every line of the file and not over the pairs, so -4 means the fourth line, unchanged since
// the load.
struct Pair {
    double x, y;
    LineMark mark;
};

TEST(LoadDataFile, ReadsPairsWithTheirLineNumbers) {
    struct Case {
        const char* fixture;
        std::vector<Pair> pairs;
    };
    // The second line of edge_lines.DAT is " *1.0 , 2.0". Its first byte is a blank, so it counts
    // as a pair, and x becomes 0 because "*1.0" does not begin with a number. In gaps.DAT an empty
    // line and a note stand between the two pairs, which is why the second mark is -4 and not -2.
    const Case cases[] = {
        // Only "*" in the first byte makes a comment; "1 , 2 , 9" ignores the 9.
        {"edge_lines.DAT", {{0, 2, -2}, {3.5, 7, -3}, {1, 2, -4}, {1, 2, -5}}},
        // Lines without a comma are no pairs but are counted.
        {"gaps.DAT", {{1, 1, -1}, {2, 2, -4}}},
        // LF-only lines, a carriage return inside a line, Ctrl-Z ending the file.
        {"lf_ctrlz.DAT", {{1, 2, -2}, {3, 4, -3}, {5, 6, -4}}},
        // A long line is one line.
        {"long_line.DAT", {{1, 2, -2}, {3, 4, -3}}},
    };
    for (const Case& c : cases) {
        filetest::TestProgram state;
        harness::TempDir dir;
        const std::string path = CopyFixture(dir, c.fixture, "in.DAT");
        Table(state).x[50] = 7;  // every entry is cleared, not only those read
        LoadDataFile(state, path.c_str(), 0);
        // Stops here on a wrong count, since the loop below matches table entries to expected
        // pairs by index.
        ASSERT_EQ(Table(state).count, static_cast<int>(c.pairs.size())) << c.fixture;
        for (std::size_t i = 0; i < c.pairs.size(); ++i) {
            EXPECT_DOUBLE_EQ(Table(state).x[i], c.pairs[i].x) << c.fixture << " pair " << i;
            EXPECT_DOUBLE_EQ(Table(state).y[i], c.pairs[i].y) << c.fixture << " pair " << i;
            EXPECT_EQ(Table(state).pointLine[i], c.pairs[i].mark) << c.fixture << " pair " << i;
        }
        EXPECT_EQ(Table(state).x[50], 0.0) << c.fixture;
    }
}

std::string ManyPairs(int pairs) {
    std::string text = "*many pairs\r\n";
    for (int i = 1; i <= pairs; ++i) {
        text += std::to_string(i) + "," + std::to_string(i * 10) + "\r\n";
    }
    return text;
}

TEST(LoadDataFile, KeepsTwentyFourInUseAndTheRestOfAHundredBeyond) {
    struct Case {
        int pairsInFile;
        int lastEntry;  // the last entry filled
    };
    // With 30 pairs the last entry filled is 29: x is 30, y is 300 and the mark is -31. With 120
    // pairs the table is full at entry 99, which holds 100, 1000 and -101, and the other 20 pairs
    // are dropped. The count is 24 both times.
    for (const Case c : {Case{30, 29}, Case{120, 99}}) {
        filetest::TestProgram state;
        harness::TempDir dir;
        harness::writeFile(dir.file("many.DAT"), ManyPairs(c.pairsInFile));
        LoadDataFile(state, dir.file("many.DAT").c_str(), 0);
        EXPECT_EQ(Table(state).count, 24);
        EXPECT_EQ(Table(state).x[c.lastEntry], c.lastEntry + 1.0);
        EXPECT_EQ(Table(state).y[c.lastEntry], (c.lastEntry + 1.0) * 10);
        EXPECT_EQ(Table(state).pointLine[c.lastEntry], -(c.lastEntry + 2));
        // When the table is full, the last entry filled is also its last one, and there is no
        // entry behind it to look at.
        if (c.lastEntry + 1 < kPairCapacity) {
            EXPECT_EQ(Table(state).x[c.lastEntry + 1], 0.0);
        }
    }
}

TEST(CreateDataFile, WritesTheHeaderAndThePairsInEightFour) {
    const std::initializer_list<std::string> header = {
        "*--------------------------------*", "*  ＰＬＯＸＥN ver2.30  ﾃﾞｰﾀﾌｧｲﾙ *",
        "*                                *", "*   　ｘ座標 , ｙ座標            *",
        "*--------------------------------*",
    };
    struct Case {
        int count;
        std::string pairLines;
    };
    const Case cases[] = {
        {3, CrLf({"  1.0000 ,   1.0000", "  2.0000 ,   2.0000", "  3.0000 ,   3.0000"})},
        {0, ""},
        {-5, ""},  // a count typed below 0 writes no pairs
    };
    for (const Case& c : cases) {
        filetest::TestProgram state;
        harness::TempDir dir;
        Table(state).count = static_cast<int16_t>(c.count);
        // Three pairs are filled in whatever the count says, so the cases 0 and -5 show that the
        // count decides what is written and not the contents of the table.
        for (int i = 0; i < 3; ++i) Table(state).x[i] = Table(state).y[i] = i + 1;
        CreateDataFile(state, dir.file("new.DAT").c_str(), 0);
        const std::string bytes = harness::readFile(dir.file("new.DAT"));
        EXPECT_EQ(bytes, CrLf(header) + c.pairLines) << c.count;
        for (std::size_t at = 0, line = 0; line < 5; ++line, at = bytes.find('\n', at) + 1) {
            // A border line is "*", 32 dashes and "*", 34 bytes. The Japanese lines come to the
            // same length because a full-width character takes two bytes in the file and a
            // half-width one takes one. In UTF-8 both kinds would take three, and the lines would
            // be longer.
            EXPECT_EQ(bytes.find("\r\n", at) - at, 34u) << "header line " << line;
        }
    }
}

TEST(CreateDataFile, ACountBeyondTheTableWritesAHundredPairs) {
    filetest::TestProgram state;
    harness::TempDir dir;
    Table(state).count = 500;
    CreateDataFile(state, dir.file("new.DAT").c_str(), 0);
    const std::string bytes = harness::readFile(dir.file("new.DAT"));
    // Five header lines and a hundred pairs make 105 line feeds; the other 400 pairs asked for do
    // not exist in the table.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 105);
}

// One save of a loaded fixture after a change: the file written and the backup.
struct SaveCase {
    const char* what;
    const char* fixture;
    // Whole part for the width, fraction for the decimals: 10.2 writes 3.5 as "      3.50", and
    // 0.0 leaves both at 0, so 1 and 2 become "1 , 2".
    double format;
    std::function<void(DataTable&)> change;
    std::string expected;
};

TEST(SaveDataFile, RewritesTheFileFromItsBackup) {
    // The lines of ten_pairs.DAT up to the comment behind the eighth pair. A save with a count of
    // 8 and one with 12 both have to begin this way; they differ in what follows.
    const std::string tenPairsHead =
        CrLf({"*--- ten pairs ---*", "1,1", "2,2", "3,3", "4,4", "5,5", "6,6", "7,7", "8,8",
              "* between the 8th and the 9th pair"});
    // Two rules run through these cases. An unmarked line comes back with its own spacing and
    // whatever follows its second comma, while a marked line is rebuilt from x and y alone.
    // Comment lines stay even when the pairs around them go, but other lines without a comma stay
    // only while a kept pair follows them.
    const SaveCase cases[] = {
        {"unchanged: every line as read", "edge_lines.DAT", 8.4, [](DataTable&) {},
         harness::readFile(harness::fixturePath("data/edge_lines.DAT"))},
        {"LF-only lines come back with CR LF, up to the Ctrl-Z", "lf_ctrlz.DAT", 8.4,
         [](DataTable&) {}, "*lf only\r\n1,2\r\n3,4\r\n5,6\r\n"},
        {"a cell passed through is rewritten in the slot's format", "edge_lines.DAT", 8.4,
         [](DataTable& t) { MarkLineChanged(t.pointLine[3]); },
         CrLf({"* 読み方の違う行", " *1.0 , 2.0", "3.5,7", "1 , 2 , 9", "  1.0000 ,   2.0000"})},
        {"a touched line loses what followed its second comma", "edge_lines.DAT", 8.4,
         [](DataTable& t) { MarkLineChanged(t.pointLine[2]); },
         CrLf({"* 読み方の違う行", " *1.0 , 2.0", "3.5,7", "  1.0000 ,   2.0000", " 1.0 , 2.0"})},
        {"no d_format: width and decimals 0", "edge_lines.DAT", 0.0,
         [](DataTable& t) { MarkLineChanged(t.pointLine[2]); },
         CrLf({"* 読み方の違う行", " *1.0 , 2.0", "3.5,7", "1 , 2", " 1.0 , 2.0"})},
        {"d_format 10.2", "edge_lines.DAT", 10.2,
         [](DataTable& t) { MarkLineChanged(t.pointLine[1]); },
         CrLf({"* 読み方の違う行", " *1.0 , 2.0", "      3.50 ,       7.00", "1 , 2 , 9",
               " 1.0 , 2.0"})},
        {"count lowered to 8: later pairs and stray lines go, every comment stays", "ten_pairs.DAT",
         8.4, [](DataTable& t) { t.count = 8; },
         tenPairsHead + CrLf({"* after the data", "* the last comment"})},
        {"pairs added by raising the count follow the last data line kept", "ten_pairs.DAT", 8.4,
         [](DataTable& t) {
             // The fixture fills entries 0 to 9, so entries 10 and 11 have no line in the file
             // yet. Entry 10 is left unmarked and entry 11 is marked, and both must be written: a
             // new pair does not depend on the mark.
             t.count = 12;
             t.x[10] = 11, t.y[10] = 22;
             t.x[11] = -1.5, t.y[11] = 0;
             MarkLineChanged(t.pointLine[11]);
         },
         tenPairsHead + CrLf({"9,9", "10,10", " 11.0000 ,  22.0000", " -1.5000 ,   0.0000",
                              "* after the data", "* the last comment"})},
        {"a count below 0 keeps no pair", "ten_pairs.DAT", 8.4, [](DataTable& t) { t.count = -3; },
         CrLf({"*--- ten pairs ---*", "* between the 8th and the 9th pair", "* after the data",
               "* the last comment"})},
        {"lines without a comma between pairs stay, those after the last go", "gaps.DAT", 8.4,
         [](DataTable&) {}, CrLf({"1,1", "", "a note without a comma", "2,2", "* end"})},
        {"a long line is kept whole", "long_line.DAT", 8.4, [](DataTable&) {},
         harness::readFile(harness::fixturePath("data/long_line.DAT"))},
    };
    for (const SaveCase& c : cases) {
        filetest::TestProgram state;
        harness::TempDir dir;
        const std::string path = CopyFixture(dir, c.fixture, "in.DAT");
        // The bytes are taken before the save, because afterwards the backup has to hold exactly
        // these and not a converted form, for instance the bare line feeds of lf_ctrlz.DAT.
        const std::string before = harness::readFile(path);
        LoadDataFile(state, path.c_str(), 0);
        UseFormat(state, c.format);
        c.change(Table(state));
        // Set by hand so that the check for 0 below shows that the save cleared it, even in the
        // cases that change nothing.
        state.files.slots[0].dataModified = 1;
        Save(state, path);
        EXPECT_EQ(harness::readFile(path), c.expected) << c.what;
        EXPECT_EQ(harness::readFile(dir.file("in.bak")), before) << c.what;
        EXPECT_EQ(state.files.slots[0].dataModified, 0) << c.what;
        // The exact list of names also shows that no working file of the save stays behind.
        EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"in.DAT", "in.bak"})) << c.what;
    }
}

TEST(SaveDataFile, AHundredAndTwentyLinesBecomeTheFirst24Pairs) {
    filetest::TestProgram state;
    harness::TempDir dir;
    harness::writeFile(dir.file("many.DAT"), ManyPairs(120));
    LoadDataFile(state, dir.file("many.DAT").c_str(), 0);
    Save(state, dir.file("many.DAT"));
    // The load put a hundred pairs into the table but set the count to 24, and the save goes by
    // the count. The kept lines are unmarked and so come back as "1,10" and not in the slot's
    // format.
    EXPECT_EQ(harness::readFile(dir.file("many.DAT")), ManyPairs(24));
}

TEST(SaveDataFile, TwoSavesInARowKeepTheFirstSavedVersionAsBackup) {
    filetest::TestProgram state;
    harness::TempDir dir;
    const std::string path = CopyFixture(dir, "edge_lines.DAT", "KIKAN.DAT");
    LoadDataFile(state, path.c_str(), 0);
    UseFormat(state, 8.4);
    EditXAndSave(state, path, 1, 9);
    const std::string first = harness::readFile(path);
    // Changed without a new mark. The expected "8.0000" therefore needs the mark from the first
    // edit to outlast the first save.
    Table(state).y[1] = 8;
    Save(state, path);
    // The backup holds the file as it was before the latest save, so the contents of the original
    // fixture are no longer in the folder.
    EXPECT_EQ(harness::readFile(dir.file("KIKAN.bak")), first);
    EXPECT_EQ(harness::readFile(path), CrLf({"* 読み方の違う行", " *1.0 , 2.0",
                                             "  9.0000 ,   8.0000", "1 , 2 , 9", " 1.0 , 2.0"}));
}

TEST(SaveDataFile, LaterSavesInTheRunFindEveryPairAgain) {
    // Lowering the count drops lines; raising it again brings the pairs back
    // after the kept ones. Every later save must still write each pair once,
    // with its own values.
    filetest::TestProgram state;
    harness::TempDir dir;
    const std::string path = dir.file("run.DAT");
    harness::writeFile(path, CrLf({"1,10", "", "2,20", "* mid", "3,30", "* end"}));
    LoadDataFile(state, path.c_str(), 0);
    UseFormat(state, 4.1);
    // Entries 1 and 2 fall out of use but keep their values in the table, and that is where the
    // next step gets them from.
    Table(state).count = 1;
    Save(state, path);
    EXPECT_EQ(harness::readFile(path), CrLf({"1,10", "* mid", "* end"}));
    Table(state).count = 3;
    Save(state, path);
    const std::string all = CrLf({"1,10", " 2.0 , 20.0", " 3.0 , 30.0", "* mid", "* end"});
    EXPECT_EQ(harness::readFile(path), all);
    Table(state).y[2] = 33;
    MarkLineChanged(Table(state).pointLine[2]);
    Save(state, path);
    // The second of these saves changes nothing. It shows that the marks left by a save fit the
    // file just written, with no pair doubled or lost.
    Save(state, path);
    EXPECT_EQ(harness::readFile(path),
              CrLf({"1,10", " 2.0 , 20.0", " 3.0 , 33.0", "* mid", "* end"}));
}

TEST(SaveDataFile, ConfirmsWithTheFileName) {
    filetest::TestProgram state;
    harness::TempDir dir;
    const std::string path = CopyFixture(dir, "gaps.DAT", "g.DAT");
    LoadDataFile(state, path.c_str(), 0);
    platform::setSnapshotFolder(dir.path());
    // The script is used up while the save waits for its key: first the screen is stored under the
    // name "saved", then "x" answers the wait.
    platform::setKeyScript("{SNAP:saved}x");
    SaveDataFile(state, path.c_str(), 0);
    // The folder is a setting of the platform layer and not of this state, so it is reset for the
    // tests that follow.
    platform::setSnapshotFolder("");
    const harness::Snapshot shot = harness::readSnapshot(dir.path(), "saved");
    ASSERT_TRUE(shot.ok);
    const std::string text = "データをファイルに保存しました  filename->" + path;
    EXPECT_EQ(shot.columnOf(2, text), 10) << shot.screen();
    // attrAt takes the column first and then the row, while columnOf takes the row first; both
    // count from 1.
    EXPECT_EQ(shot.attrAt(10, 2), 6);
    // The live screen counts from 0, so cell[1][9] is column 10 of row 2, where the message began.
    EXPECT_EQ(platform::machine().text.cell[1][9].code, ' ');  // cleared after the key
}

// A fatal error: what runs into it, its standard error, and the rows of its
// screen (the message at column 5, the names at column 10).
struct FatalCase {
    const char* what;
    std::function<void(ProgramState&, const harness::TempDir&)> run;
    // A function and not a string, because the message contains the path of a temporary folder
    // that does not exist yet when the table of cases is built.
    std::function<std::string(const harness::TempDir&)> err;
    std::vector<std::pair<int, std::string>> rows;
    // The attribute expected at column 10 of row 15, the first row of names. It is 6 where one
    // file is named and 2 where the two names of a failed rename are shown.
    int nameAttr;
};

// The names bring their own line feed at the end, since there may be one row of them or two.
std::string Err(const std::string& message, const std::string& names) {
    return message + "\n" + names;
}

TEST(DataFileFatalErrors, ShowTheirScreenWaitForAKeyAndExitWithOne) {
    const FatalCase cases[] = {
        {"a data file that cannot be opened for loading",
         [](ProgramState& state, const harness::TempDir& d) {
             LoadDataFile(state, d.file("none.DAT").c_str(), 0);
         },
         [](const harness::TempDir& d) {
             return Err("データファイルが存在しません。",
                        "filename -> " + d.file("none.DAT") + "\n");
         },
         {{13, "データファイルが存在しません。"}, {15, "filename -> "}},
         6},
        {"a new file that cannot be written",
         [](ProgramState& state, const harness::TempDir& d) {
             CreateDataFile(state, d.file("no/dir.DAT").c_str(), 0);
         },
         [](const harness::TempDir& d) {
             return Err("データをファイルに書き込めません",
                        "filename -> " + d.file("no/dir.DAT") + "\n");
         },
         {{13, "データをファイルに書き込めません"}, {15, "filename -> "}},
         6},
        {"a save of a file that is gone cannot rename it",
         [](ProgramState& state, const harness::TempDir& d) {
             // No file is made first. The save wants to turn the present file into the backup
             // before anything else, so the rename is what fails.
             SaveDataFile(state, d.file("gone.DAT").c_str(), 0);
         },
         [](const harness::TempDir& d) {
             return Err("現データファイルの名前が変更できません",
                        " filename1->" + d.file("gone.DAT") + "\n filename2->" +
                            d.file("gone.bak") + "\n");
         },
         {{13, "現データファイルの名前が変更できません"},
          {15, " filename1->"},
          {16, " filename2->"}},
         2},
        {"a file whose backup name is its own name is not deleted by its save",
         [](ProgramState& state, const harness::TempDir& d) {
             // The backup name is the file's name with its ending replaced by ".bak", and here
             // that gives the same name again. Both names in the message are therefore equal.
             harness::writeFile(d.file("old.bak"), "1,2\r\n");
             SaveDataFile(state, d.file("old.bak").c_str(), 0);
         },
         [](const harness::TempDir& d) {
             return Err(
                 "現データファイルの名前が変更できません",
                 " filename1->" + d.file("old.bak") + "\n filename2->" + d.file("old.bak") + "\n");
         },
         {{13, "現データファイルの名前が変更できません"},
          {15, " filename1->"},
          {16, " filename2->"}},
         2},
    };
    for (const FatalCase& c : cases) {
        filetest::TestProgram state;
        harness::TempDir dir;
        Locate(state.screen, 1, 10);  // cursor row 9 counted from 0: the message three rows lower
        // The error ends the whole process, so it has to happen in a child; here the test program
        // goes on and looks at what the child left.
        const filetest::ChildEnd end = filetest::RunInChild(dir, [&] { c.run(state, dir); });
        EXPECT_EQ(end.status, 1) << c.what;
        EXPECT_EQ(end.err, c.err(dir)) << c.what;
        // The snapshot is taken while a key is awaited. Without one the child ended before the
        // user could have read the message.
        ASSERT_TRUE(end.screen.ok) << c.what << ": no key wait";
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const auto& [row, text] = c.rows[i];
            EXPECT_EQ(end.screen.columnOf(row, text), i == 0 ? 5 : 10) << c.what << "\n"
                                                                       << end.screen.screen();
        }
        // Row 13 follows from the cursor set above: row 10 counted from 1, and three rows down.
        EXPECT_EQ(end.screen.attrAt(5, 13), 2) << c.what;
        EXPECT_EQ(end.screen.attrAt(10, 15), c.nameAttr) << c.what;
    }
}

TEST(DataFileFatalErrors, AFileThatMustBeItsOwnBackupStaysAsItWas) {
    filetest::TestProgram state;
    harness::TempDir dir;
    harness::writeFile(dir.file("old.bak"), "1,2\r\n");
    LoadDataFile(state, dir.file("old.bak").c_str(), 0);
    // Gives the save a real change to write, so that untouched bytes afterwards mean a refusal and
    // not a save that had nothing to do.
    MarkLineChanged(Table(state).pointLine[0]);
    const filetest::ChildEnd end =
        filetest::RunInChild(dir, [&] { SaveDataFile(state, dir.file("old.bak").c_str(), 0); });
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(harness::readFile(dir.file("old.bak")), "1,2\r\n");
}

// A file-size limit stands for a full disk: writes beyond it fail with EFBIG.
void LimitFileSize(rlim_t bytes) {
    // The default action of SIGXFSZ ends the process. With the signal ignored, write returns the
    // error and the code under test has to deal with it.
    signal(SIGXFSZ, SIG_IGN);
    // The hard limit is lowered along with the soft one, and an ordinary process cannot raise it
    // again. Call this in a child and not in the test program itself.
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

TEST(SaveDataFile, AFailedWriteIsReportedAndLosesNeitherTheFileNorItsBackup) {
    filetest::TestProgram state;
    harness::TempDir dir;
    const std::string path = CopyFixture(dir, "ten_pairs.DAT", "full.DAT");
    const std::string original = harness::readFile(path);
    LoadDataFile(state, path.c_str(), 0);
    UseFormat(state, 8.4);
    MarkLineChanged(Table(state).pointLine[0]);
    // The first save goes through and sets up the state to be protected: the file holds the edited
    // pair, the backup holds the fixture. The two differ, so mixing them up would be noticed
    // below.
    Save(state, path);
    const std::string saved = harness::readFile(path);
    ASSERT_EQ(harness::readFile(dir.file("full.bak")), original);

    // A hundred lines of 4 KB, the widest a value may be: more than the
    // limit, while the screen's snapshot still fits below it.
    UseFormat(state, 30000.0);
    Table(state).count = 100;
    // A hundred entries are marked, though the fixture filled only ten. The others hold zeros,
    // which in this format are just as wide.
    for (int i = 0; i < 100; ++i) MarkLineChanged(Table(state).pointLine[i]);
    // The limit is handed over as a step for the child to take before the save. It is 256 << 10 =
    // 262144 bytes, against about 400 KB for the hundred lines.
    const filetest::ChildEnd end = filetest::RunInChild(
        dir, [&] { SaveDataFile(state, path.c_str(), 0); }, [] { LimitFileSize(256 << 10); });
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.err, Err("データをファイルに書き込めません", "filename -> " + path + "\n"));
    EXPECT_EQ(harness::readFile(path), saved);
    // Had the failed save already moved the present file to the backup's place, this would hold
    // the edited version and the fixture's contents would be lost.
    EXPECT_EQ(harness::readFile(dir.file("full.bak")), original);
    // The "wait." snapshots and child.stderr come from running the child. A name beyond these and
    // the two data files would be a half-written working file.
    for (const std::string& name : FilesIn(dir.path())) {
        EXPECT_TRUE(name == "full.DAT" || name == "full.bak" || name.rfind("wait.", 0) == 0 ||
                    name == "child.stderr")
            << "left behind: " << name;
    }
}

TEST(LineReader, HoldsTheStartOfALongLineAndCopiesItWhole) {
    const std::size_t kept = LineReader::kKeptBytes;
    struct Case {
        std::string text;
        std::vector<std::size_t> held;  // line().size() of each line
        // A line of exactly kKeptBytes is not cut, one byte more is. cut() therefore tells a line
        // that just fits from one that goes on, although both hold the same number of bytes.
        std::vector<bool> cut;
        std::string copied;  // every line through CopyLine
    };
    const std::string atLimit(kept, 'a');
    const std::string overLimit(kept + 1, 'b');
    const Case cases[] = {
        {std::string(kept - 1, 'c') + "\r\n" + atLimit + "\r\n" + overLimit + "\r\n",
         {kept - 1, kept, kept},
         {false, false, true},
         std::string(kept - 1, 'c') + "\r\n" + atLimit + "\r\n" + overLimit + "\r\n"},
        // Carriage returns hold no place among the bytes held, nor in the copy.
        {"\r" + atLimit + "\r\r\n" + overLimit + "\r",
         {kept, kept},
         {false, true},
         atLimit + "\r\n" + overLimit + "\r\n"},
        // The rest of a cut line goes up to its line feed, Ctrl-Z or the file's end.
        {overLimit + "\x1A" + "more\r\n", {kept}, {true}, overLimit + "\r\n"},
        {atLimit + "tail", {kept}, {true}, atLimit + "tail\r\n"},
    };
    for (const Case& c : cases) {
        harness::TempDir dir;
        harness::writeFile(dir.file("in.txt"), c.text);
        std::FILE* in = std::fopen(dir.file("in.txt").c_str(), "rb");
        ASSERT_NE(in, nullptr);
        OutputFile out;
        ASSERT_TRUE(out.Create(dir.file("out.txt").c_str()));
        LineReader reader(in);
        std::size_t n = 0;
        for (; reader.next(); ++n) {
            // Checked before the line is used as an index: a reader that finds too many lines
            // should fail the test and not read past the expected values.
            ASSERT_LT(n, c.held.size()) << c.text.size();
            EXPECT_EQ(reader.line().size(), c.held[n]) << "line " << n;
            // Compared before CopyLine, which has to read on to the end of a cut line to write it
            // whole.
            EXPECT_EQ(reader.cut(), c.cut[n]) << "line " << n;
            reader.CopyLine(out);
        }
        EXPECT_EQ(n, c.held.size());
        // next() also returns false on a read error, so the end of the loop alone does not show
        // that the whole file was read.
        EXPECT_FALSE(reader.failed());
        std::fclose(in);
        // Finish comes before the file is read back. It is the call that reports whether the
        // writes arrived.
        ASSERT_TRUE(out.Finish());
        EXPECT_EQ(harness::readFile(dir.file("out.txt")), c.copied);
    }
}

// The lines a plain reading byte by byte finds: each held up to kKeptBytes,
// and all of them copied as CopyLine writes them.
void ReadByteByByte(const std::string& text, std::vector<std::string>& held, std::string& copied) {
    std::string line;
    std::string asItStands;  // with the carriage returns that end no line
    // True once the line has a byte other than a carriage return. At the end of the text this
    // decides whether an unfinished line counts: "a\n\r" has one line, "a\nb" has two.
    bool any = false;
    // Closes a line. Whether it is a comment is judged by its first byte after carriage returns
    // are left out: "\r*a\n" is held as "*a" and copied as "\r*a\r\n", whereas "\ra\n" is copied
    // as "a\r\n".
    const auto end = [&] {
        held.push_back(line.substr(0, LineReader::kKeptBytes));
        // A comment line is copied as it stands.
        copied += (!line.empty() && line[0] == '*' ? asItStands : line) + "\r\n";
        line.clear();
        asItStands.clear();
        any = false;
    };
    // Without a Ctrl-Z, find returns npos, the greatest size_t, and min then yields the length of
    // the text.
    const std::size_t length = std::min(text.find('\x1A'), text.size());
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '\n') {
            end();
        } else if (c != '\r') {
            line += c;
            asItStands += c;
            any = true;
        } else if (i + 1 == length || text[i + 1] != '\n') {
            // A carriage return directly before a line feed belongs to the line end and is
            // dropped; others stay in the comment form. "*a\r\r\n" thus keeps one of its two. One
            // that is the last byte of the text has no line feed after it and stays as well:
            // "*a\r" is copied as "*a\r\r\n".
            asItStands += c;
        }
    }
    if (any) end();
}

// Lines of every length across the reader's blocks of 64 KB, carriage
// returns inside lines and beside line feeds, a Ctrl-Z far into the file.
TEST(LineReader, ReadsAndCopiesWhatAReadingByteByByteFinds) {
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    uint32_t seed = 12345;
    const auto random = [&](uint32_t below) {
        seed = seed * 1103515245 + 12345;
        // The low bits of such a generator repeat after a few steps, so they are shifted out
        // before the remainder is taken. The multiplication above wraps around, which is well
        // defined for unsigned numbers.
        return (seed >> 8) % below;
    };
    std::vector<std::string> texts;
    std::string crLf;
    while (crLf.size() < 300000) crLf += std::string(random(120), 'x') + "\r\n";
    texts.push_back(crLf);
    std::string mixed;
    // The carriage return is listed twice, so it turns up twice as often as the others and
    // frequently stands beside another one or a line feed.
    const char alphabet[] = {'a', 'b', '\r', '\n', '\r', '*'};
    while (mixed.size() < 200000) mixed += alphabet[random(sizeof alphabet)];
    texts.push_back(mixed);
    std::string lengthy;
    while (lengthy.size() < 200000)
        lengthy += std::string(random(9000), 'y') + (random(2) ? "\r\n" : "\n");
    // What follows the Ctrl-Z is a full text of valid lines, so a reader that runs past the mark
    // finds many lines too many.
    texts.push_back(lengthy + "\x1A" + crLf);
    // After 65535 bytes of "z" the carriage return is the last byte of the first 64 KB block and
    // its line feed the first byte of the next. The text ends with a carriage return and no line
    // feed, behind a line that still has to be returned.
    texts.push_back(std::string(65535, 'z') + "\r\nab\rcd\r\n\r\r\n" + std::string(65534, 'w') +
                    "\r");
    for (std::size_t t = 0; t < texts.size(); ++t) {
        std::vector<std::string> expectedHeld;
        std::string expectedCopy;
        ReadByteByByte(texts[t], expectedHeld, expectedCopy);
        harness::TempDir dir;
        harness::writeFile(dir.file("in.txt"), texts[t]);
        std::FILE* in = std::fopen(dir.file("in.txt").c_str(), "rb");
        ASSERT_NE(in, nullptr);
        OutputFile out;
        ASSERT_TRUE(out.Create(dir.file("out.txt").c_str()));
        LineReader reader(in);
        std::vector<std::string> held;
        while (reader.next()) {
            held.push_back(reader.line());
            reader.CopyLine(out);
        }
        std::fclose(in);
        ASSERT_TRUE(out.Finish());
        EXPECT_EQ(held, expectedHeld) << "text " << t;
        // Compared as a truth value, so a mismatch prints the number of the text and not several
        // hundred kilobytes of it.
        EXPECT_EQ(harness::readFile(dir.file("out.txt")) == expectedCopy, true) << "text " << t;
    }
}

// The runs of comment lines a reading byte by byte finds: lines that stand
// in the text as their bytes, CR and LF (no other carriage return, held
// whole), beginning with "*", kLeastRunBytes or more of them together.
std::vector<CommentRun> RunsByteByByte(const std::string& text) {
    std::vector<CommentRun> runs;
    CommentRun run{};
    // Closes the open run and keeps it if it is long enough. Setting lines to 0 is what says that
    // no run is open; the other fields may stay, as the next run overwrites them.
    const auto end = [&] {
        if (run.lines > 0 && run.bytes >= LineReader::kLeastRunBytes) runs.push_back(run);
        run.lines = 0;
    };
    const std::size_t stop = std::min(text.find('\x1A'), text.size());
    LineMark n = 0;
    for (std::size_t start = 0; start < stop;) {
        const std::size_t lineFeed = text.find('\n', start);
        // A last line without a line feed is in no run: saving adds CR LF to it, so its bytes
        // cannot be copied as they stand.
        if (lineFeed == std::string::npos || lineFeed >= stop) break;
        ++n;
        const std::string line = text.substr(start, lineFeed + 1 - start);
        // The first carriage return must be the one right before the line feed. The size is tested
        // first for a reason: for "\n" alone, 1 - 2 wraps around to npos, which is also what find
        // returns when there is no carriage return, and the comparison would hold.
        const bool asWritten = line.size() >= 2 && line.find('\r') == line.size() - 2 &&
                               line.size() - 2 <= LineReader::kKeptBytes;
        if (asWritten && line[0] == '*') {
            // Line numbers count from 1, as in the marks of the table, while the offset counts
            // bytes from 0. A comment line at the very start gives firstLine 1 and offset 0.
            if (run.lines == 0) run = CommentRun{n, 0, start, 0};
            ++run.lines;
            run.bytes += line.size();
        } else {
            end();
        }
        start = lineFeed + 1;
    }
    // A run that reaches the end of the text has no line behind it to close it.
    end();
    return runs;
}

// Giving equal the ends of both lists makes lists of different length unequal, where the form with
// three iterators would read past a shorter second list.
bool SameRuns(const std::vector<CommentRun>& a, const std::vector<CommentRun>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.firstLine == y.firstLine && x.lines == y.lines && x.offset == y.offset &&
               x.bytes == y.bytes;
    });
}

// Texts of long runs of comment lines across the reader's blocks, broken by
// pairs, lines ended by a line feed alone, stray carriage returns, a
// carriage return as the last byte of a block (before its line feed or not),
// comment lines too long to hold and a Ctrl-Z.
std::vector<std::string> RunTexts() {
    uint32_t seed = 777;
    const auto random = [&](uint32_t below) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 8) % below;
    };
    // Gives at least the bytes asked for, in whole lines. The last line may go beyond by up to 121
    // bytes, since a line has at most 1 + 119 + 2 = 122.
    const auto comments = [&](std::size_t bytes) {
        std::string block;
        while (block.size() < bytes) block += "*" + std::string(random(120), 'c') + "\r\n";
        return block;
    };
    std::vector<std::string> texts;
    texts.push_back(comments(300000));
    std::string mixed;
    // Some of these are comment lines too and still end a run: "* fed\n" would gain a carriage
    // return in the copy, and the two with an extra carriage return are not plain text between "*"
    // and CR LF.
    const char* const breaks[] = {"1,2\r\n", "* fed\n",     "* stray\r return\r\n",
                                  "\r\n",    "* two\r\r\n", "no pair\r\n"};
    while (mixed.size() < 900000) {
        mixed += comments(random(2) ? random(150000) : random(2000));
        mixed += random(8) == 0 ? "*" + std::string(5000, 'l') + "\r\n" : breaks[random(6)];
    }
    // The text ends in a comment line without a line end, which must stay out of the run before
    // it.
    texts.push_back(mixed + "*" + std::string(10, 'e'));
    // 642 lines of 102 bytes, then one whose carriage return is the block's last byte.
    const std::string lines642 = [] {
        std::string s;
        for (int i = 0; i < 642; ++i) s += "*" + std::string(99, 'b') + "\r\n";
        return s;
    }();
    // 642 * 102 = 65484 bytes, and "*" with 50 letters makes 65535. The next byte, the carriage
    // return added below, is therefore the last one of a block of 65536.
    const std::string edge = lines642 + "*" + std::string(50, 'e');
    texts.push_back(edge + "\r\n" + comments(100000));
    // Here the carriage return at the block's end has no line feed behind it. It lies inside one
    // comment line that goes on with "*next", and that line has to break the run, which a reader
    // can tell only from the next block.
    texts.push_back(edge + "\r" + "*next\r\n" + comments(100000));
    // The comments behind the Ctrl-Z are a run in form, but must be neither noted nor copied.
    texts.push_back(comments(100000) + "\x1A" + comments(100000));
    // A comment line longer than is held, between two runs.
    texts.push_back(comments(100000) + "*" + std::string(5000, 'l') + "\r\n" + comments(100000));
    return texts;
}

// The runs noted while reading are those the file holds, and copying each
// run where it starts gives what copying line by line gives.
TEST(LineReader, NotesLongRunsOfCommentLinesAndCopiesThemAsTheyStand) {
    // Three readers go over each file in turn: one notes the runs while reading every line, one
    // passes over comment lines, and one copies the file with the help of the runs that the first
    // one noted.
    const std::vector<std::string> texts = RunTexts();
    for (std::size_t t = 0; t < texts.size(); ++t) {
        std::vector<std::string> expectedHeld;
        std::string expectedCopy;
        ReadByteByByte(texts[t], expectedHeld, expectedCopy);
        const std::vector<CommentRun> expectedRuns = RunsByteByByte(texts[t]);
        harness::TempDir dir;
        harness::writeFile(dir.file("in.txt"), texts[t]);
        std::FILE* in = std::fopen(dir.file("in.txt").c_str(), "rb");
        ASSERT_NE(in, nullptr);
        std::vector<CommentRun> runs;
        LineReader noting(in);
        noting.NoteCommentRuns(&runs);
        std::size_t lines = 0;
        while (noting.next()) ++lines;
        EXPECT_EQ(lines, expectedHeld.size()) << "text " << t;
        EXPECT_TRUE(SameRuns(runs, expectedRuns))
            << "text " << t << ": " << runs.size() << " runs, not " << expectedRuns.size();
        // Guards the test itself: with no runs expected, the comparisons would hold without
        // showing anything.
        EXPECT_FALSE(expectedRuns.empty()) << "text " << t;
        // Passing over the comment lines as they stand, as the loaders do:
        // every other line is read where it is, and the runs are the same.
        ASSERT_EQ(lseek(fileno(in), 0, SEEK_SET), 0);
        std::vector<CommentRun> passedRuns;
        LineReader passing(in);
        passing.NoteCommentRuns(&passedRuns);
        std::size_t read = 0;
        // at is the index, from 0, of the line that next() will return. After passing 5 comment
        // lines it is 5, and the line read must be the sixth. At the end of the file it equals the
        // number of lines, passed and read together.
        for (LineMark at = 0;; ++at) {
            at += passing.PassCommentLines();
            if (!passing.next()) {
                EXPECT_EQ(static_cast<std::size_t>(at), expectedHeld.size()) << "text " << t;
                break;
            }
            ASSERT_LT(static_cast<std::size_t>(at), expectedHeld.size()) << "text " << t;
            EXPECT_EQ(passing.line(), expectedHeld[static_cast<std::size_t>(at)]) << "line " << at;
            ++read;
        }
        // A PassCommentLines that passed nothing would satisfy the other checks as well. Fewer
        // than a tenth of the lines may be read singly.
        EXPECT_LT(read * 10, expectedHeld.size()) << "text " << t << ": few lines passed";
        EXPECT_TRUE(SameRuns(passedRuns, expectedRuns)) << "text " << t;
        // The readers share one open file, so it has to stand at its beginning again before a new
        // reader starts on it.
        ASSERT_EQ(lseek(fileno(in), 0, SEEK_SET), 0);
        OutputFile out;
        ASSERT_TRUE(out.Create(dir.file("out.txt").c_str()));
        LineReader copying(in);
        std::size_t next = 0, copied = 0;
        LineMark n = 0;
        for (;;) {
            // Asked before next(), while the reader still stands at the start of a line. Once the
            // first line of the run had been read, the run could no longer be copied from its
            // beginning.
            if (next < runs.size() && copying.AtRun(runs[next])) {
                ASSERT_TRUE(copying.CopyRun(runs[next], out));
                // A copied run counts with its lines, so n remains the index of the next line and
                // the comparison below stays in step.
                n += runs[next++].lines;
                ++copied;
                continue;
            }
            if (!copying.next()) break;
            ASSERT_LT(static_cast<std::size_t>(n), expectedHeld.size());
            EXPECT_EQ(copying.line(), expectedHeld[static_cast<std::size_t>(n)]) << "line " << n;
            copying.CopyLine(out);
            ++n;
        }
        std::fclose(in);
        ASSERT_TRUE(out.Finish());
        // Shows that no run was missed. Without this, copying every line singly would give the
        // same file and pass.
        EXPECT_EQ(copied, runs.size()) << "text " << t;
        EXPECT_EQ(static_cast<std::size_t>(n), expectedHeld.size()) << "text " << t;
        EXPECT_TRUE(harness::readFile(dir.file("out.txt")) == expectedCopy) << "text " << t;
    }
}

// A copy the kernel cannot make (to a pipe, a device) is made by reading and
// writing; a failing write is reported by Finish, a source that ends early
// by the copy itself.
TEST(OutputFile, CopiesFromAnotherFileWhereverItWrites) {
    harness::TempDir dir;
    std::string source;
    for (int i = 0; i < 30000; ++i) source += "* line " + std::to_string(i) + "\r\n";
    harness::writeFile(dir.file("source"), source);
    const int from = open(dir.file("source").c_str(), O_RDONLY);
    ASSERT_GE(from, 0);
    // Leaves out 1000 bytes at either end, so a copy that ignored the offset or ran on to the end
    // of the source would show.
    const uint64_t offset = 1000, length = source.size() - 2000;
    {
        OutputFile out;
        ASSERT_TRUE(out.Create(dir.file("copy").c_str()));
        // Written just before the copy, which checks the order: bytes still waiting to be written
        // must go out ahead of those copied from the other file.
        out.Write("head ");
        EXPECT_TRUE(out.CopyFrom(from, offset, length));
        out.Write(" tail");
        ASSERT_TRUE(out.Finish());
        EXPECT_TRUE(harness::readFile(dir.file("copy")) ==
                    "head " + source.substr(offset, length) + " tail");
    }
    {
        const std::string fifo = dir.file("fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // The reading end is opened first and without blocking. Opening a FIFO for writing waits
        // for a reader, and a blocking open for reading would wait for a writer; this one thread
        // cannot be both.
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        // Nothing is read until the writing is finished, so the pipe must hold the whole copy,
        // 406890 bytes, or the write would wait for ever. The usual 64 KB would be too little.
        ASSERT_GE(fcntl(reader, F_SETPIPE_SZ, 1 << 20), static_cast<int>(length));
        OutputFile out;
        ASSERT_TRUE(out.Adopt(open(fifo.c_str(), O_WRONLY)));
        EXPECT_TRUE(out.CopyFrom(from, offset, length));
        EXPECT_TRUE(out.Finish());
        // Room for one byte more than expected, so that a copy that is too long does not pass as
        // the right length.
        std::string got(length + 1, '\0');
        EXPECT_EQ(read(reader, got.data(), got.size()), static_cast<ssize_t>(length));
        got.resize(length);
        EXPECT_TRUE(got == source.substr(offset, length));
        close(reader);
    }
    {
        OutputFile out;
        ASSERT_TRUE(out.Adopt(open("/dev/full", O_WRONLY)));
        // The result is left unchecked. A failing write has to show at Finish, whatever the copy
        // itself returns.
        out.CopyFrom(from, 0, source.size());
        EXPECT_FALSE(out.Finish());
    }
    {
        OutputFile out;
        ASSERT_TRUE(out.Create(dir.file("short").c_str()));
        // The copy asks for 20 bytes where 10 are left. The writes succeed, so Finish has nothing
        // to report, and the copy has to say that the source was too short.
        EXPECT_FALSE(out.CopyFrom(from, source.size() - 10, 20));
        out.Finish();
    }
    close(from);
}

// Lines far longer than the reader holds: a line is what its first bytes say,
// the numbering goes on after it, and the saver writes it back whole.
TEST(SaveDataFile, LongLinesAreReadByTheirStartAndSavedWhole) {
    const std::string tail(100000, 'x');
    // Six lines: a comment, the pair 1,2, a line without a comma, the 7 whose comma lies beyond
    // the bytes held, and the pairs 3,4 and 5,6. The marks are therefore -2, -5 and -6: lines that
    // give no pair are still counted.
    const std::string mixed =
        "*" + tail + "\r\n1,2 " + tail + "\r\n" + std::string(100000, 'n') + "\r\n" +
        // its comma stands too far in: no pair
        "7" + std::string(5000, ' ') + ",8\r\n" + "3,4\r\n5,6," + tail + "\r\n";
    const std::vector<Pair> mixedPairs = {{1, 2, -2}, {3, 4, -5}, {5, 6, -6}};
    const std::function<void(DataTable&)> none = [](DataTable&) {};
    struct Case {
        const char* what;
        std::string text;
        std::vector<Pair> pairs;
        std::function<void(DataTable&)> change;
        std::string saved;
    };
    const Case cases[] = {
        {"unchanged: every line whole", mixed, mixedPairs, none, mixed},
        {"a touched long pair line is rewritten", mixed, mixedPairs,
         [](DataTable& t) { MarkLineChanged(t.pointLine[2]); },
         mixed.substr(0, mixed.rfind("5,6,")) + "  5.0000 ,   6.0000\r\n"},
        {"a carriage return far into a comment line stays, far into a pair line it goes",
         "*" + tail + "\r" + tail + "\n1,2 " + tail + "\r" + tail + "\n",
         {{1, 2, -2}},
         none,
         "*" + tail + "\r" + tail + "\r\n1,2 " + tail + tail + "\r\n"},
        {"a Ctrl-Z far into a line ends the file",
         "1,1\r\n*" + tail + "\x1A" + "\r\n9,9\r\n",
         {{1, 1, -1}},
         none,
         "1,1\r\n*" + tail + "\r\n"},
    };
    for (const Case& c : cases) {
        filetest::TestProgram state;
        harness::TempDir dir;
        const std::string path = dir.file("long.DAT");
        harness::writeFile(path, c.text);
        LoadDataFile(state, path.c_str(), 0);
        UseFormat(state, 8.4);
        ASSERT_EQ(Table(state).count, static_cast<int>(c.pairs.size())) << c.what;
        for (std::size_t i = 0; i < c.pairs.size(); ++i) {
            EXPECT_DOUBLE_EQ(Table(state).x[i], c.pairs[i].x) << c.what << " pair " << i;
            EXPECT_DOUBLE_EQ(Table(state).y[i], c.pairs[i].y) << c.what << " pair " << i;
            EXPECT_EQ(Table(state).pointLine[i], c.pairs[i].mark) << c.what << " pair " << i;
        }
        c.change(Table(state));
        Save(state, path);
        EXPECT_EQ(harness::readFile(path), c.saved) << c.what;
        EXPECT_EQ(harness::readFile(dir.file("long.bak")), c.text) << c.what;
    }
}

// A file of long comment runs between its pairs is saved with every line in
// its place: the runs as they stand, an LF-only line among them with CR LF,
// the touched pair rewritten.
TEST(SaveDataFile, LongRunsOfCommentLinesAreSavedAsTheyStand) {
    std::string run;
    for (int i = 0; run.size() < 100000; ++i) run += "* log line " + std::to_string(i) + "\r\n";
    // The LF-only line is a comment too, but it splits the second stretch of comments into two
    // runs, since it has to be written with CR LF and cannot be copied as it stands.
    const std::string text = run + "1,2\r\n" + run + "* fed\n" + run + "3,4\r\n" + run;
    const std::string saved =
        run + "  1.5000 ,   2.0000\r\n" + run + "* fed\r\n" + run + "3,4\r\n" + run;
    filetest::TestProgram state;
    harness::TempDir dir;
    const std::string path = dir.file("runs.DAT");
    harness::writeFile(path, text);
    LoadDataFile(state, path.c_str(), 0);
    UseFormat(state, 8.4);
    ASSERT_EQ(Table(state).count, 2);
    EditXAndSave(state, path, 0, 1.5);
    EXPECT_TRUE(harness::readFile(path) == saved);
    EXPECT_TRUE(harness::readFile(dir.file("runs.bak")) == text);
    // The marks point at the lines as saved: a second save finds both pairs.
    Table(state).y[1] = 5;
    MarkLineChanged(Table(state).pointLine[1]);
    Save(state, path);
    EXPECT_TRUE(harness::readFile(path) == run + "  1.5000 ,   2.0000\r\n" + run + "* fed\r\n" +
                                               run + "  3.0000 ,   5.0000\r\n" + run);
}

// Resident memory of this process now, in bytes.
long ResidentBytes() {
    // The second number in statm is the resident size, counted in pages. If it cannot be read the
    // result is 0, and a growth measured from it then looks larger, never smaller.
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// Compares two files in pieces of 64 KB, so their size does not matter for memory. Different
// lengths end the loop through na == nb, before memcmp is reached; two reads of 0 bytes mean that
// both files ended together. A file that cannot be opened counts as different.
bool SameBytes(const std::string& a, const std::string& b) {
    std::FILE* fa = std::fopen(a.c_str(), "rb");
    std::FILE* fb = std::fopen(b.c_str(), "rb");
    bool same = fa != nullptr && fb != nullptr;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    while (same) {
        const std::size_t na = std::fread(ba.data(), 1, ba.size(), fa);
        const std::size_t nb = std::fread(bb.data(), 1, bb.size(), fb);
        same = na == nb && std::memcmp(ba.data(), bb.data(), na) == 0;
        if (na == 0) break;
    }
    if (fa != nullptr) std::fclose(fa);
    if (fb != nullptr) std::fclose(fb);
    return same;
}

TEST(LongLines, AHugeLineIsLoadedAndSavedInLittleMemory) {
    // A comment line of 64 MB, sparse so that only the saved copy takes room.
    constexpr off_t kLine = 64L << 20;
    struct Case {
        const char* name;
        const char* backup;
        const char* after;  // the lines after the huge one
        std::function<void(ProgramState&, const char*)> loadAndSave;
    };
    const Case cases[] = {
        {"huge.DAT", "huge.bak", "\r\n1,2\r\n",
         [](ProgramState& state, const char* name) {
             LoadDataFile(state, name, 0);
             SaveDataFile(state, name, 0);
         }},
        {"huge.cfg", "huge.org", "\r\nsx=5\r\n",
         [](ProgramState& state, const char* name) {
             LoadSettingsFile(state, name, 0);
             SaveSettingsFile(state, name, 0);
         }},
    };
    for (const Case& c : cases) {
        filetest::TestProgram state;
        harness::TempDir dir;
        const std::string path = dir.file(c.name);
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "*", 1), 1);
        // Extends the file with a hole that reads as zero bytes, so the line is "*" followed by
        // zeros up to 64 MB.
        ASSERT_EQ(ftruncate(fd, kLine), 0);
        // ftruncate leaves the write position behind the "*", so it has to be moved, or the
        // following lines would land at the start of the huge one.
        ASSERT_EQ(lseek(fd, 0, SEEK_END), kLine);
        const auto after = static_cast<ssize_t>(std::strlen(c.after));
        ASSERT_EQ(write(fd, c.after, static_cast<std::size_t>(after)), after);
        close(fd);

        const long before = ResidentBytes();
        // Buffered text would be copied into the child and could be printed twice.
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            platform::setKeyScript("x");
            c.loadAndSave(state, path.c_str());
            // Ends the child on the spot. If it returned from here, it would go on with the
            // remaining cases and tests as a second test program.
            _exit(0);
        }
        int status = 0;
        rusage usage{};
        ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
        // Linux gives ru_maxrss in units of 1024 bytes. The size before the fork is taken off,
        // because the child starts out with the memory of the test program.
        const long grown = usage.ru_maxrss * 1024L - before;
        // 16 MB is a quarter of the line, so holding the line whole even once would go beyond it.
        EXPECT_LT(grown, 16L << 20) << c.name << ": bytes grown at the peak";
        EXPECT_TRUE(SameBytes(path, dir.file(c.backup))) << c.name << " saved otherwise";
    }
}

TEST(PipesAndDevices, AreRefusedAtOnceByLoadsAndSavesAndLeftAsTheyAre) {
    struct Case {
        const char* what;
        std::function<void(ProgramState&, const char*)> run;
    };
    const Case cases[] = {
        {"data load", [](ProgramState& state, const char* name) { LoadDataFile(state, name, 0); }},
        {"settings load",
         [](ProgramState& state, const char* name) { LoadSettingsFile(state, name, 0); }},
        {"data save", [](ProgramState& state, const char* name) { SaveDataFile(state, name, 0); }},
        {"settings save",
         [](ProgramState& state, const char* name) {
             // Gives the settings save a changed key to write.
             MarkLineChanged(state.files.slots[0].settings.keyLine[KeySx]);
             SaveSettingsFile(state, name, 0);
         }},
    };
    // A FIFO no one writes never begins; /dev/zero never ends.
    struct Kind {
        const char* what;
        std::function<bool(const std::string&)> make;
        std::function<bool(const std::string&)> stillThere;
    };
    namespace fs = std::filesystem;
    // Both checks use symlink_status, which looks at the name itself and does not follow a link. A
    // link replaced by an ordinary file would therefore be noticed.
    const Kind kinds[] = {
        {"FIFO", [](const std::string& n) { return mkfifo(n.c_str(), 0644) == 0; },
         [](const std::string& n) { return fs::is_fifo(fs::symlink_status(n)); }},
        {"link to /dev/zero",
         [](const std::string& n) { return symlink("/dev/zero", n.c_str()) == 0; },
         [](const std::string& n) { return fs::is_symlink(fs::symlink_status(n)); }},
    };
    for (const Kind& kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.what) + ", " + c.what);
            filetest::TestProgram state;
            harness::TempDir dir;
            // A folder of its own: the child writes its snapshots beside it.
            const std::string folder = dir.file("files");
            ASSERT_TRUE(fs::create_directory(folder));
            const std::string file = folder + "/p.DAT";
            ASSERT_TRUE(kind.make(file));
            // A reader that waits for a writer, or reads for ever, is ended by the alarm.
            const filetest::ChildEnd end = filetest::RunInChild(
                dir, [&] { c.run(state, file.c_str()); }, [] { alarm(10); });
            // A child ended by the alarm would not have exit status 1, so this also shows that it
            // did not hang.
            EXPECT_EQ(end.status, 1) << end.err;
            EXPECT_NE(end.err.find("p.DAT"), std::string::npos) << end.err;
            EXPECT_TRUE(kind.stillThere(file));
            const auto entries = fs::directory_iterator(folder);
            EXPECT_EQ(std::distance(fs::begin(entries), fs::end(entries)), 1)
                << "something was written beside it";
        }
    }
}

TEST(OutputFile, ReportsAWriteThatCannotReachTheDevice) {
    OutputFile out;
    ASSERT_TRUE(out.Adopt(open("/dev/full", O_WRONLY)));
    // The line may be taken without complaint, as it can wait in a buffer; the failure of the
    // device has to come out at Finish at the latest.
    out.WriteLine("1,2");
    EXPECT_FALSE(out.Finish());
}

TEST(Examples, LoadCleanlyWithEveryPointInsideThePlot) {
    for (const char* base : {"KIKAN", "REF", "PROP", "INV", "LINE", "PARA"}) {
        filetest::TestProgram state;
        const std::string data = harness::sourcePath(std::string("examples/") + base + ".DAT");
        const std::string settings = harness::sourcePath(std::string("examples/") + base + ".cfg");
        LoadDataFile(state, data.c_str(), 0);
        LoadSettingsFile(state, settings.c_str(), 0);
        const DataTable& t = Table(state);
        const GraphSettings& s = state.files.slots[0].settings;
        EXPECT_GE(t.count, 9) << base;
        // As with the pairs, a negative mark names the line of an unchanged entry. A key that the
        // settings file does not contain has no such line.
        for (int key = 0; key < kSettingsKeyCount; ++key) {
            EXPECT_LT(s.keyLine[key], 0) << base << " lacks " << kSettingsKeys[key].name;
        }
        for (int i = 0; i < t.count; ++i) {
            EXPECT_TRUE(t.x[i] >= 0 && t.x[i] <= s.gxmax) << base << " x " << t.x[i];
            EXPECT_TRUE(t.y[i] >= 0 && t.y[i] <= s.gymax) << base << " y " << t.y[i];
        }
        EXPECT_GT(std::strlen(s.gtitle), 0u) << base;
        // Saving a copy unchanged gives the same bytes: the files are in the saver's own form.
        harness::TempDir dir;
        // Saving leaves a backup beside the file, so it is done on a copy in a temporary folder.
        // The marks were read from the original and fit the copy, because the bytes are the same.
        harness::writeFile(dir.file("copy.DAT"), harness::readFile(data));
        Save(state, dir.file("copy.DAT"));
        EXPECT_EQ(harness::readFile(dir.file("copy.DAT")), harness::readFile(data)) << base;
    }
}

}  // namespace

namespace {

// The lines of a text as the line reader splits them, CR LF taken off.
std::vector<std::string> LinesOf(const std::string& text) {
    // Splits at line feeds; text behind the last one is left out.
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t lf; (lf = text.find('\n', from)) != std::string::npos; from = lf + 1) {
        lines.push_back(text.substr(from, lf - from));
    }
    return lines;
}

}  // namespace

// A carriage return inside a comment line is part of it: the save copies the
// line byte for byte, wherever the return falls in the reader's blocks, and
// only the line end becomes CR LF.
TEST(SaveDataFile, CarriageReturnsInsideCommentLinesAreKept) {
    const std::string wide(65534, 'c');  // "*" and these fill the first block but for one byte
    struct Case {
        const char* what;
        std::string comment;  // the comment line as it stands in the file, its line end included
        std::string saved;    // as the save writes it
    };
    const Case cases[] = {
        {"inside the line", "*one\rtwo\r\n", "*one\rtwo\r\n"},
        {"right before CR LF", "*one\r\r\n", "*one\r\r\n"},
        {"several, and a line ended by LF alone", "*\r\ra\rb\n", "*\r\ra\rb\r\n"},
        {"the last byte of the reader's block", "*" + wide + "\rd\r\n", "*" + wide + "\rd\r\n"},
        {"far into a line longer than the reader holds", "*" + std::string(5000, 'c') + "\r\rd\r\n",
         "*" + std::string(5000, 'c') + "\r\rd\r\n"},
        {"far into a long line, last before its CR LF", "*" + std::string(5000, 'c') + "\r\r\n",
         "*" + std::string(5000, 'c') + "\r\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        filetest::TestProgram state;
        harness::TempDir dir;
        const std::string path = dir.file("cr.DAT");
        // The comment stands before the first pair and again between the two, so it is copied once
        // ahead of a rewritten line and once after it.
        const std::string text = c.comment + "1,1\r\n" + c.comment + "2,2\r\n";
        harness::writeFile(path, text);
        LoadDataFile(state, path.c_str(), 0);
        UseFormat(state, 8.4);
        ASSERT_EQ(Table(state).count, 2);
        EditXAndSave(state, path, 0, 5);
        EXPECT_TRUE(harness::readFile(path) ==
                    c.saved + "  5.0000 ,   1.0000\r\n" + c.saved + "2,2\r\n");
        EXPECT_TRUE(harness::readFile(dir.file("cr.bak")) == text);
    }
}

// Whatever d_format says, every pair line a save writes loads back: the two
// values the loader reads are the two the line holds, and no line is longer
// than the reader keeps.
TEST(SaveDataFile, EveryPairSavedUnderAnyFormatLoadsBackAsSaved) {
    // The ends of what a double can hold: values near the greatest of either sign, which need 309
    // digits before the point, and the smallest above zero, which has nothing to show in a few
    // decimals.
    const double values[] = {1e308, -1e308, 4.9e-324, 123.456, -0.5, 0.0};
    for (const double format : {1e308, 99.99, 300.5, 123456.0, 2046.9, -1e308, 8.4, 0.0}) {
        SCOPED_TRACE(format);
        filetest::TestProgram state;
        harness::TempDir dir;
        const std::string path = dir.file("wide.DAT");
        // No pairs in the file, so the six written below come from the table as new lines, in the
        // format being tested.
        harness::writeFile(path, "* pairs\r\n");
        LoadDataFile(state, path.c_str(), 0);
        UseFormat(state, format);
        // Taken after the derivation, which need not follow d_format literally. The expected texts
        // below must use the same width and decimals as the save.
        const int width = state.files.slots[0].settings.valueWidth;
        const int decimals = state.files.slots[0].settings.valueDecimals;
        Table(state).count = 6;
        for (int i = 0; i < 6; ++i) {
            Table(state).x[i] = values[i];
            // The values run backwards in y, so each of them is written once in either column:
            // pair 0 is 1e308 and 0, pair 5 is 0 and 1e308.
            Table(state).y[i] = values[5 - i];
        }
        Save(state, path);
        const std::string saved = harness::readFile(path);
        for (const std::string& line : LinesOf(saved)) {
            EXPECT_LE(line.size(), LineReader::kKeptBytes);
        }
        filetest::TestProgram reloaded;
        LoadDataFile(reloaded, path.c_str(), 0);
        ASSERT_EQ(Table(reloaded).count, 6) << "a pair line is not read back as a pair";
        for (int i = 0; i < 6; ++i) {
            // What must come back is the value of the written text, not the one in the table. With
            // four decimals 4.9e-324 is written as 0.0000, and 0 is the right answer for it.
            const std::string x = FormatReal(values[i], width, decimals);
            const std::string y = FormatReal(values[5 - i], width, decimals);
            EXPECT_EQ(Table(reloaded).x[i], std::strtod(x.c_str(), nullptr)) << "pair " << i;
            EXPECT_EQ(Table(reloaded).y[i], std::strtod(y.c_str(), nullptr)) << "pair " << i;
        }
    }
}

// What a save that was interrupted left beside the file: the marker of a
// rewrite in place, found with what the file holds, and an older backup set
// aside while the file was still old, put back.
TEST(InterruptedRewrite, IsFoundByItsMarkerWithWhatTheFileHolds) {
    const std::string oldText = "* old\r\n1,1\r\n";
    const std::string newText = "* new\r\n2,2\r\n";
    struct Case {
        const char* what;
        std::string file;
        bool marker;
        bool found;
        InterruptedRewrite::Holds holds;
    };
    // The backup always holds the old text and the working file the new one, so the file can be
    // told by comparison: equal to the backup is Previous, equal to the working file is New, equal
    // to neither is Unknown. The first case has the working file but no marker, and that alone
    // must not count as an interrupted rewrite.
    const Case cases[] = {
        {"no marker: nothing to tell", newText + "1,1\r\n", false, false,
         InterruptedRewrite::Holds::Unknown},
        {"killed before the first write", oldText, true, true, InterruptedRewrite::Holds::Previous},
        {"killed after the last write", newText, true, true, InterruptedRewrite::Holds::New},
        {"killed before the file was cut: the new contents and the old tail", newText + "1,1\r\n",
         true, true, InterruptedRewrite::Holds::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::TempDir dir;
        harness::writeFile(dir.file("a.dat"), c.file);
        harness::writeFile(dir.file("a.bak"), oldText);
        harness::writeFile(dir.file("a.dat.~ploxen-new-Ab12Cd"), newText);
        if (c.marker) harness::writeFile(dir.file("a.dat.~ploxen-inplace-Xy34Zw"), "");
        const std::vector<std::string> before = FilesIn(dir.path());
        const InterruptedRewrite found = FindInterruptedRewrite(dir.file("a.dat").c_str(), ".bak");
        EXPECT_EQ(found.found, c.found);
        // Without a marker the other fields say nothing that could be relied on, so they are not
        // checked.
        if (c.found) {
            EXPECT_EQ(found.holds, c.holds);
            EXPECT_EQ(found.backupName, dir.file("a.bak"));
        }
        EXPECT_EQ(FilesIn(dir.path()), before) << "finding changes nothing";
    }
}

TEST(InterruptedRewrite, AnOlderBackupSetAsideWhileTheFileWasOldGoesBack) {
    const std::string oldText = "* old\r\n1,1\r\n";
    const std::string older = "* older\r\n";
    struct Case {
        const char* what;
        std::function<void(const harness::TempDir&)> backup;  // what the save made a.bak
        // Whether the name under which the older backup was set aside is used up by putting it
        // back.
        bool putBack;
    };
    const Case cases[] = {
        {"killed at the last rename: the backup is a second name of the file",
         [](const harness::TempDir& d) {
             ASSERT_EQ(link(d.file("a.dat").c_str(), d.file("a.bak").c_str()), 0);
         },
         true},
        {"killed before a rewrite in place began: the backup is a copy of the file",
         [&](const harness::TempDir& d) { harness::writeFile(d.file("a.bak"), oldText); }, true},
        {"killed before the backup was replaced: it is the older one itself",
         [&](const harness::TempDir& d) {
             // Both names are the same file here, so a.bak already has the older contents, there
             // is nothing to put back, and the second name stays.
             ASSERT_EQ(link(d.file("a.bak.~ploxen-old-Qw12Er").c_str(), d.file("a.bak").c_str()),
                       0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::TempDir dir;
        harness::writeFile(dir.file("a.dat"), oldText);
        harness::writeFile(dir.file("a.bak.~ploxen-old-Qw12Er"), older);
        c.backup(dir);
        PutBackOlderBackup(dir.file("a.dat").c_str(), ".bak");
        EXPECT_EQ(harness::readFile(dir.file("a.bak")), older);
        // In the first case a.bak is a second name of a.dat. Putting the older contents back by
        // writing into a.bak would overwrite the data file as well; the name has to be replaced
        // instead.
        EXPECT_EQ(harness::readFile(dir.file("a.dat")), oldText);
        EXPECT_EQ(harness::fileExists(dir.file("a.bak.~ploxen-old-Qw12Er")), !c.putBack);
    }
}

// After an interrupted rewrite in place the backup may be the only whole
// previous version: the next save, by rename or in place again, leaves it as
// it is and removes the marker; a backup removed since is made anew.
TEST(InterruptedRewrite, TheNextSaveKeepsTheBackupAndRemovesTheMarker) {
    // Neither the old version nor the new one: the last line is left over from before. An ordinary
    // save would make this the backup and so lose the previous version.
    const std::string mixed = "* new\r\n1,1\r\n2,2\r\n";  // the new contents and an old tail
    const std::string previous = "* old\r\n1,1\r\n";
    for (const bool hardLinked : {false, true}) {
        for (const bool backupThere : {true, false}) {
            SCOPED_TRACE(std::string(hardLinked ? "in place" : "by rename") +
                         (backupThere ? ", backup there" : ", backup removed"));
            filetest::TestProgram state;
            harness::TempDir dir;
            const std::string path = dir.file("a.dat");
            harness::writeFile(path, mixed);
            if (hardLinked) {
                // A second name for the file makes the save write in place, because replacing the
                // file by a rename would leave the other name with the old contents.
                ASSERT_EQ(link(path.c_str(), dir.file("other").c_str()), 0);
            }
            if (backupThere) harness::writeFile(dir.file("a.bak"), previous);
            harness::writeFile(dir.file("a.dat.~ploxen-inplace-Ab12Cd"), "");
            LoadDataFile(state, path.c_str(), 0);
            UseFormat(state, 8.4);
            EditXAndSave(state, path, 0, 5);
            EXPECT_EQ(harness::readFile(path), "* new\r\n  5.0000 ,   1.0000\r\n2,2\r\n");
            // With the backup there, it must still hold the previous version and not the mixed
            // file. With it gone there is nothing left to protect, and the mixed file is backed up
            // as usual.
            EXPECT_EQ(harness::readFile(dir.file("a.bak")), backupThere ? previous : mixed);
            // The marker is not in the list, so a save that left it would fail here. The names are
            // in byte order, as FilesIn returns them, and "other" sorts last.
            std::vector<std::string> expected = {"a.bak", "a.dat"};
            if (hardLinked) expected.push_back("other");
            EXPECT_EQ(FilesIn(dir.path()), expected);
        }
    }
}
