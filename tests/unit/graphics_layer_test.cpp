// The graphics layer paints into the machine's graphics memory; these tests
// draw small shapes and look at the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MachineView.h"
#include "graphics/GraphicsLayer.h"
#include "graphics/RasterPainter.h"
#include "platform/machine/Machine.h"

using namespace ploxen;

namespace {

using namespace graphics;
namespace gl = graphics;

constexpr int W = platform::kGraphicsWidth;
constexpr int H = platform::kGraphicsHeight;

using view::Pixels;

// The memory is indexed row first, and nothing checks the range, so callers must keep x below W, y
// below H and both from 0 up. The result refers to the live surface, not to a copy.
uint8_t& at(int x, int y) { return platform::machine().graphics.pixel[y][x]; }

// The pixels of the surface that are not 0.
Pixels lit() {
    Pixels p;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (at(x, y)) p.insert({x, y});
    return p;
}

using view::ofColour;
using view::picture;

// Pixels moved off the surface are dropped, which is the picture that correct clipping has to
// produce. The clipping test uses this as its expected value.
Pixels shifted(const Pixels& p, int dx, int dy) {
    Pixels out;
    for (auto [x, y] : p)
        if (x + dx >= 0 && x + dx < W && y + dy >= 0 && y + dy < H) out.insert({x + dx, y + dy});
    return out;
}

// All four bounds are inclusive, and the defaults cover the whole surface.
struct Area {
    int left = 0, top = 0, right = W - 1, bottom = H - 1;
};
// The margin of two pixels leaves a free ring around the outline, so that a flood from the corner
// can run right round it. With cx 200 and rx 10 the outline starts at x = 190 and the area at 188.
Area around(int cx, int cy, int rx, int ry) {
    return {cx - rx - 2, cy - ry - 2, cx + rx + 2, cy + ry + 2};
}

// Pixels of colour != wall within the area reachable from its top-left corner
// through 4-neighbours.
Pixels reach(int wall, Area a = {}) {
    // The flood keeps its own stack instead of recursing, since an area can hold very many pixels.
    // If the start corner lies off the surface or on the wall colour, the result is empty, and a
    // test that looks for leaks would then pass without having looked.
    Pixels seen;
    std::vector<std::pair<int, int>> todo{{a.left, a.top}};
    while (!todo.empty()) {
        auto [px, py] = todo.back();
        todo.pop_back();
        if (px < std::max(a.left, 0) || px > std::min(a.right, W - 1) || py < std::max(a.top, 0) ||
            py > std::min(a.bottom, H - 1) || at(px, py) == wall)
            continue;
        // A pixel may be stacked by several neighbours. Only its first visit spreads further,
        // which is what makes the loop end.
        if (!seen.insert({px, py}).second) continue;
        todo.push_back({px + 1, py});
        todo.push_back({px - 1, py});
        todo.push_back({px, py + 1});
        todo.push_back({px, py - 1});
    }
    return seen;
}

// A flood from one pixel, diagonal steps included, has to reach as many pixels as the set holds.
// An empty set counts as connected, so callers that need pixels must check for them separately.
bool eightConnected(const Pixels& p) {
    if (p.empty()) return true;
    Pixels seen;
    std::vector<std::pair<int, int>> todo{*p.begin()};
    while (!todo.empty()) {
        auto c = todo.back();
        todo.pop_back();
        if (!p.count(c) || !seen.insert(c).second) continue;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) todo.push_back({c.first + dx, c.second + dy});
    }
    return seen.size() == p.size();
}

class GraphicsLayerTest : public ::testing::Test {
  protected:
    ProgramGraphics graphics;

    void SetUp() override {
        // The ASSERT ends the set-up and skips the test body if the routines do not start, so no
        // test goes on to judge an undrawn surface.
        ASSERT_EQ(graphics.init(kFarMemory | kPaintWorkSize, 3000), 1);
        graphics.setColours(0, 0, 7, 0);
        graphics.clear();
    }
    void TearDown() override { graphics.end(); }
};

// ---- init, end and the state around them ----

