// What a start finds beside its files through one reading of each folder:
// every file sees its own recovery files and interrupted saves and no other
// file's, a file named through a link is looked for in both folders, and a
// folder or a name the reading was not made for is read when asked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "data/FileRewrite.h"
#include "data/FolderNames.h"
#include "data/RecoveryFile.h"

namespace {

using namespace ploxen;

FolderNames LeftBeside(const std::vector<std::pair<std::string, const char*>>& files) {
    std::vector<FolderNames::Wanted> wanted;
    for (const auto& [name, backupExtension] : files) {
        WantRecoveryFiles(name, wanted);
        WantLeftBeside(name.c_str(), backupExtension, wanted);
    }
    return FolderNames(wanted);
}

TEST(FolderNames, OneReadingServesEveryFileOfTheStart) {
    harness::TempDir dir;
    harness::TempDir other;  // where b.dat, a link, leads
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    const std::string data = dir.file("a.dat");
    const std::string settings = dir.file("a.cfg");
    const std::string linked = dir.file("sub/b.dat");
    const std::string real = other.file("r.dat");
    for (const std::string& name : {data, settings, real}) harness::writeFile(name, "1,1\r\n");
    ASSERT_EQ(symlink(real.c_str(), linked.c_str()), 0);
    harness::writeFile(data + ".save", "x");
    harness::writeFile(settings + ".save.2", "x");
    harness::writeFile(linked + ".save.1", "x");  // beside the link, where a recovery goes
    harness::writeFile(data + ".~ploxen-inplace-Ab12Cd", "");
    harness::writeFile(real + ".~ploxen-inplace-Ef34Gh", "");  // beside the file the link names
    harness::writeFile(dir.file("a.dat2.save"), "x");          // another file's, of a longer name
    harness::writeFile(dir.file("a.dat2.~ploxen-inplace-Ij56Kl"), "");

    const FolderNames beside = LeftBeside({{data, ".bak"}, {settings, ".org"}, {linked, ".bak"}});
    struct Case {
        std::string name;
        const char* backupExtension;
        std::vector<std::string> recoveries;
        bool interrupted;
    };
    const Case cases[] = {
        {data, ".bak", {data + ".save"}, true},
        {settings, ".org", {settings + ".save.2"}, false},
        {linked, ".bak", {linked + ".save.1"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindRecoveryFiles(c.name, beside), c.recoveries);
        EXPECT_EQ(FindInterruptedRewrite(c.name.c_str(), c.backupExtension, beside).found,
                  c.interrupted);
    }
}

TEST(FolderNames, WhatTheReadingWasNotMadeForIsReadWhenAsked) {
    harness::TempDir dir;
    harness::TempDir other;
    for (const char* name : {"xa1", "xb1", "z1"}) harness::writeFile(dir.file(name), "");
    harness::writeFile(other.file("y1"), "");
    const FolderNames names({{dir.path(), "x"}});
    EXPECT_EQ(names.Beginning(dir.path(), "xa"), std::vector<std::string>{dir.file("xa1")});
    EXPECT_EQ(names.Beginning(dir.path(), "z"), std::vector<std::string>{dir.file("z1")});
    EXPECT_EQ(names.Beginning(other.path(), "y"), std::vector<std::string>{other.file("y1")});
    EXPECT_TRUE(FolderNames({{dir.file("none"), "x"}}).Beginning(dir.file("none"), "x").empty());
}

}  // namespace
