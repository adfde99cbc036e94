// The vector painter: paints the raster plane it follows and keeps every
// operation, in drawing order, as an element of a figure that can be written
// as SVG and scales without loss.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "graphics/GraphicsLayer.h"
#include "graphics/RasterPainter.h"

namespace ploxen {

namespace graphics {

// The 0xRRGGBB each colour number shows as.
using ColourMap = uint32_t[16];

// One drawing operation as the figure keeps it.
struct FigureElement {
    enum class Kind : uint8_t {
        Pixel,          // v: x, y
        Line,           // v: x1, y1, x2, y2; pattern 0xFFFF for a solid line
        FilledBox,      // v: x1, y1, x2, y2 (ordered); colour the border, fill the inside
        Ellipse,        // v: cx, cy, rx, ry (magnitudes)
        FilledEllipse,  // as Ellipse; fill the inside
        Arc,            // as Ellipse, then startX, startY, endX, endY
        Tile,           // the tile the runs after it are painted with; v holds its rows
        Run,            // v: y, x1, x2 of a painted region
    };
    Kind kind;
    uint8_t colour;
    uint8_t fill;  // Tile: its number of rows
    uint16_t pattern;
    int32_t v[8];
};

// The figure holds a fixed number of elements, taken when the painter is
// made. What cannot be kept as elements (an operation past the capacity, a
// tile of more rows than an element holds, and whatever the plane held before
// the figure's first clear) leaves the figure incomplete until the next clear:
// it is then written as the plane's pixels, a rectangle per run of one colour,
// which is still exactly the picture, only not as lines. The plane is not
// looked at to see whether it starts blank: reading it would map its pages
// before the program's first clear writes them.
class VectorPainter final : public Painter {
  public:
    static constexpr size_t kDefaultCapacity = 32768;
    // A tile row is three bytes: this many rows fit one element.
    static constexpr int kMaxTileRows = static_cast<int>(sizeof(FigureElement::v) / 3);

    explicit VectorPainter(RasterPainter& plane, size_t capacity = kDefaultCapacity);
    // False when the elements' memory could not be had; the plane is still painted.
    bool ready() const { return elements_ != nullptr; }

    int width() const override { return plane_.width(); }
    int height() const override { return plane_.height(); }
    void setColourMode(int paletteMode) override { plane_.setColourMode(paletteMode); }
    void setPaletteEntry(int entry, int grb) override { plane_.setPaletteEntry(entry, grb); }
    // Clears the plane and starts an empty figure.
    void clear() override;
    void plot(int x, int y, int colour) override;
    int readPixel(int x, int y) const override { return plane_.readPixel(x, y); }
    void drawLine(int x1, int y1, int x2, int y2, int colour, int shape = Line, int style = Solid,
                  int pattern = 0) override;
    void drawCircle(int cx, int cy, int rx, int ry, int colour, int mode = Outline, int startX = 0,
                    int startY = 0, int endX = 0, int endY = 0, int fillColour = 0) override;
    void tilePaint(int x, int y, int tileLength, const uint8_t* tile, int borderColour) override;

    const RasterPainter& plane() const { return plane_; }
    size_t size() const { return count_; }
    size_t capacity() const { return capacity_; }
    const FigureElement& element(size_t i) const { return elements_[i]; }
    // False when the figure lost an operation since the last clear.
    bool complete() const { return complete_; }
    // Keeps elements only while *flag is true (always without a flag): a
    // figure nobody can ask for costs neither its memory nor its time. What is
    // drawn while it is false leaves the figure incomplete until the next clear.
    void recordWhile(const bool* flag) { recordFlag_ = flag; }
    bool recording() const { return recordFlag_ == nullptr || *recordFlag_; }

    // The figure's SVG elements, in drawing order, the colours as `colours`
    // shows them (the plane's pixels when the figure is incomplete).
    void appendSvg(std::string& out, const ColourMap& colours) const;
    // A whole SVG document of the figure over a black ground, width x height.
    std::string svgDocument(const ColourMap& colours) const;

  private:
    FigureElement* add(FigureElement::Kind kind, int colour);
    void addLine(int x1, int y1, int x2, int y2, int colour, uint16_t pattern);
    void appendPlanePixels(std::string& out, const ColourMap& colours) const;

    RasterPainter& plane_;
    struct Free {
        void operator()(FigureElement* p) const { std::free(p); }
    };
    std::unique_ptr<FigureElement[], Free> elements_;
    size_t capacity_ = 0;
    size_t count_ = 0;
    bool complete_ = false;  // until the first clear
    const bool* recordFlag_ = nullptr;
};

// A width x height bitmap of colour numbers as SVG: a rectangle per run of one
// colour on a row, colour 0 left to the ground.
void AppendPixelsSvg(std::string& out, const uint8_t* pixels, int width, int height,
                     const ColourMap& colours);

// The colours of the graphics memory as the display shows them now, under
// its colour mode and palette.
void ColoursOf(const platform::GraphicsMemory& memory, ColourMap& colours);

}  // namespace graphics

}  // namespace ploxen
