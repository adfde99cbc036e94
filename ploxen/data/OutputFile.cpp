#include "data/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ploxen {

namespace {

// Written in blocks of the line reader's size.
constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

OutputFile::~OutputFile() {
    if (descriptor_ >= 0) close(descriptor_);
}

bool OutputFile::Create(const char* name) {
    const int descriptor = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return descriptor >= 0 && Adopt(descriptor);
}

bool OutputFile::Adopt(int descriptor) {
    if (descriptor < 0) return false;
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = descriptor;
    failed_ = false;
    copyByKernel_ = true;
    used_ = 0;
    written_ = sent_ = sentBefore_ = 0;
    // Written in blocks of the reader's size: a save of a large file made a
    // system call for every 4 KB with stdio's buffer.
    buffer_.resize(kBlockBytes);
    return true;
}

namespace {

// A file is sent to the disk in parts of this size as it is written.
constexpr uint64_t kSendBytes = 8 * 1024 * 1024;

bool WriteWhole(int descriptor, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = write(descriptor, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

// The parts written are sent to the disk as the file grows, and the one
// before is waited for: the sync at the end finds little left to write,
// and a large save holds no more than two parts in the page cache unwritten.
// Failures here are left to the sync, which reports them.
void OutputFile::SendToDisk() {
#if defined(SYNC_FILE_RANGE_WRITE) && !defined(__EMSCRIPTEN__)
    if (written_ - sent_ < kSendBytes) return;
    if (sent_ > sentBefore_) {
        sync_file_range(descriptor_, static_cast<off_t>(sentBefore_),
                        static_cast<off_t>(sent_ - sentBefore_),
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                            SYNC_FILE_RANGE_WAIT_AFTER);
    }
    sync_file_range(descriptor_, static_cast<off_t>(sent_), static_cast<off_t>(written_ - sent_),
                    SYNC_FILE_RANGE_WRITE);
    sentBefore_ = sent_;
    sent_ = written_;
#endif
}

bool OutputFile::WriteOut(const char* bytes, std::size_t length) {
    if (!WriteWhole(descriptor_, bytes, length)) return false;
    written_ += length;
    SendToDisk();
    return true;
}

bool OutputFile::Flush() {
    if (used_ > 0 && !failed_ && !WriteOut(buffer_.data(), used_)) failed_ = true;
    used_ = 0;
    return !failed_;
}

void OutputFile::Write(std::string_view bytes) {
    if (descriptor_ < 0 || failed_ || bytes.empty()) return;
    if (bytes.size() > buffer_.size() - used_) {
        if (!Flush()) return;
        if (bytes.size() >= buffer_.size()) {
            if (!WriteOut(bytes.data(), bytes.size())) failed_ = true;
            return;
        }
    }
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
}

void OutputFile::WriteLine(std::string_view text) {
    Write(text);
    Write("\r\n");
}

// The kernel copies between the files where it can, without the bytes
// passing through the program (and a file system that shares blocks between
// files shares them); otherwise they are read and written here.
bool OutputFile::CopyFrom(int descriptor, uint64_t offset, uint64_t length) {
    if (descriptor_ < 0 || failed_) return true;
    if (!Flush()) return true;
    while (length > 0) {
        const std::size_t part = static_cast<std::size_t>(std::min<uint64_t>(length, kSendBytes));
        ssize_t got = -1;
#if !defined(__EMSCRIPTEN__)
        if (copyByKernel_) {
            off_t from = static_cast<off_t>(offset);
            got = copy_file_range(descriptor, &from, descriptor_, nullptr, part, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                            errno == EOPNOTSUPP || errno == ENOTSUP || errno == EBADF)) {
                copyByKernel_ = false;
            } else if (got < 0) {
                failed_ = true;
                return true;
            } else if (got > 0) {
                written_ += static_cast<uint64_t>(got);
                SendToDisk();
            }
        }
#else
        copyByKernel_ = false;
#endif
        if (!copyByKernel_) {
            got = pread(descriptor, buffer_.data(), std::min(part, buffer_.size()),
                        static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return false;
            if (got > 0 && !WriteOut(buffer_.data(), static_cast<std::size_t>(got))) {
                failed_ = true;
                return true;
            }
        }
        if (got == 0) return false;  // the file ended before the bytes
        offset += static_cast<uint64_t>(got);
        length -= static_cast<uint64_t>(got);
    }
    return true;
}

namespace {

// Files that cannot be synced (devices, pipes) say EINVAL: nothing is lost there.
bool Synced(int descriptor) { return fsync(descriptor) == 0 || errno == EINVAL; }

}  // namespace

bool OutputFile::Finish() {
    if (descriptor_ < 0) return false;
    bool ok = Flush() && Synced(descriptor_);
    if (close(descriptor_) != 0) ok = false;
    descriptor_ = -1;
    return ok;
}

}  // namespace ploxen
