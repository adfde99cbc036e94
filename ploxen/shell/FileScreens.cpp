#include "shell/FileScreens.h"

#include "data/DataFile.h"
#include "data/FileOutcome.h"
#include "data/FileRewrite.h"
#include "data/SettingsFile.h"
#include "platform/machine/Machine.h"
#include "screen/TextScreen.h"
#include "shell/FileErrors.h"

namespace ploxen {

namespace {

class AskingUser final : public SaveQuestions {
  public:
    bool OverwriteChanged(const char* message, const char* fileName) override {
        return AskOverwriteChanged(message, fileName);
    }
};

void EndOnFailure(const FileOutcome& outcome) {
    if (outcome.result == FileOutcome::Result::Failed) FatalFileOutcome(outcome);
}

void Created(const FileOutcome& outcome) {
    EndOnFailure(outcome);
    ClearDisplay(ClearArea::Both);
}

// A termination signal waits until the file is written or put back as it was.
template <typename Write>
FileOutcome Held(Write write) {
    platform::EndSignalHold hold;
    return write();
}

void Saved(const FileOutcome& outcome, const char* message, const char* name) {
    EndOnFailure(outcome);
    if (outcome.done()) ConfirmSaved(message, name);
    // A save refused without a question says why; the file stays to be saved.
    if (outcome.result == FileOutcome::Result::Declined && !outcome.message.empty()) {
        ShowFileNotice(outcome.message.c_str(), outcome.fileName.c_str(), "保存しませんでした。");
    }
}

}  // namespace

void LoadDataFile(const char* name, int slot) { EndOnFailure(ReadDataFile(name, slot)); }

void CreateDataFile(const char* name, int slot) {
    Created(Held([&] { return WriteNewDataFile(name, slot); }));
}

void SaveDataFile(const char* name, int slot) {
    AskingUser user;
    Saved(Held([&] { return RewriteDataFile(name, slot, user); }),
          "データをファイルに保存しました  ", name);
}

void LoadSettingsFile(const char* name, int slot) { EndOnFailure(ReadSettingsFile(name, slot)); }

void CreateSettingsFile(const char* name, int slot) {
    Created(Held([&] { return WriteNewSettingsFile(name, slot); }));
}

void SaveSettingsFile(const char* name, int slot) {
    AskingUser user;
    Saved(Held([&] { return RewriteSettingsFile(name, slot, user); }),
          "設定をファイルに保存しました  ", name);
}

void TellInterruptedSave(const char* name, bool settings) {
    PutBackOlderBackup(name, settings ? ".org" : ".bak");
    const InterruptedRewrite found = FindInterruptedRewrite(name, settings ? ".org" : ".bak");
    if (!found.found) return;
    const char* holds = found.holds == InterruptedRewrite::Holds::Previous
                            ? "ファイルは保存する前の内容のままです。\n"
                        : found.holds == InterruptedRewrite::Holds::New
                            ? "ファイルは保存した内容になっています。\n"
                            : "ファイルは新旧の内容が混ざっているかもしれません。\n";
    TellInterruptedRewrite(settings ? "グラフ設定ファイルの保存が途中で中断されました。\n"
                                    : "データファイルの保存が途中で中断されました。\n",
                           name, holds, found.backupName.c_str());
}

}  // namespace ploxen
