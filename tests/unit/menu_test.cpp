// The menu engine and the six menus: where each window stands, what it shows,
// which keys move the bar and which end it.
#include "screen/Menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Harness.h"
#include "graph/GraphMenus.h"
#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"
#include "platform/machine/private/Headless.h"
#include "screen/TextScreen.h"
#include "shell/MenuTable.h"

using namespace ploxen;

namespace {

// The key script, the snapshot folder and the text memory belong to the process, not to the
// fixture, so SetUp gives each test a blank screen and a snapshot folder of its own.
class MenuTest : public ::testing::Test {
  protected:
    TextScreen screen;

    void SetUp() override {
        platform::machine().text.clear();
        InitScreen(screen);
        SetCursorMode(screen, CursorMode::Hidden);
        platform::setSnapshotFolder(snaps_.path());
    }
    void TearDown() override { platform::setSnapshotFolder(""); }

    // Runs the menu with the keys and gives the screen as it was at {SNAP:open}.
    harness::Snapshot RunAndSnap(const MenuDef& menu, int16_t& selection, int x, int y,
                                 const std::string& keys, int& code) {
        // RunMenu returns only when a key ends it, so the script is set first and keys must end
        // with such a key. The snapshot stands before them and so shows the bar where selection
        // put it.
        platform::setKeyScript("{SNAP:open}" + keys);
        code = RunMenu(screen, menu, selection, x, y);
        return harness::readSnapshot(snaps_.path(), "open");
    }

