// A small terminal emulator for tests: it replays what a program wrote to a
// terminal (xterm-style control sequences, UTF-8 text) into a grid of cells,
// so that tests can look at the screen a user would see. Sequences it does not
// know are collected in `unknown` instead of being skipped silently.
#pragma once
#include <algorithm>
#include <clocale>
#include <cstddef>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/Cp932.h"

namespace vt {

// What a terminal display under test starts from: the C.UTF-8 locale (the
// display takes the environment's), in which the display and this terminal
// measure characters alike, and no size or ESC delay from the environment.
inline void useTestTerminalEnvironment() {
    // setenv only changes the environment, for the display and for anything started later. The
    // setlocale call below switches this process, and print() depends on it because wcwidth
    // measures by LC_CTYPE.
    setenv("LC_ALL", "C.UTF-8", 1);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    unsetenv("LINES");
    unsetenv("COLUMNS");
    unsetenv("ESCDELAY");
}

// One column of the grid. A wide character fills two neighbouring cells, width 2 and then width 0,
// with the same character and colours in both. The same type serves as the pen, whose character
// and width print() replaces before it stores a cell.
struct Cell {
    char32_t ch = U' ';
    int width = 1;  // 2: left column of a wide character, 0: the column it covers
    int fg = -1;    // -1 the terminal's default, else 0-255
    int bg = -1;
    bool bold = false, underline = false, blink = false, reverse = false;
    // Takes in every member, so equal cells match in width, colours and attributes as well as in
    // the character.
    bool operator==(const Cell&) const = default;
};

// Replays bytes through a state machine: feed() hands them on one at a time, plain text ends in
// print(), and a control sequence is gathered until its final byte reaches dispatch(). Rows and
// columns count from 0 in here, while the sequences count from 1. The main and the alternate grid
// share one cursor, pen, scroll region and saved cursor, and screen() picks the grid being written
// and looked at.
class VirtualTerminal {
  public:
    // resize() builds both grids from nothing and opens the scroll region to the whole screen; the
    // other members start from their initialisers.
    VirtualTerminal(int columns, int rows) { resize(columns, rows); }

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // Reads the grid now active. Nothing checks the indices, so they must lie in 0 to rows() - 1
    // and 0 to columns() - 1.
    const Cell& at(int row, int column) const { return screen()[row][column]; }
    int cursorRow() const { return row_; }
    // After a character in the last column this is still columns() - 1, since the wrap waits for
    // the next character.
    int cursorColumn() const { return column_; }
    bool cursorVisible() const { return cursorVisible_; }
    bool cursorBlinking() const { return cursorBlink_; }
    bool alternateScreen() const { return altActive_; }
    // Counts BEL bytes in plain text; one that ends an OSC string is not counted.
    int bells() const { return bells_; }
    const std::vector<std::string>& unknown() const { return unknown_; }
    // The sequences it did not know, in one line for a failure message.
    std::string unknownText() const {
        std::string s;
        for (const std::string& u : unknown_) s += u + "; ";
        return s;
    }
    // A terminal that draws East Asian ambiguous characters two columns wide
    // (xterm -cjk_width): those the C library counts one column that CP932
    // writes in two bytes, the box-drawing ones, and U+FFFD.
    void setAmbiguousWide(bool wide) { ambiguousWide_ = wide; }
    // The window operations asked for (CSI ... t), as "8;25;80", in order.
    const std::vector<std::string>& windowOps() const { return windowOps_; }
    // What the terminal answered (cursor position reports), since the last call.
    std::string takeReplies() {
        std::string out;
        // Swapping empties the store, so each answer is handed out once.
        out.swap(replies_);
        return out;
    }

