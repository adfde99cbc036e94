// The field editors write only inside the caller's buffer: a text field's
// buffer holds its width in bytes and the terminator, and nothing past it
// changes, whatever the keys (insert mode on a full field, two-byte
// characters at the edge, lead bytes without their trail).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"
#include "platform/machine/private/Headless.h"
#include "screen/FieldInput.h"
#include "screen/TextScreen.h"

using namespace ploxen;

namespace {

constexpr char kGuard = 0x5A;

TEST(FieldBounds, EditTextStaysInsideItsBuffer) {
    struct Case {
        const char* initial;  // UTF-8
        int maxlen;
        const char* keys;
    } cases[] = {
        {"abcde", 5, "{INS}X{RET}"},
        {"abcde", 5, "{INS}{RIGHT}{RIGHT}XY{RET}"},
        {"abcde", 5, "{INS}あ{RET}"},
        {"abcあ", 5, "{INS}い{RET}"},
        {"0123456789", 10, "{INS}{RIGHT}漢字{RET}"},
        {"", 1, "あ{RET}"},
        {"a", 1, "{INS}b{RET}"},
        {"ab", 2, "{RIGHT}{xE0}{RET}"},
        {"abcdefghij", 10, "{INS}{x81}{x40}{x82}{RET}"},
    };
    TextScreen screen;
    InitScreen(screen);
    for (const Case& c : cases) {
        const std::string initial = platform::utf8ToCp932(c.initial);
        // The buffer of exactly maxlen + 1 bytes inside guard bytes.
        char block[8 + 81 + 8];
        std::memset(block, kGuard, sizeof block);
        char* text = block + 8;
        std::memcpy(text, initial.c_str(), initial.size() + 1);
        // A lead byte takes the next key as its trail; one more Return ends the field.
        platform::setKeyScript(std::string(c.keys) + "{RET}");
        EditText(screen, text, c.maxlen, 10, 10, 0);
        int past = 0;
        for (int i = c.maxlen + 1; i < 81 + 8; ++i) past += text[i] != kGuard;
        for (int i = 0; i < 8; ++i) past += block[i] != kGuard;
        EXPECT_EQ(past, 0) << c.initial << " " << c.keys << ": bytes written past the buffer";
        EXPECT_LE(std::strlen(text), static_cast<std::size_t>(c.maxlen)) << c.keys;
    }
}

}  // namespace
