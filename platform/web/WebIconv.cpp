// The C library's converter for the two conversions platform/Cp932.cpp asks
// for, CP932 to UTF-32LE and back, from tables that web/tools/webgen takes from
// the build machine's converter: the browser's C library maps several
// characters differently (its Shift_JIS is not Microsoft's).
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform::web {
extern const char16_t kPairUnicode[60 * 192];
extern const uint16_t kUnicodePair[0x10000];
}  // namespace platform::web

namespace {

using platform::web::kPairUnicode;
using platform::web::kUnicodePair;

enum Direction : intptr_t { kToUnicode = 1, kFromUnicode = 2 };

int leadRow(unsigned char lead) {
    return lead >= 0x81 && lead <= 0x9F   ? lead - 0x81
           : lead >= 0xE0 && lead <= 0xFC ? lead - 0xE0 + 31
                                          : -1;
}

void putUtf32(char*& out, char32_t cp) {
    for (int k = 0; k < 4; ++k) *out++ = static_cast<char>(cp >> (8 * k) & 0xFF);
}

// One character from `in`: its code point and length, 0 when CP932 has none.
int decodeCp932(const unsigned char* in, size_t left, char32_t& cp) {
    const unsigned char b = in[0];
    if (b < 0x80) return cp = b, 1;
    if (b >= 0xA1 && b <= 0xDF) return cp = 0xFF61 + (b - 0xA1), 1;
    const int row = leadRow(b);
    if (row < 0 || left < 2 || in[1] < 0x40) return 0;
    cp = kPairUnicode[row * 192 + (in[1] - 0x40)];
    return cp ? 2 : 0;
}

int encodeCp932(char32_t cp, unsigned char* out) {
    if (cp < 0x80) return out[0] = static_cast<unsigned char>(cp), 1;
    if (cp >= 0xFF61 && cp <= 0xFF9F)
        return out[0] = static_cast<unsigned char>(cp - 0xFF61 + 0xA1), 1;
    if (cp > 0xFFFF || kUnicodePair[cp] == 0) return 0;
    out[0] = static_cast<unsigned char>(kUnicodePair[cp] >> 8);
    out[1] = static_cast<unsigned char>(kUnicodePair[cp] & 0xFF);
    return 2;
}

}  // namespace

extern "C" {

iconv_t iconv_open(const char* to, const char* from) {
    if (std::strcmp(to, "UTF-32LE") == 0 && std::strcmp(from, "CP932") == 0)
        return reinterpret_cast<iconv_t>(kToUnicode);
    if (std::strcmp(to, "CP932") == 0 && std::strcmp(from, "UTF-32LE") == 0)
        return reinterpret_cast<iconv_t>(kFromUnicode);
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
}

int iconv_close(iconv_t) { return 0; }

// Stateless both ways: a reset call (null input) does nothing.
size_t iconv(iconv_t cd, char** in, size_t* inLeft, char** out, size_t* outLeft) {
    if (!in || !*in) return 0;
    const auto direction = reinterpret_cast<intptr_t>(cd);
    while (*inLeft > 0) {
        const auto* src = reinterpret_cast<const unsigned char*>(*in);
        char32_t cp = 0;
        unsigned char bytes[2];
        int used, made;
        if (direction == kToUnicode) {
            used = decodeCp932(src, *inLeft, cp);
            made = 4;
        } else {
            if (*inLeft < 4) return errno = EINVAL, static_cast<size_t>(-1);
            cp = src[0] | src[1] << 8 | src[2] << 16 | static_cast<char32_t>(src[3]) << 24;
            made = encodeCp932(cp, bytes);
            used = made ? 4 : 0;
        }
        if (used == 0) return errno = EILSEQ, static_cast<size_t>(-1);
        if (*outLeft < static_cast<size_t>(made)) return errno = E2BIG, static_cast<size_t>(-1);
        if (direction == kToUnicode) {
            putUtf32(*out, cp);
        } else {
            std::memcpy(*out, bytes, static_cast<size_t>(made));
            *out += made;
        }
        *outLeft -= static_cast<size_t>(made);
        *in += used;
        *inLeft -= static_cast<size_t>(used);
    }
    return 0;
}

}  // extern "C"
