// The terminal display, driven onto a pseudo-terminal: what it writes is
// replayed into a virtual terminal and compared with what a fresh full redraw
// of the same machine state shows.
#include <gtest/gtest.h>
#include <iconv.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Harness.h"
#include "Pty.h"
#include "VirtualTerminal.h"
#include "platform/displays/private/TerminalCells.h"
#include "platform/displays/private/TerminalDisplay.h"
#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"

namespace {

using platform::Cell;
using platform::CellHalf;
using platform::CursorMode;
using platform::KeyEvent;
using platform::Machine;
namespace scan = platform::scan;
using Clock = std::chrono::steady_clock;

using testpty::Pty;

// A display on its own pseudo-terminal, with the screen that shows.
struct Terminal {
    // The order of the members matters: the display is made from the pseudo-terminal's
    // descriptors, and as members are destroyed in reverse, it goes before they do.
    Pty pty;
    std::unique_ptr<platform::Display> display;
    vt::VirtualTerminal screen;

    Terminal(int columns, int rows, const char* type = "xterm-256color")
        : pty(columns, rows),
          display(platform::makeTerminalDisplayOn(pty.slave(), pty.slave(), type)),
          screen(columns, rows) {}
    // Closing here, while pty still exists, gives the display a terminal to restore even when a
    // failed ASSERT leaves the test early.
    ~Terminal() { display->close(); }

    // Returns an empty string on success, so that a test can compare it and see the reason when it
    // fails. The start-up output is replayed at once and doesn't count towards the first present.
    std::string open() {
        std::string error;
        if (!display->open(error)) return error.empty() ? "open failed" : error;
        settle();
        return "";
    }
    // Bytes written for one present.
    size_t present(const Machine& m) {
        display->present(m);
        // Replays the output and returns its length, which is 0 when the display found nothing to
        // change.
        return settle();
    }
    // Reads all the display wrote, up to the marker behind it.
    size_t settle() {
        // Without a complete read, a later comparison would judge half an update, so that is
        // reported as a failure of its own.
        bool complete = false;
        const std::string out = pty.take(&complete);
        EXPECT_TRUE(complete) << "the terminal output did not come through";
        screen.feed(out);
        return out.size();
    }
    void resize(int columns, int rows) {
        // The new size must be in place on both sides before the signal goes out, because the
        // display may ask for it as soon as it hears of the change. The repaint is written later,
        // during a pollKey, so callers poll and then settle.
        pty.resize(columns, rows);
        screen.resize(columns, rows);
        kill(getpid(), SIGWINCH);
    }
};

std::unique_ptr<Machine> blankMachine() {
    // A fresh machine with white text attributes, no graphics and the default cursor; tests change
    // it and hand it to present.
    auto m = std::make_unique<Machine>();
    m->text.clear(7);
    m->graphics.clear();
    m->cursor = platform::CursorState{};
    return m;
}

// Writes UTF-8 text into the text memory as the programs do: a two-byte
// character over two cells, lead byte left.
void put(Machine& m, int row, int column, const std::string& utf8, uint8_t attr = 7) {
    const std::string bytes = platform::utf8ToCp932(utf8);
    // Each CP932 byte fills one cell, so a pair moves both counters once more inside the loop:
    // "漢A" at column 10 gives halves in 10 and 11 and 'A' in 12. Text past the right edge is cut;
    // a pair starting in column 79 leaves only its left half there. A lead byte that ends the
    // string is stored as a single cell.
    for (size_t i = 0; i < bytes.size() && column < platform::kColumns; ++i, ++column) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        Cell& cell = m.text.cell[row][column];
        if (platform::isLeadByte(b) && i + 1 < bytes.size()) {
            cell = Cell{b, CellHalf::Left, attr};
            if (column + 1 < platform::kColumns) {
                m.text.cell[row][column + 1] =
                    Cell{static_cast<uint8_t>(bytes[i + 1]), CellHalf::Right, attr};
            }
            ++i;
            ++column;
        } else {
            cell = Cell{b, CellHalf::Single, attr};
        }
    }
}

// Both corners are included and nothing is clipped, so the caller must stay within 640 x 400.
// Colour 0 erases.
void fillPixels(Machine& m, int x0, int y0, int x1, int y1, uint8_t colour) {
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) m.graphics.pixel[y][x] = colour;
    }
}

void line(Machine& m, int x0, int y0, int x1, int y1, uint8_t colour) {
    // One pixel for each step along the longer axis, which leaves no gaps; from (0, 399) to (639,
    // 0) that is 640 pixels. The number of steps is 0 when both ends are the same point, and the
    // test for it keeps that case from dividing by zero.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
        const int x = x0 + (steps == 0 ? 0 : (x1 - x0) * i / steps);
        const int y = y0 + (steps == 0 ? 0 : (y1 - y0) * i / steps);
        m.graphics.pixel[y][x] = colour;
    }
}

// A cell as a person sees it: the colour and blink of a plain blank show nothing.
vt::Cell seen(vt::Cell c) {
    // A reversed or underlined blank does show its colour and is left alone. Without this step,
    // two terminals that look the same could differ in colours left on empty cells.
    if (c.ch == U' ' && !c.reverse && !c.underline) {
        c.fg = -1;
        c.bold = c.blink = false;
    }
    return c;
}

std::string describe(const vt::Cell& c) {
    std::string s = "'";
    if (c.ch < 0x80) {
        s += static_cast<char>(c.ch);
    } else {
        platform::appendUtf8(s, c.ch);
    }
    std::ostringstream out;
    out << s << "' w" << c.width << " fg" << c.fg << " bg" << c.bg << (c.reverse ? " rev" : "")
        << (c.underline ? " ul" : "") << (c.blink ? " blink" : "");
    return out.str();
}

// Empty when both terminals show the same thing, else the first differences.
std::string differences(const vt::VirtualTerminal& a, const vt::VirtualTerminal& b) {
    // Both terminals must have the same size, as only the first one's is used for the loops. At
    // most six cells are listed to keep the message readable. The cursor's place and blinking
    // count only when it is visible on both sides.
    std::ostringstream out;
    int shown = 0;
    for (int r = 0; r < a.rows(); ++r) {
        for (int c = 0; c < a.columns(); ++c) {
            if (seen(a.at(r, c)) == seen(b.at(r, c))) continue;
            if (shown++ < 6) {
                out << "row " << r << " column " << c << ": " << describe(a.at(r, c)) << " vs "
                    << describe(b.at(r, c)) << "\n";
            }
        }
    }
    if (a.cursorVisible() != b.cursorVisible()) out << "cursor visibility differs\n";
    if (a.cursorVisible() && b.cursorVisible() &&
        (a.cursorRow() != b.cursorRow() || a.cursorColumn() != b.cursorColumn() ||
         a.cursorBlinking() != b.cursorBlinking())) {
        out << "cursor " << a.cursorColumn() << "," << a.cursorRow() << " vs " << b.cursorColumn()
            << "," << b.cursorRow() << "\n";
    }
    return out.str();
}

class TerminalDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override { vt::useTestTerminalEnvironment(); }

    static vt::VirtualTerminal fullRedraw(const Machine& m, int columns, int rows,
                                          const char* type = "xterm-256color") {
        // A new display on a new pseudo-terminal can't rely on anything drawn earlier, which makes
        // its screen the reference for partial updates. The screen is returned as a copy, since
        // the terminal closes on return.
        Terminal t(columns, rows, type);
        EXPECT_EQ(t.open(), "");
        t.present(m);
        return t.screen;
    }
};

