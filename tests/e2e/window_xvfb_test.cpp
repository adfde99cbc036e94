// ploxen in a real window on a private X server: what the window shows after
// each key is, pixel for pixel at the default scale of 2, what the headless run
// of the same keys snapshots; and closing the window ends the program only when
// nothing would be lost.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Harness.h"
#include "Wait.h"
#include "XSession.h"

namespace {

void copyExamples(const harness::TempDir& dir) {
    for (const char* name : {"KIKAN.DAT", "KIKAN.cfg", "REF.DAT", "REF.cfg"})
        std::filesystem::copy_file(harness::sourcePath(std::string("examples/") + name),
                                   dir.file(name));
}

const std::vector<std::string> kFiles = {"KIKAN.DAT", "REF.DAT"};

class WindowXvfb : public xsession::WindowTest {
  protected:
    std::unique_ptr<xsession::Child> startWindow(const harness::TempDir& dir) {
        return std::make_unique<xsession::Child>(
            harness::builtProgram("ploxen"), kFiles,
            std::map<std::string, std::string>{{"DISPLAY", x_->display()},
                                               {"PLOXEN_DISPLAY", "window"},
                                               {"PLOXEN_KEYS", ""},
                                               {"PLOXEN_SNAP", ""}},
            dir.path(), dir.file("ploxen"));
    }

    // The headless snapshot after the key script, to wait for in the window.
    static Screen headlessScreen(const std::string& scriptKeys) {
        harness::TempDir dir, snaps;
        copyExamples(dir);
        harness::RunOptions options;
        options.cwd = dir.path();
        options.keys = scriptKeys + "{SNAP:screen}";
        options.snapDir = snaps.path();
        const harness::RunResult r = harness::run("ploxen", kFiles, options);
        EXPECT_EQ(r.status, 3) << r.err;
        return {harness::readSnapshot(snaps.path(), "screen"),
                xsession::readPng(snaps.file("screen.png"))};
    }
    // Waits until the window shows the screen: the program has come that far.
    bool showsScreen(const std::string& window, const Screen& screen, const harness::TempDir& dir) {
        const xsession::Difference d = xsession::waitForFrame(
            *x_, window, screen.frame, xsession::blinkingCells(screen.snap), dir.file("grab.ppm"));
        EXPECT_EQ(d.pixels, 0) << xsession::describe(d) << "\n" << screen.snap.screen();
        return d.pixels == 0;
    }

