// Pop-up menus: a framed window with a title on its top line and one item per
// row, run by a highlight bar. The engine gives back the key that ended the bar
// and the identifier of the item under it; what an item does is the caller's.
#pragma once
#include <cstdint>

#include "screen/KeyCodes.h"

namespace ploxen {

struct TextScreen;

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

// A bar ends on keycode:: Return, Esc, Space, RollDown, RollUp, Right, Left
// and Help.

// Runs the menu with its window at (x, y). selection (in/out): on entry the
// identifier of the item the bar starts on (item 1 when no item has it); on
// return the identifier of the item under the bar, or what a submenu wrote.
// Returns the code that ended the bar (a submenu choice reports 0x0D), or -1
// for a menu without items (nothing drawn, selection unchanged). Attribute and
// cursor mode are as on entry, the screen under the window is put back.
int RunMenu(TextScreen& screen, const MenuDef& menu, int16_t& selection, int x, int y);

// The bar loop: cursor (in/out) is the item 1 .. n (outside: 1); item k lies on
// row top + step * (k - 1), the bar spans columns left .. right. normal and bar
// are the attributes of a row without and with the bar. Returns the stop code;
// the chosen row keeps the bar attribute.
int RunBar(TextScreen& screen, int16_t& cursor, int n, int left, int right, int top, int step,
           int normal, int bar);

}  // namespace ploxen