// ---------------------------------------------------------------------------
// What each column shows.

class TerminalCellsTest : public TerminalDisplayTest {};

// A cell's 8 x 16 pixels form two columns of four blocks, one block for each braille dot. Pixel
// (5, 9) lies in the right column, third block, whose bit is 0x20, giving 0x2820; the bottom dots
// have the bits 0x40 and 0x80.
TEST_F(TerminalCellsTest, BrailleDotsStandForFourByFourBlocks) {
    struct Case {
        int dx, dy;
        char32_t expected;
    };
    const Case cases[] = {
        {0, 0, 0x2801}, {3, 3, 0x2801},  {4, 0, 0x2808},  {0, 4, 0x2802},
        {5, 9, 0x2820}, {0, 12, 0x2840}, {7, 15, 0x2880},
    };
    for (const Case& c : cases) {
        auto m = blankMachine();
        // The pixel lies in the cell at row 3, column 5. The cells on both sides must stay blank.
        m->graphics.pixel[16 * 3 + c.dy][8 * 5 + c.dx] = 2;
        platform::TermScreen s;
        platform::composeTerminalScreen(*m, s);
        EXPECT_EQ(s[3][5].ch, c.expected) << c.dx << "," << c.dy;
        // Terminal colours are numbered differently from the machine's: red is 2 in graphics
        // memory and 1 here, green 4 becomes 2 and blue 1 becomes 4.
        EXPECT_EQ(s[3][5].colour, 1) << "red";
        EXPECT_EQ(s[3][4].ch, U' ');
        EXPECT_EQ(s[3][6].ch, U' ');
    }
}

TEST_F(TerminalCellsTest, BrailleTakesTheMostFrequentColourAsShown) {
    // One pixel of `base` in each of the eight blocks, then `extras` pixels of `extra`.
    struct Case {
        const char* name;
        int mode;
        uint8_t base;
        uint8_t extra;
        int extras;
        char32_t ch;
        uint8_t colour;
    };
    const Case cases[] = {
        {"more green than red", 8, 2, 4, 9, 0x28FF, 2},
        {"more red than green", 8, 2, 4, 7, 0x28FF, 1},
        {"8-colour mode shows the low three bits", 8, 10, 10, 0, 0x28FF, 1},
        {"colour 8 is black in the 8-colour mode", 8, 8, 8, 0, 0x2800, 7},
        {"a pixel shown black does not count", 8, 2, 8, 12, 0x28FF, 1},
        {"colour 8 is grey in the 16-colour mode", 16, 8, 8, 0, 0x28FF, 7},
        {"dim red keeps its hue", 16, 10, 10, 0, 0x28FF, 1},
    };
    for (const Case& c : cases) {
        auto m = blankMachine();
        m->graphics.colourMode = c.mode;
        // One pixel in each block is enough to light all eight dots, so the character is 0x28FF
        // whatever colour wins.
        for (int by = 0; by < 4; ++by) {
            for (int bx = 0; bx < 2; ++bx)
                m->graphics.pixel[16 + by * 4 + 1][8 + bx * 4 + 1] = c.base;
        }
        // The extra pixels go one row below the base pixels and never overwrite one. The count
        // therefore decides: 9 green against 8 red shows green, 7 against 8 shows red.
        for (int i = 0; i < c.extras; ++i) {
            m->graphics.pixel[16 + (i / 8) * 4 + 2][8 + i % 8] = c.extra;
        }
        platform::TermScreen s;
        platform::composeTerminalScreen(*m, s);
        // A cell with nothing lit comes out as a blank and not as the empty braille pattern, so a
        // blank is read as 0x2800 for the comparison.
        EXPECT_EQ(s[1][1].ch == U' ' ? 0x2800 : s[1][1].ch, c.ch) << c.name;
        EXPECT_EQ(s[1][1].colour, c.colour) << c.name;
    }
}

TEST_F(TerminalCellsTest, TextCellsOverGraphics) {
    auto m = blankMachine();
    // With every graphics pixel green, any cell that lets the graphics through shows as 0x28FF in
    // terminal colour 2, which the table below can tell from a real blank.
    fillPixels(*m, 0, 0, 639, 399, 4);
    put(*m, 0, 0, "A", 0x05);
    put(*m, 0, 2, " ", 0x26);       // reverse blank: a solid block, no graphics
    put(*m, 0, 4, "漢", 0x07);      // two columns wide
    put(*m, 0, 6, "×", 0x02);       // one column wide: followed by a blank
    put(*m, 0, 8, "\u3000", 0x07);  // full-width space lets the graphics through
    put(*m, 0, 10, "ｱ", 0x41);
    m->text.cell[0][12] = Cell{0x88, CellHalf::Left, 7};  // lone half
    m->text.cell[0][14] = Cell{0x95, CellHalf::Single, 7};
    // The two cells make the well-formed pair 0x8540, which stands for no character. Unlike a lone
    // half, it shows U+FFFD and a blank and hides the graphics.
    m->text.cell[0][15] = Cell{0x85, CellHalf::Left, 7};  // no such character
    m->text.cell[0][16] = Cell{0x40, CellHalf::Right, 7};
    platform::TermScreen s;
    platform::composeTerminalScreen(*m, s);
    struct Case {
        // A wide character's second column repeats it with width 0. A narrow one such as × has
        // width 1 and a real blank behind it, so later columns stay in place.
        int column;
        char32_t ch;
        int width;
        uint8_t colour, style;
    };
    const Case cases[] = {
        {0, U'A', 1, 6, 0},
        {1, 0x28FF, 1, 2, 0},
        {2, U' ', 1, 3, platform::kTermReverse},
        {4, U'漢', 2, 7, 0},
        {5, U'漢', 0, 7, 0},
        {6, U'×', 1, 1, 0},
        {7, U' ', 1, 1, 0},
        {8, 0x28FF, 1, 2, 0},
        {9, 0x28FF, 1, 2, 0},
        {10, U'ｱ', 1, 4, platform::kTermUnderline},
        {12, 0x28FF, 1, 2, 0},
        {14, U'─', 1, 7, 0},
        {15, 0xFFFD, 1, 7, 0},
        {16, U' ', 1, 7, 0},
    };
    for (const Case& c : cases) {
        const platform::TermCell& t = s[0][c.column];
        EXPECT_EQ(t.ch, c.ch) << "column " << c.column;
        EXPECT_EQ(t.width, c.width) << "column " << c.column;
        EXPECT_EQ(t.colour, c.colour) << "column " << c.column;
        EXPECT_EQ(t.style, c.style) << "column " << c.column;
    }
}

TEST_F(TerminalCellsTest, CursorNeverOnTheRightHalf) {
    auto m = blankMachine();
    put(*m, 2, 10, "漢×");
    struct Case {
        int column, expected;
    };
    // Columns 11 and 13 are right halves and move back to 10 and 12, even for ×, which the
    // terminal shows one column wide. Columns off the screen are clamped to 0 and 79.
    const Case cases[] = {{10, 10}, {11, 10}, {12, 12}, {13, 12}, {14, 14}, {-3, 0}, {95, 79}};
    for (const Case& c : cases) {
        EXPECT_EQ(platform::terminalCursorColumn(m->text, 2, c.column), c.expected) << c.column;
    }
}

// ---------------------------------------------------------------------------
// Partial updates against full redraws.

