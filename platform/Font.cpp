#include "platform/Font.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#ifndef PLOXEN_FONT_DIR
#define PLOXEN_FONT_DIR "/usr/share/unifont"
#endif

namespace platform {

namespace {

constexpr uint32_t kNoGlyph = 0xFFFFFFFFu;
constexpr char32_t kPlaneSize = 0x10000;  // the cells only ever show the basic plane

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One .hex file mapped into memory with the offset of each code point's bitmap.
// Indexing is one pass over the lines; a bitmap is decoded only when first asked
// for, so start-up does not pay for the 57 000 glyphs a screen never shows.
struct HexFile {
    const char* text = nullptr;
    size_t size = 0;
    std::vector<uint32_t> offset;  // per code point: start of the hex digits, or kNoGlyph
    bool loaded = false;

    HexFile() = default;
    HexFile(const HexFile&) = delete;
    HexFile& operator=(const HexFile&) = delete;
    ~HexFile() {
        if (text) munmap(const_cast<char*>(text), size);
    }

    bool load(const std::string& path) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st;
        void* map = MAP_FAILED;
        if (fstat(fd, &st) == 0 && st.st_size > 0)
            map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (map == MAP_FAILED) return false;
        text = static_cast<const char*>(map);
        size = static_cast<size_t>(st.st_size);
        offset.assign(kPlaneSize, kNoGlyph);
        const char* end = text + size;
        for (const char* line = text; line < end;) {
            const char* next = static_cast<const char*>(std::memchr(line, '\n', end - line));
            if (!next) next = end;
            uint32_t cp = 0;
            const char* p = line;
            int d;
            while (p < next && cp < kPlaneSize && (d = hexDigit(*p)) >= 0) cp = cp * 16 + d, ++p;
            if (p > line && p < next && *p == ':' && cp < kPlaneSize)
                offset[cp] = static_cast<uint32_t>(p + 1 - text);
            line = next + 1;
        }
        loaded = true;
        return true;
    }

    // Decodes the bitmap of cp into g; false when the file has none (or a malformed one).
    bool decode(char32_t cp, Glyph& g) const {
        if (!loaded || cp >= kPlaneSize || offset[cp] == kNoGlyph) return false;
        size_t p = offset[cp];
        size_t digits = 0;
        while (p + digits < size && hexDigit(text[p + digits]) >= 0) ++digits;
        if (digits != 32 && digits != 64) return false;
        int perRow = digits == 32 ? 2 : 4;
        g.width = digits == 32 ? 8 : 16;
        for (int row = 0; row < 16; ++row) {
            uint16_t v = 0;
            for (int k = 0; k < perRow; ++k) v = v << 4 | hexDigit(text[p++]);
            g.rows[row] = perRow == 2 ? static_cast<uint16_t>(v << 8) : v;
        }
        return true;
    }
};

class FontCache {
  public:
    const Glyph& get(char32_t cp, bool fullWidth) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cp >= kPlaneSize) return blank_;
        if (!opened_) open();
        std::vector<int32_t>& slot = fullWidth ? fullSlot_ : halfSlot_;
        int32_t& s = slot[cp];
        if (s == kUnknown) s = build(cp, fullWidth);
        return s == kMissing ? blank_ : glyphs_[s];
    }

  private:
    static constexpr int32_t kUnknown = -1;
    static constexpr int32_t kMissing = -2;

    void open() {
        opened_ = true;
        halfSlot_.assign(kPlaneSize, kUnknown);
        fullSlot_.assign(kPlaneSize, kUnknown);
        if (!primary_.load(dir_ + "/unifont_jp.hex"))
            fallbackTried_ = true, primary_.load(dir_ + "/unifont.hex");
    }

    int32_t build(char32_t cp, bool fullWidth) {
        Glyph g;
        if (!primary_.decode(cp, g)) {
            // unifont_jp.hex lacks a few code points that unifont.hex has; the
            // second file is read only when such a character is first shown.
            if (!fallbackTried_) fallbackTried_ = true, fallback_.load(dir_ + "/unifont.hex");
            if (!fallback_.decode(cp, g)) return kMissing;
        }
        if (fullWidth && g.width == 8) {
            for (auto& r : g.rows) r = static_cast<uint16_t>(r >> 4);
            g.width = 16;
        }
        glyphs_.push_back(g);
        return static_cast<int32_t>(glyphs_.size() - 1);
    }

    std::mutex mutex_;
    std::string dir_ = PLOXEN_FONT_DIR;
    bool opened_ = false;
    bool fallbackTried_ = false;
    HexFile primary_;
    HexFile fallback_;
    std::vector<int32_t> halfSlot_;
    std::vector<int32_t> fullSlot_;
    std::deque<Glyph> glyphs_;  // a deque keeps handed-out references valid as it grows
    Glyph blank_;
};

FontCache& cache() {
    static FontCache c;
    return c;
}

}  // namespace

const Glyph& glyphFor(char32_t cp, bool fullWidth) { return cache().get(cp, fullWidth); }

}  // namespace platform
