// Saves of the built ploxen that cannot succeed: a full file system, a file
// size limit, a folder that cannot be written, a backup name taken by a
// folder, a file removed or replaced by a folder while the program runs, a
// settings file that is not there. Each gives its message and exit status 1,
// confirms nothing, and leaves the user's file and its previous version on
// the disk as they were.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "RobustnessSupport.h"

namespace {

using robust::Cp932;

// Large enough that its saved version needs more than one 512-byte block.
std::string BigData() {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "* comment line " + std::to_string(i) + " of the data\r\n";
    for (int i = 1; i <= 9; ++i) text += std::to_string(i) + " , " + std::to_string(i * i) + "\r\n";
    return text;
}

std::string BigSettings() {
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "* comment line " + std::to_string(i) + " of the settings\r\n";
    return text + robust::SettingsText();
}

const std::string kSaveData = "3{RET}1{RET}{SNAP:after}x{ESC}{ESC}";
const std::string kSaveSettings = "5{RET}1{RET}{SNAP:after}x{ESC}{ESC}";
const std::string kDataWriteError = "データをファイルに書き込めません";
const std::string kSettingsWriteError = "設定をファイルに書き込めません";
const std::string kDataRenameError = "現データファイルの名前が変更できません";
const std::string kSettingsRenameError = "現設定ファイルの名前が変更できません";

// The folder of one case: a.dat, a.cfg and the previous backups a.bak and a.org.
struct Folder {
    harness::TempDir dir;
    harness::TempDir snaps;
    std::string path;
    const std::string data = BigData();
    const std::string settings = BigSettings();
    const std::string oldData = "* the version before\r\n1 , 1\r\n";
    const std::string oldSettings = "* the version before\r\nsx=1\r\n";

    explicit Folder(const std::string& at = "") : path(at.empty() ? dir.path() : at) {}
    void fill() const {
        harness::writeFile(path + "/a.dat", data);
        harness::writeFile(path + "/a.cfg", settings);
        harness::writeFile(path + "/a.bak", oldData);
        harness::writeFile(path + "/a.org", oldSettings);
    }
    harness::RunResult run(const std::string& keys, const std::vector<std::string>& wrapper = {},
                           std::vector<std::string> args = {"a.dat"}) const {
        harness::RunOptions options;
        options.cwd = path;
        options.keys = keys;
        options.snapDir = snaps.path();
        if (wrapper.empty()) return harness::run("ploxen", args, options);
        std::vector<std::string> all(wrapper.begin() + 1, wrapper.end());
        all.push_back(harness::builtProgram("ploxen"));
        all.insert(all.end(), args.begin(), args.end());
        return harness::runAt(wrapper[0], "PLOXEN", all, options);
    }
    // The files as they were, and nothing left behind (no half-written new file).
    void expectIntact(const std::set<std::string>& others = {}) const {
        EXPECT_EQ(harness::readFile(path + "/a.dat"), data) << "the data file changed";
        EXPECT_EQ(harness::readFile(path + "/a.cfg"), settings) << "the settings file changed";
        EXPECT_EQ(harness::readFile(path + "/a.bak"), oldData) << "the data backup changed";
        EXPECT_EQ(harness::readFile(path + "/a.org"), oldSettings) << "the settings backup changed";
        std::set<std::string> expected = {"a.dat", "a.cfg", "a.bak", "a.org"};
        expected.insert(others.begin(), others.end());
        EXPECT_EQ(robust::Listing(path), expected);
    }
};

// What every failed save shows: its message on the screen and on standard
// error, no confirmation, exit status 1, no sanitizer report. Under a
// file-size limit the snapshot files cannot be written either, so there the
// screen is judged by standard error alone.
void ExpectRefused(const harness::RunResult& r, const Folder& f, const std::string& message,
                   bool snapshotWritten = true) {
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(robust::SanitizerReport(r.err), "");
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("保存しました"), std::string::npos);
    if (!snapshotWritten) return;
    const harness::Snapshot after = harness::readSnapshot(f.snaps.path(), "after");
    ASSERT_TRUE(after.ok);
    EXPECT_NE(after.screen().find(message), std::string::npos) << after.screen();
    EXPECT_EQ(after.screen().find("保存しました"), std::string::npos) << after.screen();
    EXPECT_EQ(r.err.find("保存しました"), std::string::npos);
}

