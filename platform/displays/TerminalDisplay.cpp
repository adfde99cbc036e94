// The terminal display: the text screen through ncursesw, graphics as braille.
#include "platform/displays/private/TerminalDisplay.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#define NCURSES_NOMACROS 1
#include <fcntl.h>
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

#include "platform/displays/private/TerminalCells.h"
#include "platform/host/Cp932.h"

namespace platform {

namespace {

constexpr int kEscDelayMs = 25;
// How often a key wait looks for a termination signal that came just before it.
constexpr int kSignalCheckMs = 250;
// The fewest rows the screen is shown in: one row of the 25 may be out of
// sight (the viewport below), more would hide too much of a screen.
constexpr int kMinRows = kRows - 1;
// The answers to the width probe, "ESC [ 1 ; column R", read as keys of
// their own: column n comes as kWidthAnswerKey + n. Above every ncurses key code.
constexpr int kWidthAnswerKey = KEY_MAX + 1;
constexpr int kWidthAnswerColumns = 9;

// ncurses key codes and the PC-98 keys they stand for.
struct KeyMapping {
    int key;
    KeyEvent event;
};
const KeyMapping kKeyMap[] = {
    {KEY_NPAGE, {scan::RollUp, 0}},
    {KEY_PPAGE, {scan::RollDown, 0}},
    {KEY_IC, {scan::Ins, 0}},
    {KEY_DC, {scan::Del, 0}},
    {KEY_UP, {scan::Up, 0}},
    {KEY_LEFT, {scan::Left, 0}},
    {KEY_RIGHT, {scan::Right, 0}},
    {KEY_DOWN, {scan::Down, 0}},
    {KEY_HOME, {scan::HomeClr, 0}},
    {KEY_END, {scan::Help, 0}},
    {KEY_F(1), {scan::Help, 0}},
    {KEY_F(12), {scan::Copy, 0}},
    {KEY_PRINT, {scan::Copy, 0}},
    {KEY_ENTER, {scan::Return, 0x0D}},
    {KEY_BACKSPACE, {scan::Backspace, 0x08}},
};

bool namesUtf8(const char* name) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// The terminal's character set is the locale's: ncursesw writes and reads
// through the C library's conversions of LC_CTYPE, so an EUC-JP or Shift-JIS
// terminal gets its own bytes and an ASCII one ASCII (TerminalCells puts a
// character the set has in place of one it lacks). A locale named but not
// installed leaves its character set to the name: C.UTF-8 for a UTF-8 one,
// else the C locale's ASCII, which every terminal shows. Only LC_CTYPE is
// touched: the programs' number formatting must keep the C locale.
void useLocaleCharacterSet() {
    if (std::setlocale(LC_CTYPE, "") != nullptr) return;
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        name = std::getenv(variable);
        if (name != nullptr && *name != '\0') break;
    }
    if (name != nullptr && namesUtf8(name) && std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr)
        return;
    std::setlocale(LC_CTYPE, "C");
}

// The viewport's mark for rows out of sight above (up) or below: a triangle
// where the terminal draws one in a column, else ASCII.
char32_t markGlyph(bool up) {
    const char32_t triangle = up ? U'▲' : U'▼';
    if (wcwidth(static_cast<wchar_t>(triangle)) == 1) return triangle;
    return up ? U'^' : U'v';
}

bool plainBlank(const TermCell& c);

class TerminalDisplay final : public Display {
  public:
    TerminalDisplay(int inFd, int outFd, const char* termName)
        : inFd_(inFd), outFd_(outFd), termName_(termName != nullptr ? termName : "") {}
    ~TerminalDisplay() override { close(); }

    bool open(std::string& error) override;
    void close() override;
    void present(const Machine& m) override;
    KeyEvent waitKey(const Machine& m) override;
    bool pollKey(const Machine& m, KeyEvent& out, int timeoutMs) override;
    void flushKeys() override;
    void beep() override;
    void suspend() override;
    void resume() override;
    void emergencyRestore() override;

