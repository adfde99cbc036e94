// The terminal display in a real terminal: a small program on the platform
// library runs in a detached tmux session, and what the pane shows is compared
// with what the program put on its screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "Tmux.h"

namespace {

std::string demoProgram() { return std::string(BUILD_DIR) + "/tests/terminal_demo"; }

// The demo in a 100 x 30 terminal of its own, in UTF-8 (the display writes
// the locale's character set).
std::unique_ptr<tmux::Pane> startDemo() {
    return std::make_unique<tmux::Pane>(
        tmux::execLine({demoProgram()}, {{"MENTAK_DISPLAY", "terminal"}, {"LC_ALL", "C.UTF-8"}}),
        100, 30);
}

// The demo's first screen, whole.
std::string firstScreenFaults(const std::vector<std::string>& pane) {
    // The highest index read below is 4, so a capture that is still short ends here instead of
    // being read past its end.
    if (pane.size() < 6) return "fewer than 6 lines";
    std::string braille;
    // U+2824 sets the third of the four dot rows in both dot columns, so twenty of them make one
    // unbroken horizontal line.
    for (int i = 0; i < 20; ++i) braille += "⠤";
    std::string faults;
    if (pane[0] != "terminal demo") faults += "line 1: " + pane[0] + "\n";
    // A one-column full-width character is followed by a blank.
    if (pane[1] != "データ表示× 印") faults += "line 2: " + pane[1] + "\n";
    if (pane[2] != braille) faults += "line 3 (the graphics line as braille): " + pane[2] + "\n";
    // Exact equality also holds after keys were typed, as their codes appear on another line. This
    // lets the check be repeated after the resize.
    if (pane[4] != "keys:") faults += "line 5: " + pane[4] + "\n";
    return faults;
}

class TerminalTmux : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so no pane is started without tmux or
        // the demo.
        if (!tmux::available()) GTEST_SKIP() << "tmux is not installed";
        if (!harness::fileExists(demoProgram())) GTEST_SKIP() << "terminal_demo is not built";
    }
};

TEST_F(TerminalTmux, ShowsTheScreenReadsKeysAndGivesTheTerminalBack) {
    auto pane = startDemo();
    // The wait only gives the demo time to draw. The check after it captures again and names the
    // lines that differ.
    pane->waitUntil([&] { return firstScreenFaults(pane->lines()).empty(); });
    EXPECT_EQ(firstScreenFaults(pane->lines()), "") << pane->text();

    struct Key {
        const char* send;  // tmux send-keys arguments
        const char* shown;
    };
    // Ctrl-C has to arrive as code 03 and not end the demo. With -l tmux types the text literally,
    // and あ comes as its two CP932 bytes, 82 and A0, one entry each.
    const Key keys[] = {
        {"Up", "3A:00"},     {"NPage", "36:00"}, {"PPage", "37:00"},       {"Home", "3E:00"},
        {"F1", "3F:00"},     {"End", "3F:00"},   {"C-c", "FF:03"},         {"Enter", "1C:0D"},
        {"BSpace", "0E:08"}, {"-l a", "FF:61"},  {"-l あ", "FF:82 FF:A0"}, {"Escape", "00:1B"},
    };
    std::string expected;
    for (const Key& k : keys) {
        pane->keys(k.send);
        // The text grows from "3A:00" to "3A:00 36:00" and so on, so a lost or swapped key fails
        // the wait. The trailing blank is cut before each wait and put back after it.
        expected += std::string(k.shown) + " ";
        while (!expected.empty() && expected.back() == ' ') expected.pop_back();
        EXPECT_TRUE(pane->waitFor(expected)) << k.send << "\n" << pane->text();
        expected += " ";
    }

    pane->resize(70, 20);
    EXPECT_TRUE(pane->waitFor("terminal too small")) << pane->text();
    pane->resize(100, 30);
    // Both conditions are needed: the first screen is back and the notice is gone from the whole
    // pane.
    pane->waitUntil([&] {
        return firstScreenFaults(pane->lines()).empty() &&
               pane->text().find("terminal too small") == std::string::npos;
    });
    EXPECT_EQ(firstScreenFaults(pane->lines()), "") << pane->text();
    EXPECT_EQ(pane->text().find("terminal too small"), std::string::npos) << pane->text();

    pane->keys("q");
    ASSERT_EQ(pane->waitExit(), 0) << pane->text();
    const std::string after = pane->text();
    EXPECT_NE(after.find("bye"), std::string::npos);
    EXPECT_EQ(after.find("terminal demo"), std::string::npos) << "the program's screen is gone";
    // Signals, line editing and echo are on again, as a shell expects them.
    EXPECT_EQ(pane->terminalModes(), "isig icanon echo") << after;
}

TEST_F(TerminalTmux, TerminationSignalGivesTheTerminalBack) {
    struct Case {
        int sig;
        int status;
    };
    // The status is 128 plus the signal number: 15 gives 143, 1 gives 129.
    for (const Case& c : {Case{SIGTERM, 143}, Case{SIGHUP, 129}}) {
        SCOPED_TRACE(strsignal(c.sig));
        auto pane = startDemo();
        ASSERT_TRUE(pane->waitFor("terminal demo")) << pane->text();
        const int pid = pane->pid();
        // kill() with 0 or a negative pid would signal a whole group of processes, the test's own
        // included.
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, c.sig), 0);
        ASSERT_EQ(pane->waitExit(), c.status) << pane->text();
        const std::string after = pane->text();
        EXPECT_EQ(after.find("terminal demo"), std::string::npos) << after;
        EXPECT_EQ(pane->terminalModes(), "isig icanon echo") << after;
    }
}

}  // namespace
