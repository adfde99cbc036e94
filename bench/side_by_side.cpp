// Runs commands in turn and reports the wall time, peak memory and CPU time
// of each run, their medians and the ratios of the medians to the first's:
//
//   side_by_side [--any-status] RUNS NAME_A 'COMMAND A' [NAME_B 'COMMAND B']...
//
// A command is split at blanks (no quoting); leading words of the form
// NAME=VALUE are set in its environment, as the shell does. A run that does
// not end with status 0 stops the measurement with status 1, unless
// --any-status is given (a run killed by a signal always stops it).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Command {
    std::string name;
    std::vector<std::string> env;
    std::vector<std::string> argv;
};

struct Run {
    double wallMs, cpuMs, maxRssKiB;
};

Command parse(const std::string& name, const std::string& line) {
    Command c{name, {}, {}};
    std::istringstream words(line);
    std::string w;
    while (words >> w) {
        if (c.argv.empty() && w.find('=') != std::string::npos && w[0] != '=')
            c.env.push_back(w);
        else
            c.argv.push_back(w);
    }
    return c;
}

bool anyStatus = false;

bool runOnce(const Command& c, Run& out) {
    std::vector<char*> argv;
    for (const auto& a : c.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        for (const auto& e : c.env) putenv(const_cast<char*>(e.c_str()));
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    const auto end = std::chrono::steady_clock::now();
    out.wallMs = std::chrono::duration<double, std::milli>(end - start).count();
    out.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    out.maxRssKiB = static_cast<double>(usage.ru_maxrss);
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && !anyStatus)) {
        std::fprintf(stderr, "side_by_side: %s ended with status %d\n", c.name.c_str(),
                     WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        return false;
    }
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--any-status") {
        anyStatus = true;
        --argc;
        ++argv;
    }
    if (argc < 4 || argc % 2 != 0 || std::atoi(argv[1]) < 1) {
        std::fprintf(stderr,
                     "usage: side_by_side [--any-status] RUNS NAME_A 'COMMAND A' [NAME_B "
                     "'COMMAND B']...\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<Command> cmd;
    for (int i = 2; i + 1 < argc; i += 2) cmd.push_back(parse(argv[i], argv[i + 1]));
    const size_t n = cmd.size();
    std::vector<std::vector<Run>> results(n);
    // Taking turns, forwards and backwards, spreads the machine's changing
    // load over all alike.
    for (int i = 0; i < runs; ++i) {
        for (size_t k = 0; k < n; ++k) {
            const size_t which = i % 2 ? n - 1 - k : k;
            Run r{};
            if (!runOnce(cmd[which], r)) return 1;
            results[which].push_back(r);
            std::printf("run %d %s wall_ms %.2f cpu_ms %.2f max_rss_kib %.0f\n", i + 1,
                        cmd[which].name.c_str(), r.wallMs, r.cpuMs, r.maxRssKiB);
        }
    }
    std::vector<std::array<double, 3>> med(n);
    for (size_t k = 0; k < n; ++k) {
        std::vector<double> wall, cpu, rss;
        for (const Run& r : results[k]) {
            wall.push_back(r.wallMs);
            cpu.push_back(r.cpuMs);
            rss.push_back(r.maxRssKiB);
        }
        med[k] = {median(wall), median(cpu), median(rss)};
        std::printf("median %s wall_ms %.2f cpu_ms %.2f max_rss_kib %.0f (%.1f MiB)\n",
                    cmd[k].name.c_str(), med[k][0], med[k][1], med[k][2], med[k][2] / 1024);
    }
    for (size_t k = 1; k < n; ++k)
        std::printf("ratio %s/%s wall %.2f cpu %.2f max_rss %.2f\n", cmd[k].name.c_str(),
                    cmd[0].name.c_str(), med[k][0] / med[0][0], med[k][1] / med[0][1],
                    med[k][2] / med[0][2]);
    return 0;
}