TEST(GraphicsLayerInit, ResultDependsOnWhetherTheWorkBlockCanBeHad) {
    // The same object runs through the whole table, so an init that succeeds after one that failed
    // is covered too. The largest size accepted is kMaxWorkBlock - kPlatformWork, and one byte
    // more fails. Without kPaintWorkSize the argument is ignored, which is why 70000 succeeds with
    // flags 0.
    ProgramGraphics graphics;
    struct Case {
        int flags;
        long paintWork;
        int result;
    } cases[] = {
        {kFarMemory | kPaintWorkSize, 3000, 1},
        {0, 0, 1},  // no size given: the default is used, whatever the argument
        {kPaintWorkSize, 0, 1},
        {kPaintWorkSize, kMaxWorkBlock - kPlatformWork, 1},
        {kPaintWorkSize, kMaxWorkBlock - kPlatformWork + 1, 0},
        {kFarMemory | kPaintWorkSize, 70000, 0},
        {kPaintWorkSize, -1, 0},
        {0, 70000, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(graphics.init(c.flags, c.paintWork), c.result) << c.flags << " " << c.paintWork;
        EXPECT_EQ(graphics.initialised(), c.result == 1);
        // This also runs after a failed init, where it must leave the object uninitialised.
        graphics.end();
        EXPECT_FALSE(graphics.initialised());
    }
}

TEST(GraphicsLayerInit, LoadsPaletteTableZeroAndLeavesTheSixteenColourMode) {
    ProgramGraphics graphics;
    auto& g = platform::machine().graphics;
    // The memory belongs to the machine and outlives each test, so it is cleared first. Otherwise
    // a palette left by an earlier test could pass for the one loaded here.
    g.clear();
    ASSERT_EQ(graphics.init(kFarMemory | kPaintWorkSize, 3000), 1);
    // In the paint tests colour 1 is blue, 2 is red and 4 is green, so the three hex digits of an
    // entry stand for green, red and blue in that order.
    const uint16_t table0[16] = {0x000, 0x00F, 0x0F0, 0x0FF, 0xF00, 0xF0F, 0xFF0, 0xFFF,
                                 0x777, 0x00A, 0x0A0, 0x0AA, 0xA00, 0xA0A, 0xAA0, 0xAAA};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(g.palette[i], table0[i]) << i;
    EXPECT_EQ(g.colourMode, 16);
    EXPECT_EQ(g.pixel[0][0], 0);  // the colour test puts its pixel back
    graphics.setColours(0, 0, 7, 0);
    EXPECT_EQ(g.colourMode, 8);
    graphics.setColours(0, 0, 7, 2);
    EXPECT_EQ(g.colourMode, 16);
    // Indexes 16 and -1 lie just outside the table and must change nothing. The loop below would
    // show a write that landed on another entry.
    graphics.setPaletteEntry(16, 0x123);
    graphics.setPaletteEntry(-1, 0x123);
    // An entry keeps only its low twelve bits: 0x5123 is stored as 0x123.
    graphics.setPaletteEntry(3, 0x5123);
    EXPECT_EQ(g.palette[3], 0x123);
    for (int i = 0; i < 16; ++i) {
        if (i == 3) continue;
        EXPECT_EQ(g.palette[i], table0[i]) << i;
    }
    graphics.end();
}

// Every operation, with arguments that would change the surface if drawn.
void drawEverything(ProgramGraphics& graphics) {
    // The last two calls aim at state outside the pixels: the mode would go from 8 to 16 and
    // palette entry 1 would become 0. Callers compare the surface and the palette before and
    // after.
    static const uint8_t tile[] = {0xFF, 0x00, 0xFF};
    graphics.clear();
    graphics.plot(10, 10, 3);
    graphics.drawLine(0, 0, 639, 399, 7);
    graphics.drawLine(5, 5, 50, 40, 6, Box, Patterned, kDotted);
    graphics.drawLine(60, 60, 90, 90, 2, FilledBox, Patterned, 5);
    graphics.drawCircle(300, 200, 50, 30, 4);
    graphics.drawCircle(300, 200, 20, 20, 4, Filled, 0, 0, 0, 0, 1);
    graphics.drawCircle(100, 300, 30, 30, 5, Arc, 130, 300, 100, 270);
    graphics.tilePaint(320, 100, 3, tile, 15);
    graphics.setColours(0, 0, 7, 2);
    graphics.setPaletteEntry(1, 0x000);
}

TEST(GraphicsLayerInit, AfterAFailedInitOrAfterEndDrawingLeavesTheSurfaceUntouched) {
    ProgramGraphics graphics;
    auto& g = platform::machine().graphics;
    // The pattern makes neighbouring pixels differ, so a shape drawn over it, or a clear, would
    // show. Pixel (1, 0) holds 7, which means the 0 read back below does not come from the
    // surface.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) g.pixel[y][x] = static_cast<uint8_t>((x * 7 + y) % 16);
    g.colourMode = 8;
    const uint16_t paletteBefore = g.palette[1];
    std::vector<uint8_t> before(&g.pixel[0][0], &g.pixel[0][0] + W * H);

    // 70000 is more than the work block allows, as the table of init results shows.
    ASSERT_EQ(graphics.init(kPaintWorkSize, 70000), 0);
    drawEverything(graphics);
    EXPECT_EQ(graphics.readPixel(1, 0), 0);  // nothing to read while the routines are not running
    EXPECT_TRUE(std::memcmp(before.data(), &g.pixel[0][0], before.size()) == 0);
    EXPECT_EQ(g.palette[1], paletteBefore);
    EXPECT_EQ(g.colourMode, 8);

    ASSERT_EQ(graphics.init(kPaintWorkSize, 3000), 1);
    graphics.setColours(0, 0, 7, 0);
    // The second snapshot is taken after init and setColours, so that changes made by those two do
    // not count against the drawing after end.
    before.assign(&g.pixel[0][0], &g.pixel[0][0] + W * H);
    const uint16_t paletteNow = g.palette[1];
    graphics.end();
    drawEverything(graphics);
    EXPECT_TRUE(std::memcmp(before.data(), &g.pixel[0][0], before.size()) == 0);
    EXPECT_EQ(g.palette[1], paletteNow);
}

// ---- plot, readPixel, clear ----

TEST_F(GraphicsLayerTest, ReadPixelGivesWhatPlotSet) {
    // Only the low four bits of a colour are kept: 0x13 is read back as 3. Plotting 0 is an
    // ordinary write too.
    struct Case {
        int x, y, colour, read;
    } cases[] = {
        {0, 0, 8, 8}, {639, 399, 15, 15}, {320, 200, 7, 7}, {1, 398, 0x13, 3}, {5, 5, 0, 0},
    };
    for (const Case& c : cases) {
        graphics.plot(c.x, c.y, c.colour);
        EXPECT_EQ(graphics.readPixel(c.x, c.y), c.read) << c.x << "," << c.y;
    }
    // The whole surface is compared, because a missing range check could put the pixel elsewhere.
    // In memory laid out row by row, (640, 0) would fall on (0, 1).
    const Pixels before = lit();
    for (auto [x, y] : {std::pair{-1, 0}, {640, 0}, {0, -1}, {0, 400}, {-100000, 5}}) {
        graphics.plot(x, y, 7);
        EXPECT_EQ(graphics.readPixel(x, y), 0);
    }
    EXPECT_EQ(lit(), before);
    graphics.clear();
    EXPECT_TRUE(lit().empty());
}

// ---- drawLine ----

TEST_F(GraphicsLayerTest, LinesRunEndToEndOnePixelPerStepInEveryDirection) {
    // The slopes come in pairs with their ends swapped, and the last case is a single point.
    struct Case {
        int x1, y1, x2, y2;
    } cases[] = {
        {10, 10, 30, 10}, {30, 12, 10, 12}, {10, 10, 10, 30}, {12, 30, 12, 10}, {10, 10, 30, 17},
        {30, 17, 10, 10}, {10, 10, 17, 30}, {17, 30, 10, 10}, {30, 10, 10, 17}, {10, 30, 17, 10},
        {10, 10, 30, 30}, {30, 10, 10, 30}, {20, 20, 20, 20},
    };
    for (const Case& c : cases) {
        graphics.clear();
        graphics.drawLine(c.x1, c.y1, c.x2, c.y2, 7);
        const Pixels p = lit();
        // The longer side decides the number of steps: from (10, 10) to (30, 17) it is 20, which
        // gives 21 pixels. Together with the connection check this rules out both gaps and doubled
        // pixels at a step.
        const int steps = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        EXPECT_EQ(p.size(), static_cast<size_t>(steps + 1));
        EXPECT_TRUE(p.count({c.x1, c.y1}));
        EXPECT_TRUE(p.count({c.x2, c.y2}));
        EXPECT_TRUE(eightConnected(p));
        // Every pixel stays within half a pixel of the true line.
        for (auto [x, y] : p) {
            const double dx = c.x2 - c.x1, dy = c.y2 - c.y1;
            const double len = std::hypot(dx, dy);
            // A single point has no direction, and the division below would be by zero.
            if (len == 0) continue;
            // The cross product of the line's direction and the pixel's offset, divided by the
            // length, is the distance at right angles to the line.
            const double dist = std::abs((x - c.x1) * dy - (y - c.y1) * dx) / len;
            EXPECT_LE(dist, 0.5 + 1e-9) << x << "," << y;
        }
    }
}

TEST_F(GraphicsLayerTest, PatternIsCountedAlongTheLineFromTheFirstPoint) {
    // Bit 15 belongs to the first point given, not to the leftmost. From 19 to 1 the pattern
    // 0xAAAA therefore lights 19, 17 and so on down to 1, the odd columns. With 0x8000 from x = 2
    // the single bit returns after 16 pixels, at x = 18.
    struct Case {
        int x1, x2, pattern;
        const char* row;  // pixels 0 .. 19 of the row
    } cases[] = {
        {0, 19, 0xAAAA, "7.7.7.7.7.7.7.7.7.7."}, {0, 18, 0xAAAA, "7.7.7.7.7.7.7.7.7.7."},
        {19, 1, 0xAAAA, ".7.7.7.7.7.7.7.7.7.7"},  // from the right end
        {0, 19, 0xF00F, "7777........77777777"},  // bit 15 first, again after 16 pixels
        {2, 19, 0x8000, "..7...............7."}, {0, 19, 0xFFFF, "77777777777777777777"},
        {0, 19, 0x0000, "...................."},
    };
    for (const Case& c : cases) {
        graphics.clear();
        graphics.drawLine(c.x1, 3, c.x2, 3, 7, Line, Patterned, c.pattern);
        EXPECT_EQ(picture(0, 3, 20, 1), std::string(c.row) + "\n") << std::hex << c.pattern;
        // The picture covers twenty pixels of one row only; the count over the surface shows that
        // nothing was lit elsewhere.
        EXPECT_EQ(lit().size(), static_cast<size_t>(std::count(c.row, c.row + 20, '7')));
    }
    // Vertical: the pattern counts downwards from y1 = 2.
    graphics.clear();
    // The two set bits light y = 2 and 3, and the other five of the seven pixels stay clear.
    graphics.drawLine(4, 2, 4, 8, 5, Line, Patterned, 0xC000);
    EXPECT_EQ(picture(4, 0, 1, 10), ".\n.\n5\n5\n.\n.\n.\n.\n.\n.\n");
}

TEST_F(GraphicsLayerTest, BoxesWhoseCornersShareACoordinateAreOneLine) {
    // With y = 3 at both corners the box is the five pixels x = 1..5, of which the dotted pattern
    // lights 1, 3 and 5 from whichever end it starts. A box of one point is one pixel.
    struct Case {
        int x1, y1, x2, y2, style;
        const char* picture;  // the 7 x 7 pixels from (0, 0)
    } cases[] = {
        {1, 3, 5, 3, Patterned, ".......\n.......\n.......\n.7.7.7.\n.......\n.......\n.......\n"},
        {5, 3, 1, 3, Patterned, ".......\n.......\n.......\n.7.7.7.\n.......\n.......\n.......\n"},
        {2, 0, 2, 6, Patterned, "..7....\n.......\n..7....\n.......\n..7....\n.......\n..7....\n"},
        {2, 6, 2, 0, Patterned, "..7....\n.......\n..7....\n.......\n..7....\n.......\n..7....\n"},
        {1, 3, 5, 3, Solid, ".......\n.......\n.......\n.77777.\n.......\n.......\n.......\n"},
        {3, 3, 3, 3, Patterned, ".......\n.......\n.......\n...7...\n.......\n.......\n.......\n"},
    };
    for (const Case& c : cases) {
        graphics.clear();
        graphics.drawLine(c.x1, c.y1, c.x2, c.y2, 7, Box, c.style, kDotted);
        EXPECT_EQ(picture(0, 0, 7, 7), c.picture)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST_F(GraphicsLayerTest, BoxesAndFilledBoxes) {
    // The order of the corners makes no difference. In a filled box the pattern argument serves as
    // the inside colour when the style is Patterned, so pattern 2 gives a border of 7 around an
    // inside of 2. With Solid it is ignored and the inside takes the line's colour, as the case
    // with pattern 3 shows. Shape number 3 draws nothing.
    struct Case {
        int x1, y1, x2, y2, shape, style, pattern;
        const char* picture;  // the 7 x 6 pixels from (0, 0)
    } cases[] = {
        {1, 1, 5, 4, Box, Solid, 0, ".......\n.77777.\n.7...7.\n.7...7.\n.77777.\n.......\n"},
        {5, 4, 1, 1, Box, Solid, 0, ".......\n.77777.\n.7...7.\n.7...7.\n.77777.\n.......\n"},
        {0, 0, 4, 4, Box, Patterned, kDotted,
         "7.7.7..\n.......\n7...7..\n.......\n7.7.7..\n......."
         "\n"},
        {1, 1, 5, 4, FilledBox, Solid, 3, ".......\n.77777.\n.77777.\n.77777.\n.77777.\n.......\n"},
        {5, 1, 1, 4, FilledBox, Patterned, 2,
         ".......\n.77777.\n.72227.\n.72227.\n.77777.\n......."
         "\n"},
        {1, 1, 5, 4, FilledBox, Patterned, 7,
         ".......\n.77777.\n.77777.\n.77777.\n.77777.\n......."
         "\n"},
        {2, 2, 2, 2, FilledBox, Solid, 0, ".......\n.......\n..7....\n.......\n.......\n.......\n"},
        {1, 1, 5, 4, 3, Solid, 0, ".......\n.......\n.......\n.......\n.......\n.......\n"},
    };
    for (const Case& c : cases) {
        graphics.clear();
        graphics.drawLine(c.x1, c.y1, c.x2, c.y2, 7, c.shape, c.style, c.pattern);
        EXPECT_EQ(picture(0, 0, 7, 6), c.picture)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " shape " << c.shape;
    }
}

// ---- clipping ----

struct Shape {
    const char* name;
    // The offset has to reach every coordinate of the shape. One left out would change its form
    // instead of its place, and the comparison with the shifted picture would fail.
    std::function<void(ProgramGraphics& graphics, int dx, int dy)>
        draw;  // the shape moved by (dx, dy)
};

// At offset 0 the coordinates lie between 10 and 65, so moving by (200, 150) puts each shape
// wholly on the surface. A new shape has to keep to this, because the clipping test takes that
// picture as its reference.
const Shape kShapes[] = {
    {"line", [](ProgramGraphics& graphics, int dx,
                int dy) { graphics.drawLine(20 + dx, 30 + dy, 60 + dx, 45 + dy, 7); }},
    {"steep dotted line",
     [](ProgramGraphics& graphics, int dx, int dy) {
         graphics.drawLine(50 + dx, 10 + dy, 35 + dx, 60 + dy, 6, Line, Patterned, 0xCCCC);
     }},
    {"dotted box",
     [](ProgramGraphics& graphics, int dx, int dy) {
         graphics.drawLine(15 + dx, 12 + dy, 55 + dx, 50 + dy, 5, Box, Patterned, kDotted);
     }},
    {"filled box",
     [](ProgramGraphics& graphics, int dx, int dy) {
         graphics.drawLine(15 + dx, 12 + dy, 55 + dx, 50 + dy, 5, FilledBox, Patterned, 3);
     }},
    {"ellipse", [](ProgramGraphics& graphics, int dx,
                   int dy) { graphics.drawCircle(40 + dx, 35 + dy, 25, 18, 4); }},
    {"filled circle",
     [](ProgramGraphics& graphics, int dx, int dy) {
         graphics.drawCircle(40 + dx, 35 + dy, 20, 20, 4, Filled, 0, 0, 0, 0, 2);
     }},
    {"arc",
     [](ProgramGraphics& graphics, int dx, int dy) {
         // The two direction points move along with the centre. They lie east and south of it, so
         // the arc covers three quarters of the circle.
         graphics.drawCircle(40 + dx, 35 + dy, 22, 22, 1, Arc, 62 + dx, 35 + dy, 40 + dx, 57 + dy);
     }},
};

TEST_F(GraphicsLayerTest, ShapesAcrossAnEdgeAreClippedAndNeverWrap) {
    // Offsets that put the shape across each edge and each corner.
    const std::pair<int, int> offsets[] = {
        {-40, 100}, {600, 100}, {300, -30}, {300, 370}, {-40, -30}, {600, 370}, {-30, 360},
    };
    for (const Shape& s : kShapes) {
        graphics.clear();
        s.draw(graphics, 200, 150);
        const Pixels inside = lit();
        for (const auto& [dx, dy] : offsets) {
            graphics.clear();
            s.draw(graphics, dx, dy);
            EXPECT_EQ(lit(), shifted(inside, dx - 200, dy - 150))
                << s.name << " moved by " << dx << "," << dy;
        }
    }
}

TEST_F(GraphicsLayerTest, FarOffEndsAreClippedQuicklyAndKeepThePatternPhase) {
    // 2000000000 is a multiple of 16: x = 0 is pixel k = 2000000000 of the line.
    graphics.drawLine(-2000000000, 5, 2000000000, 5, 7, Line, Patterned, 0x8888);
    for (int x = 0; x < W; ++x) EXPECT_EQ(at(x, 5), x % 4 == 0 ? 7 : 0) << x;
    EXPECT_EQ(lit().size(), static_cast<size_t>(W / 4));
    graphics.clear();
    // On this diagonal x equals y, so the surface's 400 rows hold one pixel each.
    graphics.drawLine(-2000000000, -2000000000, 2000000000, 2000000000, 7);
    for (int i = 0; i < H; ++i) EXPECT_EQ(at(i, i), 7) << i;
    EXPECT_EQ(lit().size(), static_cast<size_t>(H));
    graphics.clear();
    // All four sides lie off the surface, so what is counted here is the inside of the box alone.
    graphics.drawLine(-2000000000, -10, 2000000000, 1000, 7, FilledBox);
    EXPECT_EQ(lit().size(), static_cast<size_t>(W * H));
    graphics.clear();
    // Both shapes miss the surface altogether: the box starts at x = 700, and the surface ends at
    // 639.
    graphics.drawCircle(2000000000, 200, 30, 30, 7, Filled, 0, 0, 0, 0, 7);
    graphics.drawLine(700, -5, 900, 500, 7, Box);
    EXPECT_TRUE(lit().empty());
}

// ---- drawCircle ----

TEST_F(GraphicsLayerTest, EllipseOutlinesAreClosedSymmetricAndTouchTheirExtremes) {
    // The last two cases have one radius of 0 and collapse to a straight line. They have no
    // inside, so the leak and radius checks further down leave them out.
    struct Case {
        int rx, ry;
    } cases[] = {{1, 1}, {3, 3}, {10, 10}, {25, 9}, {7, 30}, {69, 40}, {0, 4}, {5, 0}};
    const int cx = 200, cy = 200;
    for (const Case& c : cases) {
        graphics.clear();
        graphics.drawCircle(cx, cy, c.rx, c.ry, 7);
        const Pixels p = lit();
        SCOPED_TRACE(testing::Message() << c.rx << " x " << c.ry);
        for (auto [x, y] :
             {std::pair{cx + c.rx, cy}, {cx - c.rx, cy}, {cx, cy + c.ry}, {cx, cy - c.ry}})
            EXPECT_TRUE(p.count({x, y})) << x << "," << y;
        EXPECT_TRUE(eightConnected(p));
        for (auto [x, y] : p) {
            // Mirroring about the centre takes x to 2 * cx - x, for example 210 to 190 with cx
            // 200. Both mirror images must be lit as well.
            EXPECT_TRUE(p.count({2 * cx - x, y}) && p.count({x, 2 * cy - y})) << x << "," << y;
            EXPECT_LE(std::abs(x - cx), c.rx);
            EXPECT_LE(std::abs(y - cy), c.ry);
        }
        if (c.rx > 0 && c.ry > 0) {
            // Nothing inside leaks out through the outline.
            const Pixels outside = reach(7, around(cx, cy, c.rx, c.ry));
            EXPECT_FALSE(outside.count({cx, cy}));
            for (auto [x, y] : p) {
                // Dividing by the radii turns the true ellipse into the unit circle. The tolerance
                // is about one pixel of the smaller radius: for 25 by 9 it is 1/9 + 0.01, or
                // roughly 0.12.
                const double r = std::hypot((x - cx) / double(c.rx), (y - cy) / double(c.ry));
                EXPECT_NEAR(r, 1.0, 1.0 / std::min(c.rx, c.ry) + 0.01) << x << "," << y;
            }
        }
    }
    graphics.clear();
    graphics.drawCircle(cx, cy, 0, 0, 7);
    EXPECT_EQ(lit(), (Pixels{{cx, cy}}));
    graphics.clear();
    // Negative radii count by their size, so -10 by -6 has to give the same pixels as 10 by 6.
    graphics.drawCircle(cx, cy, -10, -6, 7);
    const Pixels negative = lit();
    graphics.clear();
    graphics.drawCircle(cx, cy, 10, 6, 7);
    EXPECT_EQ(negative, lit());
}

TEST_F(GraphicsLayerTest, FilledEllipsesAreTheOutlineWithEverythingItEnclosesFilled) {
    struct Case {
        int rx, ry, fill;
    } cases[] = {{2, 2, 3}, {3, 3, 7}, {10, 10, 3}, {25, 9, 1}, {7, 30, 2}, {1, 5, 3}};
    const int cx = 100, cy = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rx << " x " << c.ry << " fill " << c.fill);
        graphics.clear();
        graphics.drawCircle(cx, cy, c.rx, c.ry, 7);
        // The outline is drawn alone first, and the flood around it gives the outside. What
        // belongs to neither must be the filled inside, so the expected picture does not rely on
        // the filling code.
        const Pixels outline = lit();
        const Pixels outside = reach(7, around(cx, cy, c.rx, c.ry));
        graphics.clear();
        graphics.drawCircle(cx, cy, c.rx, c.ry, 7, Filled, 0, 0, 0, 0, c.fill);
        // When the fill has the outline's colour the two can't be told apart by colour, and only
        // the pixel-by-pixel check below applies.
        if (c.fill != 7) {
            EXPECT_EQ(ofColour(7), outline);
        }
        for (int y = cy - c.ry - 1; y <= cy + c.ry + 1; ++y)
            for (int x = cx - c.rx - 1; x <= cx + c.rx + 1; ++x) {
                // The loops go one pixel beyond the radii while the flood area goes two, so each
                // pixel looked at here was open to the flood.
                const int want = outline.count({x, y}) ? 7 : outside.count({x, y}) ? 0 : c.fill;
                EXPECT_EQ(at(x, y), want) << x << "," << y;
            }
    }
}

TEST_F(GraphicsLayerTest, ArcsRunCounterClockwiseOnTheScreenFromStartToEnd) {
    const int cx = 100, cy = 100, r = 20;
    graphics.clear();
    graphics.drawCircle(cx, cy, r, r, 7);
    const Pixels outline = lit();
    // Screen y grows downwards, so (cx, cy - r) is north. Swapping start and end does not give the
    // same arc: east to north is one quarter, north to east the other three.
    struct Case {
        int sx, sy, ex, ey;
        bool upperRight, upperLeft, lowerLeft, lowerRight;  // quarters holding pixels
    } cases[] = {
        {cx + r, cy, cx, cy - r, true, false, false, false},  // east to north: upwards
        {cx, cy - r, cx + r, cy, false, true, true, true},    // north to east: the long way round
        {cx, cy - r, cx - r, cy, false, true, false, false},
        {cx - r, cy, cx, cy + r, false, false, true, false},
        {cx, cy + r, cx + r, cy, false, false, false, true},
        {cx + r, cy, cx - r, cy, true, true, false, false},
        // The end points need only give the directions.
        {cx + 3, cy, cx, cy - 1, true, false, false, false},
    };
    for (const Case& c : cases) {
        graphics.clear();
        graphics.drawCircle(cx, cy, r, r, 7, Arc, c.sx, c.sy, c.ex, c.ey);
        const Pixels p = lit();
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy << " to " << c.ex << "," << c.ey);
        // The ends may reach a pixel past their directions: pixels next to the
        // axes count for no quarter.
        bool ur = false, ul = false, ll = false, lr = false;
        for (auto [x, y] : p) {
            // An arc may use only pixels that the full circle with the same radii lights.
            EXPECT_TRUE(outline.count({x, y})) << x << "," << y;
            ur |= x > cx + 1 && y < cy - 1;
            ul |= x < cx - 1 && y < cy - 1;
            ll |= x < cx - 1 && y > cy + 1;
            lr |= x > cx + 1 && y > cy + 1;
        }
        // An end point on the outline is a pixel of the arc.
        for (auto [x, y] : {std::pair{c.sx, c.sy}, {c.ex, c.ey}}) {
            // This reads as an implication: a point on the outline must be lit, and one off it,
            // such as (cx + 3, cy), asks for nothing.
            EXPECT_TRUE(!outline.count({x, y}) || p.count({x, y})) << x << "," << y;
        }
        EXPECT_EQ(ur, c.upperRight);
        EXPECT_EQ(ul, c.upperLeft);
        EXPECT_EQ(ll, c.lowerLeft);
        EXPECT_EQ(lr, c.lowerRight);
        EXPECT_TRUE(eightConnected(p));
    }
}

