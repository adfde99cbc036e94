// ploxen where a window may or may not be shown: a display server that is
// named but not there is never waited on, the first window fits the desktop,
// its title is right in both title properties, and a lost connection or a
// window destroyed from outside ends the run with one line.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Harness.h"
#include "XSession.h"
// Last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

void copyExamples(const harness::TempDir& dir) {
    for (const char* name : {"KIKAN.DAT", "KIKAN.cfg"})
        std::filesystem::copy_file(harness::sourcePath(std::string("examples/") + name),
                                   dir.file(name));
}

// An X display number that no server listens on.
std::string absentDisplay() {
    for (int n = 250; n < 400; ++n) {
        struct stat st {};
        if (stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) != 0 &&
            stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &st) != 0)
            return ":" + std::to_string(n);
    }
    return ":399";
}

TEST(WindowEnvironment, NoDisplayServerIsNeverWaitedOn) {
    harness::TempDir runtime;
    const std::string absent = absentDisplay();
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        const char* message;
    };
    const Case cases[] = {
        {"window asked for, DISPLAY without a server",
         {{"PLOXEN_DISPLAY", "window"}, {"DISPLAY", absent}, {"WAYLAND_DISPLAY", ""}},
         "ploxen: cannot open the window: no display server answers at DISPLAY="},
        {"window asked for, WAYLAND_DISPLAY naming no socket",
         {{"PLOXEN_DISPLAY", "window"},
          {"DISPLAY", ""},
          {"WAYLAND_DISPLAY", "wayland-absent"},
          {"XDG_RUNTIME_DIR", runtime.path()}},
         "ploxen: cannot open the window: no display server answers at WAYLAND_DISPLAY="},
        {"window asked for, no server named",
         {{"PLOXEN_DISPLAY", "window"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
         "ploxen: cannot open the window: DISPLAY and WAYLAND_DISPLAY are not set"},
        {"nothing asked for, no terminal either",
         {{"PLOXEN_DISPLAY", ""}, {"DISPLAY", absent}, {"WAYLAND_DISPLAY", ""}},
         "ploxen: no display to run on: set PLOXEN_DISPLAY"},
    };
    for (const Case& c : cases) {
        harness::TempDir dir;
        copyExamples(dir);
        harness::RunOptions options;
        options.cwd = dir.path();
        options.env = c.env;
        options.timeoutSeconds = 10;
        const auto start = Clock::now();
        const harness::RunResult r = harness::run("ploxen", {"KIKAN.DAT"}, options);
        const long ms = msSince(start);
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err;
        EXPECT_LT(ms, 1000) << c.what;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.what << "\n" << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.what << ": one line\n" << r.err;
        EXPECT_EQ(harness::readFile(dir.file("KIKAN.DAT")),
                  harness::readFile(harness::sourcePath("examples/KIKAN.DAT")));
    }
}

// ploxen on a pseudo-terminal of 80 x 25 until it has shown `until` (empty:
// until it ends), at most 10 seconds; then SIGTERM. What it wrote, and its
// status. The width probe is answered as a narrow terminal answers.
struct PtyRun {
    std::string output;
    int status = -1;
};

PtyRun runInPty(const harness::TempDir& dir, const std::map<std::string, std::string>& env,
                const std::string& until) {
    const std::string program = harness::builtProgram("ploxen");
    PtyRun run;
    int master = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return run;
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        for (const auto& [k, v] : env) {
            if (v.empty())
                unsetenv(k.c_str());
            else
                setenv(k.c_str(), v.c_str(), 1);
        }
        execl(program.c_str(), program.c_str(), "KIKAN.DAT", static_cast<char*>(nullptr));
        _exit(127);
    }
    bool answered = false, ended = false;
    int raw = 0;
    const auto end = Clock::now() + std::chrono::seconds(10);
    while ((until.empty() || run.output.find(until) == std::string::npos) && Clock::now() < end) {
        if (waitpid(pid, &raw, WNOHANG) == pid) {
            ended = true;
            break;
        }
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) continue;
        run.output.append(buffer, static_cast<size_t>(n));
        if (!answered && run.output.find("\x1b[6n") != std::string::npos) {
            answered = write(master, "\x1b[1;2R", 6) == 6;
        }
    }
    if (!ended) {
        kill(pid, SIGTERM);
        waitpid(pid, &raw, 0);
    }
    // What it wrote last (the message of a refusal) may still be unread.
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        run.output.append(buffer, static_cast<size_t>(n));
    }
    close(master);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return run;
}

