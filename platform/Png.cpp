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
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.f);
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
