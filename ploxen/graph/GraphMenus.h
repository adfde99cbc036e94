// The menus of the graph screen: the formula menu and the settings change
// menu, and the identifiers they report.
#pragma once
#include <cstdint>

#include "screen/Menu.h"

namespace ploxen {

extern const MenuDef FormulaMenu;         // at (55, 3), identifiers 31 .. 39
extern const MenuDef SettingsChangeMenu;  // at (55, 3), identifiers 51 .. 57

constexpr int16_t kFormulaProportional = 31;  // y = a x
constexpr int16_t kFormulaInverse = 32;       // y = a / x
constexpr int16_t kFormulaLinear = 33;        // y = a x + b
constexpr int16_t kFormulaParabola = 34;      // y = a x^2
constexpr int16_t kFormulaSeparator = 35;
constexpr int16_t kFormulaFileChange = 36;
constexpr int16_t kFormulaModeChange = 37;
constexpr int16_t kFormulaSettings = 38;
constexpr int16_t kFormulaDataWindow = 39;

constexpr int16_t kSettingsTitle = 51;
constexpr int16_t kSettingsSeparator1 = 52;
constexpr int16_t kSettingsXTitle = 53;
constexpr int16_t kSettingsXMax = 54;
constexpr int16_t kSettingsSeparator2 = 55;
constexpr int16_t kSettingsYTitle = 56;
constexpr int16_t kSettingsYMax = 57;

}  // namespace ploxen
