// A save of the built ploxen interrupted at every system call it makes, and
// failing at every one in turn (strace's fault injection). After each: the
// user's name holds the whole old or the whole new file, the old version is
// in the file or its backup, the backup is never anything but the older
// backup or the old version while the file is still old, and a failure is
// reported, never confirmed, with the file and the older backup as they were.
// The next save of the same file is whole again and leaves no temporary file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RobustnessSupport.h"
#include "SaveTraceSupport.h"

namespace {

using robust::Cp932;
using savetrace::Call;
using savetrace::kKinds;
using savetrace::kOlderData;
using savetrace::kOlderSettings;
using savetrace::SaveKind;
using savetrace::SnapshotClose;

// How the files stand in the folder.
enum class Layout {
    Plain,        // renamed over by the save
    HardLinked,   // a second name each: rewritten in place, longer than before
    Shrinking,    // the same, shorter than before (pairs deleted, a shorter key line)
    ThroughLink,  // a.dat and a.cfg are symbolic links to real/
};

// A log of comment lines long enough that the save copies it in one step
// (the kernel's copy between the files), then the pairs: over 64 KB, so that
// a rewrite in place takes more than one write.
const std::string kLog = [] {
    std::string data = "* measured\r\n";
    for (int i = 0; data.size() < 70000; ++i) data += "* log line " + std::to_string(i) + "\r\n";
    return data;
}();
const std::string kData = kLog + "1 , 1\r\n2 , 4\r\n* last comment\r\n";
const std::string kLongerData = kLog +
                                "1 , 1\r\n2 , 4\r\n3.000000000 , 9.000000000\r\n"
                                "4.000000000 , 16.00000000\r\n5.000000000 , 25.00000000\r\n"
                                "* last comment\r\n";

// What the next start says of an interrupted rewrite in place.
const std::string kInterrupted = "保存が途中で中断されました";
const std::string kMarker = ".~ploxen-inplace-";

// a.dat, a.cfg and their older backups, laid out as the layout says.
struct Folder {
    harness::TempDir dir;
    harness::TempDir snaps;
    Layout layout;
    std::set<std::string> listing = {"a.dat", "a.cfg", "a.bak", "a.org"};

