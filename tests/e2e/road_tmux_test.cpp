// One typical use as a new user drives it in a terminal: the lab loop
// (examples/lab.sh with the build folder) in a detached tmux session, a key
// at a time, each screen read back from the pane before the next key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Harness.h"
#include "Tmux.h"

namespace {

namespace fs = std::filesystem;

using harness::shellQuoted;

// The lab loop in an 80 x 25 terminal, as one without a display server has
// it, in UTF-8 (the terminal display writes the locale's character set).
class LabSession : public tmux::Pane {
  public:
    explicit LabSession(const std::string& folder)
        : tmux::Pane("cd " + shellQuoted(folder) +
                     " && env -u DISPLAY -u WAYLAND_DISPLAY -u PLOXEN_DISPLAY -u MENTAK_DISPLAY "
                     "LC_ALL=C.UTF-8 sh ./lab.sh " +
                     shellQuoted(BUILD_DIR)) {}

    // The text shown in reverse video (mentak's cursor), read from the pane's escapes.
    std::string reversed() const {
        const std::string text = styled();
        size_t at = text.find("\x1b[7m");
        if (at == std::string::npos) return {};
        at += 4;
        while (text.compare(at, 2, "\x1b[") == 0) at = text.find('m', at) + 1;
        return text.substr(at, text.find('\x1b', at) - at);
    }
    // mentak empties the keyboard buffer before each key it reads, as the
    // PC-98 did, so each step waits until the cursor is where the key put it.
    bool moveCursorTo(const std::string& name, size_t rights) const {
        for (size_t i = 0; i < rights; ++i) {
            const std::string before = reversed();
            keys("Right");
            if (!waitUntil([&] { return reversed() != before; })) return false;
        }
        return reversed() == name;
    }
    // Waits until line `row` (from 1) holds the text; whether it does.
    bool rowShows(int row, const std::string& what) const {
        return waitUntil([&] { return this->row(row).find(what) != std::string::npos; });
    }
    std::string pane() const { return text(); }
};

// The lines of a file, CR LF ends removed.
std::vector<std::string> lines(const std::string& bytes) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        start = end + 1;
    }
    return out;
}

bool hasBraille(const std::string& text) {
    // U+2801..U+28FF: E2 A0 81 .. E2 A3 BF; the empty pattern U+2800 is not a dot.
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        const auto b1 = static_cast<unsigned char>(text[i + 1]);
        const auto b2 = static_cast<unsigned char>(text[i + 2]);
        if (b0 == 0xE2 && b1 >= 0xA0 && b1 <= 0xA3 && !(b1 == 0xA0 && b2 == 0x80)) return true;
    }
    return false;
}

