// The COPY key: with the hard copy switched on by a settings file (ghcopy 1)
// it writes the screen to ploxen-YYYYMMDD-HHMMSS.png in the current folder;
// otherwise the key does nothing. Headless, in the window and in the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Harness.h"
#include "SvgCheck.h"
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

// ploxen on the two files in `dir`, headless, its snapshots in `snaps`.
harness::RunResult runHeadless(const harness::TempDir& dir, const harness::TempDir& snaps,
                               const std::string& keys) {
    harness::RunOptions options;
    options.cwd = dir.path();
    options.snapDir = snaps.path();
    options.keys = keys;
    return harness::run("ploxen", kFiles, options);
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
        harness::TempDir dir, snaps;
        writeFixture(dir, c.mainGhcopy, c.referenceGhcopy);
        const std::time_t before = std::time(nullptr);
        // The key after COPY shows that the program went on reading keys.
        const harness::RunResult r =
            runHeadless(dir, snaps, std::string(c.keysBefore) + "{SNAP:shown}{COPY}{DOWN}");
        const std::time_t after = std::time(nullptr);
        ASSERT_EQ(r.status, 3) << r.err;
        const harness::Snapshot shown = harness::readSnapshot(snaps.path(), "shown");
        const harness::Snapshot end = harness::readSnapshot(snaps.path(), "end");
        ASSERT_TRUE(shown.ok && end.ok);
        EXPECT_NE(shown.attr, end.attr) << "the key after COPY moved the menu bar";

        const std::vector<std::string> copies = hardCopies(dir.path());
        if (!c.copied) {
            EXPECT_TRUE(copies.empty()) << copies.front();
            continue;
        }
        ASSERT_EQ(copies.size(), 1u);
        const std::string stamp = copies[0].substr(7, 15);
        EXPECT_GE(stamp, localStamp(before));
        EXPECT_LE(stamp, localStamp(after));
        const xsession::Picture copy = xsession::readPng(dir.file(copies[0]));
        ASSERT_EQ(copy.width, 640);
        ASSERT_EQ(copy.height, 400);
        const xsession::Picture screen = xsession::readPng(snaps.file("shown.png"));
        EXPECT_TRUE(copy.pixels == screen.pixels) << "the hard copy is what the screen showed";
        if (!xsession::keepFolder().empty())
            std::filesystem::copy_file(dir.file(copies[0]),
                                       xsession::keepFolder() + "/hardcopy-headless.png",
                                       std::filesystem::copy_options::overwrite_existing);
    }
}

// Which cells of the snapshot show no text and no line: there the picture is
// the graphics plane's alone. A character counts the columns the text file
// gives it: one for ASCII, half-width katakana and box drawing, else two.
std::vector<bool> plainCells(const harness::Snapshot& snap) {
    std::vector<bool> plain(80 * 25, false);
    for (int row = 0; row < 25 && row < static_cast<int>(snap.text.size()); ++row) {
        const std::string& line = snap.text[row];
        int column = 0;
        for (size_t i = 0; i < line.size() && column < 80;) {
            const unsigned char lead = static_cast<unsigned char>(line[i]);
            const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            char32_t cp = length == 1 ? lead : lead & (0x3F >> (length - 1));
            for (int k = 1; k < length && i + k < line.size(); ++k)
                cp = cp << 6 | (static_cast<unsigned char>(line[i + k]) & 0x3F);
            const bool one =
                cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F) || (cp >= 0x2500 && cp <= 0x257F);
            const int width = one ? 1 : 2;
            for (int w = 0; w < width && column < 80; ++w, ++column) {
                const int attr = snap.attrAt(column + 1, row + 1);
                plain[row * 80 + column] = cp == ' ' && (attr & 0xE0) == 0;
            }
            i += length;
        }
    }
    return plain;
}