TEST(WindowEnvironment, InATerminal) {
    const std::string absent = absentDisplay();
    harness::TempDir dir;
    copyExamples(dir);
    // A display server that is not there leaves the choice to the terminal.
    const PtyRun shown = runInPty(dir,
                                  {{"DISPLAY", absent},
                                   {"WAYLAND_DISPLAY", ""},
                                   {"PLOXEN_DISPLAY", ""},
                                   {"TERM", "xterm-256color"}},
                                  "メインメニュ");
    EXPECT_NE(shown.output.find("メインメニュ"), std::string::npos) << "the main menu";
    EXPECT_EQ(shown.status, 128 + SIGTERM);
    // A terminal that cannot move its cursor is refused at once, as an unknown one is.
    for (const char* term : {"dumb", "no-such-terminal"}) {
        const PtyRun refused = runInPty(
            dir, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"PLOXEN_DISPLAY", ""}, {"TERM", term}},
            "");
        EXPECT_EQ(refused.status, 1) << term << "\n" << refused.output;
        const std::string expected =
            std::string("ploxen: ") + (term == std::string("dumb")
                                           ? "terminal type \"dumb\" cannot move the cursor"
                                           : "unknown terminal type \"no-such-terminal\"");
        // The screen is given back first; for dumb that is a carriage return.
        std::string seen = refused.output;
        std::erase(seen, '\r');
        EXPECT_EQ(seen, expected + "\n") << term;
    }
    EXPECT_EQ(harness::readFile(dir.file("KIKAN.DAT")),
              harness::readFile(harness::sourcePath("examples/KIKAN.DAT")));
}

class WindowOnX : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xprop"})
            if (!xsession::haveCommand(tool)) GTEST_SKIP() << tool << " is not installed";
    }

    void startServer(const std::string& screen) {
        x_ = std::make_unique<xsession::Xvfb>(screen);
        ASSERT_FALSE(x_->display().empty()) << "Xvfb did not come up";
    }

    // ploxen in a window on a copy of the examples in `dir`.
    std::unique_ptr<xsession::Child> startWindow(const harness::TempDir& dir) {
        copyExamples(dir);
        return std::make_unique<xsession::Child>(
            harness::builtProgram("ploxen"), std::vector<std::string>{"KIKAN.DAT"},
            std::map<std::string, std::string>{{"DISPLAY", x_->display()},
                                               {"WAYLAND_DISPLAY", ""},
                                               {"PLOXEN_DISPLAY", "window"},
                                               {"PLOXEN_KEYS", ""},
                                               {"PLOXEN_SNAP", ""}},
            dir.path(), dir.file("ploxen"));
    }

    // What a desktop's panels leave to windows, as a window manager says it.
    void setWorkArea(long width, long height) const {
        Display* d = XOpenDisplay(x_->display().c_str());
        ASSERT_NE(d, nullptr);
        const long area[4] = {0, 0, width, height};
        XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_WORKAREA", False),
                        XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(area), 4);
        XSync(d, False);
        XCloseDisplay(d);
    }

    std::string xprop(const std::string& window, const std::string& properties) const {
        return x_->run("env LC_ALL=C.UTF-8 xprop -id " + window + " " + properties);
    }

    std::unique_ptr<xsession::Xvfb> x_;
};

TEST_F(WindowOnX, FirstScaleFitsTheDesktopLessItsPanels) {
    struct Case {
        const char* screen;
        long areaWidth, areaHeight;  // 0: no work area set
        const char* geometry;
    };
    const Case cases[] = {
        {"1600x1000x24", 0, 0, "1280x800"},    {"1280x800x24", 0, 0, "1280x800"},
        {"1280x800x24", 1280, 770, "640x400"}, {"1920x1080x24", 1920, 1040, "1280x800"},
        {"1024x768x24", 0, 0, "640x400"},
    };
    for (const Case& c : cases) {
        startServer(c.screen);
        if (c.areaWidth > 0) setWorkArea(c.areaWidth, c.areaHeight);
        harness::TempDir dir;
        auto program = startWindow(dir);
        const std::string window = x_->windowOf(program->pid());
        ASSERT_FALSE(window.empty()) << c.screen << "\n" << program->output();
        const std::string geometry = x_->run("xdotool getwindowgeometry " + window);
        EXPECT_NE(geometry.find(std::string("Geometry: ") + c.geometry), std::string::npos)
            << c.screen << " work area " << c.areaWidth << "x" << c.areaHeight << "\n"
            << geometry;
        EXPECT_NE(
            xprop(window, "WM_NORMAL_HINTS").find("program specified minimum size: 640 by 400"),
            std::string::npos)
            << xprop(window, "WM_NORMAL_HINTS");
        program.reset();
        x_.reset();
    }
}

