// The vector painter keeps a figure of what it draws: the same operations
// painted into a bitmap and into the figure, the figure rendered by
// rsvg-convert, and the rendering held against the bitmap pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Harness.h"
#include "SvgCheck.h"
#include "graph/Plot.h"
#include "graphics/RasterPainter.h"
#include "graphics/VectorPainter.h"

using namespace ploxen;

namespace {

using graphics::Painter;
using graphics::RasterPainter;
using graphics::VectorPainter;

constexpr int W = 200, H = 120;

// Colours 0-7 the digital ones, 8-15 their dim forms: every number apart.
void testColours(graphics::ColourMap& colours) {
    for (int c = 0; c < 16; ++c) {
        const uint32_t level = c < 8 ? 0xFF : 0x99;
        colours[c] = (c & 2 ? level << 16 : 0) | (c & 4 ? level << 8 : 0) | (c & 1 ? level : 0);
    }
}

struct Bitmap {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(W * H, 0);
    uint8_t at(int x, int y) const { return pixels[y * W + x]; }
};

int brightest(uint32_t c) {
    return std::max({svgcheck::channel(c, 16), svgcheck::channel(c, 8), svgcheck::channel(c, 0)});
}

// Where two colours meet, the smoothed edges of the rendering mix them.
bool besideOtherColour(const Bitmap& b, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < W && py < H && b.at(px, py) != 0 &&
                b.at(px, py) != b.at(x, y))
                return true;
        }
    return false;
}

// Every lit pixel of the bitmap shows in the rendering within one pixel in its
// colour (or, where colours meet, drawn in some colour), and the rendering is
// dark wherever the bitmap is dark a pixel round.
void expectRenderingMatches(const Bitmap& want, const xsession::Picture& got,
                            const graphics::ColourMap& colours) {
    ASSERT_EQ(got.width, W);
    ASSERT_EQ(got.height, H);
    int missing = 0, extra = 0;
    std::string first;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const int c = want.at(x, y);
            if (c != 0 && !svgcheck::shownNear(got, x, y, colours[c]) &&
                !(besideOtherColour(want, x, y) && brightest(got.at(x, y)) >= 64)) {
                if (missing++ == 0)
                    first += "missing colour " + std::to_string(c) + " at " + std::to_string(x) +
                             "," + std::to_string(y) + "; ";
            }
            bool darkAround = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int px = x + dx, py = y + dy;
                    if (px >= 0 && py >= 0 && px < W && py < H && want.at(px, py) != 0)
                        darkAround = false;
                }
            if (darkAround && brightest(got.at(x, y)) >= 112) {
                if (extra++ == 0)
                    first +=
                        "drawn where nothing is at " + std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    EXPECT_EQ(missing, 0) << first;
    EXPECT_EQ(extra, 0) << first;
}

struct Drawing {
    const char* name;
    std::function<void(Painter&)> draw;
};

const uint8_t kBlueCheck[] = {0xAA, 0x00, 0x00, 0x55, 0x00, 0x00};
const uint8_t kSolidRed[] = {0x00, 0xFF, 0x00};

