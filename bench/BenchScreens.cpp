/*
 * Fills machines with screen contents to measure: a blank one, a densely patterned one, and ones
 * restored from saved files. benchScreens builds the first two in memory, then calls loadSnapshot
 * for each prefix. That reads the files whole through readFile and hands text, attributes and
 * pixels to one loader each, all writing into the same machine. The text loader has to run before
 * the attribute loader, as it also sets attributes for two-byte characters.
 */
#include "BenchScreens.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/host/Cp932.h"

namespace bench {

using platform::CellHalf;
using platform::kColumns;
using platform::kGraphicsHeight;
using platform::kGraphicsWidth;
using platform::kRows;

void makeBlank(platform::Machine& m) {
    m.text.clear();
    m.graphics.clear();
    m.cursor = {0, 0, platform::CursorMode::Hidden};
}

void makeFullText(platform::Machine& m) {
    m.text.clear();
    const std::string kana = platform::utf8ToCp932("測定値のグラフ化と最小二乗法ﾃﾞｰﾀﾌｧｲﾙ");
    for (int r = 0; r < kRows; ++r) {
        int c = 0;
        size_t i = 0;
        // Attribute 0 is replaced by 7, so rows 7 and 8 both get 7 and row 9 gets 1.
        const uint8_t attr = static_cast<uint8_t>(r % 8 == 0 ? 7 : r % 8);
        while (c < kColumns) {
            auto& cell = m.text.cell[r][c];
            if (r % 3 == 0) {
                cell = {static_cast<uint8_t>('!' + (r + c) % 94), CellHalf::Single, attr};
                ++c;
                continue;
            }
            const auto b = static_cast<uint8_t>(kana[i % kana.size()]);
            if (platform::isLeadByte(b) && c + 1 < kColumns) {
                const auto t = static_cast<uint8_t>(kana[(i + 1) % kana.size()]);
                cell = {b, CellHalf::Left, attr};
                m.text.cell[r][c + 1] = {t, CellHalf::Right, attr};
                c += 2;
                i += 2;
            } else if (platform::isLeadByte(b)) {
                cell = {'*', CellHalf::Single, attr};
                ++c;
            } else {
                cell = {b, CellHalf::Single, attr};
                ++c;
                ++i;
            }
        }
    }
    for (int c = 0; c < kColumns; ++c) m.text.cell[kRows - 1][c].attr |= platform::kAttrReverse;
    // Blocks of 8 by 16 pixels step through the values 0 to 7: the pixel at x 8, y 16 gets (1 + 1)
    // % 8 = 2.
    for (int y = 0; y < kGraphicsHeight; ++y)
        for (int x = 0; x < kGraphicsWidth; ++x)
            m.graphics.pixel[y][x] = static_cast<uint8_t>((x / 8 + y / 16) % 8);
    m.cursor = {10, 5, platform::CursorMode::Steady};
}

namespace {

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// The single-byte cell code that shows as cp, or -1.
int singleByteCode(char32_t cp) {
    static int table[0x2600] = {};
    static bool built = false;
    if (!built) {
        // Counting down lets the lowest code win where several show the same character. Storing
        // code + 1 leaves 0 to mean none, which the final - 1 turns into -1.
        for (int code = 255; code >= 0; --code) {
            const char32_t u = platform::cellCodeToUnicode(static_cast<uint8_t>(code));
            if (u < 0x2600) table[u] = code + 1;
        }
        built = true;
    }
    // Half-width katakana lie beyond the table but run in step with their codes: U+FF71 gives 0xA1
    // + 0x10 = 0xB1.
    if (cp >= 0x2600)
        return cp >= 0xFF61 && cp <= 0xFF9F ? static_cast<int>(0xA1 + cp - 0xFF61) : -1;
    return table[cp] - 1;
}

bool loadText(const std::string& text, platform::Machine& m) {
    std::istringstream lines(text);
    std::string line;
    for (int r = 0; r < kRows; ++r) {
        // Each row needs a line, even an empty one. A short line leaves the rest of its row as it
        // was, and a long one is cut.
        if (!std::getline(lines, line)) return false;
        int c = 0;
        size_t pos = 0;
        while (c < kColumns && pos < line.size()) {
            const char32_t cp = platform::decodeUtf8(line, pos);
            const int single = singleByteCode(cp);
            const uint16_t pair = single < 0 ? platform::unicodeToCp932(cp) : 0;
            if (single >= 0) {
                m.text.cell[r][c++].code = static_cast<uint8_t>(single);
            } else if (pair > 0xFF && c + 1 < kColumns) {
                // High byte left, low byte right: 0x8341 becomes 0x83 and 0x41. The 7 lasts only
                // until loadAttr writes the cell.
                m.text.cell[r][c] = {static_cast<uint8_t>(pair >> 8), CellHalf::Left, 7};
                m.text.cell[r][c + 1] = {static_cast<uint8_t>(pair & 0xFF), CellHalf::Right, 7};
                c += 2;
            } else {
                // Reached by a character with no code and by a two-byte one that meets the last
                // column.
                m.text.cell[r][c++].code = 0x20;
            }
        }
    }
    return true;
}

bool loadAttr(const std::string& text, platform::Machine& m) {
    std::istringstream lines(text);
    std::string line;
    for (int r = 0; r < kRows; ++r) {
        if (!std::getline(lines, line) || line.size() < 2 * kColumns) return false;
        // Two hex digits make one cell, with no separator: "0107" sets 1, then 7.
        for (int c = 0; c < kColumns; ++c)
            m.text.cell[r][c].attr =
                static_cast<uint8_t>(std::stoi(line.substr(2 * c, 2), nullptr, 16));
    }
    return true;
}

bool loadPgm(const std::string& data, platform::Machine& m) {
    // Matched byte for byte, so a PGM with a comment or other spacing is refused; bytes after the
    // last pixel are ignored.
    const std::string header = "P5\n640 400\n15\n";
    const size_t size = static_cast<size_t>(kGraphicsWidth) * kGraphicsHeight;
    if (data.compare(0, header.size(), header) != 0 || data.size() < header.size() + size)
        return false;
    for (int y = 0; y < kGraphicsHeight; ++y)
        for (int x = 0; x < kGraphicsWidth; ++x)
            m.graphics.pixel[y][x] =
                static_cast<uint8_t>(data[header.size() + y * kGraphicsWidth + x] & 0x0F);
    return true;
}

}  // namespace

bool loadSnapshot(const std::string& prefix, platform::Machine& m, std::string& error) {
    // Cleared before reading, so a failed load does not keep the previous contents but may leave
    // part of the new ones.
    m.text.clear();
    m.graphics.clear();
    std::string text, attr, pgm, cursor;
    if (!readFile(prefix + ".txt", text) || !readFile(prefix + ".attr", attr) ||
        !readFile(prefix + ".pgm", pgm)) {
        error = "cannot read the snapshot " + prefix;
        return false;
    }
    if (!loadText(text, m) || !loadAttr(attr, m) || !loadPgm(pgm, m)) {
        error = "malformed snapshot " + prefix;
        return false;
    }
    // The cursor file is optional: without it the cursor is hidden at the top left. Its numbers
    // count from 1, so "10 5 1" gives column 9, row 4, blinking.
    int column = 1, row = 1, mode = 0;
    if (readFile(prefix + ".cursor", cursor))
        std::sscanf(cursor.c_str(), "%d %d %d", &column, &row, &mode);
    m.cursor = {column - 1, row - 1,
                mode ? platform::CursorMode::Blinking : platform::CursorMode::Hidden};
    return true;
}

std::vector<Screen> benchScreens(const std::vector<std::string>& snapshotPrefixes) {
    std::vector<Screen> screens(2);
    screens[0].name = "blank";
    makeBlank(screens[0].machine);
    screens[1].name = "full_text";
    makeFullText(screens[1].machine);
    for (const auto& prefix : snapshotPrefixes) {
        Screen s;
        std::string error;
        if (!loadSnapshot(prefix, s.machine, error)) {
            std::cerr << error << "\n";
            continue;
        }
        const size_t slash = prefix.find_last_of('/');
        s.name = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
        screens.push_back(std::move(s));
    }
    return screens;
}

}  // namespace bench
