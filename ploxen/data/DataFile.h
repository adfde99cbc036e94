// The data file: comment lines (first byte "*") and lines of two numbers
// separated by a comma, CP932 text with CR LF line ends. Load, create, and save
// in place after keeping the previous version as the ".bak" backup.
//
// Each operation ends the program with exit code 1, after its error screen and
// one key, when a file cannot be opened, renamed or written.
#pragma once

namespace ploxen {

// Fills the slot's DataTable from the file: up to 100 pairs, count at most 24,
// pointLine of every pair read set to minus its line number.
void LoadDataFile(const char* name, int slot);

// Writes a new file: the comment header, then the slot's pairs in 8.4 format.
void CreateDataFile(const char* name, int slot);

// Moves the file to its backup name and rewrites it from there: comment lines
// and untouched pairs copied, touched pairs in the slot's number format, pairs
// without a line added after the last data line kept; then the confirmation.
void SaveDataFile(const char* name, int slot);

}  // namespace ploxen
