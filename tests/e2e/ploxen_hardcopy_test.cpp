// The COPY key: with the hard copy switched on by a settings file (ghcopy 1)
// it writes the screen to ploxen-YYYYMMDD-HHMMSS.png in the current folder;
// otherwise the key does nothing. Headless, in the window and in the terminal.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "Harness.h"
#include "Tmux.h"
#include "Wait.h"
#include "XSession.h"

namespace {

// The order matters: the first name is the main file and the second the reference file, which the
// arguments of writeFixture follow.
const std::vector<std::string> kFiles = {"KIKAN.DAT", "REF.DAT"};

// Copies of the two example files with the given ghcopy values.
void writeFixture(const harness::TempDir& dir, int mainGhcopy, int referenceGhcopy) {
    for (const char* name : {"KIKAN.DAT", "REF.DAT"})
        std::filesystem::copy_file(harness::sourcePath(std::string("examples/") + name),
                                   dir.file(name));
    const struct {
        const char* name;
        int ghcopy;
    } settings[] = {{"KIKAN.cfg", mainGhcopy}, {"REF.cfg", referenceGhcopy}};
    for (const auto& s : settings) {
        std::string text =
            harness::readFile(harness::sourcePath(std::string("examples/") + s.name));
        const size_t at = text.find("ghcopy=0\r\n");
        ASSERT_NE(at, std::string::npos) << s.name;
        // The 10 characters replaced are the eight of "ghcopy=0" and the "\r\n" after it.
        // Including the line end in the search makes sure that the value is exactly 0, and writing
        // it back keeps the file's line ends.
        text.replace(at, 10, "ghcopy=" + std::to_string(s.ghcopy) + "\r\n");
        harness::writeFile(dir.file(s.name), text);
    }
}

// The hard copies the program left in the folder.
std::vector<std::string> hardCopies(const std::string& folder) {
    // regex_match has to cover the whole name, so snapshots and other files in the folder are not
    // counted. The order of the names found is that of the directory and is not sorted.
    static const std::regex name(R"(ploxen-\d{8}-\d{6}\.png)");
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string file = entry.path().filename().string();
        if (std::regex_match(file, name)) found.push_back(file);
    }
    return found;
}

