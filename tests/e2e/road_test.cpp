// One typical use of the two programs, end to end, in a copy of examples/:
// mentak lists the folder, KIKAN.DAT and REF.DAT are chosen and go writes the
// batch file; the batch file, run as the lab loop runs it, starts ploxen, which
// fits y = a·x to KIKAN.DAT, has one value changed in the data list, saves the
// data and ends; mentak then lists the folder again and is left with ESC.
// Every screen on the way is checked, and so is every byte the road writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Harness.h"
#include "platform/host/Cp932.h"

namespace {

namespace fs = std::filesystem;

// ---- reading the example files the way their formats say, independently of the programs

std::vector<std::string> splitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : bytes) {
        if (c == '\x1a') break;
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

struct Pair {
    double x = 0, y = 0;
    size_t line = 0;  // index among the file's CR LF lines
};

// The data lines of a data file, at most the 24 pairs a slot keeps.
std::vector<Pair> readPairs(const std::string& path) {
    std::vector<Pair> pairs;
    const std::vector<std::string> lines = splitLines(harness::readFile(path));
    for (size_t n = 0; n < lines.size() && pairs.size() < 24; ++n) {
        const std::string& l = lines[n];
        const size_t comma = l.find(',');
        if (l.empty() || l[0] == '*' || comma == std::string::npos) continue;
        pairs.push_back({std::strtod(l.substr(0, comma).c_str(), nullptr),
                         std::strtod(l.c_str() + comma + 1, nullptr), n});
    }
    return pairs;
}

// key=value lines of a settings or configuration file, keys in lower case,
// values as their bytes.
std::map<std::string, std::string> readKeys(const std::string& path) {
    std::map<std::string, std::string> keys;
    for (const std::string& l : splitLines(harness::readFile(path))) {
        const size_t eq = l.find('=');
        if (l.empty() || l[0] == '*' || eq == std::string::npos) continue;
        std::string key = l.substr(0, eq);
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!keys.count(key)) keys[key] = l.substr(eq + 1);
    }
    return keys;
}

struct Plot {
    int sx, sy, xdot, ydot, gdotcolor, gdotcolor2, grfcolor, width, decimals;
    double gxmax, gymax;
    std::string gtitle, gxrem, gyrem;  // CP932
};

Plot readPlot(const std::string& path) {
    std::map<std::string, std::string> k = readKeys(path);
    auto number = [&](const char* key) { return std::strtod(k[key].c_str(), nullptr); };
    auto whole = [&](const char* key) { return static_cast<int>(number(key)); };
    const double format = number("d_format");
    return {whole("sx"),
            whole("sy"),
            whole("xdot"),
            whole("ydot"),
            whole("gdotcolor"),
            whole("gdotcolor2"),
            whole("grfcolor"),
            static_cast<int>(std::floor(format)),
            static_cast<int>(std::lround(format * 10)) % 10,
            number("gxmax"),
            number("gymax"),
            k["gtitle"],
            k["gxrem"],
            k["gyrem"]};
}

std::string formatReal(double value, int width, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
    return text;
}

long long roundHalfUp(double v) {
    const double r = std::floor(v);
    return static_cast<long long>(v - r >= 0.5 ? std::ceil(v) : r);
}

// ---- reading the screens

int columnsOf(const std::string& utf8) {
    int columns = 0;
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = platform::decodeUtf8(utf8, i);
        const bool narrow =
            cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F) || (cp >= 0x2500 && cp <= 0x257F);
        columns += narrow ? 1 : 2;
    }
    return columns;
}

// What `count` columns from `column` show; a two-byte character counts when it
// starts within them.
std::string span(const harness::Snapshot& snap, int column, int row, int count) {
    if (row < 1 || row > static_cast<int>(snap.text.size())) return {};
    const std::string& line = snap.text[static_cast<size_t>(row - 1)];
    std::string out;
    int at = 1;
    for (size_t i = 0; i < line.size() && at < column + count;) {
        const size_t start = i;
        platform::decodeUtf8(line, i);
        const std::string one = line.substr(start, i - start);
        if (at >= column) out += one;
        at += columnsOf(one);
    }
    return out;
}

