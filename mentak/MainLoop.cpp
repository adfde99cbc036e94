#include "MainLoop.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "ChoiceList.h"
#include "EditorTerminal.h"
#include "LauncherScreen.h"
#include "Selector.h"
#include "Session.h"
#include "Startup.h"
#include "TextLines.h"
#include "platform/host/Dos.h"
#include "platform/machine/Machine.h"

namespace mentak {

namespace {

// Rows from 19 that a command line of this length takes, written from column 3.
int commandRows(std::size_t length) {
    return length == 0 ? 1 : static_cast<int>((length + 1) / 80) + 1;
}

void showCommandLine(Session& s, int blankRows) {
    s.screen.BlankRows(1, 19, 80, blankRows);
    s.screen.WriteAt(3, 19, 6, s.commandLine);
}

void endScreen(Session& s) {
    s.screen.SetColour(7);
    s.screen.ClearScreen();
    ShowCursor();
    ShowKeyLine();
}

void choose(Session& s, int index) {
    const FileEntry& entry = s.entries.entries[index];
    if (entry.directory) {
        s.screen.SaveRow(kMessageRow);
        s.selector.messageShown = true;
        return;
    }
    if (!AddChoice(s.choices, s.config, entry.text)) {
        Beep();
        return;
    }
    s.screen.SaveRow(kMessageRow);
    s.selector.messageShown = true;
    s.commandLine = BuildCommandLine(s.config, s.choices);
    s.screen.WriteAt(kMessageColumn, kMessageRow, 6, "*** ｺﾏﾝﾄﾞﾗｲﾝﾊﾟﾗﾒｰﾀをつけ加えました ***");
    showCommandLine(s, 2);
}

void deleteLast(Session& s) {
    if (s.choices.count == 0) return;
    s.screen.SaveRow(kMessageRow);
    s.selector.messageShown = true;
    const int oldRows = commandRows(s.commandLine.size());
    RemoveLastChoice(s.choices);
    s.commandLine = BuildCommandLine(s.config, s.choices);
    s.screen.WriteAt(kMessageColumn, kMessageRow, 6, "*** ｺﾏﾝﾄﾞﾗｲﾝﾊﾟﾗﾒｰﾀを削除しました ***");
    // The longer line it replaces may have reached a fourth row.
    showCommandLine(s, oldRows > 3 ? oldRows : 3);
}

void edit(Session& s) {
    const std::string directory =
        s.startup.listingElsewhere ? s.startup.listingDirectory : std::string();
    const FileEntry& entry = s.entries.entries[s.selector.editIndex];
    // In the web page no editor runs: the page offers the file instead.
    if (!entry.directory &&
        platform::offerFileToUser(directory.empty() ? entry.text : directory + "/" + entry.text)) {
        s.screen.SaveRow(kMessageRow);
        s.selector.messageShown = true;
        s.screen.WriteAt(kMessageColumn, kMessageRow, 6,
                         "*** ﾌｧｲﾙをﾀﾞｳﾝﾛｰﾄﾞします  直したらｱｯﾌﾟﾛｰﾄﾞしてください ***");
        return;
    }
    std::string command =
        EditorCommand(s.config, s.entries.entries[s.selector.editIndex], directory);
    if (command.empty()) {
        Beep();
        return;
    }
    if (platform::displayKind() == platform::DisplayKind::Window) {
        const std::string terminal = FindTerminalEmulator();
        if (terminal.empty()) {
            s.screen.SaveRow(kMessageRow);
            s.selector.messageShown = true;
            s.screen.WriteAt(kMessageColumn, kMessageRow, 6,
                             "*** ｴﾃﾞｨﾀを開く端末がありません ＜TERMINAL を設定！＞ ***");
            return;
        }
        command = InTerminalEmulator(terminal, command);
    }
    s.screen.SaveScreen();
    endScreen(s);
    int status = 0;
    const bool started = platform::runCommand(command, &status);
    s.screen.RestoreScreen();
    // The shell's own "not found" went to a screen that is gone again.
    if (EditorDidNotStart(started, status)) {
        s.screen.SaveRow(kMessageRow);
        s.selector.messageShown = true;
        s.screen.WriteAt(kMessageColumn, kMessageRow, 6,
                         "*** ｴﾃﾞｨﾀを起動できません ＜MENTAK.CFG の EDITOR を確認！＞ ***");
    }
}

// Line feeds that end a line as the shell reads the file: a quoted file name may
// hold one of its own.
int shellLineEnds(const std::string& bytes) {
    int ends = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (quoted) {
            quoted = c != '\'';
        } else if (c == '\\') {
            ++i;
        } else if (c == '\'') {
            quoted = true;
        } else if (c == '\n') {
            ++ends;
        }
    }
    return ends;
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

bool EditorDidNotStart(bool interpreterStarted, int exitStatus) {
    return !interpreterStarted || exitStatus == 126 || exitStatus == 127;
}

std::string BatchFileRefusal(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    // The link itself: one planted under the name would have the line written
    // wherever it points.
    const fs::file_status status = fs::symlink_status(path, error);
    // A name that cannot be looked at is left to the write, which reports why.
    if (error || !fs::exists(status)) return std::string();
    if (fs::is_symlink(status)) return "a symbolic link";
    if (fs::is_directory(status)) return "a folder";
    if (!fs::is_regular_file(status)) return "not a plain file";
    // The batch line and its line end; a file from DOS may end it with CR LF.
    constexpr std::uintmax_t kBatchFileSize = kCommandCapacity + 2;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) return std::string();
    if (size > kBatchFileSize) {
        return std::to_string(size) + " bytes, more than a batch line";
    }
    std::FILE* file = platform::openForReading(path);
    if (!file) return std::string();
    std::string bytes(kBatchFileSize + 1, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    if (shellLineEnds(bytes) > 1) return "more than one line";
    return std::string();
}

void CheckBatchFile(const std::string& path) {
    const std::string refusal = BatchFileRefusal(path);
    if (refusal.empty()) return;
    platform::closeDisplay();
    std::fprintf(stderr, "mentak: %s: not a batch file (%s); left unchanged\n", path.c_str(),
                 refusal.c_str());
    std::exit(1);
}

bool WriteBatchFile(const std::string& path, const std::string& line) {
    // The line goes to a new file beside the name, which then replaces whatever
    // one-line file the name held in one step: no link is followed, nothing is
    // created where a planted name points, and a reader never sees half a line.
    // A termination signal meanwhile waits, so that no new file is left behind.
    platform::EndSignalHold hold;
    std::string temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = path + ".~mentak-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        descriptor =
            open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) return false;
    }
    if (descriptor < 0) return false;
    const std::string bytes = line + "\n";
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && fsync(descriptor) == 0;
    int error = errno;
    if (close(descriptor) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        errno = error;
    }
    return ok;
}

int RunMainLoop(Session& s) {
    for (;;) {
        const int result = RunSelector(s.screen, s.selector, s.entries);
        if (result == kSelectQuit) {
            endScreen(s);
            return 1;
        }
        if (result == kSelectGo) {
            // The editor may have made a file of that name since start-up.
            CheckBatchFile(s.startup.batchFileName);
            if (!WriteBatchFile(s.startup.batchFileName, s.commandLine)) {
                FatalFileError("cannot write", s.startup.batchFileName, errno);
            }
            endScreen(s);
            return s.choices.count == 0 ? 1 : 0;
        }
        if (result == kSelectEdit) {
            edit(s);
        } else if (result == kSelectDeleteLast) {
            deleteLast(s);
        } else if (result >= 0 && result < s.entries.count) {
            choose(s, result);
        }
    }
}

}  // namespace mentak
