// A termination signal at every system call of a save of the built ploxen
// (strace's injection of SIGTERM): the save finishes first, or, when the
// signal came before it began, the edits go to the recovery file; then the
// program ends with the signal's status. No temporary file is left, and the
// file and its backup are never two names of one file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "RobustnessSupport.h"
#include "SaveTraceSupport.h"

namespace {

using savetrace::Call;
using savetrace::kKinds;
using savetrace::kOlderData;
using savetrace::kOlderSettings;
using savetrace::SaveKind;

const std::string kData = "* measured\r\n1 , 1\r\n2 , 4\r\n* last comment\r\n";
const std::set<std::string> kListing = {"a.dat", "a.cfg", "a.bak", "a.org"};

struct Folder {
    harness::TempDir dir;
    harness::TempDir snaps;

    Folder() {
        harness::writeFile(dir.file("a.dat"), kData);
        harness::writeFile(dir.file("a.cfg"), robust::SettingsText());
        harness::writeFile(dir.file("a.bak"), kOlderData);
        harness::writeFile(dir.file("a.org"), kOlderSettings);
    }
    std::string read(const std::string& name) const { return harness::readFile(dir.file(name)); }
    ino_t inode(const std::string& name) const {
        struct stat st {};
        return stat(dir.file(name).c_str(), &st) == 0 ? st.st_ino : 0;
    }
    harness::RunResult run(const std::string& keys, const std::vector<std::string>& strace) const {
        return savetrace::RunPloxen(dir, snaps, keys, strace);
    }
};

TEST(SaveSignal, TerminatedAtEverySystemCallOfTheSave) {
    if (!robust::HaveTool("strace")) GTEST_SKIP() << "strace is not installed";
    for (const SaveKind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        // The reference: the save undisturbed, and its calls.
        Folder reference;
        const std::string oldFile = reference.read(kind.file);
        harness::TempDir traceDir;
        const harness::RunResult done = reference.run(kind.keys, {"-o", traceDir.file("trace")});
        ASSERT_EQ(done.status, 0) << done.err;
        const std::string newFile = reference.read(kind.file);
        ASSERT_NE(newFile, oldFile);
        const std::vector<Call> calls = savetrace::CallsOfTheSave(
            harness::readFile(traceDir.file("trace")), savetrace::SnapshotClose::Counted);
        ASSERT_GT(calls.size(), 10u) << "the save's calls were not found in the trace";
        int recovered = 0, saved = 0;
        for (const Call& call : calls) {
            SCOPED_TRACE(call.line);
            Folder f;
            const harness::RunResult r =
                f.run(kind.keys,
                      {"-o", "/dev/null", "-e", "trace=" + call.name, "-e",
                       "inject=" + call.name + ":signal=TERM:when=" + std::to_string(call.nth)});
            EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
            EXPECT_EQ(robust::SanitizerReport(r.err), "");
            const std::string recovery = kind.file + ".save";
            if (f.read(kind.file) == newFile) {
                // The save went through, then the program ended.
                ++saved;
                EXPECT_EQ(f.read(kind.backup), oldFile);
                EXPECT_NE(f.inode(kind.file), f.inode(kind.backup)) << "file and backup share one";
                EXPECT_EQ(robust::Listing(f.dir.path()), kListing) << "something left behind";
            } else {
                // The signal came before the save began: nothing was touched,
                // and the edit is in the recovery file as the save would write it.
                ++recovered;
                EXPECT_EQ(f.read(kind.file), oldFile) << "the name holds a partial file";
                EXPECT_EQ(f.read(kind.backup),
                          kind.backup == "a.bak" ? kOlderData : kOlderSettings);
                std::set<std::string> listing = kListing;
                listing.insert(recovery);
                EXPECT_EQ(robust::Listing(f.dir.path()), listing);
                EXPECT_EQ(f.read(recovery), newFile);
            }
        }
        // Most calls are the save's own.
        EXPECT_GT(saved, recovered);
    }
}

}  // namespace
