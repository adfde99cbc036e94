// The terminal display in the terminals users have: one that draws East Asian
// ambiguous characters two columns wide, one that answers nothing, one too
// small for the screen, and one that cannot move its cursor. Each runs on a
// pseudo-terminal whose output a virtual terminal replays and answers, as a
// real one would, while the display waits for the answer.
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Pty.h"
#include "VirtualTerminal.h"
#include "Wait.h"
#include "platform/displays/private/TerminalDisplay.h"
#include "platform/host/Cp932.h"
#include "platform/machine/Display.h"
#include "platform/machine/Machine.h"

namespace {

using platform::Cell;
using platform::CellHalf;
using platform::KeyEvent;
using platform::Machine;
using Clock = std::chrono::steady_clock;

// How the terminal answers the cursor-position request: at once, never, or
// when the test releases the answer.
enum class Answers { Now, Never, Held };

// A terminal on a pseudo-terminal: everything the display writes is replayed
// into the virtual terminal as it arrives, and the terminal's answers go back.
class AnsweringTerminal {
  public:
    AnsweringTerminal(int columns, int rows, bool ambiguousWide, Answers answers = Answers::Now)
        : screen_(columns, rows),
          answers_(answers),
          pty_(columns, rows, [this](std::string_view output) {
              std::string replies;
              {
                  std::lock_guard<std::mutex> lock(mutex_);
                  screen_.feed(output);
                  replies = screen_.takeReplies();
                  if (answers_ == Answers::Held) held_ += replies;
              }
              if (answers_ == Answers::Now && !replies.empty()) {
                  pty_.type(replies);
                  ++answered_;
              }
              return std::string();
          }) {
        std::lock_guard<std::mutex> lock(mutex_);
        screen_.setAmbiguousWide(ambiguousWide);
    }
    int slave() const { return pty_.slave(); }

    // Sends the answers held back; how many bytes they were.
    size_t release() {
        std::string replies;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            replies.swap(held_);
        }
        if (!replies.empty()) {
            EXPECT_TRUE(pty_.type(replies));
        }
        answered_ += replies.empty() ? 0 : 1;
        return replies.size();
    }
    // Waits until the terminal has sent its answer and the display has read
    // all there is to read, showing the machine meanwhile.
    bool answerTaken(platform::Display& display, const Machine& m) {
        return testwait::until(
            [&] {
                if (answered_ == 0) return false;
                display.present(m);
                return unread() == 0;
            },
            testwait::kDeadline, std::chrono::milliseconds(5));
    }
    // The bytes typed or answered that the display has not read yet.
    int unread() const {
        int waiting = 0;
        ioctl(pty_.slave(), FIONREAD, &waiting);
        return waiting;
    }

    void type(const std::string& bytes) { ASSERT_TRUE(pty_.type(bytes)); }
    void resize(int columns, int rows) {
        pty_.resize(columns, rows);
        std::lock_guard<std::mutex> lock(mutex_);
        screen_.resize(columns, rows);
    }
    // Waits until the screen satisfies `condition`, at most `ms`.
    bool waitFor(const std::function<bool(const vt::VirtualTerminal&)>& condition,
                 int ms = static_cast<int>(testwait::kDeadline.count())) {
        return testwait::until(
            [&] {
                std::lock_guard<std::mutex> lock(mutex_);
                return condition(screen_);
            },
            std::chrono::milliseconds(ms), std::chrono::milliseconds(5));
    }
    // Waits until the screen shows `text` on `row`.
    bool waitForText(int row, const std::string& text,
                     int ms = static_cast<int>(testwait::kDeadline.count())) {
        return waitFor(
            [&](const vt::VirtualTerminal& t) {
                return t.text(row).find(text) != std::string::npos;
            },
            ms);
    }
    template <typename F>
    auto with(F f) {
        std::lock_guard<std::mutex> lock(mutex_);
        return f(screen_);
    }

  private:
    std::mutex mutex_;
    vt::VirtualTerminal screen_;
    const Answers answers_;
    std::string held_;
    std::atomic<int> answered_{0};
    testpty::Pty pty_;  // last: its reader stops before the screen goes
};

std::unique_ptr<Machine> blankMachine() {
    auto m = std::make_unique<Machine>();
    m->text.clear(7);
    m->graphics.clear();
    m->cursor = platform::CursorState{};
    m->cursor.mode = platform::CursorMode::Hidden;
    return m;
}

