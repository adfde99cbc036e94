// A data table holding the given pairs, everything else zero, for the fit's tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/FileSet.h"

inline ploxen::DataTable tableOf(const std::vector<double>& xs, const std::vector<double>& ys) {
    ploxen::DataTable t;
    std::memset(&t, 0, sizeof t);
    t.count = static_cast<int16_t>(xs.size());
    for (size_t i = 0; i < xs.size(); ++i) {
        t.x[i] = xs[i];
        t.y[i] = ys[i];
    }
    return t;
}
