// The names of the listing directory, as the selector shows them.
#pragma once
#include <cstddef>
#include <string>

namespace mentak {

constexpr int kMaxEntries = 512;
// A grid cell is 16 columns wide; a name shows in 15 of them so that a blank always
// parts it from the next one.
constexpr int kCellColumns = 16;
constexpr int kShownColumns = 15;

struct FileEntry {
    std::string text;  // the whole real name, a directory's followed by "/"
    bool directory = false;
};

struct EntryTable {
    FileEntry entries[kMaxEntries];
    int count = 0;
};

// "." and ".." first, then byte order; at most kMaxEntries. A folder that cannot be
// read gives an empty table.
void BuildEntryTable(EntryTable& table, const std::string& directory, const std::string& mask);

// What a cell shows of the entry: as much as fits in kShownColumns, never half of a
// two-byte character; a cut directory name keeps its "/".
std::string CellText(const FileEntry& entry);

}  // namespace mentak
