/*
 * Fills a table from a directory search and shortens an entry's text to the width shown.
 * Directories carry a trailing "/", which the shortening keeps, and cuts fall only between whole
 * characters.
 */
#include "EntryTable.h"

#include <vector>

#include "platform/host/Cp932.h"
#include "platform/host/Dos.h"

namespace mentak {

void BuildEntryTable(EntryTable& table, const std::string& directory, const std::string& mask) {
    std::vector<platform::DirEntry> found;
    table.count = 0;
    // A failed search leaves the table empty, as count is already zero.
    if (!platform::searchDirectory(directory, mask, found, kMaxEntries)) return;
    for (const platform::DirEntry& entry : found) {
        if (table.count >= kMaxEntries) break;
        FileEntry& slot = table.entries[table.count++];
        slot.directory = entry.directory;
        slot.text = entry.directory ? entry.name + "/" : entry.name;
    }
}

// Bytes of `text` that fill at most `columns` cells without splitting a two-byte character.
static std::size_t fittingBytes(const std::string& text, std::size_t columns) {
    std::size_t at = 0;
    while (at < text.size()) {
        const bool pair =
            platform::isLeadByte(static_cast<uint8_t>(text[at])) && at + 1 < text.size();
        const std::size_t width = pair ? 2 : 1;
        // With 5 columns and three two-byte characters this stops at 4 bytes, leaving one column
        // unused.
        if (at + width > columns) break;
        at += width;
    }
    return at;
}

std::string CellText(const FileEntry& entry) {
    const std::string& text = entry.text;
    if (text.size() <= static_cast<std::size_t>(kShownColumns) &&
        fittingBytes(text, kShownColumns) == text.size()) {
        return text;
    }
    // The slash is taken off, the name cut to one column less, and the slash put back, so a
    // shortened directory still shows as one.
    if (entry.directory) {
        const std::string name = text.substr(0, text.size() - 1);
        return name.substr(0, fittingBytes(name, kShownColumns - 1)) + "/";
    }
    return text.substr(0, fittingBytes(text, kShownColumns));
}

}  // namespace mentak
