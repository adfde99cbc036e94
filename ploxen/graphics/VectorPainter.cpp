/*
 * Carries out each drawing operation on the raster plane first and then keeps it as an element of
 * a fixed array, from which the SVG for the hard copy is written on request. A flag, complete_,
 * says whether the elements still account for the whole picture: an operation that cannot be kept
 * clears it, and clear() starts a new figure. While it holds, appendSvg walks the elements in
 * drawing order, so later shapes cover earlier ones as on the plane. Otherwise it writes the
 * plane's own pixels as runs of colour, so that the plane must be up to date whatever happens to
 * the elements.
 */
#include "graphics/VectorPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace ploxen {

namespace graphics {

namespace {

// The same limit as the raster painter's, so that a kept ellipse has the radii of the one on the
// plane.
constexpr long long kMaxRadius = 32767;
constexpr double kTurn = 2 * std::numbers::pi;
// All sixteen bits set. Writer::line compares with this value, so a patterned line whose word is
// 0xFFFF is written as a solid one too.
constexpr uint16_t kSolid = 0xFFFF;
// Lines are cut to the surface with this margin before they are written:
// renderers work in a fixed-point range far smaller than the int one.
constexpr double kMargin = 4;

// To three decimals, the zeros after the point dropped. The programs set only
// the character type of the user's locale, never its numbers, so the point is
// always '.' (the browser's C++ library has no to_chars for reals).
void appendNumber(std::string& out, double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    // Trimming from the right stops at the point, so zeros of the whole part survive: 640.000
    // becomes 640, and 12.500 becomes 12.5. A small negative such as -0.0004 prints as -0.000,
    // shrinks to -0 and is written as 0 by the test below.
    char* end = text + std::strlen(text);
    while (end > text && end[-1] == '0') --end;
    if (end > text && end[-1] == '.') --end;
    if (end == text + 2 && text[0] == '-' && text[1] == '0') {
        out += '0';
        return;
    }
    out.append(text, end);
}

void appendColour(std::string& out, const ColourMap& colours, int colour) {
    // Room for the # sign, six digits and the closing zero byte. The mask on the value keeps it to
    // six digits, and the mask on the index keeps it within the sixteen entries.
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", colours[colour & 0x0F] & 0xFFFFFF);
    out += text;
}

// A named attribute with a number, as ` name="value"`.
void attribute(std::string& out, const char* name, double v) {
    out += ' ';
    out += name;
    out += "=\"";
    appendNumber(out, v);
    out += '"';
}

void colourAttribute(std::string& out, const char* name, const ColourMap& colours, int colour) {
    out += ' ';
    out += name;
    out += "=\"";
    appendColour(out, colours, colour);
    out += '"';
}

// Pixel (x, y) covers the square from (x, y) to (x + 1, y + 1). It has a fill and no stroke, which
// would widen it by half a pixel on each side.
void pixelRect(std::string& out, const ColourMap& colours, int x, int y, int colour) {
    out += "<rect";
    attribute(out, "x", x);
    attribute(out, "y", y);
    out += " width=\"1\" height=\"1\"";
    colourAttribute(out, "fill", colours, colour);
    out += "/>\n";
}

// The part t0 .. t1 (within 0 .. 1) of the segment from (x1, y1) to (x2, y2)
// that lies in the rectangle; false when none does.
bool clipSegment(double x1, double y1, double x2, double y2, double left, double top, double right,
                 double bottom, double& t0, double& t1) {
    // Each edge of the rectangle narrows the range t0 .. t1. For a level line from x = -100 to 700
    // and a rectangle from -4 to 644, the left edge gives t0 = 96 / 800 = 0.12 and the right one
    // t1 = 744 / 800 = 0.93, which are the points x = -4 and x = 644.
    t0 = 0;
    t1 = 1;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge: it lies wholly on one side, so it is either
        // rejected or not limited by the edge. This also keeps the division below from dividing by
        // zero.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        // A negative p means that the segment comes in across this edge, which can only raise t0;
        // a positive one means that it goes out, which can only lower t1.
        if (p[i] < 0) {
            t0 = std::max(t0, r);
        } else {
            t1 = std::min(t1, r);
        }
        if (t0 > t1) return false;
    }
    return true;
}

// The dash lengths, in steps, of a 16-bit pattern read from bit 15 down: an
// even number of them, dash first, so that the list repeats as the pattern does.
int dashes(uint16_t pattern, int (&out)[18]) {
    int n = 0;
    // Starting with "on" makes a pattern whose bit 15 is clear begin with a dash of length 0, so
    // that the list still starts with a dash. 0x5555 is the longest case: that 0, sixteen runs of
    // 1 and the closing 0 added below fill all 18 places.
    bool on = true;
    int length = 0;
    for (int k = 0; k < 16; ++k) {
        const bool bit = (pattern >> (15 - k)) & 1;
        if (bit != on) {
            out[n++] = length;
            on = bit;
            length = 0;
        }
        ++length;
    }
    out[n++] = length;
    // SVG repeats an odd list with dashes and gaps exchanged, so a gap of 0 makes it even. 0xF00F
    // gives 4 8 4 and is written as 4 8 4 0.
    if (n % 2 == 1) out[n++] = 0;
    // A pattern that repeats within its 16 pixels is given by its period.
    for (int period = 2; period < n; period += 2) {
        // Only whole pairs of dash and gap are tried, and only periods that divide the list.
        // 0xAAAA gives sixteen runs of 1, of which the first two suffice; 0xF0F0 gives 4 4 4 4 and
        // is cut to 4 4.
        if (n % period != 0) continue;
        bool repeats = true;
        for (int i = period; i < n && repeats; ++i) repeats = out[i] == out[i - period];
        if (repeats) return period;
    }
    return n;
}

// The point of the ellipse (radii a, b) in the screen direction `angle`
// (counter-clockwise, y upwards), as an offset from the centre.
void ellipsePoint(double a, double b, double angle, double& dx, double& dy) {
    // The ellipse's parameter t is not the direction seen from the centre unless a equals b, so
    // the direction is converted first. With a = 20, b = 10 and 45 degrees, t is about 63.4
    // degrees and the offset about (8.94, -8.94), which does lie at 45 degrees.
    const double t = std::atan2(a * std::sin(angle), b * std::cos(angle));
    dx = a * std::cos(t);
    dy = -b * std::sin(t);
}

// The sign of dy is turned because y grows downwards: a point straight above the centre, such as
// (0, -10), gives a quarter turn, not minus one.
double screenAngle(double dx, double dy) { return std::atan2(-dy, dx); }

}  // namespace

