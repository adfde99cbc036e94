#include "data/TextFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "platform/host/Dos.h"

namespace ploxen {

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr char kCtrlZ = 0x1A;

}  // namespace

// The block has room for one more group of 64 bytes, so that the last
// group is marked whole.
LineReader::LineReader(std::FILE* file)
    : descriptor_(fileno(file)), block_(new char[kBlockBytes + 64]), marks_(kBlockBytes / 64) {}
namespace {

// The line feeds, carriage returns and Ctrl-Z among 64 bytes, a bit each.
uint64_t LineBytesOf(const char* bytes) {
    uint64_t bits = 0;
#ifdef __SSE2__
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i ctrlZ = _mm_set1_epi8(kCtrlZ);
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, lineFeed), _mm_cmpeq_epi8(v, carriageReturn)),
            _mm_cmpeq_epi8(v, ctrlZ));
        bits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(hit))) << (16 * i);
    }
#else
    for (int i = 0; i < 64; ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == kCtrlZ) bits |= uint64_t{1} << i;
    }
#endif
    return bits;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same for a whole block, 32 bytes a step, on processors that have AVX2.
__attribute__((target("avx2"))) void MarkBlockAvx2(const char* bytes, uint64_t* marks,
                                                   std::size_t words) {
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    const __m256i carriageReturn = _mm256_set1_epi8('\r');
    const __m256i ctrlZ = _mm256_set1_epi8(kCtrlZ);
    for (std::size_t w = 0; w < words; ++w) {
        uint64_t bits = 0;
        for (int h = 0; h < 2; ++h) {
            const __m256i v =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 64 * w + 32 * h));
            const __m256i hit =
                _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, lineFeed),
                                                _mm256_cmpeq_epi8(v, carriageReturn)),
                                _mm256_cmpeq_epi8(v, ctrlZ));
            bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hit)))
                    << (32 * h);
        }
        marks[w] = bits;
    }
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

void MarkBlock(const char* bytes, uint64_t* marks, std::size_t words) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2()) return MarkBlockAvx2(bytes, marks, words);
#endif
    for (std::size_t w = 0; w < words; ++w) marks[w] = LineBytesOf(bytes + 64 * w);
}

}  // namespace

// The block is marked once, 64 bytes at a time, where its lines end or a
// carriage return stands: finding them line by line took most of the time
// for a file of many short lines. The file is read past stdio: a block is
// as large as its buffers would be.
bool LineReader::Fill() {
    if (at_ < end_) return true;
    at_ = 0;
    end_ = 0;
    blockStart_ = nextRead_;
    for (;;) {
        const ssize_t got = read(descriptor_, block_.get(), kBlockBytes);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            if (error_ == 0) error_ = errno != 0 ? errno : EIO;
            return false;
        }
        end_ = static_cast<std::size_t>(got);
        break;
    }
    nextRead_ += end_;
    const std::size_t words = (end_ + 63) / 64;
    // The block is not cleared when it is made (a small file touches only
    // the part it fills): the rest of the last group is cleared here.
    std::memset(block_.get() + end_, 0, 64 * words - end_);
    MarkBlock(block_.get(), marks_.data(), words);
    return end_ > 0;
}

std::size_t LineReader::NextMark() const {
    std::size_t word = at_ / 64;
    const std::size_t words = (end_ + 63) / 64;
    uint64_t bits = marks_[word] & (~uint64_t{0} << at_ % 64);
    while (bits == 0) {
        if (++word >= words) return end_;
        bits = marks_[word];
    }
    return 64 * word + static_cast<std::size_t>(__builtin_ctzll(bits));
}

const std::string& LineReader::line() const {
    if (!lineHeld_) {
        line_.assign(text_.data(), text_.size());
        lineHeld_ = true;
    }
    return line_;
}

void LineReader::EndRun() {
    if (run_.lines > 0 && run_.bytes >= kLeastRunBytes && runs_ != nullptr &&
        runs_->size() < kMostRuns) {
        runs_->push_back(run_);
    }
    run_.lines = 0;
}

