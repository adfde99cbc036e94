// The data list: what it shows where, the rules under it, and what every key
// of the editor does to the cursor, the pairs, the count, the marks and the flags.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Harness.h"
#include "MachineView.h"
#include "data/FileSet.h"
#include "data/FormatReal.h"
#include "editors/DataEditor.h"
#include "graphics/GraphicsLayer.h"
#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"
#include "platform/machine/private/Headless.h"
#include "screen/TextScreen.h"
#include "shell/ProgramState.h"

using namespace ploxen;

namespace {

using platform::Cell;
using platform::CellHalf;

// Typed after every script: an editor that reads past its ESC gets it.
const char kSentinel[] = "~";

using view::cell;
const Cell& CellAt(int column, int row) { return view::cell(column, row); }
std::string Cells(int column, int row, int count) { return view::shown(column, row, count); }
using view::columns;
using view::repeat;

// Each index has its own x and y, so a value shown or stored in the wrong cell is noticed.
double XOf(int i) { return i + 1.25; }
double YOf(int i) { return 10.0 * (i + 1) + 0.5; }

// A slot as a load leaves it: pairs 1.25, 2.25, ... and 10.5, 20.5, ... in all
// 24 cells, each pair read from line i + 2 and unchanged since.
void FillSlot(FileSet& files, int s, const char* name, int count, double dFormat,
              const char* xrem = "X", const char* yrem = "Y") {
    FileSlot& slot = files.slots[s];
    std::strcpy(slot.dataFileName, name);
    slot.table.count = static_cast<int16_t>(count);
    // The cells past the count get values too, so a test can tell whether the editor shows or
    // changes a pair not in use.
    for (int i = 0; i < kPairCapacity; ++i) {
        slot.table.x[i] = XOf(i);
        // The y values also tell the slots apart: the first is 10.5 in slot 0 and 1010.5 in slot
        // 1. The x values are the same in each slot.
        slot.table.y[i] = YOf(i) + s * 1000;
        // The sign carries the mark: the first pair starts as -2, and the tests expect 2 once the
        // editor has left its cell.
        slot.table.pointLine[i] = static_cast<LineMark>(-(i + 2));
    }
    slot.settings.sx = 100;
    slot.settings.d_format = dFormat;
    DeriveValueFormat(slot.settings);
    std::strcpy(slot.settings.gxrem, platform::utf8ToCp932(xrem).c_str());
    std::strcpy(slot.settings.gyrem, platform::utf8ToCp932(yrem).c_str());
}

// A place on the text screen, counted from 1.
struct CellPos {
    int column, row;
};
// Eight pairs make a block, each 8 columns wide, and the blocks are 6 rows apart. Index 9 is the
// second pair of the second block: column 14 + 8 = 22, row 6 + 6 = 12, with its y two rows below.
CellPos XCell(int i) { return {14 + 8 * (i % 8), 6 + 6 * (i / 8)}; }
CellPos YCell(int i) { return {14 + 8 * (i % 8), 8 + 6 * (i / 8)}; }

// Runs the editor on scripted keys and then looks at the program state and the machine's screen.
// Tests with a table of cases call SetUp() again for each case, so it has to renew whatever a run
// can change.
class DataEditorTest : public ::testing::Test {
  protected:
    // Each run starts from a program state of its own.
    void SetUp() override {
        // The new state brings empty slots, but the text and graphics memory belong to the machine
        // and outlive it, so they are cleared separately.
        state_ = std::make_unique<ProgramState>();
        platform::machine().text.clear();
        platform::machine().graphics.clear();
        ASSERT_EQ(state().graphics.init(graphics::kFarMemory | graphics::kPaintWorkSize, 3000), 1);
        InitScreen(state().screen);
        SetCursorMode(state().screen, CursorMode::Hidden);
        platform::setSnapshotFolder(snaps_.path());
    }
    void TearDown() override {
        // The snapshot folder and the key script are held by the platform, so they do not go away
        // with the fixture's state.
        platform::setSnapshotFolder("");
        platform::setKeyScript("");
    }