    explicit Folder(Layout l) : layout(l) {
        const bool shrinking = layout == Layout::Shrinking;
        const std::string at = layout == Layout::ThroughLink ? "real/" : "";
        if (!at.empty()) {
            mkdir(dir.file("real").c_str(), 0755);
            listing = {"a.dat",      "a.cfg",      "real",      "real/a.dat",
                       "real/a.cfg", "real/a.bak", "real/a.org"};
        }
        harness::writeFile(dir.file(at + "a.dat"), shrinking ? kLongerData : kData);
        harness::writeFile(
            dir.file(at + "a.cfg"),
            robust::SettingsText(
                shrinking ? std::map<std::string, std::string>{{"gymax", "25.00000000000000000"}}
                          : std::map<std::string, std::string>{}));
        harness::writeFile(dir.file(at + "a.bak"), kOlderData);
        harness::writeFile(dir.file(at + "a.org"), kOlderSettings);
        if (!at.empty()) {
            symlink("real/a.dat", dir.file("a.dat").c_str());
            symlink("real/a.cfg", dir.file("a.cfg").c_str());
        }
        if (layout != Layout::HardLinked && !shrinking) return;
        for (const char* name : {"a.dat", "a.cfg"}) {
            const std::string other = std::string(name) + ".link";
            link(dir.file(name).c_str(), dir.file(other).c_str());
            listing.insert(other);
        }
    }
    bool hardLinked() const { return layout == Layout::HardLinked || layout == Layout::Shrinking; }
    // A backup stands beside the file a link names.
    std::string backupOf(const SaveKind& kind) const {
        return (layout == Layout::ThroughLink ? "real/" : "") + kind.backup;
    }
    std::string read(const std::string& name) const { return harness::readFile(dir.file(name)); }
    std::set<std::string> Listing() const {
        std::set<std::string> names = robust::Listing(dir.path());
        for (const std::string& name : robust::Listing(dir.file("real"))) {
            names.insert("real/" + name);
        }
        return names;
    }
    // The marker of an interrupted rewrite in place is still there.
    bool HasMarker() const {
        for (const std::string& name : Listing()) {
            if (name.find(kMarker) != std::string::npos) return true;
        }
        return false;
    }
    harness::RunResult run(const std::string& keys, const std::vector<std::string>& strace) const {
        return savetrace::RunPloxen(dir, snaps, keys, strace);
    }
};

struct Versions {
    std::string oldFile, newFile, olderBackup;
};

// The reference: the file as an uninterrupted save writes it, and the trace
// of that save.
Versions Reference(const SaveKind& kind, Layout layout, std::vector<Call>& calls) {
    Folder f(layout);
    Versions v{f.read(kind.file), "", f.read(f.backupOf(kind))};
    harness::TempDir traceDir;
    const std::string trace = traceDir.file("trace");
    const harness::RunResult r = f.run(kind.keys, {"-o", trace});
    EXPECT_EQ(r.status, 0) << r.err;
    v.newFile = f.read(kind.file);
    EXPECT_NE(v.newFile, v.oldFile) << "the edit must change the file";
    if (layout == Layout::Shrinking) {
        EXPECT_LT(v.newFile.size(), v.oldFile.size());
    }
    EXPECT_EQ(f.read(f.backupOf(kind)), v.oldFile);
    calls = savetrace::CallsOfTheSave(harness::readFile(trace), SnapshotClose::Skipped);
    return v;
}

// The next start on the files, ended at once: an interrupted rewrite in place
// is told of, on the screen and on standard error, with where the previous
// version is; an older backup that the save had set aside while the file was
// still old is back under its name.
void ExpectNextStartTells(const Folder& f, const SaveKind& kind, const Versions& v) {
    const bool marker = f.HasMarker();
    const std::string file = f.read(kind.file);
    const harness::RunResult r = f.run(marker ? "{SNAP:told}x{ESC}" : "{ESC}", {});
    EXPECT_EQ(r.status, 0) << r.err;
    if (marker) {
        EXPECT_NE(r.err.find(kInterrupted), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(kind.backup), std::string::npos) << "where the previous version is";
        const harness::Snapshot told = harness::readSnapshot(f.snaps.path(), "told");
        ASSERT_TRUE(told.ok);
        EXPECT_NE(told.columnOf(2, kInterrupted), 0) << told.screen();
        EXPECT_EQ(told.columnOf(4, "filename -> " + kind.file), 10) << told.screen();
        EXPECT_EQ(told.columnOf(8, "前の内容 -> "), 10) << told.screen();
        EXPECT_EQ(f.read(f.backupOf(kind)), v.oldFile) << "the backup keeps the previous version";
    } else if (file == v.oldFile) {
        EXPECT_EQ(f.read(f.backupOf(kind)), v.olderBackup) << "the older backup is back";
    }
    EXPECT_EQ(f.read(kind.file), file) << "a start changes no file";
}

// Saving again after whatever happened: confirmed, whole, no temporary file
// left. After an interrupted rewrite in place the backup, which holds the
// previous version, is kept; the notice at the start takes a key.
void ExpectNextSaveWhole(const Folder& f, const SaveKind& kind, const Versions& v) {
    const std::string before = f.read(kind.file);
    const std::string backup = f.read(f.backupOf(kind));
    const bool marker = f.HasMarker();
    const harness::RunResult again = f.run((marker ? "x" : "") + kind.keys, {});
    EXPECT_EQ(again.status, 0) << again.err;
    // A mix (the new contents and the old file's tail) is what that start
    // loaded, and what the edit went into.
    if (!marker || before == v.oldFile || before == v.newFile) {
        EXPECT_EQ(f.read(kind.file), v.newFile);
    }
    EXPECT_EQ(f.read(f.backupOf(kind)), marker ? backup : before);
    EXPECT_EQ(f.Listing(), f.listing) << "the next save removes the leftovers";
}

// The runs are traced by strace; without it there is nothing to test.
class SaveCrash : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!robust::HaveTool("strace")) GTEST_SKIP() << "strace is not installed";
    }
};

