// A save keeps the file the user made: through a symbolic link, with its
// hard links, owner, group, mode, ACL and extended attributes; a file its
// owner may not write stays as it is; a file another program changed since
// the load is overwritten only when the user says so; a load that cannot
// read its file ends the program instead of passing for an empty file; pairs
// on any line keep their lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "data/DataFile.h"
#include "data/FileSet.h"
#include "data/FormatReal.h"
#include "data/SettingsFile.h"
#include "file_test_support.h"
#include "shell/FileScreens.h"

using namespace ploxen;

namespace {

using filetest::Cp932;
using filetest::CrLf;

// The first pair's x becomes 7, so its line is written anew in the format 8.4. The second pair is
// untouched and keeps its text "2 , 4", which shows that a save does not reformat the whole file.
const std::string kData = "* pairs\r\n1 , 1\r\n2 , 4\r\n";
const std::string kDataSaved = "* pairs\r\n  7.0000 ,   1.0000\r\n2 , 4\r\n";
// As with the data, only the line of the changed key differs; the comment and sy stay as they are.
const std::string kSettings = "* settings\r\nsx=1\r\nsy=2\r\n";
const std::string kSettingsSaved = "* settings\r\nsx=7\r\nsy=2\r\n";

// One kind of file: how it is loaded, edited and saved in slot 0.
struct Kind {
    // Also compared with "data" in the tests below to choose the expected message and modified
    // flag, so the text matters.
    const char* what;
    const char* name;    // in the folder
    // The name with its ending replaced: a.dat gives a.bak, a.cfg gives a.org.
    const char* backup;  // beside it
    // The file as it is written first, and as it must read after load, edit and save.
    std::string before, after;
    std::function<void(ProgramState&, const char*)> load;
    std::function<void(ProgramState&)> edit;
    std::function<void(ProgramState&, const char*)> save;
};

// The data kind has to stay first, since the tests that concern data files only use kKinds[0].
const Kind kKinds[] = {
    {"data", "a.dat", "a.bak", kData, kDataSaved,
     [](ProgramState& state, const char* n) {
         // No settings file is loaded with the data, so the format is set by hand.
         // DeriveValueFormat has to follow each change of d_format, as the changed pair is written
         // with what it derives.
         LoadDataFile(state, n, 0);
         state.files.slots[0].settings.d_format = 8.4;
         DeriveValueFormat(state.files.slots[0].settings);
     },
     [](ProgramState& state) {
         DataTable& t = state.files.slots[0].table;
         t.x[0] = 7;
         // Without the mark the save would copy the pair's old line and the 7 would not reach the
         // file.
         MarkLineChanged(t.pointLine[0]);
         state.files.slots[0].dataModified = 1;
     },
     [](ProgramState& state, const char* n) { SaveDataFile(state, n, 0); }},
    {"settings", "a.cfg", "a.org", kSettings, kSettingsSaved,
     [](ProgramState& state, const char* n) { LoadSettingsFile(state, n, 0); },
     [](ProgramState& state) {
         // Value, line mark and modified flag again, here for the key sx.
         state.files.slots[0].settings.sx = 7;
         MarkLineChanged(state.files.slots[0].settings.keyLine[KeySx]);
         state.files.slots[0].settingsModified = 1;
     },
     [](ProgramState& state, const char* n) { SaveSettingsFile(state, n, 0); }},
};

// Slot 0 of a fresh state saves its settings under this name.
void NameSettingsFile(ProgramState& state, const std::string& settingsName) {
    // strncpy writes no terminator when the name fills the space, so the last byte has to be zero
    // already, as the function is meant for a fresh state.
    std::strncpy(state.files.slots[0].settingsFileName, settingsName.c_str(), kNameSize - 1);
}

// Loads, edits and saves the file under `name` with one key for the confirmation.
void EditAndSave(ProgramState& state, const Kind& k, const std::string& name,
                 const std::string& keys = "x") {
    NameSettingsFile(state, name);
    // The order matters: the load fills the table or the settings that the edit changes, and the
    // keys must be waiting before the save asks for one.
    k.load(state, name.c_str());
    k.edit(state);
    platform::setKeyScript(keys);
    k.save(state, name.c_str());
}

// Describes a link itself, not its target. When nothing is there the expectation fails but the
// test goes on with a zeroed struct.
struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Uses ls -A, which shows dot files too, so a hidden temporary file would be noticed. The names
// come sorted, so callers can compare with a fixed list.
std::vector<std::string> Listing(const std::string& folder) {
    const std::string out = harness::shell("ls -A " + harness::shellQuoted(folder));
    std::vector<std::string> names;
    std::size_t from = 0;
    // Each name ends in a line feed: "a.dat\nreal\n" gives "a.dat" from 0 to 5 and "real" from 6
    // to 10, and the search from 11 finds no more.
    for (std::size_t nl; (nl = out.find('\n', from)) != std::string::npos; from = nl + 1) {
        names.push_back(out.substr(from, nl - from));
    }
    return names;
}

TEST(SaveKeeps, ASymbolicLinkStaysAndItsFileGetsTheEdit) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.what);
        harness::TempDir dir;
        ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
        harness::writeFile(dir.file("real/target.x"), k.before);
        // The target is given relative to the folder of the link, so the save has to resolve it
        // from there and not from the working folder.
        ASSERT_EQ(symlink("real/target.x", dir.file(k.name).c_str()), 0);
        filetest::TestProgram state;
        EditAndSave(state, k, dir.file(k.name));
        EXPECT_TRUE(S_ISLNK(StatOf(dir.file(k.name)).st_mode)) << "the link was replaced";
        EXPECT_EQ(harness::readFile(dir.file("real/target.x")), k.after);
        // Skips the "a." of the backup name and keeps its ending, so a.bak gives target.bak and
        // a.org gives target.org: the backup is named after the real file, not after the link.
        const std::string backup = std::string("target.") + (k.backup + 2);
        EXPECT_EQ(harness::readFile(dir.file("real/" + backup)), k.before) << "backup beside it";
        // The exact listings show that no backup was put beside the link and no temporary file was
        // left in either folder.
        EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{k.name, "real"}));
        EXPECT_EQ(Listing(dir.file("real")), (std::vector<std::string>{backup, "target.x"}));
    }
}