// The lines are taken as next() takes them on its quickest way, with nothing
// held: a file of millions of comment lines is passed at a few instructions
// a line.
LineMark LineReader::PassCommentLines() {
    const LineMark before = lineNumber_;
    if (restPending_) return 0;
    text_ = {};
    lineHeld_ = false;
    rawLength_ = 0;
    while (!ended_) {
        if (at_ == end_ && !Fill()) {
            ended_ = true;
            break;
        }
        const char* const bytes = block_.get() + at_;
        if (bytes[0] != '*') break;
        const std::size_t found = NextMark() - at_;
        if (found > kKeptBytes || found + 1 >= end_ - at_ || bytes[found] != '\r' ||
            bytes[found + 1] != '\n') {
            break;
        }
        NoteCommentLine(blockStart_ + at_, found + 2);
        at_ += found + 2;
    }
    return lineNumber_ - before;
}

bool LineReader::next() {
    text_ = {};
    lineHeld_ = false;
    rawLength_ = 0;
    if (restPending_) PassRest(nullptr);
    if (!ended_ && at_ == end_ && !Fill()) ended_ = true;
    if (ended_) {
        EndRun();
        return false;
    }
    // Most lines stand whole in the block, ended by CR LF or a line feed.
    const char* const bytes = block_.get() + at_;
    const std::size_t length = end_ - at_;
    const std::size_t found = NextMark() - at_;
    if (found <= kKeptBytes && found < length) {
        const uint64_t start = blockStart_ + at_;
        if (bytes[found] == '\r' && found + 1 < length && bytes[found + 1] == '\n') {
            text_ = std::string_view(bytes, found);
            at_ += found + 2;
            rawLength_ = found + 2;
            NoteLine(true, start, found + 2);
            return true;
        }
        if (bytes[found] == '\n') {
            text_ = std::string_view(bytes, found);
            at_ += found + 1;
            NoteLine(false, start, 0);
            return true;
        }
    }
    return NextInPieces();
}

bool LineReader::NextInPieces() {
    line_.clear();
    const uint64_t start = blockStart_ + at_;
    bool any = false;
    bool strayReturn = false;  // a carriage return not right before the line feed
    bool returnLast = false;   // the last block ended in a carriage return
    while (at_ < end_ || Fill()) {
        const char* const bytes = block_.get() + at_;
        const std::size_t length = end_ - at_;
        const std::size_t found = NextMark() - at_;
        const std::size_t room = kKeptBytes - line_.size();
        const bool returnBefore = returnLast;
        returnLast = false;
        if (returnBefore && (found > 0 || bytes[0] != '\n')) strayReturn = true;
        if (found > room) {
            // The first byte not held stays unread: it begins the rest.
            line_.append(bytes, room);
            at_ += room;
            restPending_ = true;
            text_ = line_;
            lineHeld_ = true;
            NoteLine(false, start, 0);
            return true;
        }
        line_.append(bytes, found);
        if (found > 0) any = true;
        at_ += found;
        if (found == length) continue;  // the block is used up
        ++at_;
        bool crLf = returnBefore && found == 0;
        if (bytes[found] == '\r') {
            // The line feed is taken with its CR.
            if (at_ == end_) {
                returnLast = true;
                continue;
            }
            if (block_[at_] != '\n') {
                strayReturn = true;
                continue;
            }
            ++at_;
            crLf = true;
        } else if (bytes[found] == kCtrlZ) {
            break;
        }
        text_ = line_;
        lineHeld_ = true;
        NoteLine(crLf && !strayReturn, start, blockStart_ + at_ - start);
        return true;
    }
    ended_ = true;
    EndRun();
    if (!any) return false;
    text_ = line_;
    lineHeld_ = true;
    NoteLine(false, start, 0);
    return true;
}

void LineReader::PassRest(OutputFile* out) {
    restPending_ = false;
    while (Fill()) {
        const char* const bytes = block_.get() + at_;
        const std::size_t length = end_ - at_;
        const std::size_t found = NextMark() - at_;
        if (out != nullptr) out->Write(std::string_view(bytes, found));
        at_ += found;
        if (found == length) continue;
        ++at_;
        if (bytes[found] == '\r') continue;
        if (bytes[found] == kCtrlZ) break;
        return;
    }
    ended_ = true;
}

