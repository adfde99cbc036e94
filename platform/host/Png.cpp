#include "platform/host/Png.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/displays/Compose.h"
#include "platform/host/Dos.h"

namespace platform {

namespace {

// Closes the file on every way out; a writer that got to its end closes it
// itself to learn whether the bytes went out (a full disk shows only then).
struct FileCloser {
    FILE* f;
    ~FileCloser() {
        if (f) closeOverwritten(f);
    }
    bool close() {
        FILE* file = f;
        f = nullptr;
        return closeOverwritten(file);
    }
};

// Where the rows of a picture come from, top to bottom; a source may be
// read twice (the second time in full colour, when a palette cannot hold it).
class RowSource {
  public:
    virtual ~RowSource() = default;
    virtual const uint32_t* row(int y) = 0;
};

class FrameRows : public RowSource {
  public:
    FrameRows(const uint32_t* frame, int width) : frame_(frame), width_(width) {}
    const uint32_t* row(int y) override { return frame_ + static_cast<size_t>(y) * width_; }

  private:
    const uint32_t* frame_;
    int width_;
};

// Composes a band of text rows when its first pixel row is asked for, so the
// whole frame is never held.
class ComposedRows : public RowSource {
  public:
    ComposedRows(const TextMemory& text, const GraphicsMemory& graphics, const CursorState& cursor,
                 bool blinkOn)
        : text_(text),
          graphics_(graphics),
          cursor_(cursor),
          blinkOn_(blinkOn),
          band_(std::make_unique_for_overwrite<uint32_t[]>(kGraphicsWidth * kBandHeight)) {}
    const uint32_t* row(int y) override {
        const int textRow = y / kBandHeight;
        if (textRow != composed_) {
            composeBand(text_, graphics_, cursor_, blinkOn_, textRow, band_.get());
            composed_ = textRow;
        }
        return band_.get() + (y % kBandHeight) * kGraphicsWidth;
    }

  private:
    const TextMemory& text_;
    const GraphicsMemory& graphics_;
    const CursorState& cursor_;
    bool blinkOn_;
    std::unique_ptr<uint32_t[]> band_;
    int composed_ = -1;
};

// A screen shows a few dozen colours at most: as an indexed image it is a
// third of the bytes to compress, and a quarter at four bits a pixel. The
// rows are indexed and packed in one pass, four bits a pixel until a 17th
// colour turns up and eight after; the palette keeps the order in which the
// colours first appear.
class Indexed {
  public:
    // False when the picture has more colours than a palette holds.
    bool index(RowSource& source, int width, int height) {
        std::fill(std::begin(hashColour_), std::end(hashColour_), kNoColour);
        width_ = width;
        stride_ = (static_cast<size_t>(width) + 1) / 2;
        packed_.resize(stride_ * height);
        for (int y = 0; y < height; ++y) {
            const uint32_t* row = source.row(y);
            if (wide_) {
                if (!indexRow<1>(row, y)) return false;
            } else if (!indexRow<2>(row, y)) {
                widen(y);
                if (!indexRow<1>(row, y)) return false;
            }
        }
        bitDepth_ = wide_ ? 8 : used_ <= 2 ? 1 : used_ <= 4 ? 2 : 4;
        for (int k = 0; k < used_; ++k)
            palette_[k] = {static_cast<png_byte>(colours_[k] >> 16),
                           static_cast<png_byte>(colours_[k] >> 8),
                           static_cast<png_byte>(colours_[k])};
        return true;
    }

    int bitDepth() const { return bitDepth_; }

    const png_color* palette() const { return palette_; }
    int colours() const { return used_; }

    // Row y at the bit depth of the file, leftmost pixel in the high bits;
    // scratch holds a row of the file's bytes.
    const png_byte* row(int y, png_byte* scratch) const {
        const png_byte* packed = packed_.data() + stride_ * y;
        if (bitDepth_ >= 4) return packed;
        const int perByte = 8 / bitDepth_;
        std::memset(scratch, 0, (static_cast<size_t>(width_) + perByte - 1) / perByte);
        for (int x = 0; x < width_; ++x) {
            const int index = packed[x >> 1] >> (x & 1 ? 0 : 4) & 0x0F;
            scratch[x / perByte] |=
                static_cast<png_byte>(index << (8 - bitDepth_ * (x % perByte + 1)));
        }
        return scratch;
    }

