/*
 * Dumps a machine's screen state to files for inspection or comparison. One entry point writes
 * five files that share a base name: text, attributes, graphics, the composed picture and the
 * cursor. The other two write only the composed picture of the current machine, to a path or to an
 * open descriptor. Nothing here changes the machine.
 */
#include <cstdio>

#include "platform/host/Cp932.h"
#include "platform/host/Dos.h"
#include "platform/host/Png.h"
#include "platform/machine/Display.h"

namespace platform {

namespace {

// Readers of the text file count ASCII, half-width katakana and the
// box-drawing block one column each and everything else two.
bool countsOneColumn(char32_t cp) {
    return cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F) || (cp >= 0x2500 && cp <= 0x257F);
}

// One row as 80 columns of UTF-8: a two-byte character once for its two
// cells (a narrow form padded with a blank), a broken pair as blanks.
std::string rowText(const Cell (&row)[kColumns]) {
    std::string out;
    for (int c = 0; c < kColumns; ++c) {
        const Cell& cell = row[c];
        if (cell.half == CellHalf::Left && c + 1 < kColumns && row[c + 1].half == CellHalf::Right) {
            // The left cell holds the high byte: 0x88 followed by 0x9F gives 0x889F.
            const char32_t cp =
                cp932PairToUnicode(static_cast<uint16_t>(cell.code << 8 | row[c + 1].code));
            if (cp == 0) {
                // U+FFFD counts as two columns here, so it fills both cells without a padding
                // blank.
                appendUtf8(out, 0xFFFD);
            } else {
                appendUtf8(out, cp);
                if (countsOneColumn(cp)) out += ' ';
            }
            // The right half is already consumed; visiting it again would add a stray blank and
            // push the row past its width.
            ++c;
        } else if (cell.half == CellHalf::Single) {
            appendUtf8(out, cellCodeToUnicode(cell.code));
        } else {
            out += ' ';
        }
    }
    out += '\n';
    return out;
}

bool writeText(const std::string& path, const std::string& text) {
    FILE* f = openForOverwrite(path);
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The close comes first in the expression so that it also runs after a short write.
    return closeOverwritten(f) && written;
}

std::string attrText(const TextMemory& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(kRows * (kColumns * 2 + 1));
    for (const auto& row : text.cell) {
        for (const Cell& cell : row) {
            // High digit first: an attribute of 0xE1 comes out as "E1", so column c starts at
            // character 2 * c of its line.
            out += kHex[cell.attr >> 4];
            out += kHex[cell.attr & 0x0F];
        }
        out += '\n';
    }
    return out;
}

bool writeFramePng(const Machine& m, const std::string& path) {
    return writeComposedPng(path, m.text, m.graphics, m.cursor, true);
}

}  // namespace

bool writeSnapshotOf(const Machine& m, const std::string& folder, const std::string& name) {
    const std::string base = folder + "/" + name;
    std::string text;
    for (const auto& row : m.text.cell) text += rowText(row);
    // Column, row and visibility, with positions counted from 1: a visible cursor in the top left
    // cell gives "1 1 1".
    const std::string cursor = std::to_string(m.cursor.column + 1) + " " +
                               std::to_string(m.cursor.row + 1) + " " +
                               (m.cursor.mode == CursorMode::Hidden ? "0" : "1") + "\n";
    bool ok = writeText(base + ".txt", text);
    // The write stands left of the && so that an earlier failure doesn't skip it; the result is
    // true only if all five succeed.
    ok = writeText(base + ".attr", attrText(m.text)) && ok;
    ok = writePgm(base + ".pgm", m.graphics) && ok;
    ok = writeFramePng(m, base + ".png") && ok;
    ok = writeText(base + ".cursor", cursor) && ok;
    return ok;
}

bool writeScreenPng(const std::string& path) { return writeFramePng(machine(), path); }

bool writeScreenPng(int fd) {
    const Machine& m = machine();
    return writeComposedPng(fd, m.text, m.graphics, m.cursor, true);
}

}  // namespace platform
