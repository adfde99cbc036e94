// The launcher's console operations on the machine's text memory.
#include <gtest/gtest.h>

#include <string>

#include "LauncherScreen.h"
#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"
#include "platform/machine/private/Headless.h"

using namespace mentak;
using platform::CellHalf;

namespace {

// Turns a column and row counted from 1 into indexes from 0, row first: cell(80, 25) is
// cell[24][79].
const platform::Cell& cell(int column, int row) {
    return platform::machine().text.cell[row - 1][column - 1];
}

class MentakScreen : public ::testing::Test {
  protected:
    LauncherScreen screen;

    // The text memory is shared by the process, so each test starts from colour 7 and a blank
    // screen.
    void SetUp() override {
        screen.SetColour(7);
        screen.ClearScreen();
    }
};

}  // namespace

TEST_F(MentakScreen, ColourNumbersGiveAttributes) {
    const struct {
        // 0 to 7 stand for themselves and 10 to 17 give 0x20 plus the number less 10, as 16 gives
        // 0x26. The gap at 8 and 9 and the numbers tested outside the two ranges fall back to 7.
        int colour, attr;
    } cases[] = {{0, 0},     {2, 2},     {7, 7},  {8, 7},  {9, 7},  {10, 0x20},
                 {16, 0x26}, {17, 0x27}, {18, 7}, {-1, 7}, {255, 7}};
    for (const auto& c : cases) EXPECT_EQ(c.attr, AttributeOf(c.colour)) << c.colour;
}

TEST_F(MentakScreen, WriteAtPlacesBytesAndWraps) {
    const std::string kanji = platform::utf8ToCp932("測");
    struct Case {
        int column, row;
        std::string text;
        int lastColumn, lastRow;  // where the last byte lands
        CellHalf lastHalf;
        int cursorColumn, cursorRow;  // from 1, after the write
    };
    // From column 79 "abc" fills 79 and 80 and leaves c in column 1 of row 2. A character that
    // ends exactly in column 80 already moves the cursor to the next row. A control code after a
    // lead byte is no trail, so 0x83 0x0A takes two single cells and the line feed does not move
    // the cursor down.
    const Case cases[] = {
        {1, 1, "ab", 2, 1, CellHalf::Single, 3, 1},
        {79, 1, "abc", 1, 2, CellHalf::Single, 2, 2},
        {79, 1, kanji, 80, 1, CellHalf::Right, 1, 2},
        // A two-byte character does not straddle two rows.
        {80, 1, kanji, 2, 2, CellHalf::Right, 3, 2},
        // A lead byte without its trail is one cell.
        {5, 3, "\x83", 5, 3, CellHalf::Single, 6, 3},
        {5, 3,
         "\x83"
         "\x0a",
         6, 3, CellHalf::Single, 7, 3},
    };
    for (const Case& c : cases) {
        screen.ClearScreen();
        screen.WriteAt(c.column, c.row, 16, c.text);
        const auto& last = cell(c.lastColumn, c.lastRow);
        EXPECT_EQ(static_cast<uint8_t>(c.text.back()), last.code) << c.text << c.column;
        EXPECT_EQ(c.lastHalf, last.half) << c.text << c.column;
        EXPECT_EQ(0x26, last.attr);
        EXPECT_EQ(c.cursorColumn, platform::machine().cursor.column + 1) << c.text << c.column;
        EXPECT_EQ(c.cursorRow, platform::machine().cursor.row + 1) << c.text << c.column;
    }
    // The bottom row's end is the screen's end: nothing is written past it.
    screen.ClearScreen();
    screen.WriteAt(79, 25, 7, "abcd");
    EXPECT_EQ('a', cell(79, 25).code);
    EXPECT_EQ('b', cell(80, 25).code);
    EXPECT_EQ(' ', cell(1, 1).code);  // no wrap to the top
}

TEST_F(MentakScreen, OverwritingHalfACharacterBlanksTheOtherHalf) {
    const std::string kanji = platform::utf8ToCp932("測定");
    screen.WriteAt(10, 5, 7, kanji);  // columns 10-13
    // Column 11 is the right half of the first character; its left half would otherwise stay
    // behind as a lead byte that has lost its trail.
    screen.WriteAt(11, 5, 7, "x");
    EXPECT_EQ(' ', cell(10, 5).code);
    EXPECT_EQ(CellHalf::Single, cell(10, 5).half);
    EXPECT_EQ('x', cell(11, 5).code);
    screen.WriteAt(12, 5, 7, "y");
    EXPECT_EQ('y', cell(12, 5).code);
    EXPECT_EQ(' ', cell(13, 5).code);
    EXPECT_EQ(CellHalf::Single, cell(13, 5).half);
}

