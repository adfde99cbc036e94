// The browser's C++ library (libc++ 14) has no floating-point to_chars; the
// browser build puts this one in before every program source. Its C library
// prints %f exactly, as to_chars does, so the digits are the same.
#pragma once
#include <charconv>
#include <cstdio>
#include <system_error>

namespace std {

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision) {
    if (format != chars_format::fixed || precision < 0) return {last, errc::invalid_argument};
    const long room = last - first;
    // snprintf needs a byte for its terminating NUL, which to_chars does not write.
    char buffer[2048];
    const int n = std::snprintf(buffer, sizeof buffer, "%.*f", precision, value);
    if (n < 0 || n >= static_cast<int>(sizeof buffer) || n > room)
        return {last, errc::value_too_large};
    for (int i = 0; i < n; ++i) first[i] = buffer[i];
    return {first + n, errc{}};
}

}  // namespace std
