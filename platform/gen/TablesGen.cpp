// Writes, at build time, the CP932 tables and the glyph table that the
// platform library compiles in, so that a run needs neither iconv nor the
// Unifont files:
//   platform_tables_gen FONT_DIR OUT_DIR
// OUT_DIR/Cp932Tables.inc: the Unicode of every two-byte CP932 character (by
// lead byte row and trail byte) and the CP932 code of every code point that
// has one, both from the C library's converter, so that every pair agrees
// with what iconv writes.
// OUT_DIR/GlyphTable.inc: the glyph of every character a cell can show (ASCII,
// half-width katakana, the box-drawing block, every CP932 character), from
// unifont_jp.hex with unifont.hex for what it lacks; an 8-pixel glyph that a
// two-byte character shows is stored once more centred in 16 pixels.
//   platform_tables_gen --web FONT_DIR OUT_DIR
// writes the same tables for the web page as data files beside the
// declarations: OUT_DIR/tables.bin (the CP932 tables, the glyph keys and
// every glyph but the rare ones, the code table and the keys in a shorter
// form the page expands) and OUT_DIR/glyphs-rare.bin (the glyphs
// that only JIS level 2 and the extension rows use), which the page hands
// to the program when it starts; the .inc files then only declare the arrays.
#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/host/Cp932.h"

namespace {

using platform::isLeadByte;
using platform::isTrailByte;

using platform::kPairRows;
using platform::kPairTrails;
using platform::pairRow;

char32_t utf32le(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<char32_t>(p[3]) << 24;
}

// One conversion of a short byte string; false when iconv refuses it.
bool convert(iconv_t cd, const char* in, size_t inLen, char* out, size_t& outLen) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    char* dst = out;
    size_t room = outLen;
    if (iconv(cd, &src, &inLen, &dst, &room) == static_cast<size_t>(-1) || inLen != 0) return false;
    outLen = outLen - room;
    return true;
}

std::vector<char16_t> pairTable() {
    std::vector<char16_t> table(kPairRows * kPairTrails, 0);
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::perror("iconv_open CP932");
        std::exit(1);
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isLeadByte(static_cast<uint8_t>(lead))) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (!isTrailByte(static_cast<uint8_t>(trail))) continue;
            const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            unsigned char out[8];
            size_t outLen = sizeof out;
            if (!convert(cd, in, 2, reinterpret_cast<char*>(out), outLen) || outLen != 4) continue;
            const char32_t cp = utf32le(out);
            if (cp <= 0xFFFF)
                table[pairRow(static_cast<uint8_t>(lead)) * kPairTrails + trail - 0x40] =
                    static_cast<char16_t>(cp);
        }
    }
    iconv_close(cd);
    return table;
}

std::vector<std::pair<char16_t, uint16_t>> codeTable() {
    std::vector<std::pair<char16_t, uint16_t>> table;
    iconv_t cd = iconv_open("CP932", "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::perror("iconv_open CP932");
        std::exit(1);
    }
    for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>(cp >> 8 & 0xFF), 0, 0};
        unsigned char out[8];
        size_t outLen = sizeof out;
        if (!convert(cd, in, 4, reinterpret_cast<char*>(out), outLen)) continue;
        if (outLen == 2 && isLeadByte(out[0]))
            table.emplace_back(static_cast<char16_t>(cp),
                               static_cast<uint16_t>(out[0] << 8 | out[1]));
    }
    iconv_close(cd);
    return table;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

struct Bitmap {
    std::array<uint16_t, 16> rows{};  // bit 15 the leftmost pixel
    int width = 8;
};

// The glyphs of a .hex file ("XXXX:digits" lines) in the basic plane; a line
// whose bitmap is not 32 or 64 hex digits gives none. The first line of a
// code point counts.
std::map<char32_t, Bitmap> readHex(const std::string& path) {
    std::map<char32_t, Bitmap> glyphs;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t p = 0;
        uint32_t cp = 0;
        int d;
        while (p < line.size() && p < 8 && (d = hexDigit(line[p])) >= 0) cp = cp * 16 + d, ++p;
        if (p == 0 || p >= line.size() || line[p] != ':' || cp > 0xFFFF) continue;
        const size_t start = p + 1;
        size_t digits = 0;
        while (start + digits < line.size() && hexDigit(line[start + digits]) >= 0) ++digits;
        if (digits != 32 && digits != 64) continue;
        Bitmap b;
        const int perRow = digits == 32 ? 2 : 4;
        b.width = digits == 32 ? 8 : 16;
        size_t q = start;
        for (int row = 0; row < 16; ++row) {
            uint16_t v = 0;
            for (int k = 0; k < perRow; ++k)
                v = static_cast<uint16_t>(v << 4 | hexDigit(line[q++]));
            b.rows[row] = perRow == 2 ? static_cast<uint16_t>(v << 8) : v;
        }
        glyphs.emplace(cp, b);
    }
    return glyphs;
}

