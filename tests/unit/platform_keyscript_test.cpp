/*
 * These tests check parseKeyScript, which turns UTF-8 text into a list of keys, snapshot requests
 * and close requests, or into an error and an empty list. Tables compare whole key sequences and
 * error texts, and another test checks that mixed items keep their order. The last test feeds
 * generated bytes and checks only what must hold for either outcome.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/displays/private/KeyScript.h"

using platform::KeyEvent;
using platform::parseKeyScript;
using platform::ScriptItem;
namespace scan = platform::scan;

namespace {

KeyEvent key(uint8_t s, uint8_t ch) { return KeyEvent{s, ch}; }
// A character typed as a byte has no scan code; named keys such as {RET} carry both a scan code
// and a byte.
KeyEvent typed(uint8_t ch) { return KeyEvent{scan::None, ch}; }

// Returns the keys of a script expected to hold nothing else. A fault or another kind of item is
// reported but doesn't stop the test, so the caller's comparison still shows the keys that were
// found.
std::vector<KeyEvent> keysOf(const std::string& script) {
    const auto parsed = parseKeyScript(script);
    EXPECT_TRUE(parsed.ok) << script << ": " << parsed.error;
    std::vector<KeyEvent> keys;
    for (const auto& item : parsed.items) {
        EXPECT_EQ(item.kind, ScriptItem::Kind::Key) << script;
        keys.push_back(item.key);
    }
    return keys;
}

}  // namespace

TEST(KeyScript, KeysOfTheScript) {
    struct Case {
        std::string script;
        std::vector<KeyEvent> keys;
    };
    // Trail bytes can look like ASCII: 表 ends in 0x5C, the code of a backslash, and must still
    // arrive as a plain byte after its lead byte. A lone "}" is a key, while "{" needs {LBRACE}
    // because it opens a name.
    const Case cases[] = {
        {"", {}},
        {"aZ9", {typed('a'), typed('Z'), typed('9')}},
        {"}", {typed('}')}},
        {"{LBRACE}x}", {typed('{'), typed('x'), typed('}')}},
        // Line ends only wrap the script.
        {"a\nb\r\nc\r", {typed('a'), typed('b'), typed('c')}},
        {"{ESC}{RET}{TAB}{BS}{SPC}",
         {key(scan::Esc, 0x1B), key(scan::Return, 0x0D), key(scan::Tab, 0x09),
          key(scan::Backspace, 0x08), key(scan::Space, 0x20)}},
        // Typed as themselves, these bytes are the same keys.
        {" \t\x1b\x08",
         {key(scan::Space, 0x20), key(scan::Tab, 0x09), key(scan::Esc, 0x1B),
          key(scan::Backspace, 0x08)}},
        {"{INS}{DEL}{UP}{DOWN}{LEFT}{RIGHT}",
         {key(scan::Ins, 0), key(scan::Del, 0), key(scan::Up, 0), key(scan::Down, 0),
          key(scan::Left, 0), key(scan::Right, 0)}},
        {"{ROLLUP}{ROLLDOWN}{HOME}{HELP}{COPY}",
         {key(scan::RollUp, 0), key(scan::RollDown, 0), key(scan::HomeClr, 0), key(scan::Help, 0),
          key(scan::Copy, 0)}},
        {"{^A}{^M}{^Z}", {typed(0x01), typed(0x0D), typed(0x1A)}},
        {"{x00}{x7f}{xFF}{x5C}", {typed(0x00), typed(0x7F), typed(0xFF), typed(0x5C)}},
        // Two-byte characters come as lead and trail byte, half-width katakana as one byte.
        {"あ", {typed(0x82), typed(0xA0)}},
        {"表", {typed(0x95), typed(0x5C)}},
        {"－～", {typed(0x81), typed(0x7C), typed(0x81), typed(0x60)}},
        {"ｱﾟ", {typed(0xB1), typed(0xDF)}},
        {"x漢{RET}", {typed('x'), typed(0x8A), typed(0xBF), key(scan::Return, 0x0D)}},
    };
    for (const auto& c : cases) EXPECT_EQ(keysOf(c.script), c.keys) << c.script;
}

TEST(KeyScript, SnapshotsAndCloseRequestsKeepTheirPlace) {
    const auto parsed = parseKeyScript("a{SNAP:menu-1}{CLOSE}\n{SNAP:end.2}b");
    ASSERT_TRUE(parsed.ok) << parsed.error;
    // The line end between {CLOSE} and the second snapshot makes no item, which leaves five.
    ASSERT_EQ(parsed.items.size(), 5u);
    EXPECT_EQ(parsed.items[0].key, typed('a'));
    EXPECT_EQ(parsed.items[1].kind, ScriptItem::Kind::Snapshot);
    EXPECT_EQ(parsed.items[1].name, "menu-1");
    EXPECT_EQ(parsed.items[2].kind, ScriptItem::Kind::Close);
    EXPECT_EQ(parsed.items[3].kind, ScriptItem::Kind::Snapshot);
    EXPECT_EQ(parsed.items[3].name, "end.2");
    EXPECT_EQ(parsed.items[4].key, typed('b'));
}

TEST(KeyScript, FaultsNameTheirPlace) {
    struct Case {
        std::string script;
        // Only a part of the message has to match, so some cases leave out the position.
        std::string error;
    };
    // Columns count characters from 1, not bytes: the yen sign after two kanji is column 3, though
    // it starts at the seventh byte. An unclosed brace is reported where it opens, even when "}"
    // follows on the next line. The byte faults include an overlong form (C0 AF) and an encoded
    // surrogate (ED A0 80). Snapshot names with a slash, a leading dot or a blank are refused.
    const Case cases[] = {
        {"ab{ESC", "line 1, column 3: \"{\" without \"}\""},
        {"{ESC\n}", "line 1, column 1: \"{\" without \"}\""},
        {"{RET}\n{FOO}", "line 2, column 1: unknown key {FOO}"},
        {"{esc}", "line 1, column 1: unknown key {esc}"},
        {"{}", "line 1, column 1: unknown key {}"},
        {"{^a}", "unknown key {^a}"},
        {"{^[}", "unknown key {^[}"},
        {"{x1}", "unknown key {x1}"},
        {"{x1G}", "unknown key {x1G}"},
        {"{\x01}", "unknown key {\\x01}"},
        {"漢字¥", "line 1, column 3: character U+00A5 has no CP932 code"},
        {"\xC3", "line 1, column 1: a byte that is not UTF-8"},
        {"ok\n\xC0\xAF", "line 2, column 1: a byte that is not UTF-8"},
        {"\xED\xA0\x80", "not UTF-8"},
        {"{SNAP:}", "snapshot name \"\""},
        {"{SNAP:../x}", "snapshot name \"../x\""},
        {"{SNAP:a/b}", "snapshot name \"a/b\""},
        {"{SNAP:.x}", "snapshot name \".x\""},
        {"{SNAP:a b}", "snapshot name \"a b\""},
    };
    for (const auto& c : cases) {
        const auto parsed = parseKeyScript(c.script);
        EXPECT_FALSE(parsed.ok) << c.script;
        // A caller that overlooked ok would still get nothing to play.
        EXPECT_TRUE(parsed.items.empty()) << c.script;
        EXPECT_NE(parsed.error.find(c.error), std::string::npos)
            << c.script << " gave: " << parsed.error;
    }
}

// Whatever bytes a script holds, reading it ends with keys or with a fault,
// and a fault never leaves half a script behind.
TEST(KeyScript, AnyBytesGiveKeysOrAFault) {
    // The seed is fixed and the standard defines this generator's output, so a failing script
    // comes up again on the next run.
    std::mt19937 random(12345);
    // Random bytes alone would hardly ever form a name in braces, so half the picks come from
    // these fragments: unclosed openings, stray UTF-8 bytes and whole names. The last one is built
    // with a count, because a literal "\0" would convert to an empty string.
    const std::string pieces[] = {"{",       "}",     "{SNAP:",
                                  "{x",      "\xE3",  "\x81",
                                  "\xA0",    "\n",    "^",
                                  "a",       "{RET}", "\xF0\x9F\x98\x80",
                                  "{CLOSE}", "\xFF",  std::string(1, '\0')};
    for (int run = 0; run < 3000; ++run) {
        std::string script;
        // From 0 to 11 picks, so the empty script is tried too.
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            if (random() % 2)
                script += pieces[random() % std::size(pieces)];
            else
                script += static_cast<char>(random() % 256);
        }
        const auto parsed = parseKeyScript(script);
        if (parsed.ok) {
            EXPECT_TRUE(parsed.error.empty());
            // At most two keys per byte of the script.
            EXPECT_LE(parsed.items.size(), script.size() * 2);
        } else {
            EXPECT_TRUE(parsed.items.empty());
            // Searching backwards from position 0 can match only at the start: every error must
            // begin with its line number.
            EXPECT_EQ(parsed.error.rfind("line ", 0), 0u) << parsed.error;
        }
    }
}