TEST(SaveKeeps, HardLinksOwnerGroupModeAclAndAttributes) {
    // A POSIX ACL as the kernel stores it: user::rw- user:4321:rw- group::r--
    // mask::rw- other::r--.
    const unsigned char acl[] = {2,    0,    0,    0,    1,    0,    6,    0,    0xff, 0xff, 0xff,
                                 0xff, 2,    0,    6,    0,    0xe1, 0x10, 0,    0,    4,    0,
                                 4,    0,    0xff, 0xff, 0xff, 0xff, 0x10, 0,    6,    0,    0xff,
                                 0xff, 0xff, 0xff, 0x20, 0,    4,    0,    0xff, 0xff, 0xff, 0xff};
    // The length is given because the bytes contain zeros; a string made from the pointer alone
    // would end at the first one.
    const std::string aclValue(reinterpret_cast<const char*>(acl), sizeof acl);
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        // Gets the file's status from before the save, to compare with the status after it.
        std::function<void(const std::string&, const struct stat&)> check;
    };
    const Case cases[] = {
        {"a hard link",
         [](const std::string& p) { ASSERT_EQ(link(p.c_str(), (p + ".other").c_str()), 0); },
         [](const std::string& p, const struct stat& was) {
             const struct stat now = StatOf(p);
             // The same inode, two links and equal contents under both names together show that
             // the file was written in place.
             EXPECT_EQ(now.st_ino, was.st_ino) << "the link was split";
             EXPECT_EQ(now.st_nlink, 2u);
             EXPECT_EQ(harness::readFile(p + ".other"), harness::readFile(p));
         }},
        {"owner, group and mode",
         [](const std::string& p) {
             // Only root may give a file away. Other users run the case with their own ids, and
             // the mode is still tested.
             if (geteuid() == 0) {
                 ASSERT_EQ(chown(p.c_str(), 4321, 8765), 0);
             }
             ASSERT_EQ(chmod(p.c_str(), 0640), 0);
         },
         [](const std::string& p, const struct stat& was) {
             const struct stat now = StatOf(p);
             EXPECT_EQ(now.st_uid, was.st_uid);
             EXPECT_EQ(now.st_gid, was.st_gid);
             EXPECT_EQ(now.st_mode, was.st_mode);
         }},
        {"an ACL and an extended attribute",
         [&](const std::string& p) {
             ASSERT_EQ(setxattr(p.c_str(), "user.ploxen", "kept", 4, 0), 0);
             ASSERT_EQ(setxattr(p.c_str(), "system.posix_acl_access", aclValue.data(),
                                aclValue.size(), 0),
                       0);
         },
         [&](const std::string& p, const struct stat& was) {
             char value[256];
             const ssize_t n = getxattr(p.c_str(), "user.ploxen", value, sizeof value);
             // getxattr returns -1 when it fails; that is turned into length 0, so a lost
             // attribute shows as an empty string that does not match.
             EXPECT_EQ(std::string(value, n > 0 ? n : 0), "kept");
             const ssize_t a = getxattr(p.c_str(), "system.posix_acl_access", value, sizeof value);
             EXPECT_EQ(std::string(value, a > 0 ? a : 0), aclValue) << "the ACL";
             // On a file with an ACL the group bits of the mode are the mask, here rw-, while the
             // owning group has only r--. Both the list and the mode therefore have to be
             // compared.
             EXPECT_EQ(StatOf(p).st_mode, was.st_mode) << "the mask kept the group bits";
         }},
    };
    for (const Kind& k : kKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k.what) + ": " + c.what);
            harness::TempDir dir;
            const std::string path = dir.file(k.name);
            harness::writeFile(path, k.before);
            c.make(path);
            // An ASSERT inside a lambda leaves only the lambda, so a failed preparation has to be
            // noticed here before the save is tried.
            if (HasFatalFailure()) continue;
            // Taken after the preparation and before the save, so that it holds the owner, mode
            // and link count to be kept.
            const struct stat was = StatOf(path);
            filetest::TestProgram state;
            EditAndSave(state, k, path);
            EXPECT_EQ(harness::readFile(path), k.after);
            EXPECT_EQ(harness::readFile(dir.file(k.backup)), k.before);
            c.check(path, was);
        }
    }
}

