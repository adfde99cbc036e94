#include "graph/TitlePicture.h"

#include <cstdint>
#include <span>
#include <vector>

#include "graph/Plot.h"
#include "graphics/GraphicsLayer.h"
#include "platform/machine/Machine.h"

namespace ploxen {

namespace {

struct Point {
    int x, y;
};
struct Segment {
    Point from, to;
};
struct LeafArc {
    Point centre;
    int rx, ry;
    Point from, to;
};

constexpr Point kMarks[] = {{264, 364}, {278, 356}, {292, 336}, {306, 325},
                            {320, 309}, {334, 301}, {348, 275}, {362, 271}};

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
constexpr uint8_t kRedCheck[] = {0x00, 0xAA, 0x00, 0x00, 0x55, 0x00};

void drawSegments(std::span<const Segment> segments, int colour) {
    for (const Segment& s : segments)
        graphics::drawLine(s.from.x, s.from.y, s.to.x, s.to.y, colour);
}

}  // namespace

// The region is found a run of a row at a time rather than a pixel at a
// time, all of it before any is painted, as the tile may hold the border
// colour.
void paintChecks(int x, int y, std::span<const uint8_t> tile, int borderColour) {
    constexpr int W = platform::kGraphicsWidth, H = platform::kGraphicsHeight;
    constexpr int kPlanes = 3;
    if (!graphics::initialised() || x < 0 || x >= W || y < 0 || y >= H) return;
    const int tileRows = static_cast<int>(tile.size()) / kPlanes;
    auto& pixel = platform::machine().graphics.pixel;
    const uint8_t border = static_cast<uint8_t>(borderColour & 0x0F);
    if (tileRows <= 0 || pixel[y][x] == border) return;

    struct Run {
        int y, left, right;
    };
    std::vector<Run> runs;
    std::vector<Point> seeds{{x, y}};
    std::vector<uint64_t> seen(W / 64 * H, 0);
    auto isSeen = [&](int px, int py) { return seen[(py * W + px) / 64] >> (px % 64) & 1; };
    auto open = [&](int px, int py) { return pixel[py][px] != border && !isSeen(px, py); };
    while (!seeds.empty()) {
        const Point p = seeds.back();
        seeds.pop_back();
        if (!open(p.x, p.y)) continue;
        int left = p.x, right = p.x;
        while (left > 0 && open(left - 1, p.y)) --left;
        while (right < W - 1 && open(right + 1, p.y)) ++right;
        for (int px = left; px <= right; ++px) seen[(p.y * W + px) / 64] |= 1ull << (px % 64);
        runs.push_back({p.y, left, right});
        // A seed for every stretch of open pixels beside the run, above and below.
        for (const int ny : {p.y - 1, p.y + 1}) {
            if (ny < 0 || ny >= H) continue;
            bool before = false;
            for (int px = left; px <= right; ++px) {
                const bool here = open(px, ny);
                if (here && !before) seeds.push_back({px, ny});
                before = here;
            }
        }
    }
    for (const Run& r : runs) {
        // The colours of the tile row's eight pixels, bit 7 the leftmost.
        const uint8_t* row = tile.data() + (r.y % tileRows) * kPlanes;
        uint8_t colours[8];
        for (int bit = 0; bit < 8; ++bit) {
            int colour = 0;
            for (int plane = 0; plane < kPlanes; ++plane)
                colour |= ((row[plane] >> (7 - bit)) & 1) << plane;
            colours[bit] = static_cast<uint8_t>(colour);
        }
        for (int px = r.left; px <= r.right; ++px) pixel[r.y][px] = colours[px % 8];
    }
}

void drawTitlePicture() {
    using namespace graphics;
    drawGrid(250, 380, 14, 14, 10, Blue, Blue);
    for (const Point& p : kMarks) drawMark(p.x, p.y, Blue, 2, MarkDisc);

    drawSegments(kStems, Yellow);
    for (const LeafArc& a : kLeafArcs) {
        drawCircle(a.centre.x, a.centre.y, a.rx, a.ry, Green, Arc, a.from.x, a.from.y, a.to.x,
                   a.to.y);
    }
    drawSegments(kVeins, Green);

    drawCircle(485, 160, 40, 69, White);
    drawCircle(61, 206, 49, 63, White);
    drawSegments(kKnotsAndStrings, White);

    paintChecks(94, 213, kBlueCheck, White);
    paintChecks(77, 278, kBlueCheck, White);
    paintChecks(502, 176, kRedCheck, White);
    paintChecks(487, 238, kRedCheck, White);
}

}  // namespace ploxen
