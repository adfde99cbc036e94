#include "platform/host/Dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"

namespace platform {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// "*" any run of bytes, "?" exactly one; letters compared without regard to case.
bool matchWild(std::string_view text, std::string_view pattern) {
    size_t t = 0, p = 0;
    size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(text[t]))) {
            ++p;
            ++t;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// DOS names have one extension; on Linux it is what follows the last ".".
void splitExtension(std::string_view s, std::string_view& base, std::string_view& ext) {
    const size_t dot = s.rfind('.');
    if (dot == std::string_view::npos) {
        base = s;
        ext = {};
    } else {
        base = s.substr(0, dot);
        ext = s.substr(dot + 1);
    }
}

bool matchMask(std::string_view name, std::string_view mask) {
    if (mask == "*.*") return true;
    if (mask.find('.') == std::string_view::npos) return matchWild(name, mask);
    std::string_view nameBase, nameExt, maskBase, maskExt;
    splitExtension(name, nameBase, nameExt);
    splitExtension(mask, maskBase, maskExt);
    return matchWild(nameBase, maskBase) && matchWild(nameExt, maskExt);
}

// The entry of a name, false when it has vanished.
bool statEntry(int fd, const std::string& name, DirEntry& entry) {
    struct stat st;
    entry.name = name;
    if (fstatat(fd, name.c_str(), &st, 0) == 0) {
        entry.directory = S_ISDIR(st.st_mode);
        // The DOS read-only attribute: no write bit at all (which even the
        // superuser sees), or no right to write for this user.
        entry.readOnly =
            (st.st_mode & 0222) == 0 || faccessat(fd, name.c_str(), W_OK, AT_EACCESS) != 0;
        return true;
    }
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // A link to nothing is listed as the file it names.
        entry.readOnly = true;
        return true;
    }
    return false;
}

}  // namespace

bool matchDosMask(const std::string& name, const std::string& mask) {
    return matchMask(name, mask);
}

bool searchDirectory(const std::string& folder, const std::string& mask, std::vector<DirEntry>& out,
                     std::size_t limit) {
    out.clear();
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    const int fd = dirfd(dir);
    // Only the first `limit` names in order are listed, so only they are kept
    // and looked at: a folder of 100 000 files costs 512 stats, not 100 000.
    // Should some of them vanish before their stat, the folder is read again
    // for that many more.
    std::vector<DirEntry> found;
    for (size_t want = limit;;) {
        bool dot = false, dotDot = false, passedOver = false;
        std::vector<std::string> least;  // a max-heap of the least other names
        while (const dirent* d = readdir(dir)) {
            const std::string_view name = d->d_name;
            if (name[0] == '.') {
                // "." and ".." come first; other names beginning with "." are hidden.
                if (name == "." && matchMask(name, mask)) dot = true;
                if (name == ".." && matchMask(name, mask)) dotDot = true;
                continue;
            }
            if (!matchMask(name, mask)) continue;
            if (least.size() < want) {
                least.emplace_back(name);
                std::push_heap(least.begin(), least.end());
                continue;
            }
            passedOver = true;
            // std::string compares as unsigned bytes, the listing's order.
            if (want > 0 && name < least.front()) {
                std::pop_heap(least.begin(), least.end());
                least.back() = name;
                std::push_heap(least.begin(), least.end());
            }
        }
        std::sort_heap(least.begin(), least.end());
        std::vector<std::string> names;
        if (dot) names.emplace_back(".");
        if (dotDot) names.emplace_back("..");
        for (auto& n : least) names.push_back(std::move(n));
        found.clear();
        size_t vanished = 0;
        for (const std::string& name : names) {
            if (found.size() == limit) break;
            DirEntry entry;
            if (statEntry(fd, name, entry))
                found.push_back(std::move(entry));
            else
                ++vanished;
        }
        if (found.size() == limit || vanished == 0 || !passedOver) break;
        want += vanished;
        rewinddir(dir);
    }
    closedir(dir);
    out = std::move(found);
    return true;
}

std::string currentDirectory() {
    std::string buffer(256, '\0');
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

bool changeDirectory(const std::string& folder) { return chdir(folder.c_str()) == 0; }

std::string programPath() {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::size_t pathNameStart(const std::string& path) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto b = static_cast<uint8_t>(path[i]);
        if (isLeadByte(b) && i + 1 < path.size()) {
            ++i;  // the trail byte, which may be 0x5C, is part of the character
        } else if (b == '/' || b == '\\') {
            start = i + 1;
        }
    }
    return start;
}

std::string shellQuote(const std::string& name) {
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::string_view("._+,-/").find(c) != std::string_view::npos;
    });
    if (plain) return name;
    std::string quoted = "'";
    for (char c : name) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

bool runCommand(const std::string& command, int* exitStatus) {
    const char* comspec = std::getenv("COMSPEC");
    std::vector<std::string> args;
    if (comspec && *comspec)
        args = {comspec, "/C", command};
    else
        args = {"/bin/sh", "-c", command};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child writes errno into this pipe only when exec fails; a successful
    // exec closes it empty.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;

    suspendDisplay();
    // As system() does: a Ctrl-C or Ctrl-\ typed in the child is the child's.
    struct sigaction ignore {
    }, oldInt{}, oldQuit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);

    bool started = false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGQUIT, &oldQuit, nullptr);
        signal(SIGXFSZ, SIG_DFL);  // ignored only for our own writers
        execvp(argv[0], argv.data());
        const int error = errno;
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    if (pid > 0) {
        int error = 0;
        ssize_t n;
        do n = read(report[0], &error, sizeof error);
        while (n < 0 && errno == EINTR);
        started = n == 0;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (exitStatus) {
            *exitStatus = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        }
    }
    close(report[0]);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    resumeDisplay();
    return started;
}

std::FILE* openForReading(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // A folder, device, FIFO or socket is no file to read lines from: one never
    // ends (/dev/zero), another never begins (a FIFO no one writes).
    struct stat st {};
    const bool examined = fstat(fd, &st) == 0;
    if (!examined || !S_ISREG(st.st_mode)) {
        const int error = !examined ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = error;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (!file) close(fd);
    return file;
}

std::FILE* openForOverwrite(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (!file) close(fd);
    return file;
}

bool closeOverwritten(std::FILE* file) {
    if (!file) return false;
    bool ok = std::fflush(file) == 0 && !std::ferror(file);
    const off_t length = ftello(file);
    struct stat st;
    if (ok && length >= 0 && fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size > length)
        ok = ftruncate(fileno(file), length) == 0;
    return std::fclose(file) == 0 && ok;
}

}  // namespace platform