// A user who does not own the file saves it in a sticky folder (as /tmp
// is): a new file could not get the owner back, so the file is rewritten in
// place and keeps its owner; the backup is the user's own.
TEST(SaveKeeps, AnotherUsersFileInAStickyFolderIsRewrittenInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make another user's file";
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.what);
        harness::TempDir dir;
        // In a sticky folder only the owner of a file, the owner of the folder or root may rename
        // or remove it, so the child cannot replace the file. It may still create one, which the
        // backup needs.
        ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
        const std::string path = dir.file(k.name);
        harness::writeFile(path, k.before);
        // Everyone may write the file itself, which is what makes rewriting it in place possible.
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        const struct stat was = StatOf(path);
        const filetest::ChildEnd end = filetest::RunInChild(
            dir,
            [&] {
                filetest::TestProgram state;
                EditAndSave(state, k, path);
            },
            [] {
                // The group goes first: after setuid the process is no longer root and could not
                // change it. Status 99 tells a failed change of user from a failed save.
                if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
            });
        EXPECT_EQ(end.status, 0) << end.err;
        EXPECT_EQ(harness::readFile(path), k.after);
        // The same inode means the file was rewritten and not replaced.
        EXPECT_EQ(StatOf(path).st_ino, was.st_ino);
        EXPECT_EQ(StatOf(path).st_uid, 0u) << "the owner";
        EXPECT_EQ(harness::readFile(dir.file(k.backup)), k.before);
        // The child created the backup, so it belongs to the child's user.
        EXPECT_EQ(StatOf(dir.file(k.backup)).st_uid, 65534u);
    }
}

