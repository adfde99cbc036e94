/*
 * Looks up a law and lets its own fit compute the coefficients, returning zeros unless that fit
 * reports success.
 */
#include "graph/Fit.h"

#include "data/FileSet.h"
#include "graph/Laws.h"

namespace ploxen {

FitResult fitCoefficients(int law, const DataTable& table) {
    const Law* fitted = FindLaw(law);
    const int n = PairsInUse(table);
    FitResult r;
    if (fitted == nullptr || n == 0) return r;
    if (!fitted->fit(table, n, r)) return FitResult{};
    r.fitted = true;
    return r;
}

}  // namespace ploxen
