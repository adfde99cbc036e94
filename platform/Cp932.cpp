/*
 * Converts text between CP932 and UTF-8 and finds the character that a one-byte screen cell shows.
 * ASCII and half-width katakana are handled by arithmetic, two-byte characters by a lookup table
 * for each direction. In both tables 0 means "no such character", and the callers turn that into
 * their own fallback: cp932ToUtf8 writes U+FFFD, while utf8ToCp932 leaves the character out and
 * reports it through its flag. If iconv offers no CP932 converter the tables stay empty, and only
 * the one-byte characters still convert.
 */
#include "platform/Cp932.h"

#include <iconv.h>

#include <array>
#include <memory>

namespace platform {

namespace {

// The two-byte part of CP932, taken once from the C library's converter so
// that every pair agrees with what iconv writes. Each direction is built on
// its first use: showing text needs only the first, and most runs never type
// a character that needs the second.
using CodeTable = std::array<uint16_t, 0x10000>;  // by BMP code point; 0 none

// Every CP932 character lies in the basic plane, so 16 bits hold it; only the
// 60 lead bytes get a row, trail bytes 0x40-0xFF: a 23 KB table, not 256 KB.
class PairTable {
  public:
    // Pair 0x889F is row 7, trail 0x5F, so index 7 * 192 + 95 = 1439. A bad lead byte or a trail
    // below 0x40 gives 0 without touching the array.
    char32_t get(uint16_t pair) const {
        const int row = rowOf(static_cast<uint8_t>(pair >> 8));
        const int trail = (pair & 0xFF) - 0x40;
        return row < 0 || trail < 0 ? 0 : unicode_[row * kTrails + trail];
    }
    // What does not fit is dropped silently and its slot stays 0.
    void set(uint16_t pair, char32_t cp) {
        const int row = rowOf(static_cast<uint8_t>(pair >> 8));
        const int trail = (pair & 0xFF) - 0x40;
        if (row >= 0 && trail >= 0 && cp <= 0xFFFF)
            unicode_[row * kTrails + trail] = static_cast<char16_t>(cp);
    }

  private:
    // 192 columns cover every trail from 0x40 to 0xFF, so the index needs no upper check.
    static constexpr int kTrails = 0xC0;
    // Leads 0x81-0x9F take rows 0-30 and 0xE0-0xFC rows 31-59, closing the gap between the two
    // ranges.
    static int rowOf(uint8_t lead) {
        return lead >= 0x81 && lead <= 0x9F   ? lead - 0x81
               : lead >= 0xE0 && lead <= 0xFC ? lead - 0xE0 + 31
                                              : -1;
    }
    std::array<char16_t, 60 * kTrails> unicode_{};
};

// One conversion of a short byte string; false when iconv refuses it.
bool convert(iconv_t cd, const char* in, size_t inLen, char* out, size_t& outLen) {
    // The call with null pointers puts the converter back in its initial state, so a refused
    // earlier input cannot affect this one. outLen is the room on entry and the bytes written on
    // success; on failure it is unchanged.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    char* dst = out;
    size_t room = outLen;
    if (iconv(cd, &src, &inLen, &dst, &room) == static_cast<size_t>(-1) || inLen != 0) return false;
    outLen = outLen - room;
    return true;
}

char32_t utf32le(const unsigned char* p) {
    // The top byte is widened before the shift, as shifting it as an int could reach the sign bit.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<char32_t>(p[3]) << 24;
}

// The pairs of one lead byte, converted as one string: a call per pair costs
// far more than the conversion itself. A refused pair is stepped over and the
// rest of the row converted on. Should the converter ever not turn two bytes
// into one character, the row is done pair by pair instead.
void convertRow(iconv_t cd, unsigned lead, PairTable& table) {
    std::array<uint16_t, 0xC0> pairs{};
    char in[sizeof pairs];
    size_t count = 0;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        if (!isTrailByte(static_cast<uint8_t>(trail))) continue;
        pairs[count] = static_cast<uint16_t>(lead << 8 | trail);
        in[2 * count] = static_cast<char>(lead);
        in[2 * count + 1] = static_cast<char>(trail);
        ++count;
    }
    // A row has 188 valid pairs and needs 752 bytes at one character each. The buffer holds 1536,
    // enough even for two characters per pair.
    unsigned char out[4 * sizeof pairs];
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t done = 0;  // pairs consumed
    bool regular = true;
    while (done < count && regular) {
        char* src = in + 2 * done;
        size_t left = 2 * (count - done);
        char* dst = reinterpret_cast<char*>(out);
        size_t room = sizeof out;
        // On a refused pair iconv stops with src at that pair, and everything before it is already
        // converted.
        const bool failed = iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1);
        const size_t consumed = 2 * (count - done) - left;
        const size_t produced = sizeof out - room;
        // Two bytes in must make four bytes out. If the fourth pair is refused, 6 bytes were
        // consumed and 12 produced: three characters are stored, and done moves to 3 and then past
        // the refused pair to 4.
        regular = consumed % 2 == 0 && produced == 2 * consumed;
        for (size_t i = 0; regular && i < consumed / 2; ++i)
            table.set(pairs[done + i], utf32le(out + 4 * i));
        done += consumed / 2;
        if (failed) {
            // Without this step the next round would begin at the same pair and never end.
            ++done;  // the refused pair has no character
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    if (regular) return;
    for (size_t i = 0; i < count; ++i) {
        unsigned char one[8];
        size_t outLen = sizeof one;
        // Four bytes out mean exactly one code point; a pair that gives more is left without an
        // entry.
        if (convert(cd, in + 2 * i, 2, reinterpret_cast<char*>(one), outLen) && outLen == 4)
            table.set(pairs[i], utf32le(one));
    }
}

std::unique_ptr<PairTable> buildPairTable() {
    auto t = std::make_unique<PairTable>();
    iconv_t toUnicode = iconv_open("UTF-32LE", "CP932");
    if (toUnicode == reinterpret_cast<iconv_t>(-1)) return t;
    // The range runs across 0xA0-0xDF, which are not lead bytes and are filtered out.
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead)
        if (isLeadByte(static_cast<uint8_t>(lead))) convertRow(toUnicode, lead, *t);
    iconv_close(toUnicode);
    return t;
}

std::unique_ptr<CodeTable> buildCodeTable() {
    auto t = std::make_unique<CodeTable>();
    iconv_t fromUnicode = iconv_open("CP932", "UTF-32LE");
    if (fromUnicode == reinterpret_cast<iconv_t>(-1)) return t;
    for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
        // Surrogates are halves of UTF-16 pairs, not characters, so there is nothing to convert.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>(cp >> 8 & 0xFF), 0, 0};
        unsigned char out[8];
        // convert overwrites outLen, so the full room is set again for each code point.
        size_t outLen = sizeof out;
        if (!convert(fromUnicode, in, 4, reinterpret_cast<char*>(out), outLen)) continue;
        // One-byte results are left out because unicodeToCp932 works those out before it looks
        // here. U+4E9C comes back as 0x88 0x9F and is stored as 0x889F.
        if (outLen == 2 && isLeadByte(out[0]))
            (*t)[cp] = static_cast<uint16_t>(out[0] << 8 | out[1]);
    }
    iconv_close(fromUnicode);
    return t;
}

