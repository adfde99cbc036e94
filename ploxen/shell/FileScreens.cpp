/*
 * Runs the loads, creations and saves of the data and settings files and turns each FileOutcome
 * into what the user sees. A failed outcome ends the program through FatalFileOutcome; after a
 * save, the others can bring a confirmation or a notice. Writes run inside Held, which finishes
 * before the outcome is shown, so the wait for a key there does not hold up a termination signal.
 */
#include "shell/FileScreens.h"

#include "data/DataFile.h"
#include "data/FileOutcome.h"
#include "data/FileRewrite.h"
#include "data/SettingsFile.h"
#include "platform/machine/Machine.h"
#include "screen/TextScreen.h"
#include "shell/FileErrors.h"
#include "shell/ProgramState.h"

namespace ploxen {

namespace {

// Lets the rewrite functions put their question through SaveQuestions without knowing the screen.
// It keeps only a reference, so the ProgramState must outlive it; the save functions create one
// for each call.
class AskingUser final : public SaveQuestions {
  public:
    explicit AskingUser(ProgramState& state) : state_(state) {}
    bool OverwriteChanged(const char* message, const char* fileName) override {
        return AskOverwriteChanged(state_, message, fileName);
    }

  private:
    ProgramState& state_;
};

// Returns only when the outcome is not Failed, so code after the call need not test for that.
void EndOnFailure(ProgramState& state, const FileOutcome& outcome) {
    if (outcome.result == FileOutcome::Result::Failed) FatalFileOutcome(state, outcome);
}

void Created(ProgramState& state, const FileOutcome& outcome) {
    EndOnFailure(state, outcome);
    ClearDisplay(state.screen, ClearArea::Both);
}

// A termination signal waits until the file is written or put back as it was.
template <typename Write>
FileOutcome Held(Write write) {
    // The result is built before hold is destroyed, so the whole of write() is covered, including
    // a question it asks through AskingUser.
    platform::EndSignalHold hold;
    return write();
}

void Saved(ProgramState& state, const FileOutcome& outcome, const char* message, const char* name) {
    EndOnFailure(state, outcome);
    // A Declined outcome with an empty message passes both tests below and returns without showing
    // anything.
    if (outcome.done()) ConfirmSaved(state, message, name);
    // A save refused without a question says why; the file stays to be saved.
    if (outcome.result == FileOutcome::Result::Declined && !outcome.message.empty()) {
        ShowFileNotice(state, outcome.message.c_str(), outcome.fileName.c_str(),
                       "保存しませんでした。");
    }
}

}  // namespace

void LoadDataFile(ProgramState& state, const char* name, int slot) {
    EndOnFailure(state, ReadDataFile(state.files, name, slot));
}

void CreateDataFile(ProgramState& state, const char* name, int slot) {
    Created(state, Held([&] { return WriteNewDataFile(state.files, name, slot); }));
}

void SaveDataFile(ProgramState& state, const char* name, int slot) {
    AskingUser user(state);
    Saved(state, Held([&] { return RewriteDataFile(state.files, name, slot, user); }),
          "データをファイルに保存しました  ", name);
}

void LoadSettingsFile(ProgramState& state, const char* name, int slot) {
    EndOnFailure(state, ReadSettingsFile(state.files, name, slot));
}

void CreateSettingsFile(ProgramState& state, const char* name, int slot) {
    Created(state, Held([&] { return WriteNewSettingsFile(state.files, name, slot); }));
}

void SaveSettingsFile(ProgramState& state, const char* name, int slot) {
    AskingUser user(state);
    Saved(state, Held([&] { return RewriteSettingsFile(state.files, name, slot, user); }),
          "設定をファイルに保存しました  ", name);
}

void TellInterruptedSave(ProgramState& state, const char* name, bool settings,
                         const FolderNames& beside) {
    const char* const backupExtension = settings ? kSettingsBackup : kDataBackup;
    // Comes before the early return, so it is done even when there is nothing to report.
    PutBackOlderBackup(name, backupExtension, beside);
    const InterruptedRewrite found = FindInterruptedRewrite(name, backupExtension, beside);
    if (!found.found) return;
    // A value other than Previous and New falls to the last text, which commits to neither
    // content.
    const char* holds = found.holds == InterruptedRewrite::Holds::Previous
                            ? "ファイルは保存する前の内容のままです。\n"
                        : found.holds == InterruptedRewrite::Holds::New
                            ? "ファイルは保存した内容になっています。\n"
                            : "ファイルは新旧の内容が混ざっているかもしれません。\n";
    TellInterruptedRewrite(state,
                           settings ? "グラフ設定ファイルの保存が途中で中断されました。\n"
                                    : "データファイルの保存が途中で中断されました。\n",
                           name, holds, found.backupName.c_str());
}

}  // namespace ploxen
