// What the terminal display shows in each of its 80 x 25 columns: the text
// cells converted to Unicode, with blank cells carrying the graphics as braille.
// Kept apart from ncurses so that the conversion can be checked on its own.
#pragma once
#include <array>
#include <cstdint>

#include "platform/machine/Machine.h"

namespace platform {

// Styles of a terminal cell.
constexpr uint8_t kTermReverse = 0x01;
constexpr uint8_t kTermUnderline = 0x02;
constexpr uint8_t kTermBlink = 0x04;

// One terminal column. A character two columns wide is stored in its left
// column (width 2) and repeated in the column it covers (width 0).
struct TermCell {
    char32_t ch = U' ';
    uint8_t width = 1;
    uint8_t colour = 7;  // terminal colour: bit 0 red, bit 1 green, bit 2 blue
    uint8_t style = 0;   // kTermReverse | kTermUnderline | kTermBlink
    bool operator==(const TermCell&) const = default;
};

using TermScreen = std::array<std::array<TermCell, kColumns>, kRows>;

// Widths are those of wcwidth() under the current LC_CTYPE (the terminal
// display sets the environment's) and the ambiguous width in force on the
// calling thread. A character the locale's character set lacks is shown by
// one it has: braille as ASCII of a like shape, any other as U+FFFD or '?'.
void composeTerminalScreen(const Machine& m, TermScreen& out);

// East Asian ambiguous characters (× ─ α ① ...: those the C library counts one
// column that CP932 writes in two bytes) are drawn one column wide by most
// terminals and two by many Japanese setups (xterm -cjk_width). While a
// thread has set 2, wcwidth() on that thread says 2 for them, for ncurses and
// for composeTerminalScreen alike, so that both agree with the terminal.
class AmbiguousWidthScope {
  public:
    explicit AmbiguousWidthScope(int columns);
    ~AmbiguousWidthScope();
    AmbiguousWidthScope(const AmbiguousWidthScope&) = delete;
    AmbiguousWidthScope& operator=(const AmbiguousWidthScope&) = delete;

  private:
    int saved_;
};

// The terminal colour of a text attribute's colour (PC-98 order: bit 0 blue,
// bit 1 red, bit 2 green).
uint8_t terminalColourOfText(uint8_t attr);

// The braille character of the graphics under one text cell, and the most
// frequent lit colour as a terminal colour; U+2800 (no dot) when nothing is lit.
char32_t brailleOfCell(const GraphicsMemory& g, int row, int column, uint8_t& colour);

// The column the terminal cursor takes for the machine's cursor: the left one
// of a two-byte character's cells, inside the grid.
int terminalCursorColumn(const TextMemory& text, int row, int column);

}  // namespace platform