  private:
    // The palette index of c, added when new; -1 past 256 colours. Glyph
    // pixels switch between a few colours all the time, so a small hash of
    // the colours seen spares most searches of the palette.
    int lookup(uint32_t c) {
        const unsigned h = (c * 0x9E3779B1u) >> 24;
        if (hashColour_[h] == c) return hashIndex_[h];
        int k = 0;
        while (k < used_ && colours_[k] != c) ++k;
        if (k == used_) {
            if (used_ == 256) return -1;
            colours_[used_++] = c;
        }
        hashColour_[h] = c;
        hashIndex_[h] = static_cast<uint8_t>(k);
        return k;
    }

    // The indexes of a row, `perByte` pixels a byte (2 or 1). Most pixels
    // continue a run of the one before; the last colour is kept in locals, as
    // the stores through a byte pointer could otherwise change any member.
    // False when the row brings a colour the depth cannot show (a 17th at
    // four bits; a 257th), which is then in the palette when there is room.
    template <int perByte>
    bool indexRow(const uint32_t* row, int y) {
        constexpr int kMax = perByte == 2 ? 15 : 255;
        png_byte* out = packed_.data() + stride_ * y;
        uint32_t last = last_;
        int lastIndex = lastIndex_;
        bool ok = true;
        auto indexOf = [&](uint32_t pixel) {
            const uint32_t c = pixel & 0xFFFFFF;
            if (c != last) {
                lastIndex = lookup(c);
                last = lastIndex < 0 ? kNoColour : c;
                if (lastIndex < 0 || lastIndex > kMax) ok = false;
            }
            return lastIndex;
        };
        int x = 0;
        // Eight pixels of the last colour, the usual case, are stored at once.
        for (; x + 8 <= width_ && ok; x += 8) {
            uint32_t diff = 0;
            for (int i = 0; i < 8; ++i) diff |= row[x + i] ^ last;
            if ((diff & 0xFFFFFF) == 0 && lastIndex >= 0) {
                if constexpr (perByte == 2) {
                    const uint32_t four = (lastIndex << 4 | lastIndex) * 0x01010101u;
                    std::memcpy(out + x / 2, &four, sizeof four);
                } else {
                    const uint64_t eight = lastIndex * 0x0101010101010101ull;
                    std::memcpy(out + x, &eight, sizeof eight);
                }
                continue;
            }
            for (int i = 0; i < 8; i += 2) {
                const int left = indexOf(row[x + i]);
                const int right = indexOf(row[x + i + 1]);
                if constexpr (perByte == 2) {
                    out[(x + i) >> 1] = static_cast<png_byte>(left << 4 | (right & 0x0F));
                } else {
                    out[x + i] = static_cast<png_byte>(left);
                    out[x + i + 1] = static_cast<png_byte>(right);
                }
            }
        }
        if constexpr (perByte == 2) {
            for (; x + 1 < width_ && ok; x += 2) {
                const int left = indexOf(row[x]);
                const int right = indexOf(row[x + 1]);
                out[x >> 1] = static_cast<png_byte>(left << 4 | (right & 0x0F));
            }
            if (x < width_ && ok) out[x >> 1] = static_cast<png_byte>(indexOf(row[x]) << 4);
        } else {
            for (; x < width_ && ok; ++x) out[x] = static_cast<png_byte>(indexOf(row[x]));
        }
        last_ = last;
        lastIndex_ = lastIndex;
        return ok;
    }

    // From four bits a pixel to eight: rows 0 to y - 1 are done, row y starts afresh.
    void widen(int y) {
        const size_t height = packed_.size() / stride_;
        std::vector<png_byte> wide(static_cast<size_t>(width_) * height, 0);
        for (int r = 0; r < y; ++r)
            for (int x = 0; x < width_; ++x)
                wide[static_cast<size_t>(r) * width_ + x] =
                    packed_[stride_ * r + (x >> 1)] >> (x & 1 ? 0 : 4) & 0x0F;
        packed_ = std::move(wide);
        stride_ = static_cast<size_t>(width_);
        wide_ = true;
    }

