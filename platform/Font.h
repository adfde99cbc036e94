// GNU Unifont glyphs for the cells: 8 x 16 half-width, 16 x 16 full-width.
#pragma once
#include <cstdint>

namespace platform {

struct Glyph {
    uint16_t rows[16] = {};  // bit 15 is the leftmost pixel; 8-pixel glyphs use bits 15-8
    uint8_t width = 8;       // 8 or 16
};

// The glyph of a code point (unifont_jp.hex, falling back to unifont.hex;
// loaded once, on first use). An 8-pixel glyph asked for a full-width cell is
// returned centred in 16 pixels when `fullWidth` is set.
const Glyph& glyphFor(char32_t cp, bool fullWidth);

}  // namespace platform
