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
#include <thread>
#include <vector>

#include "Harness.h"

namespace {

namespace fs = std::filesystem;

using harness::shell;
using harness::shellQuoted;
bool haveTmux() { return harness::haveCommand("tmux"); }

// A tmux server of our own (its own socket, no configuration) running the lab
// loop in an 80 x 25 window, as a terminal without a display server has it.
class LabSession {
  public:
    explicit LabSession(const std::string& folder) {
        socket_ = "ploxen-road-" + std::to_string(getpid());
        const std::string script = folder + "/.road.sh";
        harness::writeFile(script, "cd " + shellQuoted(folder) +
                                       " || exit 1\n"
                                       "env -u DISPLAY -u WAYLAND_DISPLAY -u PLOXEN_DISPLAY "
                                       "-u MENTAK_DISPLAY sh ./lab.sh " +
                                       shellQuoted(BUILD_DIR) +
                                       "\necho \"lab status $?\"\nsleep 60\n");
        tmux("new-session -d -s road -x 80 -y 25 " + shellQuoted("sh " + shellQuoted(script)));
    }
    ~LabSession() { tmux("kill-server"); }

    std::string tmux(const std::string& arguments) const {
        return shell("tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>&1");
    }
    void keys(const std::string& names) const { tmux("send-keys -t road " + names); }
    std::string pane() const { return tmux("capture-pane -p -t road"); }
    // The text shown in reverse video (mentak's cursor), read from the pane's escapes.
    std::string reversed() const {
        const std::string text = tmux("capture-pane -p -e -t road");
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
    template <typename Condition>
    bool waitUntil(Condition condition, int ms = 5000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Line `row` of the pane (from 1), blanks at its end removed.
    std::string row(int row) const {
        const std::string text = pane();
        size_t start = 0;
        for (int r = 1; r < row && start != std::string::npos; ++r) {
            start = text.find('\n', start);
            if (start != std::string::npos) ++start;
        }
        if (start == std::string::npos) return {};
        std::string line = text.substr(start, text.find('\n', start) - start);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line;
    }
    // Waits until the pane shows the text (or, with present false, no longer shows it).
    bool waitFor(const std::string& text, bool present = true) const {
        return waitUntil([&] { return (pane().find(text) != std::string::npos) == present; });
    }

  private:
    std::string socket_;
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
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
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
    EXPECT_NE(std::string::npos, lab.row(5 + static_cast<int>(kikan / 3)).find("KIKAN.DAT"))
        << lab.pane();
    EXPECT_NE(std::string::npos, lab.row(5 + static_cast<int>(ref / 3)).find("REF.DAT"))
        << lab.pane();

    EXPECT_EQ("./", lab.reversed()) << "the cursor starts on the first entry";
    ASSERT_TRUE(lab.moveCursorTo("KIKAN.DAT", kikan)) << lab.reversed();
    lab.keys("Enter");
    ASSERT_TRUE(lab.waitFor("ploxen KIKAN.DAT")) << lab.pane();
    EXPECT_NE(std::string::npos, lab.row(17).find("ｺﾏﾝﾄﾞﾗｲﾝﾊﾟﾗﾒｰﾀをつけ加えました"));
    ASSERT_TRUE(lab.moveCursorTo("REF.DAT", ref - kikan)) << lab.reversed();
    lab.keys("Enter");
    ASSERT_TRUE(lab.waitFor("ploxen KIKAN.DAT REF.DAT")) << lab.pane();
    EXPECT_EQ("  ploxen KIKAN.DAT REF.DAT", lab.row(19));

    // Go: mentak writes the batch file, the loop runs it, ploxen shows its main menu.
    lab.keys("Space");
    ASSERT_TRUE(lab.waitFor("メインメニュ－")) << lab.pane();
    EXPECT_EQ("ploxen KIKAN.DAT REF.DAT\n", harness::readFile(dir.file("MT_.BAT")));
    EXPECT_EQ("          実験データ グラフ化ツール『 ＰＬＯＸＥNver 2.30 』", lab.row(2));
    EXPECT_TRUE(hasBraille(lab.pane())) << "the title picture\n" << lab.pane();

    lab.keys("Enter");
    ASSERT_TRUE(lab.waitFor("数式選択&設定")) << lab.pane();
    EXPECT_NE(std::string::npos, lab.row(1).find("【ﾌｧｲﾙ:KIKAN.DAT】")) << lab.pane();
    EXPECT_NE(std::string::npos, lab.row(24).find("＜数式選択:[ﾘﾀ-ﾝ] メニューに戻る:[ESC]＞"));
    EXPECT_TRUE(hasBraille(lab.row(10))) << "the grid\n" << lab.pane();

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
    EXPECT_NE(std::string::npos, lab.row(4).find(a)) << "the fitted a " << a << "\n" << lab.pane();

    lab.keys("Escape");
    ASSERT_TRUE(lab.waitFor("非消去", false)) << lab.pane();
    EXPECT_TRUE(lab.waitFor("数式選択&設定")) << lab.pane();
    EXPECT_EQ(std::string::npos, lab.row(4).find(a)) << "the labels are gone\n" << lab.pane();
    lab.keys("Escape");
    ASSERT_TRUE(lab.waitFor("メインメニュ－")) << lab.pane();

    // The data list: the third pair's y becomes 1.25.
    lab.keys("2 Enter");
    ASSERT_TRUE(lab.waitFor("データ編集メニュー")) << lab.pane();
    EXPECT_NE(std::string::npos, lab.row(2).find("【ﾌｧｲﾙ:KIKAN.DAT】"));
    lab.keys("Right Right Down 1 . 2 5 Enter");
    ASSERT_TRUE(lab.waitFor("1.2500")) << lab.pane();
    lab.keys("Escape");
    ASSERT_TRUE(lab.waitFor("メインメニュ－")) << lab.pane();

    // The data save: the main file, its confirmation, the list without the mark.
    lab.keys("3 Enter");
    ASSERT_TRUE(lab.waitFor("<-保存が必要")) << lab.pane();
    EXPECT_NE(std::string::npos, lab.row(5).find("主ﾃﾞｰﾀ  -> KIKAN.DAT      <-保存が必要"));
    lab.keys("Enter");
    ASSERT_TRUE(lab.waitFor("データをファイルに保存しました  filename->KIKAN.DAT")) << lab.pane();
    lab.keys("Enter");
    ASSERT_TRUE(lab.waitFor("ﾃﾞｰﾀﾌｧｲﾙ保存")) << lab.pane();
    EXPECT_EQ(std::string::npos, lab.pane().find("<-保存が必要")) << lab.pane();
    lab.keys("Escape");
    ASSERT_TRUE(lab.waitFor("メインメニュ－")) << lab.pane();

    // The last item: ploxen ends, the loop shows mentak again with the backup.
    lab.keys("7 Enter");
    ASSERT_TRUE(lab.waitFor("ﾌｧｲﾙｾﾚｸﾀｰ MENTAK.EXE ver1.1")) << lab.pane();
    EXPECT_TRUE(lab.waitFor("KIKAN.bak")) << lab.pane();
    EXPECT_NE(std::string::npos, lab.pane().find("MT_.BAT")) << lab.pane();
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
    EXPECT_TRUE(lab.waitFor("lab status 0")) << lab.pane();
}

}  // namespace
