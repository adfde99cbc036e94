// The menus of the graph screen: the formula menu and the settings change
// menu, and the identifiers they report.
#pragma once
#include <cstdint>

#include "graph/Laws.h"
#include "screen/Menu.h"

namespace ploxen {

extern const MenuDef FormulaMenu;         // at (55, 3)
extern const MenuDef SettingsChangeMenu;  // at (55, 3), identifiers 51 .. 57

// The formula menu: the laws in table order from kFormulaFirstLaw, then the
// other items.
constexpr int16_t kFormulaFirstLaw = 31;
constexpr int16_t kFormulaSeparator = kFormulaFirstLaw + kLawCount;
constexpr int16_t kFormulaFileChange = kFormulaSeparator + 1;
constexpr int16_t kFormulaModeChange = kFormulaSeparator + 2;
constexpr int16_t kFormulaSettings = kFormulaSeparator + 3;
constexpr int16_t kFormulaDataWindow = kFormulaSeparator + 4;

constexpr int16_t kSettingsTitle = 51;
constexpr int16_t kSettingsSeparator1 = 52;
constexpr int16_t kSettingsXTitle = 53;
constexpr int16_t kSettingsXMax = 54;
constexpr int16_t kSettingsSeparator2 = 55;
constexpr int16_t kSettingsYTitle = 56;
constexpr int16_t kSettingsYMax = 57;
static_assert(kFormulaDataWindow < kSettingsTitle, "the two menus' identifiers stay apart");

}  // namespace ploxen