// The first arc's end and the second's start may differ by a pixel, as (515, 226) and (514, 226)
// do, and the leaf must still be closed. The flood from outside would find its way in through a
// gap.
TEST_F(GraphicsLayerTest, TwoArcsBetweenTheSamePointsCloseALeaf) {
    struct Arc {
        int cx, cy, rx, ry, sx, sy, ex, ey;
    };
    struct Case {
        Arc first, second;
        int insideX, insideY;
    } cases[] = {
        {{529, 202, 31, 26, 501, 190, 515, 226}, {483, 219, 31, 36, 514, 226, 501, 189}, 508, 208},
        {{549, 212, 34, 32, 543, 244, 580, 227}, {574, 255, 35, 29, 579, 226, 542, 242}, 561, 235},
        {{405, 364, 24, 20, 410, 344, 382, 358}, {387, 338, 26, 19, 384, 357, 412, 344}, 397, 351},
        {{100, 100, 30, 30, 130, 100, 100, 70}, {130, 70, 30, 30, 100, 70, 130, 100}, 115, 85},
    };
    for (const Case& c : cases) {
        graphics.clear();
        // The shape constant is written gl::Arc because the local struct Arc hides the plain name.
        for (const Arc& a : {c.first, c.second})
            graphics.drawCircle(a.cx, a.cy, a.rx, a.ry, 4, gl::Arc, a.sx, a.sy, a.ex, a.ey);
        const Area box{c.insideX - 60, c.insideY - 60, c.insideX + 60, c.insideY + 60};
        const Pixels outside = reach(4, box);
        EXPECT_FALSE(outside.count({c.insideX, c.insideY})) << c.insideX << "," << c.insideY;
        // The inside point must not lie on an arc itself, since the flood would then avoid it and
        // the check above would prove nothing.
        EXPECT_EQ(at(c.insideX, c.insideY), 0);
    }
}