void LineReader::CopyLine(OutputFile& out) {
    if (rawLength_ > 0) {
        out.Write(std::string_view(block_.get() + at_ - rawLength_, rawLength_));
        rawLength_ = 0;
        return;
    }
    out.Write(text_);
    if (restPending_) PassRest(&out);
    out.Write("\r\n");
}

bool LineReader::AtRun(const CommentRun& run) const {
    return !ended_ && !restPending_ && lineNumber_ + 1 == run.firstLine &&
           blockStart_ + at_ == run.offset;
}

bool LineReader::CopyRun(const CommentRun& run, OutputFile& out) {
    EndRun();
    text_ = {};
    lineHeld_ = false;
    rawLength_ = 0;
    if (!out.CopyFrom(descriptor_, run.offset, run.bytes)) {
        if (error_ == 0) error_ = EIO;
        return false;
    }
    const uint64_t after = run.offset + run.bytes;
    if (after <= blockStart_ + end_) {
        at_ = static_cast<std::size_t>(after - blockStart_);
    } else {
        if (lseek(descriptor_, static_cast<off_t>(after), SEEK_SET) < 0) {
            if (error_ == 0) error_ = errno;
            return false;
        }
        at_ = end_ = 0;
        blockStart_ = nextRead_ = after;
    }
    lineNumber_ += run.lines;
    return true;
}

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

double ConvertReal(const char* text) {
    const char* p = text;
    while (IsBlank(*p)) ++p;
    const char* const start = p;
    if (*p == '+' || *p == '-') ++p;
    int digits = 0;
    while (IsDigit(*p)) ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) ++p, ++digits;
    }
    if (digits == 0) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (IsDigit(*q)) {
            while (IsDigit(*q)) ++q;
            p = q;
        }
    }
    // Only the text that fits goes to the conversion: strtod alone would also
    // take hexadecimal numbers and the words inf and nan.
    const std::string number(start, p);
    const double value = strtod_l(number.c_str(), nullptr, CLocale());
    if (std::isinf(value)) return value < 0 ? -DBL_MAX : DBL_MAX;
    return value;
}

