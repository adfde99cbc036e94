// GNU Unifont glyphs for the cells: 8 x 16 half-width, 16 x 16 full-width.
#pragma once
#include <cstdint>

namespace platform {

struct Glyph {
    uint16_t rows[16] = {};  // bit 15 is the leftmost pixel; 8-pixel glyphs use bits 15-8
    uint8_t width = 8;       // 8 or 16
};

// The glyph of a character a cell can show (ASCII, half-width katakana, the
// box-drawing block, every two-byte CP932 character), as unifont_jp.hex has
// it, or unifont.hex where that lacks it; blank for any other code point. An
// 8-pixel glyph of a two-byte character asked for with `fullWidth` is
// returned centred in 16 pixels.
const Glyph& glyphFor(char32_t cp, bool fullWidth);

}  // namespace platform