TEST(SaveKeeps, AFileItsOwnerMayNotWriteIsNotOverwritten) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.what);
        harness::TempDir dir;
        const std::string path = dir.file(k.name);
        harness::writeFile(path, k.before);
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        // The refused save ends the program with status 1, so it runs in a child process. The
        // child keeps the user of the test; when that is root, a plain write would succeed, so the
        // refusal must come from the mode and not from a failed open.
        const filetest::ChildEnd end = filetest::RunInChild(dir, [&] {
            filetest::TestProgram state;
            NameSettingsFile(state, path);
            k.load(state, path.c_str());
            k.edit(state);
            k.save(state, path.c_str());
        });
        EXPECT_EQ(end.status, 1);
        EXPECT_NE(end.err.find(std::string(k.what) == "data" ? "データをファイルに書き込めません"
                                                             : "設定をファイルに書き込めません"),
                  std::string::npos)
            << end.err;
        // The message that the file was saved must not appear on the way to the error.
        EXPECT_EQ(end.err.find("保存しました"), std::string::npos);
        EXPECT_EQ(harness::readFile(path), k.before);
        EXPECT_EQ(StatOf(path).st_mode & 07777, 0444u);
        // No backup either, so the refusal leaves the folder without a new a.bak or a.org.
        EXPECT_FALSE(harness::fileExists(dir.file(k.backup)));
    }
}

// Every kind of file meets every kind of change with both answers, each time with a new folder and
// a new state.
TEST(SaveKeeps, AFileChangedOnDiskIsOverwrittenOnlyWhenTheUserSaysSo) {
    struct Change {
        const char* what;
        std::function<void(const std::string&, const std::string&)> make;
    };
    const Change changes[] = {
        {"a line appended",
         [](const std::string& p, const std::string& was) {
             // The file gets longer, so its size alone gives the change away.
             harness::writeFile(p, was + "3 , 9\r\n");
         }},
        {"a line edited, same size, a later time",
         [](const std::string& p, const std::string& was) {
             std::string text = was;
             // The third byte from the end is the last digit before the line end: the 4 of "2 , 4"
             // or the 2 of "sy=2". It becomes 9, or 8 if it was 9, so the text always differs
             // while the size stays the same.
             text[text.size() - 3] = text[text.size() - 3] == '9' ? '8' : '9';
             harness::writeFile(p, text);
             // The access time is left alone and the modification time is put five seconds ahead.
             // A write so soon after the load might otherwise get the same time stamp and, at
             // equal size, look unchanged.
             const timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 5, 0}};
             utimensat(AT_FDCWD, p.c_str(), later, 0);
         }},
        {"replaced by another file (an editor's save)",
         [](const std::string& p, const std::string& was) {
             harness::writeFile(p + ".new", was + "* more\r\n");
             // The rename puts another inode under the name, which is how many editors save.
             rename((p + ".new").c_str(), p.c_str());
         }},
    };
    for (const Kind& k : kKinds) {
        for (const Change& c : changes) {
            for (const char answer : {'n', 'y'}) {
                SCOPED_TRACE(std::string(k.what) + ": " + c.what + ", answer " + answer);
                harness::TempDir dir;
                const std::string path = dir.file(k.name);
                harness::writeFile(path, k.before);
                filetest::TestProgram state;
                NameSettingsFile(state, path);
                k.load(state, path.c_str());
                k.edit(state);
                // The change has to fall between the load and the save, as the save compares the
                // file with what was loaded.
                c.make(path, k.before);
                const std::string changed = harness::readFile(path);
                platform::setSnapshotFolder(dir.path());
                // The script takes a picture of the question, answers it, and takes another of the
                // screen that follows.
                platform::setKeyScript(std::string("{SNAP:ask}") + answer + "{SNAP:next}x");
                k.save(state, path.c_str());
                const harness::Snapshot ask = harness::readSnapshot(dir.path(), "ask");
                ASSERT_TRUE(ask.ok);
                const std::string message =
                    std::string(k.what) == "data"
                        ? "データファイルが読み込んだ後に変更されています。"
                        : "グラフ設定ファイルが読み込んだ後に変更されています。";
                EXPECT_EQ(ask.columnOf(2, message), 5) << ask.screen();
                EXPECT_EQ(ask.columnOf(4, "filename -> "), 10) << ask.screen();
                EXPECT_EQ(ask.columnOf(6, "上書きして保存しますか？ <y/n>"), 5) << ask.screen();
                const harness::Snapshot next = harness::readSnapshot(dir.path(), "next");
                // Read after the save, so the flag shows whether the edit still waits to be saved.
                const FileSlot& slot = state.files.slots[0];
                const int16_t modified =
                    std::string(k.what) == "data" ? slot.dataModified : slot.settingsModified;
                if (answer == 'n') {
                    EXPECT_EQ(harness::readFile(path), changed) << "the other program's version";
                    EXPECT_FALSE(harness::fileExists(dir.file(k.backup)));
                    EXPECT_EQ(modified, 1) << "still to be saved";
                    EXPECT_EQ(next.screen().find("保存しました"), std::string::npos);
                } else {
                    // With "y" the other program's version is what gets backed up, so the user's
                    // answer does not lose it.
                    EXPECT_EQ(harness::readFile(dir.file(k.backup)), changed);
                    EXPECT_NE(harness::readFile(path), changed);
                    EXPECT_EQ(modified, 0);
                    EXPECT_NE(next.screen().find("保存しました"), std::string::npos)
                        << next.screen();
                }
                // The folder is a setting of the whole process and dir is about to be removed, so
                // it is cleared before the next round.
                platform::setSnapshotFolder("");
            }
        }
    }
}

