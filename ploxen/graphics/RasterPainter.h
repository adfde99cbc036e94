// The raster painter: sets the pixels of the machine's graphics memory, or of
// a bitmap of any size, as each operation is drawn.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "graphics/GraphicsLayer.h"
#include "platform/machine/GraphicsMemory.h"

namespace ploxen {

namespace graphics {

// Told the region of a paint row by row: each run of pixels painted, from x1
// to x2 on row y, before any is painted.
class PaintRuns {
  public:
    virtual ~PaintRuns() = default;
    virtual void run(int y, int x1, int x2) = 0;
};

// The fill's working memory is taken when the painter is made, so that
// painting never allocates. The loops over pixels stay within this class.
class RasterPainter final : public Painter {
  public:
    // Paints the graphics memory: its pixels, palette and colour mode.
    explicit RasterPainter(platform::GraphicsMemory& memory);
    // Paints a width x height bitmap of colour numbers, row after row; it has
    // no palette and no colour mode.
    RasterPainter(uint8_t* pixels, int width, int height);
    // False when the fill's working memory could not be had: nothing is drawn.
    bool ready() const { return region_ != nullptr && pending_ != nullptr; }

    int width() const override { return width_; }
    int height() const override { return height_; }
    // The memory painted, nullptr for a bare bitmap.
    const platform::GraphicsMemory* memory() const { return memory_; }
    const uint8_t* pixels() const { return pixels_; }

    void setColourMode(int paletteMode) override;
    void setPaletteEntry(int entry, int grb) override;
    void clear() override;
    void plot(int x, int y, int colour) override;
    int readPixel(int x, int y) const override;
    void drawLine(int x1, int y1, int x2, int y2, int colour, int shape = Line, int style = Solid,
                  int pattern = 0) override;
    void drawCircle(int cx, int cy, int rx, int ry, int colour, int mode = Outline, int startX = 0,
                    int startY = 0, int endX = 0, int endY = 0, int fillColour = 0) override;
    void tilePaint(int x, int y, int tileLength, const uint8_t* tile, int borderColour) override {
        paint(x, y, tileLength, tile, borderColour, nullptr);
    }
    // tilePaint, telling `runs` (when not nullptr) the region it paints.
    void paint(int x, int y, int tileLength, const uint8_t* tile, int borderColour,
               PaintRuns* runs);

  private:
    bool onSurface(long long x, long long y) const {
        return x >= 0 && x < width_ && y >= 0 && y < height_;
    }
    uint8_t& at(long long x, long long y) const { return pixels_[y * width_ + x]; }
    void put(long long x, long long y, int colour);
    void span(long long x1, long long x2, long long y, int colour);
    void line(long long x1, long long y1, long long x2, long long y2, int colour, bool patterned,
              int pattern);
    void box(long long x1, long long y1, long long x2, long long y2, int colour, bool patterned,
             int pattern);
    void filledBox(long long x1, long long y1, long long x2, long long y2, int colour, int inside);
    bool inRegion(size_t i) const { return region_[i >> 6] >> (i & 63) & 1; }
    void setInRegion(size_t i) { region_[i >> 6] |= uint64_t{1} << (i & 63); }
    void clearInRegion(size_t i) { region_[i >> 6] &= ~(uint64_t{1} << (i & 63)); }
    bool open(int x, int y, uint8_t border) const {
        const size_t i = static_cast<size_t>(y) * width_ + x;
        return !inRegion(i) && pixels_[i] != border;
    }

    platform::GraphicsMemory* memory_ = nullptr;  // nullptr for a bare bitmap
    uint8_t* pixels_;
    int width_, height_;
    // Which pixels belong to the region being painted, a bit each (zeroed
    // again after every paint), and the seeds of runs still to look at.
    struct Free {
        void operator()(uint64_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint64_t[], Free> region_;
    std::unique_ptr<int32_t[]> pending_;
    size_t pendingCapacity_ = 0;
};

}  // namespace graphics

}  // namespace ploxen
