#include "platform/Compose.h"

#include "platform/Cp932.h"
#include "platform/Font.h"

namespace platform {

namespace {

// The text colours are the digital ones: bit 0 blue, bit 1 red, bit 2 green.
constexpr uint32_t kTextColour[8] = {0x000000, 0x0000FF, 0xFF0000, 0xFF00FF,
                                     0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF};

// The cursor inverts the bottom rows of its cell, so it shows on any colour.
constexpr int kCursorRows = 2;

// The 16 glyph rows of a cell's 8 pixels, bit 7 the leftmost; all zero for a blank.
void cellMask(const TextMemory& text, int row, int col, bool blinkOn, uint8_t mask[16]) {
    for (int y = 0; y < 16; ++y) mask[y] = 0;
    const Cell& cell = text.cell[row][col];
    // A blinking cell in its dark phase lets the graphics through entirely.
    if ((cell.attr & kAttrBlink) && !blinkOn) return;

    const Glyph* glyph = nullptr;
    int shift = 8;
    switch (cell.half) {
        case CellHalf::Single:
            if (cell.code != 0x20) {
                char32_t cp = cellCodeToUnicode(cell.code);
                if (cp != 0 && cp != 0x20) glyph = &glyphFor(cp, false);
            }
            break;
        case CellHalf::Left:
            // A half without its partner is shown blank rather than as a guess.
            if (col + 1 < kColumns && text.cell[row][col + 1].half == CellHalf::Right) {
                uint16_t pair =
                    static_cast<uint16_t>(cell.code << 8 | text.cell[row][col + 1].code);
                if (char32_t cp = cp932PairToUnicode(pair)) glyph = &glyphFor(cp, true);
            }
            break;
        case CellHalf::Right:
            if (col > 0 && text.cell[row][col - 1].half == CellHalf::Left) {
                uint16_t pair =
                    static_cast<uint16_t>(text.cell[row][col - 1].code << 8 | cell.code);
                if (char32_t cp = cp932PairToUnicode(pair)) glyph = &glyphFor(cp, true);
                shift = 0;
            }
            break;
    }
    if (glyph)
        for (int y = 0; y < 16; ++y) mask[y] = static_cast<uint8_t>(glyph->rows[y] >> shift);
    if (cell.attr & kAttrReverse)
        for (int y = 0; y < 16; ++y) mask[y] = static_cast<uint8_t>(~mask[y]);
    if (cell.attr & kAttrUnderline) mask[15] = 0xFF;
    if (cell.attr & kAttrVLine)
        for (int y = 0; y < 16; ++y) mask[y] |= 0x80;
}

void drawCursor(const TextMemory& text, const CursorState& cursor, uint32_t* frame) {
    if (cursor.row < 0 || cursor.row >= kRows || cursor.column < 0 || cursor.column >= kColumns)
        return;
    const Cell& cell = text.cell[cursor.row][cursor.column];
    // On the left half of a full-width character the cursor covers the whole character.
    bool wide = cell.half == CellHalf::Left && cursor.column + 1 < kColumns &&
                text.cell[cursor.row][cursor.column + 1].half == CellHalf::Right;
    int width = wide ? 16 : 8;
    for (int y = 16 - kCursorRows; y < 16; ++y) {
        uint32_t* dst = frame + (cursor.row * 16 + y) * kGraphicsWidth + cursor.column * 8;
        for (int x = 0; x < width; ++x) dst[x] ^= 0xFFFFFF;
    }
}

}  // namespace

void composeFrame(const TextMemory& text, const GraphicsMemory& graphics, const CursorState& cursor,
                  bool blinkOn, uint32_t* frame) {
    uint32_t lut[16];
    for (int i = 0; i < 16; ++i) lut[i] = graphics.rgb(static_cast<uint8_t>(i));

    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            uint8_t mask[16];
            cellMask(text, row, col, blinkOn, mask);
            uint32_t fg = kTextColour[text.cell[row][col].attr & kAttrColourMask];
            for (int y = 0; y < 16; ++y) {
                const uint8_t* src = graphics.pixel[row * 16 + y] + col * 8;
                uint32_t* dst = frame + (row * 16 + y) * kGraphicsWidth + col * 8;
                uint8_t m = mask[y];
                if (m == 0) {
                    for (int x = 0; x < 8; ++x) dst[x] = lut[src[x] & 0x0F];
                } else {
                    for (int x = 0; x < 8; ++x) dst[x] = (m << x) & 0x80 ? fg : lut[src[x] & 0x0F];
                }
            }
        }
    }

    bool cursorShown =
        cursor.mode == CursorMode::Steady || (cursor.mode == CursorMode::Blinking && blinkOn);
    if (cursorShown) drawCursor(text, cursor, frame);
}

}  // namespace platform