// "y" over a file another program changed writes the version the user saw
// and edited: every pair once and in order, the edits, the lines as they
// were loaded; the other program's version becomes the backup. A second
// change after that save is answered from the file as saved.
TEST(SaveKeeps, AnsweringYesWritesTheVersionTheUserEdited) {
    // A log long enough to be copied as one run, then the pairs.
    std::string loaded;
    // Each line carries its own number, so a line that is lost, repeated or out of place makes the
    // comparison fail.
    for (int i = 0; loaded.size() < 70000; ++i) loaded += "* log " + std::to_string(i) + "\r\n";
    loaded += "* ten pairs\r\n";
    // Ten pairs from "10,1" to "100,10", all different, so each can be found by its text.
    for (int i = 1; i <= 10; ++i) {
        loaded += std::to_string(10 * i) + "," + std::to_string(i) + "\r\n";
    }
    // Replaces the first match only, and the text must be present: find would otherwise return
    // npos and replace would throw. The searches begin with a line feed to match whole lines, so
    // "\n50,5\r\n" cannot match inside a longer number.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    struct Case {
        const char* what;
        // In each case the lines after the change have moved. A save that applied the loaded line
        // numbers to this version would put the edit on the wrong line or repeat or lose a pair.
        std::string changed;  // what the other program made of the file
    };
    const Case cases[] = {
        {"a comment line inserted at the top", "* inserted\r\n" + loaded},
        {"a line deleted", replaced(loaded, "\n50,5\r\n", "\n")},
        {"a line and a pair inserted",
         replaced(loaded, "\n50,5\r\n", "\n50,5\r\n* new\r\n55,5\r\n")},
    };
    // The fourth pair edited, a pair added.
    const std::string edited =
        replaced(loaded, "\n40,4\r\n", "\n  9.0000 ,   4.0000\r\n") + "110.0000 ,  11.0000\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::TempDir dir;
        const std::string path = dir.file("a.dat");
        harness::writeFile(path, loaded);
        filetest::TestProgram state;
        NameSettingsFile(state, path);
        kKinds[0].load(state, path.c_str());
        DataTable& t = state.files.slots[0].table;
        // Index 3 is the fourth pair, "40,4", whose x becomes 9 and whose line is expected as "
        // 9.0000 ,   4.0000".
        t.x[3] = 9;
        MarkLineChanged(t.pointLine[3]);
        // The eleventh pair has no line in the file and needs no mark; it is expected at the end
        // in the format 8.4.
        t.count = 11;
        t.x[10] = 110;
        t.y[10] = 11;
        state.files.slots[0].dataModified = 1;
        harness::writeFile(path, c.changed);
        // The "y" answers the question about the changed file and the "x" takes the confirmation
        // after the save.
        platform::setKeyScript("yx");
        SaveDataFile(state, path.c_str(), 0);
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both texts of over 70000
        // bytes on a failure.
        EXPECT_TRUE(harness::readFile(path) == edited);
        EXPECT_TRUE(harness::readFile(dir.file("a.bak")) == c.changed);
        EXPECT_EQ(state.files.slots[0].dataModified, 0);

        // Changed again after that save: the user's next edit goes into
        // the version this save wrote.
        harness::writeFile(path, "* again\r\n" + edited);
        // The modified flag is still 0 from the save before and is not set here: a save that is
        // asked for directly writes the file all the same.
        t.x[0] = 1;
        MarkLineChanged(t.pointLine[0]);
        platform::setKeyScript("yx");
        SaveDataFile(state, path.c_str(), 0);
        // The 9 from the first save is still there and "* again" is not, so the second save
        // started from what the first one wrote and not from the original load or the file on
        // disk.
        EXPECT_TRUE(harness::readFile(path) ==
                    replaced(edited, "\n10,1\r\n", "\n  1.0000 ,   1.0000\r\n"));
        EXPECT_TRUE(harness::readFile(dir.file("a.bak")) == "* again\r\n" + edited);
        // Two saves may leave only the file and its latest backup.
        for (const std::string& name : Listing(dir.path())) {
            EXPECT_TRUE(name == "a.dat" || name == "a.bak") << "left behind: " << name;
        }
    }
}