// UTF-8 text into the text memory as the programs write it: a two-byte
// character over two cells.
void put(Machine& m, int row, int column, const std::string& utf8, uint8_t attr = 7) {
    const std::string bytes = platform::utf8ToCp932(utf8);
    for (size_t i = 0; i < bytes.size() && column < platform::kColumns; ++i, ++column) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (platform::isLeadByte(b) && i + 1 < bytes.size()) {
            m.text.cell[row][column] = Cell{b, CellHalf::Left, attr};
            m.text.cell[row][column + 1] =
                Cell{static_cast<uint8_t>(bytes[i + 1]), CellHalf::Right, attr};
            ++i;
            ++column;
        } else {
            m.text.cell[row][column] = Cell{b, CellHalf::Single, attr};
        }
    }
}

// The single-byte line-drawing codes of the text screen.
constexpr uint8_t kH = 0x95, kV = 0x96, kTopLeft = 0x9C, kTopRight = 0x9D, kBottomLeft = 0x9E,
                  kBottomRight = 0x9F, kTee = 0x93, kDouble = 0xE0;

void line(Machine& m, int row, int column, uint8_t code, uint8_t attr = 7) {
    m.text.cell[row][column] = Cell{code, CellHalf::Single, attr};
}

// A menu as the programs draw one: a rounded frame of single-byte codes, a
// title in it, entries with ambiguous characters (× ÷ α ─ as two-byte
// characters), a rule, and a bar in reverse video on entry `bar`.
void menu(Machine& m, int top, int left, int bar) {
    const int right = left + 21, bottom = top + 6;
    for (int c = left + 1; c < right; ++c) {
        line(m, top, c, kH, 2);
        line(m, bottom, c, kH, 2);
    }
    line(m, top, left, kTopLeft, 2);
    line(m, top, right, kTopRight, 2);
    line(m, bottom, left, kBottomLeft, 2);
    line(m, bottom, right, kBottomRight, 2);
    for (int r = top + 1; r < bottom; ++r) {
        line(m, r, left, kV, 2);
        line(m, r, right, kV, 2);
    }
    put(m, top, left + 4, "数式選択", 2);
    const char* entries[] = {"ｙ＝ａ × ｘ", "ｙ＝ａ ÷ ｘ", "α─β ①", "ﾃﾞｰﾀ表示"};
    for (int i = 0; i < 4; ++i) put(m, top + 1 + i, left + 2, entries[i], i == bar ? 0x27 : 7);
    line(m, top + 5, left, kTee, 2);
    for (int c = left + 1; c < right; ++c) line(m, top + 5, c, kDouble, 2);
}

// What a person sees in one column: the character there and how wide it is.
std::string cellText(const vt::VirtualTerminal& t, int row, int column) {
    const vt::Cell& c = t.at(row, column);
    std::string s;
    platform::appendUtf8(s, c.ch);
    return s + "/" + std::to_string(c.width);
}

std::string differences(const vt::VirtualTerminal& a, const vt::VirtualTerminal& b) {
    std::string out;
    int shown = 0;
    for (int r = 0; r < a.rows(); ++r) {
        for (int c = 0; c < a.columns(); ++c) {
            const vt::Cell &x = a.at(r, c), &y = b.at(r, c);
            if (x.ch == y.ch && x.width == y.width && x.reverse == y.reverse &&
                (x.ch == U' ' || x.fg == y.fg))
                continue;
            if (shown++ < 6)
                out += "row " + std::to_string(r) + " column " + std::to_string(c) + ": " +
                       cellText(a, r, c) + " vs " + cellText(b, r, c) + "\n";
        }
    }
    return out;
}

class TerminalEnvironment : public ::testing::Test {
  protected:
    void SetUp() override { vt::useTestTerminalEnvironment(); }
};

