// The graph screen of the built ploxen, started with -j: which pairs get a
// mark and where, the curves of the four laws pixel by pixel, the coefficient
// prompts and the fit, the data window and the settings change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Harness.h"

namespace {

using Pixel = std::pair<int, int>;
using Pixels = std::set<Pixel>;

constexpr int kRed = 2;  // grfcolor of the fixtures
// The mark colours go with a file's role, not with the file: while M is the main file its marks
// are 6 and the other file's are 3, and once R is the main file the tests expect R's 4 and 7
// instead.
constexpr int kMainMark = 6;
constexpr int kRefMark = 3;

std::string fixture(const std::string& name) {
    return harness::readFile(harness::fixturePath("graph/" + name));
}

// The settings fixture with some keys given other values.
std::string settings(const std::map<std::string, std::string>& changed = {}) {
    std::istringstream in(fixture("plot.cfg"));
    std::string out, line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) {
            const auto it = changed.find(line.substr(0, eq));
            if (it != changed.end()) line = it->first + "=" + it->second + "\r";
        }
        out += line + "\n";
    }
    return out;
}

// The frame of a graph on the 640 x 400 screen: (sx, sy) is the origin at the lower left, xdot and
// ydot are the width and height in pixels, and gxmax and gymax are the values at the far ends.
// Screen rows count downwards, so larger y values have smaller rows. The defaults have to agree
// with plot.cfg.
struct Plot {
    int sx = 100, sy = 340, xdot = 320, ydot = 320;
    double gxmax = 25, gymax = 25;
};

long long halfUp(double v) {
    const double r = std::floor(v);
    return static_cast<long long>(v - r >= 0.5 ? r + 1 : r);
}

// Where a pair is marked, or nothing when it is on an axis, an edge or outside.
bool markAt(const Plot& p, double x, double y, Pixel& at) {
    // The strict comparison is made on rounded pixels, not on the values. With the default plot
    // one unit is 12.8 pixels: x = 0.03 gives 0.384, rounds to column 100 and counts as on the
    // axis, while x = 0.04 gives 0.512 and is marked in column 101. The pair (12.5, 12.5) lands on
    // (260, 180). When the result is false, at is left as it was.
    const long long px = p.sx + halfUp(x * p.xdot / p.gxmax);
    const long long py = p.sy - halfUp(y * p.ydot / p.gymax);
    if (!(p.sx < px && px < p.sx + p.xdot && p.sy - p.ydot < py && py < p.sy)) return false;
    at = {static_cast<int>(px), static_cast<int>(py)};
    return true;
}

// The pairs of a data fixture, comment lines left out.
std::vector<std::pair<double, double>> pairsOf(const std::string& text) {
    std::vector<std::pair<double, double>> pairs;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '*' || line[0] == '\r') continue;
        double x = 0, y = 0;
        // The blank in the format matches any run of blanks, also none, so both "1,2" and "1 , 2"
        // are read. A line that does not give two numbers is dropped without a message, which is
        // why some tests check the number of pairs or marks first.
        if (std::sscanf(line.c_str(), "%lf ,%lf", &x, &y) == 2) pairs.push_back({x, y});
    }
    return pairs;
}

// One run of the program in its own folder. The files have to be placed before start, which blocks
// nothing else but plays the whole key script; the snapshots named in the script are read
// afterwards.
struct Session : harness::PloxenRun {
    void start(const std::vector<std::string>& names, const std::string& keys) {
        std::vector<std::string> args = names;
        args.push_back("-j");
        run(args, keys);
    }
    // Hides the inherited snap to report a missing snapshot together with the program's error
    // output. It does not stop the test, so the snapshot returned may have ok false and the
    // helpers below have to check it.
    harness::Snapshot snap(const std::string& name) const {
        harness::Snapshot s = PloxenRun::snap(name);
        EXPECT_TRUE(s.ok) << "no snapshot " << name << "\n" << result.err;
        return s;
    }
};

// Collects the pixels of one colour over the whole screen, so a comparison with an expected set
// finds stray pixels as well as absent ones. A missing snapshot gives the empty set; a test that
// expects no pixels still fails then, because Session::snap has already recorded the failure.
Pixels ofColour(const harness::Snapshot& s, int colour) {
    Pixels p;
    if (!s.ok) return p;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            if (s.pixel(x, y) == colour) p.insert({x, y});
    return p;
}

