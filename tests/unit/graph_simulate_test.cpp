// The coefficient texts of the simulation and the curve's limits: a curve
// never leaves its plot rectangle, whatever the settings and coefficients, and
// a plot without scale gets no curve at all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "data/FileSet.h"
#include "graph/CoefficientText.h"
#include "graph/Laws.h"
#include "graph/Plot.h"
#include "graphics/GraphicsLayer.h"
#include "platform/machine/Machine.h"

using namespace ploxen;

namespace {

namespace gl = graphics;

// Leading blanks are skipped but trailing ones are not, so "  -2" is a number while "1.5 " is
// refused. The empty text counts as the number 0, yet blanks alone do not. A question mark makes a
// fit request even after a number or before other characters.
TEST(CoefficientText, ReadsNumbersFitRequestsAndRefusals) {
    struct Case {
        const char* text;
        CoefficientText read;
        double value;  // for numbers
    };
    const std::vector<Case> cases = {
        {"", CoefficientText::Number, 0},         {"1.5", CoefficientText::Number, 1.5},
        {"  -2", CoefficientText::Number, -2},    {"+.25", CoefficientText::Number, 0.25},
        {"3.", CoefficientText::Number, 3},       {"-1.5e2", CoefficientText::Number, -150},
        {"2E-1", CoefficientText::Number, 0.2},   {"?", CoefficientText::FitRequest, 0},
        {"1.5?", CoefficientText::FitRequest, 0}, {" ?x", CoefficientText::FitRequest, 0},
        {"1.5 ", CoefficientText::Refused, 0},    {"   ", CoefficientText::Refused, 0},
        {"abc", CoefficientText::Refused, 0},     {".", CoefficientText::Refused, 0},
        {"-", CoefficientText::Refused, 0},       {"1e", CoefficientText::Refused, 0},
        {"1e+", CoefficientText::Refused, 0},     {"1,5", CoefficientText::Refused, 0},
        {"0x10", CoefficientText::Refused, 0},    {"inf", CoefficientText::Refused, 0},
        {"nan", CoefficientText::Refused, 0},     {"--1", CoefficientText::Refused, 0},
    };
    for (const Case& c : cases) {
        // The start value 99 occurs in no case, so a conversion that reports a number without
        // storing it fails, even where 0 is expected.
        double value = 99;
        EXPECT_EQ(ConvertCoefficient(c.text, value), c.read) << '"' << c.text << '"';
        if (c.read == CoefficientText::Number) {
            EXPECT_DOUBLE_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

// Zeroing the whole struct gives the fields not set below a known value. The four pixel arguments
// are narrowed to int16_t, so callers must keep them within -32768..32767.
GraphSettings frame(int sx, int sy, int xdot, int ydot, double gxmax, double gymax) {
    GraphSettings s;
    std::memset(&s, 0, sizeof s);
    s.sx = static_cast<int16_t>(sx);
    s.sy = static_cast<int16_t>(sy);
    s.xdot = static_cast<int16_t>(xdot);
    s.ydot = static_cast<int16_t>(ydot);
    s.gxmax = gxmax;
    s.gymax = gymax;
    s.grfcolor = 2;
    return s;
}

class Curve : public ::testing::Test {
  protected:
    gl::ProgramGraphics graphics;

    void SetUp() override {
        ASSERT_EQ(graphics.init(gl::kFarMemory | gl::kPaintWorkSize, 3000), 1);
        graphics.clear();
    }
    void TearDown() override { graphics.end(); }

    int litPixels() const {
        int n = 0;
        for (int y = 0; y < platform::kGraphicsHeight; ++y)
            for (int x = 0; x < platform::kGraphicsWidth; ++x)
                if (graphics.readPixel(x, y) != 0) ++n;
        return n;
    }
    // Every lit pixel within sx..sx+xdot and sy-ydot..sy, edges included.
    bool insideFrame(const GraphSettings& s) const {
        // The sums are done in int, so 600 + 32767 does not overflow. With a negative extent no x
        // or y can lie inside: for sx 100 and xdot -320 the right edge is -220, and a single lit
        // pixel makes the result false.
        for (int y = 0; y < platform::kGraphicsHeight; ++y)
            for (int x = 0; x < platform::kGraphicsWidth; ++x)
                if (graphics.readPixel(x, y) != 0 &&
                    (x < s.sx || x > s.sx + s.xdot || y < s.sy - s.ydot || y > s.sy))
                    return false;
        return true;
    }
};

TEST_F(Curve, WithoutScaleNothingIsDrawn) {
    // One missing quantity per frame: no x scale, no y scale, no width. Each alone has to be
    // enough for the refusal.
    const std::vector<GraphSettings> frames = {
        frame(100, 340, 320, 320, 0, 25),
        frame(100, 340, 320, 320, 25, 0),
        frame(100, 340, 0, 320, 25, 25),
    };
    for (const GraphSettings& s : frames) {
        for (const Law& law : Laws()) {
            EXPECT_FALSE(drawCurve(graphics.painter(), s, law, 1, 1)) << "law " << law.number;
        }
    }
    // Nothing is cleared between the calls, so one look at the end finds a pixel left by any of
    // them.
    EXPECT_EQ(litPixels(), 0);
}

TEST_F(Curve, NeverLeavesThePlotWhateverTheValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The seventh frame has its right edge at -32768 + 32767 = -1, left of the screen, so it must
    // stay blank. The others turn a scale or an extent negative, or push the scales to the ends of
    // the double range.
    const std::vector<GraphSettings> frames = {
        frame(100, 340, 320, 320, 25, 25),
        frame(100, 340, 320, 320, -25, 25),
        frame(100, 340, 320, 320, 25, -25),
        frame(100, 340, -320, 320, 25, 25),
        frame(100, 340, 320, -320, 25, 25),
        frame(600, 380, 32767, 32767, 1e-300, 1e-300),
        frame(-32768, 32767, 32767, 32767, 1e300, 1e300),
        frame(10, 390, 500, 300, 1e308, 1e-308),
    };
    const std::vector<std::pair<double, double>> coefficients = {
        {1, 0},   {-1, 5},  {0, 0},   {1e300, -1e300},  {-1e300, 1e300},
        {inf, 0}, {nan, 1}, {1, nan}, {1e-300, 1e-300},
    };
    for (const GraphSettings& s : frames) {
        for (auto [a, b] : coefficients) {
            for (const Law& law : Laws()) {
                // Clearing for each combination ties a stray pixel to the law and values named in
                // the message.
                graphics.clear();
                // True is expected even for NaN coefficients and for frames off the screen: the
                // result does not tell whether a pixel was lit.
                EXPECT_TRUE(drawCurve(graphics.painter(), s, law, a, b));
                EXPECT_TRUE(insideFrame(s)) << "law " << law.number << " a " << a << " b " << b
                                            << " sx " << s.sx << " xdot " << s.xdot;
            }
        }
    }
}

}  // namespace
