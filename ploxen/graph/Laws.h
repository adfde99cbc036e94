// The laws of the graph screen, each described once: how the formula menu
// names it, what the coefficient prompts ask, how it is fitted, where its
// curve runs and how the curve is labelled. The menu, the prompts, the fit,
// the curve and the labels all read this table.
#pragma once
#include <span>

#include "graph/Fit.h"

namespace ploxen {

struct DataTable;

struct Law {
    int number;            // FitModel: the law's place in the formula menu, from 1
    const char* menuText;  // the formula menu's item
    const char* name;      // the label's first line
    int coefficients;      // 1: a alone; 2: a and b, b asked first
    // The prompt for a: a printf format, given b (which a law with one
    // coefficient does not show).
    const char* aPrompt;
    const char* bPrompt;  // nullptr with one coefficient
    const char* bLabel;   // the label's b, a printf format given b; nullptr with one coefficient
    // The least-squares coefficients over the first n pairs of the table (n > 0);
    // false when the law's denominator is zero or a sum or the result leaves
    // the range of a double.
    bool (*fit)(const DataTable& table, int n, FitResult& result);
    // The curve's height above the axis at x, in pixels of a plot ydot high
    // for gymax: the law's value at x scaled, in the order of operations the
    // curve has always been computed in (the last bit decides a pixel).
    double (*height)(double a, double b, double x, double ydot, double gymax);
    // Only x > 0 has a value.
    bool positiveXOnly;
    // Off the plot the curve goes on where it comes back (joining across
    // the gap), rather than ending for good.
    bool joinsInside;
};

// The laws in menu order. Adding one: its entry in Laws.cpp and this count.
constexpr int kLawCount = 4;
std::span<const Law> Laws();
// nullptr for a number no law has.
const Law* FindLaw(int number);

}  // namespace ploxen
