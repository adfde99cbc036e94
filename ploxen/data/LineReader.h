// Reading CP932 text lines the DOS way.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/FileSet.h"
#include "data/OutputFile.h"

namespace ploxen {

// A comment line: its first byte is "*". Both formats copy comment lines as
// they are and read nothing from them.
inline bool IsCommentLine(std::string_view line) { return !line.empty() && line[0] == '*'; }

// Reads lines: a line feed ends a line, carriage returns are dropped from the
// text (a copy of a comment line keeps those that do not end it), a Ctrl-Z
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
    // Keeps every byte read from here on in `into`, as long as they are no
    // more than `most`; beyond that `into` is emptied and keeping stops.
    void KeepBytes(std::string* into, std::size_t most) {
        kept_ = into;
        keptMost_ = most;
    }
    // The bytes are still being kept: none was left out.
    bool keeping() const { return kept_ != nullptr; }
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
    // Writes the whole line as read (carriage returns dropped; a comment
    // line keeps them, but for one right before the line feed) and CR LF. A cut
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
    void PassRest(OutputFile* out, bool keepReturns);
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
    std::string whole_;          // the line put together with its stray carriage returns
    bool strayReturns_ = false;  // the line has some: whole_ is what a copy writes
    bool wholeLost_ = false;     // whole_ grew too long to be kept
    int error_ = 0;
    std::string* kept_ = nullptr;
    std::size_t keptMost_ = 0;
    LineMark lineNumber_ = 0;  // lines read
    std::vector<CommentRun>* runs_ = nullptr;
    CommentRun run_{};  // the run being noted; no lines when there is none
};

}  // namespace ploxen
