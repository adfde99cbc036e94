// Composition of the text cells over the graphics into the 640 x 400 RGB frame.
#pragma once
#include <cstdint>

#include "platform/machine/GraphicsMemory.h"
#include "platform/machine/TextMemory.h"

namespace platform {

// frame: 640 * 400 pixels 0x00RRGGBB, row by row. blinkOn: whether blinking
// text and a blinking cursor are in their visible phase.
void composeFrame(const TextMemory& text, const GraphicsMemory& graphics, const CursorState& cursor,
                  bool blinkOn, uint32_t* frame);
// The same for the pixel rows of text rows firstRow to endRow - 1 only (the
// rest of the frame is left as it is): a blink changes no more than a few rows.
void composeRows(const TextMemory& text, const GraphicsMemory& graphics, const CursorState& cursor,
                 bool blinkOn, uint32_t* frame, int firstRow, int endRow);
// The 16 pixel rows of text row `row` alone into band (640 * 16 pixels), as
// they stand in the frame: a snapshot writes its picture a band at a time.
void composeBand(const TextMemory& text, const GraphicsMemory& graphics, const CursorState& cursor,
                 bool blinkOn, int row, uint32_t* band);
// The height of a band in pixel rows.
constexpr int kBandHeight = 16;

}  // namespace platform