std::string trimmedRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string utf8(const std::string& cp932) { return platform::cp932ToUtf8(cp932); }

// The first bytes of a CP932 text that fit in `columns` columns, a two-byte
// character never split.
std::string firstColumns(const std::string& cp932, int columns) {
    size_t n = 0;
    while (n < cp932.size()) {
        const size_t len = platform::isLeadByte(static_cast<uint8_t>(cp932[n])) ? 2 : 1;
        if (static_cast<int>(n + len) > columns) break;
        n += len;
    }
    return cp932.substr(0, n);
}

// Texts expected at their places, each cell of them in one attribute.
struct Placed {
    int column, row;
    std::string text;  // UTF-8
    int attr;
};

void expectPlaced(const harness::Snapshot& s, const std::vector<Placed>& texts,
                  const std::string& screen) {
    for (const Placed& p : texts) {
        EXPECT_EQ(p.text, span(s, p.column, p.row, columnsOf(p.text)))
            << screen << " at (" << p.column << ", " << p.row << ")\n"
            << s.screen();
        for (int c = p.column; c < p.column + columnsOf(p.text); ++c)
            EXPECT_EQ(p.attr, s.attrAt(c, p.row)) << screen << ": " << p.text << " column " << c;
    }
}

// The attribute of a blank cell shows nothing, so only the others are compared.
void expectSameVisibleAttrs(const harness::Snapshot& want, const harness::Snapshot& got,
                            const std::string& screen) {
    for (int row = 1; row <= 25; ++row)
        for (int c = 1; c <= 80; ++c)
            if (span(want, c, row, 1) != " ") {
                EXPECT_EQ(want.attrAt(c, row), got.attrAt(c, row))
                    << screen << " (" << c << ", " << row << ")";
            }
}

// The row whose cells from `first` to `last` are in the menu bar's attribute.
void expectBarOn(const harness::Snapshot& s, int first, int last, int barRow,
                 const std::vector<int>& rows, const std::string& screen) {
    for (int row : rows)
        for (int c = first; c <= last; ++c)
            EXPECT_EQ(row == barRow ? 0x26 : 7, s.attrAt(c, row))
                << screen << ": the bar belongs on row " << barRow << ", column " << c << " of row "
                << row;
}

// ---- the road

const char* const kMainItems[] = {
    " グラフ  *ｼﾐｭﾚ-ｼｮﾝ* ", " データ  一覧＆編集 ", " データ  保　　　存 ", " 設　定　変　　　更 ",
    " 設　定　保　　　存 ", " データ  ﾌｧｲﾙの変更 ", " 終　了  (MSDOS へ) ",
};

// A row of mentak's background, the half-width middle dot.
const std::string kBackground = [] {
    std::string row;
    for (int i = 0; i < 80; ++i) row += "･";
    return row;
}();

// The changed pair (index among the pairs) and the value typed for its y.
constexpr size_t kChanged = 2;
constexpr double kTyped = 1.25;

