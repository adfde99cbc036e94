// The number conversions of the values the data and settings files hold.
#pragma once
#include <cstdint>

namespace ploxen {

// A decimal real as the files write it: leading blanks skipped, optional sign,
// digits with an optional point, optional exponent; stops at the first byte that
// does not fit; 0 without digits. Independent of the locale; a value too large
// for a double becomes the largest one of its sign.
double ConvertReal(const char* text);
// A decimal integer: leading blanks, optional sign, digits; its low 16 bits.
int16_t ConvertInteger(const char* text);

}  // namespace ploxen
