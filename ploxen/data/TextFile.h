// What the data and settings files share: reading CP932 text lines the DOS
// way, the number conversions of their values, writing CR LF lines with every
// write checked, and replacing a file by its new contents while keeping the
// previous version under the backup name.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// A comment line: its first byte is "*". Both formats copy comment lines as
// they are and read nothing from them.
bool IsCommentLine(const std::string& line);

// A decimal real as the files write it: leading blanks skipped, optional sign,
// digits with an optional point, optional exponent; stops at the first byte that
// does not fit; 0 without digits. Independent of the locale; a value too large
// for a double becomes the largest one of its sign.
double ConvertReal(const char* text);
// A decimal integer: leading blanks, optional sign, digits; its low 16 bits.
int16_t ConvertInteger(const char* text);

// A file being written: every write and the close are checked, and the data
// are on the disk (fsync) before Finish reports success.
class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or truncates the file.
    bool Create(const char* name);
    // Takes over a file opened by the caller (a descriptor of a new file).
    bool Adopt(int descriptor);
    void Write(std::string_view bytes);
    // The text and CR LF.
    void WriteLine(std::string_view text);
    // Flushes, syncs and closes; false when anything written since the file was
    // opened failed.
    bool Finish();
    bool IsOpen() const { return file_ != nullptr; }

  private:
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

// Reads lines: a line feed ends a line, carriage returns are dropped, a Ctrl-Z
// byte (or the end of the file) ends the file; a last line without a line feed
// is a line. Only the first kKeptBytes of a line are held: what a line means
// to the loaders stands in its first bytes, and a file of one endless line must
// not fill the memory. The rest of a longer line stays in the file until the
// next line is read or CopyLine streams it to a new file.
class LineReader {
  public:
    static constexpr std::size_t kKeptBytes = 4096;

    explicit LineReader(std::FILE* file);
    // The next line without its line end; false when the file has ended.
    bool next();
    // The line's first bytes, at most kKeptBytes of them.
    const std::string& line() const { return line_; }
    // The line goes on past the bytes held, and its rest is still unread.
    bool cut() const { return restPending_; }
    // Writes the whole line as read (carriage returns dropped) and CR LF. A cut
    // line's rest is read from the file as it is written: copy a line once.
    void CopyLine(OutputFile& out);
    // A read error occurred (the lines read so far are not the whole file).
    bool failed() const { return std::ferror(file_) != 0; }

  private:
    // Refills the block once it is used up; false at the end of the file.
    bool Fill();
    // Passes over the rest of a cut line up to its line end, writing it to
    // out unless that is null.
    void PassRest(OutputFile* out);

    std::FILE* file_;
    std::vector<char> block_;
    std::size_t at_ = 0;   // the next byte of the block
    std::size_t end_ = 0;  // the bytes of the block read
    std::string line_;
    bool ended_ = false;
    bool restPending_ = false;
};

// The name with its extension (what follows the last "." of the file's own
// name, after the last separator) replaced, or added when there is none.
std::string SiblingName(const char* name, const char* extension);

// Rewriting a file in place. The new contents go to a new file beside it;
// only when they are wholly written does the file become its backup and the
// new file take its name. Whatever fails, the file as it was and its backup
// (the older one until the rename) stay on the disk.
class FileRewrite {
  public:
    enum class Result {
        Done,
        SourceMissing,     // the file is not there to be renamed
        SourceUnreadable,  // it is there but cannot be read
        BackupIsFile,      // the backup name names the file itself
        CannotCreate,      // the new contents cannot be written beside it
        WriteFailed,       // writing them failed (disk full, I/O error)
        RenameFailed,      // the file cannot be renamed to the backup name
    };

    FileRewrite(const char* name, const char* backupExtension);
    ~FileRewrite();
    FileRewrite(const FileRewrite&) = delete;
    FileRewrite& operator=(const FileRewrite&) = delete;

    // Opens the file for reading and creates the new file; Done or the failure.
    Result Open();
    std::FILE* source() const { return source_; }
    OutputFile& output() { return output_; }
    // Reads the file again from its start.
    void Rewind();
    // Completes the new file and swaps it in; Done or the failure.
    Result Commit(bool readFailed);
    const std::string& backupName() const { return backupName_; }

  private:
    void Discard();

    std::string name_;
    std::string backupName_;
    std::string tempName_;
    std::FILE* source_ = nullptr;
    OutputFile output_;
};
