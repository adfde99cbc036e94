// A save of the built ploxen interrupted at every system call it makes, and
// failing at every one in turn (strace's fault injection). After each: the
// user's name holds the whole old or the whole new file, the old version is
// in the file or its backup, the backup is never anything but the older
// backup or the old version while the file is still old, and a failure is
// reported, never confirmed, with the file and the older backup as they were.
// The next save of the same file is whole again and leaves no temporary file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "RobustnessSupport.h"

namespace {

using robust::Cp932;

struct SaveKind {
    const char* what;
    std::string file;    // the file the save rewrites
    std::string backup;  // its backup
    std::string keys;    // the edit, then the save between the snapshots "before" and "after"
};

const SaveKind kKinds[] = {
    {"data", "a.dat", "a.bak",
     "2{RET}{RIGHT}6{TAB}2{RET}{ESC}3{RET}{SNAP:before}1{RET}{SNAP:after}x{ESC}{ESC}"},
    {"settings", "a.cfg", "a.org",
     "4{RET}{RIGHT}{DOWN}{DOWN}50{ESC}5{RET}{SNAP:before}1{RET}{SNAP:after}x{ESC}{ESC}"},
};

// A log of comment lines long enough that the save copies it in one step
// (the kernel's copy between the files), then the pairs.
const std::string kData = [] {
    std::string data = "* measured\r\n";
    for (int i = 0; data.size() < 70000; ++i) data += "* log line " + std::to_string(i) + "\r\n";
    return data + "1 , 1\r\n2 , 4\r\n* last comment\r\n";
}();
const std::string kOlderData = "* the version before\r\n1 , 1\r\n";
const std::string kOlderSettings = "* the version before\r\nsx=1\r\n";

// a.dat, a.cfg and their older backups; with hard links the files have a
// second name each, so the saves rewrite them in place.
struct Folder {
    harness::TempDir dir;
    harness::TempDir snaps;
    std::set<std::string> listing = {"a.dat", "a.cfg", "a.bak", "a.org"};