int16_t ConvertInteger(const char* text) {
    const char* p = text;
    while (IsBlank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint32_t value = 0;
    while (IsDigit(*p)) value = (value * 10 + static_cast<uint32_t>(*p++ - '0')) & 0xFFFF;
    if (negative) value = (0x10000 - value) & 0xFFFF;
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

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

namespace {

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
constexpr std::size_t kUniqueLength = 6;

// The folder as the system sees it: a backslash is a byte of the name here.
std::string FolderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
}

std::string OwnName(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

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

}  // namespace

FileRewrite::FileRewrite(const char* name, const char* backupExtension) : name_(name) {
    // A symbolic link is followed: the file it names gets the new contents
    // and its backup stands beside it.
    struct stat link {};
    if (lstat(name, &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = realpath(name, nullptr)) {
            name_ = resolved;
            std::free(resolved);
        }
    }
    folder_ = FolderOf(name_);
    backupName_ = SiblingName(name_.c_str(), backupExtension);
}

FileRewrite::~FileRewrite() { Discard(); }

void FileRewrite::Discard() {
    if (source_ != nullptr) std::fclose(source_);
    source_ = nullptr;
    if (inPlace_ >= 0) close(inPlace_);
    inPlace_ = -1;
    if (output_.IsOpen()) output_.Finish();
    if (!tempName_.empty()) unlink(tempName_.c_str());
    tempName_.clear();
    if (!olderName_.empty()) unlink(olderName_.c_str());
    olderName_.clear();
}

void FileRewrite::RemoveLeftovers() const {
    DIR* dir = opendir(folder_.c_str());
    if (dir == nullptr) return;
    const std::string file = OwnName(name_) + kTempMark + kNewPart;
    const std::string backup = OwnName(backupName_) + kTempMark;
    const auto isTemporary = [](const std::string& entry, const std::string& prefix) {
        return entry.size() == prefix.size() + kUniqueLength &&
               entry.compare(0, prefix.size(), prefix) == 0;
    };
    while (const dirent* e = readdir(dir)) {
        const std::string entry = e->d_name;
        if (isTemporary(entry, file) || isTemporary(entry, backup + kBackupPart) ||
            isTemporary(entry, backup + kOlderPart)) {
            const std::string path = folder_ + "/" + entry;
            struct stat st {};
            if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
        }
    }
    closedir(dir);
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
    RemoveLeftovers();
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
    if (olderExisted_ && S_ISREG(older.st_mode)) {
        LinkTemporary(backupName_, backupName_, kOlderPart, olderName_);
    }
    const Result result = inPlace_ >= 0 ? CommitInPlace() : CommitByRename();
    Discard();
    return result;
}

FileRewrite::Result FileRewrite::CommitByRename() {
    if (!backupIsFile_) {
        const Result made = MakeBackup(true);
        if (made != Result::Done) return made;
    }
    if (rename(tempName_.c_str(), name_.c_str()) != 0) {
        RestoreOlderBackup();
        return Result::RenameFailed;
    }
    tempName_.clear();
    // The renames themselves reach the disk with the folder; when they cannot
    // be made sure of, the old file and the older backup go back.
    if (SyncFolder(folder_)) return Result::Done;
    if (rename(backupName_.c_str(), name_.c_str()) == 0) RestoreOlderBackup();
    SyncFolder(folder_);
    return Result::WriteFailed;
}

FileRewrite::Result FileRewrite::MakeBackup(bool byLink) {
    std::string backup;
    if (byLink) LinkTemporary(name_, backupName_, kBackupPart, backup);
    if (backup.empty()) {
        // A copy: for a file rewritten in place, or where the file system
        // has no hard links.
        const int descriptor = CreateTemporary(backupName_, kBackupPart, backup);
        if (descriptor < 0) return Result::CannotCreate;
        struct stat file {};
        if (fstat(fileno(source_), &file) == 0) KeepsAttributes(descriptor, file);
        const bool copied = CopySourceTo(descriptor);
        if (close(descriptor) != 0 || !copied) {
            unlink(backup.c_str());
            return Result::WriteFailed;
        }
    }
    if (rename(backup.c_str(), backupName_.c_str()) != 0) {
        unlink(backup.c_str());
        return Result::RenameFailed;
    }
    return Result::Done;
}

FileRewrite::Result FileRewrite::CommitInPlace() {
    const Result backedUp = MakeBackup(false);
    if (backedUp != Result::Done) return backedUp;
    struct stat file {};
    if (!SyncFolder(folder_) || fstat(fileno(source_), &file) != 0) {
        RestoreOlderBackup();
        return Result::WriteFailed;
    }
    // The old contents are safe in the backup: now the file itself.
    const int fresh = open(tempName_.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat made {};
    if (fresh < 0 || fstat(fresh, &made) != 0) {
        if (fresh >= 0) close(fresh);
        RestoreOlderBackup();
        return Result::WriteFailed;
    }
    // Room for the longer contents first, so that a full disk leaves the
    // file as it was; the size stays until the contents are written.
    if (made.st_size > file.st_size &&
        fallocate(inPlace_, FALLOC_FL_KEEP_SIZE, 0, made.st_size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        close(fresh);
        RestoreOlderBackup();
        return Result::WriteFailed;
    }
    off_t length = 0;
    bool ok = CopyContents(fresh, inPlace_, &length) && length == made.st_size &&
              ftruncate(inPlace_, length) == 0 && Synced(inPlace_);
    close(fresh);
    if (!ok) {
        // The old contents go back; until they are whole again the backup holds them.
        off_t restored = 0;
        if (CopyContents(fileno(source_), inPlace_, &restored) &&
            ftruncate(inPlace_, restored) == 0 && Synced(inPlace_)) {
            RestoreOlderBackup();
        }
        return Result::WriteFailed;
    }
    return Result::Done;
}

FileIdentity FileRewrite::written() const {
    const int descriptor = open(name_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return FileIdentity{};
    const FileIdentity identity = IdentityOf(descriptor);
    close(descriptor);
    return identity;
}

}  // namespace ploxen
