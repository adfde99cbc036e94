// Pop-up menus: a framed window with a title on its top line and one item per
// row, run by a highlight bar. The engine gives back the key that ended the bar
// and the identifier of the item under it; what an item does is the caller's.
#pragma once
#include <cstdint>

struct MenuDef;

struct MenuItem {
    int16_t identifier;      // what RunMenu reports for the item (the title carries 1)
    const char* text;        // Shift-JIS; nullptr closes the list
    const MenuDef* submenu;  // nullptr: none
};

// Item 0 is the title (only its text is used), items 1 .. n the choices,
// closed by an item without text. Menu tables are constant.
struct MenuDef {
    const MenuItem* items;
};

// Look shared by every menu.
constexpr int kMenuBodyAttr = 7;
constexpr int kMenuBarAttr = 0x26;
constexpr int kMenuFrameAttr = 2;

// Codes that end a bar (and so a menu).
constexpr int kMenuReturn = 0x0D;
constexpr int kMenuEsc = 0x1B;
constexpr int kMenuSpace = 0x20;     // space bar, HOME/CLR
constexpr int kMenuRollDown = 0x03;  // ROLL DOWN, Ctrl-C
constexpr int kMenuRollUp = 0x12;    // ROLL UP, Ctrl-R
constexpr int kMenuRight = 0x04;     // →, Ctrl-D
constexpr int kMenuLeft = 0x13;      // ←, Ctrl-S
constexpr int kMenuHelp = 0x11;      // HELP, Ctrl-Q

// Runs the menu with its window at (x, y). selection (in/out): on entry the
// identifier of the item the bar starts on (item 1 when no item has it); on
// return the identifier of the item under the bar, or what a submenu wrote.
// Returns the code that ended the bar (a submenu choice reports 0x0D), or -1
// for a menu without items (nothing drawn, selection unchanged). Attribute and
// cursor mode are as on entry, the screen under the window is put back.
int RunMenu(const MenuDef& menu, int16_t& selection, int x, int y);

// The bar loop: cursor (in/out) is the item 1 .. n (outside: 1); item k lies on
// row top + step * (k - 1), the bar spans columns left .. right. normal and bar
// are the attributes of a row without and with the bar. Returns the stop code;
// the chosen row keeps the bar attribute.
int RunBar(int16_t& cursor, int n, int left, int right, int top, int step, int normal, int bar);

// The menus of the program.
extern const MenuDef MainMenu;            // at (16, 5), identifiers 1 .. 7
extern const MenuDef FormulaMenu;         // at (55, 3), identifiers 31 .. 39
extern const MenuDef SettingsChangeMenu;  // at (55, 3), identifiers 51 .. 57
extern const MenuDef ModeDataMenu;        // at (55, 3), identifiers 21, 22
extern const MenuDef DataSaveMenu;        // at (55, 3), identifiers 41 .. 45
extern const MenuDef SettingsSaveMenu;    // at (55, 3), identifiers 41 .. 45

// Identifiers the menus report.
constexpr int16_t kMainGraph = 1;
constexpr int16_t kMainDataEdit = 2;
constexpr int16_t kMainDataSave = 3;
constexpr int16_t kMainSettingsEdit = 4;
constexpr int16_t kMainSettingsSave = 5;
constexpr int16_t kMainFileChange = 6;
constexpr int16_t kMainExit = 7;

constexpr int16_t kModeDataNextFile = 21;
constexpr int16_t kModeDataToggleMode = 22;

constexpr int16_t kFormulaProportional = 31;  // y = a x
constexpr int16_t kFormulaInverse = 32;       // y = a / x
constexpr int16_t kFormulaLinear = 33;        // y = a x + b
constexpr int16_t kFormulaParabola = 34;      // y = a x^2
constexpr int16_t kFormulaSeparator = 35;
constexpr int16_t kFormulaFileChange = 36;
constexpr int16_t kFormulaModeChange = 37;
constexpr int16_t kFormulaSettings = 38;
constexpr int16_t kFormulaDataWindow = 39;

constexpr int16_t kSaveMainOnly = 41;
constexpr int16_t kSaveModified = 42;
constexpr int16_t kSaveAll = 43;
constexpr int16_t kSaveNextMain = 44;
constexpr int16_t kSaveCancel = 45;

constexpr int16_t kSettingsTitle = 51;
constexpr int16_t kSettingsSeparator1 = 52;
constexpr int16_t kSettingsXTitle = 53;
constexpr int16_t kSettingsXMax = 54;
constexpr int16_t kSettingsSeparator2 = 55;
constexpr int16_t kSettingsYTitle = 56;
constexpr int16_t kSettingsYMax = 57;
