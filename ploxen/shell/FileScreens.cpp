#include "shell/FileScreens.h"

#include "data/DataFile.h"
#include "data/FileOutcome.h"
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

}  // namespace ploxen