const PairTable& pairTable() {
    // A local static is initialised once, even when several threads arrive together, and the
    // reference stays valid until the program exits.
    static const std::unique_ptr<PairTable> t = buildPairTable();
    return *t;
}

const CodeTable& codeTable() {
    static const std::unique_ptr<CodeTable> t = buildCodeTable();
    return *t;
}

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

bool isLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool isTrailByte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

char32_t cp932PairToUnicode(uint16_t pair) { return pairTable().get(pair); }

// U+FF71 becomes 0xB1 by offset alone. The check against 0xFFFF keeps the table index in range. A
// result of 0 means "none" except for U+0000 itself, which the caller has to tell apart.
uint16_t unicodeToCp932(char32_t cp) {
    if (cp < 0x80) return static_cast<uint16_t>(cp);
    if (cp >= 0xFF61 && cp <= 0xFF9F) return static_cast<uint16_t>(cp - 0xFF61 + 0xA1);
    if (cp > 0xFFFF) return 0;
    return codeTable()[cp];
}

// Codes with no picture, control codes and 0x7F among them, come out as a space, so the result is
// never 0.
char32_t cellCodeToUnicode(uint8_t code) {
    if (code >= 0x20 && code <= 0x7E) return code;
    if (code >= 0xA1 && code <= 0xDF) return 0xFF61 + (code - 0xA1);
    const char32_t line = lineDrawing(code);
    return line != 0 ? line : U' ';
}

std::string cp932ToUtf8(std::string_view text) {
    std::string out;
    // A two-byte character usually takes three bytes in UTF-8. Half-width katakana grow from one
    // byte to three, so the string may still have to grow.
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
            // A well-formed pair without a character uses up both bytes and gives one U+FFFD.
            appendUtf8(out, cp != 0 ? cp : 0xFFFD);
            ++i;
        } else {
            // Only the one byte is used up, so what follows is read afresh: 0x81 0x20 gives U+FFFD
            // and then a space.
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
        // A NUL in the text has code 0 as well, so it is tested before 0 is taken to mean "no
        // character".
        if (cp == 0) {
            out += '\0';
        } else if (code == 0) {
            all = false;
        } else if (code > 0xFF) {
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
        } else {
            out += static_cast<char>(code);
        }
    }
    // ok may be null. The string is returned either way, with the unconvertible characters
    // missing.
    if (ok) *ok = all;
    return out;
}

void appendUtf8(std::string& out, char32_t cp) {
    // Values that UTF-8 may not carry are replaced first, so the branches below write only valid
    // sequences. U+3042, for example, becomes E3 81 82.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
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

// pos must be inside the text on entry. Every path moves it forward, so a loop over the text ends;
// after an error it moves by one byte only, and one broken sequence may therefore report several
// errors.
char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
    const auto b0 = static_cast<uint8_t>(text[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int length;
    char32_t cp;
    char32_t least;
    // 0xC0 and 0xC1 are refused as first bytes because they could only begin overlong forms of
    // ASCII.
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
    // The length is checked before any continuation byte is read, so a sequence cut off by the end
    // of the text is an error.
    if (text.size() - pos < static_cast<size_t>(length)) {
        ++pos;
        return kBadUtf8;
    }
    for (int k = 1; k < length; ++k) {
        const auto b = static_cast<uint8_t>(text[pos + k]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return kBadUtf8;
        }
        cp = cp << 6 | (b & 0x3F);
    }
    // least rejects overlong forms: E0 81 81 decodes to 0x41, below the 0x800 that three bytes
    // must reach.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kBadUtf8;
    }
    pos += length;
    return cp;
}

}  // namespace platform
