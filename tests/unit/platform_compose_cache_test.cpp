// The folder the window lends Xlib for its compiled Compose tables: made
// 0700 where missing, and never one that another user could have prepared or
// could write, nor one where the user or the system has a cache of their own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Harness.h"
#include "platform/displays/WindowX11.h"

using platform::x11::composeCacheFolder;
using platform::x11::ComposeCacheInputs;

namespace {

namespace fs = std::filesystem;

// lstat looks at the link itself and not at its target, so even a link that leads nowhere counts
// as existing.
bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Keeps the permission bits with set-id and sticky, and drops the file type. A missing path gives
// -1, which differs from every real mode, so a before and after comparison also notices a folder
// that was newly made.
int modeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// chmod sets the exact mode, since the one given at creation is narrowed by the umask. Only the
// last folder gets it; folders made above it keep the default mode.
void makeFolder(const std::string& path, mode_t mode) {
    fs::create_directories(path);
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// Each case starts with an empty home folder, prepares it, adjusts the inputs and calls
// composeCacheFolder once. The result must be the expected folder, or an empty string with the
// default folder left as it was.
TEST(ComposeCacheFolder, IsMadePrivateOrRefused) {
    struct Case {
        const char* name;
        // Prepares the home folder; false when the case cannot be set up here.
        std::function<bool(const std::string& home)> prepare;
        std::function<void(ComposeCacheInputs&, const std::string& home)> inputs;
        const char* expected;  // under the home folder; empty: refused
    };
    const auto nothing = [](const std::string&) { return true; };
    const auto plain = [](ComposeCacheInputs&, const std::string&) {};
    const Case cases[] = {
        {"made where missing", nothing, plain, ".cache/ploxen/compose"},
        {"under an absolute XDG_CACHE_HOME", nothing,
         [](ComposeCacheInputs& in, const std::string& home) {
             // Static, so that the pointer from c_str() is still valid when the folder is looked
             // up after this lambda has returned. The text is assigned again on each call because
             // every case has another home.
             static std::string xdg;
             xdg = home + "/xdg";
             in.xdgCacheHome = xdg.c_str();
         },
         "xdg/ploxen/compose"},
        {"a relative XDG_CACHE_HOME is ignored", nothing,
         [](ComposeCacheInputs& in, const std::string&) { in.xdgCacheHome = "relative/cache"; },
         ".cache/ploxen/compose"},
        {"an own folder is kept as it is",
         [](const std::string& home) {
             makeFolder(home + "/.cache/ploxen/compose", 0700);
             // A file inside the folder shows at the end that an accepted folder was neither
             // emptied nor made anew.
             std::ofstream(home + "/.cache/ploxen/compose/table") << "compiled";
             return true;
         },
         plain, ".cache/ploxen/compose"},
        {"XCOMPOSECACHE already set", nothing,
         [](ComposeCacheInputs& in, const std::string&) { in.composeCache = "/elsewhere"; }, ""},
        {"root or other ids: Xlib caches nothing", nothing,
         [](ComposeCacheInputs& in, const std::string&) { in.ordinaryUser = false; }, ""},
        {"no HOME", nothing, [](ComposeCacheInputs& in, const std::string&) { in.home = nullptr; },
         ""},
        {"a relative HOME", nothing,
         [](ComposeCacheInputs& in, const std::string&) { in.home = "relative/home"; }, ""},
        {"the user's ~/.compose-cache",
         [](const std::string& home) {
             makeFolder(home + "/.compose-cache", 0700);
             return true;
         },
         plain, ""},
        {"a system cache folder",
         [](const std::string& home) {
             // The mere presence of this folder must lead to a refusal, although nothing under the
             // home folder stands in the way.
             makeFolder(home + "/system", 0755);
             return true;
         },
         [](ComposeCacheInputs& in, const std::string& home) {
             static std::string system;
             system = home + "/system";
             in.systemFolder = system.c_str();
         },
         ""},
        {"the folder may be written by its group",
         [](const std::string& home) {
             // The owner is right and others have no access; the group's write bit alone has to be
             // enough for a refusal.
             makeFolder(home + "/.cache/ploxen/compose", 0770);
             return true;
         },
         plain, ""},
        {"the folder above it may be written by anyone",
         [](const std::string& home) {
             // Whoever can write the parent can swap the folder inside it, so the mode of the
             // parent counts as well. The compose folder itself does not exist in this case.
             makeFolder(home + "/.cache/ploxen", 0777);
             return true;
         },
         plain, ""},
        {"the folder is a link",
         [](const std::string& home) {
             // The target and the parent both belong to the user with mode 0700, which leaves the
             // link as the only reason to refuse.
             makeFolder(home + "/elsewhere", 0700);
             makeFolder(home + "/.cache/ploxen", 0700);
             fs::create_directory_symlink(home + "/elsewhere", home + "/.cache/ploxen/compose");
             return true;
         },
         plain, ""},
        {"the folder is another user's",
         [](const std::string& home) {
             makeFolder(home + "/.cache/ploxen/compose", 0700);
             // Only root can give a folder away.
             return chown((home + "/.cache/ploxen/compose").c_str(), 12345, 12345) == 0;
         },
         plain, ""},
        {"the folder may not be written by the user",
         [](const std::string& home) {
             // The owner may read and enter but not write. Since root is not held back by mode
             // bits, the case is left out for root.
             makeFolder(home + "/.cache/ploxen/compose", 0500);
             // Root may write it all the same.
             return geteuid() != 0;
         },
         plain, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::TempDir dir;
        const std::string home = dir.path();
        // A case that cannot be set up under the current user is passed over without a failure.
        if (!c.prepare(home)) continue;
        ComposeCacheInputs in;
        in.home = home.c_str();
        in.ordinaryUser = true;
        // Points away from any real system cache, so that the machine running the test does not
        // decide the result.
        in.systemFolder = "/nonexistent/compose-cache";
        // Comes after the defaults, so a case can replace any of them.
        c.inputs(in, home);
        // The state of the default folder is recorded before the call: its mode, or -1 where it is
        // missing, and whether it holds a table.
        const std::string ours = home + "/.cache/ploxen/compose";
        const int modeBefore = modeOf(ours);
        const bool hadTable = exists(ours + "/table");
        std::vector<std::string> missing;
        // Collects which of the three folders are missing before the call, for instance .cache,
        // .cache/ploxen and .cache/ploxen/compose. Only these must come out as 0700; one that was
        // there already may have another mode.
        if (*c.expected) {
            const fs::path expected = home + "/" + c.expected;
            for (const fs::path& p :
                 {expected.parent_path().parent_path(), expected.parent_path(), expected})
                if (!exists(p)) missing.push_back(p);
        }
        const std::string folder = composeCacheFolder(in);
        if (*c.expected) {
            EXPECT_EQ(folder, home + "/" + c.expected);
            for (const std::string& made : missing) EXPECT_EQ(modeOf(made), 0700) << made;
            EXPECT_FALSE(exists("relative")) << "a relative path was made in the working folder";
        } else {
            EXPECT_EQ(folder, "");
            // Refusing changes nothing: no folder made, no mode mended.
            EXPECT_EQ(modeOf(ours), modeBefore);
        }
        // Holds for both outcomes: a table that was there stays, and none appears by itself.
        EXPECT_EQ(exists(ours + "/table"), hadTable);
    }
}

}  // namespace
