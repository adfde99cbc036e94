// What the runs that disturb a save of the built ploxen at one system call
// share (strace's injection of a signal or an error): the two saves and their
// keys, the older backups the folder starts with, the save's calls read off
// an undisturbed run's trace, and ploxen run under strace.
#pragma once
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"

namespace savetrace {

struct SaveKind {
    const char* what;
    std::string file;    // the file the save rewrites
    std::string backup;  // its backup
    std::string keys;    // the edit, then the save between the snapshots "before" and "after"
};

// The data edit leaves two pairs in use: a file with more loses their lines.
inline const SaveKind kKinds[] = {
    {"data", "a.dat", "a.bak",
     "2{RET}{RIGHT}6{TAB}2{RET}{ESC}3{RET}{SNAP:before}1{RET}{SNAP:after}x{ESC}{ESC}"},
    {"settings", "a.cfg", "a.org",
     "4{RET}{RIGHT}{DOWN}{DOWN}50{ESC}5{RET}{SNAP:before}1{RET}{SNAP:after}x{ESC}{ESC}"},
};

inline const std::string kOlderData = "* the version before\r\n1 , 1\r\n";
inline const std::string kOlderSettings = "* the version before\r\nsx=1\r\n";

// One system call of the save: its name and which call of that name it is
// since the program started (what strace's "when" counts).
struct Call {
    std::string name;
    int nth;
    std::string line;
};

// Whether the calls that close the snapshot before the save count as the save's.
enum class SnapshotClose { Counted, Skipped };

// The calls between the snapshot before the save and the one after it.
inline std::vector<Call> CallsOfTheSave(const std::string& trace, SnapshotClose snapshotClose) {
    std::vector<std::string> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::size_t first = 0, last = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("/before.") != std::string::npos) first = i + 1;
        if (last == 0 && lines[i].find("/after.") != std::string::npos) last = i;
    }
    if (snapshotClose == SnapshotClose::Skipped) {
        // Past the snapshot's own close.
        while (first < last && lines[first].rfind("close(", 0) == 0) ++first;
    }
    std::map<std::string, int> seen;
    std::vector<Call> calls;
    for (std::size_t i = 0; i < lines.size() && i < last; ++i) {
        const std::size_t paren = lines[i].find('(');
        if (paren == std::string::npos || lines[i][0] == '-' || lines[i][0] == '+') continue;
        const std::string name = lines[i].substr(0, paren);
        // mkstemp asks getrandom for more bits only now and then (when the
        // clock's bits are refused as biased), so its calls cannot be
        // counted from one run to the next; they touch no file either.
        if (name == "getrandom") continue;
        const int nth = ++seen[name];
        if (i >= first) calls.push_back({name, nth, lines[i]});
    }
    return calls;
}

inline std::string StracePath() {
    std::string path = harness::shell("command -v strace");
    while (!path.empty() && path.back() == '\n') path.pop_back();
    return path;
}

// ploxen on a.dat in `folder`, its snapshots in `snaps`: under strace with
// the given arguments, or on its own where there are none.
inline harness::RunResult RunPloxen(const harness::TempDir& folder, const harness::TempDir& snaps,
                                    const std::string& keys,
                                    const std::vector<std::string>& strace) {
    harness::RunOptions options;
    options.cwd = folder.path();
    options.keys = keys;
    options.snapDir = snaps.path();
    // A sanitizer build's leak check cannot run under a tracer.
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";
    if (strace.empty()) return harness::run("ploxen", {"a.dat"}, options);
    std::vector<std::string> args = strace;
    args.push_back(harness::builtProgram("ploxen"));
    args.push_back("a.dat");
    return harness::runAt(StracePath(), "PLOXEN", args, options);
}

}  // namespace savetrace
