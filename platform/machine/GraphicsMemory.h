// The PC-98 graphics memory: 640 x 400 colour numbers with a 16-entry palette.
#pragma once
#include <cstdint>

namespace platform {

constexpr int kGraphicsWidth = 640;
constexpr int kGraphicsHeight = 400;

struct GraphicsMemory {
    uint8_t pixel[kGraphicsHeight][kGraphicsWidth] = {};  // colour numbers 0-15, [y][x]
    uint16_t palette[16] = {};                            // 0xGRB, four bits each
    int colourMode = 8;  // 8 or 16; in the 8-colour mode a number shows as its low three bits
    GraphicsMemory() { resetPalette(); }
    // The PC-98 start-up palette: 0-7 the digital colours, 8-15 their dim forms.
    void resetPalette();
    void clear() {
        for (auto& row : pixel)
            for (auto& p : row) p = 0;
    }
    // 0xRRGGBB of a colour number as the display shows it under the current mode.
    uint32_t rgb(uint8_t colour) const;
};

}  // namespace platform
