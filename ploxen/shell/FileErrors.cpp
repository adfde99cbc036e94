#include "shell/FileErrors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/GraphicsLayer.h"
#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"
#include "screen/TextScreen.h"

namespace ploxen {

namespace {

// The display is given back first, so that the message stays readable in
// the terminal the program leaves behind.
[[noreturn]] void EndWithMessage(const std::string& text) {
    platform::closeDisplay();
    const std::string utf8 = platform::cp932ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
    std::exit(1);
}

}  // namespace

void FatalFileError(const char* message, const char* fileName, ScreenAfterError after) {
    SetAttr(attr::Red);
    Locate(5, CursorRow() + 4);
    PutText(message);
    SetAttr(attr::Yellow);
    PrintAt(10, CursorRow() + 2, "filename -> %s\n", ShownName(fileName).c_str());
    if (after == ScreenAfterError::Kept) SetAttr(attr::White);
    ReadKeyByte();
    if (after == ScreenAfterError::GivenBack) {
        TermScreen();
        graphics::end();
    }
    EndWithMessage(std::string(message) + "filename -> " + fileName + "\n");
}

void FatalRenameError(const char* message, const char* fileName, const char* backupName) {
    SetAttr(attr::Red);
    Locate(5, CursorRow() + 4);
    PutText(message);
    std::string text = message;
    if (fileName != nullptr && backupName != nullptr) {
        PrintAt(10, CursorRow() + 2, " filename1->%s", ShownName(fileName).c_str());
        PrintAt(10, CursorRow() + 2, " filename2->%s", ShownName(backupName).c_str());
        text = text + " filename1->" + fileName + "\n filename2->" + backupName + "\n";
    }
    ReadKeyByte();
    EndWithMessage(text);
}

void FatalReadError(const char* what, const char* fileName, int error, ScreenAfterError after) {
    const std::string message =
        std::string(what) + "を読み込めません: " + std::strerror(error) + "\n";
    FatalFileError(message.c_str(), fileName, after);
}

void FatalFileOutcome(const FileOutcome& outcome) {
    if (outcome.screen == FileOutcome::Screen::Rename) {
        FatalRenameError(outcome.message.c_str(),
                         outcome.namesShown ? outcome.fileName.c_str() : nullptr,
                         outcome.namesShown ? outcome.backupName.c_str() : nullptr);
    }
    FatalFileError(outcome.message.c_str(), outcome.fileName.c_str(), outcome.after);
}

int AskAboutFile(const char* message, const char* fileName, const char* question) {
    SetAttr(attr::Red);
    Locate(5, 2);
    PutText(message);
    SetAttr(attr::Yellow);
    PrintAt(10, 4, "filename -> %s\n", ShownName(fileName).c_str());
    SetCursorMode(CursorMode::Blinking);
    Locate(5, 6);
    PutText(question);
    return ReadKeyByte();
}

bool AskOverwriteChanged(const char* message, const char* fileName) {
    ClearDisplay(ClearArea::Both);
    const int key = AskAboutFile(message, fileName, "上書きして保存しますか？ <y/n>");
    SetCursorMode(CursorMode::Hidden);
    ClearDisplay(ClearArea::Both);
    return key == 'y' || key == 'Y';
}

void ShowFileNotice(const char* message, const char* fileName, const char* note) {
    ClearDisplay(ClearArea::Both);
    AskAboutFile(message, fileName, note);
    SetCursorMode(CursorMode::Hidden);
    ClearDisplay(ClearArea::Both);
}

void TellInterruptedRewrite(const char* message, const char* fileName, const char* holds,
                            const char* backupName) {
    const std::string text = std::string(message) + "filename -> " + fileName + "\n" + holds +
                             "前の内容 -> " + backupName + "\n";
    const std::string utf8 = platform::cp932ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
    ClearDisplay(ClearArea::Both);
    SetAttr(attr::Red);
    Locate(5, 2);
    PutText(message);
    SetAttr(attr::Yellow);
    PrintAt(10, 4, "filename -> %s\n", ShownName(fileName).c_str());
    SetAttr(attr::Red);
    Locate(5, 6);
    PutText(holds);
    SetAttr(attr::Yellow);
    PrintAt(10, 8, "前の内容 -> %s\n", ShownName(backupName).c_str());
    SetAttr(attr::White);
    ReadKeyByte();
    ClearDisplay(ClearArea::Both);
}

void ConfirmSaved(const char* message, const char* fileName) {
    ClearDisplay(ClearArea::Both);
    SetAttr(attr::Yellow);
    PrintAt(10, 2, "%sfilename->%s", message, ShownName(fileName).c_str());
    ReadKeyByte();
    ClearDisplay(ClearArea::Both);
}

}  // namespace ploxen