// A file too large to be kept as loaded: "y" cannot write the user's
// version, and says so instead of merging; nothing is written, the data stay
// to be saved.
TEST(SaveKeeps, AnsweringYesOverALargeChangedFileIsRefusedWithANotice) {
    harness::TempDir dir;
    const std::string path = dir.file("a.dat");
    // One comment line of 5 MiB (5 << 20 is 5242880 bytes) in front of the two pairs, which makes
    // the file too large to be kept in memory as it was loaded.
    const std::string loaded = "*" + std::string(5 << 20, 'c') + "\r\n1 , 1\r\n2 , 4\r\n";
    harness::writeFile(path, loaded);
    filetest::TestProgram state;
    NameSettingsFile(state, path);
    kKinds[0].load(state, path.c_str());
    kKinds[0].edit(state);
    const std::string changed = "* inserted\r\n" + loaded;
    harness::writeFile(path, changed);
    platform::setSnapshotFolder(dir.path());
    // The "y" agrees to overwrite, the picture is taken of the notice that comes instead of a
    // save, and the "x" closes it.
    platform::setKeyScript("y{SNAP:notice}x");
    SaveDataFile(state, path.c_str(), 0);
    platform::setSnapshotFolder("");
    const harness::Snapshot notice = harness::readSnapshot(dir.path(), "notice");
    ASSERT_TRUE(notice.ok);
    EXPECT_EQ(notice.columnOf(2, "読み込んだ時の内容が大きすぎて残っていません。"), 5)
        << notice.screen();
    EXPECT_EQ(notice.columnOf(4, "filename -> "), 10) << notice.screen();
    EXPECT_EQ(notice.columnOf(6, "保存しませんでした。"), 5) << notice.screen();
    EXPECT_TRUE(harness::readFile(path) == changed);
    EXPECT_FALSE(harness::fileExists(dir.file("a.bak")));
    // The flag stays set, so the edit still counts as unsaved after the refusal.
    EXPECT_EQ(state.files.slots[0].dataModified, 1);
}

// A save changes the file on disk too. It has to note the file's new state, or the next save would
// take the program's own writing for that of another program.
TEST(SaveKeeps, AFileUnchangedSinceItsLastSaveIsSavedAgainWithoutAQuestion) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.what);
        harness::TempDir dir;
        const std::string path = dir.file(k.name);
        harness::writeFile(path, k.before);
        filetest::TestProgram state;
        EditAndSave(state, k, path);
        k.edit(state);
        // One key only: a question would take it and the confirmation would wait.
        platform::setKeyScript("x");
        k.save(state, path.c_str());
        // The second save backs up what the first one wrote, which shows that it went through.
        EXPECT_EQ(harness::readFile(dir.file(k.backup)), k.after);
    }
}