const Drawing kDrawings[] = {
    {"lines in every direction",
     [](Painter& p) {
         for (int k = 0; k < 16; ++k) {
             const int dx = (k % 4 - 2) * 23 + 1, dy = (k / 4 - 2) * 17 + 3;
             p.drawLine(100, 60, 100 + dx, 60 + dy, 1 + k % 7);
         }
         p.drawLine(5, 5, 5, 5, 7);  // one pixel
     }},
    {"lines far off the surface",
     [](Painter& p) {
         p.drawLine(-100000, -5, 100000, 80, 6);
         p.drawLine(30, -1000000000, 31, 1000000000, 5);
         p.drawLine(-50, -50, -10, 300, 7);  // all of it off
     }},
    {"patterned lines",
     [](Painter& p) {
         using graphics::Box;
         using graphics::Patterned;
         p.drawLine(10, 10, 150, 90, 1, Box, Patterned, graphics::kDotted);
         p.drawLine(20, 100, 180, 20, 2, graphics::Line, Patterned, 0xF0F0);
         p.drawLine(170, 5, 185, 115, 3, graphics::Line, Patterned, 0xFF00);
         p.drawLine(-33, 50, 240, 50, 4, graphics::Line, Patterned, 0xC3C3);
         p.drawLine(12, 60, 90, 60, 7, graphics::Line, Patterned, 0);  // draws nothing
     }},
    {"boxes and filled boxes",
     [](Painter& p) {
         using graphics::Patterned;
         p.drawLine(5, 5, 60, 40, 7, graphics::Box);
         p.drawLine(70, 5, 100, 40, 2, graphics::FilledBox);
         p.drawLine(150, 45, 110, 10, 6, graphics::FilledBox, Patterned, 1);
         p.drawLine(10, 60, 90, 60, 5, graphics::FilledBox, Patterned, 3);     // flat
         p.drawLine(180, 90, 260, 160, 4, graphics::FilledBox, Patterned, 9);  // over the edge
         p.drawLine(-20, 70, 30, 110, 3, graphics::Box);
     }},
    {"ellipses",
     [](Painter& p) {
         p.drawCircle(40, 40, 30, 20, 7);
         p.drawCircle(120, 60, 25, 35, 2, graphics::Filled, 0, 0, 0, 0, 5);
         p.drawCircle(190, 110, 40, 30, 6);  // round the corner
         p.drawCircle(60, 100, 4, 4, 3, graphics::Filled, 0, 0, 0, 0, 3);
         p.drawCircle(160, 20, 0, 0, 7);    // a point
         p.drawCircle(100, 100, 20, 0, 1);  // flat
     }},
    {"arcs",
     [](Painter& p) {
         p.drawCircle(60, 60, 31, 26, 4, graphics::Arc, 32, 48, 46, 84);
         p.drawCircle(60, 60, 31, 36, 4, graphics::Arc, 91, 60, 60, 29);
         p.drawCircle(150, 60, 40, 40, 6, graphics::Arc, 100, 30, 110, 80);  // most of a turn
     }},
    {"paints",
     [](Painter& p) {
         p.drawCircle(50, 60, 40, 45, 7);
         p.tilePaint(50, 60, sizeof kBlueCheck, kBlueCheck, 7);
         p.drawLine(110, 10, 190, 110, 7, graphics::Box);
         p.tilePaint(150, 60, sizeof kSolidRed, kSolidRed, 7);
     }},
    {"what is drawn over stays covered",
     [](Painter& p) {
         p.drawLine(20, 20, 180, 100, 7, graphics::FilledBox);
         p.drawLine(40, 40, 160, 80, 0, graphics::FilledBox);
         p.drawCircle(100, 60, 15, 12, 3, graphics::Filled, 0, 0, 0, 0, 0);
         p.drawLine(0, 0, 199, 119, 0);
         p.plot(30, 30, 0);
         p.plot(100, 60, 6);
     }},
    {"a graph",
     [](Painter& p) {
         drawGrid(p, 20, 110, 16, 10, 10, graphics::Blue, graphics::Cyan);
         for (int shape = 0; shape <= 4; ++shape) drawMark(p, 40 + 25 * shape, 50, 6, 3, shape);
         drawMark(p, 60, 80, 2, 2, MarkDisc);
     }},
};

TEST(VectorPainter, TheFigureRendersAsTheRasterPaints) {
    ASSERT_TRUE(svgcheck::haveRenderer()) << "rsvg-convert is needed (tools/setup.sh installs it)";
    graphics::ColourMap colours;
    testColours(colours);
    for (const Drawing& d : kDrawings) {
        SCOPED_TRACE(d.name);
        Bitmap raster, followed;
        RasterPainter alone(raster.pixels.data(), W, H);
        RasterPainter plane(followed.pixels.data(), W, H);
        VectorPainter figure(plane);
        ASSERT_TRUE(figure.ready());
        EXPECT_FALSE(figure.complete()) << "until the first clear";
        figure.clear();
        d.draw(alone);
        d.draw(figure);
        EXPECT_EQ(raster.pixels, followed.pixels) << "the followed plane is painted alike";
        EXPECT_TRUE(figure.complete());
        harness::TempDir dir;
        harness::writeFile(dir.file("figure.svg"), figure.svgDocument(colours));
        const xsession::Picture got =
            svgcheck::render(dir.file("figure.svg"), dir.file("figure.png"), W, H);
        expectRenderingMatches(raster, got, colours);
    }
}

// The figure's SVG, rendered, is the plane's pixels exactly.
void ExpectSvgIsThePlane(const VectorPainter& figure, const Bitmap& bitmap,
                         const graphics::ColourMap& colours) {
    harness::TempDir dir;
    harness::writeFile(dir.file("f.svg"), figure.svgDocument(colours));
    const xsession::Picture got = svgcheck::render(dir.file("f.svg"), dir.file("f.png"), W, H);
    ASSERT_EQ(got.width, W);
    int differ = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) differ += got.at(x, y) != colours[bitmap.at(x, y)];
    EXPECT_EQ(differ, 0) << "the pixels are the plane's, exactly";
}

