// The menus of the shell. "　" is the full-width blank; the texts are
// padded so that every item of a menu fills the bar alike.
#include "shell/MenuTable.h"

namespace ploxen {

namespace {

// Entry 0 is the title; its 1 equals kMainGraph but is not used as a choice. MainLoop switches on
// the identifiers and not on the rows, and the entry without text must stay last because it ends
// the list.
const MenuItem kMainItems[] = {
    {1, "メインメニュ－", nullptr},
    {kMainGraph, " グラフ  *ｼﾐｭﾚ-ｼｮﾝ* ", nullptr},
    {kMainDataEdit, " データ  一覧＆編集 ", nullptr},
    {kMainDataSave, " データ  保　　　存 ", nullptr},
    {kMainSettingsEdit, " 設　定　変　　　更 ", nullptr},
    {kMainSettingsSave, " 設　定　保　　　存 ", nullptr},
    {kMainFileChange, " データ  ﾌｧｲﾙの変更 ", nullptr},
    {kMainExit, " 終　了  (MSDOS へ) ", nullptr},
    {0, nullptr, nullptr},
};

const MenuItem kModeDataItems[] = {
    {1, "モード＆データ変更", nullptr},
    {kModeDataNextFile, "《ﾃﾞｰﾀﾌｧｲﾙの変更》", nullptr},
    {kModeDataToggleMode, "《表示ﾓｰﾄﾞの変更》", nullptr},
    {0, nullptr, nullptr},
};

const MenuItem kDataSaveItems[] = {
    {1, "ﾃﾞｰﾀﾌｧｲﾙ保存", nullptr},
    {kSaveMainOnly, "《現在の主ﾌｧｲﾙのみ》", nullptr},
    {kSaveModified, "《編集したもの全部》", nullptr},
    {kSaveAll, "《すべてのﾃﾞｰﾀﾌｧｲﾙ》", nullptr},
    {kSaveNextMain, "《主ﾌｧｲﾙの変更  》", nullptr},
    {kSaveCancel, "《保存処理の中止  》", nullptr},
    {0, nullptr, nullptr},
};

// Uses the same identifiers as the data save menu, which lets SaveScreen handle both with one
// chain of tests. A choice added to one needs its case there.
const MenuItem kSettingsSaveItems[] = {
    {1, "設定ﾌｧｲﾙ保存", nullptr},
    {kSaveMainOnly, "《現在の主ﾌｧｲﾙのみ》", nullptr},
    {kSaveModified, "《編集したもの全部》", nullptr},
    {kSaveAll, "《すべての設定ﾌｧｲﾙ》", nullptr},
    {kSaveNextMain, "《主ﾌｧｲﾙの変更  》", nullptr},
    {kSaveCancel, "《保存処理の中止  》", nullptr},
    {0, nullptr, nullptr},
};

}  // namespace

// A MenuDef holds just a pointer, so the tables must last as long as the program. The extern
// declarations in the header give these constants external linkage.
const MenuDef MainMenu = {kMainItems};
const MenuDef ModeDataMenu = {kModeDataItems};
const MenuDef DataSaveMenu = {kDataSaveItems};
const MenuDef SettingsSaveMenu = {kSettingsSaveItems};

}  // namespace ploxen
