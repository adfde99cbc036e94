// The plot: the 10 x 10 grid with its frame, titles and axis maxima, one mark
// per measurement and a law's curve, all in the frame of the main file's graph
// settings, drawn with the painter given.
#pragma once

#include "graphics/GraphicsLayer.h"

namespace ploxen {

struct FileSet;
struct GraphSettings;
struct TextScreen;
struct Law;

// Mark shapes (gmark, gmark2). Any other value draws a cross.
enum MarkShape : int {
    MarkCross = 1,     // two diagonal lines
    MarkSquare = 2,    // filled square
    MarkDisc = 3,      // filled circle
    MarkAsterisk = 4,  // one horizontal and two steep diagonal lines
};

// The nearest whole number, halves upwards (2.5 gives 3, -2.5 gives -2).
// Values beyond +-1e18 are limited to it, far off any surface; NaN gives 0.
long long roundHalfUp(double v);

// The pixel of data pair (x, y) under the settings:
//   px = sx + roundHalfUp(x * xdot / gxmax), py = sy - roundHalfUp(y * ydot / gymax),
// products first, in double precision. False (px, py untouched) when gxmax or
// gymax is 0 or a result is not a number: such a pair has no place on the plot.
bool mapToPixel(const GraphSettings& s, double x, double y, long long& px, long long& py);
// Strictly inside the plot rectangle: sx < px < sx + xdot and sy - ydot < py < sy.
bool insidePlot(const GraphSettings& s, long long px, long long py);

// Draws the grid, titles, file name, axis maxima and marks of the main slot of
// the file set (and in All mode those of every slot in use, with the main slot's
// frame, gmark2 and gdotcolor2). Clears nothing; leaves the text attribute cyan.
void drawGraph(graphics::Painter& painter, TextScreen& screen, const FileSet& files);

// A grid of cells x cells cells of cellWidth x cellHeight pixels with its
// bottom-left corner at (x0, y0): dotted inner lines in gridColour, a solid
// frame in frameColour.
void drawGrid(graphics::Painter& painter, int x0, int y0, int cellWidth, int cellHeight, int cells,
              int gridColour, int frameColour);

// One mark of the given shape centred on (x, y), reaching size pixels from it.
void drawMark(graphics::Painter& painter, int x, int y, int colour, int size, int shape);

// Draws the curve of `law` with a and b sample column by sample column in the
// settings' frame and grfcolor. False, with nothing drawn, when gxmax, gymax
// or xdot is 0 and the curve has no scale.
bool drawCurve(graphics::Painter& painter, const GraphSettings& s, const Law& law, double a,
               double b);

}  // namespace ploxen
