/*
 * Reads a number from the start of a text and ignores what follows it; there is no error result,
 * so text without digits gives 0. The real is delimited here and converted by the C library, while
 * the integer is computed digit by digit.
 */
#include "data/NumberText.h"

#include <locale.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>

namespace ploxen {

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

double ConvertReal(const char* text) {
    const char* p = text;
    while (IsBlank(*p)) ++p;
    const char* const start = p;
    if (*p == '+' || *p == '-') ++p;
    int digits = 0;
    while (IsDigit(*p)) ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) ++p, ++digits;
    }
    if (digits == 0) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        // An exponent counts only with a digit: "2e+" is read as 2.
        if (IsDigit(*q)) {
            while (IsDigit(*q)) ++q;
            p = q;
        }
    }
    // Only the text that fits goes to the conversion: strtod alone would also
    // take hexadecimal numbers and the words inf and nan.
    const std::string number(start, p);
    const double value = strtod_l(number.c_str(), nullptr, CLocale());
    if (std::isinf(value)) return value < 0 ? -DBL_MAX : DBL_MAX;
    return value;
}

int16_t ConvertInteger(const char* text) {
    const char* p = text;
    while (IsBlank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Masking at each step keeps the low 16 bits and holds the product far below 32-bit overflow:
    // "70000" gives 4464.
    uint32_t value = 0;
    while (IsDigit(*p)) value = (value * 10 + static_cast<uint32_t>(*p++ - '0')) & 0xFFFF;
    // The mask brings 0x10000 back to 0 for "-0".
    if (negative) value = (0x10000 - value) & 0xFFFF;
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

}  // namespace ploxen
