// Both programs in the terminal sizes users have: 80 x 24, the default of
// xterm, GNOME Terminal and Konsole, where one of the 25 rows is out of sight
// at a time, and 70 x 20, where nothing fits and the programs can still be
// ended, or say how to save first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "Tmux.h"

namespace {

namespace fs = std::filesystem;

// A copy of the examples to work on; the names as mentak lists them.
class Lab {
  public:
    Lab() {
        for (const auto& e : fs::directory_iterator(harness::sourcePath("examples"))) {
            const std::string name = e.path().filename().string();
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || name == "MT_.BAT" || ext == ".bak" || ext == ".org")
                continue;
            fs::copy_file(e.path(), dir_.file(name));
            names_.push_back(name);
        }
        std::sort(names_.begin(), names_.end());
        names_.insert(names_.begin(), {"./", "../"});
    }
    std::string path() const { return dir_.path(); }
    std::string file(const std::string& name) const { return dir_.file(name); }
    size_t index(const std::string& name) const {
        return std::find(names_.begin(), names_.end(), name) - names_.begin();
    }

  private:
    harness::TempDir dir_;
    std::vector<std::string> names_;
};

std::unique_ptr<tmux::Pane> run(const Lab& lab, const std::string& program,
                                const std::vector<std::string>& args, int columns, int rows) {
    std::vector<std::string> argv{harness::builtProgram(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::map<std::string, std::string> env{{"DISPLAY", ""},
                                                 {"WAYLAND_DISPLAY", ""},
                                                 {"LC_ALL", "C.UTF-8"},
                                                 {"PLOXEN_DISPLAY", "terminal"},
                                                 {"MENTAK_DISPLAY", "terminal"}};
    return std::make_unique<tmux::Pane>(tmux::execLine(argv, env, lab.path()), columns, rows);
}

// The pane's text as one line: the message is broken over the rows there are.
std::string flowed(const tmux::Pane& pane) {
    std::string all;
    for (const std::string& line : pane.lines()) all += line + " ";
    for (size_t at; (at = all.find("  ")) != std::string::npos;) all.erase(at, 1);
    return all;
}

bool showsFlowed(const tmux::Pane& pane, const std::string& text) {
    return pane.waitUntil([&] { return flowed(pane).find(text) != std::string::npos; });
}

bool rowShows(const tmux::Pane& pane, int row, const std::string& text) {
    return pane.waitUntil([&] { return pane.row(row).find(text) != std::string::npos; });
}

// The text in reverse video (mentak's cursor), from the pane's escapes.
std::string reversed(const tmux::Pane& pane) {
    const std::string text = pane.styled();
    size_t at = text.find("\x1b[7m");
    if (at == std::string::npos) return {};
    at += 4;
    while (text.compare(at, 2, "\x1b[") == 0) at = text.find('m', at) + 1;
    return text.substr(at, text.find('\x1b', at) - at);
}

// In the data editor: one value becomes 1.25, then back to the main menu.
void editOneValue(tmux::Pane& pane) {
    pane.keys("Right Right Down 1 . 2 5 Enter");
    ASSERT_TRUE(pane.waitFor("1.2500")) << pane.text();
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitFor("メインメニュ－")) << pane.text();
}

// The data saved from the main menu, its mark gone, and the program ended.
void saveFromTheMenuAndEnd(tmux::Pane& pane) {
    pane.keys("3 Enter");
    ASSERT_TRUE(pane.waitFor("<-保存が必要")) << pane.text();
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitFor("データをファイルに保存しました")) << pane.text();
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitGone("<-保存が必要")) << pane.text();
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitFor("メインメニュ－")) << pane.text();
    pane.keys("7 Enter");
    EXPECT_EQ(pane.waitExit(), 0) << pane.text();
}

class TerminalSizes : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmux::available()) GTEST_SKIP() << "tmux is not installed";
        for (const char* program : {"mentak", "ploxen"})
            if (!harness::fileExists(harness::builtProgram(program)))
                GTEST_SKIP() << program << " is not built";
    }
};

// ploxen at 80 x 24: the graph screen with its bottom rows (the formula
// menu's hint, the coefficient prompt, the fitted graph's hint), the data
// editor and a save, as at 80 x 25.
TEST_F(TerminalSizes, PloxenWorksInEightyByTwentyFour) {
    Lab lab;
    auto pane = run(lab, "ploxen", {"KIKAN.DAT"}, 80, 24);
    ASSERT_TRUE(pane->waitFor("メインメニュ－")) << pane->text();
    pane->keys("Enter");
    ASSERT_TRUE(pane->waitFor("数式選択&設定")) << pane->text();
    EXPECT_TRUE(rowShows(*pane, 1, "【ﾌｧｲﾙ:KIKAN.DAT】")) << pane->text();
    EXPECT_TRUE(rowShows(*pane, 24, "＜数式選択:[ﾘﾀ-ﾝ] メニューに戻る:[ESC]＞")) << pane->text();
    pane->keys("Enter");
    ASSERT_TRUE(rowShows(*pane, 24, "....ａ [#.###]->")) << pane->text();
    pane->keys("? Enter");
    EXPECT_TRUE(rowShows(*pane, 24, "非消去")) << pane->text();
    pane->keys("Escape");
    ASSERT_TRUE(pane->waitGone("非消去")) << pane->text();
    pane->keys("Escape");
    ASSERT_TRUE(pane->waitFor("メインメニュ－")) << pane->text();

    pane->keys("2 Enter");
    ASSERT_TRUE(pane->waitFor("データ編集メニュー")) << pane->text();
    EXPECT_TRUE(pane->waitFor("＜データ数の変更:[TAB]  メニューに戻る:[ESC]＞")) << pane->text();
    ASSERT_NO_FATAL_FAILURE(editOneValue(*pane));
    ASSERT_NO_FATAL_FAILURE(saveFromTheMenuAndEnd(*pane));
    EXPECT_EQ(pane->terminalModes(), "isig icanon echo");
    EXPECT_NE(harness::readFile(lab.file("KIKAN.DAT")).find(",   1.2500"), std::string::npos);
}

