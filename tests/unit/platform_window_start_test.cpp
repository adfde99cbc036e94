// What the window arranges before SDL starts its video. The folder it lends
// Xlib for its compiled Compose tables: made 0700 where missing, and never one
// that another user could have prepared or could write, nor one where the user
// or the system has a cache of their own. And whether no D-Bus session bus can
// be found, so that SDL need not have libdbus look for one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Harness.h"
#include "platform/displays/private/WindowX11.h"

using platform::x11::composeCacheFolder;
using platform::x11::ComposeCacheInputs;
using platform::x11::noSessionBus;
using platform::x11::SessionBusInputs;

namespace {

namespace fs = std::filesystem;

// lstat looks at the entry itself, so a symbolic link counts as there even when its target is not.
bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The twelve permission bits, with set-id and sticky, of the entry itself. Where nothing is there
// it gives -1, which no mode can equal, so comparing two readings also shows a folder that was
// made in between.
int modeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The mode is set by chmod afterwards because the umask would cut bits such as the group write of
// 0770 from a folder as it is made. Only the last folder gets the mode; those above it keep what
// create_directories gives them.
void makeFolder(const std::string& path, mode_t mode) {
    fs::create_directories(path);
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// Each case runs in a home folder of its own: prepare fills it, the inputs start from a user with
// nothing special, and the case then changes the one thing it is about.
TEST(ComposeCacheFolder, IsMadePrivateOrRefused) {
    struct Case {
        const char* name;
        // Prepares the home folder; false when the case cannot be set up here.
        std::function<bool(const std::string& home)> prepare;
        // Runs after the defaults are filled in, so it overrides them.
        std::function<void(ComposeCacheInputs&, const std::string& home)> inputs;
        const char* expected;  // under the home folder; empty: refused
    };
    const auto nothing = [](const std::string&) { return true; };
    const auto plain = [](ComposeCacheInputs&, const std::string&) {};
    const Case cases[] = {
        {"made where missing", nothing, plain, ".cache/ploxen/compose"},
        {"under an absolute XDG_CACHE_HOME", nothing,
         [](ComposeCacheInputs& in, const std::string& home) {
             // The inputs hold only a pointer to the text, which must outlive this lambda; a
             // static string does. It is assigned on each call because each case has another home.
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
             // A file in the folder shows that an accepted folder keeps its contents as well as
             // its mode.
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
             // Private enough in itself: that the system folder is there is what makes the answer
             // empty.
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
             makeFolder(home + "/.cache/ploxen/compose", 0770);
             return true;
         },
         plain, ""},
        {"the folder above it may be written by anyone",
         [](const std::string& home) {
             // Only the parent is made. The compose folder is missing before the call and must
             // still be missing after the refusal, so its mode reads -1 both times.
             makeFolder(home + "/.cache/ploxen", 0777);
             return true;
         },
         plain, ""},
        {"the folder is a link",
         [](const std::string& home) {
             // The target is private and the user's own, so nothing but the link itself can be the
             // ground for refusing.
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
             // Mode 0500 lets the owner read and enter but make no file. Root is not held by that,
             // so for root the case is left out.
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
        // A case that cannot be set up is passed over without a failure, such as giving a folder
        // away without being root.
        if (!c.prepare(home)) continue;
        ComposeCacheInputs in;
        in.home = home.c_str();
        in.ordinaryUser = true;
        // A path that is not there, so that a Compose cache on the machine running the test cannot
        // decide the result.
        in.systemFolder = "/nonexistent/compose-cache";
        c.inputs(in, home);
        // The default place, also in the cases where another folder is expected; the checks for
        // changes after the call look here.
        const std::string ours = home + "/.cache/ploxen/compose";
        const int modeBefore = modeOf(ours);
        const bool hadTable = exists(ours + "/table");
        // Which of the three levels are missing has to be noted before the call, since only those
        // it makes must be 0700. For ".cache/ploxen/compose" the levels are .cache, .cache/ploxen
        // and .cache/ploxen/compose; with ~/.cache/ploxen/compose prepared the list stays empty.
        std::vector<std::string> missing;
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
            // "relative/cache" would be made below the working folder, so its first part is enough
            // to look for.
            EXPECT_FALSE(exists("relative")) << "a relative path was made in the working folder";
        } else {
            EXPECT_EQ(folder, "");
            // Refusing changes nothing: no folder made, no mode mended.
            EXPECT_EQ(modeOf(ours), modeBefore);
        }
        EXPECT_EQ(exists(ours + "/table"), hadTable);
    }
}

// Each of the first four cases offers exactly one way to a bus, so each way has to count by
// itself; the last two offer none.
TEST(SessionBus, IsMissingOnlyWhereNothingCouldFindOne) {
    harness::TempDir dir;
    const std::string bin = dir.file("bin"), other = dir.file("other"), run = dir.file("run");
    const std::string empty = dir.file("empty");
    for (const std::string& folder : {bin, other, run, empty}) fs::create_directories(folder);
    // chmod sets the exact mode, whatever the umask took from the new file.
    const auto program = [](const std::string& path, mode_t mode) {
        std::ofstream(path) << "#!/bin/sh\n";
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    };
    program(other + "/dbus-launch", 0755);
    // A name that only begins with dbus-launch must not be taken for it. This folder is on the
    // PATH in the cases that expect no bus.
    program(bin + "/dbus-launch-not", 0755);
    // A plain file stands in for the socket: nothing listens on it, yet a "bus" entry in the
    // runtime folder has to count.
    std::ofstream(run + "/bus") << "";
    // The folder "none" is never made, so this launcher does not exist.
    const std::string noLauncher = dir.file("none/dbus-launch");
    const std::string ownLauncher = other + "/dbus-launch";
    const std::string pathWithout = bin + ":/nonexistent";
    // The program is in the second folder, so the search has to go on past the first.
    const std::string pathWith = bin + ":" + other;
    struct Case {
        const char* name;
        const char* address;
        const char* runtimeDir;
        const char* path;
        const char* launcher;
        // The answer expected of noSessionBus. In the last case empty strings must count like
        // unset variables, and a null PATH must be accepted.
        bool none;
    };
    const Case cases[] = {
        {"an address is given", "unix:path=/run/user/1000/bus", nullptr, pathWithout.c_str(),
         noLauncher.c_str(), false},
        {"the runtime folder has its bus", nullptr, run.c_str(), pathWithout.c_str(),
         noLauncher.c_str(), false},
        {"libdbus's own dbus-launch", nullptr, nullptr, pathWithout.c_str(), ownLauncher.c_str(),
         false},
        {"a dbus-launch on the PATH", nullptr, nullptr, pathWith.c_str(), noLauncher.c_str(),
         false},
        {"nothing anywhere", nullptr, empty.c_str(), pathWithout.c_str(), noLauncher.c_str(), true},
        {"an empty address and no PATH", "", "", nullptr, noLauncher.c_str(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionBusInputs in;
        in.address = c.address;
        in.runtimeDir = c.runtimeDir;
        in.path = c.path;
        in.launcher = c.launcher;
        EXPECT_EQ(noSessionBus(in), c.none);
    }
    // A dbus-launch that may not be run is none (root may run nothing
    // without an execute bit either).
    program(bin + "/dbus-launch", 0644);
    SessionBusInputs in;
    // The PATH is the one that found nothing above, but its first folder now holds a dbus-launch
    // with mode 0644. The name is right and only the execute bit is missing.
    in.path = pathWithout.c_str();
    in.launcher = noLauncher.c_str();
    EXPECT_TRUE(noSessionBus(in));
}

}  // namespace