// Fills all sixteen entries, so that appendColour finds one for whatever colour number its mask
// leaves.
void ColoursOf(const platform::GraphicsMemory& memory, ColourMap& colours) {
    for (int c = 0; c < 16; ++c) colours[c] = memory.rgb(static_cast<uint8_t>(c));
}

VectorPainter::VectorPainter(RasterPainter& plane, size_t capacity) : plane_(plane) {
    // calloc: pages of the capacity that a short run never draws into are
    // never touched.
    elements_.reset(static_cast<FigureElement*>(std::calloc(capacity, sizeof(FigureElement))));
    // If the memory could not be had, a capacity of 0 makes add refuse each element. Drawing still
    // reaches the plane, and the SVG is then written from its pixels.
    capacity_ = elements_ ? capacity : 0;
}

// Takes the next free element, or returns nullptr when the array is full or recording is off. A
// refusal also marks the figure incomplete, because one lost shape makes the rest a wrong picture;
// callers need only skip filling the element in. The array never grows, so a pointer returned
// earlier stays good while more elements are added.
FigureElement* VectorPainter::add(FigureElement::Kind kind, int colour) {
    if (count_ >= capacity_ || !recording()) {
        complete_ = false;
        return nullptr;
    }
    FigureElement* e = &elements_[count_++];
    *e = FigureElement{};
    e->kind = kind;
    e->colour = static_cast<uint8_t>(colour & 0x0F);
    e->pattern = kSolid;
    return e;
}

