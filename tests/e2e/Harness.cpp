/*
 * Starts a program as a child process with a headless display, collects its output and exit
 * status, and turns the snapshot files it leaves into screens that can be queried. A run goes from
 * run through runAt, which sets the child's variables and drains both pipes until they close or
 * time runs out. PloxenRun ties this to two temporary folders, one to work in and one for
 * snapshots. readSnapshot then loads a named snapshot, whose lookups count text cells from 1 and
 * pixels from 0. The temporary folders vanish with their TempDir, so results must be read before
 * that.
 */
#include "Harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Exec.h"

namespace harness {

namespace {

// The terminal display writes the locale's character set: where the machine
// names no locale at all (a fresh container), the programs the tests start
// get the UTF-8 the screens are compared in. A locale that is named stays.
const bool kLocaleNamed = [] {
    // Runs during static initialisation, so programs started later inherit the value; the final 0
    // leaves an existing LANG alone.
    setenv("LANG", "C.UTF-8", 0);
    return true;
}();

}  // namespace

std::string builtProgram(const std::string& name) { return std::string(BUILD_DIR) + "/" + name; }
std::string sourcePath(const std::string& relative) {
    return std::string(SOURCE_DIR) + "/" + relative;
}
std::string fixturePath(const std::string& relative) {
    return std::string(FIXTURE_DIR) + "/" + relative;
}

TempDir::TempDir() {
    char tmpl[] = "/tmp/ploxen-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have made a folder read-only; give the rights back first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // The iterator yields a folder before descending into it, so the rights are back by the
        // time increment opens it.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    // The walk covers only what is inside the folder; the folder itself needs write permission too
    // before its entries can be removed.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

static std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

RunResult run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options) {
    return runAt(builtProgram(program), upper(program), args, options);
}

RunResult runAt(const std::string& path, const std::string& prefix,
                const std::vector<std::string>& args, const RunOptions& options) {
    RunResult result;
    int outPipe[2], errPipe[2];
    // One pipe per stream keeps standard output and standard error apart in the result.
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        close(outPipe[0]);
        close(errPipe[0]);
        // The child leads a process group of its own, so the kill at the deadline also reaches
        // processes it started in that group.
        setpgid(0, 0);
        // _exit ends the forked copy without running the test process's exit handlers or flushing
        // its duplicated stdio buffers.
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        setenv((prefix + "_DISPLAY").c_str(), "headless", 1);
        setenv((prefix + "_KEYS").c_str(), options.keys.c_str(), 1);
        // Without a snapshot folder the variable is removed, as one inherited from the test's
        // environment would otherwise reach the program.
        if (!options.snapDir.empty())
            setenv((prefix + "_SNAP").c_str(), options.snapDir.c_str(), 1);
        else
            unsetenv((prefix + "_SNAP").c_str());
        testexec::execWith(path, args, options.env);
    }
    // The parent must drop its write ends, or the reads below would never see end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        // Output read before the deadline stays in the result; the wait below then collects the
        // killed child.
        if (left <= 0) {
            result.timedOut = true;
            kill(-pid, SIGKILL);
            break;
        }
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        // A poll interrupted by a signal is retried, with the time left computed afresh.
        if (poll(fds, 2, static_cast<int>(left)) < 0) continue;
        char buf[4096];
        for (int i = 0; i < 2; ++i) {
            bool& isOpen = i == 0 ? outOpen : errOpen;
            // A hang-up also leads to a read: it fetches what is still buffered, and a later read
            // of 0 marks the stream closed.
            if (!isOpen || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0)
                isOpen = false;
            else
                (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit code of 3 gives 3; a death by SIGKILL, signal 9, gives 137.
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.status = 128 + WTERMSIG(status);
    return result;
}

std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
    // and reopens them: it's becomes 'it'\''s'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string shell(const std::string& command, int* status) {
    std::string out;
    int rc = -1;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        rc = pclose(p);
    }
    // pclose returns a wait status, not an exit code. The caller gets -1 when the shell could not
    // be started or did not exit normally.
    if (status) *status = rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

bool haveCommand(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    s << in.rdbuf();
    return s.str();
}

bool fileExists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

static std::vector<std::string> splitLines(const std::string& s) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : s) {
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // A last line without a line feed is kept, while a final line feed adds no empty line. Empty
    // lines in between stay, so indexes match screen rows.
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

Snapshot readSnapshot(const std::string& folder, const std::string& name) {
    Snapshot snap;
    const std::string base = folder + "/" + name;
    if (!fileExists(base + ".txt")) return snap;
    snap.text = splitLines(readFile(base + ".txt"));
    snap.attr = splitLines(readFile(base + ".attr"));
    std::string pgm = readFile(base + ".pgm");
    // "P5\n640 400\n15\n" then the bytes.
    int newlines = 0;
    size_t pos = 0;
    // The count must stop at three, since a pixel of colour 10 is the same byte as a line feed.
    // With the header shown, the pixels start at byte 14.
    while (pos < pgm.size() && newlines < 3) {
        if (pgm[pos] == '\n') ++newlines;
        ++pos;
    }
    snap.pgm.assign(pgm.begin() + static_cast<long>(pos), pgm.end());
    std::istringstream cur(readFile(base + ".cursor"));
    cur >> snap.cursorColumn >> snap.cursorRow >> snap.cursorMode;
    // Only text and attributes decide ok; without a picture, pixel returns -1.
    snap.ok = snap.text.size() >= 25 && snap.attr.size() >= 25;
    return snap;
}

void PloxenRun::run(const std::vector<std::string>& args, const std::string& keys) {
    RunOptions options;
    options.cwd = files.path();
    options.keys = keys;
    options.snapDir = snaps.path();
    result = harness::run("ploxen", args, options);
}

Snapshot PloxenRun::snap(const std::string& name) const { return readSnapshot(snaps.path(), name); }

void PloxenRun::place(const std::string& name, const std::string& bytes) const {
    writeFile(files.file(name), bytes);
}

std::string PloxenRun::file(const std::string& name) const { return readFile(files.file(name)); }

int Snapshot::attrAt(int column, int row) const {
    if (row < 1 || row > static_cast<int>(attr.size())) return -1;
    const std::string& line = attr[static_cast<size_t>(row - 1)];
    // Each cell takes two hex digits: column 3 starts at index 4, column 80 at 158. For column 0
    // the unsigned sum at + 2 wraps to 0, so the separate column test is what rejects it.
    size_t at = static_cast<size_t>(column - 1) * 2;
    if (column < 1 || at + 2 > line.size()) return -1;
    return static_cast<int>(std::strtol(line.substr(at, 2).c_str(), nullptr, 16));
}

int Snapshot::pixel(int x, int y) const {
    size_t at = static_cast<size_t>(y) * 640 + static_cast<size_t>(x);
    // x needs its own limit, as x = 640 would otherwise read the first pixel of the next row.
    if (x < 0 || y < 0 || x >= 640 || y >= 400 || at >= pgm.size()) return -1;
    return pgm[at];
}

static int columnsOf(char32_t cp) {
    if (cp < 0x80) return 1;
    if (cp >= 0xFF61 && cp <= 0xFF9F) return 1;
    if (cp >= 0x2500 && cp <= 0x257F) return 1;
    return 2;
}

int Snapshot::columnOf(int row, const std::string& utf8) const {
    if (row < 1 || row > static_cast<int>(text.size())) return 0;
    const std::string& line = text[static_cast<size_t>(row - 1)];
    size_t at = line.find(utf8);
    if (at == std::string::npos) return 0;
    // Adds up the widths of the characters before the first match: in "a軸b", "b" is at byte 4 but
    // column 1 + 1 + 2 = 4.
    int column = 1;
    for (size_t i = 0; i < at;) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        char32_t cp;
        size_t len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else {
            cp = c & 0x07;
            len = 4;
        }
        // Each continuation byte adds six bits: E2 94 80 gives 0x2, 0x94, then 0x2500, a
        // box-drawing character one column wide.
        for (size_t k = 1; k < len && i + k < line.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
        column += columnsOf(cp);
        i += len;
    }
    return column;
}

std::string Snapshot::screen() const {
    std::string s;
    for (const auto& l : text) s += l + "\n";
    return s;
}

}  // namespace harness
