/*
 * These tests put known cells, colours and a cursor into text, graphics and cursor objects,
 * compose them into a frame of 32-bit pixels and compare that frame pixel by pixel. The fixture
 * starts each test with green graphics and a frame full of a marker colour, so an unlit text pixel
 * shows green and an unwritten one shows the marker. Expected cells are 16 one-byte row masks,
 * mostly taken from the font through glyphFor, so the tests check placement, attributes and
 * colours rather than the shapes of letters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/displays/Compose.h"
#include "platform/displays/private/Font.h"
#include "platform/host/Cp932.h"

using namespace platform;

namespace {

// Pixels are 0xRRGGBB, while the machine's colour numbers add up blue 1, red 2 and green 4; 6 is
// therefore red plus green, kYellow.
constexpr uint32_t kBlack = 0x000000, kBlue = 0x0000FF, kRed = 0xFF0000, kGreen = 0x00FF00,
                   kYellow = 0xFFFF00, kWhite = 0xFFFFFF;

// One screen with the graphics under every cell filled in a known colour.
class ComposeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        graphics = std::make_unique<GraphicsMemory>();
        // The marker 0x123456 is none of the colours expected from composing, so a pixel that
        // composing skips fails the comparison.
        frame.assign(static_cast<size_t>(kGraphicsWidth) * kGraphicsHeight, 0x123456);
        cursor.mode = CursorMode::Hidden;
        fillGraphics(4);  // green
    }
    void fillGraphics(uint8_t colour) {
        for (auto& row : graphics->pixel)
            for (auto& p : row) p = colour;
    }
    void compose(bool blinkOn = true) {
        composeFrame(text, *graphics, cursor, blinkOn, frame.data());
    }
    // The frame is row-major without padding: (639, 399) is element 399 * 640 + 639, the last one.
    uint32_t at(int x, int y) const { return frame[y * kGraphicsWidth + x]; }
    // The pixel (x, y) inside the cell at (col, row).
    uint32_t cellPixel(int col, int row, int x, int y) const {
        // A cell is 8 pixels wide and 16 high, so cell (79, 24) ends exactly at pixel (639, 399).
        return at(col * 8 + x, row * 16 + y);
    }
    void putPair(int col, int row, char32_t cp, uint8_t attr) {
        uint16_t pair = unicodeToCp932(cp);
        // A failed ASSERT leaves only this helper, not the calling test; the cells then stay as
        // they were and the test goes on.
        ASSERT_GT(pair, 0xFF) << "not a two-byte character";
        text.cell[row][col] = {static_cast<uint8_t>(pair >> 8), CellHalf::Left, attr};
        text.cell[row][col + 1] = {static_cast<uint8_t>(pair & 0xFF), CellHalf::Right, attr};
    }
    // Checks a cell against a 8-pixel-wide mask per row: lit pixels `on`, the others `off`.
    void expectCell(int col, int row, const uint8_t mask[16], uint32_t on, uint32_t off) {
        // Bit 7 of a mask byte is the leftmost pixel. For mask 0x41, x = 1 shifts it to 0x82 and
        // finds the pixel lit, and x = 7 brings bit 0 up to the tested place.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(cellPixel(col, row, x, y), (mask[y] << x) & 0x80 ? on : off)
                    << "cell " << col << "," << row << " pixel " << x << "," << y;
    }
    // Glyph rows are 16 bits wide and start at the top bit, so a narrow glyph lies wholly in the
    // high byte.
    static void leftByte(const Glyph& g, uint8_t out[16]) {
        for (int y = 0; y < 16; ++y) out[y] = g.rows[y] >> 8;
    }
    // Guards the glyph tests: with an empty mask, a composer that drew nothing would pass.
    static bool anyLit(const uint8_t mask[16]) {
        for (int y = 0; y < 16; ++y)
            if (mask[y]) return true;
        return false;
    }

    // SetUp doesn't clear the text; each test gets a new fixture object and relies on a
    // default-made TextMemory being blank.
    TextMemory text;
    std::unique_ptr<GraphicsMemory> graphics;
    CursorState cursor;
    std::vector<uint32_t> frame;
};

TEST_F(ComposeTest, BlankScreenShowsTheGraphicsEverywhere) {
    // The diagonal pattern gives direct neighbours different colours, so a picture shifted by one
    // pixel in x or y is noticed.
    for (int y = 0; y < kGraphicsHeight; ++y)
        for (int x = 0; x < kGraphicsWidth; ++x) graphics->pixel[y][x] = (x + y) % 8;
    compose();
    for (int y = 0; y < kGraphicsHeight; ++y)
        for (int x = 0; x < kGraphicsWidth; ++x)
            ASSERT_EQ(at(x, y), graphics->rgb((x + y) % 8)) << x << "," << y;
}

TEST_F(ComposeTest, HalfWidthGlyphLitInCellColourOverGraphics) {
    uint8_t mask[16];
    leftByte(glyphFor(U'A', false), mask);
    ASSERT_TRUE(anyLit(mask));
    // Bit 3 of the attribute has no effect: 8 is black like 0.
    struct Case {
        uint8_t attr;
        uint32_t colour;
    } cases[] = {{2, kRed}, {7, kWhite}, {1, kBlue}, {8, kBlack}, {0, kBlack}};
    for (const auto& c : cases) {
        // The same cell is overwritten in each round and the whole frame composed again, so no
        // colour can be left over from the round before.
        text.cell[3][10] = {'A', CellHalf::Single, c.attr};
        compose();
        SCOPED_TRACE(int(c.attr));
        expectCell(10, 3, mask, c.colour, kGreen);
    }
}

TEST_F(ComposeTest, AttributesChangeWhichPixelsAreLit) {
    uint8_t glyph[16];
    leftByte(glyphFor(U'A', false), glyph);
    uint8_t reversed[16], underlined[16], vlined[16], all[16];
    // The masks are worked out in a fixed order: reversing flips the glyph first, then the
    // underline fills row 15 and the line sets the left pixel. A row of 0x80 reverses to 0x7F and
    // becomes 0xFF with the line, so neither line is itself reversed.
    for (int y = 0; y < 16; ++y) {
        reversed[y] = ~glyph[y];
        underlined[y] = y == 15 ? 0xFF : glyph[y];
        vlined[y] = glyph[y] | 0x80;
        all[y] = (y == 15 ? 0xFF : uint8_t(~glyph[y])) | 0x80;
    }
    struct Case {
        uint8_t attr;
        const uint8_t* mask;
    } cases[] = {
        {6 | kAttrReverse, reversed},
        {6 | kAttrUnderline, underlined},
        {6 | kAttrVLine, vlined},
        {6 | kAttrReverse | kAttrUnderline | kAttrVLine, all},
    };
    for (const auto& c : cases) {
        text.cell[0][0] = {'A', CellHalf::Single, c.attr};
        compose();
        SCOPED_TRACE(int(c.attr));
        expectCell(0, 0, c.mask, kYellow, kGreen);
    }
}

TEST_F(ComposeTest, UnderlineAndLineOnABlankCell) {
    // The last cell of the screen puts the underline on pixel row 399, where a row or column too
    // many would leave the frame.
    text.cell[24][79] = {' ', CellHalf::Single, 2 | kAttrUnderline | kAttrVLine};
    compose();
    uint8_t mask[16];
    for (int y = 0; y < 16; ++y) mask[y] = y == 15 ? 0xFF : 0x80;
    expectCell(79, 24, mask, kRed, kGreen);
}

TEST_F(ComposeTest, BlinkingCellIsBlankInTheDarkPhase) {
    uint8_t glyph[16], none[16] = {};
    leftByte(glyphFor(U'A', false), glyph);
    text.cell[5][5] = {'A', CellHalf::Single, 7 | kAttrBlink | kAttrReverse | kAttrUnderline};
    text.cell[5][6] = {'A', CellHalf::Single, 7};
    // In the dark phase the reversed background and the underline vanish with the glyph, so the
    // expected mask is zero in every row and the graphics show through.
    compose(false);
    expectCell(5, 5, none, kWhite, kGreen);
    expectCell(6, 5, glyph, kWhite, kGreen);  // only the blinking cell goes dark
    compose(true);
    uint8_t shown[16];
    for (int y = 0; y < 16; ++y) shown[y] = y == 15 ? 0xFF : uint8_t(~glyph[y]);
    expectCell(5, 5, shown, kWhite, kGreen);
}

TEST_F(ComposeTest, FullWidthCharacterSpansTwoCells) {
    const Glyph& g = glyphFor(U'漢', true);
    ASSERT_EQ(g.width, 16);
    uint8_t left[16], right[16];
    // The high byte of a 16-pixel row belongs to the left cell and the low byte to the right one:
    // 0x1234 splits into 0x12 and 0x34.
    for (int y = 0; y < 16; ++y) left[y] = g.rows[y] >> 8, right[y] = g.rows[y] & 0xFF;
    ASSERT_TRUE(anyLit(left));
    ASSERT_TRUE(anyLit(right));
    // Each half keeps its own cell's attribute.
    putPair(40, 12, U'漢', 6);
    // Only the attribute of the right half changes, so one character must come out yellow on its
    // left and red on its right.
    text.cell[12][41].attr = 2;
    compose();
    expectCell(40, 12, left, kYellow, kGreen);
    expectCell(41, 12, right, kRed, kGreen);
}

TEST_F(ComposeTest, NarrowGlyphIsCentredInAFullWidthCell) {
    const Glyph& narrow = glyphFor(U'×', false);
    ASSERT_EQ(narrow.width, 8) << "the font gives x a full-width glyph; pick another narrow one";
    uint8_t left[16], right[16];
    for (int y = 0; y < 16; ++y) {
        // Shifting by four centres eight pixels in sixteen: a row of 0xFF00 becomes 0x0FF0, which
        // gives 0x0F in the left cell and 0xF0 in the right.
        uint16_t centred = narrow.rows[y] >> 4;
        left[y] = centred >> 8;
        right[y] = centred & 0xFF;
    }
    ASSERT_TRUE(anyLit(left));
    ASSERT_TRUE(anyLit(right));
    putPair(0, 0, U'×', 7);
    compose();
    expectCell(0, 0, left, kWhite, kGreen);
    expectCell(1, 0, right, kWhite, kGreen);
}

TEST_F(ComposeTest, HalvesWithoutTheirPartnerAreBlank) {
    uint8_t none[16] = {};
    uint16_t pair = unicodeToCp932(U'漢');
    // Three ways to lose a partner: a right half in column 0 has nothing before it, a left half in
    // column 10 is followed by a blank cell, and one in column 79 has no next cell in its row.
    text.cell[2][0] = {static_cast<uint8_t>(pair & 0xFF), CellHalf::Right, 7};
    text.cell[2][10] = {static_cast<uint8_t>(pair >> 8), CellHalf::Left, 7};
    text.cell[2][79] = {static_cast<uint8_t>(pair >> 8), CellHalf::Left, 7};
    compose();
    for (int col : {0, 10, 79}) expectCell(col, 2, none, kWhite, kGreen);
}

// Single-byte codes above ASCII must reach the glyph of the Unicode character named beside them.
// Attribute 5 is blue plus green, hence the cyan 0x00FFFF.
TEST_F(ComposeTest, LineDrawingAndKatakanaCodesUseTheirGlyphs) {
    struct Case {
        uint8_t code;
        char32_t cp;
    } cases[] = {{0x95, U'─'}, {0x98, U'┌'}, {0xB1, U'ｱ'}};
    for (const auto& c : cases) {
        uint8_t mask[16];
        leftByte(glyphFor(c.cp, false), mask);
        ASSERT_TRUE(anyLit(mask));
        text.cell[7][7] = {c.code, CellHalf::Single, 5};
        compose();
        SCOPED_TRACE(int(c.code));
        expectCell(7, 7, mask, 0x00FFFF, kGreen);
    }
}

// In 8-colour mode only the low three bits count, so 9 shows as 1 (blue) and 8 as 0 (black). In
// 16-colour mode 8 to 15 are colours of their own: 9 is a darker blue and 8 a grey.
TEST_F(ComposeTest, ColourModeDecidesHowGraphicsColoursShow) {
    struct Case {
        int mode;
        uint8_t colour;
        uint32_t rgb;
    } cases[] = {
        {8, 9, kBlue},     {8, 15, kWhite},   {8, 8, kBlack},     {8, 6, kYellow},
        {16, 9, 0x0000AA}, {16, 8, 0x777777}, {16, 15, 0xAAAAAA}, {16, 6, kYellow},
    };
    for (const auto& c : cases) {
        graphics->colourMode = c.mode;
        fillGraphics(c.colour);
        compose();
        SCOPED_TRACE(testing::Message() << c.mode << " colours, number " << int(c.colour));
        // The first and last pixels stand for the frame, since the graphics hold one colour
        // throughout.
        EXPECT_EQ(at(0, 0), c.rgb);
        EXPECT_EQ(at(639, 399), c.rgb);
    }
}

TEST_F(ComposeTest, SixteenColourModeFollowsThePalette) {
    graphics->colourMode = 16;
    // Each 4-bit part of a palette word is doubled into a byte: red 0xA becomes 0xAA, green 5
    // becomes 0x55 and blue 1 becomes 0x11, together 0xAA5511.
    graphics->palette[3] = 0x5A1;  // green 5, red 10, blue 1
    fillGraphics(3);
    compose();
    EXPECT_EQ(at(100, 100), 0xAA5511u);
    graphics->resetPalette();
    compose();
    EXPECT_EQ(at(100, 100), 0xFF00FFu);  // 3 is magenta
    // The 8-colour mode ignores what the palette holds.
    graphics->palette[3] = 0x5A1;
    // The palette entry is changed before the mode, so magenta here can only come from colours
    // that don't depend on the palette.
    graphics->colourMode = 8;
    compose();
    EXPECT_EQ(at(100, 100), 0xFF00FFu);
}

TEST_F(ComposeTest, CursorInvertsTheBottomRowsWhenShown) {
    // On black graphics an inverted blank pixel is white, which makes the cursor's rows easy to
    // tell.
    fillGraphics(0);
    struct Case {
        CursorMode mode;
        bool blinkOn;
        bool shown;
    } cases[] = {
        {CursorMode::Steady, true, true},   {CursorMode::Steady, false, true},
        {CursorMode::Blinking, true, true}, {CursorMode::Blinking, false, false},
        {CursorMode::Hidden, true, false},
    };
    // The underline fills row 15 with white. A shown cursor inverts rows 14 and 15, so row 14
    // turns white and row 15 black, while row 13 and the next cell stay as they were.
    text.cell[10][20] = {' ', CellHalf::Single, 7 | kAttrUnderline};
    cursor.column = 20;
    cursor.row = 10;
    for (const auto& c : cases) {
        cursor.mode = c.mode;
        compose(c.blinkOn);
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.blinkOn);
        EXPECT_EQ(cellPixel(20, 10, 3, 14), c.shown ? kWhite : kBlack);
        EXPECT_EQ(cellPixel(20, 10, 3, 15), c.shown ? kBlack : kWhite);  // over the underline
        EXPECT_EQ(cellPixel(20, 10, 3, 13), kBlack);
        EXPECT_EQ(cellPixel(21, 10, 0, 14), kBlack);
    }
}

TEST_F(ComposeTest, CursorCoversAWholeFullWidthCharacter) {
    fillGraphics(0);
    putPair(78, 24, U'一', 7);  // a glyph whose bottom rows are unlit
    // The cursor sits on the left half in column 78, yet both cells are inverted: 16 pixels from x
    // = 624 to 639.
    cursor = {78, 24, CursorMode::Steady};
    compose();
    for (int x = 0; x < 16; ++x) EXPECT_EQ(at(78 * 8 + x, 399), kWhite) << x;
    // A position outside the screen draws nothing and writes nothing past the frame.
    cursor = {80, 25, CursorMode::Steady};
    compose();
    EXPECT_EQ(at(639, 399), kBlack);
}

TEST_F(ComposeTest, ComposingRowsWritesThoseRowsOnlyAsTheWholeFrameWould) {
    // Colour numbers up to 15 in stripes three pixels wide, moving with each row, make every pixel
    // row differ from the next.
    for (int y = 0; y < kGraphicsHeight; ++y)
        for (int x = 0; x < kGraphicsWidth; ++x) graphics->pixel[y][x] = (x / 3 + y) % 16;
    // Text stands in rows at the edges of the ranges asked for below: 9 lies just outside 10..11,
    // and 0 and 24 are the ends of the screen.
    for (int row : {0, 9, 10, 24}) text.cell[row][5] = {'A', CellHalf::Single, 6};
    putPair(78, 24, U'一', 7);
    cursor = {78, 24, CursorMode::Blinking};
    composeFrame(text, *graphics, cursor, false, frame.data());
    // This must be a copy, because the frame itself is overwritten in every case below.
    const std::vector<uint32_t> whole = frame;
    // Text rows asked for, clamped to the screen, and the pixel rows they cover.
    struct Case {
        // The end row is exclusive and a text row covers 16 pixel rows: 10..11 gives 160..176, and
        // 24..99 is cut to 24..25, giving 384..400. Ranges that are empty after clamping must
        // write nothing.
        int first, end, top, bottom;
    } cases[] = {{10, 11, 160, 176}, {0, 25, 0, 400}, {-5, 1, 0, 16},
                 {24, 99, 384, 400}, {-5, 0, 0, 0},   {12, 12, 0, 0}};
    constexpr uint32_t kUntouched = 0x123456;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.end);
        std::fill(frame.begin(), frame.end(), kUntouched);
        composeRows(text, *graphics, cursor, false, frame.data(), c.first, c.end);
        for (int y = 0; y < kGraphicsHeight; ++y) {
            const bool inside = y >= c.top && y < c.bottom;
            for (int x = 0; x < kGraphicsWidth; ++x)
                ASSERT_EQ(at(x, y), inside ? whole[y * kGraphicsWidth + x] : kUntouched)
                    << x << "," << y;
        }
    }
}

}  // namespace
