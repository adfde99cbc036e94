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
#include <unordered_map>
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

// One .hex file mapped into memory. Its lines are sorted by code point, as
// unifont ships them, so a glyph is found by bisecting the bytes: start-up
// reads no more of the 57 000 glyphs than the few pages each lookup lands on,
// and a bitmap is decoded only when first asked for.
struct HexFile {
    const char* text = nullptr;
    size_t size = 0;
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
        loaded = true;
        return true;
    }

    // The code point that the line starting at `line` names (kNoGlyph when it
    // names none) and where its hex digits start.
    uint32_t lineCodePoint(size_t line, size_t& digits) const {
        uint32_t cp = 0;
        size_t p = line;
        int d;
        while (p < size && p - line < 8 && (d = hexDigit(text[p])) >= 0) cp = cp * 16 + d, ++p;
        if (p == line || p >= size || text[p] != ':') return kNoGlyph;
        digits = p + 1;
        return cp;
    }

    // Where the bitmap digits of cp start, or kNoGlyph.
    size_t find(char32_t cp) const {
        size_t lo = 0, hi = size;  // both always at the start of a line (or the end)
        while (lo < hi) {
            size_t line = lo + (hi - lo) / 2;
            while (line > lo && text[line - 1] != '\n') --line;
            const char* nl = static_cast<const char*>(std::memchr(text + line, '\n', size - line));
            const size_t next = nl ? static_cast<size_t>(nl - text) + 1 : size;
            size_t digits = 0;
            const uint32_t at = lineCodePoint(line, digits);
            if (at == cp) return digits;
            // A line that names no code point is passed over as if it sorted low.
            if (at == kNoGlyph || at < cp)
                lo = next;
            else
                hi = line;
        }
        return kNoGlyph;
    }

    // Decodes the bitmap of cp into g; false when the file has none (or a malformed one).
    bool decode(char32_t cp, Glyph& g) const {
        if (!loaded || cp >= kPlaneSize) return false;
        size_t p = find(cp);
        if (p == kNoGlyph) return false;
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
        int32_t& s = slot_.try_emplace(cp << 1 | (fullWidth ? 1 : 0), kUnknown).first->second;
        if (s == kUnknown) s = build(cp, fullWidth);
        return s == kMissing ? blank_ : glyphs_[s];
    }

  private:
    static constexpr int32_t kUnknown = -1;
    static constexpr int32_t kMissing = -2;

    void open() {
        opened_ = true;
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
    // By code point << 1 | full width: a screen asks for a few hundred of the
    // 65 536 glyphs, so a map keeps the memory to what is shown.
    std::unordered_map<uint32_t, int32_t> slot_;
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