void VectorPainter::addLine(int x1, int y1, int x2, int y2, int colour, uint16_t pattern) {
    // A pattern without bits draws no pixel, so leaving it out loses nothing and the figure stays
    // complete.
    if (pattern == 0) return;
    FigureElement* e = add(FigureElement::Kind::Line, colour);
    if (e == nullptr) return;
    e->pattern = pattern;
    e->v[0] = x1;
    e->v[1] = y1;
    e->v[2] = x2;
    e->v[3] = y2;
}

void VectorPainter::clear() {
    plane_.clear();
    // With every pixel back at colour 0, no earlier element shows any more, so the array is used
    // again from its start. This is also where a figure that had become incomplete can be whole
    // again, provided recording is on at this moment; drawing operations only ever clear the flag.
    count_ = 0;
    complete_ = recording();
}

void VectorPainter::plot(int x, int y, int colour) {
    plane_.plot(x, y, colour);
    if (FigureElement* e = add(FigureElement::Kind::Pixel, colour)) {
        e->v[0] = x;
        e->v[1] = y;
    }
}

void VectorPainter::drawLine(int x1, int y1, int x2, int y2, int colour, int shape, int style,
                             int pattern) {
    plane_.drawLine(x1, y1, x2, y2, colour, shape, style, pattern);
    const uint16_t bits = style == Patterned ? static_cast<uint16_t>(pattern & 0xFFFF) : kSolid;
    switch (shape) {
        case Line:
            addLine(x1, y1, x2, y2, colour, bits);
            break;
        case Box:
            // The four sides run in the same directions as in RasterPainter::box, so that each
            // starts the pattern at x1 or y1 again. Reordering the corners here would shift the
            // dashes against the pixels.
            addLine(x1, y1, x2, y1, colour, bits);
            addLine(x1, y2, x2, y2, colour, bits);
            addLine(x1, y1, x1, y2, colour, bits);
            addLine(x2, y1, x2, y2, colour, bits);
            break;
        case FilledBox:
            if (FigureElement* e = add(FigureElement::Kind::FilledBox, colour)) {
                // With style Solid the inside gets the line colour, which Writer::filledBox
                // recognises as needing no separate border. The corners are sorted below because
                // the writer takes widths and heights as second minus first.
                e->fill = static_cast<uint8_t>((style == Patterned ? pattern : colour) & 0x0F);
                e->v[0] = std::min(x1, x2);
                e->v[1] = std::min(y1, y2);
                e->v[2] = std::max(x1, x2);
                e->v[3] = std::max(y1, y2);
            }
            break;
        default:
            break;
    }
}

void VectorPainter::drawCircle(int cx, int cy, int rx, int ry, int colour, int mode, int startX,
                               int startY, int endX, int endY, int fillColour) {
    plane_.drawCircle(cx, cy, rx, ry, colour, mode, startX, startY, endX, endY, fillColour);
    // The magnitude is taken in 64 bits, since the most negative int has no positive counterpart
    // in 32; after the limit it fits an int again.
    const int a = static_cast<int>(std::min<long long>(std::llabs(rx), kMaxRadius));
    const int b = static_cast<int>(std::min<long long>(std::llabs(ry), kMaxRadius));
    if (mode == Arc && (a == 0 || b == 0)) {
        // Part of a flat ellipse: its pixels are not worth a shape of their own.
        complete_ = false;
        return;
    }
    const FigureElement::Kind kind = mode == Filled ? FigureElement::Kind::FilledEllipse
                                     : mode == Arc  ? FigureElement::Kind::Arc
                                                    : FigureElement::Kind::Ellipse;
    if (FigureElement* e = add(kind, colour)) {
        e->fill = static_cast<uint8_t>(fillColour & 0x0F);
        const int v[8] = {cx, cy, a, b, startX, startY, endX, endY};
        std::memcpy(e->v, v, sizeof v);
    }
}

