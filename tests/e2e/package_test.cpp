// The installed layout and the Debian package as a user gets them: what
// `cmake --install` puts where, the desktop menu's command on a fresh home,
// and lintian on the package that `cpack -G DEB` makes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "Tmux.h"
#include "Wait.h"
#include "XSession.h"

namespace {

namespace fs = std::filesystem;

std::string q(const std::string& s) { return harness::shellQuoted(s); }

// The value of `key` in the desktop entry's main group.
std::string desktopValue(const std::string& entry, const std::string& key) {
    std::istringstream in(entry);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return {};
}

// Width and height from a PNG's header; 0, 0 when it is no PNG.
std::pair<unsigned, unsigned> pngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto at = [&](size_t i) {
        unsigned v = 0;
        for (size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(bytes[i + k]);
        return v;
    };
    return {at(16), at(20)};
}

class Installed : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = new harness::TempDir;
        int status = -1;
        const std::string out = harness::shell(
            "cmake --install " + q(BUILD_DIR) + " --prefix " + q(prefix()) + " 2>&1", &status);
        ASSERT_EQ(0, status) << out;
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    static std::string prefix() { return root_->file("prefix"); }
    static std::string installed(const std::string& relative) { return prefix() + "/" + relative; }

    static harness::TempDir* root_;
};
harness::TempDir* Installed::root_ = nullptr;

TEST_F(Installed, EveryFileWhereTheReadmeAndThePagesSayItIs) {
    for (const char* program :
         {"bin/ploxen", "bin/ploxen-lab", "bin/ploxen-edit", "libexec/ploxen/mentak"}) {
        EXPECT_EQ(0, access(installed(program).c_str(), X_OK)) << program;
    }
    EXPECT_EQ("../libexec/ploxen/mentak", fs::read_symlink(installed("bin/mentak")).string());
    EXPECT_TRUE(fs::is_regular_file(installed("libexec/ploxen/MENTAK.CFG")));
    EXPECT_TRUE(fs::is_regular_file(installed("share/doc/ploxen/copyright")));
    // Compressed without name or time stamp: the same bytes from every build.
    for (const char* doc : {"share/man/man1/ploxen.1.gz", "share/man/man1/mentak.1.gz",
                            "share/man/man1/ploxen-lab.1.gz", "share/man/man1/ploxen-edit.1.gz",
                            "share/doc/ploxen/changelog.gz"}) {
        const std::string bytes = harness::readFile(installed(doc));
        ASSERT_GT(bytes.size(), 10u) << doc;
        EXPECT_EQ("\x1f\x8b", bytes.substr(0, 2)) << doc;
        EXPECT_EQ(0, bytes[3] & 0x08) << doc << " holds a file name";
        EXPECT_EQ(std::string(4, '\0'), bytes.substr(4, 4)) << doc << " holds a time stamp";
        int status = -1;
        harness::shell("gzip -t " + q(installed(doc)), &status);
        EXPECT_EQ(0, status) << doc;
    }
    // The README names the examples' folder for this install and for the package.
    const std::string readme = harness::readFile(harness::sourcePath("README.md"));
    EXPECT_NE(std::string::npos, readme.find("`/usr/local/share/ploxen/examples`"));
    EXPECT_NE(std::string::npos, readme.find("`/usr/share/ploxen/examples`"));
    for (const char* example : {"KIKAN.DAT", "KIKAN.cfg", "MT_CMT.TXT", "lab.sh"}) {
        EXPECT_TRUE(fs::is_regular_file(installed("share/ploxen/examples/") + example)) << example;
    }
}

TEST_F(Installed, TheDesktopEntryNamesAnInstalledCommandAndIcon) {
    const std::string path = installed("share/applications/ploxen.desktop");
    const std::string entry = harness::readFile(path);
    const std::string exec = desktopValue(entry, "Exec");
    const std::string command = exec.substr(0, exec.find(' '));
    EXPECT_EQ(0, access(installed("bin/" + command).c_str(), X_OK)) << exec;
    // The lab opens in windows of its own: a terminal the menu opened would be
    // of whatever size the emulator chose.
    EXPECT_EQ("false", desktopValue(entry, "Terminal"));
    const std::string icon = desktopValue(entry, "Icon");
    for (unsigned size : {48u, 128u}) {
        const std::string file = installed("share/icons/hicolor/" + std::to_string(size) + "x" +
                                           std::to_string(size) + "/apps/" + icon + ".png");
        EXPECT_EQ(std::make_pair(size, size), pngSize(harness::readFile(file))) << file;
    }
    if (!harness::haveCommand("desktop-file-validate")) {
        GTEST_SKIP() << "desktop-file-validate is not installed";
    }
    int status = -1;
    const std::string out = harness::shell("desktop-file-validate " + q(path) + " 2>&1", &status);
    EXPECT_EQ(0, status) << out;
    EXPECT_EQ("", out);  // neither errors nor hints
}

