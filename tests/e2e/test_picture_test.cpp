// The test picture (shapes of the graphics layer under text of every attribute)
// on the three displays: the window under Xvfb shows the headless PNG pixel for
// pixel, and the terminal in tmux shows the headless text with the graphics as
// braille exactly where the graphics plane has lit pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cwchar>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Harness.h"
#include "Tmux.h"
#include "Wait.h"
#include "XSession.h"

namespace {

std::string pictureProgram() { return std::string(BUILD_DIR) + "/tests/test_picture"; }

// The headless picture: one snapshot, then a key ends the program with status 0.
harness::Snapshot headlessPicture(const harness::TempDir& snaps) {
    harness::RunOptions options;
    options.keys = "{SNAP:picture}x";
    options.snapDir = snaps.path();
    const harness::RunResult r = harness::runAt(pictureProgram(), "PLOXEN", {}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    return harness::readSnapshot(snaps.path(), "picture");
}

class TestPicture : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!harness::fileExists(pictureProgram())) GTEST_SKIP() << "test_picture is not built";
        snap_ = headlessPicture(snaps_);
        ASSERT_TRUE(snap_.ok);
        frame_ = xsession::readPng(snaps_.file("picture.png"));
        ASSERT_EQ(frame_.width, 640);
        ASSERT_EQ(frame_.height, 400);
        keep_ = xsession::keepFolder();
        if (!keep_.empty())
            std::filesystem::copy_file(snaps_.file("picture.png"), keep_ + "/picture-headless.png",
                                       std::filesystem::copy_options::overwrite_existing);
    }

    harness::TempDir snaps_;
    harness::Snapshot snap_;
    xsession::Picture frame_;
    std::string keep_;
};

TEST_F(TestPicture, WindowShowsTheHeadlessPictureAndBlinks) {
    if (const std::string missing = xsession::missingForWindows(); !missing.empty())
        GTEST_SKIP() << missing;
    xsession::Xvfb x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not come up";
    harness::TempDir dir;
    xsession::Child program(pictureProgram(), {},
                            {{"DISPLAY", x.display()}, {"PLOXEN_DISPLAY", "window"}}, dir.path(),
                            dir.file("picture"));
    const std::string window = x.windowOf(program.pid());
    ASSERT_FALSE(window.empty()) << program.output();

    const xsession::CellMask blinking = xsession::blinkingCells(snap_);
    const std::string grabPath = dir.file("grab.ppm");
    const xsession::Difference d = xsession::waitForFrame(x, window, frame_, blinking, grabPath);
    EXPECT_EQ(d.pixels, 0) << xsession::describe(d);
    if (!keep_.empty())
        xsession::writeHalvedPng(xsession::readPpm(grabPath), keep_ + "/picture-window.png");

    // The blinking text is shown in one phase as the PNG has it and hidden in
    // the other, at half a second each.
    bool shownPhase = false, hiddenPhase = false;
    testwait::until(
        [&] {
            const xsession::Picture shot = xsession::grab(x, window, grabPath);
            if (xsession::compareDoubled(shot, frame_, blinking).pixels == 0) {
                if (xsession::compareDoubled(shot, frame_, {}).pixels == 0)
                    shownPhase = true;
                else
                    hiddenPhase = true;
            }
            return shownPhase && hiddenPhase;
        },
        testwait::kDeadline, std::chrono::milliseconds(60));
    EXPECT_TRUE(shownPhase) << "the blinking text never showed as in the PNG";
    EXPECT_TRUE(hiddenPhase) << "the blinking text never went off";

    x.keys(window, "x");
    EXPECT_EQ(program.waitExit(), std::optional<int>(0)) << program.output();
}

// What the terminal should show in one column, from the headless snapshot.
struct Expected {
    char32_t ch = U' ';
    int width = 1;      // 2: a character over two columns, 0: the column it covers
    int attr = 7;       // the cell's attribute code
    bool text = false;  // a character (its colour and styles are checked)
    int braille = -1;   // the colour number a braille cell takes, -1 none
};

// ANSI colour index of a PC-98 colour number (bit 0 blue, bit 1 red, bit 2 green).
int ansiOf(int colour) {
    return (colour & 2 ? 1 : 0) | (colour & 4 ? 2 : 0) | (colour & 1 ? 4 : 0);
}

// Columns a character of the .txt file stands for.
int snapshotColumns(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F) || (cp >= 0x2500 && cp <= 0x257F)) return 1;
    return 2;
}

// A blank lets the graphics through as braille: a dot for every 4 x 4 block
// holding a pixel that is not 0, in the cell's most frequent such colour.
Expected blankOver(const harness::Snapshot& snap, int row, int column, int attrCode) {
    Expected e;
    e.attr = attrCode;
    if (attrCode & 0x20) {  // a reverse blank is a solid block of its colour
        e.text = true;
        return e;
    }
    static const int kBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    int dots = 0, count[8] = {};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int c = snap.pixel((column - 1) * 8 + x, (row - 1) * 16 + y) & 7;
            if (c == 0) continue;
            ++count[c];
            dots |= kBit[y / 4][x / 4];
        }
    }
    if (dots == 0) return e;
    e.ch = 0x2800 + static_cast<char32_t>(dots);
    e.braille = 1;
    for (int c = 2; c < 8; ++c)
        if (count[c] > count[e.braille]) e.braille = c;
    return e;
}