bool writeFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

std::string hex(unsigned v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

// The CP932 pair of a place in the pair table.
unsigned pairCode(size_t index) {
    const unsigned row = static_cast<unsigned>(index / platform::kPairTrails);
    const unsigned lead = row < 31 ? 0x81 + row : 0xE0 + row - 31;
    return lead << 8 | static_cast<unsigned>(0x40 + index % platform::kPairTrails);
}

// Pairs from here on are JIS level 2 and the extension rows.
constexpr unsigned kFirstRarePair = 0x9873;

void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8 & 0xFF);
}

void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A data file: a four-letter tag, the number of sections, their sizes, the sections.
std::string dataFile(const char* tag, const std::vector<std::string>& sections) {
    std::string out = tag;
    put32(out, static_cast<uint32_t>(sections.size()));
    for (const std::string& s : sections) put32(out, static_cast<uint32_t>(s.size()));
    for (const std::string& s : sections) out += s;
    return out;
}

// A glyph as the program's Glyph is laid out on a little-endian machine
// with 2-byte alignment: 16 rows, the width, a byte of padding.
void putGlyph(std::string& out, const Bitmap& b) {
    for (uint16_t r : b.rows) put16(out, r);
    out += static_cast<char>(b.width);
    out += '\0';
}

}  // namespace

