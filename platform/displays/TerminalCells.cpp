#include "platform/displays/private/TerminalCells.h"

#include <dlfcn.h>

#include <bit>
#include <cwchar>

#include "platform/host/Cp932.h"

namespace {

// The ambiguous width in force on this thread: 1, or 2 inside an
// AmbiguousWidthScope of a terminal that draws them wide.
thread_local int ambiguousColumns = 1;

int libraryWidth(wchar_t c) {
    using Width = int (*)(wchar_t);
    static const Width real = reinterpret_cast<Width>(dlsym(RTLD_NEXT, "wcwidth"));
    if (real) return real(c);
    return c < 0x20 ? -1 : 1;
}

// The East Asian ambiguous characters the screen may hold: every one CP932
// writes in two bytes, the box-drawing ones it lacks (═ ╭ ...) and U+FFFD.
bool ambiguous(wchar_t c) {
    return c == 0xFFFD || (c >= 0x2500 && c <= 0x254B) || (c >= 0x2550 && c <= 0x2573) ||
           platform::unicodeToCp932(static_cast<char32_t>(c)) > 0xFF;
}

}  // namespace

// The C library's wcwidth(), for this program and the ncurses it runs on,
// with the ambiguous width of the terminal on the display's thread: ncurses
// must count the columns the terminal takes, or its cursor moves go astray.
extern "C" int wcwidth(wchar_t c) noexcept {
    // Printable ASCII is one column in every terminal; the C library's
    // Shift-JIS locale counts \\ and ~ as not printable (its bytes stand for
    // the yen sign and the overline there), yet writes them as their bytes.
    if (c >= 0x20 && c < 0x7F) return 1;
    const int width = libraryWidth(c);
    if (width == 1 && ambiguousColumns == 2 && c >= 0x80 && ambiguous(c)) return 2;
    return width;
}

namespace platform {

AmbiguousWidthScope::AmbiguousWidthScope(int columns) : saved_(ambiguousColumns) {
    ambiguousColumns = columns == 2 ? 2 : 1;
}

AmbiguousWidthScope::~AmbiguousWidthScope() { ambiguousColumns = saved_; }

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kBraille = 0x2800;
constexpr char32_t kIdeographicSpace = 0x3000;

// Each braille dot stands for a 4 x 4 block of the cell's 8 x 16 pixels.
constexpr int kBlock = 4;

// Unicode braille numbers its dots 1-2-3 down the left column, 4-5-6 down the
// right, then 7 and 8 for the fourth row.
constexpr uint8_t kDotBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// A single-byte line-drawing code as the terminal shows it in its one cell.
// Rounded corners are drawn square: terminals draw the square ones themselves
// and they join, where the rounded ones come from the font and leave gaps
// (xterm with VL Gothic). A terminal that draws box-drawing characters two
// columns wide draws its own line-drawing set so too (xterm -cjk_width), so
// there a frame is drawn in ASCII, as ncurses does without line drawing.
TermCell lineCell(char32_t u, TermCell t) {
    switch (u) {
        case U'╭':
            u = U'┌';
            break;
        case U'╮':
            u = U'┐';
            break;
        case U'╰':
            u = U'└';
            break;
        case U'╯':
            u = U'┘';
            break;
        default:
            break;
    }
    t.ch = u;
    if (wcwidth(static_cast<wchar_t>(u)) == 1) return t;
    t.ch = u == U'─' ? U'-' : u == U'│' ? U'|' : u == U'═' ? U'=' : U'+';
    return t;
}

bool isPairStart(const TextMemory& text, int row, int column) {
    return text.cell[row][column].half == CellHalf::Left && column + 1 < kColumns &&
           text.cell[row][column + 1].half == CellHalf::Right;
}

TermCell styled(char32_t ch, uint8_t width, uint8_t attr) {
    TermCell t;
    t.ch = ch;
    t.width = width;
    t.colour = terminalColourOfText(attr);
    t.style = static_cast<uint8_t>((attr & kAttrReverse ? kTermReverse : 0) |
                                   (attr & kAttrUnderline ? kTermUnderline : 0) |
                                   (attr & kAttrBlink ? kTermBlink : 0));
    return t;
}

// A character one column wide in the locale's character set standing for `u`:
// u itself, else U+FFFD, else '?' (an ASCII or Japanese legacy set has no
// U+FFFD).
char32_t narrowOrReplacement(char32_t u) {
    if (wcwidth(static_cast<wchar_t>(u)) == 1) return u;
    if (wcwidth(static_cast<wchar_t>(kReplacement)) == 1) return kReplacement;
    return U'?';
}

// Where the character set has no braille (ASCII, EUC-JP, Shift-JIS): the
// dots as the ASCII character nearest in shape, so that lines and marks of
// the graph still show where they are.
char32_t asciiOfBraille(char32_t braille) {
    const unsigned dots = static_cast<unsigned>(braille - kBraille);
    // Dot rows from the top: 1 4 / 2 5 / 3 6 / 7 8.
    const bool top = dots & 0x09, upper = dots & 0x12, lower = dots & 0x24, bottom = dots & 0xC0;
    const bool left = dots & 0x47, right = dots & 0xB8;
    const int lit = std::popcount(dots);
    if (lit >= 6) return U'#';
    if (top && upper && lower && bottom && !(left && right)) return U'|';
    if (!top && !bottom && (upper || lower)) return U'-';
    if (!lower && !bottom) return U'\'';
    if (!top && !upper) return U'.';
    return U':';
}

// A blank lets the graphics through unless it is reverse (then it is a solid
// block of its colour). Colour and blink of a plain blank show nothing, so
// they are dropped: cells that look alike compare alike and are not rewritten.
TermCell blankCell(const Machine& m, int row, int column, uint8_t attr) {
    if (attr & kAttrReverse) return styled(U' ', 1, attr);
    TermCell t;
    t.style = attr & kAttrUnderline ? kTermUnderline : 0;
    uint8_t colour = 7;
    const char32_t braille = brailleOfCell(m.graphics, row, column, colour);
    if (braille != kBraille) {
        t.ch = wcwidth(static_cast<wchar_t>(braille)) == 1 ? braille : asciiOfBraille(braille);
        t.colour = colour;
    } else if (t.style != 0) {
        t.colour = terminalColourOfText(attr);
    }
    return t;
}

// Terminal colour nearest to a 0xRRGGBB value: the channels at least half as
// strong as the strongest one, so that dim palette entries keep their hue.
uint8_t terminalColourOfRgb(uint32_t rgb) {
    const uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    uint32_t strongest = r > g ? r : g;
    if (b > strongest) strongest = b;
    if (strongest == 0) return 0;
    return static_cast<uint8_t>((r * 2 >= strongest ? 1 : 0) | (g * 2 >= strongest ? 2 : 0) |
                                (b * 2 >= strongest ? 4 : 0));
}

}  // namespace

