// The graph settings file: comment lines (first byte "*") and key lines
// "key=value", CP932 text with CR LF line ends. Load, create a default file, and
// save in place after keeping the previous version as the ".org" backup.
//
// Each operation reports what it came to; the shell shows the error screens and
// the confirmation (shell/FileScreens.h).
#pragma once

#include "data/FileOutcome.h"

namespace ploxen {

struct FileSet;

// The backup's extension.
inline constexpr char kSettingsBackup[] = ".org";

// Reads every key line into the slot's GraphSettings; keyLine of each key read
// becomes minus its line number. Keys the file lacks keep their values.
FileOutcome ReadSettingsFile(FileSet& files, const char* name, int slot);

// Writes the default file (the sample defaults when NewDataCreated is set) and
// copies its three texts into the slot.
FileOutcome WriteNewSettingsFile(FileSet& files, const char* name, int slot);

// Moves the file to its backup name and rewrites it from there: comment lines
// and untouched keys copied, touched keys rebuilt, touched keys without a line
// added at the end, other lines dropped. A file changed on disk since it was
// read is rewritten only when the questions say so.
FileOutcome RewriteSettingsFile(FileSet& files, const char* name, int slot,
                                SaveQuestions& questions);

// Writes what a save of the slot would write now into the new file open on
// `descriptor` (which it closes): the file under `name` read as it stands,
// the slot's settings over it. Neither the file, its backup nor the slot is
// touched. False when the file could not be read whole or the writing failed.
bool WriteSettingsContents(FileSet& files, const char* name, int slot, int descriptor);

}  // namespace ploxen