TEST(RoadTmux, TheLabLoopDrivenKeyByKey) {
    if (!tmux::available()) GTEST_SKIP() << "tmux is not installed";
    for (const char* program : {"mentak", "ploxen"})
        if (!harness::fileExists(harness::builtProgram(program)))
            GTEST_SKIP() << program << " is not built";

    harness::TempDir dir;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(harness::sourcePath("examples"))) {
        const std::string name = e.path().filename().string();
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || name == "MT_.BAT" || ext == ".bak" || ext == ".org") continue;
        fs::copy_file(e.path(), dir.file(name));
        // lab.sh refreshes the build folder's MENTAK.CFG only from a newer one.
        fs::last_write_time(dir.file(name), fs::last_write_time(e.path()));
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    names.insert(names.begin(), {"./", "../"});
    const size_t kikan = std::find(names.begin(), names.end(), "KIKAN.DAT") - names.begin();
    const size_t ref = std::find(names.begin(), names.end(), "REF.DAT") - names.begin();
    ASSERT_LT(kikan, ref);
    ASSERT_LT(ref, std::min<size_t>(names.size(), 30));
    const std::string kikanBefore = harness::readFile(dir.file("KIKAN.DAT"));
    ASSERT_EQ(std::string::npos, kikanBefore.find("1.2500")) << "the value typed is new";

    LabSession lab(dir.path());
    ASSERT_TRUE(lab.waitFor("ﾌｧｲﾙｾﾚｸﾀｰ MENTAK.EXE ver1.1")) << lab.pane();
    // Three names a row from row 5.
    EXPECT_TRUE(lab.rowShows(5 + static_cast<int>(kikan / 3), "KIKAN.DAT")) << lab.pane();
    EXPECT_TRUE(lab.rowShows(5 + static_cast<int>(ref / 3), "REF.DAT")) << lab.pane();

    EXPECT_TRUE(lab.waitUntil([&] { return lab.reversed() == "./"; }))
        << "the cursor starts on the first entry: " << lab.reversed();
    ASSERT_TRUE(lab.moveCursorTo("KIKAN.DAT", kikan)) << lab.reversed();
    lab.keys("Enter");
    ASSERT_TRUE(lab.waitFor("ploxen KIKAN.DAT")) << lab.pane();
    EXPECT_TRUE(lab.rowShows(17, "ｺﾏﾝﾄﾞﾗｲﾝﾊﾟﾗﾒｰﾀをつけ加えました")) << lab.pane();
    ASSERT_TRUE(lab.moveCursorTo("REF.DAT", ref - kikan)) << lab.reversed();
    lab.keys("Enter");
    ASSERT_TRUE(lab.waitFor("ploxen KIKAN.DAT REF.DAT")) << lab.pane();
    EXPECT_EQ("  ploxen KIKAN.DAT REF.DAT", lab.row(19));

    // Go: mentak writes the batch file, the loop runs it, ploxen shows its main menu.
    lab.keys("Space");
    ASSERT_TRUE(lab.waitFor("メインメニュ－")) << lab.pane();
    EXPECT_EQ("ploxen KIKAN.DAT REF.DAT\n", harness::readFile(dir.file("MT_.BAT")));
    EXPECT_TRUE(lab.waitUntil([&] {
        return lab.row(2) == "          実験データ グラフ化ツール『 ＰＬＯＸＥNver 2.30 』";
    })) << lab.row(2);
    EXPECT_TRUE(lab.waitUntil([&] { return hasBraille(lab.pane()); })) << "the title picture\n"
                                                                       << lab.pane();

    lab.keys("Enter");
    ASSERT_TRUE(lab.waitFor("数式選択&設定")) << lab.pane();
    EXPECT_TRUE(lab.rowShows(1, "【ﾌｧｲﾙ:KIKAN.DAT】")) << lab.pane();
    EXPECT_TRUE(lab.rowShows(24, "＜数式選択:[ﾘﾀ-ﾝ] メニューに戻る:[ESC]＞")) << lab.pane();
    EXPECT_TRUE(lab.waitUntil([&] { return hasBraille(lab.row(10)); })) << "the grid\n"
                                                                        << lab.pane();

    lab.keys("Enter");
    ASSERT_TRUE(lab.waitFor("....ａ [#.###]->")) << lab.pane();
    lab.keys("?");
    ASSERT_TRUE(lab.waitFor("[#.###]-> ?")) << lab.pane();
    lab.keys("Enter");
    ASSERT_TRUE(lab.waitFor("非消去")) << lab.pane();
    double sxy = 0, sxx = 0;
    for (const std::string& l : lines(kikanBefore)) {
        const size_t comma = l.find(',');
        if (l.empty() || l[0] == '*' || comma == std::string::npos) continue;
        const double x = std::strtod(l.c_str(), nullptr);
        const double y = std::strtod(l.c_str() + comma + 1, nullptr);
        sxy += x * y;
        sxx += x * x;
    }
    char a[32];
    std::snprintf(a, sizeof a, "%.3f", sxy / sxx);
    EXPECT_TRUE(lab.rowShows(4, a)) << "the fitted a " << a << "\n" << lab.pane();

    lab.keys("Escape");
    ASSERT_TRUE(lab.waitGone("非消去")) << lab.pane();
    EXPECT_TRUE(lab.waitFor("数式選択&設定")) << lab.pane();
    EXPECT_TRUE(lab.waitUntil([&] { return lab.row(4).find(a) == std::string::npos; }))
        << "the labels are gone\n"
        << lab.pane();
    lab.keys("Escape");
    ASSERT_TRUE(lab.waitFor("メインメニュ－")) << lab.pane();

    // The data list: the third pair's y becomes 1.25.
    lab.keys("2 Enter");
    ASSERT_TRUE(lab.waitFor("データ編集メニュー")) << lab.pane();
    EXPECT_TRUE(lab.rowShows(2, "【ﾌｧｲﾙ:KIKAN.DAT】")) << lab.pane();
    lab.keys("Right Right Down 1 . 2 5 Enter");
    ASSERT_TRUE(lab.waitFor("1.2500")) << lab.pane();
    lab.keys("Escape");
    ASSERT_TRUE(lab.waitFor("メインメニュ－")) << lab.pane();

    // The data save: the main file, its confirmation, the list without the mark.
    lab.keys("3 Enter");
    ASSERT_TRUE(lab.waitFor("<-保存が必要")) << lab.pane();
    EXPECT_TRUE(lab.rowShows(5, "主ﾃﾞｰﾀ  -> KIKAN.DAT      <-保存が必要")) << lab.pane();
    lab.keys("Enter");
    ASSERT_TRUE(lab.waitFor("データをファイルに保存しました  filename->KIKAN.DAT")) << lab.pane();
    lab.keys("Enter");
    ASSERT_TRUE(lab.waitFor("ﾃﾞｰﾀﾌｧｲﾙ保存")) << lab.pane();
    EXPECT_TRUE(lab.waitGone("<-保存が必要")) << lab.pane();
    lab.keys("Escape");
    ASSERT_TRUE(lab.waitFor("メインメニュ－")) << lab.pane();

    // The last item: ploxen ends, the loop shows mentak again with the backup.
    lab.keys("7 Enter");
    ASSERT_TRUE(lab.waitFor("ﾌｧｲﾙｾﾚｸﾀｰ MENTAK.EXE ver1.1")) << lab.pane();
    EXPECT_TRUE(lab.waitFor("KIKAN.bak")) << lab.pane();
    EXPECT_TRUE(lab.waitFor("MT_.BAT")) << lab.pane();
    EXPECT_EQ(kikanBefore, harness::readFile(dir.file("KIKAN.bak")));
    // One line differs: the third pair's, its y now the value typed.
    const std::vector<std::string> before = lines(kikanBefore);
    const std::vector<std::string> after = lines(harness::readFile(dir.file("KIKAN.DAT")));
    ASSERT_EQ(before.size(), after.size());
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) continue;
        ++changed;
        EXPECT_EQ(before[i].substr(0, before[i].find(',')), after[i].substr(0, after[i].find(',')));
        EXPECT_EQ(",   1.2500", after[i].substr(after[i].find(','))) << after[i];
    }
    EXPECT_EQ(1, changed);
    lab.keys("Escape");
    EXPECT_EQ(lab.waitExit(), 0) << lab.pane();
}

}  // namespace
