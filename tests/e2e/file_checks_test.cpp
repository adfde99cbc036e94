// The built ploxen and the files it is given: a folder, one file named twice,
// a file that cannot be opened or read, renames that fail. Each is refused
// with its message and exit status 1, nothing created and nothing written.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "RobustnessSupport.h"

namespace {

// Each test builds a fresh Folder holding a.dat, a.cfg and their older backups, records its state
// as text, runs ploxen there with scripted keys, then passes the result to ExpectRefused and
// compares the state again. The state has to be taken after all preparation and before the run,
// since an equal string is the proof that nothing was created, renamed or rewritten. Faults come
// either from the files themselves or from a wrapper, strace or setpriv, that starts the program.
// The key scripts go on to attempt a save, so a program that missed the problem would leave a
// visible change.
const std::string kData = "* pairs\r\n1 , 1\r\n2 , 4\r\n";
const std::string kOlderData = "* the version before\r\n1 , 1\r\n";
const std::string kOlderSettings = "* the version before\r\nsx=1\r\n";
const std::string kSaveData = "3{RET}1{RET}{SNAP:after}x{ESC}{ESC}";
const std::string kSaveSettings = "5{RET}1{RET}{SNAP:after}x{ESC}{ESC}";

// Snapshots go to a directory of their own, so the files the run writes there never show up in
// State(). The backups differ in text from the current files; a backup overwritten with current
// data therefore changes the state.
struct Folder {
    harness::TempDir dir;
    harness::TempDir snaps;
    const std::string settings = robust::SettingsText();