// Builds the time stamp the way the file name does, in local time. All fields have a fixed width
// and run from year to second, so comparing two stamps as strings compares their times.
std::string localStamp(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Polls until a hard copy can be read as a picture and returns its name, or nothing if none turned
// up in time. A file that exists but is not complete yet reads with width 0 and is tried again.
std::optional<std::string> waitForHardCopy(const std::string& folder) {
    std::optional<std::string> copy;
    testwait::until([&] {
        const std::vector<std::string> found = hardCopies(folder);
        // A file being written may not be whole yet: wait until it reads.
        if (!found.empty() && xsession::readPng(folder + "/" + found[0]).width > 0) copy = found[0];
        return copy.has_value();
    });
    return copy;
}

TEST(PloxenHardCopy, CopyKeyWritesTheScreenOnlyWhileTheHintIsOn) {
    struct Case {
        const char* what;
        // Only the value 1 in at least one of the two files switches the copy on; 2 counts as off,
        // even when both files have it.
        int mainGhcopy, referenceGhcopy;
        const char* keysBefore;  // where the key is pressed
        bool copied;
    };
    const Case cases[] = {
        {"main menu, main file ghcopy 1", 1, 0, "", true},
        {"graph screen, main file ghcopy 1", 1, 0, "{RET}", true},
        {"a reference file's ghcopy 1 is enough", 0, 1, "", true},
        {"ghcopy 2 is off", 2, 2, "", false},
        {"ghcopy 0 is off", 0, 0, "{RET}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The program runs in dir, where the hard copies go, while the snapshots have a folder of
        // their own.
        harness::TempDir dir, snaps;
        writeFixture(dir, c.mainGhcopy, c.referenceGhcopy);
        harness::RunOptions options;
        options.cwd = dir.path();
        options.snapDir = snaps.path();
        // The key after COPY shows that the program went on reading keys.
        options.keys = std::string(c.keysBefore) + "{SNAP:shown}{COPY}{DOWN}";
        const std::time_t before = std::time(nullptr);
        const harness::RunResult r = harness::run("ploxen", kFiles, options);
        const std::time_t after = std::time(nullptr);
        // The script does not leave the program, so the run ends when the keys are used up. That
        // gives status 3, not the 0 of a normal exit, and the end snapshot shows the screen at
        // that point.
        ASSERT_EQ(r.status, 3) << r.err;
        const harness::Snapshot shown = harness::readSnapshot(snaps.path(), "shown");
        const harness::Snapshot end = harness::readSnapshot(snaps.path(), "end");
        ASSERT_TRUE(shown.ok && end.ok);
        EXPECT_NE(shown.attr, end.attr) << "the key after COPY moved the menu bar";

        const std::vector<std::string> copies = hardCopies(dir.path());
        if (!c.copied) {
            // front() is evaluated only when the check fails, that is, when there is at least one
            // name.
            EXPECT_TRUE(copies.empty()) << copies.front();
            continue;
        }
        ASSERT_EQ(copies.size(), 1u);
        // "ploxen-" has 7 characters and the stamp 8 + 1 + 6 = 15. Both bounds are inclusive
        // because a run may start and end within the same second.
        const std::string stamp = copies[0].substr(7, 15);
        EXPECT_GE(stamp, localStamp(before));
        EXPECT_LE(stamp, localStamp(after));
        const xsession::Picture copy = xsession::readPng(dir.file(copies[0]));
        ASSERT_EQ(copy.width, 640);
        ASSERT_EQ(copy.height, 400);
        // The snapshot was taken right before the COPY key, so the two pictures must agree in
        // every pixel.
        const xsession::Picture screen = xsession::readPng(snaps.file("shown.png"));
        EXPECT_TRUE(copy.pixels == screen.pixels) << "the hard copy is what the screen showed";
        if (!xsession::keepFolder().empty())
            std::filesystem::copy_file(dir.file(copies[0]),
                                       xsession::keepFolder() + "/hardcopy-headless.png",
                                       std::filesystem::copy_options::overwrite_existing);
    }
}

TEST(PloxenHardCopy, WindowKeysWriteTheHardCopy) {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!xsession::haveCommand(tool)) GTEST_SKIP() << tool << " is not installed";
    xsession::Xvfb x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not come up";
    // The headless picture of the same screen, for comparison.
    harness::TempDir headlessDir, snaps;
    writeFixture(headlessDir, 1, 0);
    harness::RunOptions options;
    options.cwd = headlessDir.path();
    options.snapDir = snaps.path();
    options.keys = "{RET}{SNAP:graph}";
    ASSERT_EQ(harness::run("ploxen", kFiles, options).status, 3);
    const xsession::Picture graph = xsession::readPng(snaps.file("graph.png"));
    // Blinking cells may be in either phase when the window is grabbed, so their mask goes into
    // the comparison of the window with the headless picture. The hard copy is compared without a
    // mask further down: it must not depend on the phase.
    const xsession::CellMask blinking =
        xsession::blinkingCells(harness::readSnapshot(snaps.path(), "graph"));

    // Each key gets a new folder and a new program, so the copy found can only come from that key.
    for (const char* key : {"F12", "Print"}) {
        SCOPED_TRACE(key);
        harness::TempDir dir;
        writeFixture(dir, 1, 0);
        xsession::Child program(
            harness::builtProgram("ploxen"), kFiles,
            {{"DISPLAY", x.display()}, {"PLOXEN_DISPLAY", "window"}, {"PLOXEN_KEYS", ""}},
            dir.path(), dir.file("ploxen"));
        const std::string window = x.windowOf(program.pid());
        ASSERT_FALSE(window.empty()) << program.output();
        x.keys(window, "Return");
        const xsession::Difference shown =
            xsession::waitForFrame(x, window, graph, blinking, dir.file("grab.ppm"));
        // The graph must be on the screen before the copy key is sent; otherwise the copy could
        // still show the main menu.
        ASSERT_EQ(shown.pixels, 0) << "the graph screen: " << xsession::describe(shown);
        x.keys(window, key);
        const std::optional<std::string> copy = waitForHardCopy(dir.path());
        ASSERT_TRUE(copy.has_value()) << program.output();
        const xsession::Picture picture = xsession::readPng(dir.file(*copy));
        EXPECT_TRUE(picture.pixels == graph.pixels) << "the hard copy is the graph screen";
        EXPECT_TRUE(program.running()) << "the program goes on";
        if (!xsession::keepFolder().empty())
            std::filesystem::copy_file(dir.file(*copy),
                                       xsession::keepFolder() + "/hardcopy-window-" + key + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
    }
}

TEST(PloxenHardCopy, TerminalF12WritesTheHardCopy) {
    if (!tmux::available()) GTEST_SKIP() << "tmux is not installed";
    harness::TempDir dir;
    writeFixture(dir, 1, 0);
    tmux::Pane pane(tmux::execLine({harness::builtProgram("ploxen"), "KIKAN.DAT", "REF.DAT"},
                                   {{"PLOXEN_DISPLAY", "terminal"}}, dir.path()),
                    100, 30);
    // Waiting for the main menu makes sure the program is reading keys before F12 is sent.
    ASSERT_TRUE(pane.waitFor("メインメニュ")) << pane.text();
    pane.keys("F12");
    const std::optional<std::string> copy = waitForHardCopy(dir.path());
    ASSERT_TRUE(copy.has_value()) << pane.text();
    const xsession::Picture picture = xsession::readPng(dir.file(*copy));
    // Only the size is checked here: the copy is the full 640 x 400 screen even though the
    // terminal shows text cells.
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 400);
    // Still running: the exit questions end it.
    pane.keys("Escape");
    EXPECT_EQ(pane.waitExit(), 0) << pane.text();
}

}  // namespace
