// Writing a file's lines with every write checked, CR LF the DOS way.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace ploxen {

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

}  // namespace ploxen