TEST_F(MentakScreen, DrawBoxStyles) {
    struct Case {
        int style;
        // Top left, top right, bottom left, bottom right, in the order of the checks.
        uint8_t corners[4], horizontal, vertical;
    };
    const Case cases[] = {
        {1, {0x98, 0x99, 0x9A, 0x9B}, 0x95, 0x96},
        {2, {0x9C, 0x9D, 0x9E, 0x9F}, 0x95, 0x96},
        {0, {0x20, 0x20, 0x20, 0x20}, 0x20, 0x20},
    };
    for (const Case& c : cases) {
        // A byte that no style draws with, so cells the box leaves alone can be told from those it
        // blanks.
        screen.FillScreen(0xA5, 2);
        // Position and size are those of the inside: 4 columns from 3 and 2 rows from 5, with the
        // frame one cell further out.
        screen.DrawBox(3, 5, 4, 2, 2, c.style);
        // Frame on columns 2 and 7, rows 4 and 7.
        EXPECT_EQ(c.corners[0], cell(2, 4).code);
        EXPECT_EQ(c.corners[1], cell(7, 4).code);
        EXPECT_EQ(c.corners[2], cell(2, 7).code);
        EXPECT_EQ(c.corners[3], cell(7, 7).code);
        for (int col = 3; col <= 6; ++col) {
            EXPECT_EQ(c.horizontal, cell(col, 4).code);
            EXPECT_EQ(c.horizontal, cell(col, 7).code);
            EXPECT_EQ(' ', cell(col, 5).code);
            EXPECT_EQ(7, cell(col, 5).attr);
        }
        for (int row = 5; row <= 6; ++row) {
            EXPECT_EQ(c.vertical, cell(2, row).code);
            EXPECT_EQ(c.vertical, cell(7, row).code);
            EXPECT_EQ(2, cell(7, row).attr);
            // The frame codes of styles 1 and 2 lie in the range of CP932 lead bytes, so they must
            // be stored as single cells and not be joined with a neighbour.
            EXPECT_EQ(CellHalf::Single, cell(2, row).half);
        }
        EXPECT_EQ(' ', cell(9, 5).code);    // blanked two columns past the frame
        EXPECT_EQ(0xA5, cell(10, 5).code);  // and no further
        EXPECT_EQ(0xA5, cell(3, 8).code);
        EXPECT_EQ(0xA5, cell(1, 5).code);
    }
    // A box whose blanking reaches past the screen's edge stays on the screen.
    screen.DrawBox(2, 2, 78, 23, 2, 2);
    EXPECT_EQ(0x9C, cell(1, 1).code);
    EXPECT_EQ(0x9D, cell(80, 1).code);
    EXPECT_EQ(0x9E, cell(1, 25).code);
    EXPECT_EQ(0x9F, cell(80, 25).code);
}

TEST_F(MentakScreen, RegionsScrollAndComeBackPartByPart) {
    for (int row = 1; row <= 4; ++row)
        screen.WriteAt(1, row, 7, std::string(1, static_cast<char>('0' + row)));
    // Row 2 gets an attribute of its own, to show that scrolling moves attributes with the
    // characters. The rows go from 1 2 3 4 to 2 3 4 blank, then to blank 2 3 4.
    screen.WriteAt(1, 2, 16, "2");
    screen.SaveRegion(1, 1, 2, 4);
    screen.ScrollRegionUp(1, 1, 2, 4);
    EXPECT_EQ('2', cell(1, 1).code);
    EXPECT_EQ('4', cell(1, 3).code);
    EXPECT_EQ(' ', cell(1, 4).code);
    screen.ScrollRegionDown(1, 1, 2, 4);
    EXPECT_EQ(' ', cell(1, 1).code);
    EXPECT_EQ('2', cell(1, 2).code);
    EXPECT_EQ(0x26, cell(1, 2).attr);
    // Characters come back without the attributes, and the other way round.
    screen.WriteAt(1, 1, 3, "x");
    screen.RestoreRegion(1, 1, 2, 4, RegionPart::Characters);
    EXPECT_EQ('1', cell(1, 1).code);
    EXPECT_EQ(3, cell(1, 1).attr);
    screen.RestoreRegion(1, 1, 2, 4, RegionPart::Attributes);
    EXPECT_EQ(7, cell(1, 1).attr);
    // A region beyond the screen is clipped.
    screen.SaveRegion(70, 20, 200, 40);
    screen.ScrollRegionUp(70, 20, 200, 40);
    screen.RestoreRegion(70, 20, 200, 40);
}

TEST_F(MentakScreen, KeysWithoutACharacterReadAsZeroThenScan) {
    // A key without a character takes two reads, 0 and then its scan code, so {ROLLUP} gives 0 and
    // 0x36. {x00} is read only once below, which leaves its second half waiting for FlushKeys.
    platform::setKeyScript("a{ROLLUP}{ESC}{RET}{x00}");
    EXPECT_EQ('a', screen.ReadKey());
    EXPECT_EQ(0, screen.ReadKey());
    EXPECT_EQ(0x36, screen.ReadKey());
    EXPECT_EQ(0x1B, screen.ReadKey());
    EXPECT_EQ(0x0D, screen.ReadKey());
    // FlushKeys drops a scan code still waiting.
    EXPECT_EQ(0, screen.ReadKey());
    screen.FlushKeys();
    platform::setKeyScript("b");
    EXPECT_EQ('b', screen.ReadKey());
}