    // Keeps what fits at the top left of both grids and fills new cells with default blanks. The
    // margins go back to the whole screen, because the old ones could lie past the last row. A
    // cursor outside is pulled in: from row 15, a change to 10 rows puts it on row 9. The saved
    // cursor is left alone, and restoreCursor() limits it when it is used.
    void resize(int columns, int rows) {
        columns_ = columns;
        rows_ = rows;
        for (Grid* g : {&main_, &alt_}) {
            g->resize(rows);
            for (auto& line : *g) line.resize(columns);
        }
        top_ = 0;
        bottom_ = rows - 1;
        if (row_ >= rows) row_ = rows - 1;
        if (column_ >= columns) column_ = columns - 1;
        wrapPending_ = false;
    }

    // The text of a row from `column`, `count` columns, as UTF-8 (a wide
    // character once for its two columns).
    std::string text(int row, int column = 0, int count = -1) const {
        // A negative count means up to the end of the row.
        if (count < 0) count = columns_ - column;
        std::string out;
        for (int c = column; c < column + count && c < columns_; ++c) {
            const Cell& cell = at(row, c);
            // The covered column was already written out with its left half. A range that starts
            // on a covered column gives nothing for it.
            if (cell.width == 0) continue;
            platform::appendUtf8(out, cell.ch);
        }
        return out;
    }

    // The parser's state stays between calls, so a write may end in the middle of a sequence or a
    // character and the next call goes on from there.
    void feed(std::string_view bytes) {
        for (char b : bytes) feedByte(static_cast<unsigned char>(b));
    }

  private:
    using Grid = std::vector<std::vector<Cell>>;
    // Charset waits for the one byte after ESC ( or ESC ), and OscEscape for the one after an ESC
    // inside an OSC string.
    enum class State { Ground, Escape, Charset, Csi, Osc, OscEscape };

    Grid& screen() { return altActive_ ? alt_ : main_; }
    const Grid& screen() const { return altActive_ ? alt_ : main_; }

    void feedByte(unsigned char b) {
        switch (state_) {
            case State::Ground:
                ground(b);
                return;
            case State::Escape:
                escape(b);
                return;
            // The byte naming the set is stored as it comes; print() compares it with 'B', which
            // is ASCII.
            case State::Charset:
                (charsetG1_ ? g1_ : g0_) = b;
                state_ = State::Ground;
                return;
            case State::Csi:
                csi(b);
                return;
            // The string's contents are dropped without an entry in unknown_. BEL ends it at once,
            // ESC together with one more byte.
            case State::Osc:
                if (b == 0x07) state_ = State::Ground;
                if (b == 0x1B) state_ = State::OscEscape;
                return;
            // Swallows the byte after the ESC, so the backslash of the terminator is not printed
            // as text.
            case State::OscEscape:
                state_ = State::Ground;
                return;
        }
    }

    void ground(unsigned char b) {
        // A character may arrive split over several writes: its bytes are
        // gathered until the lead byte's length is complete.
        if (!utf8_.empty()) {
            if ((b & 0xC0) == 0x80) {
                utf8_ += static_cast<char>(b);
                // For the bytes E3 81 82 the lead byte E3 set the length to 3, so the character
                // U+3042 is decoded and printed when 82 arrives.
                if (utf8_.size() == utf8Length_) {
                    std::size_t pos = 0;
                    const char32_t cp = platform::decodeUtf8(utf8_, pos);
                    utf8_.clear();
                    print(cp == platform::kBadUtf8 ? 0xFFFD : cp);
                }
                return;
            }
            // Another byte cut the character short. One U+FFFD stands for the broken part, and the
            // byte itself is still handled below, so an ESC that arrives here starts its sequence.
            utf8_.clear();
            print(0xFFFD);
        }
        if (b >= 0xC0) {
            utf8_ = static_cast<char>(b);
            // The lead byte tells the length: C3 gives 2, E3 gives 3, F0 gives 4.
            utf8Length_ = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            return;
        }
        // A continuation byte without a lead byte. Bytes 80 to 9F land here too, so they do not
        // act as eight-bit control codes.
        if (b >= 0x80) {
            print(0xFFFD);
            return;
        }
        if (b >= 0x20 && b != 0x7F) {
            print(b);
            return;
        }
        switch (b) {
            case 0x1B:
                state_ = State::Escape;
                return;
            case 0x07:
                ++bells_;
                return;
            // Only moves the cursor: the cell keeps its character, and column 0 does not lead back
            // to the row above.
            case 0x08:
                wrapPending_ = false;
                if (column_ > 0) --column_;
                return;
            case 0x09:
                wrapPending_ = false;
                // Tab stops lie every 8 columns: from column 5 to 8, from 8 to 16, and on 80
                // columns from 75 to the last one, 79.
                column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8);
                return;
            // All three move down and keep the column; going to column 0 takes a carriage return
            // of its own.
            case 0x0A:
            case 0x0B:
            case 0x0C:
                lineFeed();
                return;
            case 0x0D:
                wrapPending_ = false;
                column_ = 0;
                return;
            // SO selects G1 and SI goes back to G0; print() looks up the set in force for each
            // character.
            case 0x0E:
                shiftedOut_ = true;
                return;
            case 0x0F:
                shiftedOut_ = false;
                return;
            // The remaining control characters and DEL change nothing and are not recorded.
            default:
                return;
        }
    }