// mentak at 80 x 24: the list, the message row, the command line at the
// bottom of the list, and go; the row of dots out of sight below is marked.
TEST_F(TerminalSizes, MentakWorksInEightyByTwentyFour) {
    Lab lab;
    auto pane = run(lab, "mentak", {}, 80, 24);
    ASSERT_TRUE(pane->waitFor("ﾌｧｲﾙｾﾚｸﾀｰ MENTAK.EXE ver1.1")) << pane->text();
    EXPECT_TRUE(pane->waitUntil([&] { return pane->row(24).find("▼") != std::string::npos; }))
        << pane->text();
    ASSERT_TRUE(pane->waitUntil([&] { return reversed(*pane) == "./"; })) << reversed(*pane);
    for (size_t i = 0; i < lab.index("KIKAN.DAT"); ++i) {
        const std::string before = reversed(*pane);
        pane->keys("Right");
        ASSERT_TRUE(pane->waitUntil([&] { return reversed(*pane) != before; }));
    }
    ASSERT_EQ(reversed(*pane), "KIKAN.DAT");
    pane->keys("Enter");
    EXPECT_TRUE(rowShows(*pane, 17, "ｺﾏﾝﾄﾞﾗｲﾝﾊﾟﾗﾒｰﾀをつけ加えました")) << pane->text();
    EXPECT_TRUE(rowShows(*pane, 19, "  ploxen KIKAN.DAT")) << pane->text();
    pane->keys("Space");
    EXPECT_EQ(pane->waitExit(), 0) << pane->text();
    EXPECT_EQ(pane->terminalModes(), "isig icanon echo");
    EXPECT_EQ(harness::readFile(lab.file("MT_.BAT")), "ploxen KIKAN.DAT\n");
}

// At 70 x 20 nothing fits: Esc, q and Ctrl-C end either program at once
// (mentak as its ESC does, writing nothing), the terminal given back.
TEST_F(TerminalSizes, TooSmallEndsAtOnceWhenNothingIsUnsaved) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
        int status;
    };
    const Case programs[] = {{"ploxen", {"KIKAN.DAT"}, 0}, {"mentak", {}, 1}};
    for (const Case& c : programs) {
        for (const char* key : {"Escape", "q", "C-c"}) {
            SCOPED_TRACE(std::string(c.program) + " " + key);
            Lab lab;
            const std::string before = harness::readFile(lab.file("KIKAN.DAT"));
            auto pane = run(lab, c.program, c.args, 70, 20);
            ASSERT_TRUE(showsFlowed(*pane, "terminal too small: need 80 x 24, have 70 x 20."))
                << pane->text();
            EXPECT_TRUE(showsFlowed(*pane, "press Esc, q or Ctrl-C to end.")) << pane->text();
            pane->keys(key);
            EXPECT_EQ(pane->waitExit(), c.status) << pane->text();
            EXPECT_EQ(pane->terminalModes(), "isig icanon echo");
            EXPECT_FALSE(harness::fileExists(lab.file("MT_.BAT")));
            EXPECT_EQ(harness::readFile(lab.file("KIKAN.DAT")), before);
        }
    }
}

// With an edit not saved, each of the three keys leaves ploxen running and
// says how to save; enlarged again, the save works and nothing is lost.
TEST_F(TerminalSizes, TooSmallWithUnsavedEditsSaysHowToSave) {
    Lab lab;
    auto pane = run(lab, "ploxen", {"KIKAN.DAT"}, 80, 25);
    ASSERT_TRUE(pane->waitFor("メインメニュ－")) << pane->text();
    pane->keys("2 Enter");
    ASSERT_TRUE(pane->waitFor("データ編集メニュー")) << pane->text();
    ASSERT_NO_FATAL_FAILURE(editOneValue(*pane));

    const std::string refused =
        "Not ended: there are unsaved changes. Enlarge the terminal to at least 80 x 24, then "
        "save them from the menu.";
    for (const char* key : {"Escape", "q", "C-c"}) {
        SCOPED_TRACE(key);
        pane->resize(70, 20);
        ASSERT_TRUE(showsFlowed(*pane, "terminal too small")) << pane->text();
        EXPECT_EQ(flowed(*pane).find("unsaved"), std::string::npos) << pane->text();
        pane->keys(key);
        EXPECT_TRUE(showsFlowed(*pane, refused)) << pane->text();
        // Large enough again, the program's own notice of the refused close
        // names what is unsaved until a key, which does nothing else.
        pane->resize(80, 24);
        ASSERT_TRUE(pane->waitFor("未保存の変更があるため閉じられません")) << pane->text();
        pane->keys("Space");
        ASSERT_TRUE(pane->waitGone("未保存の変更があるため閉じられません")) << pane->text();
        ASSERT_TRUE(pane->waitFor("メインメニュ－")) << pane->text();
        EXPECT_FALSE(harness::fileExists(lab.file("KIKAN.bak"))) << "nothing saved unasked";
    }
    ASSERT_NO_FATAL_FAILURE(saveFromTheMenuAndEnd(*pane));
    EXPECT_NE(harness::readFile(lab.file("KIKAN.DAT")).find(",   1.2500"), std::string::npos);
    EXPECT_TRUE(harness::fileExists(lab.file("KIKAN.bak")));
}

}  // namespace
