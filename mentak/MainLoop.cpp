#include "MainLoop.h"

#include <cerrno>
#include <cstdio>

#include "ChoiceList.h"
#include "LauncherScreen.h"
#include "Selector.h"
#include "Startup.h"
#include "TextLines.h"
#include "platform/Dos.h"
#include "platform/Machine.h"

namespace mentak {

namespace {

std::string commandLine;

// Rows from 19 that a command line of this length takes, written from column 3.
int commandRows(std::size_t length) {
    return length == 0 ? 1 : static_cast<int>((length + 1) / 80) + 1;
}

void showCommandLine(int blankRows) {
    BlankRows(1, 19, 80, blankRows);
    WriteAt(3, 19, 6, commandLine);
}

void endScreen() {
    SetColour(7);
    ClearScreen();
    ShowCursor();
    ShowKeyLine();
}

void choose(int index) {
    const FileEntry& entry = entryTable.entries[index];
    if (entry.directory) {
        SaveRow(kMessageRow);
        selectorState.messageShown = true;
        return;
    }
    if (!AddChoice(choiceList, launcherConfig, entry.text)) {
        Beep();
        return;
    }
    SaveRow(kMessageRow);
    selectorState.messageShown = true;
    commandLine = BuildCommandLine(launcherConfig, choiceList);
    WriteAt(kMessageColumn, kMessageRow, 6, "*** ｺﾏﾝﾄﾞﾗｲﾝﾊﾟﾗﾒｰﾀをつけ加えました ***");
    showCommandLine(2);
}

void deleteLast() {
    if (choiceList.count == 0) return;
    SaveRow(kMessageRow);
    selectorState.messageShown = true;
    const int oldRows = commandRows(commandLine.size());
    RemoveLastChoice(choiceList);
    commandLine = BuildCommandLine(launcherConfig, choiceList);
    WriteAt(kMessageColumn, kMessageRow, 6, "*** ｺﾏﾝﾄﾞﾗｲﾝﾊﾟﾗﾒｰﾀを削除しました ***");
    // The longer line it replaces may have reached a fourth row.
    showCommandLine(oldRows > 3 ? oldRows : 3);
}

void edit() {
    const std::string directory =
        startupSettings.listingElsewhere ? startupSettings.listingDirectory : std::string();
    const FileEntry& entry = entryTable.entries[selectorState.editIndex];
    // In the web page no editor runs: the page offers the file instead.
    if (!entry.directory &&
        platform::offerFileToUser(directory.empty() ? entry.text : directory + "/" + entry.text)) {
        SaveRow(kMessageRow);
        selectorState.messageShown = true;
        WriteAt(kMessageColumn, kMessageRow, 6,
                "*** ﾌｧｲﾙをﾀﾞｳﾝﾛｰﾄﾞします  直したらｱｯﾌﾟﾛｰﾄﾞしてください ***");
        return;
    }
    const std::string command =
        EditorCommand(launcherConfig, entryTable.entries[selectorState.editIndex], directory);
    if (command.empty()) {
        Beep();
        return;
    }
    SaveScreen();
    endScreen();
    platform::runCommand(command);
    RestoreScreen();
}

}  // namespace

std::string EditorCommand(const LauncherConfig& config, const FileEntry& entry,
                          const std::string& directory) {
    // Without an editor the file name itself would become the command.
    if (config.EDITOR.empty()) return std::string();
    std::string path = entry.text;
    if (!directory.empty()) {
        path = directory + (directory.back() == '/' ? "" : "/") + path;
    } else if (path[0] == '-' || path[0] == '+') {
        // An editor takes such a name for an option or a command of its own.
        path = "./" + path;
    }
    const std::string command = config.EDITOR + " " + platform::shellQuote(path);
    // A cut command would open another file, or leave a quote open.
    if (command.size() > kCommandCapacity) return std::string();
    return command;
}

bool WriteBatchFile(const std::string& path, const std::string& line) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const std::string bytes = line + "\n";
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (written && !closed) return false;
    if (!written) errno = error;
    return written;
}

int RunMainLoop() {
    for (;;) {
        const int result = RunSelector();
        if (result == kSelectQuit) {
            endScreen();
            return 1;
        }
        if (result == kSelectGo) {
            if (!WriteBatchFile(startupSettings.batchFileName, commandLine)) {
                FatalFileError("cannot write", startupSettings.batchFileName, errno);
            }
            endScreen();
            return choiceList.count == 0 ? 1 : 0;
        }
        if (result == kSelectEdit) {
            edit();
        } else if (result == kSelectDeleteLast) {
            deleteLast();
        } else if (result >= 0 && result < entryTable.count) {
            choose(result);
        }
    }
}

}  // namespace mentak