TEST_F(Installed, TheMenuCommandMakesALabFolderOnFirstUseAndKeepsIt) {
    harness::TempDir home;
    harness::TempDir snaps;
    const std::string lab = home.file(".local/share/ploxen/lab");
    auto runLab = [&](const std::string& keys, const std::string& extra = "") {
        int status = -1;
        const std::string out = harness::shell(
            "cd / && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME=" + q(home.path()) +
                " MENTAK_DISPLAY=headless PLOXEN_DISPLAY=headless MENTAK_SNAP=" + q(snaps.path()) +
                " PLOXEN_SNAP=" + q(snaps.path()) + " MENTAK_KEYS=" + q(keys) +
                " PLOXEN_KEYS='{SNAP:plot}' " + q(installed("bin/ploxen-lab")) + extra +
                " </dev/null 2>&1",
            &status);
        return std::make_pair(status, out);
    };
    auto [status, out] = runLab("{SNAP:list}{ESC}");
    EXPECT_EQ(0, status) << out;
    EXPECT_TRUE(fs::is_regular_file(lab + "/KIKAN.DAT")) << out;
    EXPECT_TRUE(fs::is_regular_file(lab + "/lab.sh"));
    EXPECT_FALSE(fs::exists(lab + "/MENTAK.CFG"));  // mentak does not read it there
    const auto list = harness::readSnapshot(snaps.path(), "list");
    ASSERT_TRUE(list.ok) << out;
    EXPECT_NE(std::string::npos, list.screen().find("KIKAN.DAT")) << list.screen();
    // The note panel of the examples.
    EXPECT_NE(std::string::npos, list.screen().find("ファイル追加")) << list.screen();

    // The user's changes stay; a removed lab.sh comes back.
    harness::writeFile(lab + "/KIKAN.DAT", "mine\r\n1 , 2\r\n");
    fs::remove(lab + "/lab.sh");
    std::tie(status, out) = runLab("{ESC}");
    EXPECT_EQ(0, status) << out;
    EXPECT_EQ("mine\r\n1 , 2\r\n", harness::readFile(lab + "/KIKAN.DAT"));
    EXPECT_TRUE(fs::is_regular_file(lab + "/lab.sh"));

    // With a file, ploxen on it (its key script ends: status 3).
    std::tie(status, out) = runLab("", " " + q(lab + "/KIKAN.DAT"));
    EXPECT_EQ(3, status) << out;
    EXPECT_TRUE(harness::readSnapshot(snaps.path(), "plot").ok) << out;
}

// The one visible window of that name on the server, once it is mapped; empty
// at the deadline.
std::string windowNamed(const xsession::Xvfb& x, const std::string& name) {
    std::string found;
    testwait::until(
        [&] {
            found = xsession::trimmed(
                x.run("xdotool search --onlyvisible --name " + q("^" + name + "$")));
            return !found.empty() && found.find('\n') == std::string::npos;
        },
        testwait::kDeadline, std::chrono::milliseconds(50));
    return found.find('\n') == std::string::npos ? found : "";
}