// ---- tilePaint ----

constexpr uint8_t kBlueCheck[] = {0xAA, 0x00, 0x00, 0x55, 0x00, 0x00};

// Three starting points in the same box must give the same picture. A tile row takes three bytes,
// so these six repeat every two rows, and blue falls where x + y is even, wherever the paint
// begins.
TEST_F(GraphicsLayerTest, TileIsAnchoredToTheSurfaceNotToTheStart) {
    struct Case {
        int seedX, seedY;
    } seeds[] = {{5, 5}, {18, 3}, {11, 8}};
    graphics.drawLine(2, 1, 21, 10, 7, Box);
    const Pixels border = lit();
    for (const Case& s : seeds) {
        graphics.clear();
        graphics.drawLine(2, 1, 21, 10, 7, Box);
        graphics.tilePaint(s.seedX, s.seedY, sizeof kBlueCheck, kBlueCheck, 7);
        for (int y = 2; y <= 9; ++y)
            for (int x = 3; x <= 20; ++x)
                EXPECT_EQ(at(x, y), (x + y) % 2 == 0 ? 1 : 0) << x << "," << y;
        EXPECT_EQ(ofColour(7), border);
        // The inside is 18 columns by 8 rows, 144 pixels, and half of them are blue. Counting over
        // the whole surface also shows that no paint got outside the box.
        EXPECT_EQ(lit().size(), border.size() + 8 * 18 / 2);
    }
}

