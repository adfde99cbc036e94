// Looking at the machine's text and graphics memory as the programs address
// them: columns and rows from 1, pixels from 0.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"

namespace view {

inline platform::Cell& cell(int column, int row) {
    return platform::machine().text.cell[row - 1][column - 1];
}

// The codes of `count` cells from (column, row): a two-byte character gives its two bytes.
inline std::string codes(int column, int row, int count) {
    std::string s;
    for (int i = 0; i < count && column + i <= platform::kColumns; ++i)
        s += static_cast<char>(cell(column + i, row).code);
    return s;
}

// What `count` cells from (column, row) show, as UTF-8; a half character shows as "?".
inline std::string shown(int column, int row, int count) {
    std::string s;
    for (int c = column; c < column + count; ++c) {
        const platform::Cell& here = cell(c, row);
        if (here.half == platform::CellHalf::Left && c + 1 < column + count) {
            platform::appendUtf8(s, platform::cp932PairToUnicode(static_cast<uint16_t>(
                                        here.code << 8 | cell(c + 1, row).code)));
            ++c;
        } else if (here.half == platform::CellHalf::Single) {
            platform::appendUtf8(s, platform::cellCodeToUnicode(here.code));
        } else {
            s += '?';
        }
    }
    return s;
}

inline std::string sjis(const char* utf8) { return platform::utf8ToCp932(utf8); }

// The columns a UTF-8 text takes on the screen: its length in CP932 bytes.
inline int columns(const std::string& utf8) {
    return static_cast<int>(platform::utf8ToCp932(utf8).size());
}

inline std::string repeat(const std::string& keys, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += keys;
    return s;
}

using Pixels = std::set<std::pair<int, int>>;

inline uint8_t pixel(int x, int y) { return platform::machine().graphics.pixel[y][x]; }

inline Pixels ofColour(int colour) {
    Pixels p;
    for (int y = 0; y < platform::kGraphicsHeight; ++y)
        for (int x = 0; x < platform::kGraphicsWidth; ++x)
            if (pixel(x, y) == colour) p.insert({x, y});
    return p;
}

// A small window of the surface as text, one line a row: '.' for 0, else the colour digit.
inline std::string picture(int x0, int y0, int w, int h) {
    std::string s;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x)
            s += pixel(x, y) ? static_cast<char>('0' + pixel(x, y)) : '.';
        s += '\n';
    }
    return s;
}

}  // namespace view
