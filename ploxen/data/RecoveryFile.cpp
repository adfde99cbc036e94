#include "data/RecoveryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

std::vector<std::string> FindRecoveryFiles(const std::string& fileName) {
    std::vector<std::string> found;
    for (int number = 0; number < kMostRecoveryNames; ++number) {
        const std::string name = RecoveryName(fileName, number);
        struct stat st {};
        if (lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) found.push_back(name);
    }
    return found;
}

}  // namespace ploxen
