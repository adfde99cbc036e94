// The names that earlier runs may have left beside files, found by reading
// each folder once however many files and names are asked about.
#pragma once
#include <string>
#include <vector>

namespace ploxen {

// The folder of a name as the system sees it ("." or "/" when it has none);
// a backslash is a byte of the name here.
std::string FolderOf(const std::string& name);
// The name without its folder.
std::string OwnName(const std::string& name);

class FolderNames {
  public:
    // The entries of `folder` whose names begin with `stem` are kept.
    struct Wanted {
        std::string folder;
        std::string stem;
    };
    explicit FolderNames(const std::vector<Wanted>& wanted);
    // The kept entries of the folder whose names begin with the prefix, as
    // paths ("folder/name"), in the order the folder gave them; a folder or
    // a prefix that begins with no stem asked for it is read now.
    std::vector<std::string> Beginning(const std::string& folder, const std::string& prefix) const;

  private:
    struct Folder {
        std::string name;
        std::vector<std::string> stems;
        std::vector<std::string> entries;  // own names only
    };
    std::vector<Folder> folders_;
};

}  // namespace ploxen