void VectorPainter::tilePaint(int x, int y, int tileLength, const uint8_t* tile, int borderColour) {
    // A tile shorter than one row gives 0 rows. The plane paints nothing for it, so nothing is
    // kept and the figure stays complete. A tile with more rows than an element takes is still
    // painted on the plane, but makes the figure incomplete.
    const int rows = tile == nullptr ? 0 : tileLength / 3;
    FigureElement* t = nullptr;
    if (rows > kMaxTileRows) {
        complete_ = false;
    } else if (rows > 0) {
        // The tile must be added before the paint below, because appendSvg fills runs with the
        // tile that came last before them. If the start turns out to lie on the border colour, the
        // tile simply stays without runs.
        t = add(FigureElement::Kind::Tile, 0);
        if (t != nullptr) {
            t->fill = static_cast<uint8_t>(rows);
            std::memcpy(t->v, tile, static_cast<size_t>(rows) * 3);
        }
    }
    // Turns the runs reported by RasterPainter::paint into elements. Keeping the painted region
    // itself, rather than the start point, means that the SVG needs no fill algorithm. Without a
    // kept tile the runs are dropped, as they would have nothing to be filled with.
    struct Runs : PaintRuns {
        VectorPainter* self;
        bool recording;
        void run(int ry, int x1, int x2) override {
            if (!recording) return;
            FigureElement* e = self->add(FigureElement::Kind::Run, 0);
            if (e == nullptr) return;
            e->v[0] = ry;
            e->v[1] = x1;
            e->v[2] = x2;
        }
    } runs;
    runs.self = this;
    runs.recording = t != nullptr;
    plane_.paint(x, y, tileLength, tile, borderColour, &runs);
}

// ---- the SVG ----

namespace {

// Writes one element at a time to the SVG text. Strokes are one unit wide and run through pixel
// centres, hence the 0.5 added to coordinates; filled rectangles start at the pixels' corners
// instead.
struct Writer {
    std::string& out;
    const ColourMap& colours;
    int width, height;

    void line(const FigureElement& e) {
        const double x1 = e.v[0] + 0.5, y1 = e.v[1] + 0.5, x2 = e.v[2] + 0.5, y2 = e.v[3] + 0.5;
        // The number of steps along the longer axis, as the raster line counts them. The
        // difference is taken in 64 bits because two int coordinates can lie further apart than an
        // int holds.
        const long long steps = std::max(std::llabs(static_cast<long long>(e.v[2]) - e.v[0]),
                                         std::llabs(static_cast<long long>(e.v[3]) - e.v[1]));
        // Both ends on one pixel: there is no direction to divide by, and only pattern bit 15, the
        // one for pixel 0, decides whether it shows.
        if (steps == 0) {
            if (e.pattern & 0x8000) pixelRect(out, colours, e.v[0], e.v[1], e.colour);
            return;
        }
        const double dx = x2 - x1, dy = y2 - y1;
        const double length = std::hypot(dx, dy);
        // The length of the slanted line that belongs to one pixel step. From (0, 0) to (30, 40)
        // there are 40 steps over a length of 50, so a step is 1.25 and a dash of one pixel is
        // written as 1.25.
        const double step = length / static_cast<double>(steps);
        const bool solid = e.pattern == kSolid;
        // A patterned line reaches half a step beyond the end pixels' centres,
        // so that dash k covers pixel k; a solid one ends at the centres with
        // square caps.
        const double ux = dx / length, uy = dy / length;
        const double reach = solid ? 0 : step / 2;
        const double ax = x1 - ux * reach, ay = y1 - uy * reach;
        const double bx = x2 + ux * reach, by = y2 + uy * reach;
        double t0 = 0, t1 = 1;
        if (!clipSegment(ax, ay, bx, by, -kMargin, -kMargin, width + kMargin, height + kMargin, t0,
                         t1))
            return;
        // The length after the extension at both ends, so that t0 * total is the distance cut off
        // at the start. A level line starting at x = -101 and cut at x = -4 loses 97 steps; modulo
        // the 16 of the pattern that leaves an offset of 1, and the dashes stay on their pixels.
        const double total = length + 2 * reach;
        out += "<line";
        attribute(out, "x1", ax + (bx - ax) * t0);
        attribute(out, "y1", ay + (by - ay) * t0);
        attribute(out, "x2", ax + (bx - ax) * t1);
        attribute(out, "y2", ay + (by - ay) * t1);
        colourAttribute(out, "stroke", colours, e.colour);
        if (solid) {
            out += " stroke-linecap=\"square\"";
        } else {
            int runs[18];
            const int n = dashes(e.pattern, runs);
            out += " stroke-dasharray=\"";
            for (int i = 0; i < n; ++i) {
                if (i > 0) out += ' ';
                appendNumber(out, runs[i] * step);
            }
            out += '"';
            // The pattern's phase where the cut line starts.
            const double offset = std::fmod(t0 * total, 16 * step);
            if (offset > 0) attribute(out, "stroke-dashoffset", offset);
        }
        out += "/>\n";
    }

