// The menus of the graph screen. The texts are padded so that every item of a
// menu fills the bar alike (the laws' are in their table).
#include "graph/GraphMenus.h"

#include <array>

namespace ploxen {

namespace {

// The heading, the laws, the other items and the end.
using FormulaItems = std::array<MenuItem, 1 + kLawCount + 5 + 1>;

FormulaItems formulaItems() {
    FormulaItems items{};
    size_t i = 0;
    items[i++] = {1, "数式選択&設定", nullptr};
    for (int law = 0; law < kLawCount; ++law)
        items[i++] = {static_cast<int16_t>(kFormulaFirstLaw + law), Laws()[law].menuText, nullptr};
    items[i++] = {kFormulaSeparator, "------------------", nullptr};
    items[i++] = {kFormulaFileChange, "《ﾃﾞｰﾀﾌｧｲﾙの変更》", nullptr};
    items[i++] = {kFormulaModeChange, "《表示ﾓｰﾄﾞの変更》", nullptr};
    items[i++] = {kFormulaSettings, "《主な設定の変更》", nullptr};
    items[i++] = {kFormulaDataWindow, "《ﾃﾞｰﾀ表示window》", nullptr};
    items[i++] = {0, nullptr, nullptr};
    return items;
}

const FormulaItems kFormulaItems = formulaItems();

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

const MenuDef FormulaMenu = {kFormulaItems.data()};
const MenuDef SettingsChangeMenu = {kSettingsChangeItems};

}  // namespace ploxen