    Folder() {
        harness::writeFile(dir.file("a.dat"), kData);
        harness::writeFile(dir.file("a.cfg"), settings);
        harness::writeFile(dir.file("a.bak"), kOlderData);
        harness::writeFile(dir.file("a.org"), kOlderSettings);
    }
    harness::RunResult run(const std::vector<std::string>& args, const std::string& keys,
                           const std::vector<std::string>& wrapper = {}) const {
        harness::RunOptions options;
        options.cwd = dir.path();
        options.keys = keys;
        options.snapDir = snaps.path();
        // A sanitizer build's leak check cannot run under a tracer.
        options.env["ASAN_OPTIONS"] = "detect_leaks=0";
        // Has to come before the wrapper is taken apart, because begin() + 1 and wrapper[0] need
        // at least one element. With {setpriv, "--reuid=65534"} and {"a.dat"} the command becomes
        // setpriv --reuid=65534, the path of ploxen, a.dat.
        if (wrapper.empty()) return harness::run("ploxen", args, options);
        std::vector<std::string> all(wrapper.begin() + 1, wrapper.end());
        all.push_back(harness::builtProgram("ploxen"));
        all.insert(all.end(), args.begin(), args.end());
        return harness::runAt(wrapper[0], "PLOXEN", all, options);
    }
    // Every file with its contents (folders as "/").
    std::string State() const {
        // The listing gives path, type letter and permission bits, so a new file, a changed type
        // or a chmod shows as well as changed contents. Only regular files reach cat: a FIFO would
        // block it and a link to /dev/zero would never end. The unquoted $(...) splits at blanks,
        // so file names in these tests must contain none.
        return harness::shell(
            "cd " + harness::shellQuoted(dir.path()) +
            " && find . -printf '%p %y %m\\n' | sort && cat $(find . -type f | sort)");
    }
};

// The shell's output ends in a line feed, which has to go because the result is used as the path
// of the program to start. A tool that is not found gives an empty path, so callers test HaveTool
// first.
std::string Which(const std::string& tool) {
    std::string path = harness::shell("command -v " + tool);
    while (!path.empty() && path.back() == '\n') path.pop_back();
    return path;
}

// The message must be in the error output, while the texts for "saved" and "create it anew?" must
// be absent from it. These are EXPECT checks, so the caller still compares the folder afterwards.
void ExpectRefused(const harness::RunResult& r, const std::string& message) {
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("保存しました"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("新規に作成しますか"), std::string::npos) << r.err;
}

TEST(StartupFiles, AFolderOrAFileNamedTwiceIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        std::string make;  // shell commands run in the folder first
        std::vector<std::string> args;
        std::string message;
    };
    const std::string twice = "同じファイルが二度指定されています";
    // Settings files follow from the data file's name: b.dat leads to b.cfg, and both a.dat and
    // a.txt lead to a.cfg, which is why two different data files can still count as one file named
    // twice. A.DAT and B.DAT are new names beside a.dat only where the file system tells case
    // apart.
    const Case cases[] = {
        {"a folder as the main data file",
         "mkdir A.DAT",
         {"A.DAT"},
         "データファイルがディレクトリです"},
        {"a folder as a reference file",
         "mkdir B.DAT",
         {"a.dat", "B.DAT"},
         "データファイルがディレクトリです"},
        {"a folder as a settings file",
         "mkdir b.cfg && cp a.dat b.dat",
         {"a.dat", "b.dat"},
         "グラフ設定ファイルがディレクトリです"},
        // A FIFO no one writes never begins, /dev/zero never ends.
        {"a FIFO as the main data file",
         "mkfifo A.DAT",
         {"A.DAT"},
         "データファイルが通常のファイルではありません"},
        {"a link to /dev/zero as a reference file",
         "ln -s /dev/zero B.DAT",
         {"a.dat", "B.DAT"},
         "データファイルが通常のファイルではありません"},
        {"a FIFO as the main settings file",
         "rm -f a.cfg && mkfifo a.cfg",
         {"a.dat"},
         "グラフ設定ファイルが通常のファイルではありません"},
        {"a link to /dev/zero as a settings file",
         "ln -s /dev/zero b.cfg && cp a.dat b.dat",
         {"a.dat", "b.dat"},
         "グラフ設定ファイルが通常のファイルではありません"},
        {"the same name twice", "", {"a.dat", "a.dat"}, twice},
        {"two paths to one file", "", {"a.dat", "./a.dat"}, twice},
        {"a symbolic link to the main file", "ln -s a.dat l.dat", {"a.dat", "l.dat"}, twice},
        {"a hard link to the main file", "ln a.dat h.dat", {"a.dat", "h.dat"}, twice},
        {"two data files with one settings file", "cp a.dat a.txt", {"a.dat", "a.txt"}, twice},
        {"a missing file named twice", "", {"new.dat", "new.dat"}, twice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        // With no commands the line would end in "&&", which the shell rejects.
        if (!c.make.empty())
            harness::shell("cd " + harness::shellQuoted(f.dir.path()) + " && " + c.make);
        const std::string before = f.State();
        // Return would accept a creation question; the save would follow.
        const harness::RunResult r = f.run(c.args, "{SNAP:after}{RET}" + kSaveData);
        ExpectRefused(r, c.message);
        // The message has to be on the screen too, not just in the error output. A missing
        // snapshot ends the whole test, remaining cases included.
        const harness::Snapshot after = harness::readSnapshot(f.snaps.path(), "after");
        ASSERT_TRUE(after.ok);
        EXPECT_NE(after.screen().find(c.message), std::string::npos) << after.screen();
        EXPECT_EQ(f.State(), before) << "something was written";
    }
}

TEST(StartupFiles, AFileThatCannotBeOpenedOrReadIsAnErrorNeverACreation) {
    if (!robust::HaveTool("strace")) GTEST_SKIP() << "strace is not installed";
    const std::string strace = Which("strace");
    struct Case {
        const char* what;
        std::string path;    // the file the fault is injected for
        std::string inject;  // strace's injection
        std::string message;
    };
    // The text after the colon is the system's wording for the injected error. The file exists in
    // each case, so an offer to create it would be wrong.
    const Case cases[] = {
        {"open of the data file: EIO", "a.dat", "openat:error=EIO",
         "データファイルを読み込めません: Input/output error"},
        {"open of the data file: EMFILE", "a.dat", "openat:error=EMFILE",
         "データファイルを読み込めません: Too many open files"},
        {"open of the settings file: EACCES", "a.cfg", "openat:error=EACCES",
         "グラフ設定ファイルを読み込めません: Permission denied"},
        {"first read of the data file: EIO", "a.dat", "read:error=EIO",
         "データファイルを読み込めません: Input/output error"},
        {"first read of the settings file: EIO", "a.cfg", "read:error=EIO",
         "グラフ設定ファイルを読み込めません: Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        const std::string before = f.State();
        // -P limits the fault to calls on the one file; otherwise opening shared libraries would
        // fail as well. -o /dev/null keeps the trace out of the error output that is searched for
        // messages. The injection has no "when=", so each matching call fails, not just the first.
        const harness::RunResult r =
            f.run({"a.dat"}, "{RET}{RET}" + kSaveData + kSaveSettings,
                  {strace, "-o", "/dev/null", "-P", c.path, "-e", "inject=" + c.inject});
        ExpectRefused(r, c.message);
        EXPECT_EQ(f.State(), before) << "something was written";
    }
}

// A real user who may not read the file (as root every file can be read).
TEST(StartupFiles, AFileTheUserMayNotReadIsNotOfferedForCreation) {
    // Only root may switch to another user with setpriv.
    if (geteuid() != 0 || !robust::HaveTool("setpriv")) GTEST_SKIP() << "needs root and setpriv";
    const std::string setpriv = Which("setpriv");
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {"main data file", "a.dat", {"a.dat"}, "データファイルを読み込めません: Permission denied"},
        {"main settings file",
         "a.cfg",
         {"a.dat"},
         "グラフ設定ファイルを読み込めません: Permission denied"},
        {"reference data file",
         "b.dat",
         {"a.dat", "b.dat"},
         "データファイルを読み込めません: Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        harness::writeFile(f.dir.file("b.dat"), kData);
        harness::writeFile(f.dir.file("b.cfg"), f.settings);
        // User 65534 must be able to create files here and write snapshots; otherwise an unchanged
        // folder could merely mean missing rights.
        chmod(f.dir.path().c_str(), 0777);
        chmod(f.snaps.path().c_str(), 0777);
        // Mode 0200 lets only the owner write, and the run's user is not the owner. It is set
        // before State(), which records modes and, as root, can still read the file.
        chmod(f.dir.file(c.file).c_str(), 0200);
        const std::string before = f.State();
        const harness::RunResult r =
            f.run(c.args, "{RET}{RET}" + kSaveData,
                  {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
        ExpectRefused(r, c.message);
        EXPECT_EQ(f.State(), before);
    }
}

TEST(SaveRenames, AFailingRenameLeavesTheFileAndTheOlderBackup) {
    if (!robust::HaveTool("strace")) GTEST_SKIP() << "strace is not installed";
    const std::string strace = Which("strace");
    for (const char* error : {"EXDEV", "EACCES", "EPERM"}) {
        for (const bool data : {true, false}) {
            SCOPED_TRACE(std::string(error) + (data ? " data" : " settings"));
            Folder f;
            const std::string before = f.State();
            // Without -P every rename call of the program fails, whichever file it names.
            const harness::RunResult r = f.run(
                {"a.dat"}, data ? kSaveData : kSaveSettings,
                {strace, "-o", "/dev/null", "-e", std::string("inject=rename:error=") + error});
            ExpectRefused(r, data ? "現データファイルの名前が変更できません"
                                  : "現設定ファイルの名前が変更できません");
            // Also shows that the older backup was not removed or replaced ahead of the rename
            // that failed.
            EXPECT_EQ(f.State(), before);
        }
    }
}

// chattr +i on the file: no link to it, no rename over it, no write to it.
TEST(SaveRenames, AnImmutableFileStaysWithItsOlderBackup) {
    for (const bool data : {true, false}) {
        SCOPED_TRACE(data ? "data" : "settings");
        Folder f;
        const std::string file = f.dir.file(data ? "a.dat" : "a.cfg");
        // A nonzero result means missing rights or a file system without this flag.
        if (std::system(("chattr +i " + harness::shellQuoted(file) + " 2>/dev/null").c_str()) !=
            0) {
            GTEST_SKIP() << "chattr +i is not available here";
        }
        const std::string before = f.State();
        const harness::RunResult r = f.run({"a.dat"}, data ? kSaveData : kSaveSettings);
        // The flag is cleared before any check and before Folder is destroyed, since an immutable
        // file cannot be deleted. State() lists permission bits, not this flag, so clearing it
        // does not disturb the comparison.
        std::system(("chattr -i " + harness::shellQuoted(file)).c_str());
        ExpectRefused(r, data ? "現データファイルの名前が変更できません"
                              : "現設定ファイルの名前が変更できません");
        EXPECT_EQ(f.State(), before);
    }
}

}  // namespace
