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

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/displays/private/TerminalCells.h"
#include "platform/host/Cp932.h"

namespace platform {

namespace {

constexpr int kEscDelayMs = 25;
// How long the start waits for the terminal to say where its cursor is: a
// local terminal answers within a millisecond, one over a network in tens.
constexpr int kProbeMs = 250;
// How often a key wait looks for a termination signal that came just before it.
constexpr int kSignalCheckMs = 250;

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

bool ctypeIsUtf8() {
    const char* set = nl_langinfo(CODESET);
    return set != nullptr && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
}

// ncurses needs a UTF-8 character type to read and write UTF-8. Only LC_CTYPE
// is touched: the programs' number formatting must keep the C locale.
bool useUtf8Locale() {
    if (std::setlocale(LC_CTYPE, "") != nullptr && ctypeIsUtf8()) return true;
    return std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && ctypeIsUtf8();
}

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
    bool tooSmall() const { return LINES < kRows || COLS < kColumns; }
    void probeAmbiguousWidth();
    void giveBack();
    void showTooSmall();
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

    TermScreen want_{};
    TermScreen shown_{};
    bool shownValid_ = false;
    bool messageShown_ = false;
    int cursorSent_ = -1;  // last curs_set value, -1 unknown
    CursorMode cursorMode_ = CursorMode::Blinking;
    bool colours_ = false;
    int ambiguousColumns_ = 1;  // how wide the terminal draws × ─ α ...
    std::deque<KeyEvent> pending_;
};

bool TerminalDisplay::open(std::string& error) {
    if (open_) return true;
    if (!useUtf8Locale()) {
        error = "no UTF-8 locale available (C.UTF-8 is missing)";
        return false;
    }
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
    probeAmbiguousWidth();
    AmbiguousWidthScope widths(ambiguousColumns_);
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
    messageShown_ = false;
    cursorSent_ = -1;
    werase(stdscr);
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

// Writes an ambiguous character (─) at the start of the line and asks where
// the cursor went; the answer gives 1 or 2 columns. A terminal that does not
// answer in time is taken for the common narrow kind. Keys typed meanwhile
// are handed back to ncurses.
void TerminalDisplay::probeAmbiguousWidth() {
    ambiguousColumns_ = 1;
    const char* ask = tigetstr("u7");
    if (ask == nullptr || ask == reinterpret_cast<char*>(-1) || std::strcmp(ask, "\033[6n") != 0)
        return;
    static const char kProbe[] = "\r\xE2\x94\x80\033[6n";
    if (write(termFd_, kProbe, sizeof kProbe - 1) != static_cast<ssize_t>(sizeof kProbe - 1))
        return;
    std::string got;
    const int fd = fileno(in_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProbeMs);
    size_t answer = std::string::npos, end = std::string::npos;
    while (end == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;  // a resize at start, say
        if (ready <= 0) break;
        char buffer[64];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
        // ESC [ row ; column R
        for (size_t at = got.find("\033["); at != std::string::npos && end == std::string::npos;
             at = got.find("\033[", at + 1)) {
            size_t i = at + 2;
            while (i < got.size() && ((got[i] >= '0' && got[i] <= '9') || got[i] == ';')) ++i;
            if (i < got.size() && got[i] == 'R' && got.find(';', at) < i) {
                answer = at;
                end = i + 1;
            }
        }
    }
    if (end != std::string::npos) {
        const int column = std::atoi(got.c_str() + got.find(';', answer) + 1);
        if (column == 3) ambiguousColumns_ = 2;
        got.erase(answer, end - answer);
    }
    static const char kClear[] = "\r  \r";
    const ssize_t cleared = write(termFd_, kClear, sizeof kClear - 1);
    (void)cleared;
    for (auto b = got.rbegin(); b != got.rend(); ++b) ungetch(static_cast<unsigned char>(*b));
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

void TerminalDisplay::showTooSmall() {
    if (!messageShown_) {
        werase(stdscr);
        char text[160];
        std::snprintf(text, sizeof text,
                      "terminal too small: need %d x %d, have %d x %d. Enlarge the window, or "
                      "run: resize -s %d %d",
                      kColumns, kRows, COLS, LINES, kRows, kColumns);
        // Broken between words over the rows there are.
        const char* rest = text;
        for (int row = 0; row < LINES && *rest != '\0'; ++row) {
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
        messageShown_ = true;
        shownValid_ = false;
    }
    setCursorMode(CursorMode::Hidden);
    wnoutrefresh(stdscr);
    doupdate();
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
    for (int row = 0; row < kRows; ++row) {
        auto& want = want_[row];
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
    AmbiguousWidthScope widths(ambiguousColumns_);
    if (tooSmall()) {
        showTooSmall();
        return;
    }
    if (messageShown_) {
        werase(stdscr);
        messageShown_ = false;
        shownValid_ = false;
    }
    composeTerminalScreen(m, want_);
    drawCells();
    int row = m.cursor.row;
    if (row < 0) row = 0;
    if (row >= kRows) row = kRows - 1;
    wmove(stdscr, row, terminalCursorColumn(m.text, row, m.cursor.column));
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
    while (pending_.empty()) {
        if (endSignalPending()) return KeyEvent{scan::Esc, 0x1B};
        present(m);
        // A termination signal that comes between the last look and the read
        // would not wake it: the read gives up now and then to look again.
        while (!readOnce(kSignalCheckMs) && !endSignalPending()) {
        }
        // Keys typed at a screen that cannot be seen would act unseen.
        if (tooSmall()) pending_.clear();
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
    while (pending_.empty()) {
        present(m);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int wait = left > 0 ? static_cast<int>(left) : 0;
        if (!readOnce(wait)) return false;
        if (tooSmall()) pending_.clear();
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
