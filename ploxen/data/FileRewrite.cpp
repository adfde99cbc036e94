#include "data/FileRewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/FolderNames.h"
#include "platform/host/Dos.h"

namespace ploxen {

namespace {

// Files that cannot be synced (devices, pipes) say EINVAL: nothing is lost there.
bool Synced(int descriptor) { return fsync(descriptor) == 0 || errno == EINVAL; }

FileIdentity IdentityOfStat(const struct stat& st) {
    return FileIdentity{true,
                        static_cast<uint64_t>(st.st_dev),
                        static_cast<uint64_t>(st.st_ino),
                        static_cast<int64_t>(st.st_size),
                        static_cast<int64_t>(st.st_mtim.tv_sec),
                        static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

}  // namespace

FileIdentity IdentityOf(int descriptor) {
    struct stat st {};
    return fstat(descriptor, &st) == 0 ? IdentityOfStat(st) : FileIdentity{};
}

bool SameFileState(const FileIdentity& a, const FileIdentity& b) {
    return a.known == b.known && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds;
}

std::string SiblingName(const char* name, const char* extension) {
    const std::string whole = name;
    const std::size_t nameStart = platform::pathNameStart(whole);
    const std::size_t dot = whole.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot >= nameStart;
    return (hasExtension ? whole.substr(0, dot) : whole) + extension;
}

namespace {

// The temporary names of a save: the file's or the backup's name, this mark,
// what the name is for, and six characters of mkstemp.
constexpr const char* kTempMark = ".~ploxen-";
constexpr const char* kNewPart = "new-";
constexpr const char* kBackupPart = "bak-";
constexpr const char* kOlderPart = "old-";
constexpr const char* kInPlacePart = "inplace-";
constexpr std::size_t kUniqueLength = 6;

// A new file of a unique temporary name beside `base`, readable and writable
// by its owner only until the saver gives it the file's mode; -1 when it
// cannot be made.
int CreateTemporary(const std::string& base, const char* part, std::string& created) {
    std::string name = base + kTempMark + part + std::string(kUniqueLength, 'X');
    const int descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor >= 0) created = name;
    return descriptor;
}

// A second name for an existing file; the name is empty when there is none.
void LinkTemporary(const std::string& existing, const std::string& base, const char* part,
                   std::string& created) {
    created.clear();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name;
        const int descriptor = CreateTemporary(base, part, name);
        if (descriptor < 0) return;
        close(descriptor);
        // link() does not replace: the unique name is taken from mkstemp,
        // given up and linked to at once.
        unlink(name.c_str());
        if (link(existing.c_str(), name.c_str()) == 0) {
            created = name;
            return;
        }
        if (errno != EEXIST) return;
    }
}

bool WriteAll(int descriptor, const char* bytes, std::size_t length, off_t at) {
    while (length > 0) {
        const ssize_t written = pwrite(descriptor, bytes, length, at);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        length -= static_cast<std::size_t>(written);
        at += written;
    }
    return true;
}

// Copies the whole of one open file into another from its start: false on
// any error.
bool CopyContents(int from, int to, off_t* copied = nullptr) {
    std::vector<char> block(64 * 1024);
    off_t at = 0;
    for (;;) {
        const ssize_t got = pread(from, block.data(), block.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        if (!WriteAll(to, block.data(), static_cast<std::size_t>(got), at)) return false;
        at += got;
    }
    if (copied != nullptr) *copied = at;
    return true;
}

bool SyncFolder(const std::string& folder) {
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    const bool ok = fsync(dir) == 0;
    return close(dir) == 0 && ok;
}

bool IsTemporary(const std::string& entry, const std::string& prefix) {
    return entry.size() == prefix.size() + kUniqueLength &&
           entry.compare(0, prefix.size(), prefix) == 0;
}

// The regular files of the folder whose names are `prefix` and six characters.
std::vector<std::string> TemporariesOf(const FolderNames& names, const std::string& folder,
                                       const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& path : names.Beginning(folder, prefix)) {
        if (!IsTemporary(OwnName(path), prefix)) continue;
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) found.push_back(path);
    }
    return found;
}

// The two files hold the same bytes; false when either cannot be read.
bool SameContents(int a, int b) {
    std::vector<char> left(64 * 1024);
    std::vector<char> right(64 * 1024);
    off_t at = 0;
    for (;;) {
        const ssize_t got = pread(a, left.data(), left.size(), at);
        if (got < 0) return false;
        ssize_t other = 0;
        while (other < got) {
            const ssize_t more =
                pread(b, right.data() + other, static_cast<std::size_t>(got - other), at + other);
            if (more < 0) return false;
            if (more == 0) break;
            other += more;
        }
        if (other != got ||
            std::memcmp(left.data(), right.data(), static_cast<std::size_t>(got)) != 0)
            return false;
        if (got == 0) {
            char extra = 0;
            return pread(b, &extra, 1, at) == 0;
        }
        at += got;
    }
}

bool SameContents(const std::string& a, const std::string& b) {
    const int left = open(a.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int right = open(b.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const bool same = left >= 0 && right >= 0 && SameContents(left, right);
    if (left >= 0) close(left);
    if (right >= 0) close(right);
    return same;
}

// The file a name stands for, a symbolic link followed; false when the name
// is a link that cannot be resolved (or it cannot be told whether it is one).
bool ResolveName(const char* name, std::string& resolved) {
    resolved = name;
    struct stat link {};
    if (lstat(name, &link) != 0) return errno == ENOENT || errno == ENOTDIR;
    if (!S_ISLNK(link.st_mode)) return true;
    char* const path = realpath(name, nullptr);
    if (path == nullptr) return false;
    resolved = path;
    std::free(path);
    return true;
}

// The temporaries of the file's and the backup's names.
void WantLeftBeside(const std::string& file, const std::string& backupName,
                    std::vector<FolderNames::Wanted>& wanted) {
    wanted.push_back({FolderOf(file), OwnName(file) + kTempMark});
    wanted.push_back({FolderOf(file), OwnName(backupName) + kTempMark});
}

}  // namespace

FileRewrite::FileRewrite(const char* name, const char* backupExtension) : name_(name) {
    // A symbolic link is followed: the file it names gets the new contents
    // and its backup stands beside it. A link that cannot be followed is not
    // saved through: the file in its place would replace it.
    linkUnresolved_ = !ResolveName(name, name_);
    folder_ = FolderOf(name_);
    backupName_ = SiblingName(name_.c_str(), backupExtension);
}

FileRewrite::~FileRewrite() { Discard(); }

void FileRewrite::Discard() {
    if (source_ != nullptr) std::fclose(source_);
    source_ = nullptr;
    if (inPlace_ >= 0) close(inPlace_);
    inPlace_ = -1;
    if (backupCopy_ >= 0) close(backupCopy_);
    backupCopy_ = -1;
    if (output_.IsOpen()) output_.Finish();
    if (!tempName_.empty()) unlink(tempName_.c_str());
    tempName_.clear();
    if (!olderName_.empty()) unlink(olderName_.c_str());
    olderName_.clear();
}

// The markers of interrupted rewrites in place stay: they go only once the
// file is whole again.
void FileRewrite::RemoveLeftovers(const FolderNames& beside) const {
    const std::string file = OwnName(name_) + kTempMark;
    const std::string backup = OwnName(backupName_) + kTempMark;
    for (const std::string& prefix : {file + kNewPart, backup + kBackupPart, backup + kOlderPart}) {
        for (const std::string& path : TemporariesOf(beside, folder_, prefix)) unlink(path.c_str());
    }
}

namespace {

// A save interrupted after it set the older backup aside under a second
// name, while the file was still old: the backup is the file itself (linked
// to it by the save) or a copy of it made for a rewrite in place that never
// began, and the older backup goes back under its name.
bool PutBackSetAside(const FolderNames& beside, const std::string& folder, const std::string& name,
                     const std::string& backupName, const struct stat& file, bool backupIsFile) {
    for (const std::string& older :
         TemporariesOf(beside, folder, OwnName(backupName) + kTempMark + kOlderPart)) {
        struct stat st {};
        if (stat(older.c_str(), &st) != 0 || (st.st_dev == file.st_dev && st.st_ino == file.st_ino))
            continue;
        if (!backupIsFile && !SameContents(name, backupName)) continue;
        if (rename(older.c_str(), backupName.c_str()) != 0) return false;
        SyncFolder(folder);
        return true;
    }
    return false;
}

}  // namespace

void FileRewrite::PutBackSetAsideBackup(const FolderNames& beside, const struct stat& file) {
    if (PutBackSetAside(beside, folder_, name_, backupName_, file, backupIsFile_)) {
        backupIsFile_ = false;
    }
}

// Gives the new file the old one's owner, group, mode and extended
// attributes; false when any of them cannot be given.
bool FileRewrite::KeepsAttributes(int descriptor, const struct stat& file) const {
    const int source = fileno(source_);
    if ((file.st_uid != geteuid() || file.st_gid != getegid()) &&
        fchown(descriptor, file.st_uid, file.st_gid) != 0) {
        return false;
    }
    if (fchmod(descriptor, file.st_mode & 07777) != 0) return false;
    const ssize_t listed = flistxattr(source, nullptr, 0);
    if (listed < 0) return errno == ENOTSUP;
    std::vector<char> names(static_cast<std::size_t>(listed) + 1);
    const ssize_t length = flistxattr(source, names.data(), names.size());
    if (length < 0) return false;
    for (ssize_t at = 0; at < length;
         at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
        const char* const attribute = names.data() + at;
        const ssize_t size = fgetxattr(source, attribute, nullptr, 0);
        if (size < 0) return false;
        std::vector<char> value(static_cast<std::size_t>(size) + 1);
        const ssize_t got = fgetxattr(source, attribute, value.data(), value.size());
        if (got < 0 ||
            fsetxattr(descriptor, attribute, value.data(), static_cast<std::size_t>(got), 0) != 0) {
            return false;
        }
    }
    return true;
}

FileRewrite::Result FileRewrite::Open() {
    if (linkUnresolved_) return Result::LinkUnresolved;
    source_ = platform::openForReading(name_);
    if (source_ == nullptr) {
        return errno == ENOENT || errno == ENOTDIR ? Result::SourceMissing
                                                   : Result::SourceUnreadable;
    }
    struct stat file {};
    struct stat backup {};
    if (fstat(fileno(source_), &file) != 0 || S_ISDIR(file.st_mode)) {
        Discard();
        return Result::SourceUnreadable;
    }
    identity_ = IdentityOfStat(file);
    // A file its owner may not write is not overwritten, whoever saves.
    if ((file.st_mode & S_IWUSR) == 0) {
        Discard();
        return Result::NotWritable;
    }
    if (backupName_ == name_) {
        Discard();
        return Result::BackupIsFile;
    }
    // A backup that is a second name of the file (a save interrupted after
    // making it) already holds the old contents; it is not one of the file's
    // own links.
    backupIsFile_ = stat(backupName_.c_str(), &backup) == 0 && backup.st_dev == file.st_dev &&
                    backup.st_ino == file.st_ino;
    const nlink_t links = file.st_nlink - (backupIsFile_ ? 1 : 0);
    // After an interrupted rewrite in place the file may be a mix: the
    // backup holds the whole previous version and stays.
    // What earlier saves left beside the file and the backup, in one reading of the folder.
    std::vector<FolderNames::Wanted> wanted;
    WantLeftBeside(name_, backupName_, wanted);
    const FolderNames beside(wanted);
    oldMarkers_ = TemporariesOf(beside, folder_, OwnName(name_) + kTempMark + kInPlacePart);
    // A backup removed since is nothing to keep: the save makes a new one.
    struct stat kept {};
    keepBackup_ = !oldMarkers_.empty() && lstat(backupName_.c_str(), &kept) == 0 &&
                  S_ISREG(kept.st_mode);
    if (!keepBackup_) PutBackSetAsideBackup(beside, file);
    RemoveLeftovers(beside);
    const int descriptor = CreateTemporary(name_, kNewPart, tempName_);
    if (descriptor < 0) {
        Discard();
        return Result::CannotCreate;
    }
    // A new file in its place would split further hard links and lose what
    // this user cannot give it: then the file is rewritten in place.
    const bool keeps = KeepsAttributes(descriptor, file);
    if (!output_.Adopt(descriptor)) {
        Discard();
        return Result::CannotCreate;
    }
    if (S_ISREG(file.st_mode) && (links > 1 || !keeps)) {
        inPlace_ = open(name_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (inPlace_ < 0) {
            Discard();
            return Result::NotWritable;
        }
    }
    return Result::Done;
}

// The readers read past stdio: the descriptor itself goes back.
bool FileRewrite::Rewind() { return lseek(fileno(source_), 0, SEEK_SET) == 0; }

bool FileRewrite::CopySourceTo(int descriptor) const {
    return CopyContents(fileno(source_), descriptor) && Synced(descriptor);
}

void FileRewrite::RestoreOlderBackup() {
    // A backup kept from an interrupted rewrite was never replaced.
    if (keepBackup_) return;
    if (!olderExisted_) {
        // There was no older backup: the new one goes again.
        unlink(backupName_.c_str());
    } else if (!olderName_.empty()) {
        // Put back, or else left under its temporary name rather than removed.
        rename(olderName_.c_str(), backupName_.c_str());
        olderName_.clear();
    }
}

FileRewrite::Result FileRewrite::Commit(bool readFailed) {
    if (readFailed || std::ferror(source_) != 0) {
        Discard();
        return Result::SourceUnreadable;
    }
    if (!output_.Finish()) {
        Discard();
        return Result::WriteFailed;
    }
    // The older backup keeps a second name until the save is done, so that a
    // failure can put it back.
    struct stat older {};
    olderExisted_ = lstat(backupName_.c_str(), &older) == 0;
    if (!keepBackup_ && olderExisted_ && S_ISREG(older.st_mode)) {
        LinkTemporary(backupName_, backupName_, kOlderPart, olderName_);
    }
    const Result result = inPlace_ >= 0 ? CommitInPlace() : CommitByRename();
    // The file is whole again: what the interrupted rewrites left goes.
    if (result == Result::Done) {
        for (const std::string& marker : oldMarkers_) unlink(marker.c_str());
        if (!oldMarkers_.empty()) SyncFolder(folder_);
    }
    Discard();
    return result;
}

FileRewrite::Result FileRewrite::CommitByRename() {
    if (!backupIsFile_ && !keepBackup_) {
        const Result made = MakeBackup(true);
        if (made != Result::Done) return made;
    }
    if (rename(tempName_.c_str(), name_.c_str()) != 0) {
        RestoreOlderBackup();
        return Result::RenameFailed;
    }
    tempName_.clear();
    // The renames themselves reach the disk with the folder; when they cannot
    // be made sure of, the old file and the older backup go back. A backup
    // kept from an interrupted rewrite stays where it is.
    if (SyncFolder(folder_)) return Result::Done;
    if (!keepBackup_ && rename(backupName_.c_str(), name_.c_str()) == 0) RestoreOlderBackup();
    SyncFolder(folder_);
    return Result::WriteFailed;
}

FileRewrite::Result FileRewrite::MakeBackup(bool byLink) {
    std::string backup;
    if (byLink) LinkTemporary(name_, backupName_, kBackupPart, backup);
    if (backup.empty()) {
        // A copy: for a file rewritten in place, or where the file system
        // has no hard links. It stays open: a rewrite in place that fails
        // takes the old contents back from it.
        const int descriptor = CreateTemporary(backupName_, kBackupPart, backup);
        if (descriptor < 0) return Result::CannotCreate;
        struct stat file {};
        if (fstat(fileno(source_), &file) == 0) KeepsAttributes(descriptor, file);
        if (!CopySourceTo(descriptor)) {
            close(descriptor);
            unlink(backup.c_str());
            return Result::WriteFailed;
        }
        if (backupCopy_ >= 0) close(backupCopy_);
        backupCopy_ = descriptor;
    }
    if (rename(backup.c_str(), backupName_.c_str()) != 0) {
        unlink(backup.c_str());
        return Result::RenameFailed;
    }
    return Result::Done;
}

bool FileRewrite::WriteMarker() {
    const int descriptor = CreateTemporary(name_, kInPlacePart, markerName_);
    if (descriptor < 0) return false;
    const std::string text = "the previous version is in " + backupName_ + "\n";
    const bool ok = WriteAll(descriptor, text.data(), text.size(), 0) && Synced(descriptor);
    if (close(descriptor) != 0 || !ok || !SyncFolder(folder_)) {
        RemoveMarker();
        return false;
    }
    return true;
}

bool FileRewrite::RemoveMarker() {
    if (markerName_.empty()) return true;
    const bool removed = unlink(markerName_.c_str()) == 0;
    markerName_.clear();
    SyncFolder(folder_);
    return removed;
}

bool FileRewrite::RollBackInPlace(int backup) {
    off_t restored = 0;
    return backup >= 0 && CopyContents(backup, inPlace_, &restored) &&
           ftruncate(inPlace_, restored) == 0 && Synced(inPlace_);
}

// The file is touched only once the previous version is in the backup, a
// separate synced file, and the marker says that the file is being
// rewritten: whatever happens then, a whole previous version exists, and an
// interrupted rewrite is seen at the next start.
FileRewrite::Result FileRewrite::CommitInPlace() {
    if (keepBackup_) {
        // The backup holds the version from before the interrupted rewrite.
        backupCopy_ = open(backupName_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (backupCopy_ < 0) return Result::WriteFailed;
    } else {
        const Result backedUp = MakeBackup(false);
        if (backedUp != Result::Done) return backedUp;
    }
    struct stat file {};
    if (!SyncFolder(folder_) || fstat(fileno(source_), &file) != 0 || !WriteMarker()) {
        RestoreOlderBackup();
        return Result::WriteFailed;
    }
    const auto untouched = [this] {
        RemoveMarker();
        RestoreOlderBackup();
        return Result::WriteFailed;
    };
    // The old contents are safe in the backup: now the file itself.
    const int fresh = open(tempName_.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat made {};
    if (fresh < 0 || fstat(fresh, &made) != 0) {
        if (fresh >= 0) close(fresh);
        return untouched();
    }
    // Room for the longer contents first, so that a full disk leaves the
    // file as it was; the size stays until the contents are written.
    if (made.st_size > file.st_size &&
        fallocate(inPlace_, FALLOC_FL_KEEP_SIZE, 0, made.st_size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        close(fresh);
        return untouched();
    }
    off_t length = 0;
    bool ok = CopyContents(fresh, inPlace_, &length) && length == made.st_size &&
              ftruncate(inPlace_, length) == 0 && Synced(inPlace_);
    close(fresh);
    if (!ok) {
        // The old contents go back from the backup, never from the file
        // itself, which holds part of the new ones now. Until they are whole
        // again the marker stays and the backup holds them.
        if (RollBackInPlace(backupCopy_)) {
            RemoveMarker();
            RestoreOlderBackup();
            if (keepBackup_) {
                for (const std::string& marker : oldMarkers_) unlink(marker.c_str());
            }
        }
        return Result::WriteFailed;
    }
    // A marker that stays says at the next start that the file may be a
    // mix; the new contents stay beside it, so that it can tell they are whole.
    if (!RemoveMarker()) tempName_.clear();
    return Result::Done;
}

FileIdentity FileRewrite::written() const {
    const int descriptor = open(name_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return FileIdentity{};
    const FileIdentity identity = IdentityOf(descriptor);
    close(descriptor);
    return identity;
}

void WantLeftBeside(const char* name, const char* backupExtension,
                    std::vector<FolderNames::Wanted>& wanted) {
    std::string file;
    if (ResolveName(name, file)) {
        WantLeftBeside(file, SiblingName(file.c_str(), backupExtension), wanted);
    }
}

void PutBackOlderBackup(const char* name, const char* backupExtension, const FolderNames& beside) {
    std::string file;
    if (!ResolveName(name, file)) return;
    const std::string folder = FolderOf(file);
    const std::string backupName = SiblingName(file.c_str(), backupExtension);
    // After an interrupted rewrite in place the backup holds the previous version.
    if (!TemporariesOf(beside, folder, OwnName(file) + kTempMark + kInPlacePart).empty()) return;
    struct stat st {};
    struct stat backup {};
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        stat(backupName.c_str(), &backup) != 0) {
        return;
    }
    PutBackSetAside(beside, folder, file, backupName, st,
                    backup.st_dev == st.st_dev && backup.st_ino == st.st_ino);
}

void PutBackOlderBackup(const char* name, const char* backupExtension) {
    std::vector<FolderNames::Wanted> wanted;
    WantLeftBeside(name, backupExtension, wanted);
    PutBackOlderBackup(name, backupExtension, FolderNames(wanted));
}

InterruptedRewrite FindInterruptedRewrite(const char* name, const char* backupExtension,
                                          const FolderNames& beside) {
    InterruptedRewrite found;
    std::string file;
    if (!ResolveName(name, file)) return found;
    const std::string folder = FolderOf(file);
    if (TemporariesOf(beside, folder, OwnName(file) + kTempMark + kInPlacePart).empty()) {
        return found;
    }
    found.found = true;
    found.backupName = SiblingName(file.c_str(), backupExtension);
    if (SameContents(file, found.backupName)) {
        found.holds = InterruptedRewrite::Holds::Previous;
        return found;
    }
    for (const std::string& fresh :
         TemporariesOf(beside, folder, OwnName(file) + kTempMark + kNewPart)) {
        if (SameContents(file, fresh)) {
            found.holds = InterruptedRewrite::Holds::New;
            break;
        }
    }
    return found;
}

InterruptedRewrite FindInterruptedRewrite(const char* name, const char* backupExtension) {
    std::vector<FolderNames::Wanted> wanted;
    WantLeftBeside(name, backupExtension, wanted);
    return FindInterruptedRewrite(name, backupExtension, FolderNames(wanted));
}

}  // namespace ploxen