// Every column of the menu holds what the text memory says, in a terminal of
// either kind: a frame piece in its one cell, a two-byte character over its
// two, and nothing shifted after them.
TEST_F(TerminalEnvironment, FramesAndAmbiguousCharactersTakeTheirCells) {
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "ambiguous wide" : "ambiguous narrow");
        AnsweringTerminal term(80, 25, wide);
        auto display =
            platform::makeTerminalDisplayOn(term.slave(), term.slave(), "xterm-256color");
        std::string error;
        ASSERT_TRUE(display->open(error)) << error;
        auto m = blankMachine();
        menu(*m, 3, 10, 0);
        put(*m, 12, 0, "end of the screen at column 79:");
        put(*m, 12, 79, "|");
        ASSERT_TRUE(term.answerTaken(*display, *m));
        display->present(*m);
        ASSERT_TRUE(term.waitForText(12, "|"));
        term.with([&](const vt::VirtualTerminal& t) {
            EXPECT_EQ(t.unknownText(), "");
            // Frame pieces one column each: rounded corners drawn square, and
            // in ASCII where box drawing would take two columns.
            EXPECT_EQ(cellText(t, 3, 10), wide ? "+/1" : "┌/1");
            EXPECT_EQ(cellText(t, 3, 11), wide ? "-/1" : "─/1");
            EXPECT_EQ(cellText(t, 3, 31), wide ? "+/1" : "┐/1");
            EXPECT_EQ(cellText(t, 9, 10), wide ? "+/1" : "└/1");
            EXPECT_EQ(cellText(t, 9, 31), wide ? "+/1" : "┘/1");
            EXPECT_EQ(cellText(t, 8, 10), wide ? "+/1" : "├/1");
            for (int r = 4; r < 8; ++r) {
                EXPECT_EQ(cellText(t, r, 10), wide ? "|/1" : "│/1") << r;
                EXPECT_EQ(cellText(t, r, 31), wide ? "|/1" : "│/1") << r;
            }
            EXPECT_EQ(cellText(t, 8, 11), wide ? "=/1" : "═/1");
            // A two-byte character two columns on; an ambiguous one drawn
            // narrow is followed by a blank, drawn wide it fills both.
            EXPECT_EQ(cellText(t, 3, 14), "数/2");
            EXPECT_EQ(cellText(t, 4, 12), "ｙ/2");
            EXPECT_EQ(cellText(t, 4, 16), "ａ/2");
            EXPECT_EQ(cellText(t, 4, 19), wide ? "×/2" : "×/1");
            EXPECT_EQ(cellText(t, 4, 20), wide ? "×/0" : " /1");
            EXPECT_EQ(cellText(t, 4, 22), "ｘ/2");
            EXPECT_EQ(cellText(t, 6, 12), wide ? "α/2" : "α/1");
            EXPECT_EQ(cellText(t, 6, 14), wide ? "─/2" : "─/1");
            EXPECT_EQ(cellText(t, 6, 16), wide ? "β/2" : "β/1");
            EXPECT_EQ(cellText(t, 6, 19), wide ? "①/2" : "①/1");
            EXPECT_EQ(cellText(t, 7, 12), "ﾃ/1");
            EXPECT_EQ(cellText(t, 12, 79), "|/1");
            EXPECT_TRUE(t.at(4, 12).reverse) << "the bar";
        });
        display->close();
    }
}

// After each change the terminal shows what a fresh full redraw shows: no
// stray frame pieces, nothing shifted, in a terminal that draws them wide.
TEST_F(TerminalEnvironment, PartialUpdatesInAWideTerminalShowTheFullRedraw) {
    AnsweringTerminal live(80, 25, true);
    auto display = platform::makeTerminalDisplayOn(live.slave(), live.slave(), "xterm-256color");
    std::string error;
    ASSERT_TRUE(display->open(error)) << error;
    auto m = blankMachine();
    ASSERT_TRUE(live.answerTaken(*display, *m));
    const std::vector<std::function<void(Machine&)>> steps = {
        [](Machine& s) { menu(s, 3, 10, 0); },
        [](Machine& s) { menu(s, 3, 10, 2); },               // the bar moves
        [](Machine& s) { put(s, 4, 12, "××××××××", 7); },    // ambiguous over kana
        [](Machine& s) { put(s, 4, 13, "ｘ × ÷ ± §", 7); },  // shifted by one column
        [](Machine& s) {
            s.text.clear(7);
            menu(s, 10, 40, 1);
        },                                    // the menu elsewhere
        [](Machine& s) { s.text.clear(7); },  // gone: no piece stays
        [](Machine& s) {
            for (int c = 0; c < 80; ++c) line(s, 22, c, kH, 6);  // a whole row
            put(s, 23, 70, "α─β─γ─δ─ε", 7);                      // to the last column
        },
    };
    int step = 0;
    for (const auto& change : steps) {
        const std::string mark = "step " + std::to_string(step++);
        SCOPED_TRACE(mark);
        change(*m);
        // ncurses writes from the top down: once the last row shows the step,
        // the terminal has all of it.
        put(*m, 24, 0, mark);
        display->present(*m);
        AnsweringTerminal fresh(80, 25, true);
        auto redraw =
            platform::makeTerminalDisplayOn(fresh.slave(), fresh.slave(), "xterm-256color");
        ASSERT_TRUE(redraw->open(error)) << error;
        ASSERT_TRUE(fresh.answerTaken(*redraw, *m));
        redraw->present(*m);
        // Both show the same once the live terminal has caught up.
        std::string diff;
        ASSERT_TRUE(fresh.waitForText(24, mark));
        const bool same = live.waitFor(
            [&](const vt::VirtualTerminal& t) {
                diff = fresh.with([&](const vt::VirtualTerminal& f) { return differences(t, f); });
                return diff.empty();
            },
            3000);
        EXPECT_TRUE(same) << diff;
        live.with([](const vt::VirtualTerminal& t) { EXPECT_EQ(t.unknownText(), ""); });
        redraw->close();
    }
    display->close();
}