TEST_F(GraphicsLayerTest, TileRowsRepeatDownwardsAndPlanesMakeTheColour) {
    // Three rows: green+blue solid, red on the left four pixels, white on every eighth.
    const uint8_t tile[] = {0xFF, 0x00, 0xFF, 0x00, 0xF0, 0x00, 0x80, 0x80, 0x80, 0x12};
    graphics.drawLine(0, 0, 17, 7, 7, Box);
    graphics.tilePaint(1, 1, sizeof tile, tile, 7);  // the last byte is no whole row and is unused
    EXPECT_EQ(picture(0, 0, 18, 8),
              "777777777777777777\n"
              "7222....2222....27\n"
              "7.......7.......77\n"
              "755555555555555557\n"
              "7222....2222....27\n"
              "7.......7.......77\n"
              "755555555555555557\n"
              "777777777777777777\n");
}

TEST_F(GraphicsLayerTest, PaintStopsAtTheBorderColourAndOnlyThere) {
    // A closed white box holding a red line and a white island, next to an open area.
    graphics.drawLine(10, 10, 40, 30, 7, Box);
    // The red line is not the border colour, so the paint has to cross it and cover it.
    graphics.drawLine(12, 15, 38, 15, 2);
    graphics.drawLine(20, 20, 24, 24, 7, FilledBox);
    const Pixels before = lit();
    const uint8_t solid[] = {0x00, 0x00, 0xFF};  // green
    graphics.tilePaint(30, 25, sizeof solid, solid, 7);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool insideBox = x > 10 && x < 40 && y > 10 && y < 30;
            const bool island = x >= 20 && x <= 24 && y >= 20 && y <= 24;
            // Inside the box the paint replaces everything but the island, the red line included.
            // Outside the box the picture must be as it was.
            const int want = insideBox && !island ? 4 : before.count({x, y}) ? 7 : 0;
            // ASSERT stops at the first wrong pixel; a leak could otherwise report hundreds of
            // thousands of them.
            ASSERT_EQ(at(x, y), want) << x << "," << y;
        }
}

