#include "data/TextFile.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/host/Dos.h"

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr char kCtrlZ = 0x1A;

}  // namespace

LineReader::LineReader(std::FILE* file) : file_(file), block_(kBlockBytes) { line_.reserve(256); }

bool LineReader::Fill() {
    if (at_ < end_) return true;
    at_ = 0;
    end_ = std::fread(block_.data(), 1, block_.size(), file_);
    return end_ > 0;
}

bool LineReader::next() {
    line_.clear();
    if (restPending_) PassRest(nullptr);
    if (ended_) return false;
    bool any = false;
    for (;;) {
        if (!Fill()) {
            ended_ = true;
            return any;
        }
        const char c = block_[at_];
        if (c == kCtrlZ) {
            ended_ = true;
            return any;
        }
        if (c == '\n') {
            ++at_;
            return true;
        }
        if (c != '\r') {
            // The byte stays unread: it begins the rest.
            if (line_.size() == kKeptBytes) {
                restPending_ = true;
                return true;
            }
            any = true;
            line_.push_back(c);
        }
        ++at_;
    }
}

void LineReader::PassRest(OutputFile* out) {
    restPending_ = false;
    while (Fill()) {
        const char* const piece = block_.data() + at_;
        const std::size_t available = end_ - at_;
        const void* const lineFeed = std::memchr(piece, '\n', available);
        std::size_t length =
            lineFeed != nullptr ? static_cast<const char*>(lineFeed) - piece : available;
        const void* const ctrlZ = std::memchr(piece, kCtrlZ, length);
        if (ctrlZ != nullptr) length = static_cast<const char*>(ctrlZ) - piece;
        for (std::size_t from = 0; out != nullptr && from < length;) {
            const void* const cr = std::memchr(piece + from, '\r', length - from);
            const std::size_t to = cr != nullptr ? static_cast<const char*>(cr) - piece : length;
            out->Write(std::string_view(piece + from, to - from));
            from = to + 1;
        }
        at_ += length;
        if (ctrlZ != nullptr) {
            ended_ = true;
            return;
        }
        if (lineFeed != nullptr) {
            ++at_;
            return;
        }
    }
    ended_ = true;
}

void LineReader::CopyLine(OutputFile& out) {
    out.Write(line_);
    if (restPending_) PassRest(&out);
    out.Write("\r\n");
}

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

bool IsCommentLine(const std::string& line) { return !line.empty() && line[0] == '*'; }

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
    if (file_ != nullptr) std::fclose(file_);
}

bool OutputFile::Create(const char* name) {
    file_ = std::fopen(name, "wb");
    failed_ = false;
    return file_ != nullptr;
}

bool OutputFile::Adopt(int descriptor) {
    file_ = fdopen(descriptor, "wb");
    failed_ = false;
    if (file_ == nullptr) close(descriptor);
    return file_ != nullptr;
}

void OutputFile::Write(std::string_view bytes) {
    if (file_ == nullptr || failed_ || bytes.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
}

void OutputFile::WriteLine(std::string_view text) {
    Write(text);
    Write("\r\n");
}

bool OutputFile::Finish() {
    if (file_ == nullptr) return false;
    bool ok = !failed_ && std::fflush(file_) == 0 && std::ferror(file_) == 0;
    // Files that cannot be synced (devices, pipes) say EINVAL: nothing is lost there.
    if (ok && fsync(fileno(file_)) != 0 && errno != EINVAL) ok = false;
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    return ok;
}

std::string SiblingName(const char* name, const char* extension) {
    const std::string whole = name;
    const std::size_t nameStart = platform::pathNameStart(whole);
    const std::size_t dot = whole.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot >= nameStart;
    return (hasExtension ? whole.substr(0, dot) : whole) + extension;
}

FileRewrite::FileRewrite(const char* name, const char* backupExtension)
    : name_(name), backupName_(SiblingName(name, backupExtension)) {}

FileRewrite::~FileRewrite() { Discard(); }

void FileRewrite::Discard() {
    if (source_ != nullptr) std::fclose(source_);
    source_ = nullptr;
    if (output_.IsOpen()) output_.Finish();
    if (!tempName_.empty()) unlink(tempName_.c_str());
    tempName_.clear();
}

FileRewrite::Result FileRewrite::Open() {
    source_ = platform::openForReading(name_);
    if (source_ == nullptr) {
        return errno == ENOENT || errno == ENOTDIR ? Result::SourceMissing
                                                   : Result::SourceUnreadable;
    }
    struct stat file {};
    struct stat backup {};
    if (fstat(fileno(source_), &file) != 0) {
        Discard();
        return Result::SourceUnreadable;
    }
    // Deleting the old backup would delete the file itself.
    if (backupName_ == name_ || (stat(backupName_.c_str(), &backup) == 0 &&
                                 backup.st_dev == file.st_dev && backup.st_ino == file.st_ino)) {
        Discard();
        return Result::BackupIsFile;
    }
    std::string temp = name_ + ".XXXXXX";
    const int descriptor = mkstemp(temp.data());
    if (descriptor < 0) {
        Discard();
        return Result::CannotCreate;
    }
    tempName_ = temp;
    fchmod(descriptor, file.st_mode & 07777);
    if (!output_.Adopt(descriptor)) {
        Discard();
        return Result::CannotCreate;
    }
    return Result::Done;
}

void FileRewrite::Rewind() { std::rewind(source_); }

FileRewrite::Result FileRewrite::Commit(bool readFailed) {
    if (readFailed || std::ferror(source_) != 0) {
        Discard();
        return Result::SourceUnreadable;
    }
    std::fclose(source_);
    source_ = nullptr;
    if (!output_.Finish()) {
        Discard();
        return Result::WriteFailed;
    }
    std::remove(backupName_.c_str());
    if (std::rename(name_.c_str(), backupName_.c_str()) != 0) {
        Discard();
        return Result::RenameFailed;
    }
    if (std::rename(tempName_.c_str(), name_.c_str()) != 0) {
        std::rename(backupName_.c_str(), name_.c_str());
        Discard();
        return Result::WriteFailed;
    }
    tempName_.clear();
    // The renames themselves reach the disk with the folder.
    const std::size_t nameStart = platform::pathNameStart(name_);
    const std::string folder = nameStart == 0 ? "." : name_.substr(0, nameStart);
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return Result::Done;
}
