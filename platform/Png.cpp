#include "platform/Png.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace platform {

namespace {

struct FileCloser {
    FILE* f;
    ~FileCloser() {
        if (f) std::fclose(f);
    }
};

// A screen shows a few dozen colours at most: as an indexed image it is a
// third of the bytes to compress, and a quarter at four bits a pixel.
struct Indexed {
    std::vector<png_color> palette;
    std::vector<png_byte> index;  // one byte per pixel
    int bitDepth = 8;
};

// False when the frame has more colours than a palette holds.
bool indexFrame(const uint32_t* frame, size_t count, Indexed& out) {
    uint32_t colours[256];
    int used = 0;
    out.index.resize(count);
    uint32_t last = 0;
    int lastIndex = -1;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t c = frame[i] & 0xFFFFFF;
        if (c != last || lastIndex < 0) {
            lastIndex = -1;
            for (int k = 0; k < used; ++k)
                if (colours[k] == c) lastIndex = k;
            if (lastIndex < 0) {
                if (used == 256) return false;
                colours[used] = c;
                lastIndex = used++;
            }
            last = c;
        }
        out.index[i] = static_cast<png_byte>(lastIndex);
    }
    out.palette.resize(used);
    for (int k = 0; k < used; ++k)
        out.palette[k] = {static_cast<png_byte>(colours[k] >> 16),
                          static_cast<png_byte>(colours[k] >> 8),
                          static_cast<png_byte>(colours[k])};
    out.bitDepth = used <= 2 ? 1 : used <= 4 ? 2 : used <= 16 ? 4 : 8;
    return true;
}

}  // namespace

bool writePng(const std::string& path, const uint32_t* frame, int width, int height) {
    if (!frame || width <= 0 || height <= 0) return false;
    FileCloser file{std::fopen(path.c_str(), "wb")};
    if (!file.f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const size_t count = static_cast<size_t>(width) * height;
    Indexed indexed;
    const bool useIndex = indexFrame(frame, count, indexed);
    std::vector<png_byte> row(useIndex ? 0 : static_cast<size_t>(width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.f);
    // Screens are flat colour: filtering finds nothing to gain, and the fastest
    // compression level takes less than half the time of the default for a
    // file a fifth larger (7 KB for a graph).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    if (useIndex) {
        png_set_IHDR(png, info, width, height, indexed.bitDepth, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, indexed.palette.data(), static_cast<int>(indexed.palette.size()));
        png_write_info(png, info);
        png_set_packing(png);
        for (int y = 0; y < height; ++y)
            png_write_row(png, indexed.index.data() + static_cast<size_t>(y) * width);
    } else {
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            const uint32_t* src = frame + static_cast<size_t>(y) * width;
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
    // A full disk shows only when the buffered bytes go out.
    FILE* f = file.f;
    file.f = nullptr;
    return std::fclose(f) == 0;
}

bool writePgm(const std::string& path, const GraphicsMemory& graphics) {
    FileCloser file{std::fopen(path.c_str(), "wb")};
    if (!file.f) return false;
    std::fprintf(file.f, "P5\n%d %d\n15\n", kGraphicsWidth, kGraphicsHeight);
    uint8_t row[kGraphicsWidth];
    for (int y = 0; y < kGraphicsHeight; ++y) {
        for (int x = 0; x < kGraphicsWidth; ++x) row[x] = graphics.pixel[y][x] & 0x0F;
        if (std::fwrite(row, 1, sizeof row, file.f) != sizeof row) return false;
    }
    FILE* f = file.f;
    file.f = nullptr;
    return std::fclose(f) == 0;
}

}  // namespace platform