TEST_F(GraphicsLayerTest, PaintNeverLeaksThroughADiagonalGap) {
    // A diagonal wall whose pixels touch only at their corners, and a knot whose
    // first and last points are diagonal neighbours.
    graphics.drawLine(0, 30, 30, 0, 7);
    const uint8_t solid[] = {0xFF, 0x00, 0x00};
    graphics.tilePaint(2, 2, sizeof solid, solid, 7);
    for (auto [x, y] : ofColour(1)) EXPECT_LT(x + y, 30) << x << "," << y;
    EXPECT_EQ(ofColour(1).size(), static_cast<size_t>(30 * 31 / 2));

    graphics.clear();
    // The three lines start at (105, 100) and finish at (104, 101), two pixels that touch only at
    // a corner. The paint has to stay within the knot's extremes, x from 99 to 113 and y from 100
    // to 116.
    graphics.drawLine(105, 100, 99, 116, 7);
    graphics.drawLine(99, 116, 113, 111, 7);
    graphics.drawLine(113, 111, 104, 101, 7);
    graphics.tilePaint(104, 109, sizeof solid, solid, 7);
    const Pixels painted = ofColour(1);
    // Without this the loop below would pass when nothing had been painted.
    EXPECT_FALSE(painted.empty());
    for (auto [x, y] : painted) {
        EXPECT_TRUE(x >= 99 && x <= 113 && y >= 100 && y <= 116) << x << "," << y;
    }
}