int main(int argc, char** argv) {
    const bool web = argc == 4 && std::string(argv[1]) == "--web";
    if (argc != 3 && !web) {
        std::fprintf(stderr, "usage: %s [--web] FONT_DIR OUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string fontDir = argv[web ? 2 : 1], outDir = argv[web ? 3 : 2];
    const std::vector<char16_t> pairs = pairTable();
    const auto codes = codeTable();

    std::string cp932 =
        "// Generated by platform_tables_gen from the C library's CP932 converter.\n";
    cp932 += "constexpr char16_t kPairUnicode[kPairRows * kPairTrails] = {";
    for (size_t i = 0; i < pairs.size(); ++i)
        cp932 += std::string(i % 12 ? " " : "\n    ") + hex(pairs[i], 4) + ",";
    cp932 += "\n};\n";
    cp932 += "struct CodeOfUnicode {\n    char16_t unicode;\n    uint16_t code;\n};\n";
    cp932 += "constexpr CodeOfUnicode kCodeOfUnicode[] = {";
    for (size_t i = 0; i < codes.size(); ++i)
        cp932 += std::string(i % 6 ? " " : "\n    ") + "{" + hex(codes[i].first, 4) + ", " +
                 hex(codes[i].second, 4) + "},";
    cp932 += "\n};\n";

    // The glyphs: unifont_jp.hex, and unifont.hex for what it lacks (or all,
    // when there is no unifont_jp.hex).
    std::map<char32_t, Bitmap> font = readHex(fontDir + "/unifont_jp.hex");
    for (auto& [cp, b] : readHex(fontDir + "/unifont.hex")) font.emplace(cp, b);
    if (font.empty()) {
        std::fprintf(stderr, "%s: no glyphs in %s/unifont_jp.hex or unifont.hex\n", argv[0],
                     fontDir.c_str());
        return 1;
    }
    std::set<char32_t> narrowUse, wideUse;  // what single-byte cells and pairs show
    for (char32_t cp = 0x20; cp <= 0x7E; ++cp) narrowUse.insert(cp);
    for (char32_t cp = 0xFF61; cp <= 0xFF9F; ++cp) narrowUse.insert(cp);
    for (char32_t cp = 0x2500; cp <= 0x257F; ++cp) narrowUse.insert(cp);
    for (char16_t cp : pairs)
        if (cp) wideUse.insert(cp);
    // Key cp << 1 the glyph as the font has it; cp << 1 | 1 an 8-pixel glyph
    // centred in 16 pixels, for a two-byte character.
    std::map<uint32_t, Bitmap> table;
    for (const std::set<char32_t>* use : {&narrowUse, &wideUse}) {
        for (char32_t cp : *use) {
            auto it = font.find(cp);
            if (it == font.end()) continue;
            table.emplace(cp << 1, it->second);
            if (use == &wideUse && it->second.width == 8) {
                Bitmap centred = it->second;
                for (auto& r : centred.rows) r = static_cast<uint16_t>(r >> 4);
                centred.width = 16;
                table.emplace(cp << 1 | 1, centred);
            }
        }
    }
    std::string glyphs = "// Generated by platform_tables_gen from " + fontDir + ".\n";
    glyphs += "constexpr uint32_t kGlyphKeys[] = {";
    size_t i = 0;
    for (const auto& [key, b] : table)
        glyphs += std::string(i++ % 8 ? " " : "\n    ") + hex(key, 5) + ",";
    glyphs += "\n};\nconstexpr Glyph kGlyphs[] = {\n";
    for (const auto& [key, b] : table) {
        glyphs += "    {{";
        for (int r = 0; r < 16; ++r) glyphs += hex(b.rows[r], 4) + (r < 15 ? "," : "");
        glyphs += "}, " + std::to_string(b.width) + "},\n";
    }
    glyphs += "};\n";

    if (web) {
        // The same arrays, declared with their sizes and filled by the page
        // before the program's main; a missing table ends the program there.
        std::set<char32_t> common = narrowUse;
        for (size_t k = 0; k < pairs.size(); ++k)
            if (pairs[k] && pairCode(k) < kFirstRarePair) common.insert(pairs[k]);
        std::string pairBytes, codeBytes, keyBytes, rareFlags, commonGlyphs, rareGlyphs;
        for (char16_t cp : pairs) put16(pairBytes, cp);
        // The code of a code point is most often its first pair: only the
        // others are written (code 0: the code point has none), and the
        // keys as the differences between them, a base-128 number each.
        std::map<char16_t, uint16_t> firstPair, code;
        for (size_t k = 0; k < pairs.size(); ++k)
            if (pairs[k]) firstPair.emplace(pairs[k], static_cast<uint16_t>(pairCode(k)));
        for (const auto& [unicode, c] : codes) code.emplace(unicode, c);
        for (const auto& [unicode, c] : code) {
            auto it = firstPair.find(unicode);
            if (it == firstPair.end() || it->second != c)
                put16(codeBytes, unicode), put16(codeBytes, c);
        }
        for (const auto& [unicode, c] : firstPair)
            if (!code.count(unicode)) put16(codeBytes, unicode), put16(codeBytes, 0);
        uint32_t lastKey = 0;
        for (const auto& [key, b] : table) {
            for (uint32_t d = key - lastKey;; d >>= 7) {
                keyBytes += static_cast<char>((d & 0x7F) | (d >= 0x80 ? 0x80 : 0));
                if (d < 0x80) break;
            }
            lastKey = key;
            const bool rare = !common.count(key >> 1);
            rareFlags += static_cast<char>(rare);
            putGlyph(rare ? rareGlyphs : commonGlyphs, b);
        }
        cp932 = "// Generated by platform_tables_gen --web: the contents come from tables.bin.\n";
        cp932 += "extern \"C\" int web_table(int section, void* to, unsigned long bytes);\n";
        cp932 += "char16_t kPairUnicode[kPairRows * kPairTrails];\n";
        cp932 += "struct CodeOfUnicode {\n    char16_t unicode;\n    uint16_t code;\n};\n";
        cp932 += "CodeOfUnicode kCodeOfUnicode[" + std::to_string(codes.size()) + "];\n";
        cp932 +=
            "[[maybe_unused]] const bool kTablesRead =\n"
            "    web_table(0, kPairUnicode, sizeof kPairUnicode) &&\n"
            "    web_table(1, kCodeOfUnicode, sizeof kCodeOfUnicode);\n";
        glyphs = "// Generated by platform_tables_gen --web from " + fontDir +
                 ": the contents come from tables.bin and glyphs-rare.bin.\n";
        glyphs += "extern \"C\" int web_table(int section, void* to, unsigned long bytes);\n";
        glyphs +=
            "extern \"C\" int web_glyphs(void* to, unsigned long glyphBytes, unsigned long "
            "count);\n";
        glyphs += "uint32_t kGlyphKeys[" + std::to_string(table.size()) + "];\n";
        glyphs += "Glyph kGlyphs[" + std::to_string(table.size()) + "];\n";
        glyphs +=
            "[[maybe_unused]] const bool kGlyphsRead =\n"
            "    web_table(2, kGlyphKeys, sizeof kGlyphKeys) &&\n"
            "    web_glyphs(kGlyphs, sizeof(Glyph), std::size(kGlyphs));\n";
        if (!writeFile(outDir + "/tables.bin", dataFile("PXT1", {pairBytes, codeBytes, keyBytes,
                                                                 rareFlags, commonGlyphs})) ||
            !writeFile(outDir + "/glyphs-rare.bin", dataFile("PXR1", {rareGlyphs}))) {
            std::perror(outDir.c_str());
            return 1;
        }
    }
    if (!writeFile(outDir + "/Cp932Tables.inc", cp932) ||
        !writeFile(outDir + "/GlyphTable.inc", glyphs)) {
        std::perror(outDir.c_str());
        return 1;
    }
    return 0;
}