// Steps through screens like the programs' own: menus, Japanese text moved by
// one column, graphics appearing under blank cells, attributes, cursor moves.
std::vector<std::function<void(Machine&)>> updateSteps() {
    // The steps build on each other: each changes the machine the step before left, so their order
    // is part of the test.
    return {
        [](Machine& m) {
            put(m, 0, 0, "ploxen  Ver 1.0", 0x07);
            put(m, 2, 2, " グラフ表示 ", 0x26);
            put(m, 2, 14, " データ編集 ", 0x07);
            put(m, 2, 26, " 設定編集 ", 0x07);
            m.cursor = {0, 24, CursorMode::Hidden};
        },
        [](Machine& m) {
            put(m, 5, 10, "データファイル", 0x05);
            put(m, 6, 10, "a×b÷c±d", 0x06);
            put(m, 7, 10, "■●─漢字AB", 0x02);
            put(m, 24, 0, "最後の行の右端まで書く", 0x07);
            // This character ends in the bottom right cell, where a terminal may wrap or scroll if
            // the cell is written carelessly.
            put(m, 24, 78, "端", 0x07);
        },
        [](Machine& m) {
            // Wide characters one column to the right of the old ones.
            put(m, 5, 11, "漢字テスト", 0x05);
            // This text starts one column before the old one and ends at column 11, covering its
            // first characters only in part.
            put(m, 6, 9, "xyz", 0x07);
            put(m, 7, 11, "全角", 0x45);
            m.cursor = {12, 5, CursorMode::Blinking};
        },
        [](Machine& m) {
            put(m, 2, 2, " グラフ表示 ", 0x07);
            put(m, 2, 14, " データ編集 ", 0x26);
            // Narrow letters replace wide characters and lone halves, so no old half may stay on
            // the terminal.
            put(m, 5, 10, "narrow text here", 0x07);
            put(m, 7, 10, "ab", 0x07);
        },
        [](Machine& m) {
            // Lines across the whole screen also pass under text, where they must stay hidden, and
            // light single dots in the blank cells between.
            line(m, 0, 399, 639, 0, 2);
            line(m, 100, 50, 100, 350, 4);
            fillPixels(m, 320, 200, 400, 260, 5);
            m.cursor = {30, 10, CursorMode::Steady};
        },
        [](Machine& m) {
            // Pixel row 300 lies inside text row 18, which starts at 288, so the cells of that row
            // lose only their lower part.
            fillPixels(m, 0, 300, 639, 399, 0);
            put(m, 12, 38, "     ", 0x07);
            put(m, 13, 40, "測定値", 0x16);
            put(m, 14, 40, "  ", 0x20 | 0x03);
        },
        [](Machine& m) {
            // With the text gone, graphics it had covered must appear, although no pixel changes
            // in this step.
            m.text.clear(7);
            m.cursor = {0, 0, CursorMode::Blinking};
        },
        [](Machine& m) {
            m.graphics.clear();
            // Five wide characters from column 70 fill the last row exactly to column 79.
            put(m, 24, 70, "漢字漢字漢", 0x07);
        },
    };
}

struct TerminalSetup {
    const char* type;
    int columns, rows;
};

// GoogleTest finds this function by its name and the argument's type, and uses it to print the
// parameter in messages.
void PrintTo(const TerminalSetup& s, std::ostream* out) {
    *out << s.type << " " << s.columns << "x" << s.rows;
}

class PartialUpdates : public TerminalDisplayTest,
                       public ::testing::WithParamInterface<TerminalSetup> {};

TEST_P(PartialUpdates, EveryStepShowsWhatAFullRedrawShows) {
    const TerminalSetup setup = GetParam();
    auto m = blankMachine();
    // This terminal lives through all the steps, so an error in what the display believes is on
    // the screen carries on into later comparisons.
    Terminal live(setup.columns, setup.rows, setup.type);
    ASSERT_EQ(live.open(), "");
    live.present(*m);
    int step = 0;
    for (const auto& change : updateSteps()) {
        ++step;
        change(*m);
        live.present(*m);
        // The reference is drawn anew after every step, at the same size and with the same
        // terminal type; other types may use other sequences and colours.
        const vt::VirtualTerminal full = fullRedraw(*m, setup.columns, setup.rows, setup.type);
        EXPECT_EQ(differences(live.screen, full), "") << "step " << step;
        EXPECT_EQ(live.screen.unknownText(), "") << "step " << step;
        EXPECT_EQ(full.unknownText(), "") << "step " << step;
        EXPECT_TRUE(live.screen.alternateScreen());
    }
}

// The exact size (the last cell needs care), a larger one, and terminals with
// eight colours and without back colour erase.
INSTANTIATE_TEST_SUITE_P(Terminals, PartialUpdates,
                         ::testing::Values(TerminalSetup{"xterm-256color", 80, 25},
                                           TerminalSetup{"xterm-256color", 92, 30},
                                           TerminalSetup{"xterm", 80, 25},
                                           TerminalSetup{"tmux-256color", 80, 25}),
                         [](const ::testing::TestParamInfo<TerminalSetup>& info) {
                             // "xterm_256color_80x25"
                             std::string name = info.param.type;
                             // Test names may hold only letters, digits and underscores, so the
                             // hyphens of terminal types are replaced.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name + "_" + std::to_string(info.param.columns) + "x" +
                                    std::to_string(info.param.rows);
                         });

TEST_F(TerminalDisplayTest, ScreenShowsTextColoursAndBraille) {
    auto m = blankMachine();
    put(*m, 0, 0, "abc", 0x05);
    put(*m, 1, 0, "データ", 0x26);
    put(*m, 2, 0, "×÷", 0x07);
    put(*m, 3, 0, "blink", 0x17);
    // 4 x 4 pixels at the corner of cell (40, 10) fill just one block, which gives the single dot
    // 0x2801 and leaves the next cell blank.
    fillPixels(*m, 8 * 40, 16 * 10, 8 * 40 + 3, 16 * 10 + 3, 2);  // top-left block of a cell
    m->cursor = {3, 1, CursorMode::Steady};                       // the right half of ー
    Terminal t(90, 30);
    ASSERT_EQ(t.open(), "");
    t.present(*m);
    const vt::VirtualTerminal& s = t.screen;
    EXPECT_EQ(s.text(0, 0, 3), "abc");
    // Bright colours are the basic ones plus 8: cyan 6 gives 14, yellow 3 gives 11 and red 1 gives
    // 9.
    EXPECT_EQ(s.at(0, 0).fg, 14) << "cyan in the bright set";
    EXPECT_EQ(s.at(0, 0).bg, 0);
    EXPECT_EQ(s.text(1, 0, 6), "データ");
    EXPECT_EQ(s.at(1, 0).width, 2);
    EXPECT_TRUE(s.at(1, 0).reverse);
    EXPECT_EQ(s.at(1, 0).fg, 11) << "yellow";
    EXPECT_EQ(s.text(2, 0, 4), "× ÷ ");
    EXPECT_TRUE(s.at(3, 0).blink);
    EXPECT_EQ(s.at(10, 40).ch, 0x2801U);
    EXPECT_EQ(s.at(10, 40).fg, 9) << "red";
    EXPECT_EQ(s.at(10, 41).ch, U' ');
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_EQ(s.cursorRow(), 1);
    // The cursor was set to column 3, the right half of the second character, and is shown at its
    // left half.
    EXPECT_EQ(s.cursorColumn(), 2);
    EXPECT_EQ(s.text(0, 80, 10), std::string(10, ' ')) << "nothing beside the grid";
    EXPECT_EQ(s.unknownText(), "");
}

