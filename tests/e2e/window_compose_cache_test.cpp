// ploxen's window on a private X server, run by an ordinary user (the test
// drops to "nobody" when it runs as root, for whom Xlib caches nothing): the
// first start leaves Xlib's compiled Compose table in a private folder of the
// program's, later starts find it there, and a folder another user could
// write is never lent to Xlib, while the window opens all the same.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Harness.h"
#include "Wait.h"
#include "XSession.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr const char* kSetpriv = "/usr/bin/setpriv";

struct Entry {
    ino_t inode = 0;
    uid_t owner = 0;
    int mode = -1;
    off_t size = 0;
    timespec changed{};  // st_mtim
    bool sameFile(const Entry& o) const {
        return inode == o.inode && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

std::optional<Entry> entry(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return std::nullopt;
    return Entry{st.st_ino, st.st_uid, static_cast<int>(st.st_mode & 07777), st.st_size,
                 st.st_mtim};
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().string());
    return names;
}

class ComposeCacheOnX : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!xsession::haveCommand(tool)) GTEST_SKIP() << tool << " is not installed";
        root_ = geteuid() == 0;
        if (root_ && access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
        if (root_ &&
            !harness::shell(std::string(kSetpriv) +
                            " --reuid=65534 --regid=65534 --clear-groups test -x " +
                            harness::shellQuoted(harness::builtProgram("ploxen")) + " && echo yes")
                 .starts_with("yes"))
            GTEST_SKIP() << "nobody may not run the built program here";
        user_ = root_ ? kNobody : geteuid();
        // The user's home, which the user must own and reach.
        ASSERT_EQ(chown(home_.path().c_str(), user_, user_), 0);
        std::filesystem::copy_file(harness::sourcePath("examples/LINE.DAT"),
                                   home_.file("LINE.DAT"));
        x_ = std::make_unique<xsession::Xvfb>();
        ASSERT_FALSE(x_->display().empty()) << "Xvfb did not come up";
    }

    std::string cacheFolder() const { return home_.path() + "/.cache/ploxen/compose"; }

    // Starts the window as the user and waits for it to be mapped; false
    // with the program's output when it never was.
    bool startWindow() {
        std::vector<std::string> args{"LINE.DAT"};
        std::string path = harness::builtProgram("ploxen");
        if (root_) {
            args = {"--reuid=65534", "--regid=65534", "--clear-groups", path, "LINE.DAT"};
            path = kSetpriv;
        }
        child_ = std::make_unique<xsession::Child>(
            path, args,
            std::map<std::string, std::string>{{"DISPLAY", x_->display()},
                                               {"HOME", home_.path()},
                                               {"XDG_CACHE_HOME", ""},
                                               {"XCOMPOSECACHE", ""},
                                               {"XCOMPOSEFILE", ""},
                                               {"LC_ALL", ""},
                                               {"LANG", "C.UTF-8"},
                                               {"PLOXEN_DISPLAY", "window"},
                                               {"PLOXEN_KEYS", ""},
                                               {"PLOXEN_SNAP", ""}},
            home_.path(), output_.file("ploxen"));
        const bool shown = !x_->windowOf(child_->pid()).empty();
        EXPECT_TRUE(shown) << child_->output();
        return shown;
    }
    void endWindow() { child_.reset(); }

    bool root_ = false;
    uid_t user_ = 0;
    harness::TempDir home_, output_;
    std::unique_ptr<xsession::Xvfb> x_;
    std::unique_ptr<xsession::Child> child_;
};

TEST_F(ComposeCacheOnX, TheFirstStartLeavesTheTableAndLaterStartsFindIt) {
    ASSERT_TRUE(startWindow());
    endWindow();
    const std::optional<Entry> folder = entry(cacheFolder());
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->mode, 0700);
    EXPECT_EQ(folder->owner, user_);
    const std::vector<std::string> tables = filesIn(cacheFolder());
    ASSERT_EQ(tables.size(), 1u);
    const std::optional<Entry> table = entry(tables[0]);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->owner, user_);

    // A table that is good is used as it is, not made again.
    ASSERT_TRUE(startWindow());
    endWindow();
    ASSERT_EQ(filesIn(cacheFolder()), tables);
    EXPECT_TRUE(entry(tables[0])->sameFile(*table));

    // One older than the Compose file is made again: the second start did
    // look in the folder and checks what it finds.
    ASSERT_EQ(truncate(tables[0].c_str(), 0), 0);
    const timespec epoch[2] = {{0, 0}, {0, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, tables[0].c_str(), epoch, 0), 0);
    ASSERT_TRUE(startWindow());
    endWindow();
    const std::optional<Entry> remade = entry(tables[0]);
    ASSERT_TRUE(remade);
    EXPECT_EQ(remade->size, table->size);
    EXPECT_GT(remade->changed.tv_sec, 0);
}

TEST_F(ComposeCacheOnX, AFolderOthersMayWriteIsNotLent) {
    struct Case {
        const char* name;
        const char* folder;  // under the home folder, made 0777 for the user
    };
    const Case cases[] = {
        {"the cache folder", ".cache/ploxen/compose"},
        {"the folder above it", ".cache/ploxen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string made = home_.path() + "/" + c.folder;
        fs::create_directories(made);
        for (fs::path p = made; p != home_.path(); p = p.parent_path())
            ASSERT_EQ(chown(p.c_str(), user_, user_), 0);
        ASSERT_EQ(chmod(made.c_str(), 0777), 0);
        ASSERT_TRUE(startWindow());
        endWindow();
        EXPECT_EQ(filesIn(cacheFolder()), std::vector<std::string>{});
        EXPECT_EQ(entry(made)->mode, 0777);
        fs::remove_all(home_.path() + "/.cache");
    }
}

}  // namespace
