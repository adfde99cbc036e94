/*
 * Checks the text screen by driving its free functions on a headless machine and comparing the
 * character cells, cursor and key bytes that result. Calls go through a TextScreen, while most
 * results are read straight from the machine's text memory, so both the bookkeeping and the
 * visible picture are tested. The machine is reached through a global accessor and outlives a
 * single test, so the fixture resets its text, keys and cursor before each one. Window tests start
 * from a full page of two-byte characters, snapshot it, and require closing a window to bring back
 * exactly that snapshot. Positions passed in and read through cell() and codes() count from 1,
 * whereas CursorColumn(), CursorRow() and the raw cell arrays count from 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "MachineView.h"
#include "graphics/GraphicsLayer.h"
#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"
#include "platform/machine/private/Headless.h"
#include "screen/TextScreen.h"

using namespace ploxen;

namespace {

using platform::Cell;
using platform::CellHalf;

using view::cell;
using view::codes;
using view::sjis;

// Base fixture giving each test a blank screen, default attribute and cursor, empty key
// definitions and no pending keys. The graphics member must be declared before the screen, because
// the screen is constructed from it and members are built in declaration order.
class TextScreenTest : public ::testing::Test {
  protected:
    graphics::ProgramGraphics graphics;
    TextScreen screen{graphics};

    void SetUp() override {
        // The text is cleared directly in the machine, so the reset does not depend on the
        // clearing functions under test.
        platform::machine().text.clear();
        InitScreen(screen);
        // Restoring puts saved definitions back into the keys, so it has to come before the loop
        // that empties them; the other way round, old definitions could reappear.
        if (EditKeysRedefined(screen)) RestoreEditKeys(screen);
        for (int key = kKeyRollUp; key <= kKeyDown; ++key) WriteKeyDefs(screen, key, "");
        platform::setKeyScript("");
    }
    // Fills a row with single-cell characters in the default attribute 7, bypassing the cursor and
    // the scroll logic. Tests use it as a visible background, so that a written blank differs from
    // an untouched cell.
    void fillRow(int row, char c) {
        for (int col = 1; col <= 80; ++col) cell(col, row) = Cell{static_cast<uint8_t>(c)};
    }
};

// Out-of-range positions are pulled to the nearest edge on each axis separately: (-5, 12) gives
// column index 0 but keeps row index 11. Both 0 and 1 lead to index 0. The machine's own cursor
// must agree with the screen's record.
TEST_F(TextScreenTest, LocateClampsToTheGrid) {
    struct Case {
        int column, row, wantColumn, wantRow;
    } cases[] = {
        {0, 0, 0, 0},     {100, 30, 79, 24}, {-5, 12, 0, 11},
        {80, 25, 79, 24}, {1, 1, 0, 0},      {40, 0, 39, 0},
    };
    for (const Case& c : cases) {
        Locate(screen, c.column, c.row);
        EXPECT_EQ(CursorColumn(screen), c.wantColumn) << c.column << "," << c.row;
        EXPECT_EQ(CursorRow(screen), c.wantRow) << c.column << "," << c.row;
        EXPECT_EQ(platform::machine().cursor.column, c.wantColumn);
        EXPECT_EQ(platform::machine().cursor.row, c.wantRow);
    }
}

TEST_F(TextScreenTest, TextWrapsAtTheRowEndInTheCurrentAttribute) {
    SetAttr(screen, attr::Cyan | attr::Underline);
    Locate(screen, 78, 3);
    // Columns 78 to 80 take "abc" and 'd' opens row 4. The cursor then stands on column 2 of row
    // 4, which reads back as indexes 1 and 3.
    PutText(screen, "abcd");
    EXPECT_EQ(codes(78, 3, 3), "abc");
    EXPECT_EQ(cell(1, 4).code, 'd');
    EXPECT_EQ(cell(1, 4).attr, attr::Cyan | attr::Underline);
    EXPECT_EQ(CursorColumn(screen), 1);
    EXPECT_EQ(CursorRow(screen), 3);
}

TEST_F(TextScreenTest, FullWidthCharacterNeverStraddlesTheRowEnd) {
    const std::string a = sjis("あ");
    // Only one cell is left in the row, and a two-byte character needs two neighbouring cells, so
    // both halves go to row 6. The halves are marked Left and Right, which lets later drawing
    // recognise a cut character.
    Locate(screen, 80, 5);
    PutText(screen, a.c_str());
    EXPECT_EQ(cell(80, 5).code, 0x20) << "column 80 is left as it was";
    EXPECT_EQ(cell(1, 6), (Cell{static_cast<uint8_t>(a[0]), CellHalf::Left, 7}));
    EXPECT_EQ(cell(2, 6), (Cell{static_cast<uint8_t>(a[1]), CellHalf::Right, 7}));
    EXPECT_EQ(CursorColumn(screen), 2);
    EXPECT_EQ(CursorRow(screen), 5);
}

// Combines the two rules: the character does not fit in column 80, and there is no row below, so
// the screen scrolls before either half is written. Column 80 keeps its 'z', which is why row 24
// still ends in one.
TEST_F(TextScreenTest, FullWidthCharacterOnTheLastColumnOfTheLastRowScrollsFirst) {
    const std::string a = sjis("い");
    fillRow(25, 'z');
    cell(1, 2).code = 'q';
    Locate(screen, 80, 25);
    PutText(screen, a.c_str());
    EXPECT_EQ(cell(1, 1).code, 'q') << "row 2 moved up";
    EXPECT_EQ(codes(3, 24, 78), std::string(78, 'z')) << "the last row moved up";
    EXPECT_EQ(codes(1, 25, 2), a);
    EXPECT_EQ(cell(1, 25).half, CellHalf::Left);
    EXPECT_EQ(codes(3, 25, 78), std::string(78, ' '));
}

// Writing the bottom right cell leaves the scroll pending, so a full screen can be drawn without
// losing its top row. The cursor meanwhile reports that same cell, and the next character triggers
// the scroll before it is placed.
TEST_F(TextScreenTest, LastCellOfTheScreenScrollsOnlyWhenMoreTextComes) {
    cell(5, 2).code = 'q';
    Locate(screen, 80, 25);
    PutChar(screen, 'x');
    EXPECT_EQ(cell(80, 25).code, 'x');
    EXPECT_EQ(cell(5, 2).code, 'q') << "no scroll yet";
    EXPECT_EQ(CursorColumn(screen), 79);
    EXPECT_EQ(CursorRow(screen), 24);

    PutChar(screen, 'y');
    EXPECT_EQ(cell(5, 1).code, 'q') << "scrolled one row";
    EXPECT_EQ(cell(80, 24).code, 'x');
    EXPECT_EQ(cell(1, 25).code, 'y');
    EXPECT_EQ(CursorColumn(screen), 1);

    // A Locate in between cancels the scroll.
    Locate(screen, 80, 25);
    PutChar(screen, 'a');
    Locate(screen, 80, 25);
    // With the pending scroll dropped, 'b' overwrites 'a' in place and the 'q' stays in row 1. If
    // Locate kept the scroll pending, the 'q' would be pushed off the top.
    PutChar(screen, 'b');
    EXPECT_EQ(cell(80, 25).code, 'b');
    EXPECT_EQ(cell(5, 1).code, 'q');
}

// A tab writes blanks up to the next stop, the stops being columns 9, 17 and so on; from column 8
// that is a single blank. Backspace and carriage return only move the cursor, and backspace stops
// at column 1.
TEST_F(TextScreenTest, ControlBytes) {
    struct Case {
        const char* name;
        int startColumn;
        std::string bytes;
        int wantColumn;  // counted from 1
        // A range of 0 to 0 matches no column, so such a case demands that the whole row keeps its
        // '#'.
        int blanksFrom;  // cells of row 3 that become blanks, [from, to)
        int blanksTo;
    } cases[] = {
        {"tab at column 1", 1, "\t", 9, 1, 9},          {"tab at column 8", 8, "\t", 9, 8, 9},
        {"tab at column 9", 9, "\t", 17, 9, 17},        {"backspace at column 1", 1, "\b", 1, 0, 0},
        {"backspace erases nothing", 5, "\b", 4, 0, 0}, {"0x0B and 0x0C", 5, "\x0B\x0C", 5, 0, 0},
        {"carriage return", 30, "\r", 1, 0, 0},         {"bell", 6, "\a", 6, 0, 0},
    };
    for (const Case& c : cases) {
        // The row is refilled for each case, since blanks left by an earlier tab would otherwise
        // fail the next comparison.
        fillRow(3, '#');
        Locate(screen, c.startColumn, 3);
        for (char b : c.bytes) PutChar(screen, static_cast<unsigned char>(b));
        EXPECT_EQ(CursorColumn(screen) + 1, c.wantColumn) << c.name;
        EXPECT_EQ(CursorRow(screen), 2) << c.name;
        for (int col = 1; col <= 80; ++col) {
            const char want = col >= c.blanksFrom && col < c.blanksTo ? ' ' : '#';
            EXPECT_EQ(cell(col, 3).code, want) << c.name << " column " << col;
        }
    }
}

TEST_F(TextScreenTest, BellBeepsWithoutWriting) {
    // The count is compared with its earlier value because it belongs to the platform and may
    // already include beeps from other tests.
    const int before = platform::beepCount();
    Locate(screen, 10, 10);
    PutChar(screen, 0x07);
    EXPECT_EQ(platform::beepCount(), before + 1);
    EXPECT_EQ(cell(10, 10).code, ' ');
}

// A line feed also returns to the first column. On row 25 it scrolls and the cursor stays on the
// last row; from row 10 it only moves down, to row index 10.
TEST_F(TextScreenTest, LineFeedOnTheLastRowScrolls) {
    fillRow(25, 'w');
    Locate(screen, 40, 25);
    PutChar(screen, '\n');
    EXPECT_EQ(codes(1, 24, 80), std::string(80, 'w'));
    EXPECT_EQ(codes(1, 25, 80), std::string(80, ' '));
    EXPECT_EQ(CursorColumn(screen), 0);
    EXPECT_EQ(CursorRow(screen), 24);

    Locate(screen, 40, 10);
    PutChar(screen, '\n');
    EXPECT_EQ(CursorColumn(screen), 0);
    EXPECT_EQ(CursorRow(screen), 10);
}

// The screen remembers the full code, while a cell stores just its low byte without bit 3. So 0x0E
// reads back as 0x0E but is shown as 6, and 0x800 | 7 is shown as 7.
TEST_F(TextScreenTest, GetAttrGivesTheCodeBackAndCellsShowItsVisibleBits) {
    struct Case {
        int set, got;
        uint8_t shown;
    } cases[] = {
        {0x26, 0x26, 0x26},        {8, 8, 0},       {0, 0, 0}, {2, 2, 2}, {0xF5, 0xF5, 0xF5},
        {0x800 | 7, 0x800 | 7, 7}, {0x0E, 0x0E, 6},
    };
    for (const Case& c : cases) {
        SetAttr(screen, c.set);
        EXPECT_EQ(GetAttr(screen), c.got) << c.set;
        Locate(screen, 1, 1);
        PutChar(screen, 'a');
        EXPECT_EQ(cell(1, 1).attr, c.shown) << c.set;
    }
}

// HiddenBlinking looks the same as Hidden on the machine, so the mode has to be remembered by the
// screen; reading it back from the machine would lose the difference.
TEST_F(TextScreenTest, CursorModes) {
    struct Case {
        CursorMode mode;
        platform::CursorMode shown;
    } cases[] = {
        {CursorMode::Hidden, platform::CursorMode::Hidden},
        {CursorMode::Blinking, platform::CursorMode::Blinking},
        {CursorMode::Steady, platform::CursorMode::Steady},
        {CursorMode::HiddenBlinking, platform::CursorMode::Hidden},
    };
    for (const Case& c : cases) {
        SetCursorMode(screen, c.mode);
        EXPECT_EQ(GetCursorMode(screen), c.mode);
        EXPECT_EQ(platform::machine().cursor.mode, c.shown) << static_cast<int>(c.mode);
    }
}

TEST_F(TextScreenTest, TermScreenPutsBackWhatInitScreenFound) {
    SetCursorMode(screen, CursorMode::Hidden);
    SetAttr(screen, 5);
    SetKeyLine(screen, 1);
    // This second InitScreen is the one under test: it records attribute 5, the hidden cursor and
    // the shown key line, then sets its own defaults. The values changed afterwards must not leak
    // into what TermScreen restores.
    InitScreen(screen);
    EXPECT_EQ(GetAttr(screen), 7);
    EXPECT_EQ(GetCursorMode(screen), CursorMode::Blinking);
    SetKeyLine(screen, 0);
    SetCursorMode(screen, CursorMode::Steady);
    SetAttr(screen, 2);
    TermScreen(screen);
    EXPECT_EQ(GetCursorMode(screen), CursorMode::Hidden);
    EXPECT_EQ(GetAttr(screen), 5);
    EXPECT_TRUE(screen.keyLineShown);
}

// The return value is the number of characters written, and the text starts at the given column
// and row. PrintAtAttr changes the current attribute lastingly, not just for its own text.
TEST_F(TextScreenTest, PrintAtFormatsIntoItsBuffer) {
    EXPECT_EQ(PrintAtAttr(screen, 3, 2, attr::Yellow, "%d-%s", 42, "ab"), 5);
    EXPECT_EQ(codes(3, 2, 5), "42-ab");
    EXPECT_EQ(cell(3, 2).attr, attr::Yellow);
    EXPECT_EQ(GetAttr(screen), attr::Yellow) << "the attribute stays current";

    // More than the buffer holds: 511 characters are written, no more.
    fillRow(8, '#');
    // The format pads on the left, so the 'x' would be character 600 and is cut off; what arrives
    // is 511 blanks. The row of '#' beneath shows exactly where they end.
    EXPECT_EQ(PrintAt(screen, 1, 2, "%600s", "x"), 511);
    EXPECT_EQ(CursorRow(screen), 7);
    EXPECT_EQ(CursorColumn(screen), 31);  // 511 = 6 * 80 + 31 from row 2
    EXPECT_EQ(cell(31, 8).code, ' ');
    EXPECT_EQ(cell(32, 8).code, '#');
}

TEST_F(TextScreenTest, PutRealAndPutSpaces) {
    Locate(screen, 1, 1);
    // Width 8 and 4 decimals: "-3.2500" has 7 characters, so one leading blank fills the field.
    PutReal(screen, -3.25, 8, 4);
    EXPECT_EQ(codes(1, 1, 8), " -3.2500");
    fillRow(2, '#');
    // Zero and negative counts write nothing and leave the cursor on column 5, which is where the
    // three blanks below then start.
    for (int count : {0, -3}) {
        Locate(screen, 5, 2);
        PutSpaces(screen, count);
        EXPECT_EQ(CursorColumn(screen), 4);
    }
    PutSpaces(screen, 3);
    EXPECT_EQ(codes(4, 2, 5), "#   #");
}

TEST_F(TextScreenTest, ClearingAreas) {
    for (int row = 1; row <= 25; ++row) fillRow(row, '#');
    SetAttr(screen, attr::Green);
    // The corners are given as left, top, right, bottom and are inclusive, so columns 3 to 5 of
    // rows 2 to 4 are blanked and row 5 is kept. Cleared cells take the current attribute.
    ClearRect(screen, 3, 2, 5, 4);
    EXPECT_EQ(codes(1, 2, 7), "##   ##");
    EXPECT_EQ(codes(1, 4, 7), "##   ##");
    EXPECT_EQ(codes(1, 5, 7), "#######");
    EXPECT_EQ(cell(4, 3).attr, attr::Green);

    ClearToLineEnd(screen, 78, 10);
    EXPECT_EQ(codes(76, 10, 5), "##   ");
    EXPECT_EQ(codes(76, 11, 5), "#####");

    Locate(screen, 20, 20);
    // Console text has its own position, separate from Locate: the 'x' lands in the first column,
    // not at column 20, and the output cursor follows it to index 1. Clearing resets the console
    // position but not the output cursor.
    ConsolePutText(screen, "x");  // moves the console cursor off its top left
    ClearDisplay(screen, ClearArea::TextWindow);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(codes(1, row, 80), std::string(80, ' '));
    EXPECT_EQ(CursorColumn(screen), 1) << "the output cursor stays where the console text left it";
    EXPECT_EQ(screen.consoleColumn, 0);
    EXPECT_EQ(screen.consoleRow, 0);
}

TEST_F(TextScreenTest, ClearDisplayGraphicsLeavesText) {
    // The graphics layer must be running before a plot can be checked, hence the ASSERT: going on
    // after a failed init would make the pixel checks meaningless.
    ASSERT_EQ(graphics.init(0), 1);
    graphics.plot(10, 10, 5);
    Locate(screen, 1, 1);
    PutText(screen, "keep");
    ClearDisplay(screen, ClearArea::Graphics);
    EXPECT_EQ(platform::machine().graphics.pixel[10][10], 0);
    EXPECT_EQ(codes(1, 1, 4), "keep");
    // The dot is drawn again because the first clear already removed it, and without it the check
    // after Both could not show that graphics are cleared.
    graphics.plot(10, 10, 5);
    ClearDisplay(screen, ClearArea::Both);
    EXPECT_EQ(platform::machine().graphics.pixel[10][10], 0);
    EXPECT_EQ(codes(1, 1, 4), "    ");
    graphics.end();
}

TEST_F(TextScreenTest, SetAttrRectChangesOnlyAttributes) {
    fillRow(7, 'k');
    // The rectangle is inclusive on both sides, so columns 10 to 12 change while 9 and 13 keep
    // attribute 7. The call also makes its attribute the current one.
    SetAttrRect(screen, 10, 7, 12, 7, attr::YellowReverse);
    EXPECT_EQ(codes(9, 7, 5), "kkkkk");
    EXPECT_EQ(cell(9, 7).attr, 7);
    EXPECT_EQ(cell(10, 7).attr, attr::YellowReverse);
    EXPECT_EQ(cell(12, 7).attr, attr::YellowReverse);
    EXPECT_EQ(cell(13, 7).attr, 7);

    SetAttrRect(screen, 12, 7, 10, 7, attr::Red);  // left > right: nothing but the attribute
    EXPECT_EQ(cell(11, 7).attr, attr::YellowReverse);
    EXPECT_EQ(GetAttr(screen), attr::Red);
}

TEST_F(TextScreenTest, ConsoleTextScrollsInsideTheTextWindow) {
    ClearDisplay(screen, ClearArea::TextWindow);
    ConsolePutText(screen, "one\r\ntwo");
    EXPECT_EQ(codes(1, 1, 3), "one");
    EXPECT_EQ(codes(1, 2, 3), "two");
    EXPECT_EQ(CursorColumn(screen), 3);
    EXPECT_EQ(CursorRow(screen), 1);
    // "two" ends on row 2, so 23 line feeds bring the cursor to row 25 and the 24th scrolls,
    // lifting "two" into row 1.
    for (int i = 0; i < 24; ++i) ConsolePutText(screen, "\n");
    EXPECT_EQ(codes(1, 1, 3), "two") << "scrolled up by one";
}

// A horizontal line looks at what each cell already holds. Over a vertical bar it draws a tee at
// its ends and a cross in between, elsewhere the plain line. Style 0 gives the same double line as
// style 2.
TEST_F(TextScreenTest, HorizontalLineJoints) {
    struct Case {
        int style;
        uint8_t plain, leftEnd, inner, rightEnd;
    } cases[] = {
        {1, line::Horizontal, line::TeeRight, line::Cross, line::TeeLeft},
        {2, line::DoubleHorizontal, line::DoubleTeeRight, line::DoubleCross, line::DoubleTeeLeft},
        {0, line::DoubleHorizontal, line::DoubleTeeRight, line::DoubleCross, line::DoubleTeeLeft},
    };
    for (const Case& c : cases) {
        // Clearing removes the joints of the previous case, so each style meets plain vertical
        // bars.
        platform::machine().text.clear();
        for (int col : {10, 15, 20}) cell(col, 5).code = line::Vertical;
        SetAttr(screen, attr::Red);
        DrawHLine(screen, 5, 10, 20, c.style);
        EXPECT_EQ(cell(10, 5).code, c.leftEnd) << c.style;
        EXPECT_EQ(cell(15, 5).code, c.inner) << c.style;
        EXPECT_EQ(cell(20, 5).code, c.rightEnd) << c.style;
        EXPECT_EQ(cell(11, 5).code, c.plain) << c.style;
        EXPECT_EQ(cell(9, 5).code, ' ');
        EXPECT_EQ(cell(21, 5).code, ' ');
        EXPECT_EQ(cell(12, 5).attr, attr::Red);
    }
}

// The joint depends on where the vertical line meets the other: its top end gives a tee down, its
// bottom end a tee up, anything between a cross. Only the crossing keeps the double form; the
// bottom end on a double line is an ordinary TeeUp.
TEST_F(TextScreenTest, VerticalLineJoints) {
    DrawHLine(screen, 3, 1, 80, 1);   // top end on ─
    DrawHLine(screen, 6, 1, 80, 2);   // crossing ═
    DrawHLine(screen, 8, 1, 80, 1);   // crossing ─
    DrawHLine(screen, 10, 1, 80, 2);  // bottom end on ═
    DrawVLine(screen, 30, 3, 10);
    EXPECT_EQ(cell(30, 3).code, line::TeeDown);
    EXPECT_EQ(cell(30, 4).code, line::Vertical);
    EXPECT_EQ(cell(30, 6).code, line::DoubleCross);
    EXPECT_EQ(cell(30, 8).code, line::Cross);
    EXPECT_EQ(cell(30, 10).code, line::TeeUp);

    // The lead byte of a two-byte character is not a line, whatever its code.
    cell(40, 12) = Cell{line::Horizontal, CellHalf::Left, 7};
    DrawVLine(screen, 40, 12, 12);
    EXPECT_EQ(cell(40, 12).code, line::Vertical);
}

TEST_F(TextScreenTest, Frames) {
    EXPECT_EQ(DrawFrame(screen, 2, 4, 79, 22, 2), 0);
    EXPECT_EQ(cell(2, 4).code, line::RoundTopLeft);
    EXPECT_EQ(cell(79, 4).code, line::RoundTopRight);
    EXPECT_EQ(cell(2, 22).code, line::RoundBottomLeft);
    EXPECT_EQ(cell(79, 22).code, line::RoundBottomRight);
    EXPECT_EQ(cell(3, 4).code, line::Horizontal);
    EXPECT_EQ(cell(78, 22).code, line::Horizontal);
    EXPECT_EQ(cell(2, 5).code, line::Vertical);
    EXPECT_EQ(cell(79, 21).code, line::Vertical);
    EXPECT_EQ(cell(40, 10).code, ' ');

    platform::machine().text.clear();
    // A frame needs at least one column and one row between its edges. Columns 5 to 6, or rows 5
    // to 6, leave none, so the call returns -1 and must not have drawn anything.
    EXPECT_EQ(DrawFrame(screen, 5, 5, 6, 9, 0), -1);
    EXPECT_EQ(DrawFrame(screen, 5, 5, 9, 6, 0), -1);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(codes(1, row, 80), std::string(80, ' '));

    // A frame drawn across another meets its lines with joints.
    EXPECT_EQ(DrawFrame(screen, 10, 5, 30, 15, 0), 0);
    EXPECT_EQ(cell(10, 5).code, line::TopLeft);
    EXPECT_EQ(DrawFrame(screen, 20, 10, 40, 20, 0), 0);
    EXPECT_EQ(cell(30, 10).code, line::Cross) << "top edge across the right edge";
    EXPECT_EQ(cell(20, 15).code, line::Cross) << "left edge across the bottom edge";
    EXPECT_EQ(cell(30, 20).code, line::Horizontal);
    // Corners are placed outright, and the top edge runs only between them, from column 30 to 44.
    // It therefore begins on the first frame's right edge, giving a tee, and crosses the second
    // frame's right edge at column 40.
    EXPECT_EQ(DrawFrame(screen, 29, 12, 45, 14, 0), 0);
    EXPECT_EQ(cell(30, 12).code, line::TeeRight) << "the top edge begins on │";
    EXPECT_EQ(cell(40, 12).code, line::Cross);
    EXPECT_EQ(cell(29, 12).code, line::TopLeft) << "corners replace what was there";
    // The side edges start at row 5, just under the corners, which is the top edge of the first
    // frame; hence tees and not crosses there.
    EXPECT_EQ(DrawFrame(screen, 12, 4, 18, 8, 0), 0);
    EXPECT_EQ(cell(12, 5).code, line::TeeDown) << "the left edge begins on ─";
    EXPECT_EQ(cell(18, 5).code, line::TeeDown);
}

// A line of full-width characters under every window position: each edge cuts a
// character at odd columns and falls between two at even ones.
class WindowTest : public TextScreenTest {
  protected:
    void SetUp() override {
        TextScreenTest::SetUp();
        const std::string kana = sjis(
            "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ"
            "まみむめもやゆよらりるれろわをん");
        for (int row = 1; row <= 25; ++row) {
            // Attributes vary from row to row and are never 0, so a cell restored from the wrong
            // row, or with the wrong colour, is noticed.
            SetAttr(screen, row % 8 == 0 ? 0x45 : row % 8);
            Locate(screen, 1, row);
            // Even rows start one character (two bytes) later, so neighbouring rows differ in text
            // too. Each row takes 80 bytes, that is 40 whole characters, and fills the row
            // exactly.
            PutText(screen, kana.substr(row % 2 ? 0 : 2, 80).c_str());
        }
        before_ = platform::machine().text;
    }
    // Compares whole cells, so the character code, its half marking and its attribute must all
    // match the snapshot.
    bool unchanged() const {
        for (int r = 0; r < platform::kRows; ++r)
            for (int c = 0; c < platform::kColumns; ++c)
                if (!(platform::machine().text.cell[r][c] == before_.cell[r][c])) return false;
        return true;
    }
    // A copy of the text memory made at the end of SetUp, indexed from 0: cell(10, 1) corresponds
    // to before_.cell[0][9].
    platform::TextMemory before_;
};

// The cases cover left and right edges on both odd and even columns, windows touching the screen
// borders, and a shadow whose extra row would fall below row 25. A restore that is one column
// short or reaches past the screen would show up here.
TEST_F(WindowTest, ClosingPutsBackEveryCellByteForByte) {
    struct Case {
        int left, top, right, bottom, flags;
    } cases[] = {
        {10, 5, 30, 12, 0},
        {11, 5, 31, 12, 0},
        {11, 6, 30, 12, kWindowShadow},
        {1, 1, 80, 25, 0},
        {2, 3, 79, 24, 9},
        {1, 10, 5, 12, kWindowNoFrame},
        {76, 10, 80, 14, 8},
        {33, 20, 47, 25, kWindowShadow | kWindowNoLines},
    };
    for (const Case& c : cases) {
        TextWindow w;
        ASSERT_EQ(OpenWindow(screen, w, c.left, c.top, c.right, c.bottom, c.flags, 7, 2, 0), 0);
        // Guards against an empty success: if opening drew nothing, the comparison after closing
        // would prove nothing.
        EXPECT_FALSE(unchanged()) << c.left << "," << c.top;
        EXPECT_EQ(CloseWindow(screen, w), 0);
        EXPECT_TRUE(unchanged()) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
        EXPECT_TRUE(w.saved.empty());
        EXPECT_EQ(CloseWindow(screen, w), 0) << "a closed record holds nothing to put back";
        EXPECT_TRUE(unchanged());
    }
}

// The inner window saves cells that already show part of the outer one. Closing the outer first
// would let the inner put that part back afterwards, so windows have to be closed last opened,
// first closed.
TEST_F(WindowTest, NestedWindowsCloseInReverseOrder) {
    TextWindow outer, inner;
    ASSERT_EQ(OpenWindow(screen, outer, 5, 3, 50, 20, kWindowShadow, 7, 2, 0), 0);
    ASSERT_EQ(OpenWindow(screen, inner, 21, 8, 70, 22, kWindowRounded, 5, 6), 0);
    EXPECT_EQ(cell(21, 8).code, line::RoundTopLeft);
    CloseWindow(screen, inner);
    CloseWindow(screen, outer);
    EXPECT_TRUE(unchanged());
}

TEST_F(WindowTest, NoHalfCharacterStaysAtTheEdges) {
    // Row 1 has characters at columns 1-2, 3-4, ...: column 11 begins one, 10 ends one.
    TextWindow w;
    // Columns 12 and 21 each cut a character in two. The halves left outside, in columns 11 and
    // 22, turn into single blanks, because half of a two-byte character cannot stand alone.
    ASSERT_EQ(OpenWindow(screen, w, 12, 1, 21, 3, kWindowNoFrame, 7), 0);
    EXPECT_EQ(cell(11, 1).code, ' ') << "its right half was in the window";
    EXPECT_EQ(cell(11, 1).half, CellHalf::Single);
    EXPECT_EQ(cell(22, 1).code, ' ') << "its left half was in the window";
    EXPECT_EQ(cell(22, 1).half, CellHalf::Single);
    EXPECT_EQ(cell(10, 1), before_.cell[0][9])
        << "only the cell just left of the window is blanked";
    EXPECT_EQ(cell(23, 1), before_.cell[0][22]);
    // The blanked neighbours lie outside the window itself, so the saved area has to include them
    // for this restore to succeed.
    CloseWindow(screen, w);
    EXPECT_TRUE(unchanged());

    // The edge falls between two characters: the one just left of the window
    // loses its right half all the same, the one just right of it is kept.
    ASSERT_EQ(OpenWindow(screen, w, 11, 1, 22, 3, kWindowNoFrame, 7), 0);
    EXPECT_EQ(cell(10, 1).code, ' ');
    EXPECT_EQ(cell(10, 1).half, CellHalf::Single);
    EXPECT_EQ(cell(23, 1), before_.cell[0][22]);
    CloseWindow(screen, w);
    EXPECT_TRUE(unchanged());
}

TEST_F(WindowTest, FrameBodyAndShadowAttributes) {
    SetAttr(screen, attr::White);
    TextWindow w;
    // The attributes are given in the order body, frame, shadow. The outer rectangle grows by one
    // column and one row for the shadow, to 21 and 10, while the inner one shrinks by the frame to
    // 11-19 and 6-8.
    ASSERT_EQ(OpenWindow(screen, w, 10, 5, 20, 9, kWindowShadow, attr::Cyan, attr::Red, attr::Blue),
              0);
    EXPECT_EQ(w.left, 10);
    EXPECT_EQ(w.right, 21) << "the outer rectangle holds the shadow";
    EXPECT_EQ(w.bottom, 10);
    EXPECT_EQ(w.innerLeft, 11);
    EXPECT_EQ(w.innerRight, 19);
    EXPECT_EQ(w.innerTop, 6);
    EXPECT_EQ(w.innerBottom, 8);
    EXPECT_EQ(cell(10, 5), (Cell{line::TopLeft, CellHalf::Single, attr::Red}));
    EXPECT_EQ(cell(15, 9), (Cell{line::Horizontal, CellHalf::Single, attr::Red}));
    EXPECT_EQ(cell(20, 7), (Cell{line::Vertical, CellHalf::Single, attr::Red}));
    EXPECT_EQ(cell(15, 7), (Cell{' ', CellHalf::Single, attr::Cyan}));
    // Opening leaves the frame attribute current, so a caller that writes into the body has to set
    // its own attribute first.
    EXPECT_EQ(GetAttr(screen), attr::Red);
    // The shadow keeps its characters and takes the shadow attribute.
    EXPECT_EQ(cell(21, 6).code, before_.cell[5][20].code);
    EXPECT_EQ(cell(21, 6).attr, attr::Blue);
    EXPECT_EQ(cell(15, 10).code, before_.cell[9][14].code);
    EXPECT_EQ(cell(15, 10).attr, attr::Blue);
    EXPECT_EQ(cell(21, 5), before_.cell[4][20]) << "the shadow starts one row down";
    EXPECT_EQ(cell(10, 10), before_.cell[9][9]) << "and one column right";
    CloseWindow(screen, w);

    // Without lines the frame still takes up its cells, as blanks in the frame attribute, and the
    // request for rounded corners has no effect.
    ASSERT_EQ(
        OpenWindow(screen, w, 10, 5, 20, 9, kWindowNoLines | kWindowRounded, attr::Cyan, attr::Red),
        0);
    EXPECT_EQ(cell(10, 5), (Cell{' ', CellHalf::Single, attr::Red}));
    EXPECT_EQ(cell(11, 6), (Cell{' ', CellHalf::Single, attr::Cyan}));
    CloseWindow(screen, w);

    // With no frame there is no frame attribute to pass, so the second value is taken as the
    // shadow attribute. The inner rectangle is then the full window, 10 to 20 and 5 to 9.
    ASSERT_EQ(OpenWindow(screen, w, 10, 5, 20, 9, kWindowNoFrame | kWindowShadow, attr::Green,
                         attr::Blue),
              0);
    EXPECT_EQ(cell(10, 5), (Cell{' ', CellHalf::Single, attr::Green}));
    EXPECT_EQ(cell(21, 6).attr, attr::Blue);
    EXPECT_EQ(w.innerLeft, 10);
    EXPECT_EQ(w.innerBottom, 9);
    CloseWindow(screen, w);
    EXPECT_TRUE(unchanged());
}

// Two columns leave no room inside a frame, so nothing is drawn, yet the call returns 0 and the
// record holds saved cells. The return value alone does not tell the caller that a window is
// visible.
TEST_F(WindowTest, SmallWindowIsSavedButNotDrawn) {
    TextWindow w;
    EXPECT_EQ(OpenWindow(screen, w, 10, 5, 11, 9, 0, 7, 2), 0);
    EXPECT_TRUE(unchanged());
    EXPECT_FALSE(w.saved.empty());
    CloseWindow(screen, w);
    EXPECT_TRUE(unchanged());
}

TEST_F(TextScreenTest, WindowTitlePositions) {
    TextWindow w;
    // The frame spans columns 16 to 39, leaving 22 cells for a title, columns 17 to 38. Centred,
    // 14 bytes start at 17 + (22 - 14) / 2 = 21; right-aligned, 5 bytes start at 34; a longer
    // title is cut to 22.
    ASSERT_EQ(OpenWindow(screen, w, 16, 3, 39, 10, 0, 7, 2), 0);
    struct Case {
        int bottom, alignment;
        const char* text;
        int column, row;
        std::string shown;
    } cases[] = {
        {0, 0, "fourteen bytes", 21, 3, "fourteen bytes"},
        {0, -1, "left", 17, 3, "left"},
        {1, 1, "right", 34, 10, "right"},
        {0, -1, "a title much longer than the window", 17, 3, "a title much longer th"},
    };
    for (const Case& c : cases) {
        // Redrawing the frame wipes the previous title, so the cell before each new one can be
        // checked for a line or corner.
        DrawFrame(screen, 16, 3, 39, 10, 0);
        WindowTitle(screen, w, c.bottom, c.alignment, attr::Yellow, c.text);
        EXPECT_EQ(codes(c.column, c.row, c.shown.size()), c.shown) << c.text;
        EXPECT_EQ(cell(c.column - 1, c.row).code, c.column == 17 ? line::TopLeft : line::Horizontal)
            << c.text;
        EXPECT_EQ(cell(c.column, c.row).attr, attr::Yellow);
        EXPECT_EQ(GetAttr(screen), attr::Yellow);
    }
    CloseWindow(screen, w);
}

TEST_F(TextScreenTest, WindowTitleNeverCutsATwoByteCharacter) {
    TextWindow w;
    ASSERT_EQ(OpenWindow(screen, w, 10, 3, 15, 6, 0, 7, 2), 0);  // room for 4 bytes
    const std::string title = sjis("aあいう");                   // 1 + 2 + 2 + 2 bytes
    // 'a' and the first character take 3 of the 4 bytes. The next would need 5, so it is dropped
    // whole and the last cell keeps its frame line.
    WindowTitle(screen, w, 0, -1, 7, title.c_str());
    EXPECT_EQ(codes(11, 3, 3), title.substr(0, 3));
    EXPECT_EQ(cell(14, 3).code, line::Horizontal);
    // The cursor stands right after the title. Had the first byte of the dropped character been
    // sent, this 'z' would be taken as its second half instead of appearing by itself.
    PutChar(screen, 'z');
    EXPECT_EQ(cell(14, 3).code, 'z') << "no lead byte left waiting";
    CloseWindow(screen, w);
}

// Keys without a character, such as ROLLUP or DOWN, give ch 0 and are told apart by their scan
// value. The plain letter arrives with scan 0xFF, so it has to be recognised by ch.
TEST_F(TextScreenTest, ReadKeyEventGivesScanAndCharacter) {
    platform::setKeyScript("{ROLLUP}{RET}a{HOME}{ESC}{DOWN}");
    const platform::KeyEvent expected[] = {{0x36, 0x00}, {0x1C, 0x0D}, {0xFF, 0x61},
                                           {0x3E, 0x00}, {0x00, 0x1B}, {0x3D, 0x00}};
    for (const platform::KeyEvent& key : expected) {
        const platform::KeyEvent got = ReadKeyEvent(screen);
        EXPECT_EQ(got.scan, key.scan);
        EXPECT_EQ(got.ch, key.ch);
    }
}

TEST_F(TextScreenTest, EditingKeysGiveTheTableCodesOnlyWhileRedefined) {
    RedefineEditKeys(screen);
    EXPECT_TRUE(EditKeysRedefined(screen));
    platform::setKeyScript("{ROLLUP}{ROLLDOWN}{INS}{DEL}{UP}{LEFT}{RIGHT}{DOWN}{HOME}{HELP}z");
    // The codes follow the order of the keys in the script, ROLLUP first and DOWN last.
    const int want[] = {0x12, 0x03, 0x16, 0x07, 0x05, 0x13, 0x04, 0x18};
    for (int code : want) EXPECT_EQ(ReadKeyByte(screen), code);
    EXPECT_EQ(ReadKeyByte(screen), 'z') << "HOME/CLR and HELP send no byte";

    RestoreEditKeys(screen);
    EXPECT_FALSE(EditKeysRedefined(screen));
    platform::setKeyScript("{UP}{DEL}q");
    // A key with an empty definition yields no byte at all, so the read passes over UP and DEL to
    // the next key. This relies on SetUp having emptied the definitions before they were saved.
    EXPECT_EQ(ReadKeyByte(screen), 'q') << "the console's own definitions are empty";
}

TEST_F(TextScreenTest, KeyDefinitionsAreSavedAndPutBack) {
    char def[kKeyDefBytes];
    // The definition is written before redefining, so that it is what gets saved. Key 25 is the
    // one the script calls UP, which is why it reads as 0x05 while the editing codes are active.
    WriteKeyDefs(screen, 25, "AB");
    RedefineEditKeys(screen);
    ReadKeyDefs(screen, 25, def);
    EXPECT_STREQ(def, "\x05");
    RestoreEditKeys(screen);
    ReadKeyDefs(screen, 25, def);
    EXPECT_STREQ(def, "AB");
    ReadKeyDefs(screen, 3, def);
    EXPECT_STREQ(def, "") << "only the editing keys have definitions";

    platform::setKeyScript("{UP}c");
    // One press of a key with a two-character definition is handed out one byte per read, before
    // the next key is taken.
    EXPECT_EQ(ReadKeyByte(screen), 'A');
    EXPECT_EQ(ReadKeyByte(screen), 'B');
    EXPECT_EQ(ReadKeyByte(screen), 'c');

    // A definition has room for six bytes including the terminating zero, so five characters
    // remain.
    WriteKeyDefs(screen, 25, "too long for six");
    ReadKeyDefs(screen, 25, def);
    EXPECT_EQ(std::string(def), "too l");
    WriteKeyDefs(screen, 25, "");
}

TEST_F(TextScreenTest, TypedTwoByteCharacterComesAsTwoBytes) {
    const std::string a = sjis("あ");
    platform::setKeyScript("あ{x00}x");
    // PollKeyByte and ReadKeyByte share the leftover byte: one takes the first half of the
    // character and the other must deliver the second. If each kept its own, mixing them would
    // tear characters apart.
    EXPECT_EQ(PollKeyByte(screen), static_cast<unsigned char>(a[0]));
    EXPECT_EQ(ReadKeyByte(screen), static_cast<unsigned char>(a[1]));
    EXPECT_EQ(ReadKeyByte(screen), 0) << "a raw zero byte is a key";
    EXPECT_EQ(PollKeyByte(screen), 'x');
}

}  // namespace