  private:
    bool tooSmall() const { return LINES < kMinRows || COLS < kColumns; }
    int visibleRows() const { return LINES < kRows ? LINES : kRows; }
    void probeAmbiguousWidth();
    bool takeWidthAnswer(int key);
    void lookForWidthAnswer(bool keepKeys);
    void askForFullSize();
    void giveBack();
    void showTooSmall();
    void placeViewport(const Machine& m);
    void buildView(const Machine& m);
    void putMark(const Machine& m, int row, bool up);
    void drawOutsideMarks(bool up, bool down);
    void closeWhileTooSmall();
    void drawCells();
    void writeCell(int row, int column, const TermCell& c);
    void setCursorMode(CursorMode mode);
    void buildResetSequence();
    void appendReset(const char* capability);
    bool readOnce(int timeoutMs);
    void decodeKey(int key);
    void decodeChar(wint_t ch);
    bool inputGone() const;
    void terminalLost();
    void push(uint8_t scanCode, uint8_t ch) { pending_.push_back(KeyEvent{scanCode, ch}); }

    int inFd_, outFd_;
    std::string termName_;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
    int termFd_ = -1;  // the output copy: ncurses sets the terminal modes on it
    SCREEN* screen_ = nullptr;
    bool open_ = false;
    bool suspended_ = false;
    volatile sig_atomic_t active_ = 0;  // the terminal is in our modes
    struct termios saved_ {};
    bool savedValid_ = false;
    char reset_[256] = {};
    size_t resetLen_ = 0;

