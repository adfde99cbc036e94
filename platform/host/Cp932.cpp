/*
 * Converts between CP932 and Unicode, for whole strings with UTF-8 on the other side and for
 * single-byte screen cells. One direction splits the bytes into singles and pairs, indexes a table
 * by pair and encodes the result; the other decodes one code point at a time and finds its code by
 * binary search. The functions share only constant tables, and 0 stands for "no mapping" between
 * them, so a real NUL has to be told apart by the caller.
 */
#include "platform/host/Cp932.h"

#include <algorithm>
#include <iterator>

namespace platform {

namespace {

// The tables are generated at build time from the C library's converter
// (platform/gen/TablesGen.cpp), so that every pair agrees with what iconv
// writes and a run builds nothing: kPairUnicode by lead byte row and trail
// byte, kCodeOfUnicode sorted by code point.
#include "Cp932Tables.inc"

// The frames' line-drawing codes; in text strings the same bytes begin
// two-byte characters, so only single-byte cells show these.
char32_t lineDrawing(uint8_t code) {
    switch (code) {
        case 0x95:
            return U'─';
        case 0x96:
            return U'│';
        case 0x8F:
            return U'┼';
        case 0x90:
            return U'┴';
        case 0x91:
            return U'┬';
        case 0x92:
            return U'┤';
        case 0x93:
            return U'├';
        case 0x98:
            return U'┌';
        case 0x99:
            return U'┐';
        case 0x9A:
            return U'└';
        case 0x9B:
            return U'┘';
        case 0x9C:
            return U'╭';
        case 0x9D:
            return U'╮';
        case 0x9E:
            return U'╰';
        case 0x9F:
            return U'╯';
        case 0xE0:
            return U'═';
        case 0xE1:
            return U'╞';
        case 0xE2:
            return U'╪';
        case 0xE3:
            return U'╡';
        default:
            return 0;
    }
}

}  // namespace

char32_t cp932PairToUnicode(uint16_t pair) {
    const int row = pairRow(static_cast<uint8_t>(pair >> 8));
    const int trail = (pair & 0xFF) - 0x40;
    // A trail below 0x40 would land in the row before, hence the check. For 0xE041 the row is 31
    // and the trail 1, giving index 31 * 192 + 1 = 5953.
    return row < 0 || trail < 0 ? 0 : kPairUnicode[row * kPairTrails + trail];
}

uint16_t unicodeToCp932(char32_t cp) {
    if (cp < 0x80) return static_cast<uint16_t>(cp);
    // Half-width katakana are computed, not looked up: U+FF71 is 0x10 past U+FF61 and becomes
    // 0xB1.
    if (cp >= 0xFF61 && cp <= 0xFF9F) return static_cast<uint16_t>(cp - 0xFF61 + 0xA1);
    if (cp > 0xFFFF) return 0;
    const auto* at = std::lower_bound(
        std::begin(kCodeOfUnicode), std::end(kCodeOfUnicode), cp,
        [](const CodeOfUnicode& e, char32_t c) { return static_cast<char32_t>(e.unicode) < c; });
    // The search stops at the first entry not below cp, which may be a higher code point or the
    // end, so equality must still be tested.
    return at != std::end(kCodeOfUnicode) && at->unicode == cp ? at->code : 0;
}

char32_t cellCodeToUnicode(uint8_t code) {
    if (code >= 0x20 && code <= 0x7E) return code;
    if (code >= 0xA1 && code <= 0xDF) return 0xFF61 + (code - 0xA1);
    const char32_t line = lineDrawing(code);
    return line != 0 ? line : U' ';
}

std::string cp932ToUtf8(std::string_view text) {
    std::string out;
    // Fits pairs, where two bytes become three; half-width katakana grow from one byte to three,
    // and the string then reallocates.
    out.reserve(text.size() * 3 / 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else if (b >= 0xA1 && b <= 0xDF) {
            appendUtf8(out, 0xFF61 + (b - 0xA1));
        } else if (isLeadByte(b) && i + 1 < text.size() &&
                   isTrailByte(static_cast<uint8_t>(text[i + 1]))) {
            const char32_t cp = cp932PairToUnicode(
                static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(text[i + 1])));
            // A well-formed pair without a mapping uses up both bytes and gives a single U+FFFD.
            appendUtf8(out, cp != 0 ? cp : 0xFFFD);
            ++i;
        } else {
            // Only this byte is consumed, so what follows a stray lead byte is kept: 0x81 0x20
            // gives U+FFFD and a space.
            appendUtf8(out, 0xFFFD);
        }
    }
    return out;
}

std::string utf8ToCp932(std::string_view text, bool* ok) {
    std::string out;
    bool all = true;
    size_t pos = 0;
    while (pos < text.size()) {
        const char32_t cp = decodeUtf8(text, pos);
        const uint16_t code = cp == kBadUtf8 ? 0 : unicodeToCp932(cp);
        // Must come before the test of code, which is 0 for NUL as well as for a missing
        // character.
        if (cp == 0) {
            out += '\0';
        } else if (code == 0) {
            // Malformed input ends up here too, and the conversion goes on with the rest.
            all = false;
        } else if (code > 0xFF) {
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
        } else {
            out += static_cast<char>(code);
        }
    }
    if (ok) *ok = all;
    return out;
}

void appendUtf8(std::string& out, char32_t cp) {
    // This also turns kBadUtf8 into U+FFFD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+FF71 is written as EF BD B1.
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
    const auto b0 = static_cast<uint8_t>(text[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int length;
    char32_t cp;
    char32_t least;
    // 0xC0 and 0xC1 could begin only overlong forms, and bytes from 0xF5 only values past
    // U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, cp = b0 & 0x1F, least = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, cp = b0 & 0x0F, least = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, cp = b0 & 0x07, least = 0x10000;
    } else {
        ++pos;
        return kBadUtf8;
    }
    // Subtracting cannot wrap, as pos is inside text.
    if (text.size() - pos < static_cast<size_t>(length)) {
        ++pos;
        return kBadUtf8;
    }
    for (int k = 1; k < length; ++k) {
        const auto b = static_cast<uint8_t>(text[pos + k]);
        if ((b & 0xC0) != 0x80) {
            // Stepping one byte lets the offending byte be decoded on its own: E3 41 42 gives
            // kBadUtf8, then "A" and "B".
            ++pos;
            return kBadUtf8;
        }
        cp = cp << 6 | (b & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below 0x800, and F4 90
    // 80 80 to 0x110000.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kBadUtf8;
    }
    pos += length;
    return cp;
}

}  // namespace platform