TEST_F(Installed, TheMenuEntryOpensTheLabInWindowsWhenThereIsNoTerminal) {
    if (const std::string missing = xsession::missingForWindows(); !missing.empty())
        GTEST_SKIP() << missing;
    xsession::Xvfb x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not come up";

    // The menu's command as the entry gives it, with no file: the desktop
    // starts it without a terminal, standard input not a terminal.
    const std::string exec =
        desktopValue(harness::readFile(installed("share/applications/ploxen.desktop")), "Exec");
    ASSERT_EQ("ploxen-lab %F", exec);
    harness::TempDir home, work;
    const std::string lab = home.file(".local/share/ploxen/lab");
    // The editor's terminal emulator: one that runs its -e command and notes
    // what the editor was given.
    const std::string terminal = work.file("terminal");
    harness::writeFile(terminal,
                       "#!/bin/sh\n[ \"$1\" = -e ] || exit 64\nshift\n\"$@\"\n"
                       "echo \"status $?\" >> " +
                           q(work.file("terminal.log")) + "\n");
    const std::string editor = work.file("editor");
    harness::writeFile(editor, "#!/bin/sh\ncat \"$1\" > " + q(work.file("edited")) + "\n");
    fs::permissions(terminal, fs::perms::owner_all);
    fs::permissions(editor, fs::perms::owner_all);
    xsession::Child lab_(installed("bin/ploxen-lab"), {},
                         {{"DISPLAY", x.display()},
                          {"HOME", home.path()},
                          {"XDG_DATA_HOME", ""},
                          {"XDG_CONFIG_HOME", ""},
                          {"MENTAK_DISPLAY", ""},
                          {"PLOXEN_DISPLAY", ""},
                          {"TERMINAL", terminal},
                          {"VISUAL", ""},
                          {"EDITOR", editor}},
                         "/", work.file("lab"));

    // mentak's list of the new lab folder, as its headless run of the same
    // folder draws it.
    const std::string mentak = windowNamed(x, "mentak");
    ASSERT_FALSE(mentak.empty()) << lab_.output();
    harness::TempDir snaps;
    harness::RunOptions options;
    options.cwd = lab;
    options.keys = "{SNAP:list}";
    options.snapDir = snaps.path();
    const harness::RunResult headless =
        harness::runAt(installed("bin/mentak"), "MENTAK", {}, options);
    ASSERT_EQ(3, headless.status) << headless.err;
    const harness::Snapshot list = harness::readSnapshot(snaps.path(), "list");
    ASSERT_NE(std::string::npos, list.screen().find("KIKAN.DAT")) << list.screen();
    const xsession::Difference shown =
        xsession::waitForFrame(x, mentak, xsession::readPng(snaps.file("list.png")),
                               xsession::blinkingCells(list), work.file("grab.ppm"));
    EXPECT_EQ(0, shown.pixels) << xsession::describe(shown);
    if (!xsession::keepFolder().empty())
        xsession::writeHalvedPng(xsession::grab(x, mentak, work.file("grab.ppm")),
                                 xsession::keepFolder() + "/menu-entry-lab.png");

    // E on KIKAN.DAT (the second row's middle name): the editor runs in the
    // terminal emulator, on a copy it can read, and the file stays as it was.
    x.keys(mentak, "Down Right e");
    ASSERT_TRUE(testwait::until([&] {
        return harness::readFile(work.file("terminal.log")).find("status") != std::string::npos;
    })) << lab_.output();
    EXPECT_EQ("status 0\n", harness::readFile(work.file("terminal.log")));
    EXPECT_NE(std::string::npos, harness::readFile(work.file("edited")).find("ﾃﾞｰﾀﾌｧｲﾙ"))
        << harness::readFile(work.file("edited"));
    EXPECT_EQ(harness::readFile(harness::sourcePath("examples/KIKAN.DAT")),
              harness::readFile(lab + "/KIKAN.DAT"));

    // Return and space: ploxen on it, in its window.
    x.keys(mentak, "Return space");
    const std::string ploxen = windowNamed(x, "ploxen");
    ASSERT_FALSE(ploxen.empty()) << lab_.output();
    EXPECT_EQ("ploxen KIKAN.DAT\n", harness::readFile(lab + "/MT_.BAT"));
    // Closing ploxen (nothing changed) brings mentak back; closing mentak ends the loop.
    ASSERT_TRUE(x.askToClose(ploxen));
    const std::string again = windowNamed(x, "mentak");
    ASSERT_FALSE(again.empty()) << lab_.output();
    ASSERT_TRUE(x.askToClose(again));
    EXPECT_EQ(std::optional<int>(0), lab_.waitExit()) << lab_.output();
}

