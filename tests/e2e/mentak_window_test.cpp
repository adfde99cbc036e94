// mentak in a real window on a private X server, as the desktop menu starts
// it (standard input not a terminal): the list as the headless run draws it,
// the editor's terminal emulator, and the close.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Harness.h"
#include "Tmux.h"
#include "Wait.h"
#include "XSession.h"

namespace {

// Each test compares the window with a headless run of the same folder, so the expected picture is
// made afresh and no image file has to be kept up to date.
class MentakWindow : public xsession::WindowTest {
  protected:
    void SetUp() override {
        xsession::WindowTest::SetUp();
        // A skip or a fatal failure in the base SetUp ends that function alone; without this line
        // the setup would go on without an X server.
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* name : {"KIKAN.DAT", "KIKAN.cfg", "REF.DAT", "MT_CMT.TXT"})
            std::filesystem::copy_file(harness::sourcePath(std::string("examples/") + name),
                                       dir_.file(name));
        // A PATH with no terminal emulator on it.
        std::filesystem::create_directory(dir_.file("bin"));
    }

    // With PATH cut down to an empty folder and TERMINAL empty, no terminal emulator can be found.
    // The emptied MENTAK_ variables keep a headless setting of the caller from deciding how mentak
    // starts.
    std::unique_ptr<xsession::Child> start(const std::map<std::string, std::string>& extra) {
        std::map<std::string, std::string> env = {
            {"DISPLAY", x_->display()}, {"MENTAK_DISPLAY", ""},
            {"MENTAK_KEYS", ""},        {"MENTAK_SNAP", ""},
            {"TERMINAL", ""},           {"XDG_CONFIG_HOME", dir_.file("config")},
            {"PATH", dir_.file("bin")}};
        // Assignment, so that a value from the caller replaces the default.
        for (const auto& [k, v] : extra) env[k] = v;
        return std::make_unique<xsession::Child>(harness::builtProgram("mentak"),
                                                 std::vector<std::string>{}, env, dir_.path(),
                                                 logs_.file("mentak"));
    }

    // The headless run's list of the same folder.
    Screen headless() const {
        harness::TempDir snaps;
        harness::RunOptions options;
        options.cwd = dir_.path();
        options.keys = "{SNAP:list}";
        options.snapDir = snaps.path();
        // The same settings folder as in start(), or the two lists could differ.
        options.env = {{"XDG_CONFIG_HOME", dir_.file("config")}};
        const harness::RunResult r = harness::run("mentak", {}, options);
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        // Status 3 is the end of the key script.
        EXPECT_EQ(3, r.status) << r.err;
        return {harness::readSnapshot(snaps.path(), "list"),
                xsession::readPng(snaps.file("list.png"))};
    }

    harness::TempDir dir_, logs_;  // the listed folder holds nothing of the test's
};

TEST_F(MentakWindow, WithoutATerminalEmulatorTheEditorIsRefusedOnRowSeventeen) {
    const Screen list = headless();
    auto mentak = start({});
    const std::string window = x_->windowOf(mentak->pid());
    ASSERT_FALSE(window.empty()) << mentak->output();
    EXPECT_EQ("mentak", x_->windowName(window));
    // Blinking cells are left out, as a grab may catch them on or off.
    const xsession::Difference shown = xsession::waitForFrame(
        *x_, window, list.frame, xsession::blinkingCells(list.snap), logs_.file("grab.ppm"));
    ASSERT_EQ(0, shown.pixels) << xsession::describe(shown);

    // E: no terminal to run the editor in, said on row 17 and nowhere else.
    x_->keys(window, "e");
    // True leaves a cell out. Cells are numbered row by row from 0, so row 17 is 16 * 80 = 1280 to
    // 1359, and just these are compared, less the blinking ones.
    xsession::CellMask others(80 * 25, true);
    for (int column = 0; column < 80; ++column) others[16 * 80 + column] = false;
    const xsession::CellMask blinking = xsession::blinkingCells(list.snap);
    for (std::size_t i = 0; i < others.size(); ++i)
        if (blinking[i]) others[i] = true;
    xsession::Difference row17;
    // Waits for the message by its difference from the old row; a few changed pixels are not
    // enough to count as text.
    EXPECT_TRUE(testwait::until([&] {
        row17 = xsession::compareDoubled(xsession::grab(*x_, window, logs_.file("grab.ppm")),
                                         list.frame, others);
        return row17.pixels > 500;
    })) << xsession::describe(row17);
    // The opposite mask: row 17 is left out and the rest must match the first list to the pixel.
    xsession::CellMask rest = blinking;
    for (int column = 0; column < 80; ++column) rest[16 * 80 + column] = true;
    const xsession::Difference outside = xsession::compareDoubled(
        xsession::grab(*x_, window, logs_.file("grab.ppm")), list.frame, rest);
    EXPECT_EQ(0, outside.pixels) << xsession::describe(outside);
    EXPECT_TRUE(mentak->running()) << mentak->output();

    // Closing the window ends mentak as ESC does, writing nothing.
    ASSERT_TRUE(x_->askToClose(window));
    // No exit before the deadline would give an empty optional, which is not equal to 1 either.
    EXPECT_EQ(std::optional<int>(1), mentak->waitExit()) << mentak->output();
    EXPECT_FALSE(harness::fileExists(dir_.file("MT_.BAT")));
}

TEST_F(MentakWindow, StartedInATerminalItStaysThereAndTheWindowOnlyWhenAskedFor) {
    if (!tmux::available()) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        const char* display;
        bool window;
    };
    // DISPLAY is set in both cases, so a window is possible in both. With MENTAK_DISPLAY empty it
    // is the terminal on standard input that keeps mentak there, whereas start() gets a window
    // with the same value.
    for (const Case& c : {Case{"", false}, Case{"window", true}}) {
        SCOPED_TRACE(c.display);
        tmux::Pane pane(tmux::execLine({harness::builtProgram("mentak")},
                                       {{"DISPLAY", x_->display()},
                                        {"MENTAK_DISPLAY", c.display},
                                        {"XDG_CONFIG_HOME", dir_.file("config")}},
                                       dir_.path()));
        if (c.window) {
            const std::string window = x_->windowOf(pane.pid());
            ASSERT_FALSE(window.empty()) << pane.text();
            ASSERT_TRUE(x_->askToClose(window));
        } else {
            // Wait for the screen first: a search made earlier could find no window simply because
            // mentak had not come up yet.
            ASSERT_TRUE(pane.waitFor("MENTAK.EXE")) << pane.text();
            EXPECT_EQ("", xsession::trimmed(x_->run("xdotool search --name mentak")));
            pane.keys("Escape");
        }
        EXPECT_EQ(pane.waitExit(), 1) << pane.text();
    }
}

}  // namespace