struct SaveCase {
    const char* what;
    std::string keys;
    std::string message;
};
const SaveCase kBothSaves[] = {
    {"data", kSaveData, kDataWriteError},
    {"settings", kSaveSettings, kSettingsWriteError},
};

// A small tmpfs of its own, filled to the last block.
class FullFileSystem {
  public:
    FullFileSystem() {
        mounted_ = mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~FullFileSystem() {
        if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& path() const { return dir_.path(); }
    void fillUp() const {
        std::FILE* f = std::fopen((path() + "/filler").c_str(), "wb");
        const std::string block(512, 'F');
        while (f != nullptr && std::fwrite(block.data(), 1, block.size(), f) == block.size() &&
               std::fflush(f) == 0) {
        }
        if (f != nullptr) std::fclose(f);
        // What the buffer held is written byte by byte, to take the last bytes too.
        f = std::fopen((path() + "/filler").c_str(), "ab");
        while (f != nullptr && std::fputc('F', f) != EOF && std::fflush(f) == 0) {
        }
        if (f != nullptr) std::fclose(f);
    }

  private:
    harness::TempDir dir_;
    bool mounted_ = false;
};

TEST(SaveFaults, FullFileSystem) {
    for (const SaveCase& c : kBothSaves) {
        SCOPED_TRACE(c.what);
        FullFileSystem fs;
        if (!fs.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        Folder f(fs.path());
        f.fill();
        fs.fillUp();
        const harness::RunResult r = f.run(c.keys);
        ExpectRefused(r, f, c.message);
        f.expectIntact({"filler"});
    }
}

// Hard-linked files are rewritten in place: on a full disk their backup
// copy cannot be made, or the new contents cannot be written, and the file,
// its other name and the older backup stay as they were, with no marker or
// other file left.
TEST(SaveFaults, FullFileSystemDuringAnInPlaceSave) {
    for (const SaveCase& c : kBothSaves) {
        SCOPED_TRACE(c.what);
        FullFileSystem fs;
        if (!fs.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        Folder f(fs.path());
        f.fill();
        for (const char* name : {"a.dat", "a.cfg"}) {
            ASSERT_EQ(link((f.path + "/" + name).c_str(), (f.path + "/" + name + ".link").c_str()),
                      0);
        }
        fs.fillUp();
        const harness::RunResult r = f.run(c.keys);
        ExpectRefused(r, f, c.message);
        f.expectIntact({"filler", "a.dat.link", "a.cfg.link"});
        EXPECT_EQ(harness::readFile(f.path + "/a.dat.link"), f.data);
        EXPECT_EQ(harness::readFile(f.path + "/a.cfg.link"), f.settings);
    }
}

TEST(SaveFaults, FileSizeLimit) {
    for (const SaveCase& c : kBothSaves) {
        SCOPED_TRACE(c.what);
        Folder f;
        f.fill();
        // One 512-byte block: the saved file does not fit. A write past the
        // limit must come back as an error, not end the program by a signal.
        const harness::RunResult r =
            f.run(c.keys, {"/bin/sh", "-c", "ulimit -f 1; exec \"$0\" \"$@\""});
        EXPECT_NE(r.status, 128 + SIGXFSZ) << "ended by SIGXFSZ instead of reporting the error";
        ExpectRefused(r, f, c.message, false);
        f.expectIntact();
    }
}

// chattr +i: even root cannot create, rename or remove names in the folder.
class ImmutableFolder {
  public:
    explicit ImmutableFolder(const std::string& path) : path_(path) {
        ok_ =
            robust::HaveTool("chattr") &&
            std::system(("chattr +i " + robust::ShellQuoted(path_) + " 2>/dev/null").c_str()) == 0;
    }
    ~ImmutableFolder() {
        if (ok_) std::system(("chattr -i " + robust::ShellQuoted(path_)).c_str());
    }
    bool ok() const { return ok_; }

  private:
    std::string path_;
    bool ok_ = false;
};

TEST(SaveFaults, FolderThatCannotBeWritten) {
    for (const SaveCase& c : kBothSaves) {
        SCOPED_TRACE(c.what);
        Folder f;
        f.fill();
        ImmutableFolder lock(f.path);
        if (!lock.ok()) GTEST_SKIP() << "chattr +i is not available here";
        const harness::RunResult r = f.run(c.keys);
        ExpectRefused(r, f, c.message);
        f.expectIntact();
    }
}

TEST(SaveFaults, BackupNameTakenByAFolder) {
    const SaveCase cases[] = {
        {"data", kSaveData, kDataRenameError},
        {"settings", kSaveSettings, kSettingsRenameError},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        harness::writeFile(f.path + "/a.dat", f.data);
        harness::writeFile(f.path + "/a.cfg", f.settings);
        for (const char* backup : {"/a.bak", "/a.org"}) {
            mkdir((f.path + backup).c_str(), 0755);
            harness::writeFile(f.path + backup + "/kept", "the user's file\n");
        }
        const harness::RunResult r = f.run(c.keys);
        ExpectRefused(r, f, c.message);
        EXPECT_EQ(harness::readFile(f.path + "/a.dat"), f.data);
        EXPECT_EQ(harness::readFile(f.path + "/a.cfg"), f.settings);
        EXPECT_EQ(harness::readFile(f.path + "/a.bak/kept"), "the user's file\n");
        EXPECT_EQ(harness::readFile(f.path + "/a.org/kept"), "the user's file\n");
        EXPECT_EQ(robust::Listing(f.path),
                  (std::set<std::string>{"a.dat", "a.cfg", "a.bak", "a.org"}));
    }
}

TEST(SaveFaults, MissingSettingsFileUnderOneSettingsFile) {
    // Slot 0's settings file serves both slots; b.cfg is not there. Saving all
    // settings saves a.cfg, then cannot rename the missing b.cfg.
    Folder f;
    f.fill();
    harness::writeFile(f.path + "/b.dat", "* b\r\n5 , 5\r\n");
    const harness::RunResult r =
        f.run("5{RET}3{RET}{SNAP:first}x{SNAP:after}x{ESC}{ESC}", {}, {"a.dat", "b.dat", "-1"});
    ExpectRefused(r, f, kSettingsRenameError);
    const harness::Snapshot first = harness::readSnapshot(f.snaps.path(), "first");
    EXPECT_NE(first.screen().find("設定をファイルに保存しました  filename->a.cfg"),
              std::string::npos)
        << first.screen();
    EXPECT_EQ(harness::readFile(f.path + "/a.org"), f.settings) << "a.cfg's previous version";
    EXPECT_EQ(robust::CommentLines(harness::readFile(f.path + "/a.cfg")),
              robust::CommentLines(f.settings));
    EXPECT_FALSE(harness::fileExists(f.path + "/b.cfg"));
    EXPECT_FALSE(harness::fileExists(f.path + "/b.org"));
    EXPECT_EQ(harness::readFile(f.path + "/b.dat"), "* b\r\n5 , 5\r\n");
}

// The file changes under the running program, between the load and the save:
// the program runs in a terminal (tmux) so the test can act while it waits.
TEST(SaveFaults, FileGoneOrReplacedByAFolderWhileRunning) {
    if (!robust::HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
        std::string message;
    };
    const Case cases[] = {
        {"removed", [](const std::string& p) { std::remove((p + "/a.dat").c_str()); },
         kDataRenameError},
        {"replaced by a folder",
         [](const std::string& p) {
             std::remove((p + "/a.dat").c_str());
             mkdir((p + "/a.dat").c_str(), 0755);
             harness::writeFile(p + "/a.dat/inside", "kept\n");
         },
         "オリジナルのデータファイルが存在しません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        f.fill();
        robust::TmuxRun t(f.path, {harness::builtProgram("ploxen"), "a.dat"},
                          "PLOXEN_DISPLAY=terminal");
        ASSERT_TRUE(t.waitFor("メインメニュ")) << t.pane();
        c.change(f.path);
        t.keys("3 Enter");
        ASSERT_TRUE(t.waitFor("保存選択")) << t.pane();
        t.keys("1 Enter");
        EXPECT_TRUE(t.waitFor(c.message)) << t.pane();
        const std::string screen = t.pane();
        EXPECT_EQ(screen.find("保存しました"), std::string::npos) << screen;
        t.keys("x");
        EXPECT_EQ(t.status(), 1) << t.pane();
        EXPECT_EQ(t.terminalModes(), "isig icanon echo");
        EXPECT_EQ(harness::readFile(f.path + "/a.bak"), f.oldData) << "the previous backup";
        if (std::string(c.what) == "replaced by a folder") {
            EXPECT_EQ(harness::readFile(f.path + "/a.dat/inside"), "kept\n");
        } else {
            EXPECT_FALSE(harness::fileExists(f.path + "/a.dat")) << "nothing made up in its place";
        }
    }
}

}  // namespace
