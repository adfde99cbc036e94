// The title picture: its paints stay inside the balloons and knots, its leaves
// are closed, and its parts lie where they belong.
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <utility>
#include <vector>

#include "graph/TitlePicture.h"
#include "graphics/GraphicsLayer.h"
#include "platform/machine/Machine.h"

using namespace ploxen;

namespace {

namespace gl = graphics;
constexpr int W = platform::kGraphicsWidth;
constexpr int H = platform::kGraphicsHeight;

using Pixels = std::set<std::pair<int, int>>;

uint8_t at(int x, int y) { return platform::machine().graphics.pixel[y][x]; }

struct Box {
    int left, top, right, bottom;
    bool holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Pixels reachable from (x, y) through left, right, upper and lower neighbours
// without crossing the wall colour or leaving the box.
Pixels reach(int x, int y, int wall, Box box = {0, 0, W - 1, H - 1}) {
    Pixels seen;
    std::vector<std::pair<int, int>> todo{{x, y}};
    while (!todo.empty()) {
        auto [px, py] = todo.back();
        todo.pop_back();
        if (!box.holds(px, py) || at(px, py) == wall || !seen.insert({px, py}).second) continue;
        todo.push_back({px + 1, py});
        todo.push_back({px - 1, py});
        todo.push_back({px, py + 1});
        todo.push_back({px, py - 1});
    }
    return seen;
}

Pixels lineAlone(graphics::ProgramGraphics& graphics, int x1, int y1, int x2, int y2) {
    const platform::GraphicsMemory kept = platform::machine().graphics;
    graphics.clear();
    graphics.drawLine(x1, y1, x2, y2, 7);
    Pixels p;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (at(x, y)) p.insert({x, y});
    platform::machine().graphics = kept;
    return p;
}

class TitlePictureTest : public ::testing::Test {
  protected:
    gl::ProgramGraphics graphics;