    // ploxen in the window on a copy of the examples, the keys typed, and the
    // window showing what the headless run of the same keys snapshots.
    struct Shown {
        Screen screen;
        harness::TempDir dir;
        std::unique_ptr<xsession::Child> program;
        std::string window;
    };
    void startShowing(Shown& shown, const char* xdotoolKeys, const char* scriptKeys) {
        shown.screen = headlessScreen(scriptKeys);
        copyExamples(shown.dir);
        shown.program = startWindow(shown.dir);
        shown.window = x_->windowOf(shown.program->pid());
        ASSERT_FALSE(shown.window.empty()) << shown.program->output();
        if (*xdotoolKeys) x_->keys(shown.window, xdotoolKeys);
        ASSERT_TRUE(showsScreen(shown.window, shown.screen, shown.dir)) << shown.program->output();
    }
};

TEST_F(WindowXvfb, ShowsWhatTheHeadlessSnapshotShows) {
    struct Step {
        const char* name;
        const char* xdotoolKeys;  // empty: the screen as the program comes up
        const char* scriptKeys;
    };
    // Title picture, graph with its marks and grid, a moved menu bar, the data
    // table, and a number field being typed in (its cursor is left out).
    const Step steps[] = {
        {"title", "", ""},
        {"graph", "Return", "{RET}"},
        {"formula", "Down Down", "{DOWN}{DOWN}"},
        {"back", "Escape", "{ESC}"},
        {"editor", "Down Return", "{DOWN}{RET}"},
        {"typed", "5 period", "5."},
    };
    harness::TempDir headlessDir, windowDir, snaps;
    copyExamples(headlessDir);
    copyExamples(windowDir);
    std::string script;
    for (const Step& s : steps) script += std::string(s.scriptKeys) + "{SNAP:" + s.name + "}";
    harness::RunOptions options;
    options.cwd = headlessDir.path();
    options.keys = script;
    options.snapDir = snaps.path();
    const harness::RunResult headless = harness::run("ploxen", kFiles, options);
    ASSERT_EQ(headless.status, 3) << headless.err;

    auto program = startWindow(windowDir);
    const std::string window = x_->windowOf(program->pid());
    ASSERT_FALSE(window.empty()) << program->output();
    const std::string keep = xsession::keepFolder();
    for (const Step& s : steps) {
        if (*s.xdotoolKeys) x_->keys(window, s.xdotoolKeys);
        const harness::Snapshot snap = harness::readSnapshot(snaps.path(), s.name);
        ASSERT_TRUE(snap.ok) << s.name;
        const xsession::Picture frame = xsession::readPng(snaps.file(std::string(s.name) + ".png"));
        const std::string grabPath = windowDir.file(std::string(s.name) + ".ppm");
        const xsession::Difference d =
            xsession::waitForFrame(*x_, window, frame, xsession::blinkingCells(snap), grabPath);
        EXPECT_EQ(d.pixels, 0) << s.name << ": " << xsession::describe(d) << "\n" << snap.screen();
        if (!keep.empty()) {
            xsession::writeHalvedPng(xsession::readPpm(grabPath),
                                     keep + "/window-" + s.name + ".png");
            std::filesystem::copy_file(snaps.file(std::string(s.name) + ".png"),
                                       keep + "/headless-" + s.name + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    EXPECT_TRUE(program->running()) << program->output();
}

TEST_F(WindowXvfb, ClosingWithNothingUnsavedEndsWithStatusZero) {
    // The main menu, the graph screen and the data save screen. (Entering the
    // data table marks the data changed, so it is left out here.)
    struct Case {
        const char* xdotoolKeys;
        const char* scriptKeys;
    };
    for (const Case& c :
         {Case{"", ""}, Case{"Return", "{RET}"}, Case{"Down Down Return", "{DOWN}{DOWN}{RET}"}}) {
        SCOPED_TRACE(c.xdotoolKeys);
        Shown shown;
        ASSERT_NO_FATAL_FAILURE(startShowing(shown, c.xdotoolKeys, c.scriptKeys));
        const auto& [screen, dir, program, window] = shown;
        ASSERT_TRUE(x_->askToClose(window));
        EXPECT_EQ(program->waitExit(), std::optional<int>(0)) << program->output();
        EXPECT_EQ(harness::readFile(dir.file("KIKAN.DAT")),
                  harness::readFile(harness::sourcePath("examples/KIKAN.DAT")));
    }
}

TEST_F(WindowXvfb, ClosingWithUnsavedDataIsRefusedUntilSaved) {
    harness::TempDir dir;
    copyExamples(dir);
    auto program = startWindow(dir);
    const std::string window = x_->windowOf(program->pid());
    ASSERT_FALSE(window.empty()) << program->output();
    EXPECT_EQ(x_->windowName(window), "ploxen");

    // The first x value becomes 5, back in the main menu.
    x_->keys(window, "Down Return 5 Return Escape");
    ASSERT_TRUE(showsScreen(window, headlessScreen("{DOWN}{RET}5{RET}{ESC}"), dir));
    ASSERT_TRUE(x_->askToClose(window));
    // The refusal names what is unsaved in the title.
    std::string refused;
    EXPECT_TRUE(testwait::until([&] {
        refused = x_->windowName(window);
        return refused.find("KIKAN.DAT") != std::string::npos;
    })) << refused;
    EXPECT_NE(refused, "ploxen");
    EXPECT_TRUE(program->running()) << "the close was not refused\n" << program->output();
    EXPECT_EQ(harness::readFile(dir.file("KIKAN.DAT")),
              harness::readFile(harness::sourcePath("examples/KIKAN.DAT")))
        << "a refused close saves nothing";

    // A key closes the notice the refusal shows; then the data save, the main
    // file only, the confirmation, back to the main menu.
    x_->keys(window, "space");
    ASSERT_TRUE(showsScreen(window, headlessScreen("{DOWN}{RET}5{RET}{ESC}"), dir));
    x_->keys(window, "Down Return Return Return Escape");
    EXPECT_TRUE(testwait::until([&] { return x_->windowName(window) == "ploxen"; }))
        << "the title comes back after the save: " << x_->windowName(window);
    ASSERT_TRUE(x_->askToClose(window));
    EXPECT_EQ(program->waitExit(), std::optional<int>(0)) << program->output();
    EXPECT_TRUE(harness::fileExists(dir.file("KIKAN.bak")));
    EXPECT_NE(harness::readFile(dir.file("KIKAN.DAT")).find("  5.0000 ,   0.3972"),
              std::string::npos)
        << harness::readFile(dir.file("KIKAN.DAT"));
}

// The cells of the 80 x 25 grid (from 0) where a grab differs from the frame.
std::vector<std::pair<int, int>> changedCells(const xsession::Picture& grab,
                                              const xsession::Picture& frame) {
    std::vector<std::pair<int, int>> cells;
    if (grab.width != 1280 || grab.height != 800 || frame.width != 640 || frame.height != 400)
        return cells;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            bool differs = false;
            for (int y = row * 16; y < row * 16 + 16 && !differs; ++y)
                for (int x = column * 8; x < column * 8 + 8 && !differs; ++x)
                    differs = grab.at(2 * x, 2 * y) != frame.at(x, y);
            if (differs) cells.emplace_back(column, row);
        }
    return cells;
}

TEST_F(WindowXvfb, RefusedCloseIsAnsweredInsideTheWindowUntilAKey) {
    // At the main menu, and inside the data table with its cursor.
    struct Case {
        const char* xdotoolKeys;
        const char* scriptKeys;
    };
    for (const Case& c : {Case{"Down Return 5 Return Escape", "{DOWN}{RET}5{RET}{ESC}"},
                          Case{"Down Return 5 Return", "{DOWN}{RET}5{RET}"}}) {
        SCOPED_TRACE(c.xdotoolKeys);
        Shown shown;
        ASSERT_NO_FATAL_FAILURE(startShowing(shown, c.xdotoolKeys, c.scriptKeys));
        // Named one by one: a lambda may not capture a structured binding
        // before C++20's rule reached clang 15, and the sanitizer builds use clang 14.
        const Screen& screen = shown.screen;
        const harness::TempDir& dir = shown.dir;
        const std::string& window = shown.window;
        const std::unique_ptr<xsession::Child>& program = shown.program;

        ASSERT_TRUE(x_->askToClose(window));
        // A box of several rows appears over the screen, and nothing outside it
        // changes but the half of a full-width character cut at its left edge.
        std::vector<std::pair<int, int>> changed;
        EXPECT_TRUE(testwait::until([&] {
            changed = changedCells(xsession::grab(*x_, window, dir.file("grab.ppm")), screen.frame);
            return changed.size() > 100;
        })) << changed.size()
            << " cells changed";
        const xsession::CellMask blinking = xsession::blinkingCells(screen.snap);
        int rowsTouched = 0, lastRow = -1;
        for (const auto& [column, row] : changed) {
            if (blinking[row * 80 + column]) continue;
            EXPECT_TRUE(column >= 6 && column <= 73 && row >= 7 && row <= 16)
                << "cell (" << column << ", " << row << ") outside the notice changed";
            if (row != lastRow) ++rowsTouched, lastRow = row;
        }
        EXPECT_GE(rowsTouched, 5);
        if (!xsession::keepFolder().empty())
            xsession::writeHalvedPng(xsession::grab(*x_, window, dir.file("grab.ppm")),
                                     xsession::keepFolder() + "/window-close-refused.png");
        EXPECT_TRUE(program->running()) << program->output();

        // The key that closes the notice gives the screen back as it was and
        // reaches nothing else.
        x_->keys(window, "space");
        EXPECT_TRUE(showsScreen(window, screen, dir));
        EXPECT_TRUE(program->running()) << program->output();
        EXPECT_EQ(harness::readFile(dir.file("KIKAN.DAT")),
                  harness::readFile(harness::sourcePath("examples/KIKAN.DAT")));
    }
}

}  // namespace
