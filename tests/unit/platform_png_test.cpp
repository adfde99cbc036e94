/*
 * Writes frames and graphics planes to files and reads them back to compare every pixel. PNG files
 * are decoded with libpng's simplified interface, independently of the writer under test, while
 * PGM files are compared byte by byte, since their pixels follow a short text header. The last
 * test covers writes that must report failure.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "platform/host/Png.h"

using namespace platform;

namespace {

// A file that cannot be opened gives an empty vector, which the size checks of the callers then
// report.
std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a PNG back as 0xRRGGBB pixels; empty when it is not a readable PNG.
std::vector<uint32_t> readPng(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // The format is set between the two read calls: libpng then converts palette images to three
    // bytes per pixel as well, and PNG_IMAGE_SIZE depends on it. The row stride of 0 below means
    // tightly packed rows.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = image.width;
    height = image.height;
    std::vector<uint32_t> out(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return out;
}

TEST(PngTest, FrameReadsBackPixelForPixel) {
    harness::TempDir dir;
    struct Case {
        int width, height;
    } cases[] = {{640, 400}, {1, 1}, {3, 7}};
    for (const auto& c : cases) {
        std::vector<uint32_t> frame(static_cast<size_t>(c.width) * c.height);
        // The odd multiplier gives each of the up to 256000 pixels a different 24-bit value,
        // 3779B1 for i = 1, so a swapped or shifted pixel cannot go unnoticed.
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<uint32_t>((i * 2654435761u) & 0xFFFFFF);
        frame[0] = 0xFF0000;  // the channel order shows in the first pixel
        std::string path = dir.path() + "/f.png";
        ASSERT_TRUE(writePng(path, frame.data(), c.width, c.height));
        int w = 0, h = 0;
        std::vector<uint32_t> back = readPng(path, w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(back, frame);
    }
}

TEST(PngTest, FramesOfFewAndManyColoursReadBackPixelForPixel) {
    // A screen is written with a palette of as many bits as its colours need,
    // up to 256 colours; one colour more takes the full-colour form.
    harness::TempDir dir;
    // The counts lie on both sides of the palette depths of PNG: up to 2 colours fit 1 bit, 4 fit
    // 2 bits, 16 fit 4 bits and 256 fit 8 bits.
    for (int colours : {1, 2, 3, 4, 5, 16, 17, 256, 257}) {
        SCOPED_TRACE(colours);
        std::vector<uint32_t> frame(640 * 400);
        // Colour k is k * 010305 in hex, different for each k used, so the frame has exactly the
        // wanted number. Runs of seven pixels do not divide 640, so the pattern shifts from row to
        // row.
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<uint32_t>((i / 7 % colours) * 0x010305 & 0xFFFFFF);
        std::string path = dir.path() + "/c.png";
        ASSERT_TRUE(writePng(path, frame.data(), 640, 400));
        int w = 0, h = 0;
        EXPECT_EQ(readPng(path, w, h), frame);
    }
}

TEST(PngTest, GraphicsPlaneAsPgm) {
    harness::TempDir dir;
    auto g = std::make_unique<GraphicsMemory>();
    // x and y weigh differently, so exchanged axes would show: pixel (1,0) is 7, but (0,1) is 1.
    for (int y = 0; y < kGraphicsHeight; ++y)
        for (int x = 0; x < kGraphicsWidth; ++x) g->pixel[y][x] = (x * 7 + y) % 16;
    std::string path = dir.path() + "/g.pgm";
    ASSERT_TRUE(writePgm(path, *g));
    std::vector<uint8_t> bytes = readAll(path);
    const std::string header = "P5\n640 400\n15\n";
    ASSERT_EQ(bytes.size(), header.size() + 640 * 400);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + header.size()), header);
    for (int y = 0; y < kGraphicsHeight; ++y)
        for (int x = 0; x < kGraphicsWidth; ++x)
            ASSERT_EQ(bytes[header.size() + y * 640 + x], g->pixel[y][x]) << x << "," << y;

    // A stray high bit in the plane is not a colour number: the file keeps the low four.
    g->pixel[7][9] = 0xF3;
    ASSERT_TRUE(writePgm(path, *g));
    bytes = readAll(path);
    ASSERT_EQ(bytes.size(), header.size() + 640 * 400);
    // The pixel at x = 9, y = 7 follows the 14 header bytes and seven full rows; F3 keeps its low
    // four bits, 3. The check of its neighbour shows that nothing else moved.
    EXPECT_EQ(bytes[header.size() + 7 * 640 + 9], 3);
    EXPECT_EQ(bytes[header.size() + 7 * 640 + 10], g->pixel[7][10]);
}

TEST(PngTest, FailedWritesAreReported) {
    auto g = std::make_unique<GraphicsMemory>();
    std::vector<uint32_t> frame(640 * 400, 0x00FF00);
    // The first path fails when the file is opened. /dev/full opens normally but refuses the data,
    // and with buffered output that can surface as late as the flush.
    for (const std::string path : {"/nonexistent-folder/x", "/dev/full"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(writePng(path, frame.data(), 640, 400));
        EXPECT_FALSE(writePgm(path, *g));
    }
    // /dev/null accepts any data, so the failure here comes from the width of 0 alone.
    EXPECT_FALSE(writePng("/dev/null", frame.data(), 0, 400));
}

}  // namespace
