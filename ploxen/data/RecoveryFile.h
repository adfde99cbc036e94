// Recovery files: when the program has to end with edits not saved (a
// hang-up, a termination signal, the end of the keyboard input), each modified
// file's contents, as a save would write them, go to a new file beside it:
// NAME.save, or NAME.save.1, NAME.save.2 ... when that name is taken. The file
// itself and its backup are never touched, nor is an existing recovery file.
#pragma once
#include <string>
#include <vector>

#include "data/FolderNames.h"

namespace ploxen {

struct FileSet;

// One recovery file written, or the reason it could not be.
struct RecoveryOutcome {
    std::string fileName;      // the user's file
    std::string recoveryName;  // where its contents went; empty when nowhere
    int error = 0;             // 0 when written, else the system's reason
};

// The recovery files of every slot of the file set whose data or settings
// are modified, slot by slot, data first; nothing when nothing is modified.
std::vector<RecoveryOutcome> WriteRecoveryFiles(FileSet& files);

// The recovery files that an earlier run left beside the file, in the order
// of their names' numbers.
std::vector<std::string> FindRecoveryFiles(const std::string& fileName);

// What FindRecoveryFiles looks for beside the file, and the look itself in
// a FolderNames made of it: one reading of the folder serves it and the
// other looks of the start.
void WantRecoveryFiles(const std::string& fileName, std::vector<FolderNames::Wanted>& wanted);
std::vector<std::string> FindRecoveryFiles(const std::string& fileName, const FolderNames& beside);

}  // namespace ploxen
