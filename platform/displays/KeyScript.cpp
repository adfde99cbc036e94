/*
 * Turns the text of a key script into the list of keys, snapshots and close requests it stands
 * for. Reader goes through the text once, left to right: step takes a line break, a plain
 * character or an opening brace, and named cuts out a brace's contents for namedItem to match.
 * Each of them appends to the same item list. The first fault sets an error with its line and
 * column, which ends the loop, and the result then carries that message instead of items.
 */
#include "platform/displays/private/KeyScript.h"

#include <cstdint>
#include <cstdio>

#include "platform/host/Cp932.h"

namespace platform {

namespace {

struct NamedKey {
    std::string_view name;
    KeyEvent key;
};

// Names match exactly, case included, so {esc} is an unknown key.
constexpr NamedKey kNamedKeys[] = {
    {"ESC", {scan::Esc, 0x1B}},        {"RET", {scan::Return, 0x0D}}, {"TAB", {scan::Tab, 0x09}},
    {"BS", {scan::Backspace, 0x08}},   {"SPC", {scan::Space, 0x20}},  {"INS", {scan::Ins, 0}},
    {"DEL", {scan::Del, 0}},           {"UP", {scan::Up, 0}},         {"DOWN", {scan::Down, 0}},
    {"LEFT", {scan::Left, 0}},         {"RIGHT", {scan::Right, 0}},   {"ROLLUP", {scan::RollUp, 0}},
    {"ROLLDOWN", {scan::RollDown, 0}}, {"HOME", {scan::HomeClr, 0}},  {"HELP", {scan::Help, 0}},
    {"COPY", {scan::Copy, 0}},         {"LBRACE", {scan::None, '{'}},
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Snapshot names become file names in the snapshot folder: no paths, no
// hidden files, nothing a shell or a reader would stumble over.
bool validSnapshotName(std::string_view name) {
    // Barring a leading dot also rules out "." and "..".
    if (name.empty() || name.size() > 100 || name[0] == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Shows a brace's contents in an error message without control bytes.
std::string printable(std::string_view s) {
    std::string out;
    for (char c : s) {
        // Where char is signed, a UTF-8 byte above 0x7F would be negative, pass for a control byte
        // and index hex out of range.
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x20 || b == 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

class Reader {
  public:
    explicit Reader(std::string_view s) : s_(s) {}

    KeyScript run() {
        KeyScript result;
        while (pos_ < s_.size() && error_.empty()) step(result.items);
        // Items read before the fault are dropped, so a caller never gets half a script.
        if (!error_.empty()) {
            result.items.clear();
            result.ok = false;
            result.error = error_;
        }
        return result;
    }

  private:
    void step(std::vector<ScriptItem>& items) {
        const char c = s_[pos_];
        // A line break only lays out the script and yields no key; {RET} does that. CR LF counts
        // as one line, since only the LF advances line_.
        if (c == '\n' || c == '\r') {
            if (c == '\n') {
                ++line_;
                column_ = 1;
            }
            ++pos_;
            return;
        }
        if (c == '{') {
            named(items);
            return;
        }
        // The decoder moves pos_ past the character; nothing else on this path does. column_ still
        // points at the character until the end, so a fault names its place.
        const char32_t cp = decodeUtf8(s_, pos_);
        if (cp == kBadUtf8) {
            fail("a byte that is not UTF-8");
            return;
        }
        const uint16_t code = unicodeToCp932(cp);
        // Zero means no code, except for U+0000, whose code really is 0.
        if (code == 0 && cp != 0) {
            char shown[16];
            std::snprintf(shown, sizeof shown, "U+%04X", static_cast<unsigned>(cp));
            fail(std::string("character ") + shown + " has no CP932 code");
            return;
        }
        // A two-byte character arrives as two keys, lead byte first: U+3042 is 0x82A0, so 0x82 and
        // then 0xA0.
        if (code > 0xFF) {
            addKey(items, {scan::None, static_cast<uint8_t>(code >> 8)});
            addKey(items, {scan::None, static_cast<uint8_t>(code & 0xFF)});
        } else {
            addKey(items, typedKey(static_cast<uint8_t>(code)));
        }
        ++column_;
    }

    void named(std::vector<ScriptItem>& items) {
        const size_t close = s_.find('}', pos_ + 1);
        if (close == std::string_view::npos) {
            fail("\"{\" without \"}\" (type {LBRACE} for a brace)");
            return;
        }
        const std::string_view name = s_.substr(pos_ + 1, close - pos_ - 1);
        // The "}" found belongs to a later name: "{ESC {RET}" would give "ESC {RET".
        if (name.find_first_of("{\n") != std::string_view::npos) {
            fail("\"{\" without \"}\" (type {LBRACE} for a brace)");
            return;
        }
        if (!namedItem(name, items)) return;
        // A name is one place of the line, as wide as it is written.
        for (size_t i = pos_; i <= close; ++i)
            if ((static_cast<uint8_t>(s_[i]) & 0xC0) != 0x80) ++column_;
        pos_ = close + 1;
    }

    bool namedItem(std::string_view name, std::vector<ScriptItem>& items) {
        for (const auto& k : kNamedKeys) {
            if (name == k.name) {
                addKey(items, k.key);
                return true;
            }
        }
        if (name == "CLOSE") {
            items.push_back({ScriptItem::Kind::Close, {}, {}});
            return true;
        }
        // {^A} gives 1 and {^Z} gives 26.
        if (name.size() == 2 && name[0] == '^' && name[1] >= 'A' && name[1] <= 'Z') {
            addKey(items, {scan::None, static_cast<uint8_t>(name[1] - 'A' + 1)});
            return true;
        }
        // {x1B} gives 1 << 4 | 11 = 27 without a scan code, unlike {ESC}, which carries scan::Esc.
        if (name.size() == 3 && name[0] == 'x' && hexDigit(name[1]) >= 0 &&
            hexDigit(name[2]) >= 0) {
            addKey(items,
                   {scan::None, static_cast<uint8_t>(hexDigit(name[1]) << 4 | hexDigit(name[2]))});
            return true;
        }
        // substr clamps its length, so a name shorter than five characters simply fails to match.
        if (name.substr(0, 5) == "SNAP:") {
            const std::string_view snap = name.substr(5);
            if (!validSnapshotName(snap)) {
                fail("snapshot name \"" + printable(snap) +
                     "\" (letters, digits, \"_\", \"-\" and \".\", not first)");
                return false;
            }
            items.push_back({ScriptItem::Kind::Snapshot, {}, std::string(snap)});
            return true;
        }
        fail("unknown key {" + printable(name) + "}");
        return false;
    }

    static void addKey(std::vector<ScriptItem>& items, KeyEvent key) {
        items.push_back({ScriptItem::Kind::Key, key, {}});
    }

    // A non-empty error_ is also what stops run, so callers return straight after this without
    // moving on.
    void fail(const std::string& what) {
        error_ =
            "line " + std::to_string(line_) + ", column " + std::to_string(column_) + ": " + what;
    }

    // Only a view: the script text must outlive the Reader.
    std::string_view s_;
    size_t pos_ = 0;
    size_t line_ = 1;
    size_t column_ = 1;
    std::string error_;
};

}  // namespace

KeyScript parseKeyScript(std::string_view script) { return Reader(script).run(); }

}  // namespace platform
