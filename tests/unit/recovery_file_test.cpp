// Recovery files: each modified file's contents as a save writes them, in a
// new file beside it that takes no name already there; nothing when nothing
// is modified, nothing left when the writing fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "data/FileSet.h"
#include "data/RecoveryFile.h"
#include "file_test_support.h"
#include "shell/FileScreens.h"

namespace {

namespace fs = std::filesystem;
using filetest::CrLf;

// Bare names in a set, since directory_iterator gives them in no particular order.
std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
    return names;
}

// a.dat and a.cfg, loaded into slot 0.
struct Loaded {
    // Declared first because the two paths below are built from it, and so destroyed last, after
    // the state.
    harness::TempDir dir;
    std::string data = dir.file("a.dat");
    std::string settings = dir.file("a.cfg");
    filetest::TestProgram state;
    Loaded() {
        // Comment lines stand before and between the pairs, so a recovery that wrote only the
        // values would differ from a save.
        harness::writeFile(data, CrLf({"* measured", "1 , 10", "* between", "2 , 20", "3 , 30"}));
        harness::writeFile(settings, CrLf({"* plot", "sx=40", "gtitle=Kikan", "d_format=8.4"}));
        // WriteRecoveryFiles is handed only the file set, so both names have to stand in the slot.
        std::snprintf(state.files.slots[0].dataFileName, kNameSize, "%s", data.c_str());
        std::snprintf(state.files.slots[0].settingsFileName, kNameSize, "%s", settings.c_str());
        LoadDataFile(state, data.c_str(), 0);
        LoadSettingsFile(state, settings.c_str(), 0);
    }
};

// Each case edits one of the two files, writes the recovery, checks that the folder gained that
// one file, and only then saves for real to compare the two byte by byte.
TEST(RecoveryFile, HoldsWhatASaveWritesAndTouchesNothingElse) {
    struct Case {
        const char* what;
        std::function<void(FileSlot&)> edit;
        bool settings;
    };
    const Case cases[] = {
        {"a pair changed",
         [](FileSlot& s) {
             // The value, the mark on its line and the modified flag go together: the mark has the
             // line written anew from the table, the flag makes the file one that needs a
             // recovery.
             s.table.x[1] = 2.5;
             MarkLineChanged(s.table.pointLine[1]);
             s.dataModified = 1;
         },
         false},
        {"a pair added",
         [](FileSlot& s) {
             // The fourth pair goes to index 3 and the count follows. It has no line in the file,
             // so there is no line to mark.
             s.table.x[3] = s.table.y[3] = 4;
             s.table.count = 4;
             s.dataModified = 1;
         },
         false},
        {"a key changed and one the file lacks",
         [](FileSlot& s) {
             // a.cfg has a line for sx, which is replaced, but none for gmark, which has to be
             // added.
             s.settings.sx = 64;
             MarkLineChanged(s.settings.keyLine[KeySx]);
             s.settings.gmark = 3;
             MarkLineChanged(s.settings.keyLine[KeyGmark]);
             s.settingsModified = 1;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l;
        const std::string file = c.settings ? l.settings : l.data;
        const std::string before = harness::readFile(file);
        c.edit(l.state.files.slots[0]);
        const auto outcomes = WriteRecoveryFiles(l.state.files);
        // One outcome, because the other file of the slot is not modified.
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].error, 0);
        EXPECT_EQ(outcomes[0].fileName, file);
        ASSERT_EQ(outcomes[0].recoveryName, file + ".save");
        EXPECT_EQ(harness::readFile(file), before) << "the file itself is untouched";
        EXPECT_EQ(
            Listing(l.dir.path()),
            (std::set<std::string>{"a.dat", "a.cfg", fs::path(file).filename().string() + ".save"}))
            << "no backup, nothing else";
        struct stat st {};
        ASSERT_EQ(stat(outcomes[0].recoveryName.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "the user's data, for the user alone";
        // The oracle: the save itself.
        platform::setKeyScript("x");
        // The save comes last because it rewrites the file and makes a backup, which would upset
        // the checks above.
        if (c.settings) {
            SaveSettingsFile(l.state, file.c_str(), 0);
        } else {
            SaveDataFile(l.state, file.c_str(), 0);
        }
        EXPECT_EQ(harness::readFile(outcomes[0].recoveryName), harness::readFile(file));
    }
}

// Both files are loaded and named, so only the modified flags hold the recovery back.
TEST(RecoveryFile, NothingModifiedWritesNothing) {
    Loaded l;
    EXPECT_TRUE(WriteRecoveryFiles(l.state.files).empty());
    EXPECT_EQ(Listing(l.dir.path()), (std::set<std::string>{"a.dat", "a.cfg"}));
}

TEST(RecoveryFile, TakenNamesAreSkippedAndPlantedLinksNeverFollowed) {
    Loaded l;
    harness::TempDir elsewhere;
    harness::writeFile(l.data + ".save", "earlier\r\n");
    // The link's target does not exist. A check that follows links would take .save.1 for free,
    // and writing there would create "planted" in the other folder.
    ASSERT_EQ(symlink(elsewhere.file("planted").c_str(), (l.data + ".save.1").c_str()), 0);
    // The flag alone is set, with no pair edited; that is enough for a recovery.
    l.state.files.slots[0].dataModified = 1;
    const auto outcomes = WriteRecoveryFiles(l.state.files);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].recoveryName, l.data + ".save.2");
    EXPECT_EQ(harness::readFile(l.data + ".save"), "earlier\r\n");
    EXPECT_FALSE(fs::exists(elsewhere.file("planted")));
    // The next start finds the regular files only, in the order of their numbers.
    EXPECT_EQ(FindRecoveryFiles(l.data),
              (std::vector<std::string>{l.data + ".save", l.data + ".save.2"}));
    EXPECT_TRUE(FindRecoveryFiles(l.settings).empty());
}

