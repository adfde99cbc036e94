#include "TextLines.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/host/Dos.h"
#include "platform/machine/Machine.h"

namespace mentak {

bool ReadTextLines(const std::string& path, const std::function<bool(std::string_view)>& onLine) {
    std::FILE* file = platform::openForReading(path);
    if (!file) return false;
    std::string line;
    bool lineOpen = false;
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        if (c == 0x1A) break;
        if (c == '\n') {
            if (!onLine(line)) {
                std::fclose(file);
                return true;
            }
            line.clear();
            lineOpen = false;
            continue;
        }
        lineOpen = true;
        if (c == '\r') continue;
        if (line.size() < kLineCapacity) line += static_cast<char>(c);
    }
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        errno = error;
        return false;
    }
    if (lineOpen) onLine(line);
    return true;
}

bool IsPresent(const std::string& path) {
    // Read access is what the launcher needs: it never writes these files, and a
    // read-only settings file must not be taken for a missing one. A folder opens
    // for reading on Linux, but no DOS program could open one as a file.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return false;
    std::FILE* file = platform::openForReading(path);
    if (!file) return false;
    std::fclose(file);
    return true;
}

bool IsSpecialFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

std::string CutText(std::string_view text, std::size_t capacity) {
    return std::string(text.substr(0, capacity));
}

void FatalFileError(const char* what, const std::string& path, int error) {
    platform::closeDisplay();
    std::fprintf(stderr, "mentak: %s %s: %s\n", what, path.c_str(), std::strerror(error));
    std::exit(2);
}

}  // namespace mentak