    void filledBox(const FigureElement& e) {
        // Cut to the surface, a pixel beyond it so that no cut edge shows.
        auto cut = [](long long v, int limit) {
            return static_cast<double>(std::clamp<long long>(v, -1, limit));
        };
        const double x1 = cut(e.v[0], width), y1 = cut(e.v[1], height);
        const double x2 = cut(e.v[2], width), y2 = cut(e.v[3], height);
        // A box one pixel wide or high is all border, so it takes the line colour, as its pixels
        // do on the plane. This is decided from the uncut coordinates, since cutting can make a
        // larger box look flat.
        const bool flat = e.v[0] == e.v[2] || e.v[1] == e.v[3];
        out += "<rect";
        attribute(out, "x", x1);
        attribute(out, "y", y1);
        // Both corners belong to the box, hence the 1 added: columns 10 to 13 are 4 wide. The
        // border below starts at 10.5 with a width of 3, and its stroke covers just columns 10 and
        // 13.
        attribute(out, "width", x2 - x1 + 1);
        attribute(out, "height", y2 - y1 + 1);
        colourAttribute(out, "fill", colours, flat ? e.colour : e.fill);
        out += "/>\n";
        if (flat || e.fill == e.colour) return;
        // The border: an outline through the edge pixels' centres; a side cut
        // off the surface lies a pixel beyond it and does not show.
        out += "<rect";
        attribute(out, "x", x1 + 0.5);
        attribute(out, "y", y1 + 0.5);
        attribute(out, "width", x2 - x1);
        attribute(out, "height", y2 - y1);
        out += " fill=\"none\"";
        colourAttribute(out, "stroke", colours, e.colour);
        out += "/>\n";
    }

    void ellipse(const FigureElement& e, bool filled) {
        const int cx = e.v[0], cy = e.v[1], a = e.v[2], b = e.v[3];
        if (static_cast<long long>(cx) + a < -kMargin || cx - a > width + kMargin ||
            static_cast<long long>(cy) + b < -kMargin || cy - b > height + kMargin)
            return;
        // SVG does not draw an ellipse with a radius of 0, but the plane shows a row or column of
        // pixels. With one radius 0 the two points below give just that line, and with both 0 a
        // single pixel. The fill is not needed, as the outline covers it.
        if (a == 0 || b == 0) {
            FigureElement flat = e;
            flat.kind = FigureElement::Kind::Line;
            flat.pattern = kSolid;
            const int v[4] = {cx - a, cy - b, cx + a, cy + b};
            std::memcpy(flat.v, v, sizeof v);
            line(flat);
            return;
        }
        out += "<ellipse";
        attribute(out, "cx", cx + 0.5);
        attribute(out, "cy", cy + 0.5);
        attribute(out, "rx", a);
        attribute(out, "ry", b);
        if (filled) {
            colourAttribute(out, "fill", colours, e.fill);
        } else {
            out += " fill=\"none\"";
        }
        colourAttribute(out, "stroke", colours, e.colour);
        out += "/>\n";
    }