// The hard copy of a fitted graph: its SVG, rendered at 640 x 400, draws every
// pixel of the frame, the grid, the marks and the curve that the PNG shows,
// within one pixel and in its colour; and its texts, read by an XML parser,
// are those of the screen, where the screen shows them.
TEST(PloxenHardCopy, TheSvgOfAFittedGraphDrawsWhatThePngShows) {
    ASSERT_TRUE(svgcheck::haveRenderer()) << "rsvg-convert is needed (tools/setup.sh installs it)";
    harness::TempDir dir, snaps;
    writeFixture(dir, 1, 0);
    // Law 3 fitted, then the copy while the erase question waits.
    const harness::RunResult r =
        runHeadless(dir, snaps, "{RET}{DOWN}{DOWN}{RET}?{RET}{SNAP:fit}{COPY}{ESC}");
    ASSERT_EQ(r.status, 3) << r.err;
    const std::vector<std::string> copies = hardCopies(dir.path());
    ASSERT_EQ(copies.size(), 1u);
    const std::string stem = dir.file(copies[0].substr(0, copies[0].size() - 4));
    ASSERT_TRUE(std::filesystem::exists(stem + ".svg")) << "the SVG shares the PNG's name";
    const xsession::Picture png = xsession::readPng(stem + ".png");
    const xsession::Picture rendered = svgcheck::render(stem + ".svg", dir.file("r.png"), 640, 400);
    ASSERT_EQ(rendered.width, 640);
    ASSERT_EQ(rendered.height, 400);
    const harness::Snapshot fit = harness::readSnapshot(snaps.path(), "fit");
    ASSERT_TRUE(fit.ok);
    const std::vector<bool> plain = plainCells(fit);

    int checked = 0, missing = 0;
    std::string first;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (fit.pixel(x, y) == 0 || !plain[(y / 16) * 80 + x / 8]) continue;
            ++checked;
            bool meets = false;  // where two colours of the plane meet, edges mix
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int px = std::clamp(x + dx, 0, 639), py = std::clamp(y + dy, 0, 399);
                    meets =
                        meets || (fit.pixel(px, py) != 0 && fit.pixel(px, py) != fit.pixel(x, y));
                }
            const uint32_t c = rendered.at(x, y);
            const int bright = std::max(
                {svgcheck::channel(c, 16), svgcheck::channel(c, 8), svgcheck::channel(c, 0)});
            if (svgcheck::shownNear(rendered, x, y, png.at(x, y)) || (meets && bright >= 64))
                continue;
            if (missing++ == 0) first = std::to_string(x) + "," + std::to_string(y);
        }
    }
    EXPECT_GT(checked, 2000) << "the frame, the grid, the marks and the curve";
    EXPECT_EQ(missing, 0) << "first at " << first;

    const std::vector<std::string> texts = svgcheck::texts(stem + ".svg");
    ASSERT_FALSE(texts.empty());
    ASSERT_NE(texts[0].rfind("error", 0), 0u) << texts[0];
    std::set<std::string> found;
    for (const std::string& t : texts) {
        int x = 0, y = 0;
        ASSERT_EQ(std::sscanf(t.c_str(), "%d %d", &x, &y), 2) << t;
        const std::string shown = t.substr(t.find('|') + 1);
        const int row = (y - 14) / 16;
        ASSERT_TRUE(row >= 0 && row < 25) << t;
        const int column = fit.columnOf(row + 1, shown);
        EXPECT_EQ(column, x / 8 + 1)
            << "'" << shown << "' on row " << row + 1 << ": " << fit.text[row];
        found.insert(shown);
    }
    EXPECT_TRUE(found.count("ｙ＝ａ×ｘ＋ｂ")) << "the law's label";
    EXPECT_TRUE(found.count("【ﾌｧｲﾙ:KIKAN.DAT】")) << "the file name";
}

// Links planted under the names a hard copy would take, pointing where the
// program must not write, are passed over: the copy takes the next free name
// and nothing is written through them.
TEST(PloxenHardCopy, PlantedLinksUnderTheNextNamesArePassedOver) {
    harness::TempDir dir, elsewhere;
    writeFixture(dir, 1, 0);
    // Every second the run may fall in gets its links: the stem, its -2 for
    // the SVG, its -3 for the PNG.
    const std::time_t start = std::time(nullptr);
    std::vector<std::string> victims;
    for (std::time_t t = start; t < start + 20; ++t) {
        const std::string base = "ploxen-" + localStamp(t);
        for (const std::string& name : {base + ".png", base + "-2.svg", base + "-3.png"}) {
            victims.push_back(elsewhere.file(name));
            std::filesystem::create_symlink(victims.back(), dir.file(name));
        }
    }
    harness::RunOptions options;
    options.cwd = dir.path();
    options.keys = "{COPY}{DOWN}";
    const harness::RunResult r = harness::run("ploxen", kFiles, options);
    ASSERT_EQ(r.status, 3) << r.err;
    for (const std::string& v : victims) EXPECT_FALSE(std::filesystem::exists(v)) << v;
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
    std::vector<std::string> written;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (std::filesystem::is_regular_file(e.symlink_status()) &&
            e.path().filename().string().rfind("ploxen-", 0) == 0)
            written.push_back(e.path().filename().string());
    std::sort(written.begin(), written.end());
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].substr(written[0].size() - 6), "-4.png") << written[0];
    EXPECT_EQ(written[1].substr(written[1].size() - 6), "-4.svg") << written[1];
}

TEST(PloxenHardCopy, WindowKeysWriteTheHardCopy) {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!xsession::haveCommand(tool)) GTEST_SKIP() << tool << " is not installed";
    xsession::Xvfb x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not come up";
    // The headless picture of the same screen, for comparison.
    harness::TempDir headlessDir, snaps;
    writeFixture(headlessDir, 1, 0);
    ASSERT_EQ(runHeadless(headlessDir, snaps, "{RET}{SNAP:graph}").status, 3);
    const xsession::Picture graph = xsession::readPng(snaps.file("graph.png"));
    const xsession::CellMask blinking =
        xsession::blinkingCells(harness::readSnapshot(snaps.path(), "graph"));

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
