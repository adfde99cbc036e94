/*
 * Exercises DOS-style file handling on a POSIX system: masks, folder listings, name positions in
 * paths, shell quoting and the running of commands. Masks, paths and quoting are held in tables of
 * input and expected result, while listings and commands work on real files in a temporary folder.
 * A listing is reduced to its names in the order given, so one comparison covers both content and
 * order. Quoting also makes a round trip through a real shell, and the command tests steer
 * runCommand through COMSPEC, which ScopedEnv puts back afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Harness.h"
#include "platform/host/Dos.h"

using namespace platform;

namespace {

std::vector<std::string> namesOf(const std::vector<DirEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
}

// What /bin/sh makes of a command line.
std::string shellOutput(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    // A text that no caller expects, so a failed start shows up as a failed comparison.
    if (!p) return "<popen failed>";
    char buf[256];
    // Appending by count keeps every byte that was read, zero bytes included; the loop ends when
    // fread delivers nothing more.
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose waits for the shell to end, so files the command made can be checked once this
    // function returns.
    pclose(p);
    return out;
}

// Sets or unsets a variable for the life of a test.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the variable is changed, because setenv and unsetenv may
        // invalidate the pointer that getenv gave. A null value asks for the variable to be unset.
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

  private:
    std::string name_, old_;
    // Tells a variable that was unset from one that was set but empty; old_ is empty in both
    // cases, yet only the second may be set again.
    bool had_ = false;
};

}  // namespace

TEST(Dos, Masks) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    };
    // The extension is what follows the last dot: "kikan.bak.dat" fits "*.dat", "kikan.dat.bak"
    // does not. "*.*" also takes names without a dot, and "*." takes only those. "?" needs exactly
    // one character, so "A?.DAT" refuses both "A.DAT" and "A12.DAT". Letter case is ignored for
    // ASCII only: the bytes C9 and E9 stay different.
    const Case cases[] = {
        {"KIKAN.DAT", "*.*", true},
        {"README", "*.*", true},
        {".", "*.*", true},
        {"..", "*.*", true},
        {"kikan.dat", "*.DAT", true},
        {"KIKAN.DAT", "*.dat", true},
        {"KIKAN.DATA", "*.DAT", false},
        {"KIKAN.CFG", "*.DAT", false},
        {"KIKAN", "*.DAT", false},
        {"kikan.bak.dat", "*.dat", true},
        {"kikan.dat.bak", "*.dat", false},
        {"README", "*.", true},
        {"README.TXT", "*.", false},
        {"A1.DAT", "A?.DAT", true},
        {"A.DAT", "A?.DAT", false},
        {"A12.DAT", "A?.DAT", false},
        {"long-name.dat", "long*.d?t", true},
        {"KIKAN.DAT", "K*N.*", true},
        {"KIKAN.DAT", "K*X.*", false},
        {"anything", "*", true},
        {"a.b", "*", true},
        {"abc", "a*c", true},
        {"abc", "A*C", true},
        {"ab", "a*c", false},
        {"abcbc", "a*bc", true},
        {"KIKAN.DAT", "KIKAN.DAT", true},
        {"KIKAN.DA", "KIKAN.DAT", false},
        {"xKIKAN.DAT", "KIKAN.DAT", false},
        {"\xE3\x81\x82.dat", "?*.dat", true},
        {"\x95\x5C.DAT", "\x95\x5C.dat", true},
        {"\xC9.dat", "\xE9.dat", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchDosMask(c.name, c.mask), c.match) << c.name << " / " << c.mask;
}

TEST(Dos, ListingOrderHiddenNamesAndFlags) {
    harness::TempDir dir;
    // The names are chosen for byte order: capitals sort before small letters, and the UTF-8 name,
    // starting with E3, comes last. Names with a leading dot are left out, apart from "." and
    // "..".
    for (const char* name : {"b.dat", "A.DAT", ".hidden.dat", "z", "B.CFG", "\xE3\x81\x82.dat"})
        harness::writeFile(dir.file(name), "x");
    ASSERT_EQ(mkdir(dir.file("sub.dat").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file(".git").c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir.file("B.CFG").c_str(), 0444), 0);
    // A relative link target is resolved from the folder that holds the link, so "link" reaches
    // the writable b.dat and "dangling" reaches nothing.
    ASSERT_EQ(symlink("b.dat", dir.file("link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", dir.file("dangling").c_str()), 0);

    std::vector<DirEntry> all;
    ASSERT_TRUE(searchDirectory(dir.path(), "*.*", all, 512));
    EXPECT_EQ(namesOf(all),
              (std::vector<std::string>{".", "..", "A.DAT", "B.CFG", "b.dat", "dangling", "link",
                                        "sub.dat", "z", "\xE3\x81\x82.dat"}));
    for (const auto& e : all) {
        const bool dirExpected = e.name == "." || e.name == ".." || e.name == "sub.dat";
        EXPECT_EQ(e.directory, dirExpected) << e.name;
        // The link takes its flag from its target and is writable; a link without a target is
        // still listed, but counts as read-only.
        const bool readOnlyExpected = e.name == "B.CFG" || e.name == "dangling";
        EXPECT_EQ(e.readOnly, readOnlyExpected) << e.name;
    }

    std::vector<DirEntry> data;
    ASSERT_TRUE(searchDirectory(dir.path(), "*.DAT", data, 512));
    // The mask applies to folders as well: sub.dat stays, while "." and ".." drop out because they
    // do not end in ".DAT".
    EXPECT_EQ(namesOf(data),
              (std::vector<std::string>{"A.DAT", "b.dat", "sub.dat", "\xE3\x81\x82.dat"}));

    std::vector<DirEntry> few;
    ASSERT_TRUE(searchDirectory(dir.path(), "*.*", few, 3));
    EXPECT_EQ(namesOf(few), (std::vector<std::string>{".", "..", "A.DAT"}));
    // The vector still holds three names here, so this also shows that a search replaces earlier
    // results; a limit of 0 counts as success with nothing listed.
    ASSERT_TRUE(searchDirectory(dir.path(), "*.*", few, 0));
    EXPECT_TRUE(few.empty());
}

// A folder larger than the listing: the listed names are the least in byte
// order, whatever order the folder gives them in, the mask applied first.
TEST(Dos, ALargeFolderListsItsLeastNames) {
    harness::TempDir dir;
    std::vector<std::string> names;
    // 7919 and 1500 share no factor, so n takes each value from 0 to 1499 once: 0, 419, 838 and so
    // on. The 500 multiples of 3 become .TXT and the other 1000 .DAT. Four digits with leading
    // zeros make byte order equal to number order.
    for (int i = 0; i < 1500; ++i) {
        // Written in a scrambled order, every third one not matching the mask.
        const int n = (i * 7919) % 1500;
        char name[32];
        std::snprintf(name, sizeof name, n % 3 == 0 ? "F%04d.TXT" : "F%04d.DAT", n);
        harness::writeFile(dir.file(name), "");
        if (n % 3 != 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    // With 1000 matching names, the limits give 512, 1 and 1000 entries: a cut, the smallest cut
    // and no cut at all.
    for (const size_t limit : {size_t{512}, size_t{1}, size_t{2000}}) {
        SCOPED_TRACE(limit);
        std::vector<DirEntry> listed;
        ASSERT_TRUE(searchDirectory(dir.path(), "*.DAT", listed, limit));
        const size_t count = std::min(limit, names.size());
        EXPECT_EQ(namesOf(listed), std::vector<std::string>(names.begin(), names.begin() + count));
    }
    // "." and ".." come first and count in the limit.
    std::vector<DirEntry> all;
    ASSERT_TRUE(searchDirectory(dir.path(), "*.*", all, 4));
    EXPECT_EQ(namesOf(all), (std::vector<std::string>{".", "..", "F0000.TXT", "F0001.DAT"}));
}

TEST(Dos, ListingTheCurrentFolderAndMissingOnes) {
    harness::TempDir dir;
    harness::writeFile(dir.file("only.txt"), "");
    // The current folder belongs to the whole process, so it is kept here and restored below. The
    // checks in between are EXPECT, which carry on after a failure, so the way back is still
    // reached.
    const std::string before = currentDirectory();
    ASSERT_TRUE(changeDirectory(dir.path()));
    EXPECT_EQ(currentDirectory(), dir.path());
    std::vector<DirEntry> here;
    EXPECT_TRUE(searchDirectory("", "*.txt", here, 10));
    EXPECT_EQ(namesOf(here), std::vector<std::string>{"only.txt"});
    ASSERT_TRUE(changeDirectory(before));

    // The stale entry shows that a failed search empties the vector instead of leaving old names
    // in it.
    std::vector<DirEntry> none = {DirEntry{"stale"}};
    EXPECT_FALSE(searchDirectory(dir.file("missing"), "*.*", none, 10));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(searchDirectory(dir.file("only.txt"), "*.*", none, 10));
    EXPECT_FALSE(changeDirectory(dir.file("missing")));
}

TEST(Dos, ProgramPath) {
    const std::string path = programPath();
    // Ties the test to the name of its executable: a renamed build target needs the new name here.
    EXPECT_EQ(path.substr(pathNameStart(path)), "platform_dos_test");
    EXPECT_EQ(path[0], '/');
}

TEST(Dos, NameStart) {
    struct Case {
        std::string path;
        size_t start;
    };
    // The result is an index into the path, one past the last separator, with "/" and "\" both
    // counting. "/home/lab/" has ten bytes, so the name starts at 10; "dir/" gives 4, the length
    // of the path, for a name without characters. In the two-byte names 5C may be a trail byte: 95
    // 5C 5C holds one character and then a separator, hence 3.
    const Case cases[] = {
        {"", 0},
        {"KIKAN.DAT", 0},
        {"/home/lab/KIKAN.DAT", 10},
        {"data\\KIKAN.DAT", 5},
        {"a/b\\c", 4},
        {"dir/", 4},
        {"\x95\x5C.DAT", 0},  // 表: its trail byte is "\"
        {"\x95\x5C\\x.DAT", 3},
        {"d/\x83\x5C\x83\x74\x83\x67", 2},  // ソフト
        {"a\\\x95", 2},                     // a lead byte at the end stands alone
    };
    for (const auto& c : cases) EXPECT_EQ(pathNameStart(c.path), c.start) << c.path;
}

TEST(Dos, ShellQuoting) {
    struct Case {
        std::string name;
        std::string quoted;
    };
    // Names made only of harmless characters stay bare. Others go into single quotes, where the
    // shell interprets nothing; a single quote in the name closes the quotes, is written as \' and
    // opens them again.
    const Case cases[] = {
        {"KIKAN.DAT", "KIKAN.DAT"},
        {"../data/k_1+2,3-4.dat", "../data/k_1+2,3-4.dat"},
        {"", "''"},
        {"my file.dat", "'my file.dat'"},
        {"it's", "'it'\\''s'"},
        {"a;rm -rf x", "'a;rm -rf x'"},
        {"$(touch pwned)", "'$(touch pwned)'"},
        {"`id`", "'`id`'"},
        {"a\nb", "'a\nb'"},
        {"*.dat", "'*.dat'"},
        {"~user", "'~user'"},
        {"\xE3\x81\x82.dat", "'\xE3\x81\x82.dat'"},
    };
    for (const auto& c : cases) EXPECT_EQ(shellQuote(c.name), c.quoted) << c.name;

    harness::TempDir dir;
    const std::string names[] = {"my file.dat",
                                 "it's",
                                 "a;b",
                                 "$(touch pwned)",
                                 "`touch pwned`",
                                 "a\nb",
                                 "\\n\\t",
                                 "*",
                                 "'",
                                 "''",
                                 "-n",
                                 "\"q\"",
                                 "$HOME",
                                 "\xE3\x81\x82 \x95\x5C\xFF",
                                 "a&&b|c>d<e",
                                 ""};
    for (const auto& name : names) {
        // The bar marks where each argument ends: unquoted, "my file.dat" would print
        // "my|file.dat|", as printf repeats its format for each further argument. It also keeps a
        // line end at the end of a name visible.
        const std::string command =
            "cd " + shellQuote(dir.path()) + " && printf '%s|' " + shellQuote(name);
        EXPECT_EQ(shellOutput(command), name + "|") << name;
    }
    // The shell had changed into this folder, so a touch that escaped its quotes would have left
    // its file here.
    EXPECT_FALSE(harness::fileExists(dir.file("pwned")));
}

TEST(Dos, RunningCommands) {
    harness::TempDir dir;
    {
        ScopedEnv comspec("COMSPEC", "");
        EXPECT_TRUE(runCommand("echo ran > " + shellQuote(dir.file("out"))));
        EXPECT_EQ(harness::readFile(dir.file("out")), "ran\n");
        // The interpreter started; what the command does is its own affair.
        EXPECT_TRUE(runCommand("exit 7"));
    }
    {
        // A stand-in interpreter that records its arguments.
        const std::string interpreter = dir.file("interp");
        // The brackets show where one argument ends: the command line must arrive whole after /C,
        // as [vz.com KIKAN.DAT] and not as [vz.com][KIKAN.DAT].
        harness::writeFile(interpreter, "#!/bin/sh\nfor a; do printf '[%s]' \"$a\"; done > " +
                                            shellQuote(dir.file("args")) + "\n");
        ASSERT_EQ(chmod(interpreter.c_str(), 0755), 0);
        ScopedEnv comspec("COMSPEC", interpreter.c_str());
        EXPECT_TRUE(runCommand("vz.com KIKAN.DAT"));
        EXPECT_EQ(harness::readFile(dir.file("args")), "[/C][vz.com KIKAN.DAT]");
    }
    {
        // The temporary string lives until the end of this statement, which is enough because
        // setenv copies the value.
        ScopedEnv comspec("COMSPEC", dir.file("no-such-interpreter").c_str());
        EXPECT_FALSE(runCommand("true"));
    }
    {
        harness::writeFile(dir.file("not-executable"), "#!/bin/sh\n");
        // The file exists but has no execute permission, so starting it fails. "true" would
        // succeed in a working shell, so the false result comes from the start and not from the
        // command.
        ScopedEnv comspec("COMSPEC", dir.file("not-executable").c_str());
        EXPECT_FALSE(runCommand("true"));
    }
}