    void escape(unsigned char b) {
        // Ground is set first, so a sequence of one byte is complete when its case returns; only
        // the cases that read on choose another state.
        state_ = State::Ground;
        switch (b) {
            case '[':
                state_ = State::Csi;
                // Cleared at the start of a sequence and not after it, because dispatch() and
                // unknownCsi() still read the parts once the final byte is in.
                params_.clear();
                private_ = 0;
                intermediate_ = 0;
                return;
            case ']':
                state_ = State::Osc;
                return;
            case '(':
            case ')':
                charsetG1_ = b == ')';
                state_ = State::Charset;
                return;
            case '7':
                saveCursor();
                return;
            case '8':
                restoreCursor();
                return;
            case '=':
            case '>':
                return;  // keypad modes
            case 'D':
                lineFeed();
                return;
            case 'E':
                column_ = 0;
                lineFeed();
                return;
            case 'M':
                reverseIndex();
                return;
            case '\\':
                return;
            case 'c': {
                const int c = columns_, r = rows_;
                *this = VirtualTerminal(c, r);
                return;
            }
            default:
                unknown_.push_back(std::string("ESC ") + char(b));
                return;
        }
    }

    // Collects one sequence: for ESC [ 12;5H the digits build 12, the semicolon opens a second
    // parameter, 5 fills it, and H goes to dispatch(). An empty list therefore means that no
    // parameter was written.
    void csi(unsigned char b) {
        if (b >= '0' && b <= '9') {
            if (params_.empty()) params_.push_back(0);
            params_.back() = params_.back() * 10 + (b - '0');
            return;
        }
        // An omitted parameter stays 0, so ";5" gives 0 and 5. A colon separates like a semicolon,
        // which makes 38:5:9 the same as 38;5;9.
        if (b == ';' || b == ':') {
            if (params_.empty()) params_.push_back(0);
            params_.push_back(0);
            return;
        }
        if (b == '?' || b == '>' || b == '<' || b == '=') {
            private_ = b;
            return;
        }
        if (b >= 0x20 && b <= 0x2F) {
            intermediate_ = b;
            return;
        }
        state_ = State::Ground;
        dispatch(b);
    }

    // A missing parameter and a 0 both give the fallback, which suits moves and counts. Erasing
    // and SGR read params_ directly, because there 0 has a meaning of its own.
    int param(size_t i, int fallback) const {
        return i < params_.size() && params_[i] != 0 ? params_[i] : fallback;
    }

