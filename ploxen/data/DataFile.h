// The data file: comment lines (first byte "*") and lines of two numbers
// separated by a comma, CP932 text with CR LF line ends. Load, create, and save
// in place after keeping the previous version as the ".bak" backup.
//
// Each operation reports what it came to; the shell shows the error screens and
// the confirmation (shell/FileScreens.h).
#pragma once

#include "data/FileOutcome.h"

namespace ploxen {

struct FileSet;

// The backup's extension.
inline constexpr char kDataBackup[] = ".bak";

// Fills the slot's DataTable from the file: up to 100 pairs, count at most 24,
// pointLine of every pair read set to minus its line number.
FileOutcome ReadDataFile(FileSet& files, const char* name, int slot);

// Writes a new file: the comment header, then the slot's pairs in 8.4 format.
FileOutcome WriteNewDataFile(FileSet& files, const char* name, int slot);

// Moves the file to its backup name and rewrites it from there: comment lines
// and untouched pairs copied, touched pairs in the slot's number format, pairs
// without a line added after the last data line kept. A file changed on disk
// since it was read is rewritten only when the questions say so.
FileOutcome RewriteDataFile(FileSet& files, const char* name, int slot, SaveQuestions& questions);

// Writes what a save of the slot would write now into the new file open on
// `descriptor` (which it closes): the file under `name` read as it stands,
// the slot's pairs over it. Neither the file, its backup nor the slot is
// touched. False when the file could not be read whole or the writing failed
// (errno tells why).
bool WriteDataContents(FileSet& files, const char* name, int slot, int descriptor);

}  // namespace ploxen
