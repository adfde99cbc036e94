// The plot: the pixel mapping, the grid, the four marks and which points get one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MachineView.h"
#include "data/FileSet.h"
#include "graph/GraphState.h"
#include "graph/Plot.h"
#include "graphics/GraphicsLayer.h"
#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"
#include "screen/TextScreen.h"

using namespace ploxen;

namespace {

namespace gl = graphics;
constexpr int W = platform::kGraphicsWidth;
constexpr int H = platform::kGraphicsHeight;

using view::Pixels;

// The pixel array is indexed row first, hence y before x. The coordinates are not checked.
uint8_t at(int x, int y) { return platform::machine().graphics.pixel[y][x]; }

using view::ofColour;
using view::picture;

// The bytes of the text cells from (column, row), counted from 1.
std::string textAt(int column, int row, int length) {
    // Stops at the right edge of the screen, so a text that runs past it comes back shorter. A
    // double-byte character takes two cells and gives two bytes.
    std::string s;
    for (int c = column - 1; c < column - 1 + length && c < platform::kColumns; ++c)
        s += static_cast<char>(platform::machine().text.cell[row - 1][c].code);
    return s;
}
int attrAt(int column, int row) { return platform::machine().text.cell[row - 1][column - 1].attr; }

// The pixels the given marks make on an empty surface; the surface itself is kept.
Pixels marksAlone(graphics::ProgramGraphics& graphics,
                  const std::vector<std::pair<int, int>>& centres, int size, int shape) {
    const platform::GraphicsMemory kept = platform::machine().graphics;
    graphics.clear();
    for (auto [x, y] : centres) drawMark(graphics.painter(), x, y, 7, size, shape);
    Pixels p = ofColour(7);
    platform::machine().graphics = kept;
    return p;
}

// The frame runs from (100, 340) at the bottom left to (420, 20) at the top right. Both axes have
// 320 pixels for 25 units, or 12.8 pixels a unit, so the value 5 lies 64 pixels from the origin.
// The pixel numbers expected below rest on these values.
GraphSettings plainSettings() {
    GraphSettings s{};
    s.sx = 100;
    s.sy = 340;
    s.xdot = 320;
    s.ydot = 320;
    s.gxmax = 25;
    s.gymax = 25;
    s.gmark = MarkCross;
    s.gdotsize = 3;
    s.gdotcolor = gl::Yellow;
    // The second mark and colour are for reference files. They differ from the first pair so that
    // a test can tell by colour which role a point was drawn in.
    s.gmark2 = MarkSquare;
    s.gdotcolor2 = gl::Red;
    return s;
}

void setPoints(FileSet& files, int slot, const std::vector<std::pair<double, double>>& points) {
    DataTable& t = files.slots[slot].table;
    t.count = static_cast<int16_t>(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        t.x[i] = points[i].first;
        t.y[i] = points[i].second;
    }
}

class PlotTest : public ::testing::Test {
  protected:
    graphics::ProgramGraphics graphics;
    TextScreen screen{graphics};
    FileSet files{};

