// The least-squares coefficients of the four laws, checked against a second
// computation: the normal equations of each law must hold at the fitted
// values (the residual is orthogonal to every regressor), and data built with
// a scatter orthogonal to the regressors must give back the law it came from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "TableOf.h"
#include "data/FileSet.h"
#include "graph/Fit.h"
#include "graph/GraphState.h"
#include "graph/Simulate.h"

using namespace ploxen;

namespace {

long double model(int law, long double a, long double b, long double x) {
    switch (law) {
        case FitProportional:
            return a * x;
        case FitInverse:
            return a / x;
        case FitLinear:
            return a * x + b;
        default:
            return a * x * x;
    }
}

// The regressor of a in each law (y = a * r(x) [+ b]).
long double regressor(int law, long double x) {
    switch (law) {
        case FitProportional:
            return x;
        case FitInverse:
            return 1 / x;
        case FitLinear:
            return x;
        default:
            return x * x;
    }
}

// Sum of residual times regressor (and for law 3 the plain residual sum), in
// long double, relative to the size of the terms: 0 at the least-squares fit.
void expectNormalEquations(int law, const DataTable& t, double a, double b) {
    long double byA = 0, byB = 0, scaleA = 0, scaleB = 0;
    for (int i = 0; i < t.count; ++i) {
        const long double r = t.y[i] - model(law, a, b, t.x[i]);
        const long double g = regressor(law, t.x[i]);
        byA += r * g;
        scaleA += std::fabs(static_cast<long double>(t.y[i]) * g);
        byB += r;
        scaleB += std::fabs(static_cast<long double>(t.y[i]));
    }
    EXPECT_LT(std::fabs(byA), 1e-9L * scaleA) << "law " << law;
    if (law == FitLinear) {
        EXPECT_LT(std::fabs(byB), 1e-9L * scaleB);
    }
}

// Deterministic scatter of about +-amplitude.
std::vector<double> scattered(int law, double a, double b, const std::vector<double>& xs,
                              double amplitude) {
    std::vector<double> ys;
    uint32_t seed = 12345u + law;
    for (double x : xs) {
        seed = seed * 1103515245u + 12345u;
        const double noise = (static_cast<int>((seed >> 16) % 2001) - 1000) / 1000.0 * amplitude;
        ys.push_back(static_cast<double>(model(law, a, b, x)) + noise);
    }
    return ys;
}

TEST(Fit, NormalEquationsHoldOnScatteredData) {
    struct Case {
        int law;
        double a, b;
        std::vector<double> xs;
        double amplitude;
    };
    const std::vector<double> spread = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    const std::vector<Case> cases = {
        {FitProportional, 0.0403, 0, spread, 0.2},
        {FitProportional, -2.5, 0, {-3, -1, 0, 2, 5, 7.5}, 1.0},
        {FitInverse, 120, 0, {0.5, 1, 2, 4, 8, 16, 32}, 3.0},
        {FitInverse, -4, 0, {-2, -1, 1, 3}, 0.5},
        {FitLinear, 0.7, 3.2, spread, 2.0},
        {FitLinear, -1.5, -40, {1000, 1001, 1002, 1003, 1004}, 0.3},
        {FitParabola, 0.049, 0, {0.5, 1, 1.5, 2, 2.5, 3, 3.5}, 0.05},
        {FitParabola, 3, 0, {-2, -1, 1, 2, 4}, 1.5},
    };
    for (const Case& c : cases) {
        const DataTable t = tableOf(c.xs, scattered(c.law, c.a, c.b, c.xs, c.amplitude));
        const FitResult r = fitCoefficients(c.law, t);
        ASSERT_TRUE(r.fitted) << "law " << c.law;
        expectNormalEquations(c.law, t, r.a, r.b);
        if (c.law != FitLinear) {
            EXPECT_EQ(r.b, 0);
        }
        // The scatter is small against the law, so the fit lands near it.
        EXPECT_NEAR(r.a, c.a, std::fabs(c.a) * 0.2) << "law " << c.law;
    }
}

TEST(Fit, ScatterOrthogonalToTheLawGivesTheLawBack) {
    struct Case {
        int law;
        std::vector<double> xs, ys;
        double a, b;
    };
    const std::vector<Case> cases = {
        // y = 2x + e with sum(x e) = 0.
        {FitProportional, {1, 2, 3}, {2 + 1, 4 - 2, 6 + 1}, 2, 0},
        // y = 8/x + e with sum(e / x) = 0.
        {FitInverse, {1, 2, 4}, {8 + 1, 4 - 4, 2 + 4}, 8, 0},
        // y = 3x - 2 + e with sum(e) = 0 and sum(x e) = 0.
        {FitLinear, {1, 2, 3, 4}, {1 + 1, 4 - 1, 7 - 1, 10 + 1}, 3, -2},
        // y = 0.5 x^2 + e with sum(x^2 e) = 0.
        {FitParabola, {1, 2, 3}, {0.5 + 1, 2 + 2, 4.5 - 1}, 0.5, 0},
        // Pairs with negative and large x count as well.
        {FitLinear, {-100, 0, 100, 200}, {-99.5 + 1, 0.5 - 1, 100.5 - 1, 200.5 + 1}, 1, 0.5},
    };
    for (const Case& c : cases) {
        const FitResult r = fitCoefficients(c.law, tableOf(c.xs, c.ys));
        ASSERT_TRUE(r.fitted) << "law " << c.law;
        EXPECT_NEAR(r.a, c.a, 1e-12) << "law " << c.law;
        EXPECT_NEAR(r.b, c.b, 1e-9) << "law " << c.law;
    }
}

TEST(Fit, OnlyThePairsInUseCount) {
    DataTable t = tableOf({1, 2, 3}, {2, 4, 6});
    t.x[3] = 1;  // a stale pair beyond the count
    t.y[3] = 1000;
    EXPECT_DOUBLE_EQ(fitCoefficients(FitProportional, t).a, 2);
    t.count = 500;  // beyond the table: limited to its capacity, not read past it
    EXPECT_TRUE(std::isfinite(fitCoefficients(FitProportional, t).a));
}

TEST(Fit, WithoutADenominatorNothingIsFitted) {
    const double huge = 1e200;
    struct Case {
        const char* what;
        int law;
        std::vector<double> xs, ys;
    };
    const std::vector<Case> cases = {
        {"no pairs, law 1", FitProportional, {}, {}},
        {"no pairs, law 2", FitInverse, {}, {}},
        {"no pairs, law 3", FitLinear, {}, {}},
        {"no pairs, law 4", FitParabola, {}, {}},
        {"every x 0, law 1", FitProportional, {0, 0, 0}, {1, 2, 3}},
        {"every x 0, law 4", FitParabola, {0, 0}, {1, 2}},
        {"one x 0, law 2", FitInverse, {1, 0, 2}, {3, 4, 5}},
        {"every x 0, law 2", FitInverse, {0}, {1}},
        {"one pair, law 3", FitLinear, {2}, {5}},
        {"every x alike, law 3", FitLinear, {4, 4, 4}, {1, 2, 3}},
        // The sums of 0.1 do not cancel exactly: the alike x must still be seen.
        {"every x 0.1, law 3", FitLinear, {0.1, 0.1, 0.1}, {1, 2, 3}},
        {"x^4 below the smallest double, law 4", FitParabola, {1e-100, -1e-100}, {1, 2}},
        {"sums beyond a double, law 1", FitProportional, {huge, huge}, {huge, huge}},
        {"a beyond a double, law 3", FitLinear, {1 / huge, -1 / huge}, {huge, -huge}},
        {"unknown law 0", 0, {1, 2}, {1, 2}},
        {"unknown law 5", 5, {1, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        const FitResult r = fitCoefficients(c.law, tableOf(c.xs, c.ys));
        EXPECT_FALSE(r.fitted) << c.what;
        EXPECT_EQ(r.a, 0) << c.what;
        EXPECT_EQ(r.b, 0) << c.what;
    }
    // Law 3 sums about the means: x far beyond a double's squares still fits.
    const FitResult wide = fitCoefficients(FitLinear, tableOf({huge, -huge}, {1, 2}));
    EXPECT_TRUE(wide.fitted);
    EXPECT_DOUBLE_EQ(wide.a, -0.5 / huge);
    EXPECT_DOUBLE_EQ(wide.b, 1.5);
    DataTable negative = tableOf({1, 2}, {1, 2});
    negative.count = -3;
    EXPECT_FALSE(fitCoefficients(FitProportional, negative).fitted);
}

// The screen's fit works on the main slot and keeps b of the last law-3 fit.
TEST(Fit, MainSlotFitKeepsTheLastLinearB) {
    FileSet files{};
    GraphState graph;
    files.fileCount = 2;
    files.MainSlot = 1;
    files.slots[0].table = tableOf({1, 2}, {100, 200});
    files.slots[1].table = tableOf({1, 2, 3, 4}, {2, 3, 6, 11});  // a 3, b -2 with scatter

    ASSERT_TRUE(fitMainSlot(graph, files, FitLinear));
    EXPECT_NEAR(graph.fittedA, 3, 1e-12);
    EXPECT_NEAR(graph.fittedB, -2, 1e-12);

    ASSERT_TRUE(fitMainSlot(graph, files, FitProportional));
    EXPECT_NEAR(graph.fittedA, (2 + 6 + 18 + 44) / 30.0, 1e-12);  // main slot's pairs only
    EXPECT_NEAR(graph.fittedB, -2, 1e-12);

    files.slots[1].table = tableOf({5, 5}, {1, 2});
    EXPECT_FALSE(fitMainSlot(graph, files, FitLinear));
    EXPECT_EQ(graph.fittedA, 0);
    EXPECT_EQ(graph.fittedB, 0);
}

}  // namespace
