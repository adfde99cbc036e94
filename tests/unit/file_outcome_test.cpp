// The loaders and savers of data/ report what happened and leave the screen,
// the questions and the end of the program to their caller.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "data/DataFile.h"
#include "data/FileOutcome.h"
#include "data/FileSet.h"
#include "data/SettingsFile.h"
#include "file_test_support.h"
#include "platform/machine/Machine.h"

using namespace ploxen;

namespace {

// Answers the question as told and remembers what was asked.
class Answering final : public SaveQuestions {
  public:
    explicit Answering(bool answer) : answer_(answer) {}
    bool OverwriteChanged(const char* message, const char* fileName) override {
        // Message and name are joined so that one comparison checks both, and the number of
        // entries tells how often the question was put.
        asked.push_back(std::string(message) + "|" + fileName);
        return answer_;
    }
    std::vector<std::string> asked;

  private:
    bool answer_;
};

// Compares every cell byte for byte, so a changed attribute counts as drawing too. The argument
// must be a copy taken before the operation, not a reference to the live text memory.
bool ScreenUntouched(const platform::TextMemory& before) {
    return std::memcmp(&before.cell, &platform::machine().text.cell, sizeof before.cell) == 0;
}

}  // namespace

// Each row fails because its file or folder does not exist in a fresh, empty folder. The result
// must then carry all that a caller needs to show the error: which screen, the message, the names
// and what becomes of the screen afterwards.
TEST(FileOutcome, FailuresAreReportedWithTheirScreenAndNothingIsDrawn) {
    struct Case {
        const char* what;
        // Takes state and folder as arguments, since both are made anew for each row, after the
        // table has been built.
        std::function<FileOutcome(ProgramState&, const harness::TempDir&, SaveQuestions&)> run;
        FileOutcome::Screen screen;
        const char* message;
        const char* file;    // inside the folder; "" for none
        const char* backup;  // inside the folder; "" for none
        // Only the missing data file expects GivenBack; a missing settings file and failed writes
        // expect Kept.
        ScreenAfterError after;
    };
    const Case cases[] = {
        {"a missing data file",
         [](ProgramState& state, const harness::TempDir& d, SaveQuestions&) {
             return ReadDataFile(state.files, d.file("none.DAT").c_str(), 0);
         },
         FileOutcome::Screen::File, "データファイルが存在しません。\n", "none.DAT", "",
         ScreenAfterError::GivenBack},
        {"a missing settings file",
         [](ProgramState& state, const harness::TempDir& d, SaveQuestions&) {
             return ReadSettingsFile(state.files, d.file("none.cfg").c_str(), 0);
         },
         FileOutcome::Screen::File, "グラフ設定ファイルが存在しません。\n", "none.cfg", "",
         ScreenAfterError::Kept},
        {"a new data file in a missing folder",
         [](ProgramState& state, const harness::TempDir& d, SaveQuestions&) {
             // Nothing creates the folder "no", so the file cannot be opened for writing.
             return WriteNewDataFile(state.files, d.file("no/new.DAT").c_str(), 0);
         },
         FileOutcome::Screen::File, "データをファイルに書き込めません\n", "no/new.DAT", "",
         ScreenAfterError::Kept},
        {"a new settings file in a missing folder",
         [](ProgramState& state, const harness::TempDir& d, SaveQuestions&) {
             return WriteNewSettingsFile(state.files, d.file("no/new.cfg").c_str(), 0);
         },
         FileOutcome::Screen::File, "設定をファイルに書き込めません\n", "no/new.cfg", "",
         ScreenAfterError::Kept},
        {"a save of a data file that is gone",
         [](ProgramState& state, const harness::TempDir& d, SaveQuestions& q) {
             // Saving over a file starts by renaming it to its backup, which fails when the file
             // is gone. That is why the Rename screen is expected, with both names.
             return RewriteDataFile(state.files, d.file("gone.DAT").c_str(), 0, q);
         },
         FileOutcome::Screen::Rename, "現データファイルの名前が変更できません\n", "gone.DAT",
         "gone.bak", ScreenAfterError::Kept},
        {"a save of a settings file that is gone",
         [](ProgramState& state, const harness::TempDir& d, SaveQuestions& q) {
             // The settings counterpart reports no names, hence the two empty strings in this row
             // and namesShown false below.
             return RewriteSettingsFile(state.files, d.file("gone.cfg").c_str(), 0, q);
         },
         FileOutcome::Screen::Rename, "現設定ファイルの名前が変更できません\n", "", "",
         ScreenAfterError::Kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        filetest::TestProgram state;
        harness::TempDir dir;
        // A copy, taken once the program state exists, so that only drawing by the operation
        // itself can make a difference.
        const platform::TextMemory before = platform::machine().text;
        // Would agree to overwrite if asked; the empty list checked below proves that no question
        // came up before the failure.
        Answering questions(true);
        const FileOutcome o = c.run(state, dir, questions);
        EXPECT_EQ(o.result, FileOutcome::Result::Failed);
        EXPECT_EQ(o.screen, c.screen);
        EXPECT_EQ(o.message, filetest::Cp932(c.message));
        // An empty name in the table must stay empty and not turn into the path of the folder.
        EXPECT_EQ(o.fileName, *c.file ? dir.file(c.file) : std::string());
        EXPECT_EQ(o.backupName, *c.backup ? dir.file(c.backup) : std::string());
        EXPECT_EQ(o.namesShown, c.screen == FileOutcome::Screen::File || *c.file != '\0');
        EXPECT_EQ(o.after, c.after);
        EXPECT_TRUE(questions.asked.empty());
        EXPECT_TRUE(ScreenUntouched(before));
    }
}

// Both kinds of file go through the same steps with both answers: write, load, mark as modified,
// change on disk, save. Yes must replace the file and keep a backup; no must leave file and flag
// as they were.
TEST(FileOutcome, AFileChangedOnDiskIsRewrittenOnlyWhenTheQuestionSaysSo) {
    struct Case {
        const char* name;
        const char* lines;
        const char* changed;
        const char* message;
        std::function<FileOutcome(ProgramState&, const char*)> load;
        std::function<FileOutcome(ProgramState&, const char*, SaveQuestions&)> save;
        // Reads the flag that belongs to the kind of file saved, since both flags are set to 1
        // before the save.
        std::function<int16_t(ProgramState&)> modified;
    };
    const Case cases[] = {
        {"a.DAT", "1,2\r\n", "1,2\r\n3,4\r\n", "データファイルが読み込んだ後に変更されています。\n",
         [](ProgramState& state, const char* n) { return ReadDataFile(state.files, n, 0); },
         [](ProgramState& state, const char* n, SaveQuestions& q) {
             return RewriteDataFile(state.files, n, 0, q);
         },
         [](ProgramState& state) { return state.files.slots[0].dataModified; }},
        {"a.cfg", "sx=1\r\n", "sx=1\r\nsy=2\r\n",
         "グラフ設定ファイルが読み込んだ後に変更されています。\n",
         [](ProgramState& state, const char* n) { return ReadSettingsFile(state.files, n, 0); },
         [](ProgramState& state, const char* n, SaveQuestions& q) {
             return RewriteSettingsFile(state.files, n, 0, q);
         },
         [](ProgramState& state) { return state.files.slots[0].settingsModified; }},
    };
    for (const Case& c : cases) {
        for (const bool answer : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (answer ? " overwritten" : " kept"));
            filetest::TestProgram state;
            harness::TempDir dir;
            const std::string path = dir.file(c.name);
            std::strcpy(state.files.slots[0].dataFileName, path.c_str());
            std::strcpy(state.files.slots[0].settingsFileName, path.c_str());
            harness::writeFile(path, c.lines);
            // The save judges the file against what was loaded, so without a successful load the
            // rest would prove nothing.
            ASSERT_TRUE(c.load(state, path.c_str()).done());
            state.files.slots[0].dataModified = state.files.slots[0].settingsModified = 1;
            // Has to follow the load: written earlier, this text would be what was loaded, and no
            // question would be due.
            harness::writeFile(path, c.changed);

            const platform::TextMemory before = platform::machine().text;
            Answering questions(answer);
            const FileOutcome o = c.save(state, path.c_str(), questions);
            // Stops here when nothing was asked, because the next line reads the first entry.
            ASSERT_EQ(questions.asked.size(), 1u);
            EXPECT_EQ(questions.asked[0], filetest::Cp932(c.message) + "|" + path);
            EXPECT_EQ(o.result, answer ? FileOutcome::Result::Done : FileOutcome::Result::Declined);
            EXPECT_EQ(c.modified(state), answer ? 0 : 1) << "a declined save stays to be made";
            // The third character tells the kinds apart: 'D' in "a.DAT" means the backup is a.bak,
            // 'c' in "a.cfg" means a.org. After a declined save there must be no backup.
            EXPECT_EQ(harness::fileExists(dir.file(c.name[2] == 'D' ? "a.bak" : "a.org")), answer);
            if (!answer) {
                // The text someone else put on disk must survive a declined save unchanged.
                EXPECT_EQ(harness::readFile(path), c.changed);
            }
            EXPECT_TRUE(ScreenUntouched(before));
        }
    }
}