    void dispatch(unsigned char final) {
        const int n = param(0, 1);
        if (private_ == '?' && (final == 'h' || final == 'l')) {
            // One sequence may name several modes, as in ?12;25h.
            for (int p : params_) privateMode(p, final == 'h');
            return;
        }
        if (private_ != 0 || intermediate_ != 0) {
            // xterm's soft reset and cursor style: nothing the grid shows.
            if (intermediate_ == '!' && final == 'p') {
                pen_ = Cell{};
                insertMode_ = false;
                return;
            }
            unknownCsi(final);
            return;
        }
        wrapPending_ = false;
        switch (final) {
            // The relative moves stop at the edges of the screen, whatever the scroll region is,
            // and do not scroll.
            case 'A':
                row_ = std::max(row_ - n, 0);
                return;
            case 'B':
                row_ = std::min(row_ + n, rows_ - 1);
                return;
            case 'C':
                column_ = std::min(column_ + n, columns_ - 1);
                return;
            case 'D':
                column_ = std::max(column_ - n, 0);
                return;
            case 'E':
                row_ = std::min(row_ + n, rows_ - 1);
                column_ = 0;
                return;
            case 'F':
                row_ = std::max(row_ - n, 0);
                column_ = 0;
                return;
            case 'G':
            case '`':
                column_ = std::clamp(n - 1, 0, columns_ - 1);
                return;
            case 'd':
                row_ = std::clamp(n - 1, 0, rows_ - 1);
                return;
            case 'H':
            case 'f':
                // Positions count from 1 and are limited to the screen: 5;10 goes to row 4, column
                // 9, and 999;999 to the last cell.
                row_ = std::clamp(param(0, 1) - 1, 0, rows_ - 1);
                column_ = std::clamp(param(1, 1) - 1, 0, columns_ - 1);
                return;
            case 'J':
                eraseDisplay(params_.empty() ? 0 : params_[0]);
                return;
            case 'K':
                eraseLine(params_.empty() ? 0 : params_[0]);
                return;
            case 'X':
                // Blanks cells from the cursor on without moving the rest of the row; the count is
                // cut at the right edge.
                erase(row_, column_, std::min(column_ + n, columns_));
                return;
            case '@':
                insertBlanks(n);
                return;
            case 'P':
                deleteChars(n);
                return;
            case 'L':
                insertLines(n);
                return;
            case 'M':
                deleteLines(n);
                return;
            case 'S':
                scrollUp(top_, bottom_, n);
                return;
            case 'T':
                scrollDown(top_, bottom_, n);
                return;
            case 'b':
                // Repeats the last character with the pen as it is now; 0 means that nothing has
                // been printed yet.
                for (int i = 0; i < n && lastPrinted_ != 0; ++i) print(lastPrinted_);
                return;
            case 'r':
                // Sets the margins: 3;20 gives rows 2 to 19, and no parameters give the whole
                // screen. top_ comes first because it is the lower limit for bottom_. The cursor
                // goes to the top left of the screen, not of the region.
                top_ = std::clamp(param(0, 1) - 1, 0, rows_ - 1);
                bottom_ = std::clamp(param(1, rows_) - 1, top_, rows_ - 1);
                row_ = 0;
                column_ = 0;
                return;
            case 'm':
                sgr();
                return;
            case 'h':
            case 'l':
                for (int p : params_) {
                    if (p == 4) {
                        insertMode_ = final == 'h';
                    } else if (p == 34) {
                        cursorBlink_ = final == 'l';  // screen's "very visible" cursor
                    } else {
                        unknownCsi(final);
                    }
                }
                return;
            case 's':
                saveCursor();
                return;
            case 'u':
                restoreCursor();
                return;
            // A window operation is recorded but not carried out; the grid changes size through
            // resize().
            case 't': {
                std::string op;
                for (size_t i = 0; i < params_.size(); ++i)
                    op += (i > 0 ? ";" : "") + std::to_string(params_[i]);
                windowOps_.push_back(op);
                return;
            }
            // Only the cursor position is answered, counted from 1: row 4, column 9 gives ESC
            // [5;10R.
            case 'n':
                if (n == 6)
                    replies_ += "\x1b[" + std::to_string(row_ + 1) + ";" +
                                std::to_string(column_ + 1) + "R";
                return;
            default:
                unknownCsi(final);
                return;
        }
    }