// Both loaders meet each kind of failure in a child process, since the load ends the program. The
// parent then checks the exit status, the message with the system's reason, and the last screen.
TEST(LoadErrors, AFileThatCannotBeReadEndsTheProgramAndSaysWhy) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        // Handed to RunInChild so that limits and a change of user stay in the child; empty where
        // nothing needs preparing.
        std::function<void()> prepare;
        const char* reason;
        bool snapshot;  // without descriptors the screen cannot be snapped either
    };
    const Case cases[] = {
        {"read error (a folder reads with EISDIR)",
         [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); },
         {},
         "Is a directory",
         true},
        {"no descriptor left (EMFILE)",
         [](const std::string& p) { harness::writeFile(p, "1,1\r\n"); },
         [] {
             // The messages are converted as they are shown: the converter is
             // ready before the descriptors run out.
             platform::cp932ToUtf8(Cp932("データ"));
             // Descriptors 0, 1 and 2 are normally taken, so with a limit of 3 the next open fails
             // with EMFILE.
             const rlimit few{3, 3};
             setrlimit(RLIMIT_NOFILE, &few);
         },
         "Too many open files", false},
        {"mode 0200 for a user who cannot read it",
         [](const std::string& p) {
             harness::writeFile(p, "1,1\r\n");
             // The owner may write but not read. Root would read it anyway, so as root the child
             // changes to user 65534 below, group first, because after setuid it could no longer
             // change the group.
             chmod(p.c_str(), 0200);
         },
         [] {
             if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
         },
         "Permission denied", true},
    };
    const struct {
        const char* name;
        const char* message;
        std::function<void(ProgramState&, const char*)> load;
    } loaders[] = {
        {"a.dat", "データファイルを読み込めません: ",
         [](ProgramState& state, const char* n) { LoadDataFile(state, n, 0); }},
        {"a.cfg", "グラフ設定ファイルを読み込めません: ",
         [](ProgramState& state, const char* n) { LoadSettingsFile(state, n, 0); }},
    };
    for (const auto& l : loaders) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(l.name) + ": " + c.what);
            harness::TempDir dir;
            // Open to everyone, because in one case the child runs as another user and still has
            // to reach the folder.
            ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
            const std::string path = dir.file(l.name);
            c.make(path);
            const filetest::ChildEnd end = filetest::RunInChild(
                dir,
                [&] {
                    filetest::TestProgram state;
                    NameSettingsFile(state, path);
                    l.load(state, path.c_str());
                },
                c.prepare);
            EXPECT_EQ(end.status, 1) << end.err;
            // The message and the reason must stand together as one text, for example ending in ":
            // Is a directory".
            EXPECT_NE(end.err.find(std::string(l.message) + c.reason), std::string::npos)
                << end.err;
            if (c.snapshot) {
                EXPECT_NE(end.screen.screen().find(l.message), std::string::npos)
                    << end.screen.screen();
            }
        }
    }
}

TEST(LineMarks, PairsAfterAnyLineKeepTheirLinesWhenUntouched) {
    harness::TempDir dir;
    std::string text;
    for (int i = 0; i < 40000; ++i) text += "* comment\r\n";
    text += "1.123456789 , 2.5\r\n3.25 , 4.000001\r\n";
    const std::string path = dir.file("long.DAT");
    harness::writeFile(path, text);
    filetest::TestProgram state;
    NameSettingsFile(state, dir.file("long.cfg"));
    LoadDataFile(state, path.c_str(), 0);
    // A negative mark is the number of the line an untouched pair was read from.
    EXPECT_EQ(state.files.slots[0].table.pointLine[0], -40001);
    EXPECT_EQ(state.files.slots[0].table.pointLine[1], -40002);
    state.files.slots[0].settings.d_format = 8.4;
    DeriveValueFormat(state.files.slots[0].settings);
    // Only the second pair is marked, without changing its value, so it alone is written anew:
    // 4.000001 becomes "  4.0000". The first keeps 1.123456789, digits the format 8.4 would have
    // cut.
    MarkLineChanged(state.files.slots[0].table.pointLine[1]);
    platform::setKeyScript("x");
    SaveDataFile(state, path.c_str(), 0);
    const std::string saved = harness::readFile(path);
    // The last 40 bytes are exactly the two expected pair lines, 19 and 21 bytes long; they are
    // shown only when the comparison fails.
    const std::string tail = saved.substr(saved.size() - 40);
    // The 40000 comment lines, 440000 bytes, have to come through unchanged.
    EXPECT_EQ(saved.substr(0, 40000 * 11), text.substr(0, 40000 * 11));
    EXPECT_EQ(saved.substr(40000 * 11), "1.123456789 , 2.5\r\n  3.2500 ,   4.0000\r\n") << tail;
}

}  // namespace