    void arc(const FigureElement& e) {
        const double cx = e.v[0] + 0.5, cy = e.v[1] + 0.5, a = e.v[2], b = e.v[3];
        const double from = screenAngle(e.v[4] - e.v[0], e.v[5] - e.v[1]);
        const double to = screenAngle(e.v[6] - e.v[0], e.v[7] - e.v[1]);
        // As the raster arc: a pixel further round at both ends.
        const double slack = 1.0 / std::max(1.0, std::min(a, b));
        const double start = from - slack;
        const double span = (to >= from ? to - from : to - from + kTurn) + 2 * slack;
        // The widened ends meet or overlap, so the arc is the whole outline. A path could not say
        // so: SVG leaves out an arc whose two end points are the same.
        if (span >= kTurn) {
            ellipse(e, false);
            return;
        }
        double sx = 0, sy = 0, ex = 0, ey = 0;
        ellipsePoint(a, b, start, sx, sy);
        ellipsePoint(a, b, start + span, ex, ey);
        // The parameter's sweep decides the large arc; counter-clockwise on
        // the screen is the negative sense of SVG's downward y.
        double t0 = std::atan2(a * std::sin(start), b * std::cos(start));
        double t1 = std::atan2(a * std::sin(start + span), b * std::cos(start + span));
        double sweep = t1 - t0;
        while (sweep < 0) sweep += kTurn;
        out += "<path d=\"M";
        appendNumber(out, cx + sx);
        out += ' ';
        appendNumber(out, cy + sy);
        out += " A";
        appendNumber(out, a);
        out += ' ';
        appendNumber(out, b);
        // The three digits are the rotation of the axes, the large-arc flag and the sweep flag.
        // The end points alone fit two arcs in this sense and size, so the large-arc flag has to
        // be 1 as soon as the sweep exceeds half a turn.
        out += sweep > std::numbers::pi ? " 0 1 0 " : " 0 0 0 ";
        appendNumber(out, cx + ex);
        out += ' ';
        appendNumber(out, cy + ey);
        out += "\" fill=\"none\"";
        colourAttribute(out, "stroke", colours, e.colour);
        out += "/>\n";
    }

    // The tile as a pattern anchored to the surface, or its one colour.
    void tile(const FigureElement& e, size_t index, std::string& fill) {
        const int rows = e.fill;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(e.v);
        // tilePaint keeps no tile with more rows than this array has, which is what makes the
        // loops below stay inside it. The plane bytes give bits 0, 1 and 2 of the colour: blue and
        // green set with red clear is 1 + 4 = 5.
        int pixel[kMaxTile][8];
        bool uniform = true;
        for (int r = 0; r < rows; ++r) {
            for (int bit = 0; bit < 8; ++bit) {
                int c = 0;
                for (int plane = 0; plane < 3; ++plane)
                    c |= ((bytes[r * 3 + plane] >> (7 - bit)) & 1) << plane;
                pixel[r][bit] = c;
                uniform = uniform && c == pixel[0][0];
            }
        }
        fill.clear();
        // A tile of a single colour needs no pattern; its colour is used as the fill directly, and
        // the output stays small.
        if (uniform) {
            appendColour(fill, colours, pixel[0][0]);
            return;
        }
        // The element's index makes the name unique within the figure, so several tiles can be
        // defined side by side and each path refers to its own.
        const std::string id = "tile" + std::to_string(index);
        out += "<pattern id=\"" + id + "\" patternUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\"";
        attribute(out, "width", 8);
        attribute(out, "height", rows);
        out += ">\n";
        for (int r = 0; r < rows; ++r) {
            for (int bit = 0; bit < 8; ++bit) pixelRect(out, colours, bit, r, pixel[r][bit]);
        }
        out += "</pattern>\n";
        fill = "url(#" + id + ")";
    }

    static constexpr int kMaxTile = VectorPainter::kMaxTileRows;
};

}  // namespace

