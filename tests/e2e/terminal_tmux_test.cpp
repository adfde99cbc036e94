// The terminal display in a real terminal: a small program on the platform
// library runs in a detached tmux session, and what the pane shows is compared
// with what the program put on its screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"

namespace {

std::string demoProgram() { return std::string(BUILD_DIR) + "/tests/terminal_demo"; }

using harness::shell;
using harness::shellQuoted;
bool haveTmux() { return harness::haveCommand("tmux"); }

// A tmux server of our own (its own socket, no configuration), one session.
class TmuxSession {
  public:
    explicit TmuxSession(const harness::TempDir& dir) {
        socket_ = "ploxen-term-" + std::to_string(getpid());
        const std::string script = dir.file("run.sh");
        pidFile_ = dir.file("pid");
        harness::writeFile(script, "MENTAK_DISPLAY=terminal " + shellQuoted(demoProgram()) + " " +
                                       shellQuoted(pidFile_) +
                                       "\necho \"status $?\"\n"
                                       "stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e -icanon "
                                       "-e isig -e -isig -e echo -e -echo | tr '\\n' ' '\n"
                                       "echo\nsleep 60\n");
        tmux("new-session -d -s demo -x 100 -y 30 " + shellQuoted("sh " + shellQuoted(script)));
    }
    ~TmuxSession() { tmux("kill-server"); }

    std::string tmux(const std::string& arguments) const {
        return shell("tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>&1");
    }
    std::vector<std::string> pane() const {
        std::vector<std::string> lines;
        std::string text = tmux("capture-pane -p -t demo");
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines.push_back(line);
            start = end + 1;
        }
        return lines;
    }
    std::string paneText() const {
        std::string all;
        for (const std::string& l : pane()) all += l + "\n";
        return all;
    }
    // Waits until the pane holds the text somewhere.
    bool waitFor(const std::string& text, int ms = 5000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (paneText().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    int demoPid() const { return std::atoi(harness::readFile(pidFile_).c_str()); }

  private:
    std::string socket_;
    std::string pidFile_;
};

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class TerminalTmux : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
        if (!harness::fileExists(demoProgram())) GTEST_SKIP() << "terminal_demo is not built";
    }
};

TEST_F(TerminalTmux, ShowsTheScreenReadsKeysAndGivesTheTerminalBack) {
    harness::TempDir dir;
    TmuxSession session(dir);
    ASSERT_TRUE(session.waitFor("terminal demo")) << session.paneText();
    std::vector<std::string> pane = session.pane();
    ASSERT_GE(pane.size(), 6u);
    EXPECT_EQ(pane[0], "terminal demo");
    EXPECT_EQ(pane[1], "データ表示× 印")
        << "a one-column full-width character is followed by a blank";
    EXPECT_EQ(pane[2], repeat("⠤", 20)) << "the graphics line as braille";
    EXPECT_EQ(pane[4], "keys:");

    struct Key {
        const char* send;  // tmux send-keys arguments
        const char* shown;
    };
    const Key keys[] = {
        {"Up", "3A:00"},     {"NPage", "36:00"}, {"PPage", "37:00"},       {"Home", "3E:00"},
        {"F1", "3F:00"},     {"End", "3F:00"},   {"C-c", "FF:03"},         {"Enter", "1C:0D"},
        {"BSpace", "0E:08"}, {"-l a", "FF:61"},  {"-l あ", "FF:82 FF:A0"}, {"Escape", "00:1B"},
    };
    std::string expected;
    for (const Key& k : keys) {
        session.tmux(std::string("send-keys -t demo ") + k.send);
        expected += std::string(k.shown) + " ";
        while (!expected.empty() && expected.back() == ' ') expected.pop_back();
        EXPECT_TRUE(session.waitFor(expected, 2000)) << k.send << "\n" << session.paneText();
        expected += " ";
    }

    session.tmux("resize-window -t demo -x 70 -y 20");
    EXPECT_TRUE(session.waitFor("terminal too small")) << session.paneText();
    session.tmux("resize-window -t demo -x 100 -y 30");
    EXPECT_TRUE(session.waitFor("terminal demo")) << session.paneText();
    pane = session.pane();
    EXPECT_EQ(pane[1], "データ表示× 印");
    EXPECT_EQ(session.paneText().find("terminal too small"), std::string::npos);

    session.tmux("send-keys -t demo q");
    ASSERT_TRUE(session.waitFor("status 0")) << session.paneText();
    const std::string after = session.paneText();
    EXPECT_NE(after.find("bye"), std::string::npos);
    EXPECT_EQ(after.find("terminal demo"), std::string::npos) << "the program's screen is gone";
    EXPECT_NE(after.find("isig icanon echo"), std::string::npos) << after;
}

TEST_F(TerminalTmux, TerminationSignalGivesTheTerminalBack) {
    struct Case {
        int sig;
        const char* status;
    };
    for (const Case& c : {Case{SIGTERM, "status 143"}, Case{SIGHUP, "status 129"}}) {
        harness::TempDir dir;
        TmuxSession session(dir);
        ASSERT_TRUE(session.waitFor("terminal demo")) << session.paneText();
        const int pid = session.demoPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, c.sig), 0);
        ASSERT_TRUE(session.waitFor(c.status)) << session.paneText();
        const std::string after = session.paneText();
        EXPECT_EQ(after.find("terminal demo"), std::string::npos) << c.status;
        EXPECT_NE(after.find("isig icanon echo"), std::string::npos) << c.status << "\n" << after;
    }
}

}  // namespace