class Road : public ::testing::Test {
  protected:
    void SetUp() override {
        bin_ = root_.file("bin");
        data_ = root_.file("data");
        mentakSnap_ = root_.file("mentak-snap");
        ploxenSnap_ = root_.file("ploxen-snap");
        for (const auto& d : {bin_, data_, mentakSnap_, ploxenSnap_})
            ASSERT_EQ(0, mkdir(d.c_str(), 0755));
        // What a run of the lab loop leaves behind is not part of the examples.
        for (const auto& e : fs::directory_iterator(harness::sourcePath("examples"))) {
            const std::string name = e.path().filename().string();
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || name == "MT_.BAT" || ext == ".bak" || ext == ".org")
                continue;
            fs::copy_file(e.path(), data_ + "/" + name);
        }
        // mentak reads MENTAK.CFG beside itself.
        fs::copy_file(harness::builtProgram("mentak"), bin_ + "/mentak");
        fs::copy_file(harness::sourcePath("examples/MENTAK.CFG"), bin_ + "/MENTAK.CFG");
    }

    harness::RunResult mentak(const std::string& keys) {
        harness::RunOptions options;
        options.cwd = data_;
        options.keys = keys;
        options.snapDir = mentakSnap_;
        return harness::runAt(bin_ + "/mentak", "MENTAK", {}, options);
    }

    // The batch file as the caller runs it: by the command interpreter, ploxen
    // found on the PATH in the build folder.
    harness::RunResult batch(const std::string& keys) {
        harness::RunOptions options;
        options.cwd = data_;
        options.keys = keys;
        options.snapDir = ploxenSnap_;
        const char* path = std::getenv("PATH");
        options.env["PATH"] = fs::path(harness::builtProgram("ploxen")).parent_path().string() +
                              ":" + (path ? path : "/usr/bin:/bin");
        return harness::runAt("/bin/sh", "PLOXEN", {"./MT_.BAT"}, options);
    }

    harness::Snapshot mentakSnap(const std::string& name) {
        return harness::readSnapshot(mentakSnap_, name);
    }
    harness::Snapshot ploxenSnap(const std::string& name) {
        return harness::readSnapshot(ploxenSnap_, name);
    }

    // The entries mentak lists: "." and ".." first, then the names in byte
    // order, hidden names left out, folders with "/".
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(data_)) {
            const std::string name = e.path().filename().string();
            if (name[0] != '.') names.push_back(name + (e.is_directory() ? "/" : ""));
        }
        std::sort(names.begin(), names.end());
        names.insert(names.begin(), {"./", "../"});
        return names;
    }

    // The list box shows each entry in its cell, the one under the cursor in
    // reverse yellow over the length of its name.
    void expectListing(const harness::Snapshot& s, const std::vector<std::string>& names,
                       size_t cursor, const std::string& screen) {
        ASSERT_LE(names.size(), 30u) << "the road's files fit on one page of the list";
        for (size_t i = 0; i < 30; ++i) {
            const int column = 3 + 16 * static_cast<int>(i % 3);
            const int row = 5 + static_cast<int>(i / 3);
            const std::string shown = trimmedRight(span(s, column, row, 16));
            EXPECT_EQ(i < names.size() ? names[i] : "", shown) << screen << " cell " << i;
            if (i >= names.size()) continue;
            for (int c = column; c < column + columnsOf(names[i]); ++c)
                EXPECT_EQ(i == cursor ? 0x26 : 7, s.attrAt(c, row)) << screen << " " << names[i];
        }
    }

    // The parts of the selector's screen that every step shows alike.
    void expectSelector(const harness::Snapshot& s, const std::string& screen) {
        ASSERT_TRUE(s.ok) << screen;
        const std::map<std::string, std::string> config = readKeys(bin_ + "/MENTAK.CFG");
        expectPlaced(s,
                     {{12, 1, "ﾌｧｲﾙｾﾚｸﾀｰ MENTAK.EXE ver1.1", 5},
                      {5, 3, utf8(config.at("gtitle")), 6},
                      {2, 4, "╭", 2},
                      {51, 4, "╮", 2},
                      {2, 15, "╰", 2},
                      {51, 15, "╯", 2}},
                     screen);
        // The note panel: the comment file's lines that are no comments.
        int row = 5;
        for (const std::string& line :
             splitLines(harness::readFile(data_ + "/" + config.at("cmt_file")))) {
            if (row > 14) break;
            if (!line.empty() && line[0] == '*') continue;
            EXPECT_EQ(utf8(firstColumns(line, 20)), trimmedRight(span(s, 57, row, 20)))
                << screen << " note row " << row;
            ++row;
        }
        EXPECT_EQ(0, *std::max_element(s.pgm.begin(), s.pgm.end())) << screen;
    }

    harness::TempDir root_;
    std::string bin_, data_, mentakSnap_, ploxenSnap_;
};

std::string repeat(const std::string& keys, size_t times) {
    std::string s;
    for (size_t i = 0; i < times; ++i) s += keys;
    return s;
}

