// The one number formatter of ploxen: a real as right-aligned text of a given
// width with a given number of decimals, never cut to the width.
#pragma once
#include <cstddef>
#include <string>

#include "data/FileSet.h"

namespace ploxen {

// Writes the text of `value` into out (capacity `size`, always terminated when
// size > 0, cut there if it must be) and returns the length of the whole text.
// Widths and decimals below 0 count as 0. The text is the "%.*f" conversion of
// the value with `decimals` decimals after as many blanks as make it `width`
// columns, the integer digits being counted before rounding, so a value that
// rounds up to one more digit comes out one column wider.
std::size_t FormatReal(char* out, std::size_t size, double value, int width, int decimals);
std::string FormatReal(double value, int width, int decimals);

// Sets valueWidth (W of d_format, at most what keeps a pair line readable
// whole), valueDecimals (its first decimal digit) and
// valueFormat ("%", d_format written with 3 columns and 1 decimal, "f").
void DeriveValueFormat(GraphSettings& settings);

}  // namespace ploxen
