#include "platform/displays/private/Font.h"

#include <algorithm>
#include <iterator>

namespace platform {

namespace {

// The glyphs of every character a cell can show, generated at build time from
// the installed Unifont files (platform/gen/TablesGen.cpp): kGlyphKeys sorted,
// each cp << 1 for the glyph as the font has it, cp << 1 | 1 for an 8-pixel
// glyph centred in 16 pixels; kGlyphs the bitmaps in the same order. A run
// reads only the pages of the glyphs it shows.
#include "GlyphTable.inc"

static_assert(std::size(kGlyphKeys) == std::size(kGlyphs));

constexpr Glyph kBlank{};

const Glyph* find(uint32_t key) {
    const auto* at = std::lower_bound(std::begin(kGlyphKeys), std::end(kGlyphKeys), key);
    return at != std::end(kGlyphKeys) && *at == key ? &kGlyphs[at - std::begin(kGlyphKeys)]
                                                    : nullptr;
}

}  // namespace

const Glyph& glyphFor(char32_t cp, bool fullWidth) {
    if (cp > 0xFFFF) return kBlank;
    const uint32_t key = static_cast<uint32_t>(cp) << 1;
    if (fullWidth)
        if (const Glyph* centred = find(key | 1)) return *centred;
    const Glyph* glyph = find(key);
    return glyph ? *glyph : kBlank;
}

}  // namespace platform