TEST_F(WindowOnX, BothTitlePropertiesCarryAJapaneseTitle) {
    startServer("1600x1000x24");
    const std::string refusal = "未保存の変更があるため閉じられません: データ KIKAN.DAT";
    std::string names;
    // xprop decodes each property into the same UTF-8 text.
    auto value = [&](const std::string& property) {
        const size_t at = names.find(property + " = \"");
        if (at == std::string::npos) return std::string();
        const size_t start = at + property.size() + 4;
        return names.substr(start, names.find('\n', start) - start);
    };
    // Both properties carry the refusal (the program sets them one after the other).
    auto refused = [&] {
        return value("WM_NAME(COMPOUND_TEXT)").find(refusal) != std::string::npos &&
               value("_NET_WM_NAME(UTF8_STRING)").find(refusal) != std::string::npos;
    };
    // An unsaved change, then a close request: the refusal is in the title.
    // The program empties the keyboard before each key it reads, so a key
    // typed while a screen is being drawn may be lost: then the close is not
    // refused and the run is tried again, with more time between the keys.
    for (int attempt = 1; attempt <= 3 && !refused(); ++attempt) {
        harness::TempDir dir;
        auto program = startWindow(dir);
        const std::string window = x_->windowOf(program->pid());
        ASSERT_FALSE(window.empty()) << program->output();
        if (attempt == 1) {
            EXPECT_NE(xprop(window, "WM_NAME").find("WM_NAME(STRING) = \"ploxen\""),
                      std::string::npos)
                << xprop(window, "WM_NAME");
        }
        x_->run("xdotool windowfocus " + window);
        x_->run("xdotool key --delay " + std::to_string(150 * attempt) +
                " Down Return 5 Return Escape");
        testwait::until(
            [&] {
                if (program->waitExit(std::chrono::milliseconds(0))) return true;
                x_->askToClose(window);
                names = xprop(window, "WM_NAME _NET_WM_NAME");
                return refused();
            },
            std::chrono::seconds(10), std::chrono::milliseconds(200));
    }
    const std::string wmName = value("WM_NAME(COMPOUND_TEXT)");
    EXPECT_EQ(wmName.rfind("ploxen: " + refusal, 0), 0u) << names;
    EXPECT_EQ(value("_NET_WM_NAME(UTF8_STRING)"), wmName) << names;
}

TEST_F(WindowOnX, ALostWindowEndsTheRunWithOneLine) {
    struct Case {
        const char* what;
        const char* command;  // xdotool's, on the window
    };
    const Case cases[] = {
        {"the connection killed", "windowkill"},
        {"the window destroyed by another client", "windowclose"},
    };
    for (const Case& c : cases) {
        startServer("1600x1000x24");
        harness::TempDir dir;
        auto program = startWindow(dir);
        const std::string window = x_->windowOf(program->pid());
        ASSERT_FALSE(window.empty()) << program->output();
        // On the graph screen, so that the frame is not the first one.
        x_->keys(window, "Return");
        const auto start = Clock::now();
        x_->run(std::string("xdotool ") + c.command + " " + window);
        const std::optional<int> status = program->waitExit();
        EXPECT_EQ(status, std::optional<int>(1)) << c.what;
        EXPECT_LT(msSince(start), 3000) << c.what;
        EXPECT_EQ(harness::readFile(dir.file("ploxen.err")), "window lost\n") << c.what;
        EXPECT_EQ(harness::readFile(dir.file("KIKAN.DAT")),
                  harness::readFile(harness::sourcePath("examples/KIKAN.DAT")));
        program.reset();
        x_.reset();
    }
}

TEST_F(WindowOnX, ALostWindowKeepsUnsavedEditsInARecoveryFile) {
    // What a save of KIKAN.DAT writes after the data editor was entered.
    harness::TempDir reference;
    copyExamples(reference);
    harness::RunOptions options;
    options.cwd = reference.path();
    options.keys = "2{RET}{ESC}3{RET}1{RET}x{ESC}{ESC}";
    ASSERT_EQ(harness::run("ploxen", {"KIKAN.DAT"}, options).status, 0);
    const std::string saved = harness::readFile(reference.file("KIKAN.DAT"));
    startServer("1600x1000x24");
    harness::TempDir dir;
    auto program = startWindow(dir);
    const std::string window = x_->windowOf(program->pid());
    ASSERT_FALSE(window.empty()) << program->output();
    const std::string title = xprop(window, "WM_NAME");
    // Into the data editor and back; a close request then is refused, which
    // the title shows: the edit has been made. A key typed while a screen is
    // drawn may be dropped, so the keys are typed again until it shows.
    const bool edited = testwait::until(
        [&] {
            x_->run("xdotool windowfocus " + window);
            x_->run("xdotool key --delay 150 Down Return Escape");
            x_->askToClose(window);
            return xprop(window, "WM_NAME") != title;
        },
        std::chrono::seconds(20), std::chrono::milliseconds(300));
    ASSERT_TRUE(edited) << xprop(window, "WM_NAME");
    const auto start = Clock::now();
    x_->run("xdotool windowkill " + window);
    EXPECT_EQ(program->waitExit(), std::optional<int>(1));
    EXPECT_LT(msSince(start), 3000);
    EXPECT_EQ(
        harness::readFile(dir.file("ploxen.err")),
        "window lost\nploxen: KIKAN.DAT の保存されていない修正を KIKAN.DAT.save に書きました\n");
    EXPECT_EQ(harness::readFile(dir.file("KIKAN.DAT.save")), saved);
    EXPECT_EQ(harness::readFile(dir.file("KIKAN.DAT")),
              harness::readFile(harness::sourcePath("examples/KIKAN.DAT")));
}

}  // namespace
