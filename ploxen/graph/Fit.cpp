#include "graph/Fit.h"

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

// y = a x + b by least squares, centred on the means first: the sums of
// squares about the means keep every digit of the spread however far x lies
// from 0 (x of 1e9 with a spread of 10 still gives a and b to the last shown
// digit), where sums about 0 would cancel away. Long double carries the
// guard digits for b, which is the mean of y less a times the mean of x.
bool fitLine(const DataTable& t, int n, FitResult& r) {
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

}  // namespace

FitResult fitCoefficients(int law, const DataTable& table) {
    const int n = PairsInUse(table);
    FitResult r;
    if (n == 0) return r;
    bool ok = false;
    switch (law) {
        case FitProportional: {
            double sxy = 0, sxx = 0;
            for (int i = 0; i < n; ++i) {
                sxy += table.x[i] * table.y[i];
                sxx += table.x[i] * table.x[i];
            }
            ok = quotient(sxy, sxx, r.a);
            break;
        }
        case FitInverse: {
            if (anyXZero(table, n)) return r;
            double syx = 0, sinv = 0;
            for (int i = 0; i < n; ++i) {
                syx += table.y[i] / table.x[i];
                sinv += 1 / (table.x[i] * table.x[i]);
            }
            ok = quotient(syx, sinv, r.a);
            break;
        }
        case FitLinear: {
            if (allXAlike(table, n)) return r;
            ok = fitLine(table, n, r);
            break;
        }
        case FitParabola: {
            double sx2y = 0, sx4 = 0;
            for (int i = 0; i < n; ++i) {
                const double xx = table.x[i] * table.x[i];
                sx2y += xx * table.y[i];
                sx4 += xx * xx;
            }
            ok = quotient(sx2y, sx4, r.a);
            break;
        }
        default:
            break;
    }
    if (!ok) return FitResult{};
    r.fitted = true;
    return r;
}

}  // namespace ploxen