    // Runs the editor with the keys (which must end it) and checks that it
    // stopped at its ESC.
    void Run(int slotsInUse, const std::string& keys) {
        files().fileCount = static_cast<int16_t>(slotsInUse);
        platform::setKeyScript(keys + kSentinel);
        EXPECT_EQ(DataEditor(state().screen, state().graphics.painter(), state().files,
                             state().dataCells),
                  0x1B);
        // Exactly the sentinel must be left. With 0 keys left the editor read past its ESC; with
        // more it ended before the script did.
        EXPECT_EQ(platform::keyScriptLeft(), 1u) << "read past the ESC that ended it";
    }

    void ExpectText(int column, int row, const std::string& utf8, int attrCode) {
        // The length in CP932 bytes is the number of cells, so both halves of a wide character
        // have their attribute checked.
        const int n = columns(utf8);
        EXPECT_EQ(Cells(column, row, n), utf8) << "at (" << column << ", " << row << ")";
        for (int c = column; c < column + n; ++c) {
            EXPECT_EQ(CellAt(c, row).attr, attrCode) << "attribute at (" << c << ", " << row << ")";
        }
    }

    ProgramState& state() { return *state_; }
    FileSet& files() { return state_->files; }

    std::unique_ptr<ProgramState> state_;
    harness::TempDir snaps_;
};

TEST_F(DataEditorTest, ListShowsNamesLabelsNumbersAndThePairsInUse) {
    FillSlot(files(), 0, "KIKAN.DAT", 10, 8.4);
    Run(1, "{ESC}");

    ExpectText(10, 2, "ＰＬＯＸＥN　データ編集メニュー", 7);
    ExpectText(42, 2, "【ﾃﾞｰﾀ: 10】", 6);
    ExpectText(56, 2, "【ﾌｧｲﾙ:KIKAN.DAT】", 5);
    ExpectText(14, 24, " ＜データ数の変更:[TAB]  メニューに戻る:[ESC]＞ ", 6);
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE("block " + std::to_string(b));
        ExpectText(3, 4 + 6 * b, "ﾃﾞｰﾀ番号", 5);
        ExpectText(3, 6 + 6 * b, "X", 5);
        ExpectText(3, 8 + 6 * b, "Y", 5);
        for (int k = 0; k < 8; ++k) {
            char number[3];
            // Two digits and the terminator fill the buffer, which is enough for the highest
            // number, 24.
            std::snprintf(number, sizeof number, "%2d", 8 * b + k + 1);
            ExpectText(17 + 8 * k, 4 + 6 * b, number, 5);
        }
    }
    // Goes through all places of the list. From index 10 on they must be blank although the slot
    // holds values there.
    for (int i = 0; i < kDataCells; ++i) {
        SCOPED_TRACE("pair index " + std::to_string(i));
        if (i < 10) {
            ExpectText(XCell(i).column, XCell(i).row, FormatReal(XOf(i), 8, 4), 6);
            ExpectText(YCell(i).column, YCell(i).row, FormatReal(YOf(i), 8, 4), 6);
        } else {
            EXPECT_EQ(Cells(XCell(i).column, XCell(i).row, 8), "        ");
            EXPECT_EQ(Cells(YCell(i).column, YCell(i).row, 8), "        ");
        }
    }
}

// The expected rules, pixel by pixel: per block a solid cyan frame and rule
// after the labels, dotted blue lines between the rows and between the cells.
int RuleColour(int x, int y) {
    for (int b = 0; b < 3; ++b) {
        // The blocks share their borders: they run from 40 to 136, 136 to 232 and 232 to 328. A
        // shared line such as y = 136 is answered by the block above it, in the same colour.
        const int top = 40 + 96 * b, bottom = top + 96;
        if (y < top || y > bottom || x < 8 || x > 616) continue;
        // Tested before the dotted lines, so the solid frame wins where they meet.
        if (y == top || y == bottom || x == 8 || x == 616 || x == 104) return 5;
        const bool rowLine = y == top + 32 || y == top + 64;
        // Every second pixel is set, counted from the frame: 8, 10, 12 and so on. The upright
        // lines below do the same downwards from the top of their block.
        if (rowLine && (x - 8) % 2 == 0) return 1;
        const bool cellLine = x > 104 && (x - 104) % 64 == 0;
        if (cellLine && (y - top) % 2 == 0) return 1;
        return 0;
    }
    return 0;
}

