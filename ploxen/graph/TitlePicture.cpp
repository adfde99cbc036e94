/*
 * Draws a fixed picture from tables of screen coordinates: a small graph, a plant and two balloons
 * with strings. The shapes go down in layers, and later ones cover earlier ones. The painting
 * comes last because it fills outward from a point until it meets white, so the balloon and knot
 * outlines must already be closed. The coordinates of neighbouring shapes depend on each other,
 * and moving one shape means moving those that touch it.
 */
#include "graph/TitlePicture.h"

#include <cstdint>
#include <span>

#include "graph/Plot.h"

namespace ploxen {

namespace {

struct Point {
    int x, y;
};
struct Segment {
    Point from, to;
};
// The ends are screen positions, not angles, and lie on the ellipse to within about a pixel. For
// the first entry, (28/31)² + (12/26)² is about 1.03, where 1 would be exact.
struct LeafArc {
    Point centre;
    int rx, ry;
    Point from, to;
};

// The x values step by 14, the cell width of the grid in drawTitlePicture, so the marks stand on
// its inner vertical lines: 264 is 250 + 14 and 362 is 250 + 8 * 14.
constexpr Point kMarks[] = {{264, 364}, {278, 356}, {292, 336}, {306, 325},
                            {320, 309}, {334, 301}, {348, 275}, {362, 271}};

// Stems that reach a leaf end at its arc ends, give or take a pixel: (410, 340) starts both a stem
// and an arc. A leaf moved alone would come off its stem.
constexpr Segment kStems[] = {
    {{428, 230}, {481, 381}}, {{437, 228}, {488, 378}}, {{446, 225}, {496, 376}},
    {{454, 222}, {505, 375}}, {{462, 218}, {515, 376}}, {{486, 268}, {542, 243}},
    {{487, 275}, {545, 248}}, {{509, 347}, {571, 317}}, {{511, 352}, {572, 321}},
    {{514, 227}, {521, 248}}, {{518, 226}, {525, 245}}, {{410, 340}, {458, 322}},
    {{412, 344}, {458, 326}}, {{541, 306}, {546, 326}}, {{545, 304}, {550, 324}},
};

// Two arcs a leaf, each counter-clockwise on the screen, between the same two
// points give or take a pixel.
constexpr LeafArc kLeafArcs[] = {
    {{529, 202}, 31, 26, {501, 190}, {515, 226}}, {{483, 219}, 31, 36, {514, 226}, {501, 189}},
    {{549, 212}, 34, 32, {543, 244}, {580, 227}}, {{574, 255}, 35, 29, {579, 226}, {542, 242}},
    {{566, 254}, 28, 25, {538, 254}, {560, 279}}, {{532, 282}, 28, 30, {560, 276}, {538, 252}},
    {{551, 288}, 31, 19, {528, 275}, {540, 306}}, {{514, 305}, 27, 33, {541, 306}, {527, 276}},
    {{576, 294}, 27, 25, {571, 319}, {603, 300}}, {{601, 330}, 32, 30, {602, 300}, {571, 318}},
    {{579, 342}, 30, 19, {552, 333}, {569, 360}}, {{550, 368}, 20, 35, {570, 361}, {553, 333}},
    {{439, 210}, 26, 23, {416, 198}, {428, 231}}, {{405, 222}, 25, 27, {429, 230}, {416, 197}},
    {{407, 233}, 22, 19, {398, 251}, {429, 236}}, {{424, 257}, 27, 23, {429, 234}, {398, 250}},
    {{414, 323}, 20, 18, {396, 314}, {409, 341}}, {{381, 341}, 29, 32, {410, 340}, {397, 314}},
    {{405, 364}, 24, 20, {410, 344}, {382, 358}}, {{387, 338}, 26, 19, {384, 357}, {412, 344}},
    {{432, 352}, 20, 18, {414, 343}, {425, 369}}, {{404, 368}, 22, 28, {426, 368}, {413, 342}},
};

// One vein a leaf, running between points close to the two where its arcs meet.
constexpr Segment kVeins[] = {
    {{501, 191}, {512, 222}}, {{545, 243}, {579, 227}}, {{539, 253}, {560, 278}},
    {{575, 319}, {600, 301}}, {{529, 278}, {539, 306}}, {{553, 334}, {567, 360}},
    {{416, 199}, {429, 230}}, {{428, 234}, {399, 251}}, {{396, 315}, {410, 339}},
    {{384, 356}, {411, 344}}, {{415, 345}, {424, 368}},
};

// Knots under the right and the left balloon, then the two strings. A knot's
// first and last points are diagonal neighbours: the paint, which never
// spreads diagonally, cannot leave through them.
constexpr Segment kKnotsAndStrings[] = {
    {{485, 229}, {479, 245}}, {{479, 245}, {493, 240}}, {{493, 240}, {484, 230}},
    {{72, 268}, {70, 290}},   {{70, 290}, {84, 280}},   {{84, 280}, {71, 269}},
    {{78, 284}, {127, 400}},  {{483, 245}, {434, 412}},
};

// Two rows of blue, red and green plane bytes.
constexpr uint8_t kBlueCheck[] = {0xAA, 0x00, 0x00, 0x55, 0x00, 0x00};
// The blue tile's bytes moved on by one place, from the blue plane to the red.
constexpr uint8_t kRedCheck[] = {0x00, 0xAA, 0x00, 0x00, 0x55, 0x00};

void drawSegments(graphics::Painter& painter, std::span<const Segment> segments, int colour) {
    for (const Segment& s : segments) painter.drawLine(s.from.x, s.from.y, s.to.x, s.to.y, colour);
}

// The length passed is the whole tile in bytes, all rows and planes together, which is 6 for the
// two tiles above.
void paintChecks(graphics::Painter& painter, int x, int y, std::span<const uint8_t> tile,
                 int borderColour) {
    painter.tilePaint(x, y, static_cast<int>(tile.size()), tile.data(), borderColour);
}

}  // namespace

void drawTitlePicture(graphics::Painter& painter) {
    using namespace graphics;
    // Covers x 250 to 390 and y 240 to 380, ten cells of 14 pixels each way.
    drawGrid(painter, 250, 380, 14, 14, 10, Blue, Blue);
    for (const Point& p : kMarks) drawMark(painter, p.x, p.y, Blue, 2, MarkDisc);

    drawSegments(painter, kStems, Yellow);
    for (const LeafArc& a : kLeafArcs) {
        painter.drawCircle(a.centre.x, a.centre.y, a.rx, a.ry, Green, Arc, a.from.x, a.from.y,
                           a.to.x, a.to.y);
    }
    drawSegments(painter, kVeins, Green);

    // The knots hang from these outlines: the lowest point of this one is 160 + 69 = 229, where
    // the right knot begins at (485, 229).
    painter.drawCircle(485, 160, 40, 69, White);
    painter.drawCircle(61, 206, 49, 63, White);
    drawSegments(painter, kKnotsAndStrings, White);

    // Each start point must lie inside its own white outline, and balloon and knot are separate
    // areas, hence two calls for each. Green and yellow do not stop the paint, so it also covers
    // the leaf lines inside the right balloon, such as the arc end at (501, 190).
    paintChecks(painter, 94, 213, kBlueCheck, White);
    paintChecks(painter, 77, 278, kBlueCheck, White);
    paintChecks(painter, 502, 176, kRedCheck, White);
    paintChecks(painter, 487, 238, kRedCheck, White);
}

}  // namespace ploxen
