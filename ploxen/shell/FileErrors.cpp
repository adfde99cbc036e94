/*
 * Shows file problems and save results on the character screen and waits for a key. The fatal
 * screens all finish in EndWithMessage, which closes the display, repeats the text on standard
 * error and exits, so control never comes back to their callers. The other screens return to a
 * program that goes on running. Names pass through ShownName for the screen, while standard error
 * gets them with their bytes unreplaced, converted from CP932 to UTF-8 with the rest of the text.
 */
#include "shell/FileErrors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/GraphicsLayer.h"
#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"
#include "screen/TextScreen.h"
#include "shell/ProgramState.h"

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

void FatalFileError(ProgramState& state, const char* message, const char* fileName,
                    ScreenAfterError after) {
    TextScreen& screen = state.screen;
    SetAttr(screen, attr::Red);
    // CursorRow counts from 0 and Locate from 1, so + 4 means three rows down: with the cursor on
    // the top row, CursorRow gives 0 and the message starts on row 4.
    Locate(screen, 5, CursorRow(screen) + 4);
    PutText(screen, message);
    SetAttr(screen, attr::Yellow);
    // The row is read again after the message, so a message of several lines pushes the name down.
    // From row 4, a one-line message ending in a newline leaves CursorRow at 4, and the name goes
    // to row 6.
    PrintAt(screen, 10, CursorRow(screen) + 2, "filename -> %s\n", ShownName(fileName).c_str());
    if (after == ScreenAfterError::Kept) SetAttr(screen, attr::White);
    ReadKeyByte(screen);
    if (after == ScreenAfterError::GivenBack) {
        TermScreen(screen);
        state.graphics.end();
    }
    EndWithMessage(std::string(message) + "filename -> " + fileName + "\n");
}

void FatalRenameError(ProgramState& state, const char* message, const char* fileName,
                      const char* backupName) {
    TextScreen& screen = state.screen;
    SetAttr(screen, attr::Red);
    Locate(screen, 5, CursorRow(screen) + 4);
    PutText(screen, message);
    std::string text = message;
    // Both names or neither: with one missing, the screen and standard error carry the message
    // alone.
    if (fileName != nullptr && backupName != nullptr) {
        PrintAt(screen, 10, CursorRow(screen) + 2, " filename1->%s", ShownName(fileName).c_str());
        // No newline ends the filename1 text, so + 2 is just the next row here: if that text
        // stands on row 6, CursorRow gives 5 and filename2 goes to row 7.
        PrintAt(screen, 10, CursorRow(screen) + 2, " filename2->%s", ShownName(backupName).c_str());
        text = text + " filename1->" + fileName + "\n filename2->" + backupName + "\n";
    }
    ReadKeyByte(screen);
    EndWithMessage(text);
}

void FatalReadError(ProgramState& state, const char* what, const char* fileName, int error,
                    ScreenAfterError after) {
    const std::string message =
        std::string(what) + "を読み込めません: " + std::strerror(error) + "\n";
    FatalFileError(state, message.c_str(), fileName, after);
}

void FatalFileOutcome(ProgramState& state, const FileOutcome& outcome) {
    // Neither call returns, so the rename case cannot run on into the general one. Null names make
    // FatalRenameError leave them out.
    if (outcome.screen == FileOutcome::Screen::Rename) {
        FatalRenameError(state, outcome.message.c_str(),
                         outcome.namesShown ? outcome.fileName.c_str() : nullptr,
                         outcome.namesShown ? outcome.backupName.c_str() : nullptr);
    }
    FatalFileError(state, outcome.message.c_str(), outcome.fileName.c_str(), outcome.after);
}

namespace {

// The message in red at (5, 2) and the file's name in yellow at (10, 4), as
// the start-up's questions show them.
void ShowAboutFile(TextScreen& screen, const char* message, const char* fileName) {
    SetAttr(screen, attr::Red);
    Locate(screen, 5, 2);
    PutText(screen, message);
    SetAttr(screen, attr::Yellow);
    PrintAt(screen, 10, 4, "filename -> %s\n", ShownName(fileName).c_str());
}

}  // namespace

// Leaves the cursor blinking and the screen uncleared, so the caller has to hide the one and clear
// the other. The question comes out in yellow, the attribute ShowAboutFile sets last.
int AskAboutFile(ProgramState& state, const char* message, const char* fileName,
                 const char* question) {
    TextScreen& screen = state.screen;
    ShowAboutFile(screen, message, fileName);
    SetCursorMode(screen, CursorMode::Blinking);
    Locate(screen, 5, 6);
    PutText(screen, question);
    return ReadKeyByte(screen);
}

bool AskOverwriteChanged(ProgramState& state, const char* message, const char* fileName) {
    TextScreen& screen = state.screen;
    ClearDisplay(screen, ClearArea::Both);
    const int key = AskAboutFile(state, message, fileName, "上書きして保存しますか？ <y/n>");
    SetCursorMode(screen, CursorMode::Hidden);
    ClearDisplay(screen, ClearArea::Both);
    return key == 'y' || key == 'Y';
}

void ShowFileNotice(ProgramState& state, const char* message, const char* fileName,
                    const char* note) {
    TextScreen& screen = state.screen;
    ClearDisplay(screen, ClearArea::Both);
    AskAboutFile(state, message, fileName, note);
    SetCursorMode(screen, CursorMode::Hidden);
    ClearDisplay(screen, ClearArea::Both);
}

void TellInterruptedRewrite(ProgramState& state, const char* message, const char* fileName,
                            const char* holds, const char* backupName) {
    TextScreen& screen = state.screen;
    // message and holds must bring their own newlines, or the text after them would run on in the
    // same line. This goes out before the wait for a key, and the display stays open because the
    // program continues.
    const std::string text = std::string(message) + "filename -> " + fileName + "\n" + holds +
                             "前の内容 -> " + backupName + "\n";
    const std::string utf8 = platform::cp932ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
    ClearDisplay(screen, ClearArea::Both);
    ShowAboutFile(screen, message, fileName);
    SetAttr(screen, attr::Red);
    Locate(screen, 5, 6);
    PutText(screen, holds);
    SetAttr(screen, attr::Yellow);
    PrintAt(screen, 10, 8, "前の内容 -> %s\n", ShownName(backupName).c_str());
    SetAttr(screen, attr::White);
    ReadKeyByte(screen);
    ClearDisplay(screen, ClearArea::Both);
}

void ConfirmSaved(ProgramState& state, const char* message, const char* fileName) {
    TextScreen& screen = state.screen;
    ClearDisplay(screen, ClearArea::Both);
    SetAttr(screen, attr::Yellow);
    PrintAt(screen, 10, 2, "%sfilename->%s", message, ShownName(fileName).c_str());
    ReadKeyByte(screen);
    ClearDisplay(screen, ClearArea::Both);
}

}  // namespace ploxen