    void SetUp() override {
        ASSERT_EQ(graphics.init(gl::kFarMemory | gl::kPaintWorkSize, 3000), 1);
        graphics.setColours(0, 0, 7, 0);
        graphics.clear();
        drawTitlePicture(graphics.painter());
    }
    void TearDown() override { graphics.end(); }
};

// The four paints: where each starts, the outline it lies in, and its colour.
struct Fill {
    const char* name;
    int x, y;
    Box outline;
    int colour;
} const kFills[] = {
    {"left balloon", 94, 213, {12, 143, 110, 269}, gl::Blue},
    {"left knot", 77, 278, {70, 268, 84, 290}, gl::Blue},
    {"right balloon", 502, 176, {445, 91, 525, 229}, gl::Red},
    {"right knot", 487, 238, {479, 229, 493, 245}, gl::Red},
};

TEST_F(TitlePictureTest, EachPaintFillsItsOutlineWithTheCheck) {
    for (const Fill& f : kFills) {
        const Pixels region = reach(f.x, f.y, gl::White);
        EXPECT_GT(region.size(), 20u) << f.name;
        for (auto [x, y] : region) {
            ASSERT_TRUE(f.outline.holds(x, y)) << f.name << " leaks at " << x << "," << y;
            // The check is anchored to the surface: the colour where x + y is even.
            EXPECT_EQ(at(x, y), (x + y) % 2 == 0 ? f.colour : 0) << f.name << " " << x << "," << y;
        }
    }
}

TEST_F(TitlePictureTest, PaintColoursNeverShowOutsideTheOutlines) {
    // Everything reachable from the corner without crossing white is outside
    // the balloons and knots; there the only blue is the little graph's.
    const Box graph{250, 240, 390, 380};
    const Pixels outside = reach(0, 0, gl::White);
    EXPECT_GT(outside.size(), static_cast<size_t>(W * H / 2));
    for (auto [x, y] : outside) {
        ASSERT_NE(at(x, y), gl::Red) << x << "," << y;
        if (at(x, y) == gl::Blue) {
            ASSERT_TRUE(graph.holds(x, y)) << x << "," << y;
        }
    }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (at(x, y) != gl::Red && at(x, y) != gl::Blue) continue;
            bool placed = graph.holds(x, y) && at(x, y) == gl::Blue;
            for (const Fill& f : kFills) placed |= f.outline.holds(x, y) && at(x, y) == f.colour;
            ASSERT_TRUE(placed) << x << "," << y;
        }
}

TEST_F(TitlePictureTest, LeavesAreClosed) {
    // Two points of each leaf, one either side of its vein. The first leaf lies
    // under the right balloon's paint and is left out.
    const std::pair<int, int> leafInsides[][2] = {
        {{563, 237}, {561, 233}}, {{548, 267}, {551, 264}}, {{589, 312}, {586, 308}},
        {{532, 293}, {536, 291}}, {{558, 348}, {562, 346}}, {{421, 215}, {424, 214}},
        {{412, 241}, {415, 244}}, {{401, 328}, {405, 326}}, {{398, 352}, {397, 348}},
        {{418, 357}, {421, 356}},
    };
    for (const auto& leaf : leafInsides) {
        for (auto [x, y] : leaf) {
            ASSERT_NE(at(x, y), gl::Green) << x << "," << y;
            const Box around{x - 40, y - 40, x + 40, y + 40};
            const Pixels inside = reach(x, y, gl::Green, around);
            EXPECT_LT(inside.size(), 400u) << x << "," << y;
            for (auto [px, py] : inside) {
                ASSERT_TRUE(px > around.left && px < around.right && py > around.top &&
                            py < around.bottom)
                    << "the leaf around " << x << "," << y << " is open at " << px << "," << py;
            }
        }
    }
}

TEST_F(TitlePictureTest, GraphStemsAndStringsArePlaced) {
    EXPECT_EQ(at(250, 380), gl::Blue);
    EXPECT_EQ(at(390, 240), gl::Blue);
    for (auto [x, y] : {std::pair{264, 364}, {320, 309}, {362, 271}}) EXPECT_EQ(at(x, y), gl::Blue);
    EXPECT_EQ(at(481, 381), gl::Yellow);
    EXPECT_EQ(at(550, 324), gl::Yellow);
    // The strings run off the bottom and are drawn over the stems they cross.
    const Pixels rightString = lineAlone(graphics, 483, 245, 434, 412);
    Pixels stems;
    for (const auto& s :
         {lineAlone(graphics, 428, 230, 481, 381), lineAlone(graphics, 437, 228, 488, 378),
          lineAlone(graphics, 446, 225, 496, 376), lineAlone(graphics, 454, 222, 505, 375),
          lineAlone(graphics, 462, 218, 515, 376)})
        stems.insert(s.begin(), s.end());
    int onStems = 0;
    bool reachesBottom = false;
    for (auto [x, y] : rightString) {
        EXPECT_EQ(at(x, y), gl::White) << x << "," << y;
        onStems += stems.count({x, y}) > 0;
        reachesBottom |= y == H - 1;
    }
    EXPECT_GT(onStems, 0);
    EXPECT_TRUE(reachesBottom);
    for (auto [x, y] : lineAlone(graphics, 78, 284, 127, 400))
        EXPECT_EQ(at(x, y), gl::White) << x << "," << y;
}

}  // namespace

namespace {

// The paint as it is described, a pixel at a time: every pixel not of the
// border colour that the start reaches through left, right, upper and lower
// neighbours takes the colour of its tile bit.
void referencePaint(int x, int y, std::span<const uint8_t> tile, int border) {
    auto& plane = platform::machine().graphics.pixel;
    const int rows = static_cast<int>(tile.size()) / 3;
    if (rows <= 0 || x < 0 || x >= W || y < 0 || y >= H || plane[y][x] == (border & 0x0F)) return;
    for (auto [px, py] : reach(x, y, border & 0x0F)) {
        const uint8_t* row = tile.data() + (py % rows) * 3;
        int colour = 0;
        for (int p = 0; p < 3; ++p) colour |= ((row[p] >> (7 - px % 8)) & 1) << p;
        plane[py][px] = static_cast<uint8_t>(colour);
    }
}

}  // namespace

