// Headless runs of the built mentak: its screen, its keys, the batch file it
// writes, the editor it starts and the exit statuses its caller relies on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Harness.h"
#include "platform/host/Cp932.h"

namespace {

// mentak reads MENTAK.CFG beside its binary, so each test runs its own copy of it.
harness::RunResult runMentakAt(const std::string& path, const std::vector<std::string>& args,
                               const harness::RunOptions& options) {
    return harness::runAt(path, "MENTAK", args, options);
}

// The UTF-8 character shown in the cell at column, row (both from 1), counting
// columns as the snapshot text does.
std::string cellText(const harness::Snapshot& snap, int column, int row) {
    // Rows count from 1, so row 1 is text[0]. A row outside the snapshot gives an empty string,
    // which makes a comparison fail instead of reading past the vector.
    if (row < 1 || row > static_cast<int>(snap.text.size())) return {};
    const std::string& line = snap.text[static_cast<size_t>(row - 1)];
    int at = 1;
    for (size_t i = 0; i < line.size();) {
        const auto c = static_cast<unsigned char>(line[i]);
        // The lead byte tells how many bytes the character takes: "─" is E2 94 80, and 0xE2 & 0xF0
        // is 0xE0, so it has 3.
        const size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        // The length bits are masked off, then six bits are added from each following byte. For
        // "─" that gives 2, then 0x94, then 0x2500. The size test in the loop keeps a character
        // cut off at the line's end from being read beyond it.
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k < len && i + k < line.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
        }
        // ASCII, half-width katakana and box-drawing characters take one column; anything else is
        // counted as two. The background dot is U+FF65, so it falls in the half-width range.
        const bool narrow =
            cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F) || (cp >= 0x2500 && cp <= 0x257F);
        if (at == column) return line.substr(i, len);
        at += narrow ? 1 : 2;
        // The column wanted was the right half of a wide character. With one starting at column
        // 57, asking for 58 moves `at` from 57 to 59 and ends here with nothing.
        if (at > column) return {};
        i += len;
    }
    return {};
}

// What `count` cells from `column` show, the right half of a two-byte character adding nothing.
std::string span(const harness::Snapshot& snap, int column, int row, int count) {
    std::string out;
    // A wide character that starts in the last column asked for is returned whole, although its
    // right half lies outside the span.
    for (int c = column; c < column + count; ++c) out += cellText(snap, c, row);
    return out;
}

const std::string kDot = "･";  // the half-width middle dot of the background

// Every test gets a fresh folder tree: the program with its settings and scripts in bin, the
// listed files in data, the snapshots in snap. A test writes its settings and files first, then
// plays keys with run() and reads the batch file, the records and the snapshots. Runs within one
// test share the tree, so whatever one leaves in data is listed by the next.
class Mentak : public ::testing::Test {
  protected:
    void SetUp() override {
        bin_ = root_.file("bin");
        data_ = root_.file("data");
        snap_ = root_.file("snap");
        // A failed assertion here ends SetUp, and the test body is then not run against a
        // half-made tree.
        for (const auto& d : {bin_, data_, snap_}) ASSERT_EQ(0, mkdir(d.c_str(), 0755));
        std::filesystem::copy_file(harness::builtProgram("mentak"), program());
        // The records go to the root folder, not to data, so that they don't show up as entries
        // and shift the cells the keys count on.
        writeScript("rec_editor.sh", root_.file("editor.rec"));
        writeScript("rec_prog.sh", root_.file("prog.rec"));
    }

    std::string program() const { return bin_ + "/mentak"; }

