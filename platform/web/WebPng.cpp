// The PNG and PGM writers of the page. The browser build has no libpng or
// zlib, so the image data goes into stored (uncompressed) deflate blocks: a
// valid PNG every viewer reads, a few hundred kilobytes for a screen.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/displays/Compose.h"
#include "platform/host/Png.h"

namespace platform {

namespace {

// The table is built on the first call; entry 1 is nonzero once filled, so it serves as the built
// mark. Because the value is inverted on entry and again on return, passing an earlier result as
// `crc` continues that checksum over further bytes.
uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    static uint32_t table[256];
    if (table[1] == 0) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    }
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// The length counts the data alone, while the checksum covers type and data, so `start` is taken
// after the length is written. Empty data, as for IEND, gives length 0 and a checksum of the four
// type letters.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored blocks (at most 65 535 bytes each).
std::vector<uint8_t> storedZlib(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    // The body runs at least once, so empty input still gets its one final block. A 640 x 400
    // screen has 400 * (1 + 1920) = 768400 bytes: eleven full blocks, then a last one of 47515
    // bytes with the final flag set.
    do {
        const size_t n = std::min<size_t>(raw.size() - pos, 65535);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        // Deflate wants the length repeated as its one's complement, low byte first like the
        // length itself.
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos),
                 raw.begin() + static_cast<long>(pos + n));
        pos += n;
    } while (pos < raw.size());
    // Adler-32 of the uncompressed bytes. Reducing at each step keeps both sums below 65521, so
    // they fit 16 bits each; put32 stores them high byte first, unlike the block lengths.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) a = (a + byte) % 65521, b = (b + a) % 65521;
    put32(z, b << 16 | a);
    return z;
}

// Takes over `f` and closes it even after a short write. The close flushes buffered bytes, so its
// failure counts as a failed write too.
bool writeBytes(std::FILE* f, const std::vector<uint8_t>& bytes) {
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

// The bytes are complete before the file is opened, and opening empties an existing file; a failed
// write can leave a partial one behind.
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    return writeBytes(std::fopen(path.c_str(), "wb"), bytes);
}

std::vector<uint8_t> pngBytes(const uint32_t* frame, int width, int height) {
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * 3));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        const uint32_t* src = frame + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            // Pixels are 0xRRGGBB; the top byte is dropped.
            raw.push_back(static_cast<uint8_t>(src[x] >> 16));
            raw.push_back(static_cast<uint8_t>(src[x] >> 8));
            raw.push_back(static_cast<uint8_t>(src[x]));
        }
    }
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", storedZlib(raw));
    chunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> composedPngBytes(const TextMemory& text, const GraphicsMemory& graphics,
                                      const CursorState& cursor, bool blinkOn) {
    std::vector<uint32_t> frame(static_cast<size_t>(kGraphicsWidth) * kGraphicsHeight);
    composeFrame(text, graphics, cursor, blinkOn, frame.data());
    return pngBytes(frame.data(), kGraphicsWidth, kGraphicsHeight);
}

}  // namespace

bool writePng(const std::string& path, const uint32_t* frame, int width, int height) {
    if (!frame || width <= 0 || height <= 0) return false;
    return writeBytes(path, pngBytes(frame, width, height));
}

bool writeComposedPng(const std::string& path, const TextMemory& text,
                      const GraphicsMemory& graphics, const CursorState& cursor, bool blinkOn) {
    return writeBytes(path, composedPngBytes(text, graphics, cursor, blinkOn));
}

bool writeComposedPng(int fd, const TextMemory& text, const GraphicsMemory& graphics,
                      const CursorState& cursor, bool blinkOn) {
    // Once fdopen succeeds the stream owns the descriptor and writeBytes closes both; when it
    // fails the descriptor is still open and must be closed here.
    std::FILE* f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!f) {
        if (fd >= 0) close(fd);
        return false;
    }
    return writeBytes(f, composedPngBytes(text, graphics, cursor, blinkOn));
}

bool writePgm(const std::string& path, const GraphicsMemory& graphics) {
    // The maximum value 15 means one byte per pixel, and the mask below keeps each pixel within
    // it.
    const std::string head =
        "P5\n" + std::to_string(kGraphicsWidth) + " " + std::to_string(kGraphicsHeight) + "\n15\n";
    std::vector<uint8_t> bytes(head.begin(), head.end());
    for (int y = 0; y < kGraphicsHeight; ++y)
        for (int x = 0; x < kGraphicsWidth; ++x) bytes.push_back(graphics.pixel[y][x] & 0x0F);
    return writeBytes(path, bytes);
}

}  // namespace platform