// The graphics layer's paint, which finds its region a run at a time, reaches
// exactly the pixels of the paint as described and gives them the same
// colours, whatever the plane holds: the empty plane, the picture itself,
// rings and mazes of the border colour, noise, a tile holding the border
// colour, starts on the border and at the edges.
TEST(TitlePicturePaint, TheLayersPaintPaintsWhatThePaintAsDescribedPaints) {
    gl::ProgramGraphics graphics;
    ASSERT_EQ(graphics.init(gl::kFarMemory | gl::kPaintWorkSize, 3000), 1);
    auto& plane = platform::machine().graphics.pixel;
    const uint8_t check[] = {0xAA, 0x00, 0x00, 0x55, 0x00, 0x00};
    const uint8_t allPlanes[] = {0xF0, 0xFF, 0xCC, 0x0F, 0x33, 0xFF, 0x81, 0x42, 0x24};
    const uint8_t shortTile[] = {0xFF, 0xFF};
    struct Case {
        const char* name;
        void (*draw)(gl::ProgramGraphics& graphics);
        int x, y, border;
        std::span<const uint8_t> tile;
    } cases[] = {
        {"empty plane", [](gl::ProgramGraphics&) {}, 320, 200, 7, check},
        {"the picture, left balloon",
         [](gl::ProgramGraphics& graphics) { drawTitlePicture(graphics.painter()); }, 94, 213, 7,
         check},
        {"the picture, outside",
         [](gl::ProgramGraphics& graphics) { drawTitlePicture(graphics.painter()); }, 5, 5, 7,
         allPlanes},
        {"rings",
         [](gl::ProgramGraphics& graphics) {
             for (int r = 10; r < 200; r += 7) graphics.drawCircle(320, 200, r, r * 2 / 3, 7);
         },
         333, 200, 7, check},
        {"maze",
         [](gl::ProgramGraphics& graphics) {
             for (int x = 0; x < W; x += 9)
                 graphics.drawLine(x, (x * 7) % H, x, H - 1 - (x * 3) % H, 5);
             for (int y = 0; y < H; y += 11) graphics.drawLine((y * 5) % W, y, W - 1, y, 5);
         },
         4, 4, 5, allPlanes},
        {"noise",
         [](gl::ProgramGraphics& graphics) {
             unsigned v = 12345;
             for (int y = 0; y < H; ++y)
                 for (int x = 0; x < W; ++x) {
                     v = v * 1103515245u + 12345u;
                     graphics.plot(x, y, (v >> 16) % 3 == 0 ? 7 : (v >> 20) % 8);
                 }
         },
         300, 100, 7, allPlanes},
        {"a start on the border", [](gl::ProgramGraphics& graphics) { graphics.plot(10, 10, 7); },
         10, 10, 7, check},
        {"corner", [](gl::ProgramGraphics& graphics) { drawTitlePicture(graphics.painter()); }, 639,
         399, 7, check},
        {"a tile shorter than a row", [](gl::ProgramGraphics&) {}, 1, 1, 7, shortTile},
        {"a start off the plane", [](gl::ProgramGraphics&) {}, 640, 0, 7, check},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graphics.clear();
        c.draw(graphics);
        const platform::GraphicsMemory start = platform::machine().graphics;
        graphics.tilePaint(c.x, c.y, static_cast<int>(c.tile.size()), c.tile.data(), c.border);
        const platform::GraphicsMemory want = platform::machine().graphics;
        platform::machine().graphics = start;
        referencePaint(c.x, c.y, c.tile, c.border);
        int differ = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) differ += plane[y][x] != want.pixel[y][x];
        EXPECT_EQ(differ, 0);
    }
    graphics.end();
}
