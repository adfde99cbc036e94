// Build-time helper of the web build, run on the build machine with its own C
// library's CP932 converter, so that the page shows and types every character
// as the native programs do:
//   webgen literals IN OUT          a source file with the text of its string and
//                                   character literals as CP932 bytes
//   webgen bundle OUT FILE...       the files of a first visit's lab folder in one
//                                   file: per file its name's length (2 bytes), the
//                                   name, its size (4 bytes), the bytes; little-endian
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "platform/host/Cp932.h"

namespace {

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

bool identChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Copies the source as it is, but inside string and character literals every
// character beyond ASCII becomes the octal escapes of its CP932 bytes (octal,
// since a hex escape would swallow the digits that follow it).
int literals(const std::string& inPath, const std::string& outPath) {
    std::string src;
    if (!readFile(inPath, src)) {
        std::cerr << "webgen: cannot read " << inPath << "\n";
        return 1;
    }
    std::string out;
    int line = 1;
    for (std::size_t i = 0; i < src.size();) {
        const char c = src[i];
        if (c == '\n') ++line;
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            const std::size_t end = src.find('\n', i);
            const std::size_t stop = end == std::string::npos ? src.size() : end;
            out.append(src, i, stop - i);
            i = stop;
            continue;
        }
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            const std::size_t end = src.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? src.size() : end + 2;
            for (std::size_t k = i; k < stop; ++k) line += src[k] == '\n';
            out.append(src, i, stop - i);
            i = stop;
            continue;
        }
        if (c == 'R' && i + 1 < src.size() && src[i + 1] == '"' &&
            (i == 0 || !identChar(src[i - 1]))) {
            std::cerr << inPath << ":" << line << ": raw string literals are not converted\n";
            return 1;
        }
        // A quote after a hex digit is a digit separator (1'000), unless it
        // opens a u8'' literal.
        const bool separator = c == '\'' && i > 0 &&
                               std::isxdigit(static_cast<unsigned char>(src[i - 1])) &&
                               !(src[i - 1] == '8' && i > 1 && src[i - 2] == 'u');
        if (separator) {
            out += c;
            ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            out += c;
            ++i;
            while (i < src.size() && src[i] != c && src[i] != '\n') {
                if (src[i] == '\\' && i + 1 < src.size()) {
                    out.append(src, i, 2);
                    i += 2;
                    continue;
                }
                const auto b = static_cast<unsigned char>(src[i]);
                if (b < 0x80) {
                    out += src[i++];
                    continue;
                }
                const std::string_view rest(src.data(), src.size());
                const char32_t cp = platform::decodeUtf8(rest, i);
                const uint16_t code = cp == platform::kBadUtf8 ? 0 : platform::unicodeToCp932(cp);
                if (code == 0) {
                    std::cerr << inPath << ":" << line << ": a character CP932 lacks\n";
                    return 1;
                }
                char esc[16];
                if (code > 0xFF)
                    std::snprintf(esc, sizeof esc, "\\%03o\\%03o", code >> 8, code & 0xFF);
                else
                    std::snprintf(esc, sizeof esc, "\\%03o", code);
                out += esc;
            }
            if (i < src.size()) out += src[i++];
            continue;
        }
        out += c;
        ++i;
    }
    return writeFile(outPath, out) ? 0 : 1;
}

// The glyph files keep only the lines of code points a cell can show, in
// their order, so the page loads half a megabyte instead of ten.
int bundle(int count, char** paths, const std::string& outPath) {
    std::string out;
    const auto put = [&](uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) out += static_cast<char>(v >> (8 * k) & 0xFF);
    };
    for (int k = 0; k < count; ++k) {
        const std::string path = paths[k];
        const std::string name = path.substr(path.rfind('/') + 1);
        std::string bytes;
        if (!readFile(path, bytes) || name.size() > 0xFFFF || bytes.size() > 0xFFFFFFFFu) {
            std::cerr << "webgen: cannot bundle " << path << "\n";
            return 1;
        }
        put(static_cast<uint32_t>(name.size()), 2);
        out += name;
        put(static_cast<uint32_t>(bytes.size()), 4);
        out += bytes;
    }
    return writeFile(outPath, out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "literals" && argc == 4) return literals(argv[2], argv[3]);
    if (what == "bundle" && argc >= 3) return bundle(argc - 3, argv + 3, argv[2]);
    std::cerr << "usage: webgen literals IN OUT | bundle OUT "
                 "FILE...\n";
    return 2;
}