    explicit Folder(bool hardLinked) {
        harness::writeFile(dir.file("a.dat"), kData);
        harness::writeFile(dir.file("a.cfg"), robust::SettingsText());
        harness::writeFile(dir.file("a.bak"), kOlderData);
        harness::writeFile(dir.file("a.org"), kOlderSettings);
        if (!hardLinked) return;
        for (const char* name : {"a.dat", "a.cfg"}) {
            const std::string other = std::string(name) + ".link";
            link(dir.file(name).c_str(), dir.file(other).c_str());
            listing.insert(other);
        }
    }
    std::string read(const std::string& name) const { return harness::readFile(dir.file(name)); }
    harness::RunResult run(const std::string& keys, const std::vector<std::string>& strace) const {
        harness::RunOptions options;
        options.cwd = dir.path();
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
    static std::string StracePath() {
        std::string path = harness::shell("command -v strace");
        while (!path.empty() && path.back() == '\n') path.pop_back();
        return path;
    }
};

// One system call of the save: its name and which call of that name it is
// since the program started (what strace's "when" counts).
struct Call {
    std::string name;
    int nth;
    std::string line;
};

// The calls between the snapshot before the save and the one after it.
std::vector<Call> CallsOfTheSave(const std::string& trace) {
    std::vector<std::string> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::size_t first = 0, last = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("/before.") != std::string::npos) first = i + 1;
        if (last == 0 && lines[i].find("/after.") != std::string::npos) last = i;
    }
    // Past the snapshot's own close.
    while (first < last && lines[first].rfind("close(", 0) == 0) ++first;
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

struct Versions {
    std::string oldFile, newFile, olderBackup;
};

// The reference: the file as an uninterrupted save writes it, and the trace
// of that save.
Versions Reference(const SaveKind& kind, bool hardLinked, std::vector<Call>& calls) {
    Folder f(hardLinked);
    Versions v{f.read(kind.file), "", f.read(kind.backup)};
    harness::TempDir traceDir;
    const std::string trace = traceDir.file("trace");
    const harness::RunResult r = f.run(kind.keys, {"-o", trace});
    EXPECT_EQ(r.status, 0) << r.err;
    v.newFile = f.read(kind.file);
    EXPECT_NE(v.newFile, v.oldFile) << "the edit must change the file";
    EXPECT_EQ(f.read(kind.backup), v.oldFile);
    calls = CallsOfTheSave(harness::readFile(trace));
    return v;
}

// Saving again after whatever happened: confirmed, whole, no temporary file left.
void ExpectNextSaveWhole(const Folder& f, const SaveKind& kind, const Versions& v) {
    const std::string before = f.read(kind.file);
    const harness::RunResult again = f.run(kind.keys, {});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(f.read(kind.file), v.newFile);
    EXPECT_EQ(f.read(kind.backup), before);
    EXPECT_EQ(robust::Listing(f.dir.path()), f.listing) << "the next save removes the leftovers";
}

void KillAtEveryCall(bool hardLinked) {
    for (const SaveKind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        std::vector<Call> calls;
        const Versions v = Reference(kind, hardLinked, calls);
        ASSERT_GT(calls.size(), 10u) << "the save's calls were not found in the trace";
        for (const Call& call : calls) {
            SCOPED_TRACE(call.line);
            // In a sanitizer build the runtime makes some calls of its own
            // now and then, so a run may reach the call one later: one that
            // was not killed is tried again.
            std::unique_ptr<Folder> made;
            harness::RunResult r;
            for (int attempt = 0; attempt < 3 && r.status != 128 + 9; ++attempt) {
                made = std::make_unique<Folder>(hardLinked);
                r = made->run(kind.keys, {"-o", "/dev/null", "-e", "trace=" + call.name, "-e",
                                          "inject=" + call.name +
                                              ":signal=KILL:when=" + std::to_string(call.nth)});
            }
            const Folder& f = *made;
            ASSERT_EQ(r.status, 128 + 9) << "not killed at the call: " << r.err;
            const std::string file = f.read(kind.file);
            const std::string backup = f.read(kind.backup);
            ASSERT_TRUE(file == v.oldFile || file == v.newFile) << "the name holds a partial file";
            EXPECT_TRUE(file == v.oldFile || backup == v.oldFile) << "the old version is lost";
            if (file == v.oldFile) {
                EXPECT_TRUE(backup == v.olderBackup || backup == v.oldFile)
                    << "the backup is neither the older one nor the old version";
            }
            if (hardLinked) {
                EXPECT_EQ(f.read(kind.file + ".link"), file) << "the link was split";
            }
            ExpectNextSaveWhole(f, kind, v);
        }
    }
}

TEST(SaveCrash, KilledAtEverySystemCallOfTheSave) {
    if (!robust::HaveTool("strace")) GTEST_SKIP() << "strace is not installed";
    KillAtEveryCall(false);
}

// The file is rewritten in place (its old contents copied to the backup
// first): the new contents are longer, so one write makes them whole.
TEST(SaveCrash, KilledAtEverySystemCallOfAnInPlaceSave) {
    if (!robust::HaveTool("strace")) GTEST_SKIP() << "strace is not installed";
    KillAtEveryCall(true);
}

const std::set<std::string> kMemoryCalls = {"brk",      "mmap",    "munmap",
                                            "mprotect", "madvise", "mremap"};

TEST(SaveCrash, FailingAtEverySystemCallOfTheSave) {
    if (!robust::HaveTool("strace")) GTEST_SKIP() << "strace is not installed";
    for (const SaveKind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        std::vector<Call> calls;
        const Versions v = Reference(kind, false, calls);
        ASSERT_GT(calls.size(), 10u);
        int reported = 0;
        for (const Call& call : calls) {
            // The memory calls are left out: brk never fails (the kernel
            // answers with the old break, and the C library takes an
            // injected error for an address), and a failing mmap ends a
            // sanitizer build's allocator at once - a crash, which the
            // kill test covers.
            if (kMemoryCalls.count(call.name) != 0) continue;
            SCOPED_TRACE(call.line);
            Folder f(false);
            const harness::RunResult r = f.run(
                kind.keys, {"-o", "/dev/null", "-e", "trace=" + call.name, "-e",
                            "inject=" + call.name + ":error=EIO:when=" + std::to_string(call.nth)});
            EXPECT_EQ(robust::SanitizerReport(r.err), "");
            // The script ends by the exit after the confirmation: status 0
            // is a save that went through (a failing call it could do
            // without, or one outside the save such as the snapshot's).
            if (r.status == 0) {
                EXPECT_EQ(f.read(kind.file), v.newFile);
                EXPECT_EQ(f.read(kind.backup), v.oldFile);
            } else {
                ++reported;
                EXPECT_EQ(r.status, 1) << "a failed save is reported: " << r.err;
                EXPECT_EQ(r.err.find("保存しました"), std::string::npos) << r.err;
                EXPECT_EQ(f.read(kind.file), v.oldFile) << "the file as it was";
                EXPECT_EQ(f.read(kind.backup), v.olderBackup) << "the older backup as it was";
                EXPECT_EQ(robust::Listing(f.dir.path()), f.listing) << "nothing left behind";
            }
            ExpectNextSaveWhole(f, kind, v);
        }
        // The reads, the writes, the renames and the syncs among them.
        EXPECT_GE(reported, 8);
    }
}

}  // namespace
