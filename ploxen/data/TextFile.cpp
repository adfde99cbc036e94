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

#include "platform/Dos.h"

bool LineReader::next() {
    line_.clear();
    if (ended_) return false;
    bool any = false;
    for (;;) {
        const int c = std::getc(file_);
        if (c == EOF || c == 0x1A) {
            ended_ = true;
            return any;
        }
        if (c == '\n') return true;
        if (c == '\r') continue;
        any = true;
        line_.push_back(static_cast<char>(c));
    }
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
    source_ = std::fopen(name_.c_str(), "rb");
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
