// The language and character set of what a command prints for --help and
// --version, taken from the user's locale.
#pragma once
#include <cstdio>
#include <string>

namespace platform {

// Whether messages are wanted in Japanese: the language of the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty begins with "ja".
bool messagesInJapanese();

// Writes UTF-8 text in the character set of the user's locale (LC_ALL, else
// LC_CTYPE, else LANG), as UTF-8 when that set is UTF-8 or cannot hold the
// text, and flushes the stream.
void writeInLocaleCharset(std::FILE* stream, const std::string& utf8);

}  // namespace platform