// How long open() and the first screen take, in milliseconds.
double startMs(Answers answers) {
    AnsweringTerminal term(80, 25, false, answers);
    auto display = platform::makeTerminalDisplayOn(term.slave(), term.slave(), "xterm-256color");
    auto m = blankMachine();
    menu(*m, 3, 10, 0);
    std::string error;
    const auto start = Clock::now();
    EXPECT_TRUE(display->open(error)) << error;
    display->present(*m);
    const auto end = Clock::now();
    display->close();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// The start does not wait for an answer that may never come: a terminal
// that gives none starts as fast as one that does (medians of runs taken in
// turns, so that a loaded machine slows both alike).
TEST_F(TerminalEnvironment, ATerminalThatDoesNotAnswerStartsAsFast) {
    std::vector<double> silent, answering;
    for (int i = 0; i < 9; ++i) {
        silent.push_back(startMs(Answers::Never));
        answering.push_back(startMs(Answers::Now));
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    RecordProperty("silent_ms", std::to_string(median(silent)));
    RecordProperty("answering_ms", std::to_string(median(answering)));
    EXPECT_LE(median(silent), median(answering) + 10.0)
        << "silent " << median(silent) << " ms, answering " << median(answering) << " ms";
}

// A terminal that never answers is drawn as the narrow kind.
TEST_F(TerminalEnvironment, ATerminalThatDoesNotAnswerIsTakenForNarrow) {
    AnsweringTerminal term(80, 25, false, Answers::Never);
    auto display = platform::makeTerminalDisplayOn(term.slave(), term.slave(), "xterm-256color");
    std::string error;
    ASSERT_TRUE(display->open(error)) << error;
    auto m = blankMachine();
    menu(*m, 3, 10, 0);
    display->present(*m);
    ASSERT_TRUE(term.waitForText(4, "ｙ＝ａ"));
    term.with([](const vt::VirtualTerminal& t) {
        EXPECT_EQ(cellText(t, 4, 19), "×/1");
        EXPECT_EQ(cellText(t, 3, 11), "─/1");
    });
    display->close();
}

// An answer that comes after the program waits for keys is taken in then
// (the screen drawn again for the wide kind) and never read as keys; a key
// flush before it does not lose it.
TEST_F(TerminalEnvironment, ALateAnswerIsTakenAndNeverReadAsKeys) {
    for (const bool flushFirst : {false, true}) {
        SCOPED_TRACE(flushFirst ? "keys flushed before the answer" : "answer in a key wait");
        AnsweringTerminal term(80, 25, true, Answers::Held);
        auto display =
            platform::makeTerminalDisplayOn(term.slave(), term.slave(), "xterm-256color");
        std::string error;
        ASSERT_TRUE(display->open(error)) << error;
        auto m = blankMachine();
        menu(*m, 3, 10, 0);
        display->present(*m);
        ASSERT_TRUE(term.waitFor([](const vt::VirtualTerminal& t) {
            return t.text(3).find("┌") != std::string::npos;
        })) << "drawn for the narrow kind until the answer comes";
        ASSERT_GT(term.release(), 0u);
        if (flushFirst) {
            EXPECT_TRUE(testwait::until([&] { return term.unread() > 0; }));
            display->flushKeys();
        }
        term.type("a");
        KeyEvent k{};
        ASSERT_TRUE(display->pollKey(*m, k, 30000));
        EXPECT_EQ(k, (KeyEvent{platform::scan::None, 'a'})) << "the first key is the one typed";
        EXPECT_FALSE(display->pollKey(*m, k, 50)) << "and nothing after it: " << int(k.ch);
        EXPECT_TRUE(term.waitFor([](const vt::VirtualTerminal& t) {
            return cellText(t, 3, 10) == "+/1" && cellText(t, 4, 19) == "×/2";
        })) << term.with([](const vt::VirtualTerminal& t) { return t.text(3) + "\n" + t.text(4); });
        display->close();
    }
}

// The message stays while the terminal is too small even for the viewport,
// and no key acts there but Esc, q and Ctrl-C, which ask to close as a
// window's close button does; when the close is refused (something is
// unsaved), the message says how to save. Large enough again, the screen
// and its keys come back.
TEST_F(TerminalEnvironment, TooSmallClosesOnEscQAndCtrlCOnly) {
    AnsweringTerminal term(70, 20, false);
    auto display = platform::makeTerminalDisplayOn(term.slave(), term.slave(), "xterm-256color");
    std::string error;
    ASSERT_TRUE(display->open(error)) << error;
    std::atomic<int> closes{0};
    platform::setCloseHandler([&] { ++closes; });
    auto m = blankMachine();
    put(*m, 0, 0, "main menu");
    std::atomic<bool> done{false};
    KeyEvent got{};
    std::thread reader([&] {
        got = display->waitKey(*m);
        done = true;
    });
    const pthread_t readerThread = reader.native_handle();
    const auto shown = [&](const std::string& text) {
        return term.waitFor([&](const vt::VirtualTerminal& t) {
            std::string all;
            for (int r = 0; r < t.rows(); ++r) all += t.text(r) + " ";
            for (size_t at; (at = all.find("  ")) != std::string::npos;) all.erase(at, 1);
            return all.find(text) != std::string::npos;
        });
    };
    ASSERT_TRUE(term.waitForText(0, "terminal too small: need 80 x 24, have 70 x 20."));
    EXPECT_TRUE(shown("press Esc, q or Ctrl-C to end."));
    // Return, ESC 7 Return would act on the unseen screen.
    term.type("\r7\rxQ");
    EXPECT_TRUE(testwait::until([&] { return term.unread() == 0; }));
    struct Close {
        const char* name;
        const char* typed;
    };
    int expected = 0;
    for (const Close& c : {Close{"Esc", "\x1b"}, Close{"q", "q"}, Close{"Ctrl-C", "\x03"}}) {
        term.type(c.typed);
        ++expected;
        EXPECT_TRUE(testwait::until([&] { return closes.load() == expected; })) << c.name;
        EXPECT_TRUE(
            shown("Not ended: there are unsaved changes. Enlarge the terminal to at "
                  "least 80 x 24, then save them from the menu."))
            << c.name;
    }
    EXPECT_EQ(closes.load(), 3) << "one close a key, none for the others";
    EXPECT_FALSE(done.load()) << "a key was acted on: " << int(got.scan) << ":" << int(got.ch);

    term.resize(80, 24);
    pthread_kill(readerThread, SIGWINCH);
    EXPECT_TRUE(term.waitForText(0, "main menu"));
    term.type("a");
    EXPECT_TRUE(term.waitFor([&](const vt::VirtualTerminal&) { return done.load(); }));
    reader.join();
    EXPECT_EQ(got.ch, 'a');
    EXPECT_EQ(closes.load(), 3);
    platform::setCloseHandler(nullptr);
    display->close();
}

// Without cursor addressing the screen would run together on one line.
TEST_F(TerminalEnvironment, ATerminalThatCannotMoveItsCursorIsRefused) {
    AnsweringTerminal term(80, 25, false);
    termios before{};
    ASSERT_EQ(tcgetattr(term.slave(), &before), 0);
    auto display = platform::makeTerminalDisplayOn(term.slave(), term.slave(), "dumb");
    std::string error;
    EXPECT_FALSE(display->open(error));
    EXPECT_EQ(error, "terminal type \"dumb\" cannot move the cursor");
    termios after{};
    ASSERT_EQ(tcgetattr(term.slave(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << "the modes are given back";
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    display->close();
}

}  // namespace
