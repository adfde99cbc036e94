/*
 * Turns data pairs and law values into pixels in the main slot's frame and draws them over a grid.
 * Marks take their pixel from mapToPixel and pass insidePlot before they are drawn; the curve
 * instead walks the pixel columns and works out a height for each. Both round through roundHalfUp,
 * so a mark and a curve of equal value meet on the same row. Pixel sums are made in long long and
 * narrowed only after a range test or through limited.
 */
#include "graph/Plot.h"

#include <algorithm>
#include <cmath>

#include "data/FileSet.h"
#include "graph/Laws.h"
#include "screen/TextScreen.h"

namespace ploxen {

namespace {

// Well inside the range of long long (about 9.2e18), so the cast in roundHalfUp is defined and
// adding sx or sy afterwards cannot overflow.
constexpr double kFarAway = 1e18;
// Positions handed to the graphics layer stay within this; anything beyond is
// off the surface whichever way it is limited.
constexpr long long kFarPixel = 1LL << 30;

// The clamp has to come before the cast: 5000000000 becomes 1073741824 here, where a bare
// narrowing would keep only its low bits.
int limited(long long v) { return static_cast<int>(std::clamp(v, -kFarPixel, kFarPixel)); }

void segment(graphics::Painter& painter, long long x1, long long y1, long long x2, long long y2,
             int colour) {
    painter.drawLine(limited(x1), limited(y1), limited(x2), limited(y2), colour);
}

// A mark is dropped by its centre alone, so one centred just inside the frame may still reach
// across it. The casts lose nothing, because insidePlot has already held both coordinates between
// int bounds.
void drawSlotMarks(graphics::Painter& painter, const GraphSettings& frame, const DataTable& table,
                   int colour, int shape) {
    const int count = PairsInUse(table);
    for (int i = 0; i < count; ++i) {
        long long px = 0, py = 0;
        if (!mapToPixel(frame, table.x[i], table.y[i], px, py)) continue;
        if (!insidePlot(frame, px, py)) continue;
        drawMark(painter, static_cast<int>(px), static_cast<int>(py), colour, frame.gdotsize,
                 shape);
    }
}

// These three are divisors in drawCurve. ydot is left out because it is only a factor there.
bool hasScale(const GraphSettings& s) { return s.gxmax != 0 && s.gymax != 0 && s.xdot != 0; }

}  // namespace

// The fraction is compared with 0.5 rather than adding 0.5 before the floor, since that sum can
// itself round up to the next whole number. For -2.5 the floor is -3 and the fraction 0.5, so the
// ceiling, -2, is taken.
long long roundHalfUp(double v) {
    if (std::isnan(v)) return 0;
    v = std::clamp(v, -kFarAway, kFarAway);
    const double r = std::floor(v);
    return static_cast<long long>(v - r >= 0.5 ? std::ceil(v) : r);
}

// With sx 50, xdot 400 and gxmax 10, an x of 2.5 gives 2.5 * 400 / 10 = 100 and px 150. Rows count
// downwards on the screen, so the y offset is subtracted from sy.
bool mapToPixel(const GraphSettings& s, double x, double y, long long& px, long long& py) {
    if (s.gxmax == 0 || s.gymax == 0) return false;
    const double fx = x * s.xdot / s.gxmax;
    const double fy = y * s.ydot / s.gymax;
    if (std::isnan(fx) || std::isnan(fy)) return false;
    px = s.sx + roundHalfUp(fx);
    py = s.sy - roundHalfUp(fy);
    return true;
}

// A pair with x or y of 0 lands on an axis, px == sx or py == sy, and therefore gets no mark.
bool insidePlot(const GraphSettings& s, long long px, long long py) {
    return s.sx < px && px < s.sx + s.xdot && s.sy - s.ydot < py && py < s.sy;
}

void drawGraph(graphics::Painter& painter, TextScreen& screen, const FileSet& files) {
    const FileSlot& main = MainFileSlot(files);
    const GraphSettings& s = main.settings;
    drawGrid(painter, s.sx, s.sy, s.xdot / 10, s.ydot / 10, 10, graphics::Blue, graphics::Cyan);

    SetAttr(screen, attr::White);
    // Pixels become text positions by dividing by 8 across and 16 down. The precision keeps the
    // print within the title's array.
    PrintAt(screen, s.sx / 8 + 4, 1, "%.*s", kTextSize - 1, s.gtitle);
    SetAttr(screen, attr::Cyan);
    PrintAt(screen, 56, 1, "【ﾌｧｲﾙ:%s】", ShownName(main.dataFileName, kNameSize - 1).c_str());
    PrintAt(screen, s.sx / 8 - 1, s.sy / 16 + 2, "0");
    PrintAt(screen, s.sx / 8 - 8, (s.sy - s.ydot) / 16, "%.*s", kTextSize - 1, s.gyrem);
    PrintAt(screen, (s.sx + s.xdot) / 8 + 5, s.sy / 16 + 2, "%.*s", kTextSize - 1, s.gxrem);
    PrintAt(screen, s.sx / 8 - 5, (s.sy - s.ydot) / 16 + 1, "%7.2f", s.gymax);
    PrintAt(screen, (s.sx + s.xdot) / 8 - 2, s.sy / 16 + 2, "%7.2f", s.gxmax);

    // Valid only because main refers to an element of files.slots itself; a copy of the slot would
    // make this subtraction meaningless.
    const int mainSlot = static_cast<int>(&main - files.slots);
    if (files.DisplayMode != DisplayModeKind::All) {
        drawSlotMarks(painter, s, main.table, s.gdotcolor, s.gmark);
        return;
    }
    // Slot order, so later slots' marks cover earlier ones.
    for (int slot = 0; slot < SlotsInUse(files); ++slot) {
        const bool isMain = slot == mainSlot;
        drawSlotMarks(painter, s, files.slots[slot].table, isMain ? s.gdotcolor : s.gdotcolor2,
                      isMain ? s.gmark : s.gmark2);
    }
}

void drawGrid(graphics::Painter& painter, int x0, int y0, int cellWidth, int cellHeight, int cells,
              int gridColour, int frameColour) {
    // Widened first so that the products below are computed in 64 bits.
    const long long w = cellWidth, h = cellHeight, n = cells;
    const long long right = x0 + w * n, top = y0 - h * n;
    for (long long i = 1; i < n; ++i) {
        const int x = limited(x0 + w * i), y = limited(y0 - h * i);
        painter.drawLine(x, y0, x, limited(top), gridColour, graphics::Box, graphics::Patterned,
                         graphics::kDotted);
        painter.drawLine(x0, y, limited(right), y, gridColour, graphics::Box, graphics::Patterned,
                         graphics::kDotted);
    }
    painter.drawLine(x0, y0, limited(right), limited(top), frameColour, graphics::Box);
}

void drawMark(graphics::Painter& painter, int x, int y, int colour, int size, int shape) {
    const long long d = size;
    switch (shape) {
        case MarkSquare:
            painter.drawLine(limited(x - d), limited(y + d), limited(x + d), limited(y - d), colour,
                             graphics::FilledBox, graphics::Patterned, colour & 0xFF);
            break;
        case MarkDisc:
            painter.drawCircle(x, y, size, size, colour, graphics::Filled, 0, 0, 0, 0, colour);
            break;
        case MarkAsterisk: {
            segment(painter, x - d, y, x + d, y, colour);
            // Truncated after the half size is applied, so an odd size leans left: x 100 with size
            // 3 gives 98 and 101.
            const long long xl = static_cast<long long>(std::trunc(x - 0.5 * d));
            const long long xr = static_cast<long long>(std::trunc(x + 0.5 * d));
            segment(painter, xl, y - d, xr, y + d, colour);
            segment(painter, xl, y + d, xr, y - d, colour);
            break;
        }
        default:
            segment(painter, x - d, y + d, x + d, y - d, colour);
            segment(painter, x - d, y - d, x + d, y + d, colour);
            break;
    }
}

// Each column in range is joined to the remembered point, which starts at the plot's origin. The
// first one in range only sets started and leaves that point alone; for the laws that do not join
// inside, it is the origin itself, as their height at x = 0 is 0.
bool drawCurve(graphics::Painter& painter, const GraphSettings& s, const Law& law, double a,
               double b) {
    if (!hasScale(s)) return false;
    const bool joinsInside = law.joinsInside;
    const long long top = s.sy - s.ydot;
    long long rememberedX = s.sx, rememberedY = s.sy;
    bool started = false;
    for (int j = 0; j <= s.xdot; ++j) {
        const long long px = s.sx + j;
        const double x = (s.gxmax * j) / s.xdot;
        // Skips column 0, where the inverse law would divide by zero.
        if (law.positiveXOnly && !(x > 0)) continue;
        const double value = law.height(a, b, x, s.ydot, s.gymax);
        // A value that is no number has no place on the plot either.
        const long long py = std::isnan(value) ? top - 1 : s.sy - roundHalfUp(value);
        // Both edges count as inside here, unlike in insidePlot, so the curve can touch the axis
        // and the top line.
        if (py < top || py > s.sy) {
            // A law that joins inside may enter the plot later, as a / x does when it falls from
            // above the top. The others only move further away once they have left.
            if (joinsInside) continue;
            break;
        }
        const int x1 = static_cast<int>(rememberedX), y1 = static_cast<int>(rememberedY);
        const int x2 = static_cast<int>(px), y2 = static_cast<int>(py);
        if (!started) {
            if (!joinsInside) painter.plot(x2, y2, s.grfcolor);
            started = true;
            continue;
        }
        // The origin still being remembered means no point has been kept yet; a line from there
        // would add a stroke that is not part of the curve.
        if (joinsInside && rememberedX == s.sx && rememberedY == s.sy) {
            painter.plot(x2, y2, s.grfcolor);
        } else {
            painter.drawLine(x1, y1, x2, y2, s.grfcolor);
        }
        rememberedX = px;
        rememberedY = py;
    }
    return true;
}

}  // namespace ploxen