TEST_F(GraphicsLayerTest, PaintThatCannotStartPaintsNothing) {
    graphics.drawLine(10, 10, 40, 30, 7, Box);
    const Pixels before = lit();
    const uint8_t solid[] = {0xFF, 0xFF, 0xFF};
    struct Case {
        int x, y, length, border;
    } cases[] = {
        {10, 20, 3, 7},   // on the border colour
        {-1, 20, 3, 7},   // off the surface
        {20, 400, 3, 7},  // off the surface
        {20, 20, 2, 7},   // shorter than one row
        {20, 20, 0, 7},  {20, 20, -3, 7},
    };
    for (const Case& c : cases) {
        // The same three-byte tile is used throughout, so in the last three cases the length alone
        // prevents the painting.
        graphics.tilePaint(c.x, c.y, c.length, solid, c.border);
        EXPECT_EQ(lit(), before) << c.x << "," << c.y << " length " << c.length;
    }
    // Start, length and border would all do here; the missing tile alone has to stop the paint.
    graphics.tilePaint(20, 20, 3, nullptr, 7);
    EXPECT_EQ(lit(), before);
}

TEST_F(GraphicsLayerTest, PaintFillsUpToTheEdgesWithoutWrapping) {
    // The wall splits the surface from top to bottom. Paint that ran past x = 639 into the next
    // row would show up on the left side, which must stay 0.
    graphics.drawLine(320, 0, 320, 399, 7);
    const uint8_t solid[] = {0x00, 0xFF, 0x00};
    graphics.tilePaint(600, 200, sizeof solid, solid, 7);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(at(x, y), x < 320 ? 0 : x == 320 ? 7 : 2) << x << "," << y;
    // The whole surface, with nothing bounding it.
    graphics.clear();
    graphics.tilePaint(0, 0, sizeof solid, solid, 7);
    EXPECT_EQ(ofColour(2).size(), static_cast<size_t>(W * H));
}