TEST(RecoveryFile, TheNextStartFindsEveryNumberedNameAndOnlyThose) {
    harness::TempDir dir;
    const std::string data = dir.file("a.dat");
    harness::writeFile(data, "1 , 10\r\n");
    // Names a recovery may have, with gaps between them, and names that only
    // look like them: another file's, a leading zero, past .99, a folder.
    for (const char* taken : {".save.1", ".save.7", ".save.99"})
        harness::writeFile(data + taken, "x\r\n");
    // Each breaks the pattern in one way: a leading zero, three digits, no digits, a letter after
    // the digit, and two other endings.
    for (const char* other : {".save.07", ".save.100", ".save.", ".save.1x", ".saved", ".sav"})
        harness::writeFile(data + other, "x\r\n");
    harness::writeFile(dir.file("b.dat.save"), "x\r\n");
    // The number is valid, but a folder is no recovery file, so .save.3 must be missing from the
    // result.
    ASSERT_EQ(mkdir((data + ".save.3").c_str(), 0700), 0);
    EXPECT_EQ(FindRecoveryFiles(data), (std::vector<std::string>{data + ".save.1", data + ".save.7",
                                                                 data + ".save.99"}));
    // The plain .save, although made last, comes before the numbered ones.
    harness::writeFile(data + ".save", "x\r\n");
    EXPECT_EQ(FindRecoveryFiles(data).front(), data + ".save");
    EXPECT_TRUE(FindRecoveryFiles(dir.file("c.dat")).empty());
}

TEST(RecoveryFile, AFileGoneSinceTheLoadLeavesItsPairs) {
    Loaded l;
    l.state.files.slots[0].dataModified = 1;
    // With the file gone its comment lines cannot be copied, so only the pairs remain, each
    // written in the format 8.4: 10 becomes " 10.0000", eight wide with four decimals.
    ASSERT_EQ(unlink(l.data.c_str()), 0);
    const auto outcomes = WriteRecoveryFiles(l.state.files);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].error, 0);
    EXPECT_EQ(harness::readFile(outcomes[0].recoveryName),
              CrLf({"  1.0000 ,  10.0000", "  2.0000 ,  20.0000", "  3.0000 ,  30.0000"}));
}

TEST(RecoveryFile, AWriteThatFailsLeavesNoHalfFileAndSaysWhy) {
    Loaded l;
    l.state.files.slots[0].dataModified = 1;
    // A file-size limit below the file: the write fails with EFBIG.
    const filetest::ChildEnd end = filetest::RunInChild(
        l.dir,
        [&] {
            const auto outcomes = WriteRecoveryFiles(l.state.files);
            // The child reports through its exit status, as a failed expectation there would not
            // reach this process. _exit also runs no destructors, so the child does not remove the
            // folder the parent still has to look at.
            _exit(outcomes.size() == 1 && outcomes[0].error == EFBIG &&
                          outcomes[0].recoveryName.empty()
                      ? 0
                      : 1);
        },
        [] {
            // SIGXFSZ would end the child by default. Once it is ignored, a write beyond the limit
            // returns EFBIG instead.
            signal(SIGXFSZ, SIG_IGN);
            // Ten bytes is less than the first comment line of a.dat with its line end. The limit
            // is set in the child, so the test process can go on writing files.
            const rlimit limit{10, 10};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_FALSE(fs::exists(l.data + ".save")) << "half a recovery would pass for all of it";
}

}  // namespace
