/*
 * Checks the conversions between CP932 pairs, single cell codes, UTF-8 and Unicode. The lookups of
 * one character give 0 where there is no counterpart, and the tests of whole strings build on
 * them. The two directions treat bad text differently: towards UTF-8 it becomes U+FFFD, while
 * towards CP932 it is dropped and reported through the ok flag. A cell code is not the same as a
 * byte of text, so it has a test of its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/host/Cp932.h"

using namespace platform;

// Each listed pair must convert both ways. The two lists after it hold pairs without a character
// and characters without a pair, and each of them must give 0.
TEST(Cp932, PairsAndCodePoints) {
    struct Case {
        uint16_t pair;
        char32_t cp;
    };
    // The Microsoft forms where Shift-JIS tables differ, a kana, a kanji of
    // each level, the NEC specials, the NEC-selected and IBM extensions, the user area.
    const Case cases[] = {
        {0x817C, 0xFF0D}, {0x8160, 0xFF5E}, {0x815F, 0xFF3C}, {0x8191, 0xFFE0}, {0x8192, 0xFFE1},
        {0x81CA, 0xFFE2}, {0x8140, 0x3000}, {0x82A0, U'あ'},  {0x889F, U'亜'},  {0x989F, U'弌'},
        {0x849F, U'─'},   {0x8740, U'①'},   {0xFA40, U'ⅰ'},   {0xEAA4, U'熙'},  {0xF040, 0xE000},
        {0x817E, U'×'},   {0x8180, U'÷'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp932PairToUnicode(c.pair), c.cp) << std::hex << c.pair;
        EXPECT_EQ(unicodeToCp932(c.cp), c.pair) << std::hex << static_cast<uint32_t>(c.cp);
    }
    for (uint16_t missing : {0x8540, 0x81AD, 0xFCFC, 0x8100, 0x82FF})
        EXPECT_EQ(cp932PairToUnicode(missing), 0u) << std::hex << missing;
    for (char32_t missing : {U'¥', U'‾', U'€', char32_t(0x1F600), char32_t(0xD800)})
        EXPECT_EQ(unicodeToCp932(missing), 0u) << std::hex << static_cast<uint32_t>(missing);
    // Characters of one byte come back as that byte, below 0x100. Half-width katakana keep their
    // order: 0xFF61 to 0xFF9F become 0xA1 to 0xDF, a constant distance of 0xFEC0.
    EXPECT_EQ(unicodeToCp932(U'A'), 'A');
    EXPECT_EQ(unicodeToCp932(U'\\'), 0x5C);
    EXPECT_EQ(unicodeToCp932(0xFF61), 0xA1);
    EXPECT_EQ(unicodeToCp932(0xFF9F), 0xDF);
}

// The characters CP932 holds twice (NEC and IBM rows) go back to one pair
// that reads as the same character.
TEST(Cp932, EveryPairComesBackAsTheSameCharacter) {
    int pairs = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            // The lead byte is the high one: 0x88 and 0x9F make 0x889F.
            const auto pair = static_cast<uint16_t>(lead << 8 | trail);
            const char32_t cp = cp932PairToUnicode(pair);
            if (cp == 0) continue;
            ++pairs;
            ASSERT_TRUE(isLeadByte(static_cast<uint8_t>(lead))) << std::hex << pair;
            // The pair that comes back may be another one than the loop's, so the characters are
            // compared and not the pairs.
            const uint16_t back = unicodeToCp932(cp);
            ASSERT_GT(back, 0xFF) << std::hex << pair;
            ASSERT_EQ(cp932PairToUnicode(back), cp) << std::hex << pair;
        }
    }
    // Every JIS X 0208 character is there, and the extensions besides.
    EXPECT_GT(pairs, 7000);
}

// Tries all 256 byte values, so both edges of the two ranges are covered, as is the gap from 0xA0
// to 0xDF between them.
TEST(Cp932, LeadBytes) {
    for (int b = 0; b < 256; ++b) {
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(isLeadByte(static_cast<uint8_t>(b)), lead) << b;
    }
}

// A cell holding a single byte reads 0x95 as a line and not as the start of a pair. Control codes
// and codes without a glyph read as a space and not as an error.
TEST(Cp932, SingleByteCells) {
    struct Case {
        uint8_t code;
        char32_t cp;
    };
    const Case cases[] = {
        {0x20, U' '}, {0x41, U'A'},   {0x5C, U'\\'}, {0x7E, U'~'}, {0xA1, 0xFF61}, {0xA5, 0xFF65},
        {0xB1, U'ｱ'}, {0xDF, 0xFF9F}, {0x95, U'─'},  {0x96, U'│'}, {0x8F, U'┼'},   {0x90, U'┴'},
        {0x91, U'┬'}, {0x92, U'┤'},   {0x93, U'├'},  {0x98, U'┌'}, {0x99, U'┐'},   {0x9A, U'└'},
        {0x9B, U'┘'}, {0x9C, U'╭'},   {0x9D, U'╮'},  {0x9E, U'╰'}, {0x9F, U'╯'},   {0xE0, U'═'},
        {0xE1, U'╞'}, {0xE2, U'╪'},   {0xE3, U'╡'},  {0x00, U' '}, {0x07, U' '},   {0x1F, U' '},
        {0x7F, U' '}, {0x80, U' '},   {0x81, U' '},  {0x94, U' '}, {0x97, U' '},   {0xA0, U' '},
        {0xE4, U' '}, {0xFD, U' '},   {0xFF, U' '},
    };
    for (const auto& c : cases) EXPECT_EQ(cellCodeToUnicode(c.code), c.cp) << std::hex << +c.code;
}

TEST(Cp932, TextBothWays) {
    struct Case {
        std::string cp932;
        std::string utf8;
    };
    // The second byte of 表 is 0x5C, the code of the backslash, so a converter must take it
    // together with its lead byte and then still find the real backslash. The last text is split
    // into two literals because a hex escape would swallow the b that follows.
    const Case cases[] = {
        {"", ""},
        {"Ploxen 1.0\r\n", "Ploxen 1.0\r\n"},
        {"\x83\x66\x81\x5B\x83\x5E", "データ"},
        {"\xB8\xDE\xD7\xCC", "ｸﾞﾗﾌ"},
        {"\x95\x5C\\", "表\\"},
        {"a\x81\x7C"
         "b\x81\x60",
         "a－b～"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp932ToUtf8(c.cp932), c.utf8);
        // Starts as the opposite of the expected value, so the call itself has to set it.
        bool ok = false;
        EXPECT_EQ(utf8ToCp932(c.utf8, &ok), c.cp932);
        EXPECT_TRUE(ok) << c.utf8;
    }
}

TEST(Cp932, BytesThatAreNoCharacter) {
    struct Case {
        std::string cp932;
        std::string utf8;
    };
    // A lead byte without a valid trail costs only itself, and the space after 0x82 survives. A
    // well-formed but unassigned pair such as 0x85 0x40 is used up whole and gives one mark.
    const Case cases[] = {
        {"\x82", "\uFFFD"},        // lead byte at the end
        {"\x82 a", "\uFFFD a"},    // lead byte without a trail byte
        {"\x85\x40x", "\uFFFDx"},  // a pair CP932 leaves empty
        {"\x80\xA0\xFD\xFE\xFF", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(cp932ToUtf8(c.cp932), c.utf8) << c.utf8;

    struct Back {
        std::string utf8;
        std::string cp932;
    };
    // Only what cannot be converted is left out: after the stray 0xC3 the bracket stays. Text that
    // is cut off, overlong or a surrogate leaves nothing behind for its bad bytes.
    const Back backs[] = {
        {"a¥b", "ab"},          {"x😀y", "xy"},    {"\xC3(", "("},
        {"\xE3\x81", ""},       {"\xC0\xAF", ""},  // an overlong "/"
        {"\xED\xA0\x80z", "z"},                    // a surrogate
    };
    for (const auto& b : backs) {
        bool ok = true;
        EXPECT_EQ(utf8ToCp932(b.utf8, &ok), b.cp932);
        EXPECT_FALSE(ok) << b.cp932;
    }
    bool ok = false;
    // The length is given explicitly because a zero byte would end the literal early. It is an
    // ordinary character here and must not cut the text short.
    EXPECT_EQ(utf8ToCp932(std::string("a\0b", 3), &ok), std::string("a\0b", 3));
    EXPECT_TRUE(ok);
}

TEST(Cp932, Utf8Decoding) {
    struct Case {
        std::string text;
        char32_t cp;
        size_t length;
    };
    // The valid entries include the smallest and largest code points of several lengths, such as
    // 0x80 and 0x7FF for two bytes. Every bad sequence moves on by one byte only, whatever length
    // its first byte announces, so decoding can pick up again at the next byte.
    const Case cases[] = {
        {"A", U'A', 1},
        {"\xC2\x80", 0x80, 2},
        {"\xDF\xBF", 0x7FF, 2},
        {"\xE0\xA0\x80", 0x800, 3},
        {"\xEF\xBF\xBF", 0xFFFF, 3},
        {"\xF0\x90\x80\x80", 0x10000, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"\x80", kBadUtf8, 1},
        {"\xC1\xBF", kBadUtf8, 1},
        {"\xE0\x9F\xBF", kBadUtf8, 1},
        {"\xF4\x90\x80\x80", kBadUtf8, 1},
        {"\xF5\x80\x80\x80", kBadUtf8, 1},
        {"\xE3\x81", kBadUtf8, 1},
        {"\xE3\x41\x41", kBadUtf8, 1},
    };
    for (const auto& c : cases) {
        // pos is both the place to read from and, after the call, the place of the next character.
        size_t pos = 0;
        EXPECT_EQ(decodeUtf8(c.text, pos), c.cp) << c.text;
        EXPECT_EQ(pos, c.length) << c.text;
    }
    // One character for each encoded length from 1 to 4 bytes; decoding must use exactly the bytes
    // that appendUtf8 wrote.
    for (char32_t cp : {U'a', U'é', U'あ', char32_t(0x1F600)}) {
        std::string s;
        appendUtf8(s, cp);
        size_t pos = 0;
        EXPECT_EQ(decodeUtf8(s, pos), cp);
        EXPECT_EQ(pos, s.size());
    }
}