TEST_F(Road, OneTypicalUse) {
    const std::string kikanBefore = harness::readFile(data_ + "/KIKAN.DAT");
    const std::string refBefore = harness::readFile(data_ + "/REF.DAT");
    const std::string settingsBefore = harness::readFile(data_ + "/KIKAN.cfg");
    const std::vector<Pair> pairs = readPairs(data_ + "/KIKAN.DAT");
    const std::vector<Pair> refPairs = readPairs(data_ + "/REF.DAT");
    const Plot plot = readPlot(data_ + "/KIKAN.cfg");
    ASSERT_GT(pairs.size(), kChanged);
    ASSERT_NE(formatReal(pairs[kChanged].y, plot.width, plot.decimals),
              formatReal(kTyped, plot.width, plot.decimals))
        << "the typed value changes the pair";

    // ---- mentak: the list, KIKAN.DAT and REF.DAT chosen with Return, go with the space bar.
    const std::vector<std::string> names = listing();
    const size_t kikan = std::find(names.begin(), names.end(), "KIKAN.DAT") - names.begin();
    const size_t ref = std::find(names.begin(), names.end(), "REF.DAT") - names.begin();
    ASSERT_LT(kikan, ref);
    ASSERT_LT(ref, names.size());
    const harness::RunResult chosen =
        mentak("{SNAP:list}" + repeat("{RIGHT}", kikan) + "{SNAP:onKikan}{RET}{SNAP:kikan}" +
               repeat("{RIGHT}", ref - kikan) + "{RET}{SNAP:ref}{SPC}");
    EXPECT_EQ(0, chosen.status) << chosen.err;
    EXPECT_EQ("ploxen KIKAN.DAT REF.DAT\n", harness::readFile(data_ + "/MT_.BAT"));

    const harness::Snapshot list = mentakSnap("list");
    expectSelector(list, "list");
    expectListing(list, names, 0, "list");
    EXPECT_EQ(kBackground, span(list, 1, 19, 80)) << "no command line yet";
    EXPECT_EQ(0, list.cursorMode);

    const harness::Snapshot onKikan = mentakSnap("onKikan");
    expectSelector(onKikan, "onKikan");
    expectListing(onKikan, names, kikan, "onKikan");

    const std::string added = "*** ｺﾏﾝﾄﾞﾗｲﾝﾊﾟﾗﾒｰﾀをつけ加えました ***";
    struct Choice {
        const char* snap;
        size_t cursor;
        const char* line;
    };
    for (const Choice& c : {Choice{"kikan", kikan, "ploxen KIKAN.DAT"},
                            Choice{"ref", ref, "ploxen KIKAN.DAT REF.DAT"}}) {
        const harness::Snapshot s = mentakSnap(c.snap);
        expectSelector(s, c.snap);
        expectListing(s, names, c.cursor, c.snap);
        expectPlaced(s, {{3, 17, added, 6}, {3, 19, c.line, 6}}, c.snap);
        EXPECT_EQ("  " + std::string(c.line), trimmedRight(span(s, 1, 19, 80))) << c.snap;
    }

    // ---- ploxen, started by the batch file.
    const std::string editKeys = repeat("{RIGHT}", kChanged) + "{DOWN}";
    char typed[32];
    std::snprintf(typed, sizeof typed, "%g", kTyped);
    const harness::RunResult ploxen = batch(
        "{SNAP:menu}{RET}{SNAP:graph}{RET}{SNAP:prompt}?{SNAP:typed}{RET}{SNAP:fitted}"
        "{ESC}{SNAP:formula}{ESC}{SNAP:menu2}"
        "2{RET}{SNAP:list}" +
        editKeys + "{SNAP:cell}" + typed + "{RET}{SNAP:edited}{ESC}{SNAP:menu3}" +
        "3{RET}{SNAP:save}{RET}{SNAP:saved}{RET}{SNAP:save2}{ESC}{SNAP:menu4}7{RET}");
    EXPECT_EQ(0, ploxen.status) << ploxen.err;
    EXPECT_FALSE(ploxenSnap("end").ok) << "the last item ended it, not a used-up script\n"
                                       << ploxenSnap("end").screen();

    // The main menu over the title picture, the bar where the main selection is.
    struct Menu {
        const char* snap;
        int item;  // from 1
    };
    for (const Menu& m : {Menu{"menu", 1}, Menu{"menu2", 1}, Menu{"menu3", 2}, Menu{"menu4", 3}}) {
        const harness::Snapshot s = ploxenSnap(m.snap);
        ASSERT_TRUE(s.ok) << m.snap;
        std::vector<Placed> texts = {
            {11, 2, "実験データ グラフ化ツール『 ＰＬＯＸＥNver 2.30 』", 7},
            {16, 5, "╭", 2},
            {21, 5, "メインメニュ－", 7},
            {39, 5, "╮", 2},
            {16, 13, "╰", 2},
        };
        std::vector<int> rows;
        for (int i = 0; i < 7; ++i) {
            texts.push_back({18, 6 + i, kMainItems[i], i + 1 == m.item ? 0x26 : 7});
            rows.push_back(6 + i);
        }
        expectPlaced(s, texts, m.snap);
        expectBarOn(s, 17, 38, 5 + m.item, rows, m.snap);
        EXPECT_EQ(0, s.cursorMode) << m.snap;
        const long lit = std::count_if(s.pgm.begin(), s.pgm.end(), [](uint8_t p) { return p; });
        EXPECT_GT(lit, 10000) << m.snap << ": the title picture lies under the menu";
    }

    // The graph screen: grid, titles, the main file's marks, the formula menu.
    const int promptColumn = plot.sx / 8 + 2, promptRow = plot.sy / 16 + 3;
    const harness::Snapshot graph = ploxenSnap("graph");
    ASSERT_TRUE(graph.ok);
    {
        const int gyremColumn = plot.sx / 8 - 8, titleColumn = plot.sx / 8 + 4;
        // The y-axis title is written after the main title and covers what it reaches.
        const int covered =
            std::max(0, gyremColumn + static_cast<int>(plot.gyrem.size()) - titleColumn);
        std::string title = plot.gtitle;
        int cut = 0;
        while (cut < covered && cut < static_cast<int>(title.size()))
            cut += platform::isLeadByte(static_cast<uint8_t>(title[cut])) ? 2 : 1;
        std::vector<Placed> texts = {
            {gyremColumn, (plot.sy - plot.ydot) / 16, utf8(plot.gyrem), 5},
            {56, 1, "【ﾌｧｲﾙ:KIKAN.DAT】", 5},
            {plot.sx / 8 - 1, plot.sy / 16 + 2, "0", 5},
            {(plot.sx + plot.xdot) / 8 + 5, plot.sy / 16 + 2, utf8(plot.gxrem), 5},
            {plot.sx / 8 - 5, (plot.sy - plot.ydot) / 16 + 1, formatReal(plot.gymax, 7, 2), 5},
            {(plot.sx + plot.xdot) / 8 - 2, plot.sy / 16 + 2, formatReal(plot.gxmax, 7, 2), 5},
            {55, 3, "╭", 2},
            {59, 3, "数式選択&設定", 7},
            {76, 3, "╮", 2},
            {57, 4, "ｙ＝ａ × ｘ      ", 0x26},
            {57, 5, "ｙ＝ａ ÷ ｘ      ", 7},
            {57, 12, "《ﾃﾞｰﾀ表示window》", 7},
            {57, 14, "表示ﾓｰﾄﾞ：Ｓingle", 6},
            {promptColumn, promptRow, " ＜数式選択:[ﾘﾀ-ﾝ] メニューに戻る:[ESC]＞ ", 6},
        };
        if (cut < static_cast<int>(title.size()))
            texts.push_back({titleColumn + cut, 1, utf8(title.substr(cut)), 7});
        expectPlaced(graph, texts, "graph");
    }
    EXPECT_EQ(5, graph.pixel(plot.sx, plot.sy)) << "the frame";
    EXPECT_EQ(5, graph.pixel(plot.sx + plot.xdot, plot.sy - plot.ydot));
    {
        int dots = 0;
        for (int y = plot.sy - plot.ydot + 1; y < plot.sy; ++y)
            dots += graph.pixel(plot.sx + plot.xdot / 10, y) == 1;
        EXPECT_GT(dots, plot.ydot / 4) << "the first grid line, dotted";
        EXPECT_LT(dots, plot.ydot - 1) << "the first grid line, dotted";
    }
    auto pixelOf = [&](const Pair& p) {
        return std::make_pair(plot.sx + roundHalfUp(p.x * plot.xdot / plot.gxmax),
                              plot.sy - roundHalfUp(p.y * plot.ydot / plot.gymax));
    };
    auto inside = [&](long long px, long long py) {
        return plot.sx < px && px < plot.sx + plot.xdot && plot.sy - plot.ydot < py && py < plot.sy;
    };
    for (const Pair& p : pairs) {
        const auto [px, py] = pixelOf(p);
        if (!inside(px, py)) continue;  // a pair on the frame has no mark
        EXPECT_EQ(plot.gdotcolor, graph.pixel(static_cast<int>(px), static_cast<int>(py)))
            << "the mark of (" << p.x << ", " << p.y << ")";
    }
    for (const Pair& p : refPairs) {
        const auto [px, py] = pixelOf(p);
        if (!inside(px, py)) continue;
        EXPECT_NE(plot.gdotcolor2, graph.pixel(static_cast<int>(px), static_cast<int>(py)))
            << "Single mode shows the main file alone: (" << p.x << ", " << p.y << ")";
    }

    // y = a·x chosen: its prompt, then the "?" typed into the field after it.
    const std::string aPrompt = "ｙ＝ａ×ｘ    ....ａ [#.###]->";
    const int field = promptColumn + columnsOf(aPrompt) + 1;
    for (const char* name : {"prompt", "typed"}) {
        const harness::Snapshot s = ploxenSnap(name);
        ASSERT_TRUE(s.ok) << name;
        expectPlaced(s, {{promptColumn, promptRow, aPrompt, 4}}, name);
        EXPECT_EQ(0, s.columnOf(3, "数式選択&設定")) << name << ": the formula menu is closed";
        EXPECT_EQ(promptRow, s.cursorRow) << name;
        EXPECT_EQ(1, s.cursorMode) << name;
        EXPECT_EQ(graph.pgm, s.pgm) << name << ": nothing drawn yet";
    }
    EXPECT_EQ(field, ploxenSnap("prompt").cursorColumn);
    EXPECT_EQ("?", span(ploxenSnap("typed"), field, promptRow, 1));
    EXPECT_EQ(field + 1, ploxenSnap("typed").cursorColumn);

    // The least-squares a over the main file's pairs, the line column by column.
    double sxy = 0, sxx = 0;
    for (const Pair& p : pairs) {
        sxy += p.x * p.y;
        sxx += p.x * p.x;
    }
    const double a = sxy / sxx;
    std::set<std::pair<int, int>> line;
    for (int j = 0; j <= plot.xdot; ++j) {
        const double x = (plot.gxmax * j) / plot.xdot;
        const long long py = plot.sy - roundHalfUp(plot.ydot * (a * x) / plot.gymax);
        if (py < plot.sy - plot.ydot || py > plot.sy) break;
        line.insert({plot.sx + j, static_cast<int>(py)});
    }
    ASSERT_EQ(static_cast<size_t>(plot.xdot + 1), line.size()) << "the line crosses the plot";
    const harness::Snapshot fitted = ploxenSnap("fitted");
    ASSERT_TRUE(fitted.ok);
    char label[32];
    std::snprintf(label, sizeof label, "ａ=%6.3f", a);
    const int cx = (plot.sx + plot.xdot) / 8 - 10, ry = (plot.sy - plot.ydot) / 16 + 2;
    expectPlaced(
        fitted,
        {{cx, ry, "ｙ＝ａ×ｘ", 7},
         {cx, ry + 1, label, 7},
         {promptColumn, promptRow, " ＜消去:[ﾘﾀ-ﾝ]  非消去:[ｽﾍﾟ-ｽ]  数式選択に戻る:[ESC]＞ ", 6}},
        "fitted");
    // Pixels are counted, so that a wrong line gives one message, not hundreds.
    std::string firstWrong, firstStray;
    int wrong = 0, stray = 0;
    for (const auto& [x, y] : line) {
        if (fitted.pixel(x, y) == plot.grfcolor) continue;
        if (wrong++ == 0)
            firstWrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ") has colour " +
                         std::to_string(fitted.pixel(x, y));
    }
    for (int y = plot.sy - plot.ydot; y <= plot.sy; ++y) {
        for (int x = plot.sx; x <= plot.sx + plot.xdot; ++x) {
            if (fitted.pixel(x, y) == graph.pixel(x, y) || line.count({x, y})) continue;
            if (stray++ == 0) firstStray = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    }
    EXPECT_EQ(0, wrong) << "pixels of the line not in the curve colour, first " << firstWrong;
    EXPECT_EQ(0, stray) << "pixels drawn off the line, first " << firstStray;

    // ESC: the formula menu on a fresh graph; ESC again: the main menu (above).
    const harness::Snapshot formula = ploxenSnap("formula");
    ASSERT_TRUE(formula.ok);
    EXPECT_EQ(graph.text, formula.text) << formula.screen();
    expectSameVisibleAttrs(graph, formula, "formula");
    EXPECT_EQ(graph.pgm, formula.pgm) << "the line is gone with the redraw";

    // The data list of the main file, before and after the change.
    const harness::Snapshot dataList = ploxenSnap("list");
    ASSERT_TRUE(dataList.ok);
    auto cellOf = [](size_t i, bool y) {
        return std::make_pair(14 + 8 * static_cast<int>(i % 8),
                              (y ? 8 : 6) + 6 * static_cast<int>(i / 8));
    };
    auto expectCells = [&](const harness::Snapshot& s, const std::string& screen, double changedY) {
        std::vector<Placed> texts = {
            {10, 2, "ＰＬＯＸＥN　データ編集メニュー", 7},
            {42, 2, "【ﾃﾞｰﾀ:" + formatReal(static_cast<double>(pairs.size()), 3, 0) + "】", 6},
            {56, 2, "【ﾌｧｲﾙ:KIKAN.DAT】", 5},
            {plot.sx / 8 + 2, 24, " ＜データ数の変更:[TAB]  メニューに戻る:[ESC]＞ ", 6},
        };
        for (int b = 0; b < 3; ++b) {
            texts.push_back({3, 4 + 6 * b, "ﾃﾞｰﾀ番号", 5});
            texts.push_back({3, 6 + 6 * b, utf8(firstColumns(plot.gxrem, 11)), 5});
            texts.push_back({3, 8 + 6 * b, utf8(firstColumns(plot.gyrem, 11)), 5});
            for (int k = 0; k < 8; ++k)
                texts.push_back({17 + 8 * k, 4 + 6 * b, formatReal(8 * b + k + 1, 2, 0), 5});
        }
        for (size_t i = 0; i < 24; ++i) {
            for (bool y : {false, true}) {
                const auto [column, row] = cellOf(i, y);
                if (i >= pairs.size()) {
                    EXPECT_EQ("", trimmedRight(span(s, column, row, 8)))
                        << screen << ": cell " << i << " is empty";
                    continue;
                }
                const double value = !y ? pairs[i].x : i == kChanged ? changedY : pairs[i].y;
                texts.push_back({column, row, formatReal(value, plot.width, plot.decimals), 6});
            }
        }
        expectPlaced(s, texts, screen);
        EXPECT_EQ(5, s.pixel(8, 40)) << screen << ": the frame of the first block";
        EXPECT_EQ(5, s.pixel(104, 100)) << screen << ": the rule after the labels";
    };
    expectCells(dataList, "list", pairs[kChanged].y);
    EXPECT_EQ(6, dataList.cursorRow) << "on the x cell of the first pair";
    EXPECT_GE(dataList.cursorColumn, 14);
    EXPECT_LT(dataList.cursorColumn, 22);

    const harness::Snapshot cell = ploxenSnap("cell");
    ASSERT_TRUE(cell.ok);
    EXPECT_EQ(dataList.text, cell.text);
    EXPECT_EQ(cellOf(kChanged, true).second, cell.cursorRow);
    EXPECT_GE(cell.cursorColumn, cellOf(kChanged, true).first);
    EXPECT_LT(cell.cursorColumn, cellOf(kChanged, true).first + 8);

    const harness::Snapshot edited = ploxenSnap("edited");
    ASSERT_TRUE(edited.ok);
    expectCells(edited, "edited", kTyped);
    EXPECT_EQ(cellOf(kChanged + 1, true).second, edited.cursorRow) << "Return: the next cell";
    EXPECT_GE(edited.cursorColumn, cellOf(kChanged + 1, true).first);
    EXPECT_LT(edited.cursorColumn, cellOf(kChanged + 1, true).first + 8);

    // The data save screen, the confirmation, and the screen again without the mark.
    const std::string mark = "<-保存が必要";
    for (const char* name : {"save", "save2"}) {
        const harness::Snapshot s = ploxenSnap(name);
        ASSERT_TRUE(s.ok) << name;
        const bool before = std::string(name) == "save";
        expectPlaced(s,
                     {{10, 2, "☆ データファイルの編集状況", 7},
                      {6, 5, "No.0", 6},
                      {14, 5, "主ﾃﾞｰﾀ  -> KIKAN.DAT", 6},
                      {6, 6, "No.1", 5},
                      {14, 6, "参照ﾃﾞｰﾀ-> REF.DAT", 5},
                      {55, 3, "╭", 2},
                      {61, 3, "ﾃﾞｰﾀﾌｧｲﾙ保存", 7},
                      {78, 3, "╮", 2},
                      {57, 4, "《現在の主ﾌｧｲﾙのみ》", 0x26},
                      {57, 5, "《編集したもの全部》", 7},
                      {57, 8, "《保存処理の中止  》", 7},
                      {57, 11, "表示ﾓｰﾄﾞ：Ｓingle", 6},
                      {promptColumn, promptRow, " ＜保存選択:[ﾘﾀ-ﾝ] メニューに戻る:[ESC]＞ ", 6}},
                     name);
        EXPECT_EQ(before ? mark : "", trimmedRight(span(s, 40, 5, 14))) << name << s.screen();
        EXPECT_EQ("", trimmedRight(span(s, 40, 6, 14))) << name << ": REF.DAT was not edited";
    }
    const harness::Snapshot saved = ploxenSnap("saved");
    ASSERT_TRUE(saved.ok);
    expectPlaced(saved, {{10, 2, "データをファイルに保存しました  filename->KIKAN.DAT", 6}},
                 "saved");
    for (int row = 1; row <= 25; ++row) {
        if (row == 2) continue;
        EXPECT_EQ("", trimmedRight(saved.text[static_cast<size_t>(row - 1)])) << row;
    }
    EXPECT_EQ(0, *std::max_element(saved.pgm.begin(), saved.pgm.end()));

    // KIKAN.DAT: the changed pair's line in the slot's number format, every
    // other byte as it was; KIKAN.bak the file as it was; nothing else written.
    std::string expected;
    const std::vector<std::string> lines = splitLines(kikanBefore);
    for (size_t n = 0; n < lines.size(); ++n) {
        expected += n == pairs[kChanged].line
                        ? formatReal(pairs[kChanged].x, plot.width, plot.decimals) + " , " +
                              formatReal(kTyped, plot.width, plot.decimals)
                        : lines[n];
        expected += "\r\n";
    }
    EXPECT_EQ(expected, harness::readFile(data_ + "/KIKAN.DAT"));
    EXPECT_EQ(kikanBefore, harness::readFile(data_ + "/KIKAN.bak"));
    EXPECT_EQ(refBefore, harness::readFile(data_ + "/REF.DAT"));
    EXPECT_EQ(settingsBefore, harness::readFile(data_ + "/KIKAN.cfg"));
    for (const char* name : {"REF.bak", "KIKAN.org", "REF.org"})
        EXPECT_FALSE(harness::fileExists(data_ + "/" + name)) << name;

    // ---- mentak again: the folder with the backup and the batch file; ESC ends the loop.
    const harness::RunResult again = mentak("{SNAP:again}{ESC}");
    EXPECT_EQ(1, again.status) << again.err;
    const std::vector<std::string> after = listing();
    EXPECT_EQ(names.size() + 2, after.size());
    for (const char* name : {"KIKAN.bak", "MT_.BAT"})
        EXPECT_NE(after.end(), std::find(after.begin(), after.end(), name)) << name;
    const harness::Snapshot s = mentakSnap("again");
    expectSelector(s, "again");
    expectListing(s, after, 0, "again");
    EXPECT_EQ(kBackground, span(s, 1, 19, 80)) << "a fresh command line";
    EXPECT_EQ("ploxen KIKAN.DAT REF.DAT\n", harness::readFile(data_ + "/MT_.BAT"))
        << "ESC writes no batch file";
}

}  // namespace