void KillAtEveryCall(Layout layout) {
    for (const SaveKind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        std::vector<Call> calls;
        const Versions v = Reference(kind, layout, calls);
        ASSERT_GT(calls.size(), 10u) << "the save's calls were not found in the trace";
        int told = 0;
        for (const Call& call : calls) {
            SCOPED_TRACE(call.line);
            // In a sanitizer build the runtime makes some calls of its own
            // now and then, so a run may reach the call one later: one that
            // was not killed is tried again.
            std::unique_ptr<Folder> made;
            harness::RunResult r;
            for (int attempt = 0; attempt < 3 && r.status != 128 + 9; ++attempt) {
                made = std::make_unique<Folder>(layout);
                r = made->run(kind.keys, {"-o", "/dev/null", "-e", "trace=" + call.name, "-e",
                                          "inject=" + call.name +
                                              ":signal=KILL:when=" + std::to_string(call.nth)});
            }
            const Folder& f = *made;
            ASSERT_EQ(r.status, 128 + 9) << "not killed at the call: " << r.err;
            const std::string file = f.read(kind.file);
            const std::string backup = f.read(f.backupOf(kind));
            if (f.HasMarker()) {
                // Killed while the file was rewritten in place: it may be a
                // mix, which the marker says; the backup holds the old version.
                ++told;
                EXPECT_EQ(backup, v.oldFile) << "the previous version is not in the backup";
            } else {
                ASSERT_TRUE(file == v.oldFile || file == v.newFile)
                    << "the name holds a partial file";
            }
            EXPECT_TRUE(file == v.oldFile || backup == v.oldFile) << "the old version is lost";
            if (file == v.oldFile) {
                EXPECT_TRUE(backup == v.olderBackup || backup == v.oldFile)
                    << "the backup is neither the older one nor the old version";
            }
            if (f.hardLinked()) {
                EXPECT_EQ(f.read(kind.file + ".link"), file) << "the link was split";
            }
            if (layout == Layout::ThroughLink) {
                struct stat st {};
                EXPECT_TRUE(lstat(f.dir.file(kind.file).c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                    << "the link was replaced";
            }
            ExpectNextStartTells(f, kind, v);
            ExpectNextSaveWhole(f, kind, v);
        }
        // A rewrite in place has calls between its marker and the marker's removal.
        if (layout == Layout::HardLinked || layout == Layout::Shrinking) {
            EXPECT_GE(told, 4);
        }
    }
}

TEST_F(SaveCrash, KilledAtEverySystemCallOfTheSave) { KillAtEveryCall(Layout::Plain); }

// The file is rewritten in place (its old contents copied to the backup
// first): the new contents are longer, over 64 KB.
TEST_F(SaveCrash, KilledAtEverySystemCallOfAnInPlaceSave) { KillAtEveryCall(Layout::HardLinked); }

// Shorter than before: killed after the new contents are written and before
// the file is cut to their length, the file is the new contents followed by
// the old tail, which the marker tells of.
TEST_F(SaveCrash, KilledAtEverySystemCallOfAShrinkingInPlaceSave) {
    KillAtEveryCall(Layout::Shrinking);
}

TEST_F(SaveCrash, KilledAtEverySystemCallOfASaveThroughASymbolicLink) {
    KillAtEveryCall(Layout::ThroughLink);
}

const std::set<std::string> kMemoryCalls = {"brk",      "mmap",    "munmap",
                                            "mprotect", "madvise", "mremap"};
// The calls that can run out of room on the disk.
const std::set<std::string> kRoomCalls = {
    "write",  "pwrite64",  "fallocate", "fsync",     "fdatasync",       "copy_file_range",
    "openat", "link",      "linkat",    "rename",    "renameat",        "renameat2",
    "close",  "ftruncate", "fchmod",    "fsetxattr", "sync_file_range", "symlink"};

void FailAtEveryCall(Layout layout, const std::string& error) {
    for (const SaveKind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        std::vector<Call> calls;
        const Versions v = Reference(kind, layout, calls);
        ASSERT_GT(calls.size(), 10u);
        int reported = 0;
        for (const Call& call : calls) {
            // The memory calls are left out: brk never fails (the kernel
            // answers with the old break, and the C library takes an
            // injected error for an address), and a failing mmap ends a
            // sanitizer build's allocator at once - a crash, which the
            // kill test covers.
            if (kMemoryCalls.count(call.name) != 0) continue;
            if (error == "ENOSPC" && kRoomCalls.count(call.name) == 0) continue;
            SCOPED_TRACE(call.line);
            Folder f(layout);
            const harness::RunResult r = f.run(
                kind.keys,
                {"-o", "/dev/null", "-e", "trace=" + call.name, "-e",
                 "inject=" + call.name + ":error=" + error + ":when=" + std::to_string(call.nth)});
            EXPECT_EQ(robust::SanitizerReport(r.err), "");
            // The script ends by the exit after the confirmation: status 0
            // is a save that went through (a failing call it could do
            // without, or one outside the save such as the snapshot's).
            if (r.status == 0) {
                EXPECT_EQ(f.read(kind.file), v.newFile);
                EXPECT_EQ(f.read(f.backupOf(kind)), v.oldFile);
            } else {
                ++reported;
                EXPECT_EQ(r.status, 1) << "a failed save is reported: " << r.err;
                EXPECT_EQ(r.err.find("保存しました"), std::string::npos) << r.err;
                EXPECT_EQ(f.read(kind.file), v.oldFile) << "the file as it was";
                EXPECT_EQ(f.read(f.backupOf(kind)), v.olderBackup) << "the older backup as it was";
                EXPECT_EQ(f.Listing(), f.listing) << "nothing left behind";
            }
            if (f.hardLinked()) {
                EXPECT_EQ(f.read(kind.file + ".link"), f.read(kind.file));
            }
            if (layout == Layout::ThroughLink) {
                struct stat st {};
                EXPECT_TRUE(lstat(f.dir.file(kind.file).c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                    << "the link was replaced";
            }
            ExpectNextSaveWhole(f, kind, v);
        }
        // The reads, the writes, the renames and the syncs among them.
        EXPECT_GE(reported, error == "EIO" ? 8 : 4);
    }
}

TEST_F(SaveCrash, FailingAtEverySystemCallOfTheSave) {
    FailAtEveryCall(Layout::Plain, "EIO");
    FailAtEveryCall(Layout::Plain, "ENOSPC");
}

// A failure after the file was touched puts the old contents back from the
// backup, never from the file being rewritten.
TEST_F(SaveCrash, FailingAtEverySystemCallOfAnInPlaceSave) {
    FailAtEveryCall(Layout::HardLinked, "EIO");
    FailAtEveryCall(Layout::HardLinked, "ENOSPC");
}

TEST_F(SaveCrash, FailingAtEverySystemCallOfAShrinkingInPlaceSave) {
    FailAtEveryCall(Layout::Shrinking, "EIO");
    FailAtEveryCall(Layout::Shrinking, "ENOSPC");
}

// Any call of the link's resolution failing (lstat, readlink, getcwd ...) is
// a save error: the link stays a link, nothing is written.
TEST_F(SaveCrash, FailingAtEverySystemCallOfASaveThroughASymbolicLink) {
    FailAtEveryCall(Layout::ThroughLink, "EIO");
    FailAtEveryCall(Layout::ThroughLink, "ENOSPC");
}

}  // namespace