    // Builds the text again from the parsed parts, so an omitted parameter appears as 0 and a
    // colon as a semicolon.
    void unknownCsi(unsigned char final) {
        std::string s = "CSI ";
        if (private_ != 0) s += char(private_);
        for (size_t i = 0; i < params_.size(); ++i) {
            if (i > 0) s += ';';
            s += std::to_string(params_[i]);
        }
        if (intermediate_ != 0) s += char(intermediate_);
        s += char(final);
        unknown_.push_back(s);
    }

    void privateMode(int mode, bool on) {
        switch (mode) {
            case 25:
                cursorVisible_ = on;
                return;
            case 12:
                cursorBlink_ = on;
                return;
            case 1049:
            case 1047:
            case 47:
                // Asking for the screen already active changes nothing; otherwise a second entry
                // would overwrite the saved cursor and blank the alternate screen again.
                if (on == altActive_) return;
                if (on) {
                    saveCursor();
                    altActive_ = true;
                    // The alternate screen starts blank in the default colours at each entry. The
                    // main grid is left as it was, to be seen again on leaving.
                    for (auto& line : alt_) line.assign(columns_, Cell{});
                } else {
                    altActive_ = false;
                    restoreCursor();
                }
                return;
            case 1:     // cursor keys mode
            case 7:     // autowrap, always on here
            case 1034:  // eight-bit input
            case 2004:  // bracketed paste
                return;
            default:
                unknown_.push_back("private mode " + std::to_string(mode));
                return;
        }
    }

    void sgr() {
        // An SGR without parameters means 0, a reset.
        if (params_.empty()) params_.push_back(0);
        // The codes work on the pen from left to right and leave cells already written alone:
        // 0;1;31 resets, sets bold, then sets foreground 1.
        for (size_t i = 0; i < params_.size(); ++i) {
            const int p = params_[i];
            if (p == 0) {
                pen_ = Cell{};
            } else if (p == 1) {
                pen_.bold = true;
            } else if (p == 22) {
                pen_.bold = false;
            } else if (p == 4) {
                pen_.underline = true;
            } else if (p == 24) {
                pen_.underline = false;
            } else if (p == 5) {
                pen_.blink = true;
            } else if (p == 25) {
                pen_.blink = false;
            } else if (p == 7) {
                pen_.reverse = true;
            } else if (p == 27) {
                pen_.reverse = false;
            } else if (p >= 30 && p <= 37) {
                pen_.fg = p - 30;
            } else if (p == 39) {
                pen_.fg = -1;
            } else if (p >= 40 && p <= 47) {
                pen_.bg = p - 40;
            } else if (p == 49) {
                pen_.bg = -1;
            } else if (p >= 90 && p <= 97) {
                // The bright colours follow the first eight: 91 becomes colour 9.
                pen_.fg = p - 90 + 8;
            } else if (p >= 100 && p <= 107) {
                pen_.bg = p - 100 + 8;
            } else if ((p == 38 || p == 48) && i + 2 < params_.size() && params_[i + 1] == 5) {
                (p == 38 ? pen_.fg : pen_.bg) = params_[i + 2];
                // Steps over the 5 and the colour number, which would otherwise be read as codes
                // themselves, the 5 as blink.
                i += 2;
            } else {
                unknown_.push_back("SGR " + std::to_string(p));
            }
        }
    }

    Cell blank() const {
        // Erasing fills with the current background (back colour erase).
        Cell c;
        // Only the background is taken, so underline or reverse in the pen does not show on erased
        // cells.
        c.bg = pen_.bg;
        return c;
    }

    // A wide character cut in two by an overwrite or an erase loses both halves.
    void repairRow(int row) {
        auto& line = screen()[row];
        // Each left half must have a covered column to its right, and each covered column a left
        // half to its left. With a wide character in columns 4 and 5, an "x" printed at 5 leaves a
        // width 2 cell at 4 without its partner, and it becomes a space in its old colours.
        for (int c = 0; c < columns_; ++c) {
            if (line[c].width == 2 && (c + 1 >= columns_ || line[c + 1].width != 0)) {
                line[c].ch = U' ';
                line[c].width = 1;
            } else if (line[c].width == 0 && (c == 0 || line[c - 1].width != 2)) {
                line[c].ch = U' ';
                line[c].width = 1;
            }
        }
    }