// ---- a painter over a small bitmap ----

// One row of text per bitmap row: '.' for colour 0, else the colour's hex digit.
std::string rowsOf(const uint8_t (&bits)[16][16]) {
    std::string out;
    for (const auto& row : bits) {
        // The dot is chosen by the whole byte and the digit by its low four bits, so a stray 0x10
        // would print as 0 and not as a dot.
        for (uint8_t c : row) out += c == 0 ? '.' : "0123456789ABCDEF"[c & 15];
        out += '\n';
    }
    return out;
}

TEST(PainterOnABitmap, DrawsClipsAndFillsWithinItsOwnSize) {
    uint8_t bits[16][16] = {};
    // The painter draws straight into the caller's array, so bits has to outlive it and match the
    // width and height given.
    RasterPainter p(&bits[0][0], 16, 16);
    ASSERT_TRUE(p.ready());
    // This copy of the machine's memory is compared at the end, to show that a painter over a
    // bitmap leaves the screen, palette and mode alone.
    const platform::GraphicsMemory machineBefore = platform::machine().graphics;
    p.drawLine(-8, 0, 30, 0, 7);      // runs off both sides
    p.drawLine(2, 2, 13, 9, 2, Box);  // an outline
    const uint8_t blueCheck[] = {0xAA, 0x00, 0x00, 0x55, 0x00, 0x00};
    // The tile is anchored to the bitmap's own corner: blue falls where x + y is even, as at (3,
    // 3).
    p.tilePaint(5, 5, sizeof blueCheck, blueCheck, 2);  // its inside, checked in blue
    // 0x1C keeps its low four bits, 12, printed as C. Of the diagonal only (12, 12) to (15, 15)
    // lies on the bitmap.
    p.drawLine(12, 12, 40, 40, 0x1C);                   // only the low four bits count
    p.drawCircle(4, 13, 2, 2, 4);                       // one round the corner
    // Without a range check, x = 16 would land at the start of the next row, and the picture shows
    // that place empty.
    p.plot(16, 3, 5);                                   // off the bitmap: nothing
    p.plot(-1, 3, 5);
    EXPECT_EQ(rowsOf(bits),
              "7777777777777777\n"
              "................\n"
              "..222222222222..\n"
              "..21.1.1.1.1.2..\n"
              "..2.1.1.1.1.12..\n"
              "..21.1.1.1.1.2..\n"
              "..2.1.1.1.1.12..\n"
              "..21.1.1.1.1.2..\n"
              "..2.1.1.1.1.12..\n"
              "..222222222222..\n"
              "................\n"
              "...444..........\n"
              "..4...4.....C...\n"
              "..4...4......C..\n"
              "..4...4.......C.\n"
              "...444.........C\n");
    EXPECT_EQ(p.readPixel(13, 13), 12);
    EXPECT_EQ(p.readPixel(16, 0), 0);
    EXPECT_EQ(p.readPixel(0, -1), 0);
    // A bitmap has no palette and no colour mode; the machine's memory is not touched.
    p.setColourMode(2);
    p.setPaletteEntry(1, 0xFFF);
    EXPECT_EQ(std::memcmp(&platform::machine().graphics, &machineBefore, sizeof machineBefore), 0);
    p.clear();
    std::string empty;
    for (int row = 0; row < 16; ++row) empty += "................\n";
    EXPECT_EQ(rowsOf(bits), empty);
}

}  // namespace