    TermScreen want_{};      // the machine's 25 rows
    TermScreen composed_{};  // want_ of the present before, to see which rows changed
    bool composedValid_ = false;
    TermScreen view_{};  // the terminal's rows: want_ from row offset_, with the marks
    TermScreen shown_{};
    bool shownValid_ = false;
    int offset_ = 0;  // the machine row shown on the terminal's first row
    // The mark drawn beside the grid on the first and on the last row, where
    // the terminal is wider than the grid.
    bool outsideMark_[2] = {};
    bool messageShown_ = false;
    bool closeRefused_ = false;  // the close handler returned: something is unsaved
    bool inCloseHandler_ = false;
    bool widthAnswered_ = true;  // no probe answer is awaited
    int cursorSent_ = -1;        // last curs_set value, -1 unknown
    CursorMode cursorMode_ = CursorMode::Blinking;
    bool colours_ = false;
    int ambiguousColumns_ = 1;  // how wide the terminal draws × ─ α ...
    std::deque<KeyEvent> pending_;
};

bool TerminalDisplay::open(std::string& error) {
    if (open_) return true;
    useLocaleCharacterSet();
    const char* term = termName_.empty() ? std::getenv("TERM") : termName_.c_str();
    if (term == nullptr || *term == '\0') {
        error = "TERM is not set";
        return false;
    }
    termFd_ = dup(outFd_);
    const int inCopy = dup(inFd_);
    if (termFd_ >= 0) fcntl(termFd_, F_SETFD, FD_CLOEXEC);
    if (inCopy >= 0) fcntl(inCopy, F_SETFD, FD_CLOEXEC);
    out_ = termFd_ >= 0 ? fdopen(termFd_, "w") : nullptr;
    in_ = inCopy >= 0 ? fdopen(inCopy, "r") : nullptr;
    if (out_ == nullptr || in_ == nullptr) {
        error = "cannot use the terminal: " + std::string(std::strerror(errno));
        if (out_ != nullptr)
            std::fclose(out_);
        else if (termFd_ >= 0)
            ::close(termFd_);
        if (in_ != nullptr)
            std::fclose(in_);
        else if (inCopy >= 0)
            ::close(inCopy);
        out_ = in_ = nullptr;
        termFd_ = -1;
        return false;
    }
    savedValid_ = isatty(termFd_) && tcgetattr(termFd_, &saved_) == 0;
    screen_ = newterm(term, out_, in_);
    if (screen_ == nullptr) {
        error = "unknown terminal type \"" + std::string(term) + "\"";
        std::fclose(out_);
        std::fclose(in_);
        out_ = in_ = nullptr;
        termFd_ = -1;
        return false;
    }
    set_term(screen_);
    // Without cursor addressing (dumb, a printing terminal) every screen would
    // run together on one line while the keys still act.
    const char* address = tigetstr("cup");
    if (address == nullptr || address == reinterpret_cast<char*>(-1)) {
        error = "terminal type \"" + std::string(term) + "\" cannot move the cursor";
        giveBack();
        return false;
    }
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(kEscDelayMs);
    raw();
    noecho();
    nonl();
    ambiguousColumns_ = 1;
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    colours_ = has_colors() && start_color() == OK && COLORS >= 8 && COLOR_PAIRS > 8;
    if (colours_) {
        // Text sits on black, as on the PC-98, whatever the terminal's own
        // background; the bright set, where there is one, is closer to the
        // PC-98's full-level digital colours.
        const bool bright = COLORS >= 16;
        for (short c = 0; c < 8; ++c) {
            init_pair(static_cast<short>(c + 1), static_cast<short>(bright && c != 0 ? c + 8 : c),
                      COLOR_BLACK);
        }
        // A blank in white on black is the background, so that ncurses may
        // clear a run of blanks instead of writing them.
        const wchar_t space[2] = {L' ', L'\0'};
        cchar_t background;
        setcchar(&background, space, A_NORMAL, 8, nullptr);
        wbkgrnd(stdscr, &background);
    }
    buildResetSequence();
    open_ = true;
    suspended_ = false;
    active_ = 1;
    shownValid_ = false;
    composedValid_ = false;
    outsideMark_[0] = outsideMark_[1] = false;
    offset_ = 0;
    messageShown_ = false;
    closeRefused_ = false;
    cursorSent_ = -1;
    werase(stdscr);
    probeAmbiguousWidth();
    askForFullSize();
    return true;
}

void TerminalDisplay::close() {
    if (!open_) return;
    set_term(screen_);
    AmbiguousWidthScope widths(ambiguousColumns_);
    active_ = 0;
    if (suspended_) {
        if (savedValid_) tcsetattr(termFd_, TCSADRAIN, &saved_);
        screen_ = nullptr;
        out_ = in_ = nullptr;
        termFd_ = -1;
    } else {
        giveBack();
    }
    open_ = false;
    suspended_ = false;
    pending_.clear();
}

void TerminalDisplay::giveBack() {
    endwin();
    if (savedValid_) tcsetattr(termFd_, TCSADRAIN, &saved_);
    // The screen is ended but not deleted: delscreen() of ncurses 6.4 breaks the
    // other screens of the process (their windows are lost). Its two files stay
    // open with it, as ncurses may still look at them.
    screen_ = nullptr;
    out_ = in_ = nullptr;
    termFd_ = -1;
}

// Writes an ambiguous character (─) at the top left and asks where the
// cursor went: column 3 means the terminal draws them two columns wide. The
// start does not wait for the answer (a terminal that gives none would cost
// every start the wait): the answer comes in among the keys, where its
// sequences are keys of their own (takeWidthAnswer), whenever it arrives, and
// the screen is drawn again if it says wide. Until then, and for a terminal
// that never answers, the common narrow kind is assumed.
void TerminalDisplay::probeAmbiguousWidth() {
    widthAnswered_ = true;
    const char* ask = tigetstr("u7");
    if (ask == nullptr || ask == reinterpret_cast<char*>(-1) || std::strcmp(ask, "\033[6n") != 0)
        return;
    const char* address = tigetstr("cup");
    const char* home = address != nullptr && address != reinterpret_cast<char*>(-1)
                           ? tiparm(address, 0, 0)
                           : nullptr;
    // The probe in the terminal's own character set; one that has no ─ (ASCII)
    // shows no ambiguous character at all.
    char line[MB_LEN_MAX];
    std::mbstate_t state{};
    const size_t lineBytes = std::wcrtomb(line, L'\u2500', &state);
    if (home == nullptr || lineBytes == static_cast<size_t>(-1)) return;
    std::string probe = home;
    probe.append(line, lineBytes);
    probe += "\033[6n";
    // The answer is "ESC [ 1 ; column R": the cursor was put on the first row.
    // xterm sends some of these for shifted function keys, which no screen uses.
    for (int column = 1; column <= kWidthAnswerColumns; ++column) {
        const std::string answer = "\033[1;" + std::to_string(column) + "R";
        define_key(answer.c_str(), 0);
        define_key(answer.c_str(), kWidthAnswerKey + column);
    }
    // Into the full-screen mode first, so that the probe is written on the
    // program's own screen, which the next refresh clears.
    wnoutrefresh(stdscr);
    doupdate();
    if (write(termFd_, probe.data(), probe.size()) != static_cast<ssize_t>(probe.size())) return;
    clearok(curscr, TRUE);
    widthAnswered_ = false;
}

// The answer to the width probe, taken in (true) when `key` is one.
bool TerminalDisplay::takeWidthAnswer(int key) {
    if (key <= kWidthAnswerKey || key > kWidthAnswerKey + kWidthAnswerColumns) return false;
    // Only the first answer counts: a later one is a key that happens to send
    // the same sequence.
    if (widthAnswered_) return true;
    widthAnswered_ = true;
    const int columns = key - kWidthAnswerKey == 3 ? 2 : 1;
    if (columns != ambiguousColumns_) {
        ambiguousColumns_ = columns;
        // Everything was laid out for the other width.
        werase(stdscr);
        clearok(curscr, TRUE);
        shownValid_ = false;
        composedValid_ = false;
    }
    return true;
}

// Reads what waits, while the width answer has not come, until it is among
// it. Keys read meanwhile wait in the queue, or, for a flush (`keepKeys`
// false), typed characters are dropped unread.
void TerminalDisplay::lookForWidthAnswer(bool keepKeys) {
    if (widthAnswered_) return;
    wtimeout(stdscr, 0);
    wint_t ch = 0;
    for (int kind; !widthAnswered_ && (kind = wget_wch(stdscr, &ch)) != ERR;) {
        if (kind == KEY_CODE_YES) {
            decodeKey(static_cast<int>(ch));
        } else if (keepKeys) {
            decodeChar(ch);
        }
    }
}

// A terminal smaller than the screen is asked to take its size, as xterm's
// resize(1) does (CSI 8 ; rows ; columns t). Asked once, at the start: a user
// who makes the window smaller later means it. xterm obeys unless its window
// operations are switched off; others ignore it, and tmux and screen have
// their own terminal names.
void TerminalDisplay::askForFullSize() {
    if (LINES >= kRows && COLS >= kColumns) return;
    const char* term = termName_.empty() ? std::getenv("TERM") : termName_.c_str();
    if (term == nullptr || std::strncmp(term, "xterm", 5) != 0) return;
    char request[32];
    const int length = std::snprintf(request, sizeof request, "\033[8;%d;%dt", kRows,
                                     COLS > kColumns ? COLS : kColumns);
    if (length <= 0 || length >= static_cast<int>(sizeof request)) return;
    const ssize_t written = write(termFd_, request, static_cast<size_t>(length));
    (void)written;
}

void TerminalDisplay::appendReset(const char* capability) {
    const char* s = tigetstr(capability);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
    for (; *s != '\0'; ++s) {
        // Padding ("$<5>") is for ncurses' own output routine, not for the terminal.
        if (s[0] == '$' && s[1] == '<') {
            const char* end = std::strchr(s, '>');
            if (end != nullptr) {
                s = end;
                continue;
            }
        }
        if (resetLen_ + 1 >= sizeof reset_) return;
        reset_[resetLen_++] = *s;
    }
}

// Prepared here because the crash and signal path may not call ncurses.
void TerminalDisplay::buildResetSequence() {
    resetLen_ = 0;
    appendReset("sgr0");
    appendReset("cnorm");
    appendReset("rmkx");
    const size_t before = resetLen_;
    appendReset("rmcup");
    if (resetLen_ == before && resetLen_ + 2 < sizeof reset_) {
        reset_[resetLen_++] = '\r';
        reset_[resetLen_++] = '\n';
    }
}

void TerminalDisplay::emergencyRestore() {
    if (!active_) return;
    active_ = 0;
    if (resetLen_ > 0) {
        const ssize_t written = write(termFd_, reset_, resetLen_);
        (void)written;
    }
    if (savedValid_) tcsetattr(termFd_, TCSANOW, &saved_);
}

// Paragraphs over the rows there are, each broken between words, a blank row
// between them.
void writeParagraphs(const std::vector<std::string>& paragraphs) {
    int row = 0;
    for (const std::string& paragraph : paragraphs) {
        const char* rest = paragraph.c_str();
        for (; row < LINES && *rest != '\0'; ++row) {
            int take = static_cast<int>(std::strlen(rest));
            if (take > COLS) {
                take = COLS;
                while (take > 0 && rest[take] != ' ') --take;
                if (take == 0) take = COLS;
            }
            mvwaddnstr(stdscr, row, 0, rest, take);
            rest += take;
            while (*rest == ' ') ++rest;
        }
        ++row;
    }
}

void TerminalDisplay::showTooSmall() {
    if (!messageShown_) {
        werase(stdscr);
        char text[160];
        std::snprintf(text, sizeof text,
                      "terminal too small: need %d x %d, have %d x %d. Enlarge the window, or "
                      "press Esc, q or Ctrl-C to end.",
                      kColumns, kMinRows, COLS, LINES);
        std::vector<std::string> paragraphs{text};
        if (closeRefused_) {
            std::snprintf(text, sizeof text,
                          "Not ended: there are unsaved changes. Enlarge the terminal to at "
                          "least %d x %d, then save them from the menu.",
                          kColumns, kMinRows);
            paragraphs.emplace_back(text);
        }
        writeParagraphs(paragraphs);
        messageShown_ = true;
        shownValid_ = false;
    }
    setCursorMode(CursorMode::Hidden);
    wnoutrefresh(stdscr);
    doupdate();
}

// Esc, q or Ctrl-C at the message end the program as closing a window does:
// the close handler ends it when nothing is unsaved and returns when the
// close is refused, which the message then says. Every other key would act
// on a screen nobody sees (Return would open the graph, ESC 7 Return end the
// program), so it is dropped.
void TerminalDisplay::closeWhileTooSmall() {
    bool close = false;
    for (const KeyEvent& k : pending_)
        close =
            close || k.scan == scan::Esc || (k.scan == scan::None && (k.ch == 'q' || k.ch == 0x03));
    pending_.clear();
    if (!close || inCloseHandler_) return;
    inCloseHandler_ = true;
    // A handler that refuses the close may wait for a key of its own (a
    // notice over the screen, seen once the terminal is large enough): the
    // message says meanwhile why the program goes on.
    closeRefused_ = true;
    messageShown_ = false;
    handleCloseRequest();
    inCloseHandler_ = false;
    if (!open_) return;
    set_term(screen_);
}

void TerminalDisplay::writeCell(int row, int column, const TermCell& c) {
    const wchar_t text[2] = {static_cast<wchar_t>(c.ch), L'\0'};
    attr_t attrs = A_NORMAL;
    if (c.style & kTermReverse) attrs |= A_REVERSE;
    if (c.style & kTermUnderline) attrs |= A_UNDERLINE;
    if (c.style & kTermBlink) attrs |= A_BLINK;
    const short pair = colours_ ? static_cast<short>(c.colour + 1) : 0;
    cchar_t cc;
    setcchar(&cc, text, attrs, pair, nullptr);
    mvwadd_wch(stdscr, row, column, &cc);
}

// A blank without reverse or underline shows the black background whatever
// its colour, so it may take whichever colour spares a colour change.
bool plainBlank(const TermCell& c) { return c.ch == U' ' && c.width == 1 && c.style == 0; }

bool isBraille(const TermCell& c) { return c.ch >= 0x2800 && c.ch <= 0x28FF && c.style == 0; }

bool rowShowsAnything(const std::array<TermCell, kColumns>& row) {
    for (const TermCell& c : row)
        if (!plainBlank(c)) return true;
    return false;
}

// The viewport: a terminal of 24 rows shows 24 of the 25, from row offset_.
// It follows what the user works on: the visible cursor's row is always in
// it; otherwise the rows the program changed last come into it (from their
// top, when they do not fit), and when nothing changed outside it, it stays
// where it is, so the screen does not jump.
void TerminalDisplay::placeViewport(const Machine& m) {
    const int rows = visibleRows();
    const int most = kRows - rows;
    int first = -1, last = -1;
    for (int row = 0; row < kRows; ++row) {
        if (composedValid_ && want_[row] == composed_[row]) continue;
        if (first < 0) first = row;
        last = row;
    }
    composed_ = want_;
    composedValid_ = true;
    if (first >= 0) {
        if (last - first + 1 > rows) {
            offset_ = first;
        } else if (first < offset_) {
            offset_ = first;
        } else if (last >= offset_ + rows) {
            offset_ = last - rows + 1;
        }
    }
    if (m.cursor.mode != CursorMode::Hidden) {
        const int row = m.cursor.row < 0 ? 0 : m.cursor.row >= kRows ? kRows - 1 : m.cursor.row;
        if (row < offset_) offset_ = row;
        if (row >= offset_ + rows) offset_ = row - rows + 1;
    }
    if (offset_ > most) offset_ = most;
    if (offset_ < 0) offset_ = 0;
}

// The terminal's rows from the machine's, with a mark on the first row while
// a row above holds anything, and on the last while a row below does.
void TerminalDisplay::buildView(const Machine& m) {
    const int rows = visibleRows();
    for (int row = 0; row < rows; ++row) view_[row] = want_[row + offset_];
    bool above = false, below = false;
    for (int row = 0; row < offset_; ++row) above = above || rowShowsAnything(want_[row]);
    for (int row = offset_ + rows; row < kRows; ++row)
        below = below || rowShowsAnything(want_[row]);
    if (COLS > kColumns) {
        drawOutsideMarks(above, below);
        return;
    }
    if (above) putMark(m, 0, true);
    if (below) putMark(m, rows - 1, false);
}

// A mark in the grid takes a cell that hides the least: the rightmost blank,
// else the rightmost cell of graphics only, never the cursor's.
void TerminalDisplay::putMark(const Machine& m, int row, bool up) {
    auto& cells = view_[row];
    int cursor = -1;
    if (m.cursor.mode != CursorMode::Hidden && m.cursor.row - offset_ == row)
        cursor = terminalCursorColumn(m.text, m.cursor.row, m.cursor.column);
    int at = -1;
    for (int column = kColumns - 1; column >= 0 && at < 0; --column)
        if (column != cursor && plainBlank(cells[column])) at = column;
    for (int column = kColumns - 1; column >= 0 && at < 0; --column)
        if (column != cursor && isBraille(cells[column])) at = column;
    if (at < 0) at = cursor == kColumns - 1 ? kColumns - 2 : kColumns - 1;
    // A wide character loses the half the mark does not cover.
    if (cells[at].width == 0 && at > 0) cells[at - 1] = TermCell{};
    if (cells[at].width == 2 && at + 1 < kColumns) cells[at + 1] = TermCell{};
    cells[at] = TermCell{markGlyph(up), 1, 7, kTermReverse};
}

// Beside the grid, where the terminal is wider, the marks hide nothing.
void TerminalDisplay::drawOutsideMarks(bool up, bool down) {
    const int rows = visibleRows();
    const bool wanted[2] = {up, down};
    const int row[2] = {0, rows - 1};
    for (int i = 0; i < 2; ++i) {
        if (wanted[i] == outsideMark_[i]) continue;
        writeCell(row[i], kColumns,
                  wanted[i] ? TermCell{markGlyph(i == 0), 1, 7, kTermReverse} : TermCell{});
        outsideMark_[i] = wanted[i];
    }
}

bool looksAlike(const TermCell& a, const TermCell& b) {
    return a == b || (plainBlank(a) && plainBlank(b));
}

// Only the cells that look different from what the terminal shows go to
// ncurses, which then writes the least it can for them: row by row, the
// changed cells and the unchanged ones between them where writing those is
// cheaper than moving the cursor over them. A plain blank that goes out takes
// the colour of the cell written before it, or, after a styled one, of the one
// written after it: that colour is then in force and no colour change goes
// out for the blank. Blanks at the end of a row take the colour of the row's
// last column, so that ncurses may clear them in one.
void TerminalDisplay::drawCells() {
    if (!shownValid_) {
        // The window was erased: every cell holds the background blank.
        for (auto& row : shown_) row.fill(TermCell{});
        shownValid_ = true;
    }
    // Unchanged cells ncurses writes rather than move over (its cursor move
    // within a row takes about five bytes).
    constexpr int kRewrittenGap = 4;
    TermCell last;  // the cell written last
    const int rows = visibleRows();
    for (int row = 0; row < rows; ++row) {
        auto& want = view_[row];
        auto& shown = shown_[row];
        bool changed[kColumns];
        int first = -1, end = -1;
        for (int column = 0; column < kColumns; ++column) {
            const TermCell& w = want[column];
            // A wide character's second column always changes with its first.
            changed[column] = w.width != 0 && !looksAlike(w, shown[column]);
            if (w.width == 0) shown[column] = w;
            if (changed[column]) {
                if (first < 0) first = column;
                end = column + 1;
            }
        }
        if (first < 0) continue;
        // The blanks from the last cell that is not one to the end of the row.
        int trailing = kColumns;
        while (trailing > 0 && plainBlank(want[trailing - 1])) --trailing;
        bool goesOut[kColumns] = {};
        for (int column = first; column < end;) {
            int next = column + 1;
            while (next < end && !changed[next]) ++next;
            for (int c = column; c < next; ++c)
                goesOut[c] = changed[c] || next - column - 1 <= kRewrittenGap;
            column = next;
        }
        for (int column = first; column < end; ++column) {
            if (!goesOut[column] || want[column].width == 0) continue;
            TermCell c = changed[column] ? want[column] : shown[column];
            if (plainBlank(c)) {
                c.colour = last.colour;
                if (column >= trailing && !changed[kColumns - 1]) {
                    c.colour = shown[kColumns - 1].colour;
                } else if (last.style != 0) {
                    for (int n = column + 1; n < end; ++n) {
                        if (!goesOut[n] || want[n].width == 0 || plainBlank(want[n])) continue;
                        const TermCell& o = changed[n] ? want[n] : shown[n];
                        if (o.style == 0) c.colour = o.colour;
                        break;
                    }
                }
            }
            if (changed[column] || !(c == shown[column])) {
                writeCell(row, column, c);
                shown[column] = c;
            }
            last = c;
        }
    }
}

void TerminalDisplay::setCursorMode(CursorMode mode) {
    // terminfo's "very visible" cursor is the blinking one (xterm: cvvis
    // sets blinking on, cnorm sets it off).
    const int wanted = mode == CursorMode::Hidden ? 0 : mode == CursorMode::Blinking ? 2 : 1;
    if (wanted == cursorSent_) return;
    // Some terminals' "very visible" only changes the shape (screen, tmux:
    // cvvis is CSI 34 l), so a hidden cursor is shown first.
    if (wanted == 2 && cursorSent_ != 1) curs_set(1);
    if (curs_set(wanted) == ERR && wanted == 2) curs_set(1);
    cursorSent_ = wanted;
}

void TerminalDisplay::present(const Machine& m) {
    if (!open_ || suspended_) return;
    set_term(screen_);
    // The width answer is looked for before each screen until it came, so
    // that the screens before the first key wait are drawn for it too.
    lookForWidthAnswer(true);
    AmbiguousWidthScope widths(ambiguousColumns_);
    if (tooSmall()) {
        showTooSmall();
        return;
    }
    // Large enough to save in: a refused close is not news any more.
    closeRefused_ = false;
    if (messageShown_) {
        werase(stdscr);
        messageShown_ = false;
        shownValid_ = false;
    }
    composeTerminalScreen(m, want_);
    placeViewport(m);
    if (!shownValid_) {
        for (auto& row : shown_) row.fill(TermCell{});
        outsideMark_[0] = outsideMark_[1] = false;
        shownValid_ = true;
    }
    buildView(m);
    drawCells();
    int row = m.cursor.row;
    if (row < 0) row = 0;
    if (row >= kRows) row = kRows - 1;
    // A hidden cursor may stand on a row out of sight.
    int shownRow = row - offset_;
    if (shownRow < 0) shownRow = 0;
    if (shownRow >= visibleRows()) shownRow = visibleRows() - 1;
    wmove(stdscr, shownRow, terminalCursorColumn(m.text, row, m.cursor.column));
    cursorMode_ = m.cursor.mode;
    if (cursorMode_ == CursorMode::Hidden) setCursorMode(cursorMode_);
    wnoutrefresh(stdscr);
    doupdate();
    setCursorMode(cursorMode_);
}

bool TerminalDisplay::inputGone() const {
    pollfd p{fileno(in_), POLLIN, 0};
    if (poll(&p, 1, 0) < 0) return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    // Readable but nothing to read: the end of the input. Input that cannot
    // say how much waits (/dev/null) has ended too, once a read came back empty.
    int waiting = 0;
    return (p.revents & POLLIN) && (ioctl(p.fd, FIONREAD, &waiting) != 0 || waiting == 0);
}

void TerminalDisplay::terminalLost() {
    close();
    static const char kMessage[] = "terminal lost\n";
    const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    (void)written;
    inputLost();
}

// One read; false when the time ran out (timeoutMs < 0 waits for input).
bool TerminalDisplay::readOnce(int timeoutMs) {
    wtimeout(stdscr, timeoutMs);
    wint_t ch = 0;
    const int kind = wget_wch(stdscr, &ch);
    if (kind == ERR) {
        // Waiting without a time limit ends only with input or a signal; at the
        // end of the input there is no key ever to come and no screen to show.
        endIfSignalled();
        if (endSignalPending()) return true;
        if (inputGone()) {
            terminalLost();
            return true;
        }
        return timeoutMs < 0;
    }
    if (kind == KEY_CODE_YES) {
        decodeKey(static_cast<int>(ch));
    } else {
        decodeChar(ch);
    }
    return true;
}

void TerminalDisplay::decodeKey(int key) {
    if (key == KEY_RESIZE) {
        // The terminal may have moved or dropped what it showed: paint it all again.
        werase(stdscr);
        clearok(curscr, TRUE);
        shownValid_ = false;
        messageShown_ = false;
        return;
    }
    if (takeWidthAnswer(key)) return;
    for (const KeyMapping& k : kKeyMap) {
        if (k.key == key) {
            pending_.push_back(k.event);
            return;
        }
    }
}

void TerminalDisplay::decodeChar(wint_t ch) {
    // Return may come as LF and Backspace as DEL, depending on the terminal.
    if (ch == '\n') ch = '\r';
    if (ch == 0x7F) ch = 0x08;
    if (ch < 0x80) return pending_.push_back(typedKey(static_cast<uint8_t>(ch)));
    std::string utf8;
    appendUtf8(utf8, static_cast<char32_t>(ch));
    bool ok = true;
    const std::string bytes = utf8ToCp932(utf8, &ok);
    if (!ok || bytes.empty()) {
        ::beep();
        return;
    }
    for (char b : bytes) push(scan::None, static_cast<uint8_t>(b));
}

KeyEvent TerminalDisplay::waitKey(const Machine& m) {
    // A closed display has no keys to give: ESC lets every screen back out.
    if (!open_) return KeyEvent{scan::Esc, 0x1B};
    set_term(screen_);
    AmbiguousWidthScope widths(ambiguousColumns_);
    for (;;) {
        if (endSignalPending()) return KeyEvent{scan::Esc, 0x1B};
        if (tooSmall()) closeWhileTooSmall();
        if (!open_) return KeyEvent{scan::Esc, 0x1B};
        if (!pending_.empty()) break;
        present(m);
        // A termination signal that comes between the last look and the read
        // would not wake it: the read gives up now and then to look again.
        while (pending_.empty() && !readOnce(kSignalCheckMs) && !endSignalPending()) {
        }
    }
    const KeyEvent k = pending_.front();
    pending_.pop_front();
    return k;
}

bool TerminalDisplay::pollKey(const Machine& m, KeyEvent& out, int timeoutMs) {
    if (!open_) return false;
    set_term(screen_);
    AmbiguousWidthScope widths(ambiguousColumns_);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        if (tooSmall()) closeWhileTooSmall();
        if (!open_) return false;
        if (!pending_.empty()) break;
        present(m);
        if (!pending_.empty()) continue;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int wait = left > 0 ? static_cast<int>(left) : 0;
        if (!readOnce(wait)) return false;
        if (pending_.empty() && wait == 0) {
            present(m);
            return false;
        }
    }
    out = pending_.front();
    pending_.pop_front();
    return true;
}

