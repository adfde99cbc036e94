// Replacing a file by its new contents while keeping the previous version
// under the backup name.
#pragma once
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/FileSet.h"
#include "data/FolderNames.h"
#include "data/OutputFile.h"

namespace ploxen {

// The identity of an open file (FileIdentity::known false when fstat fails).
FileIdentity IdentityOf(int descriptor);
// The same file, unchanged: identity, size and modification time agree.
bool SameFileState(const FileIdentity& a, const FileIdentity& b);

// The name with its extension (what follows the last "." of the file's own
// name, after the last separator) replaced, or added when there is none.
std::string SiblingName(const char* name, const char* extension);

// Rewriting a file in place, so that at every instant its name holds the
// whole old or the whole new contents and the old contents are in the file or
// its backup. The new contents go to a new file beside the file; then the old
// file is linked (or copied) to a temporary name that is renamed over the
// backup, the new file is renamed over the name and the folder is synced.
// Where a new file would not keep what the old one had (further hard links,
// an owner, group or extended attribute - ACLs among them - the saver cannot
// give it), the old contents are copied to the backup first and the file is
// then rewritten in place and synced. While a file is rewritten in place a
// marker beside it (NAME.~ploxen-inplace-XXXXXX, synced before the first
// write, removed after the last) says that the file may hold a mix and that
// its backup holds the previous version; a failing write puts the previous
// version back from the backup. A symbolic link is followed: the file it
// names is rewritten, its backup beside it; a link that cannot be resolved is
// not saved through. Whatever fails, the file and the older backup stay as
// they were. Temporary files carry ".~ploxen-" in their names; the next save
// of the same file removes those an interrupted save left, puts back an older
// backup that a save interrupted before its last rename had set aside, and,
// after an interrupted rewrite in place, keeps the backup as it is.
class FileRewrite {
  public:
    enum class Result {
        Done,
        SourceMissing,     // the file is not there to be renamed
        SourceUnreadable,  // it is there but cannot be read, or is a folder
        NotWritable,       // its owner may not write it
        BackupIsFile,      // the backup name names the file itself
        CannotCreate,      // the new contents cannot be written beside it
        WriteFailed,       // writing or syncing them failed (disk full, I/O error)
        RenameFailed,      // the file cannot be renamed to the backup name
        LinkUnresolved,    // a symbolic link whose file cannot be found out
    };

    FileRewrite(const char* name, const char* backupExtension);
    ~FileRewrite();
    FileRewrite(const FileRewrite&) = delete;
    FileRewrite& operator=(const FileRewrite&) = delete;

    // Opens the file for reading and creates the new file; Done or the failure.
    Result Open();
    std::FILE* source() const { return source_; }
    // The file as it was opened: the saver compares it with what it loaded.
    const FileIdentity& identity() const { return identity_; }
    OutputFile& output() { return output_; }
    // Reads the file again from its start; false when it cannot.
    bool Rewind();
    // Completes the new file and swaps it in; Done or the failure.
    Result Commit(bool readFailed);
    // The backup beside the file a symbolic link names.
    const std::string& backupName() const { return backupName_; }
    // The file under its name after a Commit that is Done.
    FileIdentity written() const;

  private:
    void Discard();
    void RemoveLeftovers(const FolderNames& beside) const;
    bool CopySourceTo(int descriptor) const;
    bool KeepsAttributes(int descriptor, const struct stat& file) const;
    Result CommitByRename();
    // The old contents under the backup name, as a second name of the file
    // or as a copy.
    Result MakeBackup(bool byLink);
    Result CommitInPlace();
    void RestoreOlderBackup();
    // A save interrupted after setting the older backup aside, while the
    // file was still old: the older backup goes back under its name.
    void PutBackSetAsideBackup(const FolderNames& beside, const struct stat& file);
    bool WriteMarker();
    // False when the marker stays.
    bool RemoveMarker();
    // The backup's contents back into the file rewritten in place.
    bool RollBackInPlace(int backup);

    std::string name_;    // the file itself (a symbolic link followed)
    std::string folder_;  // its folder
    std::string backupName_;
    std::string tempName_;   // the new contents
    std::string olderName_;  // a second name of the older backup while it may be restored
    std::FILE* source_ = nullptr;
    bool olderExisted_ = false;
    bool backupIsFile_ = false;  // the backup is a second name of the file
    int inPlace_ = -1;           // the file opened for writing when it is rewritten in place
    int backupCopy_ = -1;        // the backup made for a rewrite in place, open for reading
    bool linkUnresolved_ = false;
    // An earlier rewrite in place was interrupted: the backup may hold the
    // only whole previous version and is not replaced.
    bool keepBackup_ = false;
    std::string markerName_;               // the marker of this rewrite in place
    std::vector<std::string> oldMarkers_;  // those of interrupted ones
    FileIdentity identity_{};
    OutputFile output_;
};

// What an interrupted rewrite in place left: found when its marker is still
// beside the file.
struct InterruptedRewrite {
    enum class Holds {
        Previous,  // the file holds the previous version, the backup's contents
        New,       // the file holds the whole new version
        Unknown,   // the file may hold a mix of the two
    };
    bool found = false;
    Holds holds = Holds::Unknown;
    std::string backupName;  // where the previous version is
};

// A save of the file interrupted while it was still old, after it set the
// older backup aside: the older backup is put back under the backup's name,
// as it was before that save. Nothing else is changed.
void PutBackOlderBackup(const char* name, const char* backupExtension);

// Looks beside the file (a symbolic link followed) for the marker of an
// interrupted rewrite in place and compares the file with its backup and
// with the new contents left beside it. Changes nothing.
InterruptedRewrite FindInterruptedRewrite(const char* name, const char* backupExtension);

// What the two look for beside the file (a symbolic link followed): one
// FolderNames made of these, and of what else the start looks for, serves
// them with one reading of each folder; without it each reads the folder.
void WantLeftBeside(const char* name, const char* backupExtension,
                    std::vector<FolderNames::Wanted>& wanted);
void PutBackOlderBackup(const char* name, const char* backupExtension, const FolderNames& beside);
InterruptedRewrite FindInterruptedRewrite(const char* name, const char* backupExtension,
                                          const FolderNames& beside);

}  // namespace ploxen