// What the figure cannot keep leaves it incomplete: it is then written as the
// plane's pixels, which render exactly; a clear starts a complete figure again.
TEST(VectorPainter, PastWhatTheFigureKeepsItIsThePlanesPixelsUntilTheNextClear) {
    ASSERT_TRUE(svgcheck::haveRenderer());
    graphics::ColourMap colours;
    testColours(colours);
    uint8_t tall[3 * (VectorPainter::kMaxTileRows + 1)] = {};
    for (size_t i = 0; i < sizeof tall; i += 3) tall[i] = static_cast<uint8_t>(0x81 << (i % 2));
    struct Case {
        const char* name;
        size_t capacity;
        // Drawn on the plane alone, before the figure follows it; nullptr: the
        // figure starts from a clear.
        std::function<void(RasterPainter&)> before;
        std::function<void(Painter&)> draw;
    } const cases[] = {
        {"more operations than the capacity", 3, nullptr,
         [](Painter& p) {
             for (int k = 0; k < 6; ++k) p.drawLine(10 + 20 * k, 10, 30 + 20 * k, 100, 1 + k);
         }},
        {"a tile of more rows than an element holds", 100, nullptr,
         [&](Painter& p) {
             p.drawLine(10, 10, 120, 100, 7, graphics::Box);
             p.tilePaint(50, 50, sizeof tall, tall, 7);
         }},
        {"a plane drawn on before the figure's first clear", 100,
         [](RasterPainter& p) { p.drawLine(0, 0, 199, 119, 5); },
         [](Painter& p) { p.drawCircle(100, 60, 30, 30, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bitmap;
        RasterPainter plane(bitmap.pixels.data(), W, H);
        if (c.before) c.before(plane);
        VectorPainter figure(plane, c.capacity);
        if (!c.before) figure.clear();
        c.draw(figure);
        EXPECT_FALSE(figure.complete());
        EXPECT_LE(figure.size(), c.capacity);
        ExpectSvgIsThePlane(figure, bitmap, colours);

        figure.clear();
        EXPECT_TRUE(figure.complete());
        EXPECT_EQ(figure.size(), 0u);
        EXPECT_TRUE(std::all_of(bitmap.pixels.begin(), bitmap.pixels.end(),
                                [](uint8_t p) { return p == 0; }));
        figure.drawLine(5, 5, 50, 50, 7);
        EXPECT_TRUE(figure.complete());
        EXPECT_EQ(figure.size(), 1u);
    }
}

// The figure is kept only while its flag (the hard copy's hint) is on; what is
// drawn while it is off, or before the next clear once it comes on, is the
// plane's pixels in the SVG, so a copy is still exactly the screen.
TEST(VectorPainter, KeepsNothingWhileItsFlagIsOffAndIsWholeFromTheClearAfterIt) {
    ASSERT_TRUE(svgcheck::haveRenderer());
    graphics::ColourMap colours;
    testColours(colours);
    Bitmap bitmap;
    RasterPainter plane(bitmap.pixels.data(), W, H);
    VectorPainter figure(plane, 100);
    bool hint = false;
    figure.recordWhile(&hint);
    figure.clear();
    figure.drawLine(10, 10, 150, 100, 3);
    EXPECT_FALSE(figure.complete());
    EXPECT_EQ(figure.size(), 0u) << "nothing kept while the flag is off";

    hint = true;
    figure.drawCircle(100, 60, 30, 20, 6);
    EXPECT_FALSE(figure.complete()) << "the line before it is not in the figure";
    ExpectSvgIsThePlane(figure, bitmap, colours);

    figure.clear();
    figure.drawLine(5, 5, 50, 50, 7);
    EXPECT_TRUE(figure.complete());
    EXPECT_EQ(figure.size(), 1u);
}

// The figure's colours are the memory's as the display shows them now: the
// palette in the 16-colour mode, the digital colour of the low three bits in
// the 8-colour mode.
TEST(VectorPainter, ColoursFollowTheColourModeAndThePalette) {
    platform::GraphicsMemory memory;
    RasterPainter plane(memory);
    VectorPainter figure(plane);
    figure.clear();
    figure.setColourMode(2);
    figure.setPaletteEntry(9, 0x5A3);  // green 5, red A, blue 3
    graphics::ColourMap colours;
    graphics::ColoursOf(memory, colours);
    EXPECT_EQ(colours[9], 0xAA5533u);
    figure.drawLine(1, 1, 50, 1, 9);
    EXPECT_NE(figure.svgDocument(colours).find("stroke=\"#AA5533\""), std::string::npos);
    figure.setColourMode(0);
    graphics::ColoursOf(memory, colours);
    EXPECT_EQ(colours[9], 0x0000FFu);
    EXPECT_NE(figure.svgDocument(colours).find("stroke=\"#0000FF\""), std::string::npos);
}

}  // namespace
