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

}  // namespace

// The program's painters: the plane's pixels, and the figure that follows
// them for the hard copy.
struct ProgramGraphics::Program {
    RasterPainter plane{platform::machine().graphics};
    VectorPainter figure{plane};
};

ProgramGraphics::ProgramGraphics() = default;
ProgramGraphics::~ProgramGraphics() = default;

int ProgramGraphics::init(int flags, long paintWork) {
    end();
    if (!(flags & kPaintWorkSize)) paintWork = kDefaultPaintWork;
    if (paintWork < 0 || paintWork + kPlatformWork > kMaxWorkBlock) return 0;
    program_.reset(new (std::nothrow) Program);
    if (!program_ || !program_->plane.ready()) {
        end();
        return 0;
    }
    program_->figure.recordWhile(recordFlag_);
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

void ProgramGraphics::end() { program_.reset(); }

Painter& ProgramGraphics::painter() {
    if (program_) return program_->figure;
    return idle_;
}

const VectorPainter* ProgramGraphics::figure() const {
    return program_ ? &program_->figure : nullptr;
}

void ProgramGraphics::recordFigureWhile(const bool* flag) {
    recordFlag_ = flag;
    if (program_) program_->figure.recordWhile(flag);
}

// The surface is one page, drawn and shown, and its background is always 0:
// only the colour mode has an effect.
void ProgramGraphics::setScreen(int, int, int, int) {}

void ProgramGraphics::setColours(int, int, int, int paletteMode) {
    if (program_) program_->figure.setColourMode(paletteMode);
}

void ProgramGraphics::setPaletteEntry(int entry, int grb) {
    if (program_) program_->figure.setPaletteEntry(entry, grb);
}

void ProgramGraphics::clear() {
    if (program_) program_->figure.clear();
}

void ProgramGraphics::plot(int x, int y, int colour) {
    if (program_) program_->figure.plot(x, y, colour);
}

int ProgramGraphics::readPixel(int x, int y) const {
    return program_ ? program_->figure.readPixel(x, y) : 0;
}

void ProgramGraphics::drawLine(int x1, int y1, int x2, int y2, int colour, int shape, int style,
                               int pattern) {
    if (program_) program_->figure.drawLine(x1, y1, x2, y2, colour, shape, style, pattern);
}

void ProgramGraphics::drawCircle(int cx, int cy, int rx, int ry, int colour, int mode, int startX,
                                 int startY, int endX, int endY, int fillColour) {
    if (program_)
        program_->figure.drawCircle(cx, cy, rx, ry, colour, mode, startX, startY, endX, endY,
                                    fillColour);
}

void ProgramGraphics::tilePaint(int x, int y, int tileLength, const uint8_t* tile,
                                int borderColour) {
    if (program_) program_->figure.tilePaint(x, y, tileLength, tile, borderColour);
}

}  // namespace graphics

}  // namespace ploxen
