#include "graph/Laws.h"

#include <cmath>
#include <limits>

#include "data/FileSet.h"

namespace ploxen {

namespace {

// A quotient that is only worth having when both sides are numbers and the
// divisor is not zero: sums that left the range of a double say nothing.
bool quotient(double numerator, double denominator, double& result) {
    if (!std::isfinite(numerator) || !std::isfinite(denominator) || denominator == 0) return false;
    result = numerator / denominator;
    return std::isfinite(result);
}

bool anyXZero(const DataTable& t, int n) {
    for (int i = 0; i < n; ++i)
        if (t.x[i] == 0) return true;
    return false;
}

// Every x alike: the line's slope is then undefined, however the rounding of
// the sums happens to come out.
bool allXAlike(const DataTable& t, int n) {
    for (int i = 1; i < n; ++i)
        if (t.x[i] != t.x[0]) return false;
    return true;
}

bool fitProportional(const DataTable& t, int n, FitResult& r) {
    double sxy = 0, sxx = 0;
    for (int i = 0; i < n; ++i) {
        sxy += t.x[i] * t.y[i];
        sxx += t.x[i] * t.x[i];
    }
    return quotient(sxy, sxx, r.a);
}

bool fitInverse(const DataTable& t, int n, FitResult& r) {
    if (anyXZero(t, n)) return false;
    double syx = 0, sinv = 0;
    for (int i = 0; i < n; ++i) {
        syx += t.y[i] / t.x[i];
        sinv += 1 / (t.x[i] * t.x[i]);
    }
    return quotient(syx, sinv, r.a);
}

// y = a x + b by least squares, centred on the means first: the sums of
// squares about the means keep every digit of the spread however far x lies
// from 0 (x of 1e9 with a spread of 10 still gives a and b to the last shown
// digit), where sums about 0 would cancel away. Long double carries the
// guard digits for b, which is the mean of y less a times the mean of x.
bool fitLinear(const DataTable& t, int n, FitResult& r) {
    if (allXAlike(t, n)) return false;
    long double mx = 0, my = 0;
    for (int i = 0; i < n; ++i) {
        mx += t.x[i];
        my += t.y[i];
    }
    mx /= n;
    my /= n;
    long double sxx = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        const long double dx = t.x[i] - mx;
        sxx += dx * dx;
        sxy += dx * (t.y[i] - my);
    }
    if (!std::isfinite(sxx) || !std::isfinite(sxy) || sxx == 0) return false;
    const long double a = sxy / sxx;
    const long double b = my - a * mx;
    // Beyond the largest double the narrowing is undefined: no fit then.
    constexpr long double kLargest = std::numeric_limits<double>::max();
    if (!(std::fabs(a) <= kLargest) || !(std::fabs(b) <= kLargest)) return false;
    r.a = static_cast<double>(a);
    r.b = static_cast<double>(b);
    return true;
}

bool fitParabola(const DataTable& t, int n, FitResult& r) {
    double sx2y = 0, sx4 = 0;
    for (int i = 0; i < n; ++i) {
        const double xx = t.x[i] * t.x[i];
        sx2y += xx * t.y[i];
        sx4 += xx * xx;
    }
    return quotient(sx2y, sx4, r.a);
}

double proportionalHeight(double a, double, double x, double ydot, double gymax) {
    return ydot * (a * x) / gymax;
}
double inverseHeight(double a, double, double x, double ydot, double gymax) {
    return (a / gymax / x) * ydot;
}
double linearHeight(double a, double b, double x, double ydot, double gymax) {
    return ydot * (a * x + b) / gymax;
}
double parabolaHeight(double a, double, double x, double ydot, double gymax) {
    return ydot * ((a * x) * x) / gymax;
}

// "　" is the full-width blank; the menu texts are padded so that every item
// fills the bar alike.
const Law kLaws[] = {
    {FitProportional, "ｙ＝ａ × ｘ      ", "ｙ＝ａ×ｘ", 1, "ｙ＝ａ×ｘ    ....ａ [#.###]->", nullptr,
     nullptr, fitProportional, proportionalHeight, false, false},
    {FitInverse, "ｙ＝ａ ÷ ｘ      ", "ｙ＝ａ÷ｘ", 1, "ｙ＝ａ÷ｘ    ....ａ [#.###]->", nullptr,
     nullptr, fitInverse, inverseHeight, true, true},
    {FitLinear, "ｙ＝ａ × ｘ ＋ ｂ", "ｙ＝ａ×ｘ＋ｂ", 2, "ｙ＝ａ×ｘ＋%5.2f ....ａ [#.###]->",
     "ｙ＝ａ×ｘ＋ｂ....ｂ [##.##]->", " ｂ=%5.3f", fitLinear, linearHeight, false, true},
    {FitParabola, "ｙ＝ａ × ｘ2     ", "ｙ＝ａ×ｘ2", 1, "ｙ＝ａ×ｘ2....ａ [#.###]->", nullptr,
     nullptr, fitParabola, parabolaHeight, false, false},
};
static_assert(std::size(kLaws) == kLawCount, "kLawCount counts the table");

}  // namespace

std::span<const Law> Laws() { return kLaws; }

const Law* FindLaw(int number) {
    for (const Law& law : kLaws)
        if (law.number == number) return &law;
    return nullptr;
}

}  // namespace ploxen