    harness::TempDir snaps_;
};

// A menu's look written out apart from its MenuDef. Columns and rows count from 1, and the texts
// are UTF-8, while the menu's own are CP932.
struct MenuLook {
    const char* name;
    const MenuDef* menu;
    int x, y;           // where the program places it
    int right, bottom;  // the window's far corner
    // The title is centred on the window, rounded down: the formula menu is 22 columns wide and
    // its title 13, so it starts 4 columns in, at 55 + 4 = 59.
    int titleColumn;
    const char* title;
    std::vector<const char*> items;
};

const std::vector<MenuLook> kMenus = {
    {"main",
     &MainMenu,
     16,
     5,
     39,
     13,
     21,
     "メインメニュ－",
     {" グラフ  *ｼﾐｭﾚ-ｼｮﾝ* ", " データ  一覧＆編集 ", " データ  保　　　存 ",
      " 設　定　変　　　更 ", " 設　定　保　　　存 ", " データ  ﾌｧｲﾙの変更 ",
      " 終　了  (MSDOS へ) "}},
    {"formula",
     &FormulaMenu,
     55,
     3,
     76,
     13,
     59,
     "数式選択&設定",
     {"ｙ＝ａ × ｘ      ", "ｙ＝ａ ÷ ｘ      ", "ｙ＝ａ × ｘ ＋ ｂ", "ｙ＝ａ × ｘ2     ",
      "------------------", "《ﾃﾞｰﾀﾌｧｲﾙの変更》", "《表示ﾓｰﾄﾞの変更》", "《主な設定の変更》",
      "《ﾃﾞｰﾀ表示window》"}},
    {"settings change",
     &SettingsChangeMenu,
     55,
     3,
     76,
     11,
     60,
     "設定変更ﾒﾆｭｰ",
     {"《タイトルの変更》", "------------------", "《Ｘ軸ﾀｲﾄﾙの変更》", "《Ｘの最大値変更》",
      "------------------", "《Ｙ軸ﾀｲﾄﾙの変更》", "《Ｙの最大値変更》"}},
    {"mode and data",
     &ModeDataMenu,
     55,
     3,
     76,
     6,
     57,
     "モード＆データ変更",
     {"《ﾃﾞｰﾀﾌｧｲﾙの変更》", "《表示ﾓｰﾄﾞの変更》"}},
    {"data save",
     &DataSaveMenu,
     55,
     3,
     78,
     9,
     61,
     "ﾃﾞｰﾀﾌｧｲﾙ保存",
     {"《現在の主ﾌｧｲﾙのみ》", "《編集したもの全部》", "《すべてのﾃﾞｰﾀﾌｧｲﾙ》", "《主ﾌｧｲﾙの変更  》",
      "《保存処理の中止  》"}},
    {"settings save",
     &SettingsSaveMenu,
     55,
     3,
     78,
     9,
     61,
     "設定ﾌｧｲﾙ保存",
     {"《現在の主ﾌｧｲﾙのみ》", "《編集したもの全部》", "《すべての設定ﾌｧｲﾙ》", "《主ﾌｧｲﾙの変更  》",
      "《保存処理の中止  》"}},
};

TEST_F(MenuTest, EveryMenuStandsWhereItsTablePutsIt) {
    for (const MenuLook& look : kMenus) {
        SCOPED_TRACE(look.name);
        int16_t selection = 0;
        int code = 0;
        const harness::Snapshot s =
            RunAndSnap(*look.menu, selection, look.x, look.y, "{ESC}", code);
        ASSERT_TRUE(s.ok);
        const int n = static_cast<int>(look.items.size());
        // One row an item and one for each edge of the frame: the main menu ends at 5 + 7 + 1 =
        // 13. This checks the table above before its rows are used.
        ASSERT_EQ(look.bottom, look.y + n + 1);

        // Rounded red frame with the white title on its top line.
        EXPECT_EQ(s.columnOf(look.y, "╭"), look.x) << s.screen();
        EXPECT_EQ(s.columnOf(look.y, "╮"), look.right);
        EXPECT_EQ(s.columnOf(look.bottom, "╰"), look.x);
        EXPECT_EQ(s.columnOf(look.bottom, "╯"), look.right);
        EXPECT_EQ(s.columnOf(look.y, look.title), look.titleColumn);
        EXPECT_EQ(s.attrAt(look.titleColumn, look.y), 7);
        EXPECT_EQ(s.attrAt(look.x + 1, look.y), 2);
        EXPECT_EQ(s.attrAt(look.x, look.y), 2);
        EXPECT_EQ(s.attrAt(look.right, look.bottom), 2);

        // The widest text sets the bar: it reaches the column before the frame.
        const int barRight = look.right - 1;
        for (int i = 1; i <= n; ++i) {
            const int row = look.y + i;
            // Inwards from the frame come one column of bar, the text and one more column of bar:
            // in the main menu the frame is at 16 and 39, the bar at 17 to 38 and the text at 18
            // to 37.
            EXPECT_EQ(s.columnOf(row, look.items[i - 1]), look.x + 2) << "item " << i;
            EXPECT_EQ(s.columnOf(row, "│"), look.x) << "item " << i;
            EXPECT_EQ(s.attrAt(look.x, row), 2);
            EXPECT_EQ(s.attrAt(look.right, row), 2);
            const int expected = i == 1 ? 0x26 : 7;
            EXPECT_EQ(s.attrAt(look.x + 1, row), expected) << "item " << i;
            EXPECT_EQ(s.attrAt(barRight, row), expected) << "item " << i;
        }
        EXPECT_EQ(s.cursorMode, 0) << "the bar hides the cursor";
        EXPECT_EQ(code, 0x1B);
    }
}

TEST_F(MenuTest, TextsAreTheirWidthInBytes) {
    // A glyph that CP932 would give in another width moves every column after it.
    for (const MenuLook& look : kMenus) {
        size_t widest = std::strlen(look.menu->items[0].text);
        for (int i = 1; look.menu->items[i].text != nullptr; ++i) {
            EXPECT_EQ(std::string(look.menu->items[i].text),
                      platform::utf8ToCp932(look.items[i - 1]))
                << look.name << " item " << i;
            widest = std::max(widest, std::strlen(look.menu->items[i].text));
        }
        EXPECT_EQ(std::string(look.menu->items[0].text), platform::utf8ToCp932(look.title));
        // In CP932 a half-width character is one byte and one column, a full-width one two of
        // each, so strlen gives columns. Taking off two columns of frame and two of bar leaves 39
        // - 16 - 3 = 20 in the main menu.
        EXPECT_EQ(static_cast<int>(widest), look.right - look.x - 3) << look.name;
    }
}

// start goes in as the identifier of an item; selection is the one under the bar when the key came
// that ended the menu, and code is what RunMenu returns for that key.
struct KeyCase {
    const char* what;
    const MenuDef* menu;
    int16_t start;
    const char* keys;
    int code;
    int16_t selection;
};

// Identifiers are not positions: the third item of DataSaveMenu is 43, so "3{ESC}" moves the bar
// there, goes on waiting and then reports 0x1B with 43. An arrow and the Ctrl key of the same
// code, such as left and Ctrl-S, both end as 0x13. An item's identifier is given back on ESC too,
// so callers must go by the code.
const KeyCase kKeyCases[] = {
    {"ESC on the first item", &MainMenu, 0, "{ESC}", 0x1B, 1},
    {"ESC reports the item under the bar", &MainMenu, 0, "{DOWN}{DOWN}{ESC}", 0x1B, 3},
    {"Return chooses", &MainMenu, 0, "{DOWN}{RET}", 0x0D, 2},
    {"up from item 1 goes to the last", &MainMenu, 0, "{UP}{RET}", 0x0D, 7},
    {"down from the last goes to item 1", &DataSaveMenu, 45, "{DOWN}{RET}", 0x0D, 41},
    {"starts on the item with the identifier", &DataSaveMenu, 44, "{RET}", 0x0D, 44},
    {"unknown identifier starts on item 1", &DataSaveMenu, 99, "{RET}", 0x0D, 41},
    {"digit moves and keeps waiting", &DataSaveMenu, 0, "3{ESC}", 0x1B, 43},
    {"digit beyond the items does nothing", &DataSaveMenu, 0, "6{ESC}", 0x1B, 41},
    {"digit 0 does nothing", &DataSaveMenu, 42, "0{ESC}", 0x1B, 42},
    {"digit 9 in the nine-item menu", &FormulaMenu, 0, "9{RET}", 0x0D, 39},
    {"separator is an ordinary item", &FormulaMenu, 0, "5{RET}", 0x0D, 35},
    {"other keys are ignored", &MainMenu, 0, "x{TAB}{BS}{INS}{DEL}{COPY}{ESC}", 0x1B, 1},
    {"space", &MainMenu, 4, "{SPC}", 0x20, 4},
    {"HOME/CLR gives space", &MainMenu, 4, "{HOME}", 0x20, 4},
    {"ROLL UP", &ModeDataMenu, 22, "{ROLLUP}", 0x12, 22},
    {"Ctrl-R like ROLL UP", &ModeDataMenu, 0, "{^R}", 0x12, 21},
    {"ROLL DOWN", &ModeDataMenu, 0, "{ROLLDOWN}", 0x03, 21},
    {"Ctrl-C like ROLL DOWN", &ModeDataMenu, 0, "{^C}", 0x03, 21},
    {"left", &DataSaveMenu, 0, "{LEFT}", 0x13, 41},
    {"Ctrl-S like left", &DataSaveMenu, 0, "{^S}", 0x13, 41},
    {"right", &DataSaveMenu, 43, "{RIGHT}", 0x04, 43},
    {"Ctrl-D like right", &DataSaveMenu, 0, "{^D}", 0x04, 41},
    {"HELP", &SettingsChangeMenu, 0, "{HELP}", 0x11, 51},
    {"Ctrl-Q like HELP", &SettingsChangeMenu, 0, "{^Q}", 0x11, 51},
};

TEST_F(MenuTest, KeysMoveOrStopTheBar) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.what);
        platform::setKeyScript(c.keys);
        int16_t selection = c.start;
        EXPECT_EQ(RunMenu(screen, *c.menu, selection, 55, 3), c.code);
        EXPECT_EQ(selection, c.selection);
        // Whichever key ends the menu, it must leave the edit keys as the caller had them, here
        // not redefined.
        EXPECT_FALSE(EditKeysRedefined(screen));
    }
}