    // A script that appends each of its arguments, ended by a NUL byte, to `record`.
    void writeScript(const std::string& name, const std::string& record) {
        const std::string path = bin_ + "/" + name;
        // The NUL after each argument keeps names with blanks or line feeds apart and exact. The
        // redirection stands on the whole loop, so the record appears even when the script gets no
        // arguments; a missing record therefore means that it did not run. Later runs append to
        // it.
        harness::writeFile(
            path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done >> " + record + "\n");
        chmod(path.c_str(), 0755);
    }
    std::string editorScript() const { return bin_ + "/rec_editor.sh"; }
    std::string programScript() const { return bin_ + "/rec_prog.sh"; }

    // MENTAK.CFG from UTF-8 lines, written as CP932 with CR LF.
    void config(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += platform::utf8ToCp932(l) + "\r\n";
        harness::writeFile(bin_ + "/MENTAK.CFG", text);
    }
    void standardConfig() {
        // PARAM2 ends up behind the chosen names, as in "prog A.DAT -p". The editor is the
        // recording script, so a test can read which name it was given.
        config({"* test settings", "PRO_NAM=prog", "PARAM2=-p", "EDITOR=" + editorScript()});
    }
    void files(const std::vector<std::string>& names) {
        // Names are used byte for byte, without conversion, which lets a test create names that
        // are not valid UTF-8.
        for (const auto& n : names) harness::writeFile(data_ + "/" + n, "1 2\r\n");
    }

    harness::RunResult run(const std::string& keys, const std::vector<std::string>& args = {},
                           std::map<std::string, std::string> env = {}) {
        harness::RunOptions options;
        // The listing without arguments shows the current directory, and the default batch file is
        // written there too, which is where batch() looks.
        options.cwd = data_;
        options.keys = keys;
        options.snapDir = snap_;
        // An empty COMSPEC hides one set in the tester's own environment. A test that wants one
        // passes it in `env`, and it is then left alone.
        if (!env.count("COMSPEC")) env["COMSPEC"] = "";
        // A MENTAK.CFG of the user running the tests must not change what is seen.
        if (!env.count("XDG_CONFIG_HOME")) env["XDG_CONFIG_HOME"] = root_.file("config");
        options.env = env;
        return runMentakAt(program(), args, options);
    }
    harness::Snapshot snap(const std::string& name) { return harness::readSnapshot(snap_, name); }
    std::string batch() const { return data_ + "/MT_.BAT"; }
    std::string editorRecord() const { return harness::readFile(root_.file("editor.rec")); }

    harness::TempDir root_;
    std::string bin_, data_, snap_;
};

// The whole first screen, cell by cell: title, both frames, the entries, the notes and the
// background that must remain around them.
TEST_F(Mentak, StartScreen) {
    config({"GTITLE=測定ツール", "PRO_NAM=prog"});
    files({"A.DAT", "B.DAT"});
    ASSERT_EQ(0, mkdir((data_ + "/sub").c_str(), 0755));
    // The line starting with "*" is dropped while the empty one keeps its place, so the four
    // remaining lines are expected on rows 5 to 8 of the right-hand box.
    harness::writeFile(data_ + "/MT_CMT.TXT",
                       platform::utf8ToCp932("* not shown\r\n一行目\r\n\r\n"
                                             "二十バイトより長い注記の行\r\nlast\r\n"));
    // The snapshot is taken before ESC, which leaves with status 1 and without a batch file.
    const auto r = run("{SNAP:start}{ESC}");
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_FALSE(harness::fileExists(batch()));
    const auto s = snap("start");
    ASSERT_TRUE(s.ok);

    EXPECT_EQ(12, s.columnOf(1, "ﾌｧｲﾙｾﾚｸﾀｰ MENTAK.EXE ver1.1")) << s.screen();
    // The title is 27 columns wide, 9 half-width katakana and 18 ASCII characters, so from column
    // 12 it ends at 38.
    for (int c = 12; c <= 38; ++c) EXPECT_EQ(5, s.attrAt(c, 1)) << c;
    EXPECT_EQ(5, s.columnOf(3, "測定ツール"));
    EXPECT_EQ(6, s.attrAt(5, 3));

    struct Frame {
        int left, right;
    };
    // The left frame encloses columns 3 to 50, which is three cells of 16. The right one encloses
    // 56 to 77. Both have ten inner rows, so 30 entries are visible at once.
    for (const Frame f : {Frame{2, 51}, Frame{55, 78}}) {
        EXPECT_EQ("╭", cellText(s, f.left, 4));
        EXPECT_EQ("╮", cellText(s, f.right, 4));
        EXPECT_EQ("╰", cellText(s, f.left, 15));
        EXPECT_EQ("╯", cellText(s, f.right, 15));
        EXPECT_EQ("─", cellText(s, f.left + 1, 4));
        EXPECT_EQ("─", cellText(s, f.right - 1, 15));
        for (int row = 5; row <= 14; ++row) {
            EXPECT_EQ("│", cellText(s, f.left, row)) << row;
            EXPECT_EQ("│", cellText(s, f.right, row)) << row;
            EXPECT_EQ(2, s.attrAt(f.left, row));
            EXPECT_EQ(2, s.attrAt(f.right, row));
        }
    }

    struct Entry {
        int column, row;
        std::string text;
        int attr;
    };
    // Entries fill the rows from left to right: entry i stands at column 3 + 16 * (i % 3) and row
    // 5 + i / 3. MT_CMT.TXT is entry 4, hence column 19, row 6. The attribute 0x26 marks the entry
    // under the cursor, which starts on the first one.
    const Entry entries[] = {
        {3, 5, "./", 0x26}, {19, 5, "../", 7},        {35, 5, "A.DAT", 7},
        {3, 6, "B.DAT", 7}, {19, 6, "MT_CMT.TXT", 7}, {35, 6, "sub/", 7},
    };
    for (const Entry& e : entries) {
        EXPECT_EQ(e.column, s.columnOf(e.row, e.text)) << e.text;
        EXPECT_EQ(e.attr, s.attrAt(e.column, e.row)) << e.text;
    }
    EXPECT_EQ(7, s.attrAt(5, 5));  // the highlight covers only the name
    EXPECT_EQ(std::string(48, ' '), span(s, 3, 8, 48)) << "row 8 is empty";

    EXPECT_EQ(57, s.columnOf(5, "一行目"));
    EXPECT_EQ(6, s.attrAt(57, 5));
    EXPECT_EQ(std::string(22, ' '), span(s, 56, 6, 22)) << "the empty note line";
    // Ten two-byte characters make the 20 bytes, columns 57 to 76. The blank at the end of the
    // expected text shows that an eleventh is not drawn.
    EXPECT_EQ(57, s.columnOf(7, "二十バイトより長い注 "));  // cut to 20 bytes
    EXPECT_EQ(57, s.columnOf(8, "last"));

    // The screen's corners, the gap between the two boxes and places below them. Row 20 still
    // shows the background because nothing has been chosen yet.
    for (const auto& [column, row] : std::vector<std::pair<int, int>>{
             {1, 1}, {80, 1}, {1, 16}, {54, 10}, {1, 25}, {80, 25}, {40, 20}}) {
        EXPECT_EQ(kDot, cellText(s, column, row)) << column << "," << row;
        EXPECT_EQ(2, s.attrAt(column, row)) << column << "," << row;
    }
    EXPECT_EQ(" ", cellText(s, 52, 10));  // the box blanks two columns beyond its frame
    EXPECT_EQ(0, s.cursorMode);
    EXPECT_EQ(0, *std::max_element(s.pgm.begin(), s.pgm.end()));
}

// A settings file that sets nothing is still accepted, unlike a missing one, which leads to the
// error screen in StartErrorScreens.
TEST_F(Mentak, OnlyCommentsGiveTheDefaultsAndGoWithNothingWritesAnEmptyLine) {
    // The second line would set the program name if the "*" in front of it did not make it a
    // comment.
    config({"* nothing but a comment", "*PRO_NAM=never"});
    files({"A.DAT"});
    const auto r = run("{SNAP:s}G");
    EXPECT_EQ(1, r.status) << r.err;
    // G writes the file even when nothing was chosen. Status 1 is what tells the caller that there
    // is nothing to run.
    EXPECT_EQ("\n", harness::readFile(batch()));
    const auto s = snap("s");
    EXPECT_EQ(5, s.columnOf(3, "実験ﾃﾞｰﾀｸﾞﾗﾌ化ﾂｰﾙ File Selector ")) << s.screen();
    EXPECT_EQ(35, s.columnOf(5, "A.DAT"));  // the current directory, every name
}

TEST_F(Mentak, ClosingTheWindowEndsAsEscDoesAndLeavesTheBatchFile) {
    // A caller's loop runs the batch file after status 0: a close must not
    // make it run the line of an earlier go again.
    standardConfig();
    files({"A.DAT", "B.DAT"});
    harness::writeFile(batch(), "prog OLD.DAT -p\n");
    for (const char* keys : {"{CLOSE}", "{RIGHT}{RIGHT}{RET}{CLOSE}"}) {
        SCOPED_TRACE(keys);
        const auto r = run(keys);
        EXPECT_EQ(1, r.status) << r.err;
        EXPECT_EQ("prog OLD.DAT -p\n", harness::readFile(batch()));
    }
}

// Each case is a separate run from the same start, so the keys can be traced from cell 0. Status 0
// needs at least one chosen name left when G, g or the space bar is pressed.
TEST_F(Mentak, KeysMakeTheBatchLine) {
    standardConfig();
    files({"A.DAT", "B.DAT"});
    ASSERT_EQ(0, mkdir((data_ + "/sub").c_str(), 0755));
    // Entries: ./ ../ A.DAT B.DAT sub/, cells 0-4.
    struct Case {
        std::string keys;
        // No value means that there must be no batch file at all, which differs from "\n", a file
        // holding an empty line.
        std::optional<std::string> line;
        int status;
    };
    // Once a name was added and deleted again the line is "prog -p", but it stays empty if nothing
    // was ever chosen; both end with 1. In the rows with characters for arrows, "=" goes down from
    // cell 0 to 3, B.DAT, and ";;" goes left from 0 round to 4 and then to 3, also B.DAT.
    const Case cases[] = {
        {"{RIGHT}{RIGHT}{RET}{RIGHT}{RET}G", "prog A.DAT B.DAT -p\n", 0},
        {"{RIGHT}{RIGHT}{RET}{RET}{SPC}", "prog A.DAT A.DAT -p\n", 0},
        {"{RIGHT}{RIGHT}{RET}g", "prog A.DAT -p\n", 0},
        {"{RIGHT}{RIGHT}{RET}D g", "prog -p\n", 1},
        {"{RIGHT}{RIGHT}{RET}{BS}G", "prog -p\n", 1},
        // Delete takes the latest choice, wherever the cursor is.
        {"{RIGHT}{RIGHT}{RET}{RIGHT}{RET}{LEFT}{LEFT}dG", "prog A.DAT -p\n", 0},
        {"dG", "\n", 1},
        // Directories are not chosen.
        {"{RET}{RIGHT}{RET}{RIGHT}{RIGHT}{RIGHT}{RET}G", "\n", 1},
        {"{RIGHT}{RIGHT}{RIGHT}{RIGHT}{RET}{LEFT}{RET}G", "prog B.DAT -p\n", 0},
        {"{RIGHT}{RIGHT}{RET}{ESC}", std::nullopt, 1},
        {"{ESC}", std::nullopt, 1},
        // The characters with the arrow keys' codes act as those keys.
        {"={RET}G", "prog B.DAT -p\n", 0},
        {"<<{RET}G", "prog A.DAT -p\n", 0},
        {";;{RET}G", "prog B.DAT -p\n", 0},
        {"{DOWN}:{RIGHT}{RIGHT}{RET}G", "prog A.DAT -p\n", 0},
        // With 5 entries: "<" past the last one goes back to the first cell.
        {"{LEFT}{RIGHT}{RIGHT}{RIGHT}{RET}G", "prog A.DAT -p\n", 0},
        // ↓ where no entry lies three further on beeps and stays.
        {"{RIGHT}{RIGHT}{DOWN}{RET}G", "prog A.DAT -p\n", 0},
        // Keys without a meaning beep and change nothing.
        {"xQ{TAB}{HOME}{RIGHT}{RIGHT}{RET}G", "prog A.DAT -p\n", 0},
    };
    for (const Case& c : cases) {
        // A batch file left by the previous case would be listed before sub/ and move it from cell
        // 4 to 5. It would also make the cases that expect no file fail.
        std::filesystem::remove(batch());
        const auto r = run(c.keys);
        EXPECT_EQ(c.status, r.status) << c.keys << "\n" << r.err;
        if (c.line) {
            EXPECT_EQ(*c.line, harness::readFile(batch())) << c.keys;
        } else {
            EXPECT_FALSE(harness::fileExists(batch())) << c.keys;
        }
    }
}

// PARAM1 goes between the program name and the chosen names, PARAM2 behind them. The second
// argument replaces the default batch file name.
TEST_F(Mentak, Param1AndTheSecondParameter) {
    config({"PRO_NAM=prog", "PARAM1=-a"});
    files({"A.DAT"});
    // The pattern "*.*" still lists ./ and ../ first, so two steps to the right reach A.DAT.
    const auto r = run("{RIGHT}{RIGHT}{RET}G", {"*.*", "OUT.BAT"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("prog -a A.DAT\n", harness::readFile(data_ + "/OUT.BAT"));
    EXPECT_FALSE(harness::fileExists(batch()));
}

// Row 17 carries messages and the rows from 19 carry the command line. The snapshot vectors count
// from 0, so text[16] is row 17 and text[18] is row 19.
TEST_F(Mentak, MessagesAndCommandLineRows) {
    standardConfig();
    files({"A.DAT", "B.DAT"});
    const auto r =
        run("{RIGHT}{RIGHT}{RET}{SNAP:added}x{SNAP:after}D{SNAP:deleted}"
            "D{SNAP:nothing}{ESC}");
    EXPECT_EQ(1, r.status) << r.err;

    const auto added = snap("added");
    ASSERT_TRUE(added.ok);
    EXPECT_EQ(3, added.columnOf(17, "*** ｺﾏﾝﾄﾞﾗｲﾝﾊﾟﾗﾒｰﾀをつけ加えました ***")) << added.screen();
    EXPECT_EQ(6, added.attrAt(3, 17));
    // Two blanks and the 13 characters of the command make 15, and 65 more blanks fill the row to
    // 80.
    EXPECT_EQ("  prog A.DAT -p" + std::string(65, ' '), added.text[18]);
    EXPECT_EQ(6, added.attrAt(3, 19));
    EXPECT_EQ(std::string(80, ' '), added.text[19]);
    // With a short line only rows 19 and 20 are blanked; row 21 keeps its background.
    EXPECT_EQ(kDot, cellText(added, 1, 21));

    const auto after = snap("after");  // any key takes the message away
    // Row 16 is plain background, so equality with it shows that row 17 was restored and not just
    // blanked.
    EXPECT_EQ(after.text[15], after.text[16]);
    EXPECT_EQ(after.attr[15], after.attr[16]);
    EXPECT_EQ(added.text[18], after.text[18]);

    const auto deleted = snap("deleted");
    EXPECT_EQ(3, deleted.columnOf(17, "*** ｺﾏﾝﾄﾞﾗｲﾝﾊﾟﾗﾒｰﾀを削除しました ***"));
    EXPECT_EQ("  prog -p" + std::string(71, ' '), deleted.text[18]);
    // Deleting blanks row 21 as well, although the background was still there after the name was
    // added.
    EXPECT_EQ(std::string(80, ' '), deleted.text[20]);

    const auto nothing = snap("nothing");  // nothing left to delete: no message
    EXPECT_EQ(nothing.text[15], nothing.text[16]);
    EXPECT_EQ(deleted.text[18], nothing.text[18]);
}

// RET on ../ is ignored: rows 17 and 19 still equal the background of row 16, so neither a message
// nor a command line was drawn.
TEST_F(Mentak, ChoosingADirectoryShowsNothing) {
    standardConfig();
    files({"A.DAT"});
    const auto r = run("{RIGHT}{RET}{SNAP:s}{ESC}");
    EXPECT_EQ(1, r.status);
    const auto s = snap("s");
    EXPECT_EQ(s.text[15], s.text[16]);
    EXPECT_EQ(s.text[15], s.text[18]);
}

// Zero padding makes the order by name equal to the order by number, which the tests need to tell
// which entry a cell holds. `digits` must be enough for count - 1, since the unsigned subtraction
// would otherwise wrap to a huge length.
std::vector<std::string> numbered(const std::string& prefix, int count, int digits) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string n = std::to_string(i);
        names.push_back(prefix + std::string(static_cast<size_t>(digits) - n.size(), '0') + n);
    }
    return names;
}

std::string repeat(const std::string& key, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += key;
    return s;
}

// 31 entries are one more than the 30 visible cells, so exactly one scroll of one row is possible.
TEST_F(Mentak, ThirtyOneEntriesScrollOneRow) {
    standardConfig();
    files(numbered("F", 29, 2));  // entries 0-30: ./ ../ F00 .. F28
    // Nine steps of three lead from entry 0 to 27, which is F25 and the first cell of the last
    // visible row.
    const std::string toEntry27 = repeat("{DOWN}", 9);
    struct Case {
        std::string keys;
        std::string chosen;
    };
    // Scrolling keeps the cursor in its cell while the entries move under it: after one ROLLUP
    // cell 0 holds entry 3, F01. LEFT from the first cell reaches entry 29, F27, before scrolling
    // and entry 30, F28, after it.
    const Case cases[] = {
        {toEntry27 + "{RET}G", "F25"},
        {toEntry27 + "{DOWN}{RET}G", "F28"},                // scrolled, cursor on the last entry
        {toEntry27 + "{RIGHT}{DOWN}{RET}G", "F26"},         // entry 28: beeps
        {toEntry27 + "{RIGHT}{RIGHT}{DOWN}{RET}G", "F27"},  // entry 29: beeps
        {"{ROLLUP}{RET}G", "F01"},
        {"{ROLLUP}{ROLLUP}{RET}G", "F01"},  // (1 + 10) x 3 >= 31: no second scroll
        {"6{RET}G", "F01"},
        {"66{RIGHT}{RIGHT}{RET}G", "F03"},
        {"{ROLLUP}{RIGHT}{RIGHT}{ROLLDOWN}{RET}G", "F00"},
        {"{ROLLUP}{RIGHT}{RIGHT}7{RET}G", "F00"},
        {"{ROLLUP}{RIGHT}{RIGHT}{UP}{RET}G", "F00"},  // ↑ on the first row scrolls back
        {"{ROLLDOWN}{UP}{RIGHT}{RIGHT}{RET}G", "F00"},
        // ← on the first cell goes to the last visible entry, → past it to the first cell.
        {"{LEFT}{RET}G", "F27"},
        {"{ROLLUP}{LEFT}{RET}G", "F28"},
        {"{ROLLUP}{LEFT}{RIGHT}{RET}G", "F01"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(batch());  // it would be listed by the next run
        const auto r = run(c.keys);
        EXPECT_EQ(0, r.status) << c.keys << "\n" << r.err;
        EXPECT_EQ("prog " + c.chosen + " -p\n", harness::readFile(batch())) << c.keys;
    }

    std::filesystem::remove(batch());
    // The same steps once more with snapshots: on the last row before scrolling, after the scroll,
    // and after one more key that must do nothing.
    const auto r = run(toEntry27 + "{SNAP:before}{DOWN}{SNAP:scrolled}{DOWN}{SNAP:again}{ESC}");
    EXPECT_EQ(1, r.status);
    const auto before = snap("before");
    const auto scrolled = snap("scrolled");
    ASSERT_TRUE(scrolled.ok);
    EXPECT_EQ(3, before.columnOf(5, "./"));
    EXPECT_EQ(3, scrolled.columnOf(5, "F01")) << scrolled.screen();  // entries 3-5 on top
    // Entry 27 moved up one row: (27 - 3) / 3 is 8, and 5 + 8 is row 13.
    EXPECT_EQ(3, scrolled.columnOf(13, "F25"));
    EXPECT_EQ(7, scrolled.attrAt(3, 13));  // the old highlight went away
    EXPECT_EQ(3, scrolled.columnOf(14, "F28"));
    EXPECT_EQ(0x26, scrolled.attrAt(3, 14));
    EXPECT_EQ(std::string(32, ' '), span(scrolled, 19, 14, 32));  // nothing after it
    for (int row = 4; row <= 15; ++row) {
        // Only the inside of the list may scroll. Columns 1 to 2 and 51 to 80 hold the background,
        // the frame's sides and the note box, and must stay as they were.
        EXPECT_EQ(span(before, 1, row, 2), span(scrolled, 1, row, 2)) << "frame row " << row;
        EXPECT_EQ(span(before, 51, row, 30), span(scrolled, 51, row, 30)) << "frame row " << row;
    }
    EXPECT_EQ(scrolled.text, snap("again").text);  // ↓ on the last row beeps
    EXPECT_EQ(scrolled.attr, snap("again").attr);
}

// The list holds at most 512 entries. Names beyond that are left out, and the keys treat entry 511
// as the last one.
TEST_F(Mentak, SixHundredNamesListFiveHundredTwelve) {
    standardConfig();
    files(numbered("N", 598, 3));  // ./ ../ and N000-N597; entries 0-511 reach N509
    // More scrolls than are possible. The first visible row stops at 161, because (161 + 10) x 3 =
    // 513 covers all 512 entries while row 160 would reach only 510.
    const std::string toEnd = repeat("{ROLLUP}", 170);
    struct Case {
        std::string keys;
        std::string chosen;
    };
    // At the end the first cell holds entry 161 x 3 = 483, which is N481. Nine steps down reach
    // entry 510, N508, and a tenth has no entry below it and is ignored. As many ROLLDOWNs as rows
    // scrolled lead back to the top.
    const Case cases[] = {
        {toEnd + "{LEFT}{RET}G", "N509"},
        {toEnd + "{RET}G", "N481"},  // scrolling stopped at first visible row 161
        {toEnd + repeat("{DOWN}", 9) + "{DOWN}{RET}G", "N508"},
        {toEnd + "{LEFT}{DOWN}{RIGHT}{RET}G", "N481"},
        {toEnd + repeat("{ROLLDOWN}", 161) + "{RIGHT}{RIGHT}{RET}G", "N000"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(batch());  // it would be listed by the next run
        const auto r = run(c.keys);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ("prog " + c.chosen + " -p\n", harness::readFile(batch()));
    }
    std::filesystem::remove(batch());
    const auto r = run(toEnd + "{SNAP:last}{ESC}");
    EXPECT_EQ(1, r.status);
    const auto s = snap("last");
    EXPECT_EQ(3, s.columnOf(5, "N481")) << s.screen();
    // Entry 511 lies 28 cells after entry 483, which is nine rows down in the second column. The
    // third cell of that row stays blank.
    EXPECT_EQ(19, s.columnOf(14, "N509"));
    EXPECT_EQ(std::string(16, ' '), span(s, 35, 14, 16));
    EXPECT_EQ(std::string::npos, s.screen().find("N510"));
}

// A pattern that matches nothing gives a list without ./ and ../ as well, so there is no entry for
// any key to act on.
TEST_F(Mentak, EmptyListIgnoresTheEntryKeys) {
    standardConfig();
    files({"A.DAT"});
    const auto r = run("{RET}E{LEFT}{RIGHT}{UP}{DOWN}{ROLLUP}{ROLLDOWN};{SNAP:empty}G", {"*.ZZZ"});
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_EQ("\n", harness::readFile(batch()));
    // The editor script would have created this record even without arguments, so its absence
    // shows that E started nothing.
    EXPECT_FALSE(harness::fileExists(root_.file("editor.rec")));
    const auto s = snap("empty");
    ASSERT_TRUE(s.ok);
    for (int row = 5; row <= 14; ++row) {
        EXPECT_EQ(std::string(48, ' '), span(s, 3, row, 48)) << row;
        // The normal attribute on each row: an empty list has no highlighted cell.
        EXPECT_EQ(7, s.attrAt(3, row));
    }
}

// Two separate limits, the number of choices and the length of the line. A refused choice leaves
// the earlier ones alone, and the run still ends with 0.
TEST_F(Mentak, CapacitiesRefuseWhatDoesNotFit) {
    config({"PRO_NAM=prog"});
    const std::string longName(59, 'L');
    files({"A.DAT", longName});
    // Entries: ./ ../ A.DAT LLL...; 21 choices of A.DAT keep 20.
    auto r = run("{RIGHT}{RIGHT}" + repeat("{RET}", 21) + "G");
    EXPECT_EQ(0, r.status);
    // Twenty names of 6 bytes with their blanks make only 124 bytes with "prog", so it is the
    // number of choices that stops the 21st here, not the length.
    EXPECT_EQ("prog" + repeat(" A.DAT", 20) + "\n", harness::readFile(batch()));
    // Four names of 60 bytes with their blanks fit in 255; a fifth would be cut.
    std::filesystem::remove(batch());
    r = run("{RIGHT}{RIGHT}{RIGHT}" + repeat("{RET}", 5) + "G");
    EXPECT_EQ(0, r.status);
    // 4 + 4 x 60 is 244 bytes; a fifth name would make it 304.
    EXPECT_EQ("prog" + repeat(" " + longName, 4) + "\n", harness::readFile(batch()));
}

TEST_F(Mentak, DeleteClearsEveryRowTheLongerLineTook) {
    config({"PRO_NAM=prog"});
    files({std::string(59, 'L')});
    // Four names make 244 bytes, which reach row 22 from column 3 of row 19.
    const auto r = run("{RIGHT}{RIGHT}" + repeat("{RET}", 4) + "{SNAP:long}D{SNAP:short}{ESC}");
    EXPECT_EQ(1, r.status);
    const auto full = snap("long");
    // Row 19 takes 78 bytes from column 3 and rows 20 and 21 take 80 each, 238 in all. The other 6
    // stand on row 22, followed by untouched background.
    EXPECT_EQ(std::string(6, 'L') + kDot, span(full, 1, 22, 7)) << full.screen();
    const auto shorter = snap("short");
    EXPECT_EQ(std::string(80, ' '), shorter.text[21]) << shorter.screen();
    // Three names make 184 bytes: 78 and 80 on the first two rows leave 26 for row 21. Row 22, no
    // longer needed, must be blank and not keep its old letters.
    EXPECT_EQ(std::string(26, 'L'), shorter.text[20].substr(0, 26));
    EXPECT_EQ(std::string(54, ' '), shorter.text[20].substr(26));
}

TEST_F(Mentak, LongNamesShowWhatFitsAndAreChosenWhole) {
    standardConfig();
    const std::string name = "experiment_2024_series_a.dat";
    files({name});
    ASSERT_EQ(0, mkdir((data_ + "/a_long_directory_name").c_str(), 0755));
    // Entries: ./ ../ a_long_directory_name/ experiment...
    const auto r = run("{SNAP:s}{RIGHT}{RIGHT}{RIGHT}{RET}G");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("prog " + name + " -p\n", harness::readFile(batch()));
    const auto s = snap("s");
    // A cell shows 15 characters and a blank. A directory gives up one more character of its name,
    // 14 here, so that its "/" stays visible.
    EXPECT_EQ("a_long_directo/ ", span(s, 35, 5, 16)) << s.screen();
    EXPECT_EQ("experiment_2024 ", span(s, 3, 6, 16));
}

// Both start errors show a screen that waits for a key, then end with status 1 and without a batch
// file.
TEST_F(Mentak, StartErrorScreens) {
    files({"A.DAT"});
    // No MENTAK.CFG beside the program.
    auto r = run("{SNAP:nocfg}x");
    EXPECT_EQ(1, r.status) << r.err;
    auto s = snap("nocfg");
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(1, s.columnOf(1, "cfg_file -> " + bin_ + "/MENTAK.CFG")) << s.screen();
    EXPECT_EQ(7, s.attrAt(1, 1));
    EXPECT_EQ(6, s.columnOf(2, "設定ファイルが見つかりません ＜確認！＞"));
    EXPECT_EQ(2, s.attrAt(6, 2));
    // Row 3 is blank: the error screen does not have the dotted background of the selector.
    EXPECT_EQ(std::string(80, ' '), s.text[2]);
    EXPECT_FALSE(harness::fileExists(batch()));

    // With settings in place the next runs get past the first check and reach the one for the
    // folder.
    standardConfig();
    r = run("{SNAP:nodir}x", {"nothere"});
    EXPECT_EQ(1, r.status) << r.err;
    s = snap("nodir");
    EXPECT_EQ(1, s.columnOf(1, "Path -> nothere")) << s.screen();
    EXPECT_EQ(6, s.columnOf(2, "指定したディレクトリが見つかりません ＜確認！＞"));
    EXPECT_EQ(2, s.attrAt(6, 2));
    EXPECT_FALSE(harness::fileExists(batch()));

    r = run("{SNAP:nodir2}x", {"nothere\\*.DAT"});
    EXPECT_EQ(1, r.status);
    // A backslash separates the folder from the pattern too. The blank after the name shows that
    // only the folder part is printed.
    EXPECT_EQ(1, snap("nodir2").columnOf(1, "Path -> nothere "));
}

// A batch file that can't be written ends with 2, which the caller can tell from the 1 of a run
// without a choice.
TEST_F(Mentak, FileErrorsEndWithAnotherStatus) {
    files({"A.DAT"});
    config({"PRO_NAM=prog"});
    // With three entries the third RIGHT goes past A.DAT back to ./, which RET does not choose.
    // The run would thus end with 1, and the 2 shows that the write error takes precedence.
    auto r = run("{RIGHT}{RIGHT}{RIGHT}{RET}G", {"*.*", "missing/MT_.BAT"});
    EXPECT_EQ(2, r.status);
    EXPECT_NE(std::string::npos, r.err.find("missing/MT_.BAT")) << r.err;
    // Exactly one line feed, so the error is a single line.
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
}

// A.DAT is chosen and the cursor then moves on, so the editor must get B.DAT while the batch line
// keeps A.DAT: editing does not choose.
TEST_F(Mentak, EditorOpensTheEntryUnderTheCursor) {
    standardConfig();
    files({"A.DAT", "B.DAT"});
    const auto r = run("{RIGHT}{RIGHT}{RET}{RIGHT}{SNAP:before}E{SNAP:back}G");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(std::string("B.DAT") + '\0', editorRecord());
    EXPECT_EQ("prog A.DAT -p\n", harness::readFile(batch()));
    const auto before = snap("before");
    const auto back = snap("back");
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(before.text, back.text);  // the screen is put back as it was
    EXPECT_EQ(before.attr, back.attr);
}

// With COMSPEC set, that program is started with two arguments, "/C" and the whole editor command
// as one string.
TEST_F(Mentak, EditorRunsThroughComspec) {
    standardConfig();
    files({"A.DAT"});
    writeScript("comspec.sh", root_.file("comspec.rec"));
    const auto r = run("{RIGHT}{RIGHT}E{ESC}", {}, {{"COMSPEC", bin_ + "/comspec.sh"}});
    EXPECT_EQ(1, r.status) << r.err;
    // The NUL is built as a string of its own because a literal joined with + would end at it.
    EXPECT_EQ("/C" + std::string(1, '\0') + editorScript() + " A.DAT" + '\0',
              harness::readFile(root_.file("comspec.rec")));
    EXPECT_FALSE(harness::fileExists(root_.file("editor.rec")));
}

TEST_F(Mentak, ListingElsewhereKeepsBareNamesOnTheBatchLine) {
    standardConfig();
    files({"A.DAT", "B.TXT"});
    // Built by hand because run() always works in the data folder, and here the current directory
    // has to differ from the listed one.
    harness::RunOptions options;
    options.cwd = root_.path();
    options.keys = "{SNAP:s}E{RET}G";
    options.snapDir = snap_;
    options.env = {{"COMSPEC", ""}};
    const auto r = runMentakAt(program(), {"data/*.DAT"}, options);
    EXPECT_EQ(0, r.status) << r.err;
    // The batch file goes to the current directory, not to the listed folder, and holds the name
    // without "data/".
    EXPECT_EQ("prog A.DAT -p\n", harness::readFile(root_.file("MT_.BAT")));
    // The editor is given the file the user sees, in the listed folder.
    EXPECT_EQ(std::string("data/A.DAT") + '\0', editorRecord());
    // The first cell holds A.DAT: the pattern leaves out B.TXT, and ./ and ../ are not listed with
    // it either.
    EXPECT_EQ(3, snap("s").columnOf(5, "A.DAT "));
}

TEST_F(Mentak, UnusualNamesReachEditorAndBatchExactly) {
    config({"PRO_NAM=" + programScript(), "EDITOR=" + editorScript()});
    const std::vector<std::string> names = {
        "a b.dat",
        "it's.dat",
        "x;touch pwned1.dat",
        "$(touch pwned2).dat",
        "`touch pwned3`.dat",
        "q\"uote.dat",
        "new\nline.dat",
        "back\\slash.dat",
        "-dash.dat",
        "\xe3\x83\x87.dat",  // UTF-8
        "\x83\x5c.dat",      // CP932 with a "\" trail byte
        "\xff\xfe\x81.dat",  // no CP932 at all
        "*star?.dat",
        "tab\there.dat",
    };
    files(names);
    std::vector<std::string> listed = names;
    std::sort(listed.begin(), listed.end());
    ASSERT_LT(listed.size() + 2, 30u);
    const std::string batchFile = root_.file("MT_.BAT");
    for (const std::string& name : names) {
        const int index =
            static_cast<int>(std::find(listed.begin(), listed.end(), name) - listed.begin()) + 2;
        std::filesystem::remove(root_.file("editor.rec"));
        std::filesystem::remove(root_.file("prog.rec"));
        const auto r = run(repeat("{RIGHT}", index) + "{RET}EG", {"*.*", batchFile});
        EXPECT_EQ(0, r.status) << name << "\n" << r.err;
        const std::string edited = name[0] == '-' ? "./" + name : name;
        EXPECT_EQ(edited + '\0', editorRecord()) << name;
        const std::string line = harness::readFile(batchFile);
        ASSERT_FALSE(line.empty());
        EXPECT_EQ('\n', line.back());
        const std::string command = "cd '" + data_ + "' && sh '" + batchFile + "'";
        EXPECT_EQ(0, std::system(command.c_str())) << line;
        // A name that begins with "-" reaches the program as a path, never as an option.
        EXPECT_EQ(edited + '\0', harness::readFile(root_.file("prog.rec"))) << line;
    }
    for (const char* p : {"pwned1.dat", "pwned2", "pwned3", "pwned1"}) {
        EXPECT_FALSE(harness::fileExists(data_ + "/" + p)) << p;
        EXPECT_FALSE(harness::fileExists(root_.file(p))) << p;
        EXPECT_FALSE(harness::fileExists(bin_ + "/" + p)) << p;
    }
}

}  // namespace
