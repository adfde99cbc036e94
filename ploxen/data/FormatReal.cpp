#include "data/FormatReal.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/LineReader.h"

namespace ploxen {

namespace {

// Beyond this many decimals every digit of a double is 0, so the conversion
// stops there and the zeros are added as they are.
constexpr int kExactDecimals = 1100;

// The pieces of one formatted real: blanks, the converted number, trailing zeros.
struct RealText {
    int lead = 0;
    char number[400 + kExactDecimals] = {};
    std::size_t numberLength = 0;
    int zeros = 0;
    std::size_t length() const { return static_cast<std::size_t>(lead) + numberLength + zeros; }
};

void Convert(RealText& t, double value, int width, int decimals) {
    if (width < 0) width = 0;
    if (decimals < 0) decimals = 0;
    if (!std::isfinite(value)) {
        // No digits to count: the text is the conversion's own word, right-aligned.
        const char* word = std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
        t.numberLength = std::strlen(word);
        std::memcpy(t.number, word, t.numberLength);
        t.lead =
            width > static_cast<int>(t.numberLength) ? width - static_cast<int>(t.numberLength) : 0;
        return;
    }
    value += 0.0;  // a negative zero is not negative: no sign for it
    const bool negative = value < 0;
    // The integer digits as they stand before rounding. The C library's
    // conversion gives the same digits as std::to_chars, without its tables
    // of powers of ten (100 KB that every run would map).
    const int digits =
        std::snprintf(t.number, sizeof t.number, "%.0f", std::trunc(std::fabs(value)));
    const long used = digits + (negative ? 1 : 0) + decimals + (decimals > 0 ? 1 : 0);
    t.lead = width > used ? static_cast<int>(width - used) : 0;

    const int exact = decimals < kExactDecimals ? decimals : kExactDecimals;
    const int length = std::snprintf(t.number, sizeof t.number, "%.*f", exact, value);
    t.numberLength = length > 0 && static_cast<std::size_t>(length) < sizeof t.number
                         ? static_cast<std::size_t>(length)
                         : 0;
    t.zeros = decimals - exact;
}

}  // namespace

std::size_t FormatReal(char* out, std::size_t size, double value, int width, int decimals) {
    RealText t;
    Convert(t, value, width, decimals);
    if (size == 0) return t.length();
    std::size_t at = 0;
    const auto put = [&](char c) {
        if (at + 1 < size) out[at++] = c;
    };
    for (int i = 0; i < t.lead; ++i) put(' ');
    for (std::size_t i = 0; i < t.numberLength; ++i) put(t.number[i]);
    for (int i = 0; i < t.zeros; ++i) put('0');
    out[at] = '\0';
    return t.length();
}

std::string FormatReal(double value, int width, int decimals) {
    RealText t;
    Convert(t, value, width, decimals);
    std::string text(static_cast<std::size_t>(t.lead), ' ');
    text.append(t.number, t.numberLength);
    text.append(static_cast<std::size_t>(t.zeros), '0');
    return text;
}

namespace {

int16_t Limited16(double v) {
    if (!(v >= -32768.0)) return -32768;  // NaN too
    if (v > 32767.0) return 32767;
    return static_cast<int16_t>(v);
}

// The widest value a pair line may have: two of them, " , " between them,
// within the bytes of a line the loader reads. The text of any double with
// nine decimals is far shorter, so every pair written loads back.
constexpr int kWidestValue = static_cast<int>((LineReader::kKeptBytes - 3) / 2);

}  // namespace

void DeriveValueFormat(GraphSettings& settings) {
    // A format that is no number at all counts as 0: it must never give the
    // list a format text that is not a plain conversion of one real.
    const double format = std::isfinite(settings.d_format) ? settings.d_format : 0.0;
    const double width = std::floor(format);
    const int16_t wanted = Limited16(width);
    settings.valueWidth = wanted > kWidestValue ? static_cast<int16_t>(kWidestValue) : wanted;
    // Near the largest doubles format * 10 overflows and the difference is
    // NaN: such a format has no decimals.
    const double tenths = std::floor(format * 10.0) - 10.0 * width;
    settings.valueDecimals = !(tenths >= 0) ? 0 : tenths > 9 ? 9 : static_cast<int16_t>(tenths);

    char text[kValueFormatSize];
    const std::size_t length = FormatReal(text, sizeof text, format, 3, 1);
    std::string conversion;
    if (length + 2 < kValueFormatSize) {
        conversion = std::string("%") + text + "f";
    } else {
        // A d_format too wide for the field: a width the field can hold, so
        // the list's format stays a plain one of the same meaning.
        const int w = settings.valueWidth < 0 ? 0 : settings.valueWidth;
        char wide[kValueFormatSize * 4];
        std::snprintf(wide, sizeof wide, "%%%d.%df", w, static_cast<int>(settings.valueDecimals));
        conversion = wide;
    }
    std::memset(settings.valueFormat, 0, kValueFormatSize);
    std::memcpy(settings.valueFormat, conversion.data(), conversion.size());
}

}  // namespace ploxen