TEST_F(MenuTest, ScreenAttributeAndCursorComeBack) {
    // Full-width text on every row, cut by both edges of the main menu's window.
    std::string line;
    // Forty full-width characters fill the 80 columns, each beginning in an odd one. The window
    // covers 16 to 39, so it cuts the pairs at 15-16 and 39-40.
    for (int i = 0; i < 40; ++i) line += platform::utf8ToCp932("あ");
    SetAttr(screen, 5);
    for (int r = 1; r <= 25; ++r) {
        Locate(screen, 1, r);
        PutText(screen, line.c_str());
    }
    // Neither this attribute nor the blinking cursor is what the menu uses for itself, so a missed
    // restore shows.
    SetAttr(screen, 0x45);
    SetCursorMode(screen, CursorMode::Blinking);
    const platform::TextMemory before = platform::machine().text;

    int16_t selection = 3;
    int code = 0;
    const harness::Snapshot s = RunAndSnap(MainMenu, selection, 16, 5, "{DOWN}{RET}", code);
    ASSERT_TRUE(s.ok);
    // The halves cut by the window are blanked while it is open.
    EXPECT_EQ(s.text[5].substr(0, 3 * 7 + 1 + 3), "あああああああ │") << s.screen();
    // The pair at 39-40 has its left half under the frame, so column 40 is blank and the next
    // whole character follows at 41.
    EXPECT_EQ(s.columnOf(6, "│ あ"), 39);
    EXPECT_EQ(code, 0x0D);
    EXPECT_EQ(selection, 4);

    for (int r = 0; r < platform::kRows; ++r)
        for (int c = 0; c < platform::kColumns; ++c)
            ASSERT_EQ(platform::machine().text.cell[r][c], before.cell[r][c])
                << "column " << c + 1 << " row " << r + 1;
    EXPECT_EQ(GetAttr(screen), 0x45);
    EXPECT_EQ(GetCursorMode(screen), CursorMode::Blinking);
}

