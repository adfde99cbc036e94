/*
 * Lists the entries of folders by the start of their names. The constructor groups the wanted
 * stems by folder and only then reads, so one pass serves the stems of a folder together.
 * Beginning filters that stored listing when a stem covers its prefix; otherwise it reads the
 * folder on the spot and stores nothing. A stored listing is a snapshot: later changes in the
 * folder do not show in it.
 */
#include "data/FolderNames.h"

#include <dirent.h>

#include <algorithm>
#include <string_view>

namespace ploxen {

std::string FolderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    // A slash at 0 is the root itself: "/a" gives "/", where cutting before the slash would leave
    // an empty name.
    return slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
}

std::string OwnName(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

namespace {

bool Begins(std::string_view entry, std::string_view prefix) {
    return entry.substr(0, prefix.size()) == prefix;
}

// The entries of the folder whose names begin with one of the stems; none
// when it cannot be read.
std::vector<std::string> ReadFolder(const std::string& folder,
                                    const std::vector<std::string>& stems) {
    std::vector<std::string> kept;
    DIR* const dir = opendir(folder.c_str());
    if (dir == nullptr) return kept;
    while (const dirent* e = readdir(dir)) {
        const std::string_view entry = e->d_name;
        if (std::any_of(stems.begin(), stems.end(),
                        [entry](const std::string& stem) { return Begins(entry, stem); })) {
            // Copied, since the next readdir may overwrite the bytes that entry views.
            kept.emplace_back(entry);
        }
    }
    closedir(dir);
    return kept;
}

}  // namespace

FolderNames::FolderNames(const std::vector<Wanted>& wanted) {
    for (const Wanted& w : wanted) {
        auto folder = std::find_if(folders_.begin(), folders_.end(),
                                   [&w](const Folder& f) { return f.name == w.folder; });
        if (folder == folders_.end())
            folder = folders_.insert(folders_.end(), Folder{w.folder, {}, {}});
        if (std::find(folder->stems.begin(), folder->stems.end(), w.stem) == folder->stems.end()) {
            folder->stems.push_back(w.stem);
        }
    }
    for (Folder& folder : folders_) folder.entries = ReadFolder(folder.name, folder.stems);
}

std::vector<std::string> FolderNames::Beginning(const std::string& folder,
                                                const std::string& prefix) const {
    // A stem covers the prefix when the prefix begins with it: with the one stem "ab", "abc" is
    // answered from the listing, but "a" is not, as an entry such as "ax" was left out.
    const auto known = std::find_if(folders_.begin(), folders_.end(), [&](const Folder& f) {
        return f.name == folder &&
               std::any_of(f.stems.begin(), f.stems.end(),
                           [&](const std::string& stem) { return Begins(prefix, stem); });
    });
    std::vector<std::string> unknown;
    if (known == folders_.end()) unknown = ReadFolder(folder, {prefix});
    std::vector<std::string> found;
    for (const std::string& entry : known != folders_.end() ? known->entries : unknown) {
        if (Begins(entry, prefix)) found.push_back(folder + "/" + entry);
    }
    return found;
}

}  // namespace ploxen
