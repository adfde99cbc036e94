// The menus of the graph screen. "　" is the full-width blank; the texts are
// padded so that every item of a menu fills the bar alike.
#include "graph/GraphMenus.h"

namespace ploxen {

namespace {

const MenuItem kFormulaItems[] = {
    {1, "数式選択&設定", nullptr},
    {kFormulaProportional, "ｙ＝ａ × ｘ      ", nullptr},
    {kFormulaInverse, "ｙ＝ａ ÷ ｘ      ", nullptr},
    {kFormulaLinear, "ｙ＝ａ × ｘ ＋ ｂ", nullptr},
    {kFormulaParabola, "ｙ＝ａ × ｘ2     ", nullptr},
    {kFormulaSeparator, "------------------", nullptr},
    {kFormulaFileChange, "《ﾃﾞｰﾀﾌｧｲﾙの変更》", nullptr},
    {kFormulaModeChange, "《表示ﾓｰﾄﾞの変更》", nullptr},
    {kFormulaSettings, "《主な設定の変更》", nullptr},
    {kFormulaDataWindow, "《ﾃﾞｰﾀ表示window》", nullptr},
    {0, nullptr, nullptr},
};

const MenuItem kSettingsChangeItems[] = {
    {1, "設定変更ﾒﾆｭｰ", nullptr},
    {kSettingsTitle, "《タイトルの変更》", nullptr},
    {kSettingsSeparator1, "------------------", nullptr},
    {kSettingsXTitle, "《Ｘ軸ﾀｲﾄﾙの変更》", nullptr},
    {kSettingsXMax, "《Ｘの最大値変更》", nullptr},
    {kSettingsSeparator2, "------------------", nullptr},
    {kSettingsYTitle, "《Ｙ軸ﾀｲﾄﾙの変更》", nullptr},
    {kSettingsYMax, "《Ｙの最大値変更》", nullptr},
    {0, nullptr, nullptr},
};

}  // namespace

const MenuDef FormulaMenu = {kFormulaItems};
const MenuDef SettingsChangeMenu = {kSettingsChangeItems};

}  // namespace ploxen