TEST_F(MenuTest, MenuWithoutItemsDrawsNothing) {
    const MenuItem none[] = {{0, nullptr, nullptr}};
    const MenuItem titleOnly[] = {{1, "T", nullptr}, {0, nullptr, nullptr}};
    for (const MenuItem* items : {none, titleOnly}) {
        const platform::TextMemory before = platform::machine().text;
        // No key is scripted: the call must return -1 without waiting for one, and selection stays
        // as it was.
        platform::setKeyScript("");
        int16_t selection = 7;
        EXPECT_EQ(RunMenu(screen, MenuDef{items}, selection, 10, 10), -1);
        EXPECT_EQ(selection, 7);
        EXPECT_TRUE(platform::machine().text.cell[9][9] == before.cell[9][9]);
    }
}

TEST_F(MenuTest, SubmenuOpensBelowAndRight) {
    const MenuItem subItems[] = {{1, "SUB", nullptr},
                                 {71, "first", nullptr},
                                 {72, "second", nullptr},
                                 {0, nullptr, nullptr}};
    const MenuDef sub{subItems};
    const MenuItem outerItems[] = {
        {1, "OUTER", nullptr}, {61, "plain", nullptr}, {62, "more", &sub}, {0, nullptr, nullptr}};
    const MenuDef outer{outerItems};

    // ESC in the submenu goes back to the outer bar, which is still on its item.
    platform::setKeyScript("{DOWN}{RET}{SNAP:sub}{ESC}{SNAP:back}{ESC}");
    // The first ESC closes only the submenu and the second ends the outer menu, which then reports
    // its own item, 62.
    int16_t selection = 0;
    EXPECT_EQ(RunMenu(screen, outer, selection, 10, 4), 0x1B);
    EXPECT_EQ(selection, 62);
    const harness::Snapshot sub1 = harness::readSnapshot(snaps_.path(), "sub");
    ASSERT_TRUE(sub1.ok);
    // The bar of "more" is on row 4 + 2 = 6; the submenu's frame starts one row below it and three
    // columns right of the outer frame's 10.
    EXPECT_EQ(sub1.columnOf(7, "╭"), 13);
    EXPECT_EQ(sub1.columnOf(8, "first"), 15);
    const harness::Snapshot back = harness::readSnapshot(snaps_.path(), "back");
    EXPECT_EQ(back.columnOf(8, "first"), 0) << back.screen();
    EXPECT_EQ(back.attrAt(11, 6), 0x26);

    // A choice in the submenu ends both with Return and its identifier.
    platform::setKeyScript("2{RET}{DOWN}{RET}");
    // The 2 moves the bar to "more", Return opens the submenu, and its second item ends both
    // menus: 72 comes back, not 62.
    selection = 0;
    EXPECT_EQ(RunMenu(screen, outer, selection, 10, 4), 0x0D);
    EXPECT_EQ(selection, 72);
}

TEST_F(MenuTest, BarRowsFollowTheStep) {
    SetAttr(screen, 3);
    platform::setKeyScript("{DOWN}{SNAP:bar}{DOWN}{DOWN}{RET}");
    int16_t cursor = 0;  // outside 1 .. n: the bar starts on item 1
    // Three items on rows 5, 7 and 9, columns 10 to 20. After the snapshot on item 2 the bar goes
    // on to 3 and round to 1, which is why cursor ends as 1.
    EXPECT_EQ(RunBar(screen, cursor, 3, 10, 20, 5, 2, 7, 0x26), 0x0D);
    EXPECT_EQ(cursor, 1);
    const harness::Snapshot s = harness::readSnapshot(snaps_.path(), "bar");
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.attrAt(10, 7), 0x26);
    EXPECT_EQ(s.attrAt(20, 7), 0x26);
    EXPECT_EQ(s.attrAt(21, 7), 7);
    EXPECT_EQ(s.attrAt(10, 5), 7);
    EXPECT_EQ(s.attrAt(10, 6), 7);
    // The chosen row keeps the bar after return; the attribute is as before.
    EXPECT_EQ(platform::machine().text.cell[4][9].attr, 0x26);
    EXPECT_EQ(platform::machine().text.cell[6][9].attr, 7);
    EXPECT_EQ(GetAttr(screen), 3);
}

TEST_F(MenuTest, EnclosingRedefinitionIsKept) {
    RedefineEditKeys(screen);
    platform::setKeyScript("{ESC}");
    int16_t cursor = 2;
    // RunBar finds the edit keys already redefined by its caller, so it must leave them so on
    // return; the test undoes its own redefinition afterwards.
    EXPECT_EQ(RunBar(screen, cursor, 3, 10, 20, 5, 1, 7, 0x26), 0x1B);
    EXPECT_TRUE(EditKeysRedefined(screen));
    RestoreEditKeys(screen);
}

}  // namespace