TEST_F(Installed, TheMenuCommandInADefaultTerminalShowsTheLab) {
    if (!tmux::available()) GTEST_SKIP() << "tmux is not installed";
    // A terminal of 80 x 24, as emulators open by default, and no display server.
    harness::TempDir home;
    tmux::Pane pane(tmux::execLine({installed("bin/ploxen-lab")}, {{"DISPLAY", ""},
                                                                   {"WAYLAND_DISPLAY", ""},
                                                                   {"HOME", home.path()},
                                                                   {"XDG_DATA_HOME", ""},
                                                                   {"XDG_CONFIG_HOME", ""},
                                                                   {"MENTAK_DISPLAY", ""},
                                                                   {"PLOXEN_DISPLAY", ""}}),
                    80, 24);
    ASSERT_TRUE(pane.waitUntil([&] {
        const std::string text = pane.text();
        return text.find("KIKAN.DAT") != std::string::npos ||
               text.find("terminal too small") != std::string::npos;
    })) << pane.text();
    if (pane.text().find("terminal too small") != std::string::npos) {
        pane.keys("C-c");
        GTEST_SKIP() << "the terminal display does not run in 80 x 24 rows here";
    }
    EXPECT_NE(std::string::npos, pane.text().find("MENTAK.EXE")) << pane.text();
    pane.keys("Escape");
    EXPECT_EQ(pane.waitExit(), 0) << pane.text();
}

// A locale of the given name and character set made in `folder` (for LOCPATH),
// as a machine with that locale installed has it; false where the definitions
// are not there.
bool makeLocale(const std::string& folder, const std::string& name, const std::string& source,
                const std::string& charset) {
    if (!harness::haveCommand("localedef")) return false;
    int status = -1;
    harness::shell("localedef -i " + q(source) + " -f " + q(charset) + " " +
                       q(folder + "/" + name) + " >/dev/null 2>&1",
                   &status);
    return status == 0 && fs::is_directory(folder + "/" + name);
}

TEST_F(Installed, EveryCommandAnswersHelpAndVersionWithoutATerminalOrDisplay) {
    struct Command {
        std::string path;
        const char* name;      // in the --version line
        const char* english;   // how the help begins in English
        const char* japanese;  // and in Japanese
    };
    const std::vector<Command> commands = {
        {installed("bin/ploxen"), "ploxen", "usage: ploxen", "使い方: ploxen"},
        {installed("bin/mentak"), "mentak", "usage: mentak", "使い方: mentak"},
        {installed("libexec/ploxen/mentak"), "mentak", "usage: mentak", "使い方: mentak"},
        {installed("bin/ploxen-lab"), "ploxen-lab", "usage: ploxen-lab", "使い方: ploxen-lab"},
        {installed("bin/ploxen-edit"), "ploxen-edit", "usage: ploxen-edit", "使い方: ploxen-edit"},
        {harness::builtProgram("ploxen"), "ploxen", "usage: ploxen", "使い方: ploxen"},
        {harness::builtProgram("mentak"), "mentak", "usage: mentak", "使い方: mentak"},
    };
    // The language is the first of LC_ALL, LC_MESSAGES and LANG that is set.
    struct Locale {
        const char* variables;
        bool japanese;
    };
    const std::vector<Locale> locales = {
        {"LANG=C.UTF-8", false},
        {"LANG=en_GB.UTF-8", false},
        {"LANG=ja_JP.UTF-8", true},
        {"LANG=C.UTF-8 LC_MESSAGES=ja_JP.UTF-8", true},
        {"LANG=ja_JP.UTF-8 LC_ALL=C", false},
    };
    harness::TempDir out;
    for (const Command& c : commands) {
        SCOPED_TRACE(c.path);
        for (const Locale& l : locales) {
            SCOPED_TRACE(l.variables);
            int status = -1;
            const std::string help = harness::shell(
                "env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LC_MESSAGES -u LANG " +
                    std::string(l.variables) + " " + q(c.path) + " --help </dev/null 2>" +
                    q(out.file("err")),
                &status);
            EXPECT_EQ(0, status) << help << harness::readFile(out.file("err"));
            EXPECT_EQ(0u, help.rfind(l.japanese ? c.japanese : c.english, 0)) << help;
            EXPECT_EQ("", harness::readFile(out.file("err")));
        }
        int status = -1;
        const std::string version = harness::shell(
            "env -u DISPLAY -u WAYLAND_DISPLAY " + q(c.path) + " --version </dev/null 2>&1",
            &status);
        EXPECT_EQ(0, status) << version;
        EXPECT_EQ(0u, version.rfind(c.name, 0)) << version;
        EXPECT_NE(std::string::npos, version.find_first_of("0123456789")) << version;
        EXPECT_EQ(1, std::count(version.begin(), version.end(), '\n')) << version;
    }

    // Under a Japanese locale whose character set is EUC-JP the help is in EUC-JP.
    harness::TempDir localeFolder;
    if (!makeLocale(localeFolder.path(), "ja_JP.eucJP", "ja_JP", "EUC-JP") ||
        !harness::haveCommand("iconv")) {
        GTEST_SKIP() << "no ja_JP definitions for localedef here";
    }
    for (const Command& c : commands) {
        SCOPED_TRACE(c.path);
        const std::string env =
            "env -u LC_ALL -u LC_MESSAGES LOCPATH=" + q(localeFolder.path()) + " LANG=ja_JP.eucJP ";
        int status = -1;
        const std::string help = harness::shell(
            env + q(c.path) + " --help </dev/null | iconv -f EUC-JP -t UTF-8", &status);
        EXPECT_EQ(0, status);
        EXPECT_EQ(0u, help.rfind(c.japanese, 0)) << help;
    }
}

