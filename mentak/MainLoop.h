// The launcher's main loop: acting on each decision of the selector.
#pragma once
#include <string>

#include "EntryTable.h"
#include "LauncherConfig.h"

namespace mentak {

// EDITOR, a blank and the entry's name as the editor's one argument; empty when it
// cannot be run (no EDITOR, or longer than a command line may be).
// `directory` is put before the name when it is not empty.
std::string EditorCommand(const LauncherConfig& config, const FileEntry& entry,
                          const std::string& directory);

// Writes the command line and LF as the batch file's one line; false on a write error.
bool WriteBatchFile(const std::string& path, const std::string& commandLine);

// Runs the selector until go or quit; returns the exit status.
int RunMainLoop();

}  // namespace mentak
