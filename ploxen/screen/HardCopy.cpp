#include "screen/HardCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "graphics/GraphicsLayer.h"
#include "graphics/VectorPainter.h"
#include "platform/host/Cp932.h"

namespace ploxen {

namespace {

constexpr int kMaxCopiesASecond = 99;
constexpr int kCellWidth = 8, kCellHeight = 16;
// Unifont's glyphs stand on a baseline two pixel rows above the cell's bottom.
constexpr int kBaseline = 14;
constexpr int kCursorRows = 2;
// Unifont itself first, then Japanese monospace faces a reader is likely to have.
constexpr const char* kFontFamily =
    "Unifont, 'Unifont JP', 'Noto Sans Mono CJK JP', 'IPAGothic', 'MS Gothic', monospace";

// The text colours are the digital ones: bit 0 blue, bit 1 red, bit 2 green.
const char* textColour(uint8_t attr) {
    static const char* const kColours[8] = {"#000000", "#0000FF", "#FF0000", "#FF00FF",
                                            "#00FF00", "#00FFFF", "#FFFF00", "#FFFFFF"};
    return kColours[attr & platform::kAttrColourMask];
}

int openExclusive(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void appendEscaped(std::string& out, char32_t cp) {
    switch (cp) {
        case '&':
            out += "&amp;";
            return;
        case '<':
            out += "&lt;";
            return;
        case '>':
            out += "&gt;";
            return;
        default:
            break;
    }
    // XML has no place for control characters, nor for the two non-characters.
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0xFFFE || cp == 0xFFFF) return;
    platform::appendUtf8(out, cp);
}

struct Glyph {
    char32_t cp = 0;  // 0 for a blank
    int cells = 1;
};

// What the cell at (row, col) shows: a character of one cell, one of two (at
// its left half), or a blank (also for a broken pair, which the display
// shows blank).
Glyph glyphAt(const platform::TextMemory& text, int row, int col) {
    using platform::CellHalf;
    const platform::Cell& cell = text.cell[row][col];
    if (cell.half == CellHalf::Single) {
        const char32_t cp = platform::cellCodeToUnicode(cell.code);
        return {cp == 0x20 ? 0 : cp, 1};
    }
    if (cell.half == CellHalf::Left && col + 1 < platform::kColumns &&
        text.cell[row][col + 1].half == CellHalf::Right) {
        const char32_t cp = platform::cp932PairToUnicode(
            static_cast<uint16_t>(cell.code << 8 | text.cell[row][col + 1].code));
        return {cp == 0 ? 0xFFFD : cp, 2};
    }
    return {};
}

// The ground and lines of the cells: reversed cells on their colour,
// underlines along their bottom row, vertical lines down their left column.
void appendCellShapes(std::string& out, const platform::TextMemory& text) {
    char buffer[160];
    for (int row = 0; row < platform::kRows; ++row) {
        for (int col = 0; col < platform::kColumns; ++col) {
            const uint8_t attr = text.cell[row][col].attr;
            const int x = col * kCellWidth, y = row * kCellHeight;
            if (attr & platform::kAttrReverse) {
                std::snprintf(buffer, sizeof buffer,
                              "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n",
                              x, y, kCellWidth, kCellHeight, textColour(attr));
                out += buffer;
            }
            if (attr & platform::kAttrUnderline) {
                std::snprintf(buffer, sizeof buffer,
                              "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" fill=\"%s\"/>\n",
                              x, y + kCellHeight - 1, kCellWidth, textColour(attr));
                out += buffer;
            }
            if (attr & platform::kAttrVLine) {
                std::snprintf(buffer, sizeof buffer,
                              "<rect x=\"%d\" y=\"%d\" width=\"1\" height=\"%d\" fill=\"%s\"/>\n",
                              x, y, kCellHeight, textColour(attr));
                out += buffer;
            }
        }
    }
}

// The characters, a <text> for each run of one attribute on a row, each
// character placed on its own cell. A reversed cell's glyph shows what lies
// under the cell: here the ground, black.
void appendText(std::string& out, const platform::TextMemory& text) {
    for (int row = 0; row < platform::kRows; ++row) {
        int col = 0;
        while (col < platform::kColumns) {
            const uint8_t attr = text.cell[row][col].attr;
            std::string chars, xs;
            int pendingBlanks = 0;
            int end = col;
            while (end < platform::kColumns && text.cell[row][end].attr == attr) {
                const Glyph g = glyphAt(text, row, end);
                if (g.cp == 0) {
                    if (!chars.empty()) ++pendingBlanks;
                    ++end;
                    continue;
                }
                // Blanks inside a run stay, so that words stay apart when copied.
                for (; pendingBlanks > 0; --pendingBlanks) {
                    const int blank = end - pendingBlanks;
                    chars += ' ';
                    xs += (xs.empty() ? "" : " ") + std::to_string(blank * kCellWidth);
                }
                const size_t before = chars.size();
                appendEscaped(chars, g.cp);
                if (chars.size() != before)
                    xs += (xs.empty() ? "" : " ") + std::to_string(end * kCellWidth);
                end += g.cells;
            }
            if (!chars.empty()) {
                const bool reversed = attr & platform::kAttrReverse;
                out += "<text x=\"" + xs + "\" y=\"" +
                       std::to_string(row * kCellHeight + kBaseline) + "\" fill=\"" +
                       (reversed ? "#000000" : textColour(attr)) + "\">" + chars + "</text>\n";
            }
            col = end;
        }
    }
}

// The cursor as the display shows it (blinking ones in their visible phase):
// the bottom rows of its cell, or of the whole character on a left half,
// inverted.
void appendCursor(std::string& out, const platform::Machine& machine) {
    const platform::CursorState& cursor = machine.cursor;
    if (cursor.mode == platform::CursorMode::Hidden || cursor.row < 0 ||
        cursor.row >= platform::kRows || cursor.column < 0 || cursor.column >= platform::kColumns)
        return;
    const int cells = glyphAt(machine.text, cursor.row, cursor.column).cells;
    char buffer[200];
    std::snprintf(buffer, sizeof buffer,
                  "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#FFFFFF\" "
                  "style=\"mix-blend-mode:difference\"/>\n",
                  cursor.column * kCellWidth, (cursor.row + 1) * kCellHeight - kCursorRows,
                  cells * kCellWidth, kCursorRows);
    out += buffer;
}

}  // namespace

bool CreateHardCopyFiles(const std::string& folder, const std::string& stamp,
                         HardCopyFiles& files) {
    const std::string base = (folder.empty() ? std::string() : folder + "/") + "ploxen-" + stamp;
    for (int n = 1; n <= kMaxCopiesASecond; ++n) {
        const std::string stem = n == 1 ? base : base + "-" + std::to_string(n);
        const int png = openExclusive(stem + ".png");
        if (png < 0) {
            // A link planted under the name fails as the name being taken (or,
            // for a link to a folder, as a link): either way it is passed over.
            if (errno == EEXIST || errno == ELOOP) continue;
            return false;
        }
        const int svg = openExclusive(stem + ".svg");
        if (svg < 0) {
            const int error = errno;
            close(png);
            unlink((stem + ".png").c_str());
            if (error == EEXIST || error == ELOOP) continue;
            return false;
        }
        files = {png, svg, stem};
        return true;
    }
    return false;
}

std::string ScreenSvg(const platform::Machine& machine, const graphics::VectorPainter* figure) {
    graphics::ColourMap colours;
    graphics::ColoursOf(machine.graphics, colours);
    char ground[8];
    std::snprintf(ground, sizeof ground, "#%06X", colours[0] & 0xFFFFFF);
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"400\" "
        "viewBox=\"0 0 640 400\">\n"
        "<title>ploxen hard copy</title>\n";
    out += "<rect width=\"640\" height=\"400\" fill=\"";
    out += ground;
    out += "\"/>\n<g id=\"graphics\" stroke-width=\"1\">\n";
    if (figure != nullptr) {
        figure->appendSvg(out, colours);
    } else {
        graphics::AppendPixelsSvg(out, &machine.graphics.pixel[0][0], platform::kGraphicsWidth,
                                  platform::kGraphicsHeight, colours);
    }
    out += "</g>\n<g id=\"text\" shape-rendering=\"crispEdges\">\n";
    appendCellShapes(out, machine.text);
    out += "</g>\n<g id=\"characters\" font-family=\"";
    out += kFontFamily;
    out += "\" font-size=\"16\" xml:space=\"preserve\">\n";
    appendText(out, machine.text);
    out += "</g>\n";
    appendCursor(out, machine);
    out += "</svg>\n";
    return out;
}

bool WriteHardCopy(const std::string& folder, const std::string& stamp,
                   const graphics::VectorPainter* figure) {
    HardCopyFiles files;
    if (!CreateHardCopyFiles(folder, stamp, files)) return false;
    const bool png = platform::writeScreenPng(files.png);
    const std::string svgText = ScreenSvg(platform::machine(), figure);
    bool svg = writeAll(files.svg, svgText);
    svg = close(files.svg) == 0 && svg;
    if (!png) unlink((files.stem + ".png").c_str());
    if (!svg) unlink((files.stem + ".svg").c_str());
    return png && svg;
}

}  // namespace ploxen
