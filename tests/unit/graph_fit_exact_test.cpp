// The least-squares coefficients against exact rational least squares: every
// double of the table is a rational number, so the exact a and b of the data
// can be computed without rounding, rounded to the digits the label shows, and
// compared with what the label shows. Data far from 0 against its spread is
// where sums about 0 lose the shown digits.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TableOf.h"
#include "data/FileSet.h"
#include "graph/Fit.h"

using namespace ploxen;

namespace {

struct Pairs {
    std::vector<double> x, y;
};

DataTable tableOf(const Pairs& p) { return ::tableOf(p.x, p.y); }

mpq_class exact(double v) { return mpq_class(v); }

// The exact least-squares a (and b for y = a x + b) of the pairs.
void exactFit(int law, const Pairs& p, mpq_class& a, mpq_class& b) {
    const size_t n = p.x.size();
    mpq_class num = 0, den = 0;
    b = 0;
    if (law == FitLinear) {
        mpq_class sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (size_t i = 0; i < n; ++i) {
            const mpq_class x = exact(p.x[i]), y = exact(p.y[i]);
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        a = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        b = (sy - a * sx) / n;
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const mpq_class x = exact(p.x[i]), y = exact(p.y[i]);
        const mpq_class g = law == FitProportional ? mpq_class(x)
                            : law == FitInverse    ? mpq_class(1 / x)
                                                   : mpq_class(x * x);
        num += g * y;
        den += g * g;
    }
    a = num / den;
}

// What printf's "%W.3f" shows for the exact value: the nearest thousandth,
// and at an exact tie either neighbour.
std::vector<std::string> shownForms(const mpq_class& v, int width) {
    const mpq_class scaled = v * 1000;
    mpz_class low;
    mpz_fdiv_q(low.get_mpz_t(), scaled.get_num_mpz_t(), scaled.get_den_mpz_t());
    const mpq_class rest = scaled - low;
    std::vector<mpz_class> ks;
    if (rest < mpq_class(1, 2))
        ks = {low};
    else if (rest > mpq_class(1, 2))
        ks = {low + 1};
    else
        ks = {low, low + 1};
    std::vector<std::string> forms;
    for (const mpz_class& k : ks) {
        char text[64];
        std::snprintf(text, sizeof text, "%*.3f", width, k.get_d() / 1000);
        forms.push_back(text);
    }
    return forms;
}

std::string shown(double v, int width) {
    char text[64];
    std::snprintf(text, sizeof text, "%*.3f", width, v);
    return text;
}

void expectShownExactly(const std::string& what, const mpq_class& exactValue, double fitted,
                        int width) {
    const auto forms = shownForms(exactValue, width);
    const std::string label = shown(fitted, width);
    bool matches = false;
    for (const auto& f : forms) matches = matches || f == label;
    EXPECT_TRUE(matches) << what << ": shows " << label << ", exact " << forms.front() << " ("
                         << exactValue.get_d() << ")";
}

// x = offset + the spread, y = slope x + intercept + a deterministic scatter
// of about +-amplitude; the values are rounded to doubles as a file would give them.
Pairs line(double offset, const std::vector<double>& spread, double slope, double intercept,
           double amplitude) {
    Pairs p;
    uint32_t seed = 2024u;
    for (double s : spread) {
        seed = seed * 1103515245u + 12345u;
        const double noise = (static_cast<int>((seed >> 16) % 2001) - 1000) / 1000.0 * amplitude;
        const double x = offset + s;
        p.x.push_back(x);
        p.y.push_back(slope * x + intercept + noise);
    }
    return p;
}

std::vector<double> steps(int n, double first, double step) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(first + step * i);
    return v;
}

TEST(FitExact, LabelsShowTheExactLeastSquaresDigits) {
    const std::vector<double> spread = {1, 4, 9, 16, 25, 36, 49, 64, 81, 100};
    struct Case {
        const char* what;
        int law;
        Pairs pairs;
    };
    const std::vector<Case> cases = {
        {"three points on y = 2x + 1 near 10000",
         FitLinear,
         {{10000.1, 10000.2, 10000.3}, {20001.2, 20001.4, 20001.6}}},
        {"24 x from 1e6, y = 3x + noise", FitLinear, line(1e6, steps(24, 0, 1), 3, 1109.279, 0.5)},
        {"offset 1e5, spread 1 to 100", FitLinear, line(1e5, spread, -0.75, 12.5, 2)},
        {"offset 1e6, spread 1 to 100", FitLinear, line(1e6, spread, 2.5, -3.25, 1)},
        {"offset 1e9, spread 1 to 100", FitLinear, line(1e9, spread, 2.999, 1109.279, 3)},
        {"offset 1e9, spread 1 to 10", FitLinear, line(1e9, steps(10, 1, 1), 2.999, 0.5, 0.01)},
        {"seven significant digits", FitLinear, line(1234.567, steps(24, 0, 0.001), 4, 7, 0.002)},
        {"Julian dates", FitLinear, line(2451545, steps(24, 0, 0.25), 0.0172, 3.5, 0.05)},
        {"two alike, one apart at 1e8", FitLinear, {{1e8, 1e8, 1e8 + 1}, {3, 4, 5}}},
        {"ordinary line", FitLinear, line(0, steps(13, 0, 1), 2.5, 20, 1.5)},
        {"ordinary proportion", FitProportional, line(0, steps(10, 1, 1.5), 0.0403, 0, 0.05)},
        {"ordinary inverse",
         FitInverse,
         {{0.5, 1, 2, 4, 8, 16}, {241.3, 119.2, 61.7, 29.4, 15.2, 7.4}}},
        {"ordinary parabola", FitParabola, line(0, steps(8, 0.5, 0.5), 0, 0.3, 0.02)},
    };
    for (const Case& c : cases) {
        DataTable t = tableOf(c.pairs);
        if (c.law == FitParabola)  // y = 0.049 x^2 + scatter, from the line's scatter
            for (int i = 0; i < t.count; ++i) t.y[i] = 0.049 * t.x[i] * t.x[i] + t.y[i] - 0.3;
        Pairs used;
        for (int i = 0; i < t.count; ++i) {
            used.x.push_back(t.x[i]);
            used.y.push_back(t.y[i]);
        }
        const FitResult r = fitCoefficients(c.law, t);
        ASSERT_TRUE(r.fitted) << c.what;
        mpq_class a, b;
        exactFit(c.law, used, a, b);
        expectShownExactly(std::string(c.what) + ", a", a, r.a, 6);
        if (c.law == FitLinear) expectShownExactly(std::string(c.what) + ", b", b, r.b, 5);
        // Beyond the label, the fit is the exact one to nearly every digit of a double.
        EXPECT_NEAR(r.a, a.get_d(), 1e-12 * std::abs(a.get_d()) + 1e-300) << c.what;
    }
}

TEST(FitExact, ThreePointsNearTenThousandShowB1) {
    const Pairs p = {{10000.1, 10000.2, 10000.3}, {20001.2, 20001.4, 20001.6}};
    const FitResult r = fitCoefficients(FitLinear, tableOf(p));
    ASSERT_TRUE(r.fitted);
    EXPECT_EQ(shown(r.a, 6), " 2.000");
    EXPECT_EQ(shown(r.b, 5), "1.000");
}

}  // namespace
