#include "platform/machine/GraphicsMemory.h"

namespace platform {

namespace {

// The palette the machine starts with: the eight digital colours at full level,
// a middle grey for 8, and the same seven hues at level 10 for 9-15.
constexpr uint16_t kStartPalette[16] = {
    0x000, 0x00F, 0x0F0, 0x0FF, 0xF00, 0xF0F, 0xFF0, 0xFFF,
    0x777, 0x00A, 0x0A0, 0x0AA, 0xA00, 0xA0A, 0xAA0, 0xAAA,
};

// A 0xGRB entry as 0xRRGGBB; a 4-bit level times 17 spans 0..255.
uint32_t grbToRgb(uint16_t grb) {
    uint32_t g = (grb >> 8) & 0xF;
    uint32_t r = (grb >> 4) & 0xF;
    uint32_t b = grb & 0xF;
    return (r * 17) << 16 | (g * 17) << 8 | (b * 17);
}

}  // namespace

void GraphicsMemory::resetPalette() {
    for (int i = 0; i < 16; ++i) palette[i] = kStartPalette[i];
}

uint32_t GraphicsMemory::rgb(uint8_t colour) const {
    if (colourMode == 16) return grbToRgb(palette[colour & 0x0F]);
    // The 8-colour mode shows the digital colour of the low three bits,
    // whatever the palette holds: bit 0 blue, bit 1 red, bit 2 green.
    uint32_t c = colour & 0x07;
    return (c & 2 ? 0xFF0000u : 0u) | (c & 4 ? 0x00FF00u : 0u) | (c & 1 ? 0x0000FFu : 0u);
}

}  // namespace platform
