#include "platform/displays/Compose.h"

#include <bit>
#include <cstring>

#include "platform/displays/private/Font.h"
#include "platform/host/Cp932.h"

namespace platform {

namespace {

// The text colours are the digital ones: bit 0 blue, bit 1 red, bit 2 green.
constexpr uint32_t kTextColour[8] = {0x000000, 0x0000FF, 0xFF0000, 0xFF00FF,
                                     0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF};

// The cursor inverts the bottom rows of its cell, so it shows on any colour.
constexpr int kCursorRows = 2;

// glyphFor takes a lock and a table walk; a screen asks for the same few
// hundred glyphs every frame, so the frame keeps its own short cuts to them.
const Glyph* singleByteGlyph(uint8_t code) {
    static const auto table = [] {
        struct Table {
            const Glyph* glyph[256];
        } t{};
        for (int c = 0; c < 256; ++c) {
            char32_t cp = cellCodeToUnicode(static_cast<uint8_t>(c));
            t.glyph[c] = cp != 0 && cp != 0x20 ? &glyphFor(cp, false) : nullptr;
        }
        return t;
    }();
    return table.glyph[code];
}

// A direct-mapped cache of the glyphs of two-byte characters; pair 0 never
// occurs (lead bytes start at 0x81), so it marks an empty entry.
const Glyph* pairGlyph(uint16_t pair) {
    struct Entry {
        uint16_t pair = 0;
        const Glyph* glyph = nullptr;
    };
    static thread_local Entry cache[1024];
    Entry& e = cache[(pair ^ pair >> 10) & 1023];
    if (e.pair != pair) {
        char32_t cp = cp932PairToUnicode(pair);
        e = {pair, cp ? &glyphFor(cp, true) : nullptr};
    }
    return e.glyph;
}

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
            glyph = singleByteGlyph(cell.code);
            break;
        case CellHalf::Left:
            // A half without its partner is shown blank rather than as a guess.
            if (col + 1 < kColumns && text.cell[row][col + 1].half == CellHalf::Right) {
                glyph =
                    pairGlyph(static_cast<uint16_t>(cell.code << 8 | text.cell[row][col + 1].code));
            }
            break;
        case CellHalf::Right:
            if (col > 0 && text.cell[row][col - 1].half == CellHalf::Left) {
                glyph =
                    pairGlyph(static_cast<uint16_t>(text.cell[row][col - 1].code << 8 | cell.code));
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

// origin: the frame's first pixel row, at the top of text row `originRow`.
void drawCursor(const TextMemory& text, const CursorState& cursor, uint32_t* origin,
                int originRow) {
    if (cursor.row < 0 || cursor.row >= kRows || cursor.column < 0 || cursor.column >= kColumns)
        return;
    const Cell& cell = text.cell[cursor.row][cursor.column];
    // On the left half of a full-width character the cursor covers the whole character.
    bool wide = cell.half == CellHalf::Left && cursor.column + 1 < kColumns &&
                text.cell[cursor.row][cursor.column + 1].half == CellHalf::Right;
    int width = wide ? 16 : 8;
    for (int y = 16 - kCursorRows; y < 16; ++y) {
        uint32_t* dst =
            origin + ((cursor.row - originRow) * 16 + y) * kGraphicsWidth + cursor.column * 8;
        for (int x = 0; x < width; ++x) dst[x] ^= 0xFFFFFF;
    }
}

// Text rows firstRow to endRow - 1 into `origin`, whose first pixel row is
// the top of text row originRow.
void composeInto(const TextMemory& text, const GraphicsMemory& graphics, const CursorState& cursor,
                 bool blinkOn, uint32_t* origin, int originRow, int firstRow, int endRow) {
    // Indexed by the whole byte, so a stray high bit in graphics memory costs
    // no masking per pixel and still shows as its colour number.
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i) lut[i] = graphics.rgb(static_cast<uint8_t>(i & 0x0F));

    // The graphics first, everywhere; then only the lit text pixels over them.
    // Most cells are blank and most glyph pixels unlit, so this does the
    // least work per pixel. Eight pixels at a time: most of a screen is runs
    // of one colour, and a run is a single fill.
    for (int y = firstRow * 16; y < endRow * 16; ++y) {
        const uint8_t* src = graphics.pixel[y];
        uint32_t* dst = origin + (y - originRow * 16) * kGraphicsWidth;
        for (int x = 0; x < kGraphicsWidth; x += 8, src += 8, dst += 8) {
            uint64_t eight;
            std::memcpy(&eight, src, sizeof eight);
            if (eight == (eight & 0xFF) * 0x0101010101010101ull) {
                const uint32_t colour = lut[src[0]];
                for (int i = 0; i < 8; ++i) dst[i] = colour;
            } else {
                for (int i = 0; i < 8; ++i) dst[i] = lut[src[i]];
            }
        }
    }

    constexpr uint8_t kDrawnAttrs = kAttrReverse | kAttrUnderline | kAttrVLine;
    for (int row = firstRow; row < endRow; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            const Cell& cell = text.cell[row][col];
            if (cell.code == 0x20 && cell.half == CellHalf::Single && !(cell.attr & kDrawnAttrs))
                continue;
            uint8_t mask[16];
            cellMask(text, row, col, blinkOn, mask);
            const uint32_t fg = kTextColour[cell.attr & kAttrColourMask];
            uint32_t* dst = origin + (row - originRow) * 16 * kGraphicsWidth + col * 8;
            for (int y = 0; y < 16; ++y, dst += kGraphicsWidth) {
                unsigned m = mask[y];
                if (m == 0xFF) {
                    for (int x = 0; x < 8; ++x) dst[x] = fg;
                    continue;
                }
                // Bit 7 is the leftmost pixel; take the lit bits lowest first.
                for (; m; m &= m - 1) dst[7 - std::countr_zero(m)] = fg;
            }
        }
    }

    bool cursorShown =
        cursor.mode == CursorMode::Steady || (cursor.mode == CursorMode::Blinking && blinkOn);
    if (cursorShown && cursor.row >= firstRow && cursor.row < endRow)
        drawCursor(text, cursor, origin, originRow);
}

}  // namespace

void composeRows(const TextMemory& text, const GraphicsMemory& graphics, const CursorState& cursor,
                 bool blinkOn, uint32_t* frame, int firstRow, int endRow) {
    firstRow = firstRow < 0 ? 0 : firstRow;
    endRow = endRow > kRows ? kRows : endRow;
    if (firstRow >= endRow) return;
    composeInto(text, graphics, cursor, blinkOn, frame, 0, firstRow, endRow);
}

void composeBand(const TextMemory& text, const GraphicsMemory& graphics, const CursorState& cursor,
                 bool blinkOn, int row, uint32_t* band) {
    if (row < 0 || row >= kRows) return;
    composeInto(text, graphics, cursor, blinkOn, band, row, row, row + 1);
}

void composeFrame(const TextMemory& text, const GraphicsMemory& graphics, const CursorState& cursor,
                  bool blinkOn, uint32_t* frame) {
    composeRows(text, graphics, cursor, blinkOn, frame, 0, kRows);
}

}  // namespace platform
