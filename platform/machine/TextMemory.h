// The PC-98 text memory: 80 x 25 cells of character code and attribute.
#pragma once
#include <cstdint>

namespace platform {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// Which part of a character a cell holds. A two-byte Shift-JIS character takes
// two cells of one row: the left cell holds the lead byte, the right one the trail.
enum class CellHalf : uint8_t { Single = 0, Left = 1, Right = 2 };

// Attribute bits of a cell, as the attribute codes of the programs use them.
constexpr uint8_t kAttrColourMask = 0x07;  // 0 black .. 7 white (bit 3 has no effect)
constexpr uint8_t kAttrBlink = 0x10;
constexpr uint8_t kAttrReverse = 0x20;
constexpr uint8_t kAttrUnderline = 0x40;
constexpr uint8_t kAttrVLine = 0x80;

struct Cell {
    uint8_t code = 0x20;
    CellHalf half = CellHalf::Single;
    uint8_t attr = 7;
    bool operator==(const Cell&) const = default;
};

struct TextMemory {
    Cell cell[kRows][kColumns];  // [row][column], both counted from 0
    // Every cell blank (0x20) in the given attribute.
    void clear(uint8_t attr = 7);
};

enum class CursorMode : uint8_t { Hidden = 0, Blinking = 1, Steady = 2 };

struct CursorState {
    int column = 0;  // counted from 0
    int row = 0;     // counted from 0
    CursorMode mode = CursorMode::Blinking;
};

}  // namespace platform
