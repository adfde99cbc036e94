// The menus of the shell: the main menu, the data window's mode menu and the
// two save menus, and the identifiers they report.
#pragma once
#include <cstdint>

#include "screen/Menu.h"

namespace ploxen {

extern const MenuDef MainMenu;          // at (16, 5), identifiers 1 .. 7
extern const MenuDef ModeDataMenu;      // at (55, 3), identifiers 21, 22
extern const MenuDef DataSaveMenu;      // at (55, 3), identifiers 41 .. 45
extern const MenuDef SettingsSaveMenu;  // at (55, 3), identifiers 41 .. 45

constexpr int16_t kMainGraph = 1;
constexpr int16_t kMainDataEdit = 2;
constexpr int16_t kMainDataSave = 3;
constexpr int16_t kMainSettingsEdit = 4;
constexpr int16_t kMainSettingsSave = 5;
constexpr int16_t kMainFileChange = 6;
constexpr int16_t kMainExit = 7;

constexpr int16_t kModeDataNextFile = 21;
constexpr int16_t kModeDataToggleMode = 22;

constexpr int16_t kSaveMainOnly = 41;
constexpr int16_t kSaveModified = 42;
constexpr int16_t kSaveAll = 43;
constexpr int16_t kSaveNextMain = 44;
constexpr int16_t kSaveCancel = 45;

}  // namespace ploxen
