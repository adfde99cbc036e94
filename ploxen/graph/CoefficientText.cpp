#include "graph/CoefficientText.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace ploxen {

namespace {

// Digits with an optional decimal point holding at least one digit, then an
// optional exponent; returns the end of what reads as a number, or p itself.
const char* scanDecimal(const char* p) {
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    const char* digits = q;
    while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
    bool any = q != digits;
    if (*q == '.') {
        const char* fraction = ++q;
        while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
        any = any || q != fraction;
    }
    if (!any) return p;
    if (*q == 'e' || *q == 'E') {
        const char* e = q + 1;
        if (*e == '+' || *e == '-') ++e;
        const char* exponent = e;
        while (std::isdigit(static_cast<unsigned char>(*e))) ++e;
        if (e != exponent) q = e;
    }
    return q;
}

}  // namespace

CoefficientText ConvertCoefficient(const char* text, double& value) {
    if (text[0] == '\0') {
        value = 0;
        return CoefficientText::Number;
    }
    const char* start = text;
    while (*start == ' ' || *start == '\t') ++start;
    const char* end = scanDecimal(start);
    if (end != start && *end == '\0') {
        value = std::strtod(start, nullptr);
        return CoefficientText::Number;
    }
    return std::strchr(text, '?') != nullptr ? CoefficientText::FitRequest
                                             : CoefficientText::Refused;
}

}  // namespace ploxen
