#include "graphics/GraphicsLayer.h"

#include <memory>
#include <new>

#include "graphics/RasterPainter.h"
#include "graphics/VectorPainter.h"
#include "platform/machine/Machine.h"

namespace ploxen {

namespace graphics {

namespace {

// Palette table 0: colours 1-7 at full level, 8 a grey, 9-15 the hues at level 10.
constexpr uint16_t kPaletteTable0[16] = {0x000, 0x00F, 0x0F0, 0x0FF, 0xF00, 0xF0F, 0xFF0, 0xFFF,
                                         0x777, 0x00A, 0x0A0, 0x0AA, 0xA00, 0xA0A, 0xAA0, 0xAAA};

// Stands in for the program's painter while there is none.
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

// The program's painters, there between a successful init and end: the
// plane's pixels, and the figure that follows them for the hard copy.
struct Program {
    RasterPainter plane{platform::machine().graphics};
    VectorPainter figure{plane};
};
std::unique_ptr<Program> program;

}  // namespace

int init(int flags, long paintWork) {
    end();
    if (!(flags & kPaintWorkSize)) paintWork = kDefaultPaintWork;
    if (paintWork < 0 || paintWork + kPlatformWork > kMaxWorkBlock) return 0;
    program.reset(new (std::nothrow) Program);
    if (!program || !program->plane.ready()) {
        end();
        return 0;
    }
    // The colour test: the surface keeps colour 8 only where 16 colours can be shown.
    setColours(0, 0, 7, 2);
    plot(0, 0, 8);
    const bool capable = readPixel(0, 0) == 8;
    plot(0, 0, 0);
    if (!capable) setColours(0, 0, 7, 0);
    setScreen(3, 0, 0, 1);
    if (capable) {
        for (int entry = 0; entry < 16; ++entry) setPaletteEntry(entry, kPaletteTable0[entry]);
    }
    return 1;
}

void end() { program.reset(); }

bool initialised() { return program != nullptr; }

Painter& ProgramPainter() {
    static IdlePainter idle;
    if (program) return program->figure;
    return idle;
}

const VectorPainter* ProgramFigure() { return program ? &program->figure : nullptr; }

// The surface is one page, drawn and shown, and its background is always 0:
// only the colour mode has an effect.
void setScreen(int, int, int, int) {}

void setColours(int, int, int, int paletteMode) {
    if (program) program->figure.setColourMode(paletteMode);
}

void setPaletteEntry(int entry, int grb) {
    if (program) program->figure.setPaletteEntry(entry, grb);
}

void clear() {
    if (program) program->figure.clear();
}

void plot(int x, int y, int colour) {
    if (program) program->figure.plot(x, y, colour);
}

int readPixel(int x, int y) { return program ? program->figure.readPixel(x, y) : 0; }

void drawLine(int x1, int y1, int x2, int y2, int colour, int shape, int style, int pattern) {
    if (program) program->figure.drawLine(x1, y1, x2, y2, colour, shape, style, pattern);
}

void drawCircle(int cx, int cy, int rx, int ry, int colour, int mode, int startX, int startY,
                int endX, int endY, int fillColour) {
    if (program)
        program->figure.drawCircle(cx, cy, rx, ry, colour, mode, startX, startY, endX, endY,
                                   fillColour);
}

void tilePaint(int x, int y, int tileLength, const uint8_t* tile, int borderColour) {
    if (program) program->figure.tilePaint(x, y, tileLength, tile, borderColour);
}

}  // namespace graphics

}  // namespace ploxen
