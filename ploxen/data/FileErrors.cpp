/*
 * Shows the outcome of file work on the text screen and holds it there until a key is read. The
 * two fatal screens then close the display, repeat their message on stderr as UTF-8 and end the
 * program with status 1, so they do not return to the caller. The confirmation clears the screen
 * and returns.
 */
#include "data/FileErrors.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/GraphicsLayer.h"
#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"
#include "screen/TextScreen.h"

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

// Both strings must be non-null, as they are joined into the terminal message.
void FatalFileError(const char* message, const char* fileName, ScreenAfterError after) {
    SetAttr(attr::Red);
    Locate(5, CursorRow() + 4);
    PutText(message);
    SetAttr(attr::Yellow);
    PrintAt(10, CursorRow() + 2, "filename -> %s\n", ShownName(fileName).c_str());
    if (after == ScreenAfterError::Kept) SetAttr(attr::White);
    ReadKeyByte();
    // Done only after the key, since ending the text screen earlier could take the message away
    // before it is read.
    if (after == ScreenAfterError::GivenBack) {
        TermScreen();
        GraphicsLayer::end();
    }
    EndWithMessage(std::string(message) + "filename -> " + fileName + "\n");
}

void FatalRenameError(const char* message, const char* fileName, const char* backupName) {
    SetAttr(attr::Red);
    Locate(5, CursorRow() + 4);
    PutText(message);
    std::string text = message;
    // Names appear only as a pair: if either is null, both screen and terminal get the message
    // alone.
    if (fileName != nullptr && backupName != nullptr) {
        PrintAt(10, CursorRow() + 2, " filename1->%s", ShownName(fileName).c_str());
        PrintAt(10, CursorRow() + 2, " filename2->%s", ShownName(backupName).c_str());
        text = text + " filename1->" + fileName + "\n filename2->" + backupName + "\n";
    }
    ReadKeyByte();
    EndWithMessage(text);
}

void ConfirmSaved(const char* message, const char* fileName) {
    ClearDisplay(ClearArea::Both);
    SetAttr(attr::Yellow);
    PrintAt(10, 2, "%sfilename->%s", message, ShownName(fileName).c_str());
    ReadKeyByte();
    ClearDisplay(ClearArea::Both);
}
