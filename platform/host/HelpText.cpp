#include "platform/host/HelpText.h"

#ifndef __EMSCRIPTEN__
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

bool messagesInJapanese() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        return std::strncmp(value, "ja", 2) == 0;
    }
    return false;
}

// The browser has no locale of the user's and its console takes UTF-8; the C
// library's converters would bring their tables into the page's programs.
#ifdef __EMSCRIPTEN__

void writeInLocaleCharset(std::FILE* stream, const std::string& utf8) {
    std::fputs(utf8.c_str(), stream);
    std::fflush(stream);
}

#else

namespace {

// The locale's character set, read from a locale object of its own so that the
// program's global locale (the C locale its number formatting relies on) stays.
std::string localeCharset() {
    const locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0)) return std::string();
    const std::string codeset = nl_langinfo_l(CODESET, user);
    freelocale(user);
    return codeset;
}

bool isUtf8(const std::string& codeset) {
    std::string plain;
    for (char c : codeset) {
        if (c != '-' && c != '_') plain += static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
    }
    return plain == "UTF8";
}

// The text in the other set; false when the set is unknown or lacks a character.
bool convert(const std::string& utf8, const std::string& codeset, std::string& out) {
    const iconv_t cd = iconv_open(codeset.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::vector<char> in(utf8.begin(), utf8.end());
    std::vector<char> buffer(utf8.size() * 4 + 16);
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1) || inLeft != 0) return false;
    out.assign(buffer.data(), buffer.size() - outLeft);
    return true;
}

}  // namespace

void writeInLocaleCharset(std::FILE* stream, const std::string& utf8) {
    const std::string codeset = localeCharset();
    std::string converted;
    const bool plainAscii =
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; });
    if (plainAscii || codeset.empty() || isUtf8(codeset) || !convert(utf8, codeset, converted)) {
        std::fputs(utf8.c_str(), stream);
    } else {
        std::fputs(converted.c_str(), stream);
    }
    std::fflush(stream);
}

#endif

}  // namespace platform