// The text of a row from a column, as the snapshot shows it (UTF-8).
bool rowHas(const harness::Snapshot& s, int row, int column, const std::string& text) {
    // columnOf gives 0 for a text that is not in the row, and columns count from 1. Elsewhere the
    // tests compare with 0 directly when only the presence of a text matters.
    return s.ok && s.columnOf(row, text) == column;
}

std::string printed(const char* format, double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

// Marks: with gdotsize 0 every mark is its centre pixel alone.
TEST(GraphScreen, MarksOnlyPairsStrictlyInsideThePlot) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> changed;
        Plot plot;
    };
    // The plot of each case repeats by hand what its changed keys do to the settings, so the two
    // have to be edited together.
    const std::vector<Case> cases = {
        {"xdot 325: marks right of the narrower frame",
         {{"xdot", "325"}},
         {100, 340, 325, 320, 25, 25}},
        {"another origin and scale",
         {{"sx", "40"}, {"sy", "380"}, {"gymax", "20"}},
         {40, 380, 320, 320, 25, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session run;
        run.place("M.DAT", fixture("marks.dat"));
        run.place("M.cfg", settings(c.changed));
        run.start({"M.DAT"}, "{SNAP:g}{ESC}");
        const harness::Snapshot s = run.snap("g");

        Pixels expected;
        for (auto [x, y] : pairsOf(fixture("marks.dat"))) {
            Pixel at;
            if (markAt(c.plot, x, y, at)) expected.insert(at);
        }
        // Inside, right of the 320-pixel frame, and one pixel inside the origin.
        EXPECT_EQ(expected.size(), 3u);
        // Equality of the sets also demands that nothing else on this screen uses colour 6.
        EXPECT_EQ(ofColour(s, kMainMark), expected);
        EXPECT_TRUE(rowHas(s, 14, 57, "表示ﾓｰﾄﾞ：Ｓingle"));
        // The prompt line sits below the frame, in text cells of 8 x 16 pixels. With sy 340 and sx
        // 100 it is row 21 + 3 = 24 and column 12 + 2 = 14; with sy 380 the sum is 26 and the row
        // is held at 25, while sx 40 gives column 7.
        EXPECT_TRUE(rowHas(s, std::min(c.plot.sy / 16 + 3, 25), c.plot.sx / 8 + 2,
                           " ＜数式選択:[ﾘﾀ-ﾝ] メニューに戻る:[ESC]＞ "));
    }
}

TEST(GraphScreen, AllModeDrawsEveryFileInTheMainFrame) {
    Session run;
    run.place("M.DAT", fixture("marks.dat"));
    run.place("M.cfg", settings({{"xdot", "325"}}));
    run.place("R.DAT", fixture("ref.dat"));
    run.place("R.cfg", fixture("ref.cfg"));
    // Space toggles the mode; ROLL UP makes R the main file, space again Single.
    run.start({"M.DAT", "R.DAT"}, "{SNAP:single}{SPC}{SNAP:all}{ROLLUP}{SNAP:ref}{SPC}{SNAP:back}");
    const Plot main{100, 340, 325, 320, 25, 25};

    Pixels mainMarks, refMarks;
    for (auto [x, y] : pairsOf(fixture("marks.dat"))) {
        Pixel at;
        if (markAt(main, x, y, at)) mainMarks.insert(at);
    }
    // The reference pairs are converted with the main file's frame, not with the one in ref.cfg:
    // in the All mode both files share the main file's scale.
    for (auto [x, y] : pairsOf(fixture("ref.dat"))) {
        Pixel at;
        if (markAt(main, x, y, at)) refMarks.insert(at);
    }
    // The shared pair is covered by the reference file, drawn later.
    Pixels mainUncovered;
    for (const Pixel& p : mainMarks)
        if (!refMarks.count(p)) mainUncovered.insert(p);
    // Exactly one pixel must be shared by both files. Without an overlap the test would say
    // nothing about the drawing order, so it stops here if the fixtures no longer provide it.
    ASSERT_EQ(mainUncovered.size() + 1, mainMarks.size());

    const harness::Snapshot single = run.snap("single");
    EXPECT_EQ(ofColour(single, kMainMark), mainMarks);
    EXPECT_TRUE(ofColour(single, kRefMark).empty());

    const harness::Snapshot all = run.snap("all");
    EXPECT_TRUE(rowHas(all, 14, 57, "表示ﾓｰﾄﾞ：ＡLL   "));
    EXPECT_EQ(ofColour(all, kMainMark), mainUncovered);
    EXPECT_EQ(ofColour(all, kRefMark), refMarks);
    EXPECT_TRUE(ofColour(all, 7).empty()) << "the reference file's own colours are not used";

    // R is main: its own frame (square marks of size 3, colour 4); M's pairs
    // now take R's gmark2 (disc) and gdotcolor2 (7).
    const harness::Snapshot ref = run.snap("ref");
    EXPECT_NE(ref.columnOf(1, "【ﾌｧｲﾙ:R.DAT】"), 0) << ref.screen();
    // Two pixels per unit: the pair (20, 5) is centred on (60, 190), and its square of size 3
    // reaches three pixels to each side, 7 x 7 in all.
    const Plot refPlot{20, 200, 100, 100, 50, 50};
    Pixel at;
    ASSERT_TRUE(markAt(refPlot, 20, 5, at));
    for (int dx = -3; dx <= 3; ++dx)
        for (int dy = -3; dy <= 3; ++dy)
            EXPECT_EQ(ref.pixel(at.first + dx, at.second + dy), 4) << dx << "," << dy;
    // The pair falls on (45, 175). There M's disc in colour 7 lies below R's mark in colour 4, so
    // the files are drawn in the order of their slots and not with the main file first.
    ASSERT_TRUE(markAt(refPlot, 12.5, 12.5, at));
    EXPECT_EQ(ref.pixel(at.first, at.second), 4) << "the main file is drawn after slot 0";
    // 24.8 is 49.6 pixels, rounded to 50, so this mark of M has its centre at (70, 180), clear of
    // R's marks.
    ASSERT_TRUE(markAt(refPlot, 24.8, 10, at));
    EXPECT_EQ(ref.pixel(at.first, at.second), 7);

    const harness::Snapshot back = run.snap("back");
    EXPECT_TRUE(ofColour(back, 7).empty());
    EXPECT_TRUE(rowHas(back, 14, 57, "表示ﾓｰﾄﾞ：Ｓingle"));
}

// One pixel per column at 45 degrees. The offset is the number of columns by which the line is
// shifted right: with 64, column j = 65 is at height 1 and j = 320 at height 256.
Pixels diagonal(int fromJ, int toJ, int sx, int sy, int offset) {
    Pixels p;
    for (int j = fromJ; j <= toJ; ++j) p.insert({sx + j, sy - (j - offset)});
    return p;
}

// The default plot: xdot = ydot = 320, gxmax = gymax = 25, origin (100, 340).
TEST(GraphScreen, CurvesOfTheFourLaws) {
    struct Case {
        const char* what;
        std::string keys;
        // Gets every pixel of colour 2 on the screen, and so relies on the curve being the only
        // thing drawn in it.
        std::function<void(const Pixels&)> check;
    };
    const std::vector<Case> cases = {
        {"law 1, a = 0: the x axis", "1{RET}0{RET}",
         [](const Pixels& red) {
             Pixels axis;
             for (int x = 100; x <= 420; ++x) axis.insert({x, 340});
             EXPECT_EQ(red, axis);
         }},
        {"law 1, empty a is 0", "1{RET}{RET}",
         [](const Pixels& red) {
             // Columns 100 to 420 with both ends included make 321 samples. Unlike marks, curves
             // may touch the axes and the edges of the frame.
             EXPECT_EQ(red.size(), 321u);
             EXPECT_TRUE(red.count({420, 340}));
         }},
        {"law 1, a = -1: the origin alone", "1{RET}-1{RET}",
         [](const Pixels& red) {
             EXPECT_EQ(red, Pixels({{100, 340}}));
         }},
        {"law 1, a = 1: the diagonal up to the top corner", "1{RET}1{RET}",
         [](const Pixels& red) { EXPECT_EQ(red, diagonal(0, 320, 100, 340, 0)); }},
        {"law 4, a = 100: stops at the first sample above the top", "4{RET}100{RET}",
         [](const Pixels& red) {
             // 7.8125 j^2 pixels: j = 6 gives 281, j = 7 is above the plot.
             int right = 0, top = 400;
             for (auto [x, y] : red) {
                 right = std::max(right, x);
                 top = std::min(top, y);
             }
             EXPECT_EQ(right, 106);
             EXPECT_EQ(top, 340 - 281);
             EXPECT_TRUE(red.count({100, 340}));
             EXPECT_TRUE(red.count({106, 59}));
         }},
        {"law 2, a = 100: the first inside sample unseen, the second a pixel", "2{RET}100{RET}",
         [](const Pixels& red) {
             // 16384 / j pixels: j = 52 (315) is the first inside, j = 53 (309) the first drawn.
             int left = 640;
             for (auto [x, y] : red) left = std::min(left, x);
             EXPECT_EQ(left, 153);
             // 16384 / 53 is 309.1, so the row is 340 - 309 = 31; 16384 / 54 is 303.4 and gives
             // row 37. At the right edge 16384 / 320 is 51.2, which gives row 289.
             EXPECT_TRUE(red.count({153, 31}));
             EXPECT_TRUE(red.count({154, 37}));
             EXPECT_TRUE(red.count({420, 289}));
         }},
        {"law 3, b = 0: begins right of the origin", "3{RET}0{RET}0.5{RET}",
         [](const Pixels& red) {
             EXPECT_FALSE(red.count({100, 340}));
             int left = 640;
             for (auto [x, y] : red) left = std::min(left, x);
             EXPECT_EQ(left, 101);
             // The first sample is half a pixel high, and the tie rounds up to height 1, row 339.
             // At column 420 the height is 160, row 180.
             EXPECT_TRUE(red.count({101, 339}));
             EXPECT_TRUE(red.count({420, 180}));
         }},
        {"law 3, b < 0: starts where the line enters the plot", "3{RET}-5{RET}1{RET}",
         [](const Pixels& red) { EXPECT_EQ(red, diagonal(65, 320, 100, 340, 64)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session run;
        run.place("C.DAT", fixture("three.dat"));
        run.place("C.cfg", settings());
        run.start({"C.DAT"}, c.keys + "{SNAP:c}");
        const harness::Snapshot s = run.snap("c");
        c.check(ofColour(s, kRed));
        EXPECT_TRUE(rowHas(s, 24, 14, " ＜消去:[ﾘﾀ-ﾝ]  非消去:[ｽﾍﾟ-ｽ]  数式選択に戻る:[ESC]＞ "));
    }
}

TEST(GraphScreen, LabelsNameTheLawAndItsCoefficients) {
    struct Case {
        std::string keys;
        std::string name;
        std::string coefficients;  // row 4 from column 42
    };
    // The number after ａ has six columns with three decimals, so 0.5 gets a leading blank and 12
    // fills the field; the one after ｂ has no such padding to six. A small negative value keeps
    // its sign when it rounds to zero: -0.0004 is shown as -0.000.
    const std::vector<Case> cases = {
        {"1{RET}0.5{RET}", "ｙ＝ａ×ｘ", "ａ= 0.500"},
        {"2{RET}12{RET}", "ｙ＝ａ÷ｘ", "ａ=12.000"},
        {"3{RET}-1.25{RET}2{RET}", "ｙ＝ａ×ｘ＋ｂ", "ａ= 2.000  ｂ=-1.250"},
        {"4{RET}-0.0004{RET}", "ｙ＝ａ×ｘ2", "ａ=-0.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Session run;
        run.place("C.DAT", fixture("three.dat"));
        run.place("C.cfg", settings());
        run.start({"C.DAT"}, c.keys + "{SNAP:c}");
        const harness::Snapshot s = run.snap("c");
        EXPECT_TRUE(rowHas(s, 3, 42, c.name)) << s.screen();
        EXPECT_TRUE(rowHas(s, 4, 42, c.coefficients)) << s.screen();
        // attrAt takes the column before the row, the reverse of rowHas and columnOf.
        EXPECT_EQ(s.attrAt(42, 3), 7);
    }
}

TEST(GraphScreen, CoefficientPromptsRefuseAndRetry) {
    Session run;
    run.place("C.DAT", fixture("three.dat"));
    run.place("C.cfg", settings());
    // A number followed by a blank is refused; the field keeps it until cleared.
    run.start({"C.DAT"},
              "3{RET}x{RET}{SNAP:b}{^Y}1{RET}{SNAP:a}1.5 {RET}{SNAP:again}{^Y}2{RET}{SNAP:c}");
    const harness::Snapshot b = run.snap("b");
    // The x was refused, so the prompt still asks for b. The script clears the field with ^Y
    // before typing the next value, as the refused text would otherwise stay in front of it.
    EXPECT_TRUE(rowHas(b, 24, 14, "ｙ＝ａ×ｘ＋ｂ....ｂ [##.##]->")) << b.screen();
    EXPECT_EQ(b.attrAt(14, 24), 4);
    const harness::Snapshot a = run.snap("a");
    EXPECT_TRUE(rowHas(a, 24, 14, "ｙ＝ａ×ｘ＋ 1.00 ....ａ [#.###]->")) << a.screen();
    const harness::Snapshot again = run.snap("again");
    // The same prompt as before the refusal: the b of 1 already accepted is kept, and only a is
    // asked for again.
    EXPECT_TRUE(rowHas(again, 24, 14, "ｙ＝ａ×ｘ＋ 1.00 ....ａ [#.###]->")) << again.screen();
    EXPECT_EQ(again.columnOf(24, "1.5"), 49) << "the refused text is shown in its field";
    // No curve may appear before both coefficients have been accepted.
    EXPECT_TRUE(ofColour(again, kRed).empty());
    const harness::Snapshot c = run.snap("c");
    EXPECT_TRUE(rowHas(c, 4, 42, "ａ= 2.000  ｂ=1.000")) << c.screen();
}

// The least squares of the example file, summed here on their own.
TEST(GraphScreen, QuestionMarkFitsAndDrawsTheFittedLaw) {
    const auto pairs = pairsOf(harness::readFile(harness::sourcePath("examples/KIKAN.DAT")));
    // Stops before the sums if the file was not read as expected; with no pairs the divisions
    // below would have zero denominators.
    ASSERT_EQ(pairs.size(), 10u);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (auto [x, y] : pairs) {
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double n = pairs.size();
    // Law 1 has no constant term, so its best slope is the sum of xy over the sum of x squared,
    // while law 3 uses the usual regression line. For the pairs (1, 3) and (2, 5) the sums are 3,
    // 8, 5 and 13: a1 = 13 / 5 = 2.6, a3 = (26 - 24) / (10 - 9) = 2 and b3 = (8 - 6) / 2 = 1.
    const double a1 = sxy / sxx;
    const double a3 = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double b3 = (sy - a3 * sx) / n;
    struct Case {
        std::string keys;
        double a, b;
        bool linear;
    };
    const std::vector<Case> cases = {
        {"1{RET}?{RET}", a1, 0, false},
        {"1{RET}1.5?{RET}", a1, 0, false},
        {"3{RET}?{RET}", a3, b3, true},        // the a prompt is skipped
        {"3{RET}7{RET}?{RET}", a3, b3, true},  // the fitted b replaces the typed one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Session run;
        run.place("KIKAN.DAT", harness::readFile(harness::sourcePath("examples/KIKAN.DAT")));
        run.place("KIKAN.cfg", harness::readFile(harness::sourcePath("examples/KIKAN.cfg")));
        run.start({"KIKAN.DAT"}, c.keys + "{SNAP:c}");
        const harness::Snapshot s = run.snap("c");
        // KIKAN.cfg: origin (100, 340), 320 x 320 pixels, gxmax 100, gymax 5, grfcolor 2.
        EXPECT_TRUE(rowHas(s, 4, 42, "ａ=" + printed("%6.3f", c.a))) << s.screen();
        if (c.linear) {
            // The label starts in column 42, ａ= takes three columns and the number six, which
            // leaves two blanks in columns 51 and 52. The text looked for begins with the second
            // of them.
            EXPECT_TRUE(rowHas(s, 4, 52, " ｂ=" + printed("%5.3f", c.b))) << s.screen();
        }
        // The right edge of the frame is x = gxmax = 100, and one unit of y is 320 / 5 = 64
        // pixels. A fitted value of 2.5 there would give height 160 and row 180. The check needs a
        // value that stays inside the frame.
        const long long end = 340 - halfUp(320 * (c.a * 100 + c.b) / 5);
        EXPECT_EQ(s.pixel(420, static_cast<int>(end)), kRed);
    }
}

// x far from 0 against its spread: the fitted line still shows the exact
// coefficients and passes through the marks.
TEST(GraphScreen, FitFarFromZeroShowsTheExactCoefficients) {
    // The pairs lie exactly on y = 2x + 1. With plain sums, n * sxx and sx * sx are both near 9e8
    // and differ by only 0.06, while doubles of that size are about 1.2e-7 apart. The small error
    // this leaves in the slope is multiplied by about 10000 in b, enough to show in its three
    // decimals.
    const std::string data = "10000.1 , 20001.2\r\n10000.2 , 20001.4\r\n10000.3 , 20001.6\r\n";
    const Plot plot{100, 340, 320, 320, 12000, 24000};
    Session run;
    run.place("F.DAT", data);
    run.place("F.cfg", settings({{"gxmax", "12000"}, {"gymax", "24000"}, {"gdotsize", "2"}}));
    run.start({"F.DAT"}, "3{RET}?{RET}{SNAP:c}");
    const harness::Snapshot s = run.snap("c");
    EXPECT_TRUE(rowHas(s, 4, 42, "ａ= 2.000  ｂ=1.000")) << s.screen();
    const Pixels red = ofColour(s, kRed);
    // At this scale the three pairs fall on one pixel, (367, 73), and it must have the curve's
    // colour although a mark is drawn there too.
    for (auto [x, y] : pairsOf(data)) {
        Pixel at;
        ASSERT_TRUE(markAt(plot, x, y, at));
        EXPECT_TRUE(red.count(at)) << "no curve at the mark " << at.first << "," << at.second;
    }
}

TEST(GraphScreen, SpaceKeepsEarlierCurvesAndReturnErasesThem) {
    Session run;
    run.place("C.DAT", fixture("three.dat"));
    run.place("C.cfg", settings());
    // After a curve, both SPACE and RETURN lead back to the coefficient prompt of the same law, so
    // the script types only the next value of a.
    run.start({"C.DAT"},
              "1{RET}0.5{RET}{SPC}1{RET}{SNAP:two}{RET}0{RET}{SNAP:fresh}{ESC}{SNAP:menu}");
    const harness::Snapshot two = run.snap("two");
    const Pixels red = ofColour(two, kRed);
    EXPECT_TRUE(red.count({420, 180}));  // a = 0.5
    EXPECT_TRUE(red.count({420, 20}));   // a = 1
    EXPECT_TRUE(rowHas(two, 4, 42, "ａ= 1.000"));

    const harness::Snapshot fresh = run.snap("fresh");
    Pixels axis;
    for (int x = 100; x <= 420; ++x) axis.insert({x, 340});
    // The whole set is compared, so any pixel left from the two earlier curves would fail here.
    EXPECT_EQ(ofColour(fresh, kRed), axis);

    // ESC: back to the formula menu on a redrawn graph without curves.
    const harness::Snapshot menu = run.snap("menu");
    EXPECT_TRUE(ofColour(menu, kRed).empty());
    EXPECT_NE(menu.columnOf(3, "数式選択&設定"), 0) << menu.screen();
}

TEST(GraphScreen, NoCurveWithoutADenominatorOrAScale) {
    struct Case {
        const char* what;
        std::string data;
        std::map<std::string, std::string> changed;
        std::string keys;
        std::string message;
    };
    // In the first three cases the fit would divide by zero: the sum of x squared is 0, 1 / x does
    // not exist, or all pairs share one x. In the others a coefficient is given, but the frame has
    // no scale or no width.
    const std::vector<Case> cases = {
        {"fit over x all 0", "zero_x.dat", {}, "1{RET}?{RET}", "ﾌｨｯﾄできません"},
        {"fit of law 2 over an x of 0", "zero_x.dat", {}, "2{RET}?{RET}", "ﾌｨｯﾄできません"},
        {"fit of law 3 over one x", "zero_x.dat", {}, "3{RET}?{RET}", "ﾌｨｯﾄできません"},
        {"gymax 0", "three.dat", {{"gymax", "0"}}, "1{RET}1{RET}", "描画範囲が０です"},
        {"gxmax 0", "three.dat", {{"gxmax", "0"}}, "3{RET}1{RET}1{RET}", "描画範囲が０です"},
        {"xdot 0", "three.dat", {{"xdot", "0"}}, "4{RET}1{RET}", "描画範囲が０です"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session run;
        run.place("Z.DAT", fixture(c.data));
        run.place("Z.cfg", settings(c.changed));
        run.start({"Z.DAT"}, c.keys + "{SNAP:c}{ESC}{SNAP:menu}");
        const harness::Snapshot s = run.snap("c");
        EXPECT_TRUE(ofColour(s, kRed).empty());
        const int xdot = c.changed.count("xdot") ? 0 : 320;
        // The message is placed from the right edge of the frame: (100 + 320) / 8 - 10 is column
        // 42, the column of the formula labels, and with xdot 0 it is 100 / 8 - 10 = 2. The
        // divisions drop the remainder.
        const int cx = (100 + xdot) / 8 - 10;
        EXPECT_TRUE(rowHas(s, 4, cx, c.message)) << s.screen();
        EXPECT_TRUE(run.snap("menu").ok) << "the screen goes on";
    }
}

TEST(GraphScreen, DataWindowShowsOnePairAndStepsWithinTheCount) {
    Session run;
    run.place("T.DAT", fixture("three.dat"));
    run.place("T.cfg", settings());
    run.place("Z.DAT", fixture("zero_x.dat"));
    run.place("Z.cfg", settings());
    // Four steps to the right from number 1 stop at 3, the count of T. ROLL UP then makes Z the
    // main file without touching the number, one more step does not raise it, and four steps to
    // the left stop at 1. The last two HELP keys close and reopen the window, which keeps its
    // number.
    run.start({"T.DAT", "Z.DAT"},
              "{HELP}{SNAP:first}{RIGHT}{RIGHT}{RIGHT}{RIGHT}{SNAP:last}"
              "{ROLLUP}{SNAP:other}{RIGHT}{SNAP:capped}{LEFT}{LEFT}{LEFT}{LEFT}{SNAP:bottom}"
              "{HELP}{SNAP:black}{HELP}{SNAP:again}");
    struct Expect {
        const char* snap;
        const char* number;
        const char* y;
        const char* x;
    };
    const std::vector<Expect> expects = {
        {"first", "番号 :      1", " ｙ  :   2.2500", " ｘ  :   1.5000"},
        {"last", "番号 :      3", " ｙ  :   8.7500", " ｘ  :   4.5000"},
        // Z has two pairs: the number stays at 3 and shows the unused pair.
        {"other", "番号 :      3", " ｙ  :   0.0000", " ｘ  :   0.0000"},
        {"capped", "番号 :      3", " ｙ  :   0.0000", " ｘ  :   0.0000"},
        {"bottom", "番号 :      1", " ｙ  :   1.0000", " ｘ  :   0.0000"},
        {"again", "番号 :      1", " ｙ  :   1.0000", " ｘ  :   0.0000"},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.snap);
        const harness::Snapshot s = run.snap(e.snap);
        EXPECT_TRUE(rowHas(s, 16, 60, "Data Window")) << s.screen();
        EXPECT_EQ(s.attrAt(55, 16), 2);
        EXPECT_TRUE(rowHas(s, 17, 57, e.number)) << s.screen();
        EXPECT_TRUE(rowHas(s, 18, 56, "--------------------"));
        EXPECT_TRUE(rowHas(s, 19, 57, e.y)) << s.screen();
        EXPECT_TRUE(rowHas(s, 20, 57, e.x)) << s.screen();
    }
    // The second HELP leaves only the frame, in black.
    const harness::Snapshot black = run.snap("black");
    // Column 0 means that the text is gone from the row.
    EXPECT_EQ(black.columnOf(17, "番号"), 0) << black.screen();
    EXPECT_EQ(black.columnOf(16, "Data Window"), 0);
    EXPECT_EQ(black.attrAt(55, 16), 0);
}

// The settings changed on this screen, and what the settings save then writes.
TEST(GraphScreen, SettingsChangeRedrawsAndMarksTheKey) {
    struct Case {
        const char* what;
        std::string keys;  // from the formula menu
        int row, column;
        std::string shown;
        std::string line;  // the rewritten line of the settings file, empty: none
    };
    // Item 8 of the formula menu opens the settings, and the next digit picks the item. The text
    // fields are cleared with ^Y first because they open with the present value in them.
    const std::vector<Case> cases = {
        {"gxmax", "8{RET}4{RET}50{RET}", 23, 50, "  50.00", "gxmax"},
        {"gymax", "8{RET}7{RET}12.5{RET}", 2, 7, "  12.50", "gymax"},
        {"gtitle", "8{RET}1{RET}{^Y}Hello{RET}", 1, 16, "Hello", "gtitle=Hello"},
        {"gxrem", "8{RET}3{RET}{^Y}Mass{RET}", 23, 57, "Mass", "gxrem=Mass"},
        {"gyrem", "8{RET}6{RET}{^Y}Length{RET}", 1, 4, "Length", "gyrem=Length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session run;
        run.place("T.DAT", fixture("three.dat"));
        run.place("T.cfg", settings());
        // Back to the main menu, save the main settings (a key after the
        // confirmation), leave.
        run.start({"T.DAT"}, c.keys + "{SNAP:g}{ESC}5{RET}1{RET}x{ESC}{ESC}");
        const harness::Snapshot s = run.snap("g");
        EXPECT_TRUE(rowHas(s, c.row, c.column, c.shown)) << s.screen();
        EXPECT_EQ(run.result.status, 0) << run.result.err;
        const std::string saved = harness::readFile(run.files.file("T.cfg"));
        EXPECT_NE(saved.find(c.line), std::string::npos) << saved;
        // The save leaves a T.org beside the rewritten T.cfg.
        EXPECT_TRUE(harness::fileExists(run.files.file("T.org")));
    }
}

TEST(GraphScreen, SeparatorItemStillAsksForASave) {
    struct Case {
        std::string keys;
        bool asked;
    };
    const std::vector<Case> cases = {
        {"8{RET}2{RET}", true},  // the separator changes nothing but marks the settings
        {"8{RET}{ESC}", false},  // ESC in the settings menu changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Session run;
        run.place("T.DAT", fixture("three.dat"));
        run.place("T.cfg", settings());
        // The y answers the question about leaving without a save, so in both cases the settings
        // file must still be identical, byte for byte, to the one placed.
        run.start({"T.DAT"}, c.keys + "{ESC}{ESC}{SNAP:exit}y");
        if (c.asked) {
            const harness::Snapshot s = run.snap("exit");
            EXPECT_NE(s.columnOf(5, "保存が必要"), 0) << s.screen();
        }
        EXPECT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_EQ(harness::readFile(run.files.file("T.cfg")), settings());
    }
}

// The screen's prompt line keeps the place it had on entry; the coefficient
// prompt follows the main file of the moment.
TEST(GraphScreen, PromptLineStaysWhereTheScreenWasEntered) {
    Session run;
    run.place("M.DAT", fixture("three.dat"));
    run.place("M.cfg", settings());
    run.place("R.DAT", fixture("three.dat"));
    run.place("R.cfg", settings({{"sx", "200"}, {"sy", "300"}}));
    run.start({"M.DAT", "R.DAT"}, "{ROLLUP}{SNAP:menu}1{RET}{SNAP:prompt}0{RET}{SNAP:question}");
    const harness::Snapshot menu = run.snap("menu");
    // Row 24 and column 14 follow from M's origin (100, 340), although R is already the main file.
    // R's origin (200, 300) gives row 18 + 3 = 21 and column 25 + 2 = 27, which is where the
    // coefficient prompt is expected below.
    EXPECT_TRUE(rowHas(menu, 24, 14, " ＜数式選択:[ﾘﾀ-ﾝ] メニューに戻る:[ESC]＞ "))
        << menu.screen();
    EXPECT_NE(menu.columnOf(1, "【ﾌｧｲﾙ:R.DAT】"), 0);
    const harness::Snapshot prompt = run.snap("prompt");
    EXPECT_TRUE(rowHas(prompt, 21, 27, "ｙ＝ａ×ｘ    ....ａ [#.###]->")) << prompt.screen();
    const harness::Snapshot question = run.snap("question");
    EXPECT_TRUE(rowHas(question, 24, 14, " ＜消去:[ﾘﾀ-ﾝ]  非消去:[ｽﾍﾟ-ｽ]  数式選択に戻る:[ESC]＞ "))
        << question.screen();
    // The curve is drawn in R's frame: along its x axis from (200, 300).
    EXPECT_EQ(question.pixel(200, 300), kRed);
    EXPECT_EQ(question.pixel(520, 300), kRed);
    // M's origin must stay free of the curve, which shows that the old frame was not used.
    EXPECT_NE(question.pixel(100, 340), kRed);
}

TEST(GraphScreen, CopyHintFollowsGhcopy) {
    struct Case {
        const char* ghcopy;
        bool shown;
    };
    for (const Case& c : {Case{"1", true}, Case{"0", false}}) {
        SCOPED_TRACE(c.ghcopy);
        Session run;
        run.place("T.DAT", fixture("three.dat"));
        run.place("T.cfg", settings({{"ghcopy", c.ghcopy}}));
        run.start({"T.DAT"}, "{SNAP:menu}1{RET}0{RET}{SNAP:question}");
        for (const char* name : {"menu", "question"}) {
            const harness::Snapshot s = run.snap(name);
            // The hint is looked for on both prompt lines of the screen, the formula menu's and
            // the one after a curve, and must be absent from both when ghcopy is 0.
            EXPECT_EQ(rowHas(s, 24, 1, "*C)opy"), c.shown) << name << "\n" << s.screen();
            if (c.shown) {
                EXPECT_EQ(s.attrAt(1, 24), 0x23);
                EXPECT_EQ(s.attrAt(2, 24), 3);
            }
        }
    }
}

}  // namespace
