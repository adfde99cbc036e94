#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "data/FileSet.h"
#include "data/FormatReal.h"

using namespace ploxen;

namespace {

struct RealCase {
    double value;
    int width;
    int decimals;
    const char* text;
};

TEST(FormatReal, WritesRightAlignedFixedPoint) {
    const RealCase cases[] = {
        // The worked examples of the formatter.
        {1.0, 8, 4, "  1.0000"},
        {-3.25, 8, 4, " -3.2500"},
        {25.0, 8, 3, "  25.000"},
        {8.4, 3, 1, "8.4"},
        {9.99996, 8, 4, "  10.0000"},  // digits counted before rounding: one column wider
        {654321.0, 8, 4, "654321.0000"},
        {7.0, 0, 0, "7"},
        // Too narrow a width: no blanks, never cut.
        {123456.0, 3, 2, "123456.00"},
        // No decimals: no point, the width filled when the number fits.
        {12.0, 5, 0, "   12"},
        {0.0, 3, 0, "  0"},
        // A negative value below 1 counts one digit and the sign.
        {-0.5, 8, 4, " -0.5000"},
        // Large values are padded by their real number of digits.
        {655360.0, 8, 0, "  655360"},
        {6553600.0, 9, 1, "6553600.0"},
        {99999999999.0, 12, 0, " 99999999999"},
        // Rounding as the standard conversion does it (ties of exact binary values to even).
        {2.5, 3, 0, "  2"},
        {0.125, 5, 2, " 0.12"},
        {1.005, 6, 2, "  1.00"},  // 1.005 is a little below 1.005 as a double
        {-1.99996, 8, 4, " -2.0000"},
        // A negative zero has no sign.
        {-0.0, 6, 2, "  0.00"},
        // Negative widths and decimals count as 0.
        {3.7, -5, -2, "4"},
    };
    for (const RealCase& c : cases) {
        EXPECT_EQ(FormatReal(c.value, c.width, c.decimals), c.text)
            << c.value << " " << c.width << " " << c.decimals;
    }
}

TEST(FormatReal, AgreesWithTheStandardConversionWhenRoundingAddsNoDigit) {
    const std::vector<double> values = {0.0,       1.0,  -1.0,    3.14159, -2.71828, 0.001,
                                        1234.5678, 1e-7, -98.765, 1e15,    42.0};
    for (double v : values) {
        for (int w : {0, 4, 8, 12, 20}) {
            for (int k : {0, 1, 3, 6}) {
                char expected[128];
                std::snprintf(expected, sizeof expected, "%*.*f", w, k, v);
                EXPECT_EQ(FormatReal(v, w, k), expected) << v << " " << w << " " << k;
            }
        }
    }
}

TEST(FormatReal, HandlesExtremeValuesAndDecimals) {
    const std::string huge = FormatReal(1e300, 8, 2);
    EXPECT_EQ(huge.size(), 301u + 3u);
    EXPECT_EQ(huge.substr(0, 1), "1");
    EXPECT_EQ(huge.substr(huge.size() - 3), ".00");

    // Far more decimals than a double has digits: the exact expansion, then zeros.
    char expected[1400];
    std::snprintf(expected, sizeof expected, "%.1300f", 0.1);
    EXPECT_EQ(FormatReal(0.1, 0, 1300), expected);

    // Values that are no number are written as the conversion's word, right-aligned.
    EXPECT_EQ(FormatReal(std::numeric_limits<double>::infinity(), 6, 2), "   inf");
    EXPECT_EQ(FormatReal(-std::numeric_limits<double>::infinity(), 6, 2), "  -inf");
    EXPECT_EQ(FormatReal(std::nan(""), 4, 2), " nan");
}

TEST(FormatReal, BufferFormCutsAtItsCapacityAndTellsTheWholeLength) {
    char small[5];
    EXPECT_EQ(FormatReal(small, sizeof small, 1.0, 8, 4), 8u);
    EXPECT_STREQ(small, "  1.");
    char room[16];
    EXPECT_EQ(FormatReal(room, sizeof room, -3.25, 8, 4), 8u);
    EXPECT_STREQ(room, " -3.2500");
    EXPECT_EQ(FormatReal(nullptr, 0, 654321.0, 8, 4), 11u);
}

struct FormatCase {
    double format;
    int width;
    int decimals;
    const char* text;
};

TEST(DeriveValueFormat, TakesWidthFirstDecimalAndFormatText) {
    const FormatCase cases[] = {
        {8.4, 8, 4, "%8.4f"},
        {10.2, 10, 2, "%10.2f"},
        {6.0, 6, 0, "%6.0f"},
        {8.46, 8, 4, "%8.5f"},  // the two numbers take the first decimal, the text is rounded
        {0.0, 0, 0, "%0.0f"},   // a file without d_format leaves it 0
        {-2.5, -3, 5, "%-2.5f"},
        // Beyond the field of the format text: a plain format it can hold,
        // no wider than keeps a saved pair line readable whole.
        {123456.0, 2046, 0, "%2046.0f"},
        {std::nan(""), 0, 0, "%0.0f"},
        {std::numeric_limits<double>::infinity(), 0, 0, "%0.0f"},
        // So large that ten times it overflows: no decimals, no undefined conversion.
        {1e308, 2046, 0, "%2046.0f"},
        {-1e308, -32768, 0, "%0.0f"},
        {1e307, 2046, 0, "%2046.0f"},
    };
    for (const FormatCase& c : cases) {
        GraphSettings s{};
        s.d_format = c.format;
        DeriveValueFormat(s);
        EXPECT_EQ(s.valueWidth, c.width) << c.format;
        EXPECT_EQ(s.valueDecimals, c.decimals) << c.format;
        EXPECT_STREQ(s.valueFormat, c.text) << c.format;
    }
}

TEST(DeriveValueFormat, EveryWidthAndDecimalWrittenInTheFileComesBack) {
    for (int w = 0; w < 100; ++w) {
        for (int d = 0; d < 10; ++d) {
            GraphSettings s{};
            s.d_format = std::stod(std::to_string(w) + "." + std::to_string(d));
            DeriveValueFormat(s);
            EXPECT_EQ(s.valueWidth, w);
            EXPECT_EQ(s.valueDecimals, d);
        }
    }
}

}  // namespace