    int width_ = 0;
    size_t stride_ = 0;
    std::vector<png_byte> packed_;
    bool wide_ = false;
    int bitDepth_ = 8;
    uint32_t colours_[256];
    uint32_t hashColour_[256];
    uint8_t hashIndex_[256];
    png_color palette_[256];
    int used_ = 0;
    static constexpr uint32_t kNoColour = 0xFFFFFFFF;  // no pixel masked to 24 bits
    uint32_t last_ = kNoColour;
    int lastIndex_ = -1;
};

// The libpng part, apart from the indexing so that nothing it changes lives
// across the setjmp. indexed: nullptr for the full-colour form.
bool encode(FILE* file, RowSource& source, const Indexed* indexed, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Room for a row in full colour, or one packed below four bits a pixel.
    std::vector<png_byte> row(static_cast<size_t>(width) * (indexed ? 1 : 3));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // Screens are flat colour: filtering finds nothing to gain, and the fastest
    // compression level takes less than half the time of the default for a
    // file a fifth larger (7 KB for a graph).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    // The indexes come from the palette itself: checking each row again is waste.
    png_set_check_for_invalid_index(png, 0);
    if (indexed) {
        png_set_IHDR(png, info, width, height, indexed->bitDepth(), PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, indexed->palette(), indexed->colours());
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) png_write_row(png, indexed->row(y, row.data()));
    } else {
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            const uint32_t* src = source.row(y);
            for (int x = 0; x < width; ++x) {
                row[x * 3] = (src[x] >> 16) & 0xFF;
                row[x * 3 + 1] = (src[x] >> 8) & 0xFF;
                row[x * 3 + 2] = src[x] & 0xFF;
            }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writeRows(std::FILE* opened, RowSource& source, int width, int height) {
    FileCloser file{opened};
    if (!file.f || width <= 0 || height <= 0) return false;
    Indexed indexed;
    const bool useIndex = indexed.index(source, width, height);
    if (!encode(file.f, source, useIndex ? &indexed : nullptr, width, height)) return false;
    return file.close();
}

}  // namespace

bool writePng(const std::string& path, const uint32_t* frame, int width, int height) {
    if (!frame) return false;
    FrameRows rows(frame, width);
    return writeRows(openForOverwrite(path), rows, width, height);
}

bool writeComposedPng(const std::string& path, const TextMemory& text,
                      const GraphicsMemory& graphics, const CursorState& cursor, bool blinkOn) {
    ComposedRows rows(text, graphics, cursor, blinkOn);
    return writeRows(openForOverwrite(path), rows, kGraphicsWidth, kGraphicsHeight);
}

bool writeComposedPng(int fd, const TextMemory& text, const GraphicsMemory& graphics,
                      const CursorState& cursor, bool blinkOn) {
    std::FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        if (fd >= 0) close(fd);
        return false;
    }
    ComposedRows rows(text, graphics, cursor, blinkOn);
    return writeRows(file, rows, kGraphicsWidth, kGraphicsHeight);
}

bool writePgm(const std::string& path, const GraphicsMemory& graphics) {
    FileCloser file{openForOverwrite(path)};
    if (!file.f) return false;
    std::fprintf(file.f, "P5\n%d %d\n15\n", kGraphicsWidth, kGraphicsHeight);
    // The plane holds colour numbers 0-15: it goes out as it is, in one write,
    // unless a stray high bit needs masking row by row.
    const uint8_t* plane = &graphics.pixel[0][0];
    const size_t size = sizeof graphics.pixel;
    if (std::all_of(plane, plane + size, [](uint8_t p) { return p <= 0x0F; }))
        return std::fwrite(plane, 1, size, file.f) == size && file.close();
    uint8_t row[kGraphicsWidth];
    for (int y = 0; y < kGraphicsHeight; ++y) {
        for (int x = 0; x < kGraphicsWidth; ++x) row[x] = graphics.pixel[y][x] & 0x0F;
        if (std::fwrite(row, 1, sizeof row, file.f) != sizeof row) return false;
    }
    return file.close();
}

}  // namespace platform
