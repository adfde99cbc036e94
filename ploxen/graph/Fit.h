// The laws' numbers and their least-squares coefficients; graph/Laws.h
// describes each law.
#pragma once

namespace ploxen {

struct DataTable;

// The law, numbered as the formula menu's items.
enum FitModel : int {
    FitProportional = 1,  // y = a x
    FitInverse = 2,       // y = a / x
    FitLinear = 3,        // y = a x + b
    FitParabola = 4,      // y = a x^2
};

struct FitResult {
    double a = 0;
    double b = 0;         // only a law with two coefficients fits b; 0 for the others
    bool fitted = false;  // false: a and b are 0
};

// The least-squares coefficients of `law` over the table's pairs in use, all of
// them, also those outside the plot, by the law's fit in its table (Laws.h).
// Not fitted (a = b = 0) with no pairs, when the law's fit finds none, or for
// an unknown law.
FitResult fitCoefficients(int law, const DataTable& table);

}  // namespace ploxen
