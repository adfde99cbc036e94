// The launcher's main loop: acting on each decision of the selector.
#pragma once
#include <string>

#include "EntryTable.h"
#include "LauncherConfig.h"

namespace mentak {

struct Session;

// EDITOR, a blank and the entry's name as the editor's one argument; empty when it
// cannot be run (no EDITOR, or longer than a command line may be).
// `directory` is put before the name when it is not empty.
std::string EditorCommand(const LauncherConfig& config, const FileEntry& entry,
                          const std::string& directory);

// Writes the command line and LF as the batch file's one line, into a new file that
// then takes the name; false (errno set, nothing left behind) on a write error.
bool WriteBatchFile(const std::string& path, const std::string& commandLine);

// Why the file at `path` must not be replaced by the batch line: it is a symbolic
// link, a folder or some other non-file, or it holds more than one batch line could (a data or
// settings file the user named by mistake). Empty when there is no such file or it
// is a one-line file of at most a batch line's size.
std::string BatchFileRefusal(const std::string& path);
// Ends the run with status 1 and the reason on standard error when the batch file
// must not be replaced; the file is left as it is.
void CheckBatchFile(const std::string& path);

// Whether the editor command's run shows the editor could not be started: the
// interpreter itself did not start, or it ended with the shell's status for a
// command it cannot find (127) or cannot execute (126).
bool EditorDidNotStart(bool interpreterStarted, int exitStatus);

// Runs the selector until go or quit; returns the exit status.
int RunMainLoop(Session& session);

}  // namespace mentak
