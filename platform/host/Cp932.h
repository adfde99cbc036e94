// CP932 (Microsoft Shift-JIS) and the PC-98 single-byte cell codes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// 0x81-0x9F and 0xE0-0xFC begin a two-byte character.
constexpr bool isLeadByte(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
// 0x40-0x7E and 0x80-0xFC may follow a lead byte.
constexpr bool isTrailByte(uint8_t b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Tables of two-byte characters hold a row of 0xC0 trail bytes (0x40-0xFF)
// for each of the 60 lead bytes; the row of a lead byte, -1 for other bytes.
constexpr int kPairRows = 60;
constexpr int kPairTrails = 0xC0;
constexpr int pairRow(uint8_t lead) {
    return lead >= 0x81 && lead <= 0x9F   ? lead - 0x81
           : lead >= 0xE0 && lead <= 0xFC ? lead - 0xE0 + 31
                                          : -1;
}

// Unicode of a two-byte CP932 character (lead << 8 | trail); 0 when CP932 has none.
char32_t cp932PairToUnicode(uint16_t pair);
// CP932 bytes of a code point (1 or 2 bytes, high byte first in a pair); 0 when CP932 lacks it.
uint16_t unicodeToCp932(char32_t cp);

// What a single-byte cell shows: ASCII 0x20-0x7E, half-width katakana 0xA1-0xDF,
// the line-drawing codes as box-drawing characters, anything else a blank.
char32_t cellCodeToUnicode(uint8_t code);

// A CP932 byte string as UTF-8 (for standard error, terminal, snapshots).
// Bytes that are not a CP932 character become U+FFFD.
std::string cp932ToUtf8(std::string_view text);
// UTF-8 text as CP932 bytes; characters CP932 lacks are dropped and *ok is set false.
std::string utf8ToCp932(std::string_view text, bool* ok = nullptr);

// UTF-8 encoding of one code point.
void appendUtf8(std::string& out, char32_t cp);

// What decodeUtf8 gives for a malformed, overlong or surrogate sequence.
constexpr char32_t kBadUtf8 = 0xFFFFFFFF;
// Decodes the UTF-8 character at `pos` and moves `pos` past it; a malformed
// sequence gives kBadUtf8 and moves `pos` one byte on. `pos` must be inside `text`.
char32_t decodeUtf8(std::string_view text, std::size_t& pos);

}  // namespace platform