void VectorPainter::appendSvg(std::string& out, const ColourMap& colours) const {
    // A figure with gaps is not written in part: the plane holds everything that was drawn, so its
    // pixels replace all the elements.
    if (!complete_) {
        appendPlanePixels(out, colours);
        return;
    }
    Writer w{out, colours, width(), height()};
    std::string tileFill;
    bool inRuns = false;
    for (size_t i = 0; i < count_; ++i) {
        const FigureElement& e = elements_[i];
        // Runs are gathered in one open path element, which must be closed before anything else is
        // written. Two paints in a row cannot run together, because the second one's tile element
        // lies between their runs.
        if (e.kind != FigureElement::Kind::Run && inRuns) {
            out += "\"/>\n";
            inRuns = false;
        }
        switch (e.kind) {
            case FigureElement::Kind::Pixel:
                if (e.v[0] >= 0 && e.v[0] < width() && e.v[1] >= 0 && e.v[1] < height())
                    pixelRect(out, colours, e.v[0], e.v[1], e.colour);
                break;
            case FigureElement::Kind::Line:
                w.line(e);
                break;
            case FigureElement::Kind::FilledBox:
                w.filledBox(e);
                break;
            case FigureElement::Kind::Ellipse:
                w.ellipse(e, false);
                break;
            case FigureElement::Kind::FilledEllipse:
                w.ellipse(e, true);
                break;
            case FigureElement::Kind::Arc:
                w.arc(e);
                break;
            case FigureElement::Kind::Tile:
                w.tile(e, i, tileFill);
                break;
            case FigureElement::Kind::Run:
                // A paint's runs make one path, filled with its tile.
                if (!inRuns) {
                    out += "<path fill=\"" + tileFill + "\" d=\"";
                    inRuns = true;
                }
                // Run elements hold the row first, then the two columns. Row 5 from 10 to 12
                // becomes M10 5h3v1h-3z: right by the three pixels, down one, back, and closed.
                out += 'M';
                appendNumber(out, e.v[1]);
                out += ' ';
                appendNumber(out, e.v[0]);
                out += 'h';
                appendNumber(out, e.v[2] - e.v[1] + 1);
                out += "v1h";
                appendNumber(out, -(e.v[2] - e.v[1] + 1));
                out += 'z';
                break;
        }
    }
    if (inRuns) out += "\"/>\n";
}

void VectorPainter::appendPlanePixels(std::string& out, const ColourMap& colours) const {
    AppendPixelsSvg(out, plane_.pixels(), width(), height(), colours);
}

void AppendPixelsSvg(std::string& out, const uint8_t* pixels, int width, int height,
                     const ColourMap& colours) {
    // One path per colour, a rectangle per run of it on a row; colour 0 is the
    // ground. The plane is read once, each run going to its colour's path.
    std::string d[16];
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const int colour = row[x] & 0x0F;
            int end = x;
            while (end + 1 < width && (row[end + 1] & 0x0F) == colour) ++end;
            // Runs of colour 0 are skipped because svgDocument lays a ground in that colour first;
            // a caller that places these paths elsewhere has to provide it.
            if (colour != 0) {
                std::string& path = d[colour];
                path += 'M';
                appendNumber(path, x);
                path += ' ';
                appendNumber(path, y);
                path += 'h';
                appendNumber(path, end - x + 1);
                path += "v1h";
                appendNumber(path, -(end - x + 1));
                path += 'z';
            }
            // Continues after the run: the loop's own increment moves on to the first pixel of
            // another colour.
            x = end;
        }
    }
    for (int colour = 1; colour < 16; ++colour) {
        if (d[colour].empty()) continue;
        out += "<path";
        colourAttribute(out, "fill", colours, colour);
        out += " d=\"";
        out += d[colour];
        out += "\"/>\n";
    }
}

std::string VectorPainter::svgDocument(const ColourMap& colours) const {
    // The view box has one unit per surface pixel, so elements are written in surface coordinates.
    // The group's stroke width of 1 is inherited by the shapes inside, which give no width of
    // their own, and the ground in colour 0 must come first to lie under them.
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
    attribute(out, "width", width());
    attribute(out, "height", height());
    out += " viewBox=\"0 0 " + std::to_string(width()) + ' ' + std::to_string(height()) + "\">\n";
    out += "<rect width=\"100%\" height=\"100%\"";
    colourAttribute(out, "fill", colours, 0);
    out += "/>\n<g stroke-width=\"1\">\n";
    appendSvg(out, colours);
    out += "</g>\n</svg>\n";
    return out;
}

}  // namespace graphics

}  // namespace ploxen
