#include "graphics/RasterPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <numbers>
#include <utility>

namespace ploxen {

namespace graphics {
namespace {

constexpr long kMaxRadius = 32767;
// A tile row: the blue, red and green plane bytes.
constexpr int kPlanes = 3;
constexpr double kTurn = 2 * std::numbers::pi;

bool patternBit(int pattern, long long k) { return ((pattern & 0xFFFF) >> (15 - k % 16)) & 1; }

// Pixel k of the line (k = 0 at the first point) lies k steps along the major
// axis and, across it, the share k * minor / major rounded half up. Closed form
// rather than stepping, so that only the steps that can fall on the surface are
// visited however far off the ends lie.
}  // namespace

void RasterPainter::line(long long x1, long long y1, long long x2, long long y2, int colour,
                         bool patterned, int pattern) {
    const long long dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1);
    const long long sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    const bool xMajor = dx >= dy;
    const long long n = xMajor ? dx : dy;
    const long long minor = xMajor ? dy : dx;
    const long long start = xMajor ? x1 : y1;
    const long long step = xMajor ? sx : sy;
    const long long limit = (xMajor ? width_ : height_) - 1;
    // Steps whose major coordinate start + step * k lies within 0 .. limit.
    long long kFirst = step > 0 ? -start : start - limit;
    long long kLast = step > 0 ? limit - start : start;
    if (kFirst < 0) kFirst = 0;
    if (kLast > n) kLast = n;
    // Within the surface's reach 2 k minor + n fits 64 bits; only ends far
    // off it need the 128-bit division, which costs many times more.
    constexpr long long kNarrow = 1LL << 30;
    const bool narrow = n < kNarrow && minor < kNarrow;
    for (long long k = kFirst; k <= kLast; ++k) {
        if (patterned && !patternBit(pattern, k)) continue;
        long long across = 0;
        if (n > 0 && narrow) {
            across = (2 * k * minor + n) / (2 * n);
        } else if (n > 0) {
            const __int128 twice = static_cast<__int128>(2) * k * minor + n;
            across = static_cast<long long>(twice / (2 * static_cast<__int128>(n)));
        }
        const long long major = start + step * k;
        if (xMajor) {
            put(major, y1 + sy * across, colour);
        } else {
            put(x1 + sx * across, major, colour);
        }
    }
}

void RasterPainter::box(long long x1, long long y1, long long x2, long long y2, int colour,
                        bool patterned, int pattern) {
    // Sides that coincide in a flat box run the same way, so a flat box is one
    // line with its pattern rather than two overlapping ones.
    line(x1, y1, x2, y1, colour, patterned, pattern);
    line(x1, y2, x2, y2, colour, patterned, pattern);
    line(x1, y1, x1, y2, colour, patterned, pattern);
    line(x2, y1, x2, y2, colour, patterned, pattern);
}

void RasterPainter::filledBox(long long x1, long long y1, long long x2, long long y2, int colour,
                              int inside) {
    if (y1 > y2) std::swap(y1, y2);
    if (x1 > x2) std::swap(x1, x2);
    for (long long y = std::max(y1, 0LL); y <= std::min(y2, static_cast<long long>(height_ - 1));
         ++y) {
        const bool edge = y == y1 || y == y2;
        span(x1, x2, y, edge ? colour : inside);
        if (!edge) {
            put(x1, y, colour);
            put(x2, y, colour);
        }
    }
}

namespace {

// The counter-clockwise angle on the screen (y grows downwards) of a direction.
double screenAngle(long long dx, long long dy) {
    return std::atan2(static_cast<double>(-dy), static_cast<double>(dx));
}

struct ArcRange {
    bool whole = true;
    double start = 0, span = 0;
    bool contains(long long dx, long long dy) const {
        if (whole) return true;
        double d = screenAngle(dx, dy) - start;
        if (d < 0) d += kTurn;
        if (d >= kTurn) d -= kTurn;
        return d <= span;
    }
};

// Calls visit(x, y) for the points of the ellipse's quarter with x, y >= 0, from
// (0, b) to (a, 0), by the midpoint method: an 8-connected run.
template <typename Visit>
void quarterEllipse(long long a, long long b, Visit visit) {
    if (a == 0) {
        for (long long y = b; y >= 0; --y) visit(0, y);
        return;
    }
    if (b == 0) {
        for (long long x = 0; x <= a; ++x) visit(x, 0);
        return;
    }
    using Big = __int128;
    const Big a2 = static_cast<Big>(a) * a, b2 = static_cast<Big>(b) * b;
    long long x = 0, y = b;
    // While the outline is flatter than 45 degrees, step x and decide on y.
    while (b2 * x < a2 * y) {
        visit(x, y);
        const Big mid = 4 * b2 * (x + 1) * (x + 1) + a2 * (2 * y - 1) * (2 * y - 1) - 4 * a2 * b2;
        ++x;
        if (mid >= 0) --y;
    }
    // Then step y and decide on x.
    while (y >= 0) {
        visit(x, y);
        const Big mid = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (y - 1) * (y - 1) - 4 * a2 * b2;
        if (mid <= 0 && x < a) ++x;
        --y;
    }
}

}  // namespace

RasterPainter::RasterPainter(platform::GraphicsMemory& memory)
    : RasterPainter(&memory.pixel[0][0], platform::kGraphicsWidth, platform::kGraphicsHeight) {
    memory_ = &memory;
}

RasterPainter::RasterPainter(uint8_t* pixels, int width, int height)
    : pixels_(pixels), width_(std::max(width, 0)), height_(std::max(height, 0)) {
    const size_t size = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    // Zeroed here and after every fill (within the filled box), so a fill only
    // touches the part of the map its region covers. calloc takes fresh pages
    // from the system without writing them: a run that fills a small region
    // maps only the pages of that region, a bit a pixel.
    region_.reset(static_cast<uint64_t*>(std::calloc(size / 64 + 1, sizeof(uint64_t))));
    // A pixel is a seed at most twice, once from the row above and once from
    // the row below, and the start is one more.
    pendingCapacity_ = 2 * size + 1;
    pending_.reset(new (std::nothrow) int32_t[pendingCapacity_]);
}

void RasterPainter::put(long long x, long long y, int colour) {
    if (onSurface(x, y)) at(x, y) = static_cast<uint8_t>(colour & 0x0F);
}

// A horizontal run from x1 to x2 (inclusive, either order), clipped.
void RasterPainter::span(long long x1, long long x2, long long y, int colour) {
    if (y < 0 || y >= height_) return;
    if (x1 > x2) std::swap(x1, x2);
    if (x1 < 0) x1 = 0;
    if (x2 > width_ - 1) x2 = width_ - 1;
    for (long long x = x1; x <= x2; ++x) at(x, y) = static_cast<uint8_t>(colour & 0x0F);
}

void RasterPainter::setColourMode(int paletteMode) {
    if (memory_ == nullptr) return;
    if (paletteMode == 2) memory_->colourMode = 16;
    if (paletteMode == 0) memory_->colourMode = 8;
}

void RasterPainter::setPaletteEntry(int entry, int grb) {
    if (memory_ == nullptr || entry < 0 || entry > 15) return;
    memory_->palette[entry] = static_cast<uint16_t>(grb & 0xFFF);
}

void RasterPainter::clear() {
    std::fill(pixels_, pixels_ + static_cast<size_t>(width_) * height_, uint8_t{0});
}

void RasterPainter::plot(int x, int y, int colour) { put(x, y, colour); }

int RasterPainter::readPixel(int x, int y) const { return onSurface(x, y) ? at(x, y) : 0; }

void RasterPainter::drawLine(int x1, int y1, int x2, int y2, int colour, int shape, int style,
                             int pattern) {
    const bool patterned = style == Patterned;
    switch (shape) {
        case Line:
            line(x1, y1, x2, y2, colour, patterned, pattern);
            break;
        case Box:
            box(x1, y1, x2, y2, colour, patterned, pattern);
            break;
        case FilledBox:
            filledBox(x1, y1, x2, y2, colour, patterned ? (pattern & 0xFF) : colour);
            break;
        default:
            break;
    }
}

void RasterPainter::drawCircle(int cx, int cy, int rx, int ry, int colour, int mode, int startX,
                               int startY, int endX, int endY, int fillColour) {
    const long long a = std::min<long long>(std::llabs(rx), kMaxRadius);
    const long long b = std::min<long long>(std::llabs(ry), kMaxRadius);
    const long long x0 = cx, y0 = cy;
    if (x0 + a < 0 || x0 - a >= width_ || y0 + b < 0 || y0 - b >= height_) return;
    ArcRange arc;
    if (mode == Arc) {
        // The ends reach one pixel further round, so that the pixel nearest to
        // the start and end directions belongs to the arc: two arcs drawn
        // between the same points then meet.
        const double slack = 1.0 / static_cast<double>(std::max(1LL, std::min(a, b)));
        const double from = screenAngle(startX - x0, startY - y0);
        const double to = screenAngle(endX - x0, endY - y0);
        arc.start = from - slack;
        arc.span = (to >= from ? to - from : to - from + kTurn) + 2 * slack;
        arc.whole = arc.span >= kTurn;
    }
    if (mode == Filled) {
        // Each row is filled out to its outermost outline pixel (the last of
        // the row, x only grows); the outline then goes over the row's ends.
        long long rowY = -1, rowX = 0;
        auto fillRow = [&] {
            span(x0 - rowX, x0 + rowX, y0 - rowY, fillColour);
            span(x0 - rowX, x0 + rowX, y0 + rowY, fillColour);
        };
        quarterEllipse(a, b, [&](long long x, long long y) {
            if (y != rowY && rowY >= 0) fillRow();
            rowY = y;
            rowX = x;
        });
        fillRow();
    }
    auto outlinePoint = [&](long long dx, long long dy) {
        if (arc.contains(dx, dy)) put(x0 + dx, y0 + dy, colour);
    };
    quarterEllipse(a, b, [&](long long x, long long y) {
        outlinePoint(x, -y);
        outlinePoint(-x, -y);
        outlinePoint(-x, y);
        outlinePoint(x, y);
    });
}

void RasterPainter::paint(int x, int y, int tileLength, const uint8_t* tile, int borderColour,
                          PaintRuns* runs) {
    if (!ready() || tile == nullptr || !onSurface(x, y)) return;
    const int rows = tileLength / kPlanes;
    if (rows <= 0) return;
    const uint8_t border = static_cast<uint8_t>(borderColour & 0x0F);
    if (at(x, y) == border) return;

    // Find the whole region first, a run of a row at a time: the tile may hold
    // colours the region holds already, so painted pixels cannot be told from
    // unpainted ones by colour.
    size_t top = 0;
    pending_[top++] = y * width_ + x;
    int upper = y, lower = y, left = x, right = x;
    while (top > 0) {
        const int32_t next = pending_[--top];
        const int px = next % width_, py = next / width_;
        if (!open(px, py, border)) continue;
        int l = px, r = px;
        while (l > 0 && open(l - 1, py, border)) --l;
        while (r < width_ - 1 && open(r + 1, py, border)) ++r;
        const size_t rowStart = static_cast<size_t>(py) * width_;
        for (int i = l; i <= r; ++i) setInRegion(rowStart + i);
        upper = std::min(upper, py);
        lower = std::max(lower, py);
        left = std::min(left, l);
        right = std::max(right, r);
        // A seed for every stretch of open pixels beside the run, above and below.
        for (const int ny : {py - 1, py + 1}) {
            if (ny < 0 || ny >= height_) continue;
            bool before = false;
            for (int sx = l; sx <= r; ++sx) {
                const bool here = open(sx, ny, border);
                if (here && !before && top < pendingCapacity_) pending_[top++] = ny * width_ + sx;
                before = here;
            }
        }
    }
    for (int py = upper; py <= lower; ++py) {
        const uint8_t* row = tile + (py % rows) * kPlanes;
        // The colours of the tile row's eight pixels, bit 7 the leftmost.
        uint8_t colours[8];
        for (int bit = 0; bit < 8; ++bit) {
            int colour = 0;
            for (int plane = 0; plane < kPlanes; ++plane)
                colour |= ((row[plane] >> (7 - bit)) & 1) << plane;
            colours[bit] = static_cast<uint8_t>(colour);
        }
        const size_t rowStart = static_cast<size_t>(py) * width_;
        uint8_t* out = pixels_ + rowStart;
        for (int px = left; px <= right; ++px) {
            if (!inRegion(rowStart + px)) continue;
            int end = px;
            while (end < right && inRegion(rowStart + end + 1)) ++end;
            if (runs != nullptr) runs->run(py, px, end);
            for (int i = px; i <= end; ++i) {
                clearInRegion(rowStart + i);
                out[i] = colours[i % 8];
            }
            px = end;
        }
    }
}

}  // namespace graphics

}  // namespace ploxen