TEST(DebianPackage, LintianFindsNothingToSay) {
    for (const char* tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps", "lintian"}) {
        if (!harness::haveCommand(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    // The package is made from a build that links the shared libraries, as
    // Debian wants (the everyday build links zlib, libpng and ncurses in).
    const std::string packageBuild = std::string(BUILD_DIR) + "/package-build";
    // One package build at a time, should another ctest run beside this one.
    harness::TempDir out;
    const std::string steps =
        "cmake -S " + q(SOURCE_DIR) + " -B " + q(packageBuild) +
        " -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOXEN_STATIC_LIBS=OFF -DPLOXEN_TESTS=OFF"
        " >/dev/null && cmake --build " +
        q(packageBuild) + " -j4 && cpack --config " + q(packageBuild + "/CPackConfig.cmake") +
        " -G DEB -B " + q(out.path());
    int status = -1;
    const std::string made = harness::shell(
        "flock " + q(packageBuild + ".lock") + " sh -c " + q(steps) + " 2>&1", &status);
    ASSERT_EQ(0, status) << made;
    std::string deb;
    for (const auto& e : fs::directory_iterator(out.path())) {
        if (e.path().extension() == ".deb") deb = e.path().string();
    }
    ASSERT_FALSE(deb.empty()) << made;

    // Errors, warnings and the hardening notes; what is left are notes about
    // the examples' note file and the unstripped .comment section.
    const std::string report = harness::shell("lintian --info --display-info " + q(deb) + " 2>&1");
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;
        EXPECT_EQ(std::string::npos, line.find("hardening-")) << line;
    }

    const std::string depends = harness::shell("dpkg-deb -f " + q(deb) + " Depends");
    for (const char* package : {"libc6", "libsdl2-2.0-0", "libncursesw6", "libpng16-16"}) {
        EXPECT_NE(std::string::npos, depends.find(package)) << depends;
    }
    const std::string contents = harness::shell("dpkg-deb -c " + q(deb));
    for (const char* file : {"./usr/bin/ploxen-lab", "./usr/share/applications/ploxen.desktop",
                             "./usr/share/icons/hicolor/48x48/apps/ploxen.png",
                             "./usr/share/doc/ploxen/copyright", "./usr/share/ploxen/examples/"}) {
        EXPECT_NE(std::string::npos, contents.find(file)) << file;
    }

    // The package's menu command, unpacked, makes its lab folder and runs mentak there.
    harness::TempDir unpacked;
    harness::shell("dpkg-deb -x " + q(deb) + " " + q(unpacked.path()), &status);
    ASSERT_EQ(0, status);
    const std::string ran = harness::shell(
        "cd / && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME=" + q(unpacked.path()) +
            " MENTAK_DISPLAY=headless MENTAK_KEYS='{ESC}' " +
            q(unpacked.file("usr/bin/ploxen-lab")) + " </dev/null 2>&1",
        &status);
    EXPECT_EQ(0, status) << ran;
    EXPECT_TRUE(fs::is_regular_file(unpacked.file(".local/share/ploxen/lab/KIKAN.DAT"))) << ran;
}

}  // namespace
