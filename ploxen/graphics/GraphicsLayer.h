// The graphics layer: the 640 x 400 surface under the character screen and the
// drawing operations ploxen draws its plots, curves, rules and pictures with.
//
// Drawing code talks to a Painter: the program's paints the machine's graphics
// memory and keeps what it drew as a figure for the hard copy; a test's may
// paint a bitmap of any size. Coordinates are pixels (x to the right, y
// downwards) and may lie anywhere: every operation clips, nothing wraps round.
// The program draws through its ProgramGraphics; until init succeeds (and
// again after end) it draws nothing.
#pragma once
#include <cstdint>
#include <memory>

namespace ploxen {

namespace graphics {

// The colour numbers of the 8-colour mode.
enum Colour : int {
    Black = 0,
    Blue = 1,
    Red = 2,
    Magenta = 3,
    Green = 4,
    Cyan = 5,
    Yellow = 6,
    White = 7,
};

// drawLine shapes.
enum LineShape : int {
    Line = 0,       // the straight line between the two points
    Box = 1,        // the outline of the rectangle with the two points as corners
    FilledBox = 2,  // every pixel of that rectangle
};

// drawLine styles.
enum LineStyle : int {
    Solid = 0,
    Patterned = 1,  // the pattern word says which pixels are drawn
};

// The dotted line the program draws its grids and rules with: every other pixel.
constexpr uint16_t kDotted = 0xAAAA;

// drawCircle modes.
enum CircleMode : int {
    Outline = 0,  // the ellipse's outline
    Filled = 1,   // the outline in the colour, the inside in the fill colour
    Arc = 2,      // the outline from the start direction counter-clockwise to the end direction
};

class VectorPainter;

// The drawing operations over one surface, as the drawing code sees them: the
// raster painter sets pixels at once, the vector painter also keeps each
// operation as a figure element. Colours are stored as their low four bits
// (0-15). The operations are as those of ProgramGraphics of the same names.
class Painter {
  public:
    virtual ~Painter() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // paletteMode 2 the 16-colour mode, 0 the 8-colour mode, others no change.
    virtual void setColourMode(int paletteMode) = 0;
    // Sets palette entry 0-15 to a 0xGRB value; other entries are ignored.
    virtual void setPaletteEntry(int entry, int grb) = 0;
    virtual void clear() = 0;
    virtual void plot(int x, int y, int colour) = 0;
    // 0 outside the surface.
    virtual int readPixel(int x, int y) const = 0;
    virtual void drawLine(int x1, int y1, int x2, int y2, int colour, int shape = Line,
                          int style = Solid, int pattern = 0) = 0;
    virtual void drawCircle(int cx, int cy, int rx, int ry, int colour, int mode = Outline,
                            int startX = 0, int startY = 0, int endX = 0, int endY = 0,
                            int fillColour = 0) = 0;
    virtual void tilePaint(int x, int y, int tileLength, const uint8_t* tile, int borderColour) = 0;
};

// init flags.
constexpr int kFarMemory = 0x01;      // the work block comes from far memory
constexpr int kPaintWorkSize = 0x02;  // the second argument gives the paint work size

// The paint work size when the caller gives none.
constexpr long kDefaultPaintWork = 1024;
// The platform routines' own share of the work block.
constexpr long kPlatformWork = 5136;
// The routines address the whole block through one segment register, so a
// block larger than one 64 KB segment cannot be had.
constexpr long kMaxWorkBlock = 65536;

// Stands in for the program's painter while there is none: it draws nothing.
class IdlePainter final : public Painter {
  public:
    int width() const override { return 0; }
    int height() const override { return 0; }
    void setColourMode(int) override {}
    void setPaletteEntry(int, int) override {}
    void clear() override {}
    void plot(int, int, int) override {}
    int readPixel(int, int) const override { return 0; }
    void drawLine(int, int, int, int, int, int, int, int) override {}
    void drawCircle(int, int, int, int, int, int, int, int, int, int, int) override {}
    void tilePaint(int, int, int, const uint8_t*, int) override {}
};

// The program's graphics: made by a successful init and dropped by end, the
// painter over platform::machine().graphics and the figure that follows it for
// the hard copy. Its drawing does nothing while there is none.
class ProgramGraphics {
  public:
    ProgramGraphics();
    ~ProgramGraphics();
    ProgramGraphics(const ProgramGraphics&) = delete;
    ProgramGraphics& operator=(const ProgramGraphics&) = delete;