uint8_t terminalColourOfText(uint8_t attr) {
    const uint8_t c = attr & kAttrColourMask;
    return static_cast<uint8_t>((c & 2 ? 1 : 0) | (c & 4 ? 2 : 0) | (c & 1 ? 4 : 0));
}

char32_t brailleOfCell(const GraphicsMemory& g, int row, int column, uint8_t& colour) {
    const uint8_t shown = g.colourMode == 16 ? 0x0F : 0x07;
    int count[16] = {};
    uint8_t dots = 0;
    const int x0 = column * 8, y0 = row * 16;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint8_t c = g.pixel[y0 + y][x0 + x] & shown;
            if (c == 0) continue;
            ++count[c];
            dots |= kDotBit[y / kBlock][x / kBlock];
        }
    }
    int best = 0;
    for (int c = 1; c < 16; ++c) {
        if (count[c] > count[best]) best = c;
    }
    colour = best == 0 ? 7 : terminalColourOfRgb(g.rgb(static_cast<uint8_t>(best)));
    return 0x2800 + dots;
}

void composeTerminalScreen(const Machine& m, TermScreen& out) {
    const TextMemory& text = m.text;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const Cell& cell = text.cell[row][column];
            if (isPairStart(text, row, column)) {
                const Cell& trail = text.cell[row][column + 1];
                char32_t u = cp932PairToUnicode(static_cast<uint16_t>(cell.code << 8 | trail.code));
                if (u == kIdeographicSpace) {
                    out[row][column] = blankCell(m, row, column, cell.attr);
                    out[row][column + 1] = blankCell(m, row, column + 1, trail.attr);
                } else {
                    int width = u == 0 ? -1 : wcwidth(static_cast<wchar_t>(u));
                    if (width < 1 || width > 2) {
                        u = narrowOrReplacement(kReplacement);
                        width = 1;
                    }
                    out[row][column] = styled(u, static_cast<uint8_t>(width), cell.attr);
                    // A character the terminal shows one column wide is followed by
                    // a blank, so the columns after it stay where they belong.
                    out[row][column + 1] =
                        width == 2 ? styled(u, 0, cell.attr) : styled(U' ', 1, trail.attr);
                }
                ++column;
                continue;
            }
            // A lone half of a two-byte character shows nothing, as an unknown code does.
            char32_t u = cell.half == CellHalf::Single ? cellCodeToUnicode(cell.code) : U' ';
            if (u == U' ') {
                out[row][column] = blankCell(m, row, column, cell.attr);
                continue;
            }
            if (u >= 0x2500 && u <= 0x257F) {
                out[row][column] = lineCell(u, styled(u, 1, cell.attr));
                continue;
            }
            out[row][column] = styled(narrowOrReplacement(u), 1, cell.attr);
        }
    }
}

int terminalCursorColumn(const TextMemory& text, int row, int column) {
    if (column < 0) column = 0;
    if (column >= kColumns) column = kColumns - 1;
    if (row < 0 || row >= kRows) return column;
    if (column > 0 && text.cell[row][column].half == CellHalf::Right &&
        isPairStart(text, row, column - 1)) {
        return column - 1;
    }
    return column;
}

}  // namespace platform