    // Puts one character at the cursor: it measures it, does a wrap that is due, makes room in
    // insert mode, writes one or two cells and moves on.
    void print(char32_t ch) {
        const unsigned char charset = shiftedOut_ ? g1_ : g0_;
        int width = wcwidth(static_cast<wchar_t>(ch));
        // wcwidth gives 0 for combining characters and -1 for unprintable ones; here they take a
        // column each.
        if (width < 1) width = 1;
        if (width == 1 && ambiguousWide_ && ch >= 0x80 &&
            (ch == 0xFFFD || (ch >= 0x2500 && ch <= 0x254B) || (ch >= 0x2550 && ch <= 0x2573) ||
             platform::unicodeToCp932(ch) > 0xFF))
            width = 2;
        // Line drawing through the DEC special graphics set is not replayed.
        if (charset != 'B')
            unknown_.push_back("character in charset " + std::string(1, char(charset)));
        // The wrap comes with the next character, so filling the last cell of the bottom row does
        // not scroll by itself. A wide character with one column left also goes to the next row,
        // and the last cell keeps what it had.
        if (wrapPending_ || (width == 2 && column_ == columns_ - 1)) {
            wrapPending_ = false;
            column_ = 0;
            lineFeed();
        }
        auto& line = screen()[row_];
        if (insertMode_) {
            // Each inserted cell pushes one out at the right edge, so the row keeps its length.
            for (int i = 0; i < width; ++i) {
                line.insert(line.begin() + column_, blank());
                line.pop_back();
            }
        }
        Cell c = pen_;
        c.ch = ch;
        c.width = width;
        line[column_] = c;
        if (width == 2) {
            // The covered column repeats the character and colours with width 0, which is how
            // text() and repairRow() know it.
            c.width = 0;
            line[column_ + 1] = c;
        }
        // The new cells may have covered half of an older wide character.
        repairRow(row_);
        lastPrinted_ = ch;
        column_ += width;
        if (column_ >= columns_) {
            // On 80 columns a character in column 79 would put the cursor at 80; it stays at 79
            // and the wrap is noted instead.
            column_ = columns_ - 1;
            wrapPending_ = true;
        }
    }

    void lineFeed() {
        wrapPending_ = false;
        // Only the bottom margin scrolls. Below the region the cursor moves down as far as the
        // last row and stays there.
        if (row_ == bottom_) {
            scrollUp(top_, bottom_, 1);
        } else if (row_ < rows_ - 1) {
            ++row_;
        }
    }

    void reverseIndex() {
        wrapPending_ = false;
        if (row_ == top_) {
            scrollDown(top_, bottom_, 1);
        } else if (row_ > 0) {
            --row_;
        }
    }

    // Moves rows top to bottom, both included, up by one for each step. With top 2 and bottom 5,
    // erasing row 2 moves the later rows up; the blank row put in at 5 sends the old row 6 back to
    // its place.
    void scrollUp(int top, int bottom, int n) {
        auto& g = screen();
        for (int i = 0; i < n; ++i) {
            g.erase(g.begin() + top);
            g.insert(g.begin() + bottom, std::vector<Cell>(columns_, blank()));
        }
    }

    // The same in the other direction: the row at the bottom margin goes first, so the rows below
    // it end where they were.
    void scrollDown(int top, int bottom, int n) {
        auto& g = screen();
        for (int i = 0; i < n; ++i) {
            g.erase(g.begin() + bottom);
            g.insert(g.begin() + top, std::vector<Cell>(columns_, blank()));
        }
    }

    void insertLines(int n) {
        if (row_ < top_ || row_ > bottom_) return;
        // The lines from the cursor to the bottom margin are all that can move: on row 5 with the
        // margin at 9, at most 5. Outside the region the line above has already returned.
        scrollDown(row_, bottom_, std::min(n, bottom_ - row_ + 1));
        column_ = 0;
    }

