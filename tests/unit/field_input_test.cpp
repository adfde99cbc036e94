/*
 * Runs the three field editors, for reals, integers and text, on scripted keys and checks the
 * edited value, the key returned, the cells left on screen and the state handed back. Rows of the
 * tables share one machine, so each clears the text memory, draws its initial value as a caller
 * would, queues its keys plus the sentinel and only then calls the editor. Tables hold UTF-8 while
 * buffers and cells hold CP932, so text is converted on the way in and again before it is
 * compared.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MachineView.h"
#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"
#include "platform/machine/private/Headless.h"
#include "screen/FieldInput.h"
#include "screen/TextScreen.h"

using namespace ploxen;

namespace {

using platform::Cell;

// Not 0, so that there is a cell at kX - 1 to check for stray output left of the field.
constexpr int kX = 10;
constexpr int kY = 5;
// Typed after every case's keys: an editor that reads one key too many gets it.
const char kSentinel[] = "~";

using view::cell;
using view::codes;
using view::sjis;

class FieldInputTest : public ::testing::Test {
  protected:
    TextScreen screen;

    // The text memory outlives a test, so it is cleared here. Restoring the edit keys matters
    // because expectCallerStateBack takes any redefinition still in force as the editor's doing.
    void SetUp() override {
        platform::machine().text.clear();
        InitScreen(screen);
        if (EditKeysRedefined(screen)) RestoreEditKeys(screen);
        SetCursorMode(screen, CursorMode::Hidden);
    }
    // What every editor gives back whatever happened inside.
    void expectCallerStateBack(const std::string& label) {
        // 7 is the attribute in force when the editor was called. A test that sets another one, as
        // the Green case below does, has to check it by itself.
        EXPECT_EQ(GetAttr(screen), 7) << label;
        EXPECT_EQ(GetCursorMode(screen), CursorMode::Hidden) << label;
        EXPECT_FALSE(EditKeysRedefined(screen)) << label;
        // Exactly the sentinel must remain: 0 means the editor read on after the ending key, more
        // than 1 that it stopped early. "1a2" in an integer field of width 3 ends on '2' and
        // leaves "~".
        EXPECT_EQ(platform::keyScriptLeft(), 1u) << label << ": read past the key that ended it";
    }
};

TEST_F(FieldInputTest, EditRealEntries) {
    struct Case {
        double initial;
        // The width covers sign, point and decimals: 8 with 3 decimals leaves four places before
        // the point. So "1234567" becomes 1234.567 without a typed point, and the fifth 9 of
        // "99999" becomes the first decimal, 9999.9.
        int width, decimals;
        const char* keys;
        // Stays at the initial value when nothing usable was entered: a lone "-" and Return shows
        // -0.000 but keeps 1.5. {^Y} sets 0, and {^L} brings the initial value back.
        double want;
        // The control code of the ending key, or the last character typed when that filled the
        // field. With no decimals a point is dropped and takes no place, so "1.23" in width 3 ends
        // only on '3'.
        int key;
        const char* shown;
    } cases[] = {
        {1.5, 8, 3, "23.4{RET}", 23.4, 0x0D, "  23.400"},
        {1.5, 8, 3, "1234567", 1234.567, '7', "1234.567"},
        {0, 8, 3, "99999{RET}", 9999.9, 0x0D, "9999.900"},
        {1.5, 8, 3, "{RET}", 1.5, 0x0D, "   1.500"},
        {1.5, 8, 3, "{^Y}{RET}", 0, 0x0D, "   0.000"},
        {1.5, 8, 3, "-{RET}", 1.5, 0x0D, "  -0.000"},
        {1.5, 8, 3, "-5{RET}", -5, 0x0D, "  -5.000"},
        {9, 8, 3, "-.25{RET}", -0.25, 0x0D, "  -0.250"},
        {9, 8, 3, ".{RET}", 0, 0x0D, "   0.000"},
        {1.5, 3, 0, "1.23", 123, '3', "123"},
        {1.5, 3, 0, "-12", -12, '2', "-12"},
        {1.5, 8, 3, "12{^L}{RET}", 1.5, 0x0D, "   1.500"},
        {1.5, 8, 3, "12{^L}3{RET}", 3, 0x0D, "   3.000"},
        {1.5, 8, 3, "{^Y}{^L}{RET}", 1.5, 0x0D, "   1.500"},
        {0, 6, 2, "7.1{^Y}4{RET}", 4, 0x0D, "  4.00"},
        {9, 8, 3, "1.-.5{RET}", 1.5, 0x0D, "   1.500"},
        {9, 8, 3, "a1{RET}", 1, 0x0D, "   1.000"},
        {9, 8, 3, "5-{RET}", 5, 0x0D, "   5.000"},
        {9, 8, 3, "3{ESC}", 3, 0x1B, "   3.000"},
        {9, 8, 3, "{UP}", 9, 0x05, "   9.000"},
        {9, 8, 3, "5{LEFT}", 5, 0x13, "   5.000"},
        {9, 8, 3, "2.5{DEL}", 2.5, 0x07, "   2.500"},
        {9, 0, 0, "{RET}", 9, 0x0D, ""},
        {9, 0, 0, "5", 9, '5', ""},
    };
    for (const Case& c : cases) {
        platform::machine().text.clear();
        Locate(screen, kX, kY);
        PutReal(screen, c.initial, c.width, c.decimals);
        platform::setKeyScript(std::string(c.keys) + kSentinel);
        double value = c.initial;
        EXPECT_EQ(EditReal(screen, value, c.width, c.decimals, kX, kY, 0), c.key) << c.keys;
        // Allows a few units in the last place, since a value put together from digits need not
        // match the literal to its last bit.
        EXPECT_DOUBLE_EQ(value, c.want) << c.keys;
        EXPECT_EQ(codes(kX, kY, std::strlen(c.shown)), c.shown) << c.keys;
        EXPECT_EQ(cell(kX - 1, kY).code, ' ') << c.keys << ": nothing left of the field";
        expectCallerStateBack(c.keys);
    }
}

// Unlike in a real field, a rejected character uses up a place here: "abc" in width 3 ends on 'c'
// with the value still 7, and "1a2" ends on '2' with 12.
TEST_F(FieldInputTest, EditIntegerEntries) {
    struct Case {
        int16_t initial;
        int width;
        const char* keys;
        // The entry wraps to 16 bits: 40000 - 65536 = -25536. That is shown in six cells although
        // the field is five wide.
        int16_t want;
        int key;
        const char* shown;
    } cases[] = {
        {7, 3, "1a2", 12, '2', " 12"},
        {7, 3, "-5{RET}", -5, 0x0D, " -5"},
        {7, 5, "40000", 40000 - 65536, '0', "-25536"},
        {7, 6, "-32768", -32768, '8', "-32768"},
        {7, 3, "{RET}", 7, 0x0D, "  7"},
        {7, 3, "{ESC}", 7, 0x1B, "  7"},
        {7, 4, "12{UP}", 12, 0x05, "  12"},
        {7, 4, "5-{RET}", -5, 0x0D, "   5"},
        {7, 3, "abc", 7, 'c', "  7"},
        {7, 3, ".9{RIGHT}", 9, 0x04, "  9"},
        {7, 0, "{RET}", 7, 0x0D, ""},
    };
    for (const Case& c : cases) {
        platform::machine().text.clear();
        PrintAt(screen, kX, kY, "%*d", c.width, c.initial);
        platform::setKeyScript(std::string(c.keys) + kSentinel);
        int16_t value = c.initial;
        EXPECT_EQ(EditInteger(screen, value, c.width, kX, kY, 0), c.key) << c.keys;
        EXPECT_EQ(value, c.want) << c.keys;
        EXPECT_EQ(codes(kX, kY, std::strlen(c.shown)), c.shown) << c.keys;
        expectCallerStateBack(c.keys);
    }
}

// Typing replaces characters until {INS} switches to inserting, which pushes text off the end. A
// two-byte character is never left in half: 'x' over the first byte of "あc" turns the trail into a
// blank, "x c", and "abcあ" in 5 bytes loses the whole あ when X is inserted.
TEST_F(FieldInputTest, EditTextKeys) {
    struct Case {
        const char* initial;
        // Counted in CP932 bytes, so あ takes two. It may be less than the initial text: the part
        // beyond it is kept in the buffer but not shown, as when {DEL} turns "abcdefgh" into
        // "bcdefgh" and the field of 4 shows "bcde".
        int maxlen;
        const char* keys;
        const char* want;
        int key;
        const char* shown;  // the field and the cell after it
        bool refused;       // a character that would not fit, refused with the bell
    } cases[] = {
        {"xyz", 10, "ab{RET}", "abz", 0x0D, "abz########", false},
        {"abcde", 5, "{INS}X{RET}", "Xabcd", 0x0D, "Xabcd#", false},
        {"abcde", 5, "{INS}あ{RET}", "あabc", 0x0D, "あabc#", false},
        {"abcあ", 5, "{INS}X{RET}", "Xabc", 0x0D, "Xabc #", false},
        {"aいう", 5, "{INS}x{RET}", "xaい", 0x0D, "xaい #", false},
        {"ac", 5, "{RIGHT}{INS}b{RET}", "abc", 0x0D, "abc###", false},
        {"aあb", 6, "{RIGHT}{RIGHT}{BS}Z{RET}", "aZ", 0x0D, "aZ  ###", false},
        {"abcdef", 8, "{RIGHT}{RIGHT}{DEL}{RET}", "abdef", 0x0D, "abdef ###", false},
        {"あいう", 8, "{RIGHT}{DEL}{RET}", "あう", 0x0D, "あう  ###", false},
        {"ab", 5, "{RIGHT}{RIGHT}{DEL}{BS}{RET}", "a", 0x0D, "a ####", false},
        {"ab", 3, "xyz", "xyz", 'z', "xyz#", false},
        {"a", 3, "bcあ{RET}", "bc", 0x0D, "bc##", true},
        {"abc", 3, "{RIGHT}{RIGHT}{RIGHT}", "abc", 0x04, "abc#", false},
        {"ab", 5, "{LEFT}{BS}{RIGHT}{RIGHT}{RIGHT}q{RET}", "abq", 0x0D, "abq###", false},
        {"aあ", 5, "{RIGHT}{RIGHT}{LEFT}x{RET}", "ax ", 0x0D, "ax ###", false},
        {"abc", 5, "{^Y}q{RET}", "q", 0x0D, "q    #", false},
        {"abc", 5, "{^K}{RET}", "abc", 0x0D, "abc###", false},
        {"abc", 5, "あ{RET}", "あc", 0x0D, "あc###", false},
        {"あc", 5, "x{RET}", "x c", 0x0D, "x c###", false},
        {"aいc", 5, "あ{RET}", "あ c", 0x0D, "あ c##", false},
        {"ab", 3, "{RIGHT}{RIGHT}あ{RET}", "ab", 0x0D, "ab##", true},
        {"abc", 5, "b{DOWN}", "bbc", 0x18, "bbc###", false},
        {"abc", 5, "{TAB}", "abc", 0x09, "abc###", false},
        {"", 4, "{RIGHT}{LEFT}{DEL}{BS}{RET}", "", 0x0D, "#####", false},
        {"", 0, "x", "", 'x', "#", true},
        {"abcdefghij", 4, "{INS}X{RET}", "Xabcdefghi", 0x0D, "Xabc#", false},
        {"abcdefgh", 4, "{DEL}{RET}", "bcdefgh", 0x0D, "bcde#", false},
        {"abcあd", 4, "{DEL}{RET}", "bcあd", 0x0D, "bcあ#", false},
        {"abあd", 3, "q{RET}", "qbあd", 0x0D, "qb #", false},
        {"abcあd", 4, "{RIGHT}{RIGHT}{RIGHT}{RIGHT}", "abcあd", 0x04, "abc #", false},
    };
    for (const Case& c : cases) {
        const std::string initial = sjis(c.initial);
        platform::machine().text.clear();
        // The caller shows the value; the cells beyond it are marked to see
        // what the editor touches.
        for (int i = 0; i <= c.maxlen; ++i) cell(kX + i, kY) = Cell{'#'};
        Locate(screen, kX, kY);
        // Draws whole characters up to maxlen bytes; i counts bytes, not characters.
        for (std::size_t i = 0; i < initial.size() && i < std::size_t(c.maxlen);) {
            // A lead byte as the very last byte counts as a single character, so no trail is
            // looked for past the end.
            const bool pair = platform::isLeadByte(initial[i]) && i + 1 < initial.size();
            // A pair that would cross the edge is shown as a blank. For "abcあd" in 4 bytes, i is 3
            // at あ and 3 + 2 > 4, so the field reads "abc ".
            if (pair && i + 2 > std::size_t(c.maxlen)) {
                PutChar(screen, ' ');
                break;
            }
            PutText(screen, initial.substr(i, pair ? 2 : 1).c_str());
            i += pair ? 2 : 1;
        }
        // The zero fill supplies the terminator, because the copy below takes only the bytes of
        // the text.
        char buffer[81] = {};
        std::memcpy(buffer, initial.data(), initial.size());
        // The count runs on from row to row, so only the difference belongs to this one.
        const int beeps = platform::beepCount();
        platform::setKeyScript(std::string(c.keys) + kSentinel);
        EXPECT_EQ(EditText(screen, buffer, c.maxlen, kX, kY, 0), c.key) << c.keys;
        EXPECT_EQ(platform::cp932ToUtf8(buffer), c.want) << c.initial << " " << c.keys;
        // One cell more than the field is read, so the '#' behind it shows that the editor stayed
        // inside.
        EXPECT_EQ(platform::cp932ToUtf8(codes(kX, kY, c.maxlen + 1)), c.shown)
            << c.initial << " " << c.keys;
        // Text that was already longer than the field may keep its length but must not grow.
        EXPECT_LE(std::strlen(buffer), std::max<std::size_t>(c.maxlen, initial.size()));
        EXPECT_EQ(platform::beepCount(), beeps + (c.refused ? 1 : 0)) << c.keys;
        expectCallerStateBack(c.keys);
    }
}

TEST_F(FieldInputTest, EditorsWriteInTheirAttributeAndBlankInWhite) {
    char text[81] = "abcdef";
    Locate(screen, kX, kY);
    PutText(screen, text);
    platform::setKeyScript(std::string("{DEL}{RET}") + kSentinel);
    EditText(screen, text, 8, kX, kY, attr::Yellow);
    // {DEL} leaves "bcdef": five cells are rewritten in yellow, and the sixth, blanked because the
    // text became shorter, is white.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cell(kX + i, kY).attr, attr::Yellow) << i;
    EXPECT_EQ(cell(kX + 5, kY).attr, attr::White);
    expectCallerStateBack("text");

    double value = 0;
    platform::setKeyScript(std::string("4{RET}") + kSentinel);
    EditReal(screen, value, 6, 2, kX, kY + 1, attr::Cyan);
    EXPECT_EQ(codes(kX, kY + 1, 6), "  4.00");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(cell(kX + i, kY + 1).attr, attr::Cyan) << i;
    expectCallerStateBack("real");

    int16_t n = 0;
    SetAttr(screen, attr::Green);
    platform::setKeyScript(std::string("4{RET}") + kSentinel);
    EditInteger(screen, n, 3, kX, kY + 2, 0);
    // The 4 is right-aligned in three cells, so it stands at kX + 2.
    EXPECT_EQ(cell(kX + 2, kY + 2).attr, attr::Green) << "0 is the attribute of the call";
    EXPECT_EQ(GetAttr(screen), attr::Green);
}

TEST_F(FieldInputTest, EditKeysRedefinedByTheCallerStaySo) {
    RedefineEditKeys(screen);
    double value = 1;
    int16_t n = 1;
    char text[81] = "ab";
    // One script serves three calls, so each editor must take exactly one key or the next would
    // return the wrong code. With the keys redefined, the results are the keycode values instead
    // of codes such as 0x05 in the tables above.
    platform::setKeyScript("{UP}{DOWN}{ROLLUP}~");
    EXPECT_EQ(EditReal(screen, value, 6, 2, kX, kY, 0), keycode::Up);
    EXPECT_TRUE(EditKeysRedefined(screen));
    EXPECT_EQ(EditInteger(screen, n, 3, kX, kY, 0), keycode::Down);
    EXPECT_TRUE(EditKeysRedefined(screen));
    EXPECT_EQ(EditText(screen, text, 5, kX, kY, 0), keycode::RollUp);
    EXPECT_TRUE(EditKeysRedefined(screen));
    RestoreEditKeys(screen);
}

}  // namespace
