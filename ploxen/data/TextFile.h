// What the data and settings files share: reading CP932 text lines the DOS
// way, the number conversions of their values, writing CR LF lines with every
// write checked, and replacing a file by its new contents while keeping the
// previous version under the backup name.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/FileSet.h"

namespace ploxen {

// A comment line: its first byte is "*". Both formats copy comment lines as
// they are and read nothing from them.
inline bool IsCommentLine(std::string_view line) { return !line.empty() && line[0] == '*'; }

// A decimal real as the files write it: leading blanks skipped, optional sign,
// digits with an optional point, optional exponent; stops at the first byte that
// does not fit; 0 without digits. Independent of the locale; a value too large
// for a double becomes the largest one of its sign.
double ConvertReal(const char* text);
// A decimal integer: leading blanks, optional sign, digits; its low 16 bits.
int16_t ConvertInteger(const char* text);

// A file being written: every write and the close are checked, and the data
// are on the disk (fsync) before Finish reports success. A large file is sent
// to the disk while it is written, so that the sync at the end has little
// left to wait for.
class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file; false when it cannot, also when the name is taken:
    // a creation never overwrites a file.
    bool Create(const char* name);
    // Takes over a file opened by the caller (a descriptor of a new file).
    bool Adopt(int descriptor);
    void Write(std::string_view bytes);
    // The text and CR LF.
    void WriteLine(std::string_view text);
    // Appends `length` bytes of another file from `offset` on, as they stand;
    // false when that file ends before them or cannot be read.
    bool CopyFrom(int descriptor, uint64_t offset, uint64_t length);
    // Flushes, syncs and closes; false when anything written since the file was
    // opened failed.
    bool Finish();
    bool IsOpen() const { return descriptor_ >= 0; }

  private:
    bool Flush();
    bool WriteOut(const char* bytes, std::size_t length);
    void SendToDisk();

    int descriptor_ = -1;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
    bool copyByKernel_ = true;  // copy_file_range works between these files
    uint64_t written_ = 0;      // bytes handed to the system
    uint64_t sent_ = 0;         // of them, those already sent to the disk
    uint64_t sentBefore_ = 0;   // the end of the part sent before that
};

// The identity of an open file (FileIdentity::known false when fstat fails).
FileIdentity IdentityOf(int descriptor);
// The same file, unchanged: identity, size and modification time agree.
bool SameFileState(const FileIdentity& a, const FileIdentity& b);

// Reads lines: a line feed ends a line, carriage returns are dropped, a Ctrl-Z
// byte (or the end of the file) ends the file; a last line without a line feed
// is a line. Only the first kKeptBytes of a line are held: what a line means
// to the loaders stands in its first bytes, and a file of one endless line must
// not fill the memory. The rest of a longer line stays in the file until the
// next line is read or CopyLine streams it to a new file.
class LineReader {
  public:
    static constexpr std::size_t kKeptBytes = 4096;
    // Runs shorter than this are copied line by line; at most kMostRuns are noted.
    static constexpr uint64_t kLeastRunBytes = 64 * 1024;
    static constexpr std::size_t kMostRuns = 4096;

    // Reads the file from where it stands, which is its start when runs are noted.
    explicit LineReader(std::FILE* file);
    // Notes the runs of comment lines of kLeastRunBytes or more from here on.
    void NoteCommentRuns(std::vector<CommentRun>* runs) { runs_ = runs; }
    // The next line without its line end; false when the file has ended.
    bool next();
    // Passes over the comment lines from here on that stand in the file as a
    // save writes them (as next() would read them, noting their runs), and
    // says how many it passed: a loader does nothing with them but count.
    LineMark PassCommentLines();
    // The line's first bytes, at most kKeptBytes of them; valid until the next
    // call of next(), CopyLine or CopyRun.
    std::string_view text() const { return text_; }
    // The same bytes as a string.
    const std::string& line() const;
    // The line goes on past the bytes held, and its rest is still unread.
    bool cut() const { return restPending_; }
    // Writes the whole line as read (carriage returns dropped) and CR LF. A cut
    // line's rest is read from the file as it is written: copy a line once.
    void CopyLine(OutputFile& out);
    // The next line to be read is the first line of the run, where it was
    // when the run was noted.
    bool AtRun(const CommentRun& run) const;
    // Copies the run (the next lines, AtRun) to out as it stands and goes on
    // after it; false when the file does not hold it any more.
    bool CopyRun(const CommentRun& run, OutputFile& out);
    // A read error occurred (the lines read so far are not the whole file).
    bool failed() const { return error_ != 0; }
    // The system's error number of the failed read.
    int error() const { return error_; }

