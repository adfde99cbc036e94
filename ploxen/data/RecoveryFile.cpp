#include "data/RecoveryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "data/DataFile.h"
#include "data/FileSet.h"
#include "data/SettingsFile.h"

namespace ploxen {

namespace {

// NAME.save and NAME.save.1 to NAME.save.99: a user who lost the terminal a
// hundred times without looking has more to sort out than a missing name.
constexpr int kMostRecoveryNames = 100;

std::string RecoveryName(const std::string& fileName, int number) {
    std::string name = fileName + ".save";
    if (number > 0) name += "." + std::to_string(number);
    return name;
}

using ContentsWriter = bool (*)(FileSet& files, const char* name, int slot, int descriptor);

RecoveryOutcome WriteOne(FileSet& files, const char* fileName, int slot, ContentsWriter write) {
    RecoveryOutcome outcome;
    outcome.fileName = fileName;
    for (int number = 0; number < kMostRecoveryNames; ++number) {
        const std::string name = RecoveryName(fileName, number);
        // Private, new, and never through a link someone planted under the name.
        const int descriptor =
            open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            if (errno == EEXIST) continue;
            outcome.error = errno;
            return outcome;
        }
        errno = 0;
        if (!write(files, fileName, slot, descriptor)) {
            outcome.error = errno != 0 ? errno : EIO;
            // Half the contents would be taken for all of them.
            unlink(name.c_str());
            return outcome;
        }
        outcome.recoveryName = name;
        return outcome;
    }
    outcome.error = EEXIST;
    return outcome;
}

}  // namespace

std::vector<RecoveryOutcome> WriteRecoveryFiles(FileSet& files) {
    std::vector<RecoveryOutcome> outcomes;
    const int slots = files.fileCount < kSlotCapacity ? files.fileCount : kSlotCapacity;
    for (int i = 0; i < slots; ++i) {
        const FileSlot& slot = files.slots[i];
        if (slot.dataModified) {
            outcomes.push_back(WriteOne(files, slot.dataFileName, i, WriteDataContents));
        }
        if (slot.settingsModified) {
            outcomes.push_back(WriteOne(files, slot.settingsFileName, i, WriteSettingsContents));
        }
    }
    return outcomes;
}

void WantRecoveryFiles(const std::string& fileName, std::vector<FolderNames::Wanted>& wanted) {
    wanted.push_back({FolderOf(fileName), RecoveryName(OwnName(fileName), 0)});
}

std::vector<std::string> FindRecoveryFiles(const std::string& fileName, const FolderNames& beside) {
    // One reading of the folder rather than a look at each of the hundred
    // names: every start asks this of every file it loads.
    const std::string folder = FolderOf(fileName);
    const std::string stem = RecoveryName(OwnName(fileName), 0);
    std::vector<bool> present(kMostRecoveryNames, false);
    for (const std::string& path : beside.Beginning(folder, stem)) {
        const std::string_view number =
            std::string_view(path).substr(folder.size() + 1 + stem.size());
        if (number.empty()) {
            present[0] = true;
            continue;
        }
        // ".1" to ".99", as RecoveryName writes them: no leading zero.
        if (number.size() < 2 || number.size() > 3 || number[0] != '.' || number[1] == '0')
            continue;
        int value = 0;
        bool digits = true;
        for (const char c : number.substr(1)) {
            digits = digits && c >= '0' && c <= '9';
            value = value * 10 + (c - '0');
        }
        if (digits && value < kMostRecoveryNames) present[value] = true;
    }
    std::vector<std::string> found;
    for (int number = 0; number < kMostRecoveryNames; ++number) {
        if (!present[number]) continue;
        const std::string name = RecoveryName(fileName, number);
        struct stat st {};
        if (lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) found.push_back(name);
    }
    return found;
}

std::vector<std::string> FindRecoveryFiles(const std::string& fileName) {
    std::vector<FolderNames::Wanted> wanted;
    WantRecoveryFiles(fileName, wanted);
    return FindRecoveryFiles(fileName, FolderNames(wanted));
}

}  // namespace ploxen
