#include "data/LineReader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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
    if (kept_ != nullptr) {
        if (kept_->size() + end_ > keptMost_) {
            std::string().swap(*kept_);
            kept_ = nullptr;
        } else {
            kept_->append(block_.get(), end_);
        }
    }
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
    strayReturns_ = false;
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
    strayReturns_ = false;
    if (restPending_) PassRest(nullptr, false);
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
    whole_.clear();
    wholeLost_ = false;
    const uint64_t start = blockStart_ + at_;
    bool any = false;
    bool strayReturn = false;  // a carriage return not right before the line feed
    bool returnLast = false;   // the last block ended in a carriage return
    // The line as it stands, its stray carriage returns kept, is held as
    // far as twice the bytes held: a copy of a line of more of them drops
    // them as the text does.
    const auto keep = [&](const char* bytes, std::size_t length) {
        if (whole_.size() + length > 2 * kKeptBytes) {
            wholeLost_ = true;
        } else if (!wholeLost_) {
            whole_.append(bytes, length);
        }
    };
    const auto cut = [&] {
        restPending_ = true;
        strayReturns_ = strayReturn && !wholeLost_;
        text_ = line_;
        lineHeld_ = true;
        NoteLine(false, start, 0);
        return true;
    };
    while (at_ < end_ || Fill()) {
        const char* const bytes = block_.get() + at_;
        const std::size_t length = end_ - at_;
        const std::size_t found = NextMark() - at_;
        const bool returnBefore = returnLast;
        returnLast = false;
        if (returnBefore && (found > 0 || bytes[0] != '\n')) {
            strayReturn = true;
            keep("\r", 1);
        }
        const std::size_t room = kKeptBytes - line_.size();
        if (found > room) {
            // The first byte not held stays unread: it begins the rest.
            line_.append(bytes, room);
            keep(bytes, room);
            at_ += room;
            return cut();
        }
        line_.append(bytes, found);
        keep(bytes, found);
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
                keep("\r", 1);
                continue;
            }
            ++at_;
            crLf = true;
        } else if (bytes[found] == kCtrlZ) {
            break;
        }
        strayReturns_ = strayReturn && !wholeLost_;
        text_ = line_;
        lineHeld_ = true;
        NoteLine(crLf && !strayReturn, start, blockStart_ + at_ - start);
        return true;
    }
    // A carriage return that is the file's last byte ends no line: it stays.
    if (returnLast) {
        strayReturn = true;
        keep("\r", 1);
    }
    ended_ = true;
    EndRun();
    if (!any) return false;
    strayReturns_ = strayReturn && !wholeLost_;
    text_ = line_;
    lineHeld_ = true;
    NoteLine(false, start, 0);
    return true;
}

// A carriage return that is not the line's end is part of a comment line as
// it stands and is written with it.
void LineReader::PassRest(OutputFile* out, bool keepReturns) {
    restPending_ = false;
    bool returnLast = false;
    while (Fill()) {
        const char* const bytes = block_.get() + at_;
        const std::size_t length = end_ - at_;
        const std::size_t found = NextMark() - at_;
        if (returnLast && (found > 0 || bytes[0] != '\n') && keepReturns) out->Write("\r");
        returnLast = false;
        if (out != nullptr) out->Write(std::string_view(bytes, found));
        at_ += found;
        if (found == length) continue;
        ++at_;
        if (bytes[found] == '\r') {
            if (at_ == end_) {
                returnLast = true;
            } else if (block_[at_] != '\n' && keepReturns) {
                out->Write("\r");
            }
            continue;
        }
        if (bytes[found] == kCtrlZ) break;
        return;
    }
    if (returnLast && keepReturns) out->Write("\r");
    ended_ = true;
}

void LineReader::CopyLine(OutputFile& out) {
    if (rawLength_ > 0) {
        out.Write(std::string_view(block_.get() + at_ - rawLength_, rawLength_));
        rawLength_ = 0;
        strayReturns_ = false;
        return;
    }
    // Comment lines are copied as they stand; the other lines as the text
    // the loaders read.
    const bool comment = IsCommentLine(text_);
    out.Write(strayReturns_ && comment ? std::string_view(whole_) : text_);
    strayReturns_ = false;
    if (restPending_) PassRest(&out, comment);
    out.Write("\r\n");
}

bool LineReader::AtRun(const CommentRun& run) const {
    return !ended_ && !restPending_ && lineNumber_ + 1 == run.firstLine &&
           blockStart_ + at_ == run.offset;
}

bool LineReader::CopyRun(const CommentRun& run, OutputFile& out) {
    EndRun();
    // The run is not read through the block: what is kept would miss it.
    if (kept_ != nullptr) std::string().swap(*kept_);
    kept_ = nullptr;
    text_ = {};
    lineHeld_ = false;
    rawLength_ = 0;
    strayReturns_ = false;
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

}  // namespace ploxen