TEST_F(TerminalDisplayTest, CursorModes) {
    struct Case {
        CursorMode mode;
        bool visible, blinking;
    };
    // Blinking comes twice, once after hidden and once after steady, because leaving the steady
    // mode needs its own change on the terminal.
    const Case cases[] = {
        {CursorMode::Hidden, false, false},
        {CursorMode::Blinking, true, true},
        {CursorMode::Steady, true, false},
        {CursorMode::Blinking, true, true},
    };
    // The two types describe their cursor sequences separately, so both must lead to the same
    // visible result.
    for (const char* type : {"xterm-256color", "tmux-256color"}) {
        auto m = blankMachine();
        Terminal t(80, 25, type);
        ASSERT_EQ(t.open(), "");
        for (const Case& c : cases) {
            m->cursor = {7, 4, c.mode};
            t.present(*m);
            EXPECT_EQ(t.screen.cursorVisible(), c.visible) << type << " " << int(c.mode);
            // Where a hidden cursor stands is left open.
            if (c.visible) {
                EXPECT_EQ(t.screen.cursorBlinking(), c.blinking) << type << " " << int(c.mode);
                EXPECT_EQ(t.screen.cursorColumn(), 7);
                EXPECT_EQ(t.screen.cursorRow(), 4);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// How much goes to the terminal.

TEST_F(TerminalDisplayTest, ByteBudgets) {
    const auto menu = [](Machine& m, int bar) {
        const char* items[] = {" グラフ ", " データ編集 ", " 設定編集 ", " 保存 ", " 終了 "};
        int column = 1;
        for (int i = 0; i < 5; ++i) {
            put(m, 1, column, items[i], i == bar ? 0x26 : 0x07);
            // The number of CP932 bytes is the number of cells used, which is not true of UTF-8
            // bytes; two blank columns follow each item.
            column += static_cast<int>(platform::utf8ToCp932(items[i]).size()) + 2;
        }
        m.cursor.mode = CursorMode::Hidden;
    };
    const auto list = [](Machine& m, int first) {
        // Starting one number later changes something in each of the ten rows, as a list does when
        // it scrolls by one line.
        for (int r = 0; r < 10; ++r) {
            char text[64];
            std::snprintf(text, sizeof text, "%4d  %12.4f  %12.4f  データ%-8d", first + r,
                          (first + r) * 1.25, (first + r) * 0.5, first + r);
            put(m, 4 + r, 16, text, 0x07);
        }
    };
    const auto graph = [](Machine& m) {
        // Eleven dotted lines each way: vertical ones at x = 80 to 560 in steps of 48, horizontal
        // ones at y = 40 to 360 in steps of 32.
        for (int i = 0; i <= 10; ++i) {
            for (int y = 40; y <= 360; y += 2) m.graphics.pixel[y][80 + 48 * i] = 7;
            for (int x = 80; x <= 560; x += 2) m.graphics.pixel[40 + 32 * i][x] = 7;
        }
        line(m, 80, 360, 560, 40, 2);
        for (int i = 0; i < 20; ++i)
            fillPixels(m, 90 + 24 * i, 340 - 15 * i, 94 + 24 * i, 344 - 15 * i, 6);
        put(m, 0, 0, "y = a・x    a = 1.2345", 0x06);
        put(m, 24, 30, "x [cm]", 0x07);
    };
    // The programs' graph screen over their menu and title picture: a grid of
    // two colours, labels with blanks between them, a framed menu.
    const auto title = [&](Machine& m) {
        menu(m, 0);
        // The picture starts at pixel row 48, text row 3, and so leaves the menu in row 1 free.
        for (int y = 48; y < 400; ++y)
            for (int x = 0; x < 640; ++x)
                m.graphics.pixel[y][x] = static_cast<uint8_t>((x / 24 + y / 40) % 8);
    };
    const auto plot = [](Machine& m) {
        m.text.clear(7);
        m.graphics.clear();
        for (int y = 32; y < 352; ++y) {
            for (int x = 96; x < 576; ++x) {
                // The grid has a line at every multiple of 32. The two axes, x = 96 and y = 320,
                // are such multiples and get colour 5 instead of 1, so cells along them mix two
                // colours.
                if (x % 32 == 0 || y % 32 == 0)
                    m.graphics.pixel[y][x] = x == 96 || y == 320 ? 5 : 1;
            }
        }
        line(m, 96, 320, 575, 40, 6);
        put(m, 0, 2, "[℃]   水の温度と加熱時間  y = a・x + b", 0x07);
        put(m, 0, 55, "【ﾌｧｲﾙ:LINE.DAT】", 0x05);
        for (int i = 0; i < 10; ++i) {
            char label[16];
            std::snprintf(label, sizeof label, "%.2f", 60.0 - 6 * i);
            put(m, 2 + 2 * i, 6, label, 0x06);
            std::snprintf(label, sizeof label, "%d", i * 3);
            put(m, 22, 12 + 6 * i, label, 0x06);
        }
        put(m, 3, 60, "┌───数式選択&設定────┐", 0x02);
        const char* items[] = {" ｙ＝ａ×ｘ ", " ｙ＝ａ÷ｘ ", " ｙ＝ａ×ｘ＋ｂ ", " ｙ＝ａ×ｘ2 "};
        for (int i = 0; i < 4; ++i) {
            put(m, 4 + i, 60, "│", 0x02);
            put(m, 4 + i, 62, items[i], i == 0 ? 0x26 : 0x07);
            put(m, 4 + i, 81 - 2, "│", 0x02);
        }
        put(m, 8, 60, "└────────────────────┘", 0x02);
        put(m, 23, 52, "15.00時間 t [分]", 0x07);
    };
    struct Case {
        const char* name;
        std::function<void(Machine&)> before, after;
        // The most bytes the update from the first state to the second may take, not counting what
        // drew the first.
        size_t limit;
    };
    const Case cases[] = {
        {"graph screen over the menu", title, plot, 5000},
        {"menu bar move", [&](Machine& m) { menu(m, 0); }, [&](Machine& m) { menu(m, 1); }, 200},
        {"cursor move",
         [](Machine& m) {
             m.cursor = {10, 5, CursorMode::Blinking};
         },
         [](Machine& m) {
             m.cursor = {11, 5, CursorMode::Blinking};
         },
         200},
        {"list scroll", [&](Machine& m) { list(m, 1); }, [&](Machine& m) { list(m, 2); }, 1500},
        {"graph screen", [](Machine&) {}, graph, 30000},
    };
    for (const Case& c : cases) {
        auto m = blankMachine();
        c.before(*m);
        Terminal t(80, 25);
        ASSERT_EQ(t.open(), "");
        // Draws the starting state, so that the present measured below sends only the change.
        t.present(*m);
        c.after(*m);
        const size_t bytes = t.present(*m);
        // The byte count also goes into the test report, so growth can be seen before it reaches
        // the limit.
        RecordProperty(c.name, static_cast<int>(bytes));
        EXPECT_LE(bytes, c.limit) << c.name;
        EXPECT_GT(bytes, 0u) << c.name;
        // Saving bytes counts only if the screen is still right, so the result is compared with a
        // full redraw.
        EXPECT_EQ(differences(t.screen, fullRedraw(*m, 80, 25)), "") << c.name;
        EXPECT_EQ(t.present(*m), 0u) << c.name << ": nothing changed, nothing written";
    }
}

// ---------------------------------------------------------------------------
// Keys.

TEST_F(TerminalDisplayTest, KeysArriveAsThePc98Keys) {
    struct Case {
        const char* name;
        std::string typed;
        std::vector<KeyEvent> events;
    };
    const Case cases[] = {
        {"up", "\x1bOA", {{scan::Up, 0}}},
        {"left", "\x1bOD", {{scan::Left, 0}}},
        {"right", "\x1bOC", {{scan::Right, 0}}},
        {"down", "\x1bOB", {{scan::Down, 0}}},
        {"page up", "\x1b[5~", {{scan::RollDown, 0}}},
        {"page down", "\x1b[6~", {{scan::RollUp, 0}}},
        {"insert", "\x1b[2~", {{scan::Ins, 0}}},
        {"delete", "\x1b[3~", {{scan::Del, 0}}},
        {"home", "\x1bOH", {{scan::HomeClr, 0}}},
        {"end", "\x1bOF", {{scan::Help, 0}}},
        {"F1", "\x1bOP", {{scan::Help, 0}}},
        {"F12", "\x1b[24~", {{scan::Copy, 0}}},
        {"return", "\r", {{scan::Return, 0x0D}}},
        {"line feed", "\n", {{scan::Return, 0x0D}}},
        {"tab", "\t", {{scan::Tab, 0x09}}},
        {"delete char", "\x7f", {{scan::Backspace, 0x08}}},
        {"ctrl-h", "\x08", {{scan::Backspace, 0x08}}},
        {"space", " ", {{scan::Space, 0x20}}},
        {"ctrl-c", "\x03", {{scan::None, 0x03}}},
        {"ctrl-z", "\x1a", {{scan::None, 0x1A}}},
        {"letters", "aZ?", {{scan::None, 'a'}, {scan::None, 'Z'}, {scan::None, '?'}}},
        {"two-byte character", "あ", {{scan::None, 0x82}, {scan::None, 0xA0}}},
        {"half-width katakana", "ｱ", {{scan::None, 0xB1}}},
        {"character without CP932 form", "😀x", {{scan::None, 'x'}}},
    };
    auto m = blankMachine();
    Terminal t(80, 25);
    ASSERT_EQ(t.open(), "");
    // A 'q' typed behind each case comes next: no extra key came before it.
    for (const Case& c : cases) {
        ASSERT_TRUE(t.pty.type(c.typed + "q"));
        std::vector<KeyEvent> expected = c.events;
        expected.push_back({scan::None, 'q'});
        // Keys must come in order, one for each call: あ takes two calls, one for each CP932 byte.
        // The long timeout only matters on a slow machine, as a waiting key returns at once.
        for (const KeyEvent& e : expected) {
            KeyEvent k;
            ASSERT_TRUE(t.display->pollKey(*m, k, 30000)) << c.name;
            EXPECT_EQ(k.scan, e.scan) << c.name;
            EXPECT_EQ(k.ch, e.ch) << c.name;
        }
    }
    // Collects what the display wrote during the whole table. Only the emoji has no CP932 form, so
    // exactly one bell is due.
    t.settle();
    EXPECT_EQ(t.screen.bells(), 1) << "the refused character rings the bell";
}

TEST_F(TerminalDisplayTest, EscapeArrivesAtOnce) {
    auto m = blankMachine();
    Terminal t(80, 25);
    ASSERT_EQ(t.open(), "");
    t.present(*m);
    // A lone ESC is also the first byte of sequences such as ESC O A, so the display has to decide
    // quickly that nothing follows. The test allows it 300 ms.
    ASSERT_TRUE(t.pty.type("\x1b"));
    const auto start = Clock::now();
    const KeyEvent k = t.display->waitKey(*m);
    const auto waited = Clock::now() - start;
    EXPECT_EQ(k, (KeyEvent{scan::Esc, 0x1B}));
    EXPECT_LT(waited, std::chrono::milliseconds(300));
}

TEST_F(TerminalDisplayTest, WaitingUsesNoProcessorTime) {
    // The typing thread holds the key back while this thread blocks in waitKey, and the processor
    // time used in between shows whether the wait sleeps or spins.
    auto m = blankMachine();
    Terminal t(80, 25);
    ASSERT_EQ(t.open(), "");
    // The key comes once the wait has lasted 400 ms, however late the typist runs.
    std::atomic<bool> waiting{false};
    Clock::time_point start;
    std::thread typist([&] {
        // Reading start is allowed only once waiting is true: start is a plain variable, and the
        // atomic flag makes its value visible to this thread.
        testwait::until([&] { return waiting.load(); });
        testwait::until([&] { return Clock::now() - start >= std::chrono::milliseconds(400); },
                        std::chrono::seconds(2), std::chrono::milliseconds(5));
        t.pty.type("q");
    });
    timespec cpu0{}, cpu1{};
    // This clock counts the calling thread alone, so the typist's repeated checks don't add to the
    // result.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    // Must be set before the flag, because the typist measures its 400 ms from this time point;
    // that is also why the wait can't come out shorter than 400 ms.
    start = Clock::now();
    waiting = true;
    const KeyEvent k = t.display->waitKey(*m);
    const auto waited = Clock::now() - start;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    // The thread uses locals of this test by reference, so it has to end before they go.
    typist.join();
    // Both parts are turned into milliseconds: seconds times 1000 and nanoseconds divided by a
    // million. The limit of 60 ms is about a seventh of the shortest wait, so a busy loop would
    // exceed it.
    const double cpuMs = (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
    EXPECT_EQ(k, (KeyEvent{scan::None, 'q'}));
    EXPECT_GE(waited, std::chrono::milliseconds(400));
    EXPECT_LT(cpuMs, 60.0);
}

TEST_F(TerminalDisplayTest, PollKeyWaitsAtMostItsTimeout) {
    auto m = blankMachine();
    Terminal t(80, 25);
    ASSERT_EQ(t.open(), "");
    struct Case {
        int timeoutMs;
    };
    // With timeout 0 the call only looks and returns.
    for (const Case& c : {Case{0}, Case{150}}) {
        KeyEvent k;
        const auto start = Clock::now();
        EXPECT_FALSE(t.display->pollKey(*m, k, c.timeoutMs));
        const auto waited = Clock::now() - start;
        // The lower bound allows 5 ms for rounding of the timeout, the upper one 250 ms for a busy
        // machine.
        EXPECT_GE(waited, std::chrono::milliseconds(c.timeoutMs) - std::chrono::milliseconds(5));
        EXPECT_LT(waited, std::chrono::milliseconds(c.timeoutMs + 250));
    }
    ASSERT_TRUE(t.pty.type("ab"));
    KeyEvent k;
    ASSERT_TRUE(t.display->pollKey(*m, k, 1000));
    EXPECT_EQ(k.ch, 'a');
    // 'b' is still waiting at this point; if it weren't dropped, the next poll would return it
    // instead of 'c'.
    t.display->flushKeys();
    ASSERT_TRUE(t.pty.type("c"));
    ASSERT_TRUE(t.display->pollKey(*m, k, 30000));
    EXPECT_EQ(k.ch, 'c') << "flushKeys drops what waits";
}

// ---------------------------------------------------------------------------
// Terminal size, modes and giving the terminal back.

TEST_F(TerminalDisplayTest, SmallTerminalGetsAMessageUntilLargeEnough) {
    auto m = blankMachine();
    put(*m, 0, 0, "first row", 0x07);
    put(*m, 24, 70, "last row", 0x07);
    // Too small both ways: 80 columns and 24 rows are the least that shows the screen.
    Terminal t(60, 20);
    ASSERT_EQ(t.open(), "");
    t.present(*m);
    EXPECT_NE(t.screen.text(0).find("terminal too small: need 80 x 24"), std::string::npos)
        << t.screen.text(0);
    // At 60 columns the message can run on into the second row, so both rows are joined before the
    // search.
    EXPECT_NE((t.screen.text(0) + t.screen.text(1)).find("Esc, q or Ctrl-C"), std::string::npos)
        << t.screen.text(1);
    EXPECT_FALSE(t.screen.cursorVisible());

    t.resize(85, 26);
    KeyEvent k;
    // No key was typed, so the poll returns false, but during it the display notices the new size
    // and repaints from the machine it is given. No present is needed.
    EXPECT_FALSE(t.display->pollKey(*m, k, 100));
    t.settle();
    EXPECT_EQ(differences(t.screen, fullRedraw(*m, 85, 26)), "");
    EXPECT_EQ(t.screen.text(0, 0, 9), "first row");

    // One column too few while the rows suffice: either dimension alone brings the message back.
    t.resize(79, 25);
    EXPECT_FALSE(t.display->pollKey(*m, k, 100));
    t.settle();
    EXPECT_NE(t.screen.text(0).find("terminal too small"), std::string::npos);
    EXPECT_EQ(t.screen.unknownText(), "");
}

// ---------------------------------------------------------------------------
// 24 rows: the viewport.

// Every row of the machine says which it is.
std::unique_ptr<Machine> labelledRows() {
    auto m = blankMachine();
    m->cursor.mode = CursorMode::Hidden;
    // The labels tell which machine row a terminal row shows, once fewer rows fit than the machine
    // has.
    for (int r = 0; r < platform::kRows; ++r) put(*m, r, 0, "row " + std::to_string(r));
    return m;
}

// The screen a fresh paint of the same display shows: the terminal's size
// "changes" to itself, which repaints everything.
vt::VirtualTerminal repainted(Terminal& t, const Machine& m) {
    // The poll with timeout 0 gives the display its chance to act on the signal; the result is a
    // copy, taken after the repaint has been replayed.
    t.resize(t.screen.columns(), t.screen.rows());
    KeyEvent k;
    EXPECT_FALSE(t.display->pollKey(m, k, 0));
    t.settle();
    return t.screen;
}

// 24 rows show machine rows 0 to 23 or 1 to 24. A visible cursor decides which; otherwise a change
// in the first or last row does, and other changes leave the view alone. The steps run on one
// display, so each starts from the view the one before left. A marked ▲ or ▼ tells that the hidden
// row holds something.
TEST_F(TerminalDisplayTest, TwentyFourRowsFollowTheCursorAndTheRowsLastChanged) {
    struct Step {
        const char* name;
        std::function<void(Machine&)> change;
        int first;           // the machine row on the terminal's first row
        const char* top;     // the last column of the first row: the mark or not
        const char* bottom;  // the last column of the last row
    };
    const Step steps[] = {
        {"a whole screen shows from its top", [](Machine&) {}, 0, " ", "▼"},
        {"a cursor on the last row",
         [](Machine& m) {
             m.cursor = {5, 24, CursorMode::Blinking};
         },
         1, "▲", " "},
        {"a change inside keeps the rows",
         [](Machine& m) {
             m.cursor.mode = CursorMode::Hidden;
             put(m, 10, 20, "changed");
         },
         1, "▲", " "},
        {"the first row written", [](Machine& m) { put(m, 0, 20, "title"); }, 0, " ", "▼"},
        {"the last row written", [](Machine& m) { put(m, 24, 20, "hint"); }, 1, "▲", " "},
        {"both written: from the top",
         [](Machine& m) {
             put(m, 0, 30, "new title");
             put(m, 24, 30, "new hint");
         },
         0, " ", "▼"},
        {"the cursor wins over the last row written",
         [](Machine& m) {
             m.cursor = {3, 0, CursorMode::Steady};
             put(m, 24, 40, "more");
         },
         0, " ", "▼"},
        {"an empty row out of sight has no mark",
         [](Machine& m) {
             // This also removes the label of row 24, so nothing is hidden below and the mark must
             // go.
             for (int c = 0; c < platform::kColumns; ++c) m.text.cell[24][c] = Cell{};
         },
         0, " ", " "},
    };
    auto m = labelledRows();
    Terminal t(80, 24);
    ASSERT_EQ(t.open(), "");
    for (const Step& step : steps) {
        step.change(*m);
        t.present(*m);
        const vt::VirtualTerminal& s = t.screen;
        // Padding to seven characters tells "row 1" from "row 10", which starts the same way.
        EXPECT_EQ(s.text(0, 0, 7), ("row " + std::to_string(step.first) + "   ").substr(0, 7))
            << step.name;
        EXPECT_EQ(s.text(23, 0, 7), ("row " + std::to_string(step.first + 23) + "   ").substr(0, 7))
            << step.name;
        EXPECT_EQ(s.text(0, 79, 1), step.top) << step.name;
        EXPECT_EQ(s.text(23, 79, 1), step.bottom) << step.name;
        if (std::string(step.top) != " ") {
            EXPECT_TRUE(s.at(0, 79).reverse) << step.name;
        }
        if (m->cursor.mode != CursorMode::Hidden) {
            // The cursor's row is counted from the first row shown: machine row 24 is terminal row
            // 23 when the view starts at row 1.
            EXPECT_EQ(s.cursorRow(), m->cursor.row - step.first) << step.name;
            EXPECT_EQ(s.cursorColumn(), m->cursor.column) << step.name;
        }
        EXPECT_EQ(s.unknownText(), "") << step.name;
        // A copy is needed, because s refers to the live screen, which the repaint below changes.
        const vt::VirtualTerminal before = s;
        EXPECT_EQ(differences(before, repainted(t, *m)), "") << step.name;
    }
}

TEST_F(TerminalDisplayTest, TheMarkHidesNothingTheUserWorksOn) {
    struct Case {
        const char* name;
        int columns;
        std::function<void(Machine&)> lastRow;  // what terminal row 23 (machine row 23) holds
        int markColumn;
    };
    const std::string full(80, 'x');
    // Each case fills row 23 differently and names the column the mark should take. With text in
    // columns 60 to 79 the rightmost blank is 59, and 58 when the cursor stands on 59. Graphics
    // are given up before text; only a row full of text loses its last character, and in a wider
    // terminal the mark goes to column 80, outside the grid.
    const Case cases[] = {
        {"the last column when blank", 80, [](Machine&) {}, 79},
        {"the rightmost blank", 80, [](Machine& m) { put(m, 23, 60, std::string(20, 'x')); }, 59},
        {"not the cursor's cell", 80,
         [](Machine& m) {
             put(m, 23, 60, std::string(20, 'x'));
             m.cursor = {59, 23, CursorMode::Blinking};
         },
         58},
        {"graphics before text", 80,
         [&](Machine& m) {
             put(m, 23, 0, std::string(79, 'x'));
             fillPixels(m, 79 * 8, 23 * 16, 79 * 8 + 7, 23 * 16 + 15, 2);
         },
         79},
        {"a row of text only: the last column", 80, [&](Machine& m) { put(m, 23, 0, full); }, 79},
        {"beside the grid in a wider terminal", 100, [&](Machine& m) { put(m, 23, 0, full); }, 80},
    };
    for (const Case& c : cases) {
        auto m = blankMachine();
        m->cursor.mode = CursorMode::Hidden;
        // Gives the row out of sight some content, since an empty one would get no mark.
        put(*m, 24, 0, "hidden");
        c.lastRow(*m);
        Terminal t(c.columns, 24);
        ASSERT_EQ(t.open(), "");
        t.present(*m);
        EXPECT_EQ(t.screen.text(23, c.markColumn, 1), "▼") << c.name << ": " << t.screen.text(23);
        EXPECT_TRUE(t.screen.at(23, c.markColumn).reverse) << c.name;
        // Every other cell shows what the machine has there.
        vt::VirtualTerminal full25 = fullRedraw(*m, c.columns, 25);
        for (int column = 0; column < 80; ++column) {
            if (column == c.markColumn) continue;
            EXPECT_EQ(seen(t.screen.at(23, column)), seen(full25.at(23, column)))
                << c.name << " column " << column;
        }
        if (m->cursor.mode != CursorMode::Hidden) {
            EXPECT_EQ(t.screen.cursorColumn(), 59) << c.name;
        }
    }
}

// xterm is asked to take 80 x 25 when it starts smaller; terminals that are
// not xterm, or large enough, are asked nothing.
TEST_F(TerminalDisplayTest, OnlyASmallerXtermIsAskedForTheFullSize) {
    struct Case {
        const char* type;
        int columns, rows;
        bool asked;
        const char* op;
    };
    // The request is the xterm window operation 8;rows;columns. A terminal already wide enough
    // keeps its width, so 120 x 20 is asked to become 25 rows by 120 columns.
    const Case cases[] = {
        {"xterm-256color", 80, 24, true, "8;25;80"},
        {"xterm", 120, 20, true, "8;25;120"},
        {"xterm-256color", 80, 25, false, ""},
        {"tmux-256color", 80, 24, false, ""},
        {"screen", 70, 20, false, ""},
    };
    for (const Case& c : cases) {
        Terminal t(c.columns, c.rows, c.type);
        ASSERT_EQ(t.open(), "");
        int asked = 0;
        for (const std::string& op : t.screen.windowOps()) {
            // Other window operations are not this test's concern and are passed over.
            if (op.rfind("8;", 0) != 0) continue;
            ++asked;
            EXPECT_EQ(op, c.op) << c.type;
        }
        EXPECT_EQ(asked, c.asked ? 1 : 0) << c.type << " " << c.columns << "x" << c.rows;
    }
}

TEST_F(TerminalDisplayTest, RawModesAndTheTerminalGivenBack) {
    Pty pty(80, 25);
    // Taken before any display opens, as the state both endings must bring back. The second round
    // opens on the terminal the first one gave back.
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
    const auto same = [&](const termios& t) {
        return t.c_iflag == before.c_iflag && t.c_oflag == before.c_oflag &&
               t.c_lflag == before.c_lflag && t.c_cflag == before.c_cflag;
    };
    for (const char* ending : {"close", "emergencyRestore"}) {
        auto display = platform::makeTerminalDisplayOn(pty.slave(), pty.slave(), "xterm-256color");
        std::string error;
        ASSERT_TRUE(display->open(error)) << error;
        auto m = blankMachine();
        m->cursor.mode = CursorMode::Hidden;
        display->present(*m);
        termios during{};
        ASSERT_EQ(tcgetattr(pty.slave(), &during), 0);
        // Without ISIG, Ctrl-C arrives as byte 0x03 instead of raising a signal, and without IXON,
        // Ctrl-S and Ctrl-Q no longer stop and start the output.
        EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG)) << "keys raw, Ctrl-C a key";
        EXPECT_FALSE(during.c_iflag & IXON);
        vt::VirtualTerminal screen(80, 25);
        screen.feed(pty.take());
        ASSERT_TRUE(screen.alternateScreen());
        if (std::string(ending) == "close") {
            // Closed twice on purpose: the second call must not disturb the state already
            // restored.
            display->close();
            display->close();
        } else {
            display->emergencyRestore();
        }
        screen.feed(pty.take());
        termios after{};
        ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
        EXPECT_TRUE(same(after)) << ending;
        EXPECT_FALSE(screen.alternateScreen()) << ending;
        EXPECT_TRUE(screen.cursorVisible()) << ending;
        // After emergencyRestore the display is still open as an object, so an ordinary close has
        // to work behind it.
        display->close();
        // Takes the leftover output away, so that the next round's screen doesn't start with it.
        pty.take();
    }
}

TEST_F(TerminalDisplayTest, SuspendHandsTheTerminalOverAndResumeRepaints) {
    auto m = blankMachine();
    put(*m, 3, 3, "編集中のデータ", 0x05);
    fillPixels(*m, 0, 200, 639, 203, 2);
    m->cursor = {5, 3, CursorMode::Steady};
    Terminal t(80, 25);
    termios before{};
    // Read before the display opens, to know the modes that suspend must bring back.
    ASSERT_EQ(tcgetattr(t.pty.slave(), &before), 0);
    ASSERT_EQ(t.open(), "");
    t.present(*m);
    t.display->suspend();
    // Replays the output of suspend, which has to have left the alternate screen by now.
    t.settle();
    termios child{};
    ASSERT_EQ(tcgetattr(t.pty.slave(), &child), 0);
    EXPECT_EQ(child.c_lflag, before.c_lflag) << "the child gets the terminal as it was";
    EXPECT_FALSE(t.screen.alternateScreen());
    // Stands for a child program that uses the alternate screen, clears it, writes and leaves. The
    // terminal no longer shows what the display last drew, so resume has to paint everything and
    // can't send only differences.
    ASSERT_TRUE(t.pty.writeAsChild("\x1b[?1049h\x1b[2Jeditor screen\x1b[?1049l"));
    t.display->resume();
    t.settle();
    EXPECT_EQ(differences(t.screen, fullRedraw(*m, 80, 25)), "");
    termios after{};
    ASSERT_EQ(tcgetattr(t.pty.slave(), &after), 0);
    // After resume the keys must be raw again, or the program would get whole lines with echo.
    EXPECT_FALSE(after.c_lflag & (ICANON | ECHO | ISIG));
}

// ---------------------------------------------------------------------------
// Character sets other than UTF-8.

// The locale for one test, and C.UTF-8 again after it.
class LocaleScope {
  public:
    LocaleScope(const char* name, const std::string& path = "") {
        // Only the environment changes here; the locale itself changes when someone calls
        // setlocale.
        setenv("LC_ALL", name, 1);
        if (!path.empty()) setenv("LOCPATH", path.c_str(), 1);
    }
    ~LocaleScope() {
        // LOCPATH goes first, so that the usual locale isn't looked up in the test's own folder.
        unsetenv("LOCPATH");
        vt::useTestTerminalEnvironment();
    }
};

// Text, a frame, half-width katakana and graphics, as the programs draw them.
std::unique_ptr<Machine> legacyScreen() {
    auto m = blankMachine();
    m->cursor.mode = CursorMode::Hidden;
    put(*m, 0, 0, "a\\b~c", 0x07);
    put(*m, 1, 0, "漢字×ｱ|", 0x07);
    // Set cell by cell, as these are the machine's single-byte frame codes, which take one column
    // each.
    m->text.cell[2][0] = Cell{0x95, CellHalf::Single, 7};  // ─
    m->text.cell[2][1] = Cell{0x96, CellHalf::Single, 7};  // │
    put(*m, 2, 2, "end", 0x07);
    // y = 49 is the second pixel row of text row 3 and lies in the top block of each cell, which
    // turns into an apostrophe in ASCII.
    line(*m, 0, 16 * 3 + 1, 639, 16 * 3 + 1, 2);   // the top half of row 3
    fillPixels(*m, 0, 16 * 4, 7, 16 * 4 + 15, 4);  // a full cell
    return m;
}

// Without braille in the character set, a cell's dots become the ASCII
// character of their shape, so that the graph's lines still show.
TEST_F(TerminalDisplayTest, BrailleWithoutBrailleKeepsItsShape) {
    LocaleScope locale("C");
    // No display is opened in this test, and setting the variable alone changes nothing, so the
    // locale is put in force by hand.
    std::setlocale(LC_CTYPE, "C");
    struct Case {
        const char* name;
        int y0, y1, x0, x1;  // the lit pixels of the cell
        char32_t shown;
    };
    const Case cases[] = {
        {"a line at the top", 1, 1, 0, 7, U'\''},   {"a line at the bottom", 14, 14, 0, 7, U'.'},
        {"a line in the middle", 6, 9, 0, 7, U'-'}, {"a vertical line", 0, 15, 1, 2, U'|'},
        {"both halves, sparse", 2, 13, 5, 6, U':'}, {"a filled cell", 0, 15, 0, 7, U'#'},
    };
    for (const Case& c : cases) {
        auto m = blankMachine();
        // The pixel bounds are relative to the cell at row 2, column 3, whose corner is pixel (24,
        // 32).
        fillPixels(*m, 8 * 3 + c.x0, 16 * 2 + c.y0, 8 * 3 + c.x1, 16 * 2 + c.y1, 2);
        if (std::string(c.name) == "both halves, sparse") {
            // Erases rows 4 to 11 of the stroke, so only rows 2 to 3 and 12 to 13 stay lit: the
            // top and bottom blocks, which make a colon.
            fillPixels(*m, 8 * 3, 16 * 2 + 4, 8 * 3 + 7, 16 * 2 + 11, 0);
        }
        platform::TermScreen s;
        platform::composeTerminalScreen(*m, s);
        EXPECT_EQ(s[2][3].ch, c.shown) << c.name;
        EXPECT_EQ(s[2][3].width, 1) << c.name;
        EXPECT_EQ(s[2][3].colour, 1) << c.name << ": the colour of the graphics";
    }
}

// LANG=C: a terminal that shows ASCII gets nothing else, and every column
// stays where it belongs.
TEST_F(TerminalDisplayTest, TheCLocaleGetsAsciiOnly) {
    LocaleScope locale("C");
    Pty pty(80, 25);
    auto display = platform::makeTerminalDisplayOn(pty.slave(), pty.slave(), "xterm-256color");
    std::string error;
    ASSERT_TRUE(display->open(error)) << error;
    display->present(*legacyScreen());
    // Nothing was taken after open, so this holds the start-up sequences as well, and they too
    // must be plain ASCII.
    const std::string out = pty.take();
    for (char b : out) ASSERT_LT(static_cast<unsigned char>(b), 0x80) << "a byte beyond ASCII";
    vt::VirtualTerminal screen(80, 25);
    // Row 1 is expected as "? ? ? ?|": 漢, 字 and × each give a question mark and a blank, the
    // half-width ｱ gives one question mark, and "|" therefore stays in column 7.
    screen.feed(out);
    EXPECT_EQ(screen.text(0, 0, 5), "a\\b~c");
    // Each two-byte character keeps its two columns.
    EXPECT_EQ(screen.text(1, 0, 8), "? ? ? ?|");
    EXPECT_EQ(screen.text(2, 0, 5), "-|end");
    EXPECT_EQ(screen.text(3, 0, 3), "'''");
    EXPECT_EQ(screen.text(4, 0, 2), "# ");
    EXPECT_EQ(screen.unknownText(), "");
    display->close();
}

// An EUC-JP terminal gets EUC-JP: its two-byte characters are two columns
// wide there, braille it lacks is drawn in ASCII.
TEST_F(TerminalDisplayTest, AnEucJpLocaleGetsEucJp) {
    harness::TempDir locales;
    // Starts as a failure, so the test is skipped unless the command is seen to succeed.
    int status = 1;
    harness::shell("localedef -i ja_JP -f EUC-JP " + locales.file("ja_JP.eucJP") + " 2>&1",
                   &status);
    if (status != 0) GTEST_SKIP() << "localedef cannot make ja_JP.eucJP here";
    // Declared after the folder, so the environment is restored before the folder with the
    // compiled locale goes.
    LocaleScope locale("ja_JP.eucJP", locales.path());
    Pty pty(80, 25);
    auto display = platform::makeTerminalDisplayOn(pty.slave(), pty.slave(), "xterm-256color");
    std::string error;
    ASSERT_TRUE(display->open(error)) << error;
    // If the locale had not taken effect, the rest would check another character set without
    // saying so.
    ASSERT_STREQ(nl_langinfo(CODESET), "EUC-JP");
    // Drops the start-up output, so that only the drawn screen is converted below.
    pty.take();
    display->present(*legacyScreen());
    const std::string out = pty.take();
    // The bytes as a UTF-8 terminal would have them, for the replay.
    iconv_t convert = iconv_open("UTF-8", "EUC-JP");
    ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1));
    // A character here grows to at most three bytes in UTF-8, so three times the input always
    // suffices.
    std::string utf8(out.size() * 3 + 16, '\0');
    char* in = const_cast<char*>(out.data());
    size_t inLeft = out.size(), outLeft = utf8.size();
    char* to = utf8.data();
    // The conversion stops with an error at the first invalid byte, so its success shows that the
    // output was valid EUC-JP.
    ASSERT_NE(iconv(convert, &in, &inLeft, &to, &outLeft), static_cast<size_t>(-1)) << "not EUC-JP";
    iconv_close(convert);
    // iconv counts outLeft down to the room still free; cutting that off removes the zero bytes at
    // the end.
    utf8.resize(utf8.size() - outLeft);
    vt::VirtualTerminal screen(80, 25);  // measures with the EUC-JP locale's widths
    screen.feed(utf8);
    EXPECT_EQ(screen.text(0, 0, 5), "a\\b~c");
    // The columns are 漢 0, 字 2, × 4, ｱ 6 and "|" 7. Here × fills both columns itself, where a
    // UTF-8 terminal shows it in one with a blank behind.
    EXPECT_EQ(screen.text(1, 0, 8), "漢字×ｱ|");
    EXPECT_EQ(screen.at(1, 4).width, 2) << "× two columns, as EUC-JP has it";
    EXPECT_EQ(screen.text(1, 7, 1), "|");
    EXPECT_EQ(screen.text(2, 0, 5), "-|end") << "a frame piece in its one column";
    EXPECT_EQ(screen.text(3, 0, 3), "'''");
    EXPECT_EQ(screen.unknownText(), "");
    display->close();
}

TEST_F(TerminalDisplayTest, UnknownTerminalTypeIsRefused) {
    Pty pty(80, 25);
    auto display =
        platform::makeTerminalDisplayOn(pty.slave(), pty.slave(), "no-such-terminal-xyz");
    std::string error;
    // Refusing means returning false with a message that names the type, so the user can see which
    // setting to change. Closing after the failed open must work too.
    EXPECT_FALSE(display->open(error));
    EXPECT_NE(error.find("no-such-terminal-xyz"), std::string::npos) << error;
    display->close();
}

}  // namespace
