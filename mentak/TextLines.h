// Line-by-line reading of the launcher's text files (MENTAK.CFG, the comment file).
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace mentak {

// A line is read up to this many bytes; the rest of a longer line is skipped.
constexpr std::size_t kLineCapacity = 255;

// Calls onLine for every line: LF ends a line, CR bytes are dropped, Ctrl-Z ends the
// file; reading stops early when onLine says false (it has all it keeps). False
// when the file cannot be opened (a folder, a device or a FIFO is no text file)
// or a read fails (errno tells why).
bool ReadTextLines(const std::string& path, const std::function<bool(std::string_view)>& onLine);

// Whether the name (links followed) is a device, a FIFO or a socket: neither a
// file nor a folder. False when nothing is there.
bool IsSpecialFile(const std::string& path);

// Whether the file is there to be read (opened and closed again at once); a folder is not.
bool IsPresent(const std::string& path);

// Keeps the first `capacity` bytes.
std::string CutText(std::string_view text, std::size_t capacity);

// Ends the program after a file read or write error: gives the terminal back, reports
// one line on standard error and exits with status 2.
[[noreturn]] void FatalFileError(const char* what, const std::string& path, int error);

}  // namespace mentak