    // Starts the program's painter over platform::machine().graphics, runs the
    // colour test, selects the screen and loads palette table 0. The work block
    // (paintWork bytes when flags has kPaintWorkSize, else kDefaultPaintWork, plus
    // kPlatformWork) decides the result as it always did, though the drawing here
    // needs none of it: 1 on success; 0 when it could not be had (a negative size
    // or a block over kMaxWorkBlock), leaving the layer uninitialised and the
    // surface untouched. Calling it again while initialised starts over.
    int init(int flags, long paintWork = kDefaultPaintWork);
    // Ends the program's painter; the layer is uninitialised again.
    void end();
    // True between a successful init and end.
    bool initialised() const { return program_ != nullptr; }

    // Selects the screen (mode, screen switch, active page, display page mask). The
    // program always passes 3, 0, 0, 1, which is the only screen there is: the
    // call changes nothing.
    static void setScreen(int mode, int screenSwitch, int activePage, int displayPages);
    // Sets the default colours and the colour mode: paletteMode 2 the 16-colour
    // mode, 0 the 8-colour mode (other values leave the mode as it is). The
    // program always passes background 0, border 0 and foreground 7, the only
    // defaults the surface has.
    void setColours(int background, int border, int foreground, int paletteMode);
    // Sets palette entry 0-15 to a 0xGRB value; other entries are ignored.
    void setPaletteEntry(int entry, int grb);

    // Sets every pixel to colour 0.
    void clear();
    // Sets one pixel.
    void plot(int x, int y, int colour);
    // The colour number (0-15) of one pixel; 0 outside the surface or while the
    // layer is uninitialised.
    int readPixel(int x, int y) const;

    // Draws a line, box or filled box (shape). Style Patterned draws pixel k of a
    // line, counted from (x1, y1), when bit 15 - (k mod 16) of pattern is set; a
    // box's sides each start the pattern again, the horizontal ones at x1 and the
    // vertical ones at y1. A filled box is solid in the colour with style Solid;
    // with style Patterned its border is in the colour and its inside in the low
    // byte of pattern. Unknown shapes draw nothing.
    void drawLine(int x1, int y1, int x2, int y2, int colour, int shape = Line, int style = Solid,
                  int pattern = 0);

    // Draws the ellipse centred on (cx, cy) with radii rx and ry (their magnitudes,
    // limited to 32767) in the given mode. Arc mode draws the outline from the
    // direction of (startX, startY) counter-clockwise, as seen on the screen, to
    // the direction of (endX, endY), both seen from the centre.
    void drawCircle(int cx, int cy, int rx, int ry, int colour, int mode = Outline, int startX = 0,
                    int startY = 0, int endX = 0, int endY = 0, int fillColour = 0);

    // Paints the region of pixels that are not of the border colour and are
    // connected to (x, y) through left, right, upper and lower neighbours with the
    // tile pattern: rows of three plane bytes (blue, red, green), bit 7 the leftmost
    // of 8 pixels, giving colours 0-7 in either colour mode. The tile is
    // anchored to the surface: pixel (x, y) takes row y mod rows and bit
    // 7 - (x mod 8). A start on the border colour, outside the surface, or a tile
    // shorter than one row paints nothing; bytes beyond the last whole row are unused.
    void tilePaint(int x, int y, int tileLength, const uint8_t* tile, int borderColour);

    // The program's painter, for code that draws through one it is given;
    // while the layer is uninitialised a painter that draws nothing.
    Painter& painter();
    // The figure of what the program's painter drew since the surface was last
    // cleared; nullptr while the layer is uninitialised.
    const VectorPainter* figure() const;
    // The figure keeps what is drawn only while *flag is true (the hard copy's
    // hint, which alone lets anyone ask for it); without a flag, always.
    void recordFigureWhile(const bool* flag);

  private:
    struct Program;
    std::unique_ptr<Program> program_;
    const bool* recordFlag_ = nullptr;
    IdlePainter idle_;
};

}  // namespace graphics

}  // namespace ploxen
