/*
 * Resets the text cells in place, leaving the cursor alone.
 */
#include "platform/machine/TextMemory.h"

namespace platform {

void TextMemory::clear(uint8_t attr) {
    // Resetting the half too leaves no stray two-byte halves.
    for (auto& row : cell)
        for (auto& c : row) c = Cell{0x20, CellHalf::Single, attr};
}

}  // namespace platform