// The terminal draws the rounded corners of the frames square (they join).
char32_t terminalCorner(char32_t cp) {
    switch (cp) {
        case U'╭':
            return U'┌';
        case U'╮':
            return U'┐';
        case U'╰':
            return U'└';
        case U'╯':
            return U'┘';
        default:
            return cp;
    }
}

std::vector<Expected> expectedRow(const harness::Snapshot& snap, int row) {
    std::vector<Expected> out;
    const std::string& line = snap.text[static_cast<size_t>(row - 1)];
    int column = 1;
    for (size_t pos = 0; pos < line.size() && column <= 80;) {
        const char32_t cp = platform::decodeUtf8(line, pos);
        const int attrCode = snap.attrAt(column, row);
        if (snapshotColumns(cp) == 1) {
            out.push_back(cp == U' ' ? blankOver(snap, row, column, attrCode)
                                     : Expected{terminalCorner(cp), 1, attrCode, true, -1});
            ++column;
            continue;
        }
        if (cp == 0x3000) {  // the full-width blank is two blanks
            out.push_back(blankOver(snap, row, column, attrCode));
            out.push_back(blankOver(snap, row, column + 1, snap.attrAt(column + 1, row)));
        } else if (wcwidth(static_cast<wchar_t>(cp)) == 2) {
            out.push_back({cp, 2, attrCode, true, -1});
            out.push_back({cp, 0, attrCode, true, -1});
        } else {  // shown one column wide, then a blank keeps the columns in place
            out.push_back({cp, 1, attrCode, true, -1});
            out.push_back({U' ', 1, attrCode, false, -1});
        }
        column += 2;
    }
    return out;
}

std::string utf8Of(char32_t ch) {
    std::string s;
    platform::appendUtf8(s, ch);
    return s;
}

std::string describeCell(char32_t ch, int colour, bool reverse, bool underline, bool blink) {
    return "'" + utf8Of(ch) + "' colour " + std::to_string(colour) + (reverse ? " reverse" : "") +
           (underline ? " underline" : "") + (blink ? " blink" : "");
}

// Every difference between the pane and the snapshot, one line each.
std::vector<std::string> paneDifferences(const harness::Snapshot& snap,
                                         const std::vector<tmux::Row>& pane) {
    std::vector<std::string> faults;
    for (int row = 1; row <= 25; ++row) {
        const std::vector<Expected> want = expectedRow(snap, row);
        const tmux::Row& got = pane[static_cast<size_t>(row - 1)];
        for (int i = 0; i < 100; ++i) {
            const tmux::Cell& g = got[static_cast<size_t>(i)];
            const Expected e =
                i < static_cast<int>(want.size()) ? want[static_cast<size_t>(i)] : Expected{};
            const int wantColour = e.braille >= 0 ? ansiOf(e.braille) : ansiOf(e.attr & 7);
            const int gotColour = g.colour < 0 ? 7 : g.colour;
            bool same = g.ch == e.ch && g.width == e.width;
            if (same && e.text)
                same = gotColour == wantColour && g.reverse == ((e.attr & 0x20) != 0) &&
                       g.underline == ((e.attr & 0x40) != 0) && g.blink == ((e.attr & 0x10) != 0);
            if (same && e.braille >= 0) same = gotColour == wantColour && !g.reverse;
            if (same) continue;
            faults.push_back(
                "row " + std::to_string(row) + " column " + std::to_string(i + 1) + ": pane " +
                describeCell(g.ch, gotColour, g.reverse, g.underline, g.blink) + ", expected " +
                describeCell(e.ch, wantColour, (e.attr & 0x20) && e.text, (e.attr & 0x40) && e.text,
                             (e.attr & 0x10) && e.text));
        }
    }
    return faults;
}

TEST_F(TestPicture, TerminalShowsTheHeadlessTextAndTheGraphicsAsBraille) {
    if (!tmux::available()) GTEST_SKIP() << "tmux is not installed";
    tmux::Pane pane(tmux::execLine({pictureProgram()}, {{"PLOXEN_DISPLAY", "terminal"}}), 100, 30);
    // The pane may be caught half-way through the drawing: capture until it
    // matches or the deadline passes, then report the last capture.
    std::string capture;
    std::vector<std::string> faults;
    pane.waitUntil([&] {
        capture = pane.styled();
        const std::vector<tmux::Row> rows = tmux::parseCapture(capture, 100);
        faults = rows.size() >= 25 ? paneDifferences(snap_, rows)
                                   : std::vector<std::string>{"fewer than 25 lines"};
        return faults.empty();
    });
    if (!keep_.empty()) {
        harness::writeFile(keep_ + "/picture-tmux.txt", pane.text());
        harness::writeFile(keep_ + "/picture-tmux-styled.txt", capture);
    }
    std::string report;
    for (size_t i = 0; i < faults.size() && i < 12; ++i) report += faults[i] + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " columns differ:\n" << report << pane.text();

    pane.keys("x");
    EXPECT_EQ(pane.waitExit(), 0) << pane.text();
}

}  // namespace