void TerminalDisplay::flushKeys() {
    pending_.clear();
    if (!open_) return;
    set_term(screen_);
    // The width answer may be waiting among the keys thrown away.
    lookForWidthAnswer(false);
    pending_.clear();
    flushinp();
}

void TerminalDisplay::beep() {
    if (open_ && !suspended_) {
        set_term(screen_);
        ::beep();
        return;
    }
    const ssize_t written = write(outFd_, "\a", 1);
    (void)written;
}

void TerminalDisplay::suspend() {
    if (!open_ || suspended_) return;
    set_term(screen_);
    def_prog_mode();
    endwin();
    active_ = 0;
    suspended_ = true;
}

void TerminalDisplay::resume() {
    if (!open_ || !suspended_) return;
    set_term(screen_);
    AmbiguousWidthScope widths(ambiguousColumns_);
    suspended_ = false;
    active_ = 1;
    // The child may have left anything on the screen and the cursor in any shape.
    clearok(curscr, TRUE);
    cursorSent_ = -1;
    wnoutrefresh(stdscr);
    doupdate();
    setCursorMode(cursorMode_);
}

}  // namespace

std::unique_ptr<Display> makeTerminalDisplayOn(int inFd, int outFd, const char* termName) {
    return std::make_unique<TerminalDisplay>(inFd, outFd, termName);
}

std::unique_ptr<Display> makeTerminalDisplay() {
    return makeTerminalDisplayOn(STDIN_FILENO, STDOUT_FILENO, nullptr);
}

}  // namespace platform
