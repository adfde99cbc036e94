// The hard copy's files: created exclusively under the next free name, never
// through a link planted under one; and the SVG of the screen, whose texts an
// XML parser reads where the cells show them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Harness.h"
#include "SvgCheck.h"
#include "graphics/GraphicsLayer.h"
#include "platform/machine/Machine.h"
#include "screen/HardCopy.h"

using namespace ploxen;

namespace {

namespace fs = std::filesystem;

// A fixed stamp in place of the present time, so that the names expected are known:
// "ploxen-20270102-101112", then the same with "-2", "-3" and so on.
const std::string kStamp = "20270102-101112";

// Lists the folder itself, not what lies below it. A link counts under its own name even when its
// target is missing, and the set makes the order of the listing irrelevant.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

TEST(HardCopyFiles, TakeTheNextNameFreeOfFilesAndLinks) {
    enum class Planted { DanglingLink, LinkToAFile, LinkToAFolder, File };
    struct Plant {
        std::string name;
        Planted what;
    };
    struct Case {
        const char* what;
        std::vector<Plant> planted;
        std::string stem;  // the stem taken
    } const cases[] = {
        {"nothing there", {}, "ploxen-" + kStamp},
        {"a dangling link under the PNG's name",
         {{"ploxen-" + kStamp + ".png", Planted::DanglingLink}},
         "ploxen-" + kStamp + "-2"},
        {"under the SVG's name only: the pair moves on together",
         {{"ploxen-" + kStamp + ".svg", Planted::DanglingLink}},
         "ploxen-" + kStamp + "-2"},
        {"links and files under the next few names",
         {{"ploxen-" + kStamp + ".png", Planted::DanglingLink},
          {"ploxen-" + kStamp + "-2.svg", Planted::DanglingLink},
          {"ploxen-" + kStamp + "-3.png", Planted::LinkToAFile},
          {"ploxen-" + kStamp + "-4.svg", Planted::LinkToAFolder},
          {"ploxen-" + kStamp + "-5.png", Planted::File}},
         "ploxen-" + kStamp + "-6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The links lead out of dir into elsewhere, which holds only "kept", so anything made or
        // overwritten through a link is seen there.
        harness::TempDir dir, elsewhere;
        harness::writeFile(elsewhere.file("kept"), "kept");
        int victims = 0;
        for (const Plant& p : c.planted) {
            const std::string path = dir.file(p.name);
            switch (p.what) {
                case Planted::DanglingLink:
                    // Each dangling link gets a target of its own, victim0, victim1 and so on,
                    // none of which exists. An open that created files through a link would make
                    // one.
                    fs::create_symlink(elsewhere.file("victim" + std::to_string(victims++)), path);
                    break;
                case Planted::LinkToAFile:
                    fs::create_symlink(elsewhere.file("kept"), path);
                    break;
                case Planted::LinkToAFolder:
                    fs::create_symlink(elsewhere.path(), path);
                    break;
                case Planted::File:
                    harness::writeFile(path, "a copy before");
                    break;
            }
        }
        const std::set<std::string> before = namesIn(dir.path());
        HardCopyFiles files;
        ASSERT_TRUE(CreateHardCopyFiles(dir.path(), kStamp, files));
        // The stem is the full path without an extension. Both files share it, so one taken name
        // of the two sends the pair to the next number.
        EXPECT_EQ(files.stem, dir.file(c.stem));
        ASSERT_GE(files.png, 0);
        ASSERT_GE(files.svg, 0);
        close(files.png);
        close(files.svg);
        std::set<std::string> want = before;
        want.insert(c.stem + ".png");
        want.insert(c.stem + ".svg");
        EXPECT_EQ(namesIn(dir.path()), want) << "nothing left under a name passed over";
        EXPECT_EQ(namesIn(elsewhere.path()), std::set<std::string>{"kept"});
        EXPECT_EQ(harness::readFile(elsewhere.file("kept")), "kept");
        // is_symlink looks at the name itself, so a dangling link still counts as a link; the
        // planted file must not have turned into one.
        for (const Plant& p : c.planted)
            EXPECT_EQ(fs::is_symlink(dir.file(p.name)), p.what != Planted::File) << p.name;
        // symlink_status does not follow links, so a link to a regular file would not pass here.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(files.stem + ".png")));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(files.stem + ".svg")));
    }
}

TEST(HardCopyFiles, NoFreeNameOrNoFolderCreatesNothing) {
    harness::TempDir dir;
    // One link is enough to block a number: odd ones lose the PNG's name, even ones the SVG's. So
    // n = 1 blocks the .png without a number and n = 2 the one ending in -2.svg, and with all 99
    // blocked the call must give up.
    for (int n = 1; n <= 99; ++n) {
        const std::string stem = "ploxen-" + kStamp + (n == 1 ? "" : "-" + std::to_string(n));
        fs::create_symlink(dir.file("victim"), dir.file(stem + (n % 2 ? ".png" : ".svg")));
    }
    // All the links point at one missing name in this same folder, so a file made through any of
    // them would add "victim" to the listing.
    const std::set<std::string> before = namesIn(dir.path());
    HardCopyFiles files;
    EXPECT_FALSE(CreateHardCopyFiles(dir.path(), kStamp, files));
    EXPECT_EQ(namesIn(dir.path()), before);
    EXPECT_FALSE(CreateHardCopyFiles(dir.file("missing"), kStamp, files));
    EXPECT_FALSE(WriteHardCopy(dir.file("missing"), kStamp, nullptr));
}

// Row and column count from 0. Nothing wraps or is cut at the edge, so the caller keeps column
// plus length within the row.
void put(platform::TextMemory& text, int row, int column, const std::string& ascii, uint8_t attr) {
    for (size_t i = 0; i < ascii.size(); ++i)
        text.cell[row][column + i] = {static_cast<uint8_t>(ascii[i]), platform::CellHalf::Single,
                                      attr};
}

// Splits a two-byte code the way the text memory holds it: 0x93FA puts 0x93 in the left cell and
// 0xFA in the right one, both with the same attribute. The column after must still be in the row.
void putPair(platform::TextMemory& text, int row, int column, uint16_t pair, uint8_t attr) {
    text.cell[row][column] = {static_cast<uint8_t>(pair >> 8), platform::CellHalf::Left, attr};
    text.cell[row][column + 1] = {static_cast<uint8_t>(pair & 0xFF), platform::CellHalf::Right,
                                  attr};
}

// The texts stand where their cells are (8 x 16 a cell, the baseline at 14), in
// their colours, escaped so that the file parses; full-width characters take
// two cells; runs of one attribute are one text; reversed cells get their
// ground and black characters; a broken pair and control codes show nothing.
TEST(ScreenSvg, TheCellsTextsAreFoundByAnXmlParserWhereTheCellsAre) {
    // The machine is shared by the process, so the text is cleared here and again at the end.
    platform::Machine& m = platform::machine();
    m.text.clear();
    m.cursor.mode = platform::CursorMode::Hidden;
    // Column 5 gives x = 5 * 8 = 40 and row 2 gives the baseline 2 * 16 + 14 = 46, the figures
    // expected below.
    put(m.text, 2, 5, "a<b & c>\"d\"", 7);
    putPair(m.text, 3, 10, 0x93FA, 6);  // 日
    putPair(m.text, 3, 12, 0x967B, 6);  // 本
    // Attribute 5 ends the run of attribute 6 begun at column 10, so this is a text of its own at
    // x = 14 * 8 = 112.
    put(m.text, 3, 14, "ok", 5);
    put(m.text, 24, 1, "*", platform::kAttrReverse | 3);
    m.text.cell[10][0] = {0x93, platform::CellHalf::Left, 7};  // no right half
    m.text.cell[11][3] = {0x07, platform::CellHalf::Single, 7};
    // Only the attribute changes, so the underline must come without a text, on the cell's last
    // line: 12 * 16 + 15 = 207.
    m.text.cell[12][40].attr = platform::kAttrUnderline | 4;
    const std::string svg = ScreenSvg(m, nullptr);
    harness::TempDir dir;
    harness::writeFile(dir.file("screen.svg"), svg);
    // The whole list is compared, so a text from the half pair or the control code would fail here
    // too.
    EXPECT_EQ(svgcheck::texts(dir.file("screen.svg")), (std::vector<std::string>{
                                                           "40 46 #FFFFFF|a<b & c>\"d\"",
                                                           "80 62 #FFFF00|日本",
                                                           "112 62 #00FFFF|ok",
                                                           "8 398 #000000|*",
                                                       }));
    EXPECT_NE(svg.find("<rect x=\"8\" y=\"384\" width=\"8\" height=\"16\" fill=\"#FF00FF\"/>"),
              std::string::npos)
        << "the reversed cell's ground";
    EXPECT_NE(svg.find("<rect x=\"320\" y=\"207\" width=\"8\" height=\"1\" fill=\"#00FF00\"/>"),
              std::string::npos)
        << "the underline";
    EXPECT_NE(svg.find("viewBox=\"0 0 640 400\""), std::string::npos);
    m.text.clear();
}

// Both files written whole, the PNG what the display shows, the SVG the same
// screen.
TEST(WriteHardCopy, WritesThePngAndTheSvgOfOneScreenUnderOneStem) {
    graphics::ProgramGraphics graphics;
    ASSERT_EQ(graphics.init(0), 1);
    graphics.clear();
    graphics.drawLine(10, 10, 300, 200, 7);
    platform::machine().text.clear();
    put(platform::machine().text, 0, 0, "copy", 7);
    harness::TempDir dir;
    ASSERT_TRUE(WriteHardCopy(dir.path(), kStamp, graphics.figure()));
    EXPECT_EQ(namesIn(dir.path()),
              (std::set<std::string>{"ploxen-" + kStamp + ".png", "ploxen-" + kStamp + ".svg"}));
    const xsession::Picture png = xsession::readPng(dir.file("ploxen-" + kStamp + ".png"));
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.at(10, 10), 0xFFFFFFu);
    const std::string svg = harness::readFile(dir.file("ploxen-" + kStamp + ".svg"));
    // Half is added to each coordinate, which puts the line through the middle of its pixels: 10
    // becomes 10.5.
    EXPECT_NE(svg.find("<line x1=\"10.5\" y1=\"10.5\" x2=\"300.5\" y2=\"200.5\""),
              std::string::npos)
        << svg.substr(0, 800);
    EXPECT_EQ(svgcheck::texts(dir.file("ploxen-" + kStamp + ".svg")),
              std::vector<std::string>{"0 14 #FFFFFF|copy"});
    ASSERT_TRUE(WriteHardCopy(dir.path(), kStamp, graphics.figure()));
    EXPECT_EQ(namesIn(dir.path()).size(), 4u) << "a second copy in the same second: -2";
    EXPECT_TRUE(fs::exists(dir.file("ploxen-" + kStamp + "-2.svg")));
    platform::machine().text.clear();
    graphics.end();
}

}  // namespace