    void SetUp() override {
        ASSERT_EQ(graphics.init(gl::kFarMemory | gl::kPaintWorkSize, 3000), 1);
        graphics.setColours(0, 0, 7, 0);
        graphics.clear();
        platform::machine().text.clear();
        files.fileCount = 1;
        files.slots[0].settings = plainSettings();
        std::strcpy(files.slots[0].dataFileName, "KIKAN.DAT");
    }
    void TearDown() override { graphics.end(); }
};

TEST(RoundHalfUp, RoundsHalvesUpwards) {
    // Halves go towards plus infinity, not away from zero: 2.5 gives 3 but -2.5 gives -2. Values
    // too large for the result are limited to 10^18 either way, and a NaN gives 0.
    const std::pair<double, long long> cases[] = {
        {2.5, 3},
        {-2.5, -2},
        {-2.6, -3},
        {0.5, 1},
        {-0.5, 0},
        {0.49999999, 0},
        {3.0, 3},
        {-3.0, -3},
        {-0.0, 0},
        {1.4999999, 1},
        {-1.5, -1},
        {-1.5000001, -2},
        {1e30, 1000000000000000000LL},
        {-std::numeric_limits<double>::infinity(), -1000000000000000000LL},
        {std::nan(""), 0},
    };
    for (auto [v, want] : cases) EXPECT_EQ(roundHalfUp(v), want) << v;
}

// The distance from the origin is rounded before it is added to sx or taken from sy. For y =
// 25/640 the distance is 0.5, rounded to 1, so the pixel is 339; rounding 339.5 itself would give
// 340.
TEST(PixelMapping, MapsValuesIntoThePlotAndFarValuesFarAway) {
    const GraphSettings s = plainSettings();
    struct Case {
        double x, y;
        long long px, py;
    } cases[] = {
        {0, 0, 100, 340},
        {25, 25, 420, 20},
        {12.5, 12.5, 260, 180},
        {25.0 / 640, 25.0 / 640, 101, 339},  // half a pixel: rounded up, and y grows upwards
        {-25.0 / 640, -25.0 / 640, 100, 340},
        {-1, -1, 87, 353},
        {1e300, -1e300, 100 + 1000000000000000000LL, 340 + 1000000000000000000LL},
    };
    for (const Case& c : cases) {
        long long px = -1, py = -1;
        ASSERT_TRUE(mapToPixel(s, c.x, c.y, px, py)) << c.x;
        EXPECT_EQ(px, c.px) << c.x;
        EXPECT_EQ(py, c.py) << c.y;
    }
    // A recognisable start value: after the three refused calls below, both outputs must still
    // hold it, so a failed mapping writes nothing.
    long long px = 7, py = 7;
    GraphSettings zero = s;
    zero.gxmax = 0;
    EXPECT_FALSE(mapToPixel(zero, 1, 1, px, py));
    zero = s;
    zero.gymax = 0;
    EXPECT_FALSE(mapToPixel(zero, 1, 1, px, py));
    EXPECT_FALSE(mapToPixel(s, std::nan(""), 1, px, py));
    EXPECT_EQ(px, 7);
    EXPECT_EQ(py, 7);
}

// With the frame at 100 to 420 and 20 to 340, the accepted pixels are 101 to 419 across and 21 to
// 339 down. The huge coordinates are of the size that mapToPixel gives for far values.
TEST(PixelMapping, InsideMeansStrictlyInsideTheRectangle) {
    const GraphSettings s = plainSettings();
    const std::pair<std::pair<long long, long long>, bool> cases[] = {
        {{101, 339}, true},           {{419, 21}, true},   {{100, 200}, false},
        {{420, 200}, false},          {{200, 340}, false}, {{200, 20}, false},
        {{99, 200}, false},           {{200, 341}, false}, {{1LL << 60, 200}, false},
        {{200, -(1LL << 60)}, false},
    };
    for (auto [p, inside] : cases)
        EXPECT_EQ(insidePlot(s, p.first, p.second), inside) << p.first << "," << p.second;
}

TEST_F(PlotTest, GridIsDottedInsideAndFramedSolid) {
    drawGrid(graphics.painter(), 10, 50, 4, 4, 3, gl::Blue, gl::Cyan);
    EXPECT_EQ(picture(9, 37, 15, 15),
              "...............\n"
              ".5555555555555.\n"
              ".5...........5.\n"
              ".5...1...1...5.\n"
              ".5...........5.\n"
              ".5.1.1.1.1.1.5.\n"
              ".5...........5.\n"
              ".5...1...1...5.\n"
              ".5...........5.\n"
              ".5.1.1.1.1.1.5.\n"
              ".5...........5.\n"
              ".5...1...1...5.\n"
              ".5...........5.\n"
              ".5555555555555.\n"
              "...............\n");
}

TEST_F(PlotTest, NarrowPlotsCollapseTheGridOntoTheOriginsLines) {
    GraphSettings& s = files.slots[0].settings;
    s.xdot = 5;  // cells 0 wide: every vertical line and the frame lie on x = sx
    drawGraph(graphics.painter(), screen, files);
    for (int colour : {1, 5}) {
        for (auto [x, y] : ofColour(colour)) EXPECT_EQ(x, 100) << colour << ": " << x << "," << y;
    }
    EXPECT_EQ(ofColour(5).size(), 321u);
    graphics.clear();
    s.xdot = 320;
    s.ydot = 9;
    drawGraph(graphics.painter(), screen, files);
    for (int colour : {1, 5}) {
        for (auto [x, y] : ofColour(colour)) EXPECT_EQ(y, 340) << colour << ": " << x << "," << y;
    }
}

TEST_F(PlotTest, OnlyPointsStrictlyInsideThePlotAreMarked) {
    setPoints(files, 0,
              {{0, 5},                // on the y axis
               {5, 0},                // on the x axis
               {25, 5},               // on the right edge
               {5, 25},               // on the top edge
               {-1, 5},               // left of the plot
               {5, -0.01},            // below
               {25000, 5},            // a thousand times too far right
               {5, 1e300},            // far above
               {5, 5},                // inside: (164, 276)
               {25.0 / 320, 24.9}});  // one pixel right of the frame line
    drawGraph(graphics.painter(), screen, files);
    EXPECT_EQ(ofColour(gl::Yellow), marksAlone(graphics, {{164, 276}, {101, 21}}, 3, MarkCross));
}

TEST_F(PlotTest, AMarkOnePixelInsideCrossesTheFrame) {
    setPoints(files, 0, {{25.0 / 320, 5}});
    drawGraph(graphics.painter(), screen, files);
    // The cross reaches two pixels left of the frame line at x = 100, over it.
    EXPECT_EQ(at(98, 279), gl::Yellow);
    EXPECT_EQ(at(100, 277), gl::Yellow);
    EXPECT_EQ(at(104, 273), gl::Yellow);
    EXPECT_EQ(ofColour(gl::Yellow).size(), 13u);
}

TEST_F(PlotTest, WidthNotAMultipleOfTenLeavesMarksRightOfTheFrame) {
    GraphSettings& s = files.slots[0].settings;
    s.xdot = 325;
    s.gxmax = 32.5;
    setPoints(files, 0, {{32.2, 5}});  // maps to sx + 322
    drawGraph(graphics.painter(), screen, files);
    int rightmostFrame = 0;
    for (auto [x, y] : ofColour(gl::Cyan)) rightmostFrame = std::max(rightmostFrame, x);
    EXPECT_EQ(rightmostFrame, 420);
    EXPECT_EQ(ofColour(gl::Yellow), marksAlone(graphics, {{422, 276}}, 3, MarkCross));
}

TEST_F(PlotTest, MarkShapes) {
    struct Case {
        int size, shape;
        const char* picture;  // 9 x 9 around the centre (10, 10)
    } cases[] = {
        {2, MarkCross,
         ".........\n.........\n..7...7..\n...7.7...\n....7....\n...7.7...\n..7...7..\n.........\n"
         ".........\n"},
        {2, 0,
         ".........\n.........\n..7...7..\n...7.7...\n....7....\n...7.7...\n..7...7..\n.........\n"
         ".........\n"},
        {2, 9,
         ".........\n.........\n..7...7..\n...7.7...\n....7....\n...7.7...\n..7...7..\n.........\n"
         ".........\n"},
        {2, MarkSquare,
         ".........\n.........\n..77777..\n..77777..\n..77777..\n..77777..\n..77777..\n.........\n"
         ".........\n"},
        {0, MarkCross,
         ".........\n.........\n.........\n.........\n....7....\n.........\n.........\n.........\n"
         ".........\n"},
        {0, MarkSquare,
         ".........\n.........\n.........\n.........\n....7....\n.........\n.........\n.........\n"
         ".........\n"},
        {0, MarkAsterisk,
         ".........\n.........\n.........\n.........\n....7....\n.........\n.........\n.........\n"
         ".........\n"},
    };
    for (const Case& c : cases) {
        graphics.clear();
        drawMark(graphics.painter(), 10, 10, 7, c.size, c.shape);
        EXPECT_EQ(picture(6, 6, 9, 9), c.picture) << "size " << c.size << " shape " << c.shape;
    }
}

TEST_F(PlotTest, DiscIsASolidRoundMark) {
    for (int d : {1, 2, 3, 6}) {
        graphics.clear();
        drawMark(graphics.painter(), 50, 50, 3, d, MarkDisc);
        const Pixels p = ofColour(3);
        for (int y = 50 - d - 1; y <= 50 + d + 1; ++y)
            for (int x = 50 - d - 1; x <= 50 + d + 1; ++x) {
                const double r = std::hypot(x - 50, y - 50);
                if (r <= d - 0.5) {
                    EXPECT_TRUE(p.count({x, y})) << d << ": " << x << "," << y;
                }
                if (r > d + 0.5) {
                    EXPECT_FALSE(p.count({x, y})) << d << ": " << x << "," << y;
                }
            }
        for (auto [x, y] : {std::pair{50 + d, 50}, {50 - d, 50}, {50, 50 + d}, {50, 50 - d}})
            EXPECT_TRUE(p.count({x, y})) << d << ": " << x << "," << y;
    }
}

TEST_F(PlotTest, AsteriskDiagonalsRunFromHalfTheSizeLeftToHalfRight) {
    drawMark(graphics.painter(), 100, 50, 7, 3, MarkAsterisk);
    const Pixels p = ofColour(7);
    for (int x = 97; x <= 103; ++x) EXPECT_TRUE(p.count({x, 50})) << x;
    for (auto [x, y] : {std::pair{98, 47}, {101, 53}, {98, 53}, {101, 47}})
        EXPECT_TRUE(p.count({x, y}));
    int left = W, right = -1;
    for (auto [x, y] : p) {
        if (y == 50) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        EXPECT_TRUE(y >= 47 && y <= 53);
    }
    EXPECT_EQ(left, 98);
    EXPECT_EQ(right, 101);
    // x - d / 2 is cut towards zero: at x = 1 the diagonals start at x = 0, not -1.
    graphics.clear();
    drawMark(graphics.painter(), 1, 50, 7, 3, MarkAsterisk);
    EXPECT_EQ(at(0, 47), 7);
    EXPECT_EQ(at(0, 53), 7);
}

TEST_F(PlotTest, AllModeDrawsEverySlotInTheMainFilesFrame) {
    files.fileCount = 3;
    files.DisplayMode = DisplayModeKind::All;
    // The reference files' own settings must not matter.
    for (int slot : {1, 2}) {
        GraphSettings& own = files.slots[slot].settings;
        own = plainSettings();
        own.sx = 0;
        own.sy = 399;
        own.gxmax = 100;
        own.gmark2 = MarkCross;
        own.gdotcolor2 = gl::Green;
        own.gdotsize = 1;
    }
    setPoints(files, 0, {{5, 5}, {10, 10}});
    setPoints(files, 1, {{15, 5}, {10, 10}, {0, 3}});
    setPoints(files, 2, {{20, 20}});
    files.fileCount = 2;  // slot 2 holds points but is not in use
    drawGraph(graphics.painter(), screen, files);
    EXPECT_EQ(ofColour(gl::Yellow), marksAlone(graphics, {{164, 276}}, 3, MarkCross));
    // Slot 1's square at (228, 212) covers slot 0's cross there.
    EXPECT_EQ(ofColour(gl::Red), marksAlone(graphics, {{292, 276}, {228, 212}}, 3, MarkSquare));
    EXPECT_TRUE(ofColour(gl::Green).empty());

    // With slot 1 as the main file, slot 0 is the reference and drawn first.
    graphics.clear();
    files.MainSlot = 1;
    files.slots[1].settings = plainSettings();
    files.slots[1].settings.gdotcolor2 = gl::Magenta;
    drawGraph(graphics.painter(), screen, files);
    EXPECT_EQ(ofColour(gl::Yellow), marksAlone(graphics, {{292, 276}, {228, 212}}, 3, MarkCross));
    Pixels squares = marksAlone(graphics, {{164, 276}, {228, 212}}, 3, MarkSquare);
    for (const auto& p : marksAlone(graphics, {{228, 212}}, 3, MarkCross)) squares.erase(p);
    EXPECT_EQ(ofColour(gl::Magenta), squares);

    // Single mode: the main file alone.
    graphics.clear();
    files.DisplayMode = DisplayModeKind::Single;
    drawGraph(graphics.painter(), screen, files);
    EXPECT_EQ(ofColour(gl::Yellow), marksAlone(graphics, {{292, 276}, {228, 212}}, 3, MarkCross));
    EXPECT_TRUE(ofColour(gl::Magenta).empty());
}

TEST_F(PlotTest, EmptySlotStillGetsGridAndTexts) {
    GraphSettings& s = files.slots[0].settings;
    std::strcpy(s.gtitle, "TITLE");
    std::strcpy(s.gxrem, "XREM");
    std::strcpy(s.gyrem, "YREM");
    SetAttr(screen, attr::Red);
    drawGraph(graphics.painter(), screen, files);
    EXPECT_EQ(at(100, 340), gl::Cyan);
    EXPECT_EQ(at(420, 20), gl::Cyan);
    EXPECT_EQ(at(132, 338), gl::Blue);
    EXPECT_TRUE(ofColour(gl::Yellow).empty());

    struct Case {
        int column, row;
        std::string text;
        int attr;
    } cases[] = {
        {16, 1, "TITLE", 7},    {56, 1, platform::utf8ToCp932("【ﾌｧｲﾙ:KIKAN.DAT】"), 5},
        {11, 23, "0", 5},       {4, 1, "YREM", 5},
        {57, 23, "XREM", 5},    {7, 2, "  25.00", 5},
        {50, 23, "  25.00", 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textAt(c.column, c.row, static_cast<int>(c.text.size())), c.text) << c.column;
        EXPECT_EQ(attrAt(c.column, c.row), c.attr) << c.column;
    }
    EXPECT_EQ(GetAttr(screen), attr::Cyan);
}

}  // namespace