    void deleteLines(int n) {
        if (row_ < top_ || row_ > bottom_) return;
        scrollUp(row_, bottom_, std::min(n, bottom_ - row_ + 1));
        column_ = 0;
    }

    // Blanks the columns from `from` up to but not including `to`; the repair catches a wide
    // character cut at either end.
    void erase(int row, int from, int to) {
        auto& line = screen()[row];
        for (int c = from; c < to; ++c) line[c] = blank();
        repairRow(row);
    }

    void eraseLine(int mode) {
        if (mode == 0) erase(row_, column_, columns_);
        // The cell under the cursor belongs to the erased part, hence the + 1.
        if (mode == 1) erase(row_, 0, column_ + 1);
        if (mode == 2) erase(row_, 0, columns_);
    }

    // The cursor stays where it is. Modes 0 and 1 split its row with eraseLine(); any other mode
    // clears the whole screen.
    void eraseDisplay(int mode) {
        if (mode == 0) {
            eraseLine(0);
            for (int r = row_ + 1; r < rows_; ++r) erase(r, 0, columns_);
        } else if (mode == 1) {
            for (int r = 0; r < row_; ++r) erase(r, 0, columns_);
            eraseLine(1);
        } else {
            for (int r = 0; r < rows_; ++r) erase(r, 0, columns_);
        }
    }

    void insertBlanks(int n) {
        auto& line = screen()[row_];
        // More than the columns from the cursor to the edge would change nothing further: at
        // column 75 of 80 that is 5.
        for (int i = 0; i < n && i < columns_ - column_; ++i) {
            line.insert(line.begin() + column_, blank());
            line.pop_back();
        }
        repairRow(row_);
    }

    void deleteChars(int n) {
        auto& line = screen()[row_];
        for (int i = 0; i < n && i < columns_ - column_; ++i) {
            line.erase(line.begin() + column_);
            // The row is filled up at the right, so it keeps its length and the new cells take the
            // pen's background.
            line.push_back(blank());
        }
        repairRow(row_);
    }

    // There is one saved place for ESC 7, CSI s and the switch to the alternate screen, so a later
    // save replaces an earlier one.
    void saveCursor() {
        savedRow_ = row_;
        savedColumn_ = column_;
        savedPen_ = pen_;
    }

    void restoreCursor() {
        // The screen may have become smaller since the save. Without a save this goes to the top
        // left with the default pen.
        row_ = std::min(savedRow_, rows_ - 1);
        column_ = std::min(savedColumn_, columns_ - 1);
        pen_ = savedPen_;
        wrapPending_ = false;
    }

    int columns_ = 0, rows_ = 0;
    Grid main_, alt_;
    bool altActive_ = false;
    int row_ = 0, column_ = 0;
    // True while the cursor rests on a last column already written; the next character then wraps
    // first.
    bool wrapPending_ = false;
    bool insertMode_ = false;
    // The scroll region's first and last row, both included.
    int top_ = 0, bottom_ = 0;
    int savedRow_ = 0, savedColumn_ = 0;
    Cell pen_, savedPen_;
    bool cursorVisible_ = true, cursorBlink_ = false;
    int bells_ = 0;
    bool shiftedOut_ = false, charsetG1_ = false;
    unsigned char g0_ = 'B', g1_ = 'B';
    char32_t lastPrinted_ = 0;
    State state_ = State::Ground;
    std::vector<int> params_;
    unsigned char private_ = 0, intermediate_ = 0;
    std::string utf8_;  // the bytes of a character not yet complete
    // The full length in bytes of the character in utf8_; it means something only while utf8_ is
    // not empty.
    std::size_t utf8Length_ = 0;
    std::vector<std::string> unknown_;
    bool ambiguousWide_ = false;
    std::string replies_;
    std::vector<std::string> windowOps_;
};

}  // namespace vt
