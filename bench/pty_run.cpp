// Runs a program on a pseudo-terminal of a fixed size and reports what it
// writes to the terminal and what CPU it uses while it waits:
//
//   pty_run [--rows R] [--cols C] [--quiet MS] [--idle SECONDS] [--log FILE]
//           [--step NAME KEYS]... -- PROGRAM [ARGUMENT...]
//
// After the start (output until MS milliseconds pass without any), each step
// types KEYS and counts the bytes written until the terminal is quiet again.
// KEYS takes the escapes \e \r \n \t \\ and \xHH. --idle then measures the CPU
// time (user + system, from /proc) the program takes over SECONDS of waiting
// where the steps left it. One line per figure on standard output:
//   start BYTES
//   idle_cpu_ms MS stat_ms MS seconds SECONDS bytes BYTES
//   step NAME BYTES
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        if (c == 'e') {
            out += '\x1b';
        } else if (c == 'r') {
            out += '\r';
        } else if (c == 'n') {
            out += '\n';
        } else if (c == 't') {
            out += '\t';
        } else if (c == 'x' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Reads what the program writes until `quietMs` pass without output (or the
// program ends, or `limitMs` pass); returns the byte count.
bool programEnded = false;

long drain(int fd, int quietMs, int limitMs, FILE* log) {
    long bytes = 0;
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    char buf[65536];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return bytes;
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(std::min<long>(quietMs, left)));
        if (r == 0) return bytes;
        const ssize_t n = r < 0 ? -1 : read(fd, buf, sizeof buf);
        if (n <= 0) {
            programEnded = true;
            return bytes;
        }
        bytes += n;
        if (log) std::fwrite(buf, 1, static_cast<size_t>(n), log);
    }
}

// CPU time of a process in milliseconds: utime + stime from /proc/PID/stat
// (clock ticks, usually 10 ms each), or -1.
double statCpuMs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    // After the command name: state is field 3, utime 14, stime 15.
    std::vector<std::string> fields;
    size_t pos = close + 2;
    while (pos < stat.size()) {
        const size_t space = stat.find(' ', pos);
        fields.push_back(stat.substr(pos, space - pos));
        if (space == std::string::npos) break;
        pos = space + 1;
    }
    if (fields.size() < 13) return -1;
    const double ticks = std::stod(fields[11]) + std::stod(fields[12]);
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The same to the nanosecond: the run time of every thread from
// /proc/PID/task/TID/schedstat, or -1 where the kernel keeps none.
double schedCpuMs(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d) return -1;
    double ns = 0;
    bool any = false;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(dir + "/" + e->d_name + "/schedstat");
        double run = 0;
        if (in >> run) ns += run, any = true;
    }
    closedir(d);
    return any ? ns / 1e6 : -1;
}

int usage() {
    std::fprintf(stderr,
                 "usage: pty_run [--rows R] [--cols C] [--quiet MS] [--idle SECONDS] [--log FILE]\n"
                 "               [--step NAME KEYS]... -- PROGRAM [ARGUMENT...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int rows = 25, cols = 80, quietMs = 400;
    double idleSeconds = 0;
    std::string logPath;
    std::vector<std::pair<std::string, std::string>> steps;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--step" && i + 2 < argc) {
            steps.emplace_back(argv[i + 1], unescape(argv[i + 2]));
            i += 2;
        } else if (i + 1 < argc && (a == "--rows" || a == "--cols" || a == "--quiet" ||
                                    a == "--idle" || a == "--log")) {
            const char* v = argv[++i];
            if (a == "--rows") rows = std::atoi(v);
            if (a == "--cols") cols = std::atoi(v);
            if (a == "--quiet") quietMs = std::atoi(v);
            if (a == "--idle") idleSeconds = std::atof(v);
            if (a == "--log") logPath = v;
        } else {
            return usage();
        }
    }
    if (i >= argc || rows < 1 || cols < 1 || quietMs < 1) return usage();

    FILE* log = logPath.empty() ? nullptr : std::fopen(logPath.c_str(), "wb");
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        std::perror("forkpty");
        return 1;
    }
    if (pid == 0) {
        if (!getenv("TERM")) setenv("TERM", "xterm-256color", 1);
        execvp(argv[i], argv + i);
        std::perror(argv[i]);
        _exit(127);
    }

    // A slow start on a busy machine gets up to 10 s before the first quiet gap.
    std::printf("start %ld\n", drain(master, quietMs, 10000, log));
    for (const auto& [name, keys] : steps) {
        if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
            std::perror("write");
            break;
        }
        std::printf("step %s %ld\n", name.c_str(), drain(master, quietMs, 10000, log));
    }
    if (idleSeconds > 0) {
        const double statBefore = statCpuMs(pid), schedBefore = schedCpuMs(pid);
        const int ms = static_cast<int>(idleSeconds * 1000);
        long bytes = 0;
        // Output while waiting (a blinking cursor) is read, so it cannot block the program.
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!programEnded) {
            const auto left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
            if (left <= 0) break;
            bytes += drain(master, left, left, log);
        }
        const double statAfter = statCpuMs(pid), schedAfter = schedCpuMs(pid);
        std::printf("idle_cpu_ms %.1f stat_ms %.0f seconds %g bytes %ld\n",
                    schedAfter - schedBefore, statAfter - statBefore, idleSeconds, bytes);
    }
    std::fflush(stdout);
    kill(pid, SIGTERM);
    drain(master, 200, 2000, log);
    int status = 0;
    waitpid(pid, &status, 0);
    if (log) std::fclose(log);
    close(master);
    return 0;
}