  private:
    // Refills the block once it is used up; false at the end of the file.
    bool Fill();
    // The offset in the block of the first line feed, carriage return or
    // Ctrl-Z from at_ on, or end_ when there is none.
    std::size_t NextMark() const;
    // A line that is not all in the block with its line end, or holds a
    // carriage return, or is cut: it is put together in line_.
    bool NextInPieces();
    // Passes over the rest of a cut line up to its line end, writing it to
    // out unless that is null.
    void PassRest(OutputFile* out);
    // Notes a line read: whether it stands in the file as its text, CR and
    // LF, and where; a run of comment lines grows or ends with it.
    void NoteLine(bool asWritten, uint64_t start, uint64_t bytes) {
        if (asWritten && IsCommentLine(text_)) return NoteCommentLine(start, bytes);
        ++lineNumber_;
        if (run_.lines > 0) EndRun();
    }
    void NoteCommentLine(uint64_t start, uint64_t bytes) {
        ++lineNumber_;
        if (runs_ == nullptr) return;
        if (run_.lines == 0) run_ = CommentRun{lineNumber_, 0, start, 0};
        ++run_.lines;
        run_.bytes += bytes;
    }
    void EndRun();

    int descriptor_;
    std::unique_ptr<char[]> block_;
    std::vector<uint64_t> marks_;  // a bit for each line feed, carriage return and Ctrl-Z
    std::size_t at_ = 0;           // the next byte of the block
    std::size_t end_ = 0;          // the bytes of the block read
    uint64_t blockStart_ = 0;      // the block's offset in the file, from where reading began
    uint64_t nextRead_ = 0;        // the offset the next read gets
    std::string_view text_;
    mutable std::string line_;
    mutable bool lineHeld_ = false;  // line_ holds text_
    bool ended_ = false;
    bool restPending_ = false;
    std::size_t rawLength_ = 0;  // the line as it stands before at_, CR LF included; 0 when not so
    int error_ = 0;
    LineMark lineNumber_ = 0;  // lines read
    std::vector<CommentRun>* runs_ = nullptr;
    CommentRun run_{};  // the run being noted; no lines when there is none
};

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
// then rewritten in place and synced. A symbolic link is followed: the file it
// names is rewritten, its backup beside it. Whatever fails, the file and the
// older backup stay as they were. Temporary files carry ".~ploxen-" in their
// names; the next save of the same file removes those an interrupted save
// left.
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
    void RemoveLeftovers() const;
    bool CopySourceTo(int descriptor) const;
    bool KeepsAttributes(int descriptor, const struct stat& file) const;
    Result CommitByRename();
    // The old contents under the backup name, as a second name of the file
    // or as a copy.
    Result MakeBackup(bool byLink);
    Result CommitInPlace();
    void RestoreOlderBackup();

    std::string name_;    // the file itself (a symbolic link followed)
    std::string folder_;  // its folder
    std::string backupName_;
    std::string tempName_;   // the new contents
    std::string olderName_;  // a second name of the older backup while it may be restored
    std::FILE* source_ = nullptr;
    bool olderExisted_ = false;
    bool backupIsFile_ = false;  // the backup is a second name of the file
    int inPlace_ = -1;           // the file opened for writing when it is rewritten in place
    FileIdentity identity_{};
    OutputFile output_;
};

}  // namespace ploxen