TEST_F(DataEditorTest, RulesUnderTheList) {
    FillSlot(files(), 0, "A.DAT", 3, 8.4);
    Run(1, "{ESC}");
    int wrong = 0;
    for (int y = 0; y < platform::kGraphicsHeight; ++y) {
        for (int x = 0; x < platform::kGraphicsWidth; ++x) {
            const int got = platform::machine().graphics.pixel[y][x];
            // The && counts a pixel only when it is wrong. The first ten are reported one by one,
            // and the check after the loops gives the total.
            if (got != RuleColour(x, y) && ++wrong <= 10) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << got << ", not "
                              << RuleColour(x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Which of a pair's two cells is meant.
enum class Row { X, Y };

TEST_F(DataEditorTest, CursorKeys) {
    // The keys move the cursor; a 5 then typed there and ESC show where it is.
    struct Case {
        const char* name;
        int count;
        std::string keys;
        Row row;
        int index;
    };
    // With 10 pairs, right and left go round within the count, from index 9 to 0 and back. Return
    // goes through all 24 cells, so 25 returns end at index 1. In the case with control keys, ^D
    // goes right, ^S left, ^X down and ^E up: the index runs 1, 2, 1, then 2 in the y row, and the
    // last key returns to the x row.
    const std::vector<Case> cases = {
        {"at once", 10, "", Row::X, 0},
        {"right", 10, "{RIGHT}", Row::X, 1},
        {"right from pair 10 back to pair 1", 10, repeat("{RIGHT}", 10), Row::X, 0},
        {"left from pair 1 to pair 10", 10, "{LEFT}", Row::X, 9},
        {"left in the y row", 10, "{DOWN}{LEFT}", Row::Y, 9},
        {"right wraps in the y row", 10, "{DOWN}{LEFT}{RIGHT}", Row::Y, 0},
        {"left without pairs", 0, "{LEFT}", Row::X, 0},
        {"right without pairs", 0, "{RIGHT}", Row::X, 0},
        {"down and up", 10, "{RIGHT}{DOWN}{UP}", Row::X, 1},
        {"up in the x row", 10, "{UP}", Row::X, 0},
        {"down in the y row", 10, "{DOWN}{DOWN}", Row::Y, 0},
        {"return walks past the count", 10, repeat("{RET}", 12), Row::X, 12},
        {"return in the y row", 10, "{DOWN}" + repeat("{RET}", 20), Row::Y, 20},
        {"return wraps after the last cell", 10, repeat("{RET}", 25), Row::X, 1},
        {"right on a cell above the count", 10, repeat("{RET}", 12) + "{RIGHT}", Row::X, 12},
        {"left on a cell above the count", 10, repeat("{RET}", 12) + "{LEFT}", Row::X, 11},
        {"control keys", 10, "{^D}{^D}{^S}{^X}{^D}{^E}", Row::X, 2},
        {"other keys keep the cell", 10, "{INS}{^K}a", Row::X, 0},
        {"a full field keeps the cell", 10, "1234567", Row::X, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        FillSlot(files(), 0, "A.DAT", c.count, 8.4);
        Run(1, c.keys + "5{ESC}");
        const DataTable& t = files().slots[0].table;
        // Comparing all the cells shows that the 5 reached the expected one and that nothing else
        // changed, past the count included.
        for (int i = 0; i < kPairCapacity; ++i) {
            const bool xHere = c.row == Row::X && i == c.index;
            const bool yHere = c.row == Row::Y && i == c.index;
            EXPECT_EQ(t.x[i], xHere ? 5.0 : XOf(i)) << "x of pair index " << i;
            EXPECT_EQ(t.y[i], yHere ? 5.0 : YOf(i)) << "y of pair index " << i;
        }
        EXPECT_EQ(t.count, c.count);
    }
}

TEST_F(DataEditorTest, LeavingACellMarksItsPairAndEnteringSetsTheFlag) {
    struct Case {
        std::string keys;
        std::set<int> marked;
    };
    // Leaving by ESC counts as well, so the first pair is marked even when no other key was typed.
    // Down and up stay within a pair, so the third case marks only two. Thirteen returns mark
    // indices 0 to 13, four of them past the count of 10.
    const std::vector<Case> cases = {
        {"{ESC}", {0}},
        {"{RIGHT}{RIGHT}{ESC}", {0, 1, 2}},
        {"{DOWN}{RIGHT}{UP}{ESC}", {0, 1}},
        {repeat("{RET}", 13) + "{ESC}", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {"{DEL}{ESC}", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        SetUp();
        FillSlot(files(), 0, "A.DAT", 10, 8.4);
        Run(1, c.keys);
        const FileSlot& slot = files().slots[0];
        // Expected in every case, even where no value was typed.
        EXPECT_EQ(slot.dataModified, 1);
        for (int i = 0; i < kPairCapacity; ++i) {
            const LineMark want = static_cast<LineMark>(c.marked.count(i) ? i + 2 : -(i + 2));
            EXPECT_EQ(slot.table.pointLine[i], want) << "pair index " << i;
        }
    }
}

TEST_F(DataEditorTest, TypedValuesShowInTheListFormatOnlyWithinTheCount) {
    FillSlot(files(), 0, "A.DAT", 10, 8.4);
    // 23.5 into pair 1; 7 into pair 13, beyond the count; then the count
    // raised to 14 from the cell of pair 14, which is left last.
    Run(1, "23.5{RET}" + repeat("{RET}", 11) + "7{RET}{TAB}14{RET}{ESC}");
    const DataTable& t = files().slots[0].table;
    EXPECT_EQ(t.x[0], 23.5);
    // The return after 23.5 and the eleven that follow lead from index 0 to 12, so the 7 goes into
    // pair 13.
    EXPECT_EQ(t.x[12], 7.0);
    EXPECT_EQ(t.count, 14);
    ExpectText(14, 6, " 23.5000", 6);
    // Beyond the count the list does not show the value again: what stays is
    // the field's own echo of the typing, in the field's white.
    ExpectText(XCell(12).column, XCell(12).row, "  7.0000", 7);
    // The count is already 14 when ESC leaves this cell, so here the list does show the value.
    ExpectText(XCell(13).column, XCell(13).row, FormatReal(XOf(13), 8, 4), 6);
    ExpectText(42, 2, "【ﾃﾞｰﾀ: 14】", 6);
}

TEST_F(DataEditorTest, DelAndBsClearTheCell) {
    // All three clear the whole cell; BS does not take back a single character.
    for (const char* key : {"{DEL}", "{BS}", "{^G}"}) {
        SCOPED_TRACE(key);
        SetUp();
        FillSlot(files(), 0, "A.DAT", 10, 8.4);
        // The snapshot is taken with the cursor still in the cell, before leaving it writes the 0.
        Run(1, std::string("{RIGHT}{DOWN}") + key + "{SNAP:cleared}{ESC}");
        EXPECT_EQ(files().slots[0].table.y[1], 0.0);
        EXPECT_EQ(files().slots[0].table.x[1], XOf(1)) << "only the cell under the cursor";
        const harness::Snapshot s = harness::readSnapshot(snaps_.path(), "cleared");
        ASSERT_TRUE(s.ok);
        // The snapshot counts from 0: text[7] is row 8, and offset 21 is column 22, the y cell of
        // pair 2. The ninth blank belongs to the next cell, whose 30.5 starts with a space at a
        // width of 8.
        EXPECT_EQ(s.text[7].substr(21, 9), "         ") << s.screen();
        EXPECT_EQ(s.attrAt(22, 8), 6);
        EXPECT_EQ(s.text[7].substr(29, 8), FormatReal(YOf(2), 8, 4)) << "the next cell stays";
        // Left again, the cell shows the 0 in the list's format.
        ExpectText(22, 8, "  0.0000", 6);
    }
}

TEST_F(DataEditorTest, CountChangeLeavesTheListAsItWas) {
    FillSlot(files(), 0, "A.DAT", 10, 8.4);
    // Lowered to 8, then DEL on pair 10, now beyond the count.
    Run(1, "{TAB}8{RET}" + repeat("{RET}", 9) + "{DEL}{ESC}");
    const DataTable& t = files().slots[0].table;
    EXPECT_EQ(t.count, 8);
    EXPECT_EQ(t.x[9], 0.0);
    ExpectText(42, 2, "【ﾃﾞｰﾀ:  8】", 6);
    ExpectText(XCell(8).column, XCell(8).row, FormatReal(XOf(8), 8, 4), 6);
    // The stored value is 0 by now, but the screen still shows the old 10.25, since the pair is
    // beyond the count.
    ExpectText(XCell(9).column, XCell(9).row, FormatReal(XOf(9), 8, 4), 6);

    SetUp();
    FillSlot(files(), 0, "A.DAT", 8, 8.4);
    Run(1, "{TAB}10{RET}{ESC}");
    EXPECT_EQ(files().slots[0].table.count, 10);
    // Sixteen columns cover the x cells of pairs 9 and 10, which lie side by side. Raising the
    // count does not draw them.
    EXPECT_EQ(Cells(XCell(8).column, XCell(8).row, 16), std::string(16, ' '));
    EXPECT_EQ(Cells(YCell(9).column, YCell(9).row, 8), std::string(8, ' '));
}

TEST_F(DataEditorTest, CountField) {
    struct Case {
        std::string keys;
        int count;
        int beeps;
    };
    // In "024" the third digit ends the field without a return. After the refused 999 the first
    // ESC leaves the count field with the old 10, and the ESC added below ends the editor.
    const std::vector<Case> cases = {
        {"{TAB}8{RET}", 8, 0},
        {"{TAB}{RET}", 10, 0},
        {"{TAB}024", 24, 0},
        {"{TAB}0{RET}", 0, 0},
        // A count the list has no cells for is refused and asked again.
        {"{TAB}25{RET}12{RET}", 12, 1},
        {"{TAB}-1{RET}{RET}", 10, 1},
        {"{TAB}999{ESC}", 10, 1},
        {"{TAB}25{RET}-3{RET}7{RET}", 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        SetUp();
        FillSlot(files(), 0, "A.DAT", 10, 8.4);
        // The platform's counter runs on from case to case, so only the difference counts.
        const int beeps = platform::beepCount();
        Run(1, c.keys + "{ESC}");
        EXPECT_EQ(files().slots[0].table.count, c.count);
        EXPECT_EQ(platform::beepCount() - beeps, c.beeps);
        char label[32];
        std::snprintf(label, sizeof label, "【ﾃﾞｰﾀ:%3d】", c.count);
        ExpectText(42, 2, label, 6);
    }
}

TEST_F(DataEditorTest, RollKeysChangeTheMainFile) {
    struct Case {
        int files;
        std::string keys;
        int main;
        std::set<int> flagged;
    };
    // Roll up goes to the next file and roll down to the one before, round at both ends: with
    // three files, down from 0 leads to 2. Each file visited is expected to be flagged, including
    // one only passed through.
    const std::vector<Case> cases = {
        {3, "{ROLLUP}", 1, {0, 1}},
        {3, "{ROLLDOWN}", 2, {0, 2}},
        {3, "{ROLLUP}{ROLLUP}{ROLLUP}", 0, {0, 1, 2}},
        {3, "{ROLLUP}{ROLLDOWN}", 0, {0, 1}},
        {1, "{ROLLUP}", 0, {0}},
        {1, "{ROLLDOWN}", 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys + " of " + std::to_string(c.files));
        SetUp();
        const char* names[] = {"A.DAT", "B.DAT", "C.DAT"};
        // The counts differ, 4, 5 and 6, so the list and the count label show which file was
        // drawn.
        for (int s = 0; s < c.files; ++s) FillSlot(files(), s, names[s], 4 + s, 8.4);
        // The cursor keeps its cell in the other file.
        Run(c.files, "{DOWN}{RIGHT}" + c.keys + "5{ESC}");
        EXPECT_EQ(files().MainSlot, c.main);
        for (int s = 0; s < c.files; ++s) {
            const FileSlot& slot = files().slots[s];
            EXPECT_EQ(slot.dataModified, c.flagged.count(s) ? 1 : 0) << "slot " << s;
            // Down and right put the cursor on y of index 1, and the 5 typed after the roll keys
            // goes to that cell of the new main file only.
            EXPECT_EQ(slot.table.y[1], s == c.main ? 5.0 : YOf(1) + s * 1000) << "slot " << s;
        }
        EXPECT_GT(files().slots[0].table.pointLine[1], 0) << "left before the file changed";
        char count[32];
        std::snprintf(count, sizeof count, "【ﾃﾞｰﾀ:%3d】", 4 + c.main);
        ExpectText(42, 2, count, 6);
        ExpectText(56, 2, std::string("【ﾌｧｲﾙ:") + names[c.main] + "】", 5);
        // The last pair in use must show and the place after it must be blank: for main file 1,
        // with 5 pairs, these are indices 4 and 5.
        ExpectText(XCell(3 + c.main).column, XCell(3 + c.main).row,
                   FormatReal(XOf(3 + c.main), 8, 4), 6);
        EXPECT_EQ(Cells(XCell(4 + c.main).column, XCell(4 + c.main).row, 8), std::string(8, ' '))
            << "the list drawn again for the new file";
    }
}

TEST_F(DataEditorTest, NumberFormats) {
    struct Case {
        double dFormat;
        double value;
        std::string keys;
        double stored;
        const char* shown;  // from the cell's first column
    };
    // A format of 8.4 means 8 columns with 4 decimals. A value too long for its width is shown in
    // full, as 123456.7 is in 11 columns. With 10.2 the eight digits typed become 1234567.8, the
    // point coming in after the seventh.
    const std::vector<Case> cases = {
        {8.4, 1.5, "", 1.5, "  1.5000"},
        {10.2, 1.5, "", 1.5, "      1.50"},
        {6.0, 2.0, "", 2.0, "     2"},
        {8.4, 123456.7, "", 123456.7, "123456.7000"},
        // Ten columns: seven integer places before the decimals.
        {10.2, 1.5, "12345678", 1234567.8, "1234567.80"},
        {6.0, 2.0, "123456", 123456.0, "123456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dFormat) + " " + c.keys);
        SetUp();
        FillSlot(files(), 0, "A.DAT", 1, c.dFormat);
        // Replaces the value FillSlot() gave, so each case starts from its own.
        files().slots[0].table.x[0] = c.value;
        Run(1, c.keys + "{ESC}");
        EXPECT_NEAR(files().slots[0].table.x[0], c.stored, 1e-6);
        ExpectText(14, 6, c.shown, 6);
    }
}

TEST_F(DataEditorTest, CellsOfWidthZeroStillWaitForKeys) {
    // A settings file without d_format: no width, no decimals, no format.
    FillSlot(files(), 0, "A.DAT", 10, 8.4);
    GraphSettings& s = files().slots[0].settings;
    // These are zeroed after FillSlot(), which has already derived a width and a format from 8.4.
    s.d_format = 0;
    s.valueWidth = s.valueDecimals = 0;
    std::memset(s.valueFormat, 0, sizeof s.valueFormat);
    Run(1, "5{RIGHT}{DOWN}7-.{DEL}{ESC}");
    const DataTable& t = files().slots[0].table;
    // The 5 typed here finds no room in a field of width 0, so the value stays. The same holds for
    // the 7, the minus and the point typed in the y cell.
    EXPECT_EQ(t.x[0], XOf(0));
    EXPECT_EQ(t.x[1], XOf(1));
    EXPECT_EQ(t.y[1], 0.0) << "DEL still clears";
    EXPECT_GT(t.pointLine[1], 0);
}

TEST_F(DataEditorTest, RowLabelsStayInTheLabelColumn) {
    struct Case {
        const char* label;
        const char* shown;  // columns 3 to 14
    };
    const std::vector<Case> cases = {
        {"横軸", "横軸        "},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJK "},
        {"ＸＸＸＸＸＸ", "ＸＸＸＸＸ  "},
        {"ABＸＸＸＸＸ", "ABＸＸＸＸ  "},
        // A TAB takes the blanks up to the next tab stop; BS would write back.
        {"I\t(mA)", "I     (mA)  "},
        {"\t\t\tX", "            "},
        {"AB\bCD", "AB          "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        // Without pairs the cells stay empty, so anything found right of column 14 would have to
        // come from the label.
        FillSlot(files(), 0, "A.DAT", 0, 8.4, c.label, c.label);
        Run(1, "{ESC}");
        for (int b = 0; b < 3; ++b) {
            for (int row : {6 + 6 * b, 8 + 6 * b}) {
                EXPECT_EQ(Cells(3, row, 12), c.shown) << "row " << row;
                EXPECT_EQ(Cells(15, row, 66), std::string(66, ' ')) << "row " << row;
            }
        }
    }
}

}  // namespace
