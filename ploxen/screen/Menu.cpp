/*
 * Runs nested pop-up menus with a highlight bar moved by the keyboard. RunMenu measures and opens
 * the window, prints the items and leaves the keys to RunBar, which loops until a key gives a stop
 * code. Return on an item with a submenu makes RunMenu call itself: Esc from there resumes the
 * parent's bar, another code closes the parent as well. Both save the attribute and cursor mode
 * and put them back after drawing.
 */
#include "screen/Menu.h"

#include <cstring>

#include "screen/TextScreen.h"

namespace ploxen {

namespace {

bool StopsBar(int code) {
    switch (code) {
        case keycode::Return:
        case keycode::Esc:
        case keycode::Space:
        case keycode::RollDown:
        case keycode::RollUp:
        case keycode::Right:
        case keycode::Left:
        case keycode::Help:
            return true;
        default:
            return false;
    }
}

// Looks one entry ahead, so the title is not counted: a title, two choices and the closing entry
// give 2.
int ItemCount(const MenuDef& menu) {
    if (menu.items == nullptr || menu.items[0].text == nullptr) return 0;
    int n = 0;
    while (menu.items[n + 1].text != nullptr) ++n;
    return n;
}

}  // namespace

int RunBar(TextScreen& screen, int16_t& cursor, int n, int left, int right, int top, int step,
           int normal, int bar) {
    const int savedAttr = GetAttr(screen);
    const CursorMode savedCursor = GetCursorMode(screen);
    // Keys the caller has already redefined stay as they are: a second RedefineEditKeys would save
    // the editing codes over the original definitions, and RestoreEditKeys could not bring those
    // back.
    const bool redefined = !EditKeysRedefined(screen);
    if (redefined) RedefineEditKeys(screen);

    if (cursor < 1 || cursor > n) cursor = 1;
    SetCursorMode(screen, CursorMode::Hidden);

    int code = 0;
    for (;;) {
        const int row = top + step * (cursor - 1);
        SetAttrRect(screen, left, row, right, row, bar);
        const platform::KeyEvent key = ReadKeyEvent(screen);
        // The bar comes off before the cursor moves, while row still belongs to the old item.
        SetAttrRect(screen, left, row, right, row, normal);

        const int ch = key.ch;
        switch (key.scan) {
            case keyscan::Up:
                code = 0;
                cursor = cursor > 1 ? cursor - 1 : n;
                break;
            case keyscan::Down:
                code = 0;
                cursor = cursor < n ? cursor + 1 : 1;
                break;
            case keyscan::RollUp:
                code = keycode::RollUp;
                break;
            case keyscan::RollDown:
                code = keycode::RollDown;
                break;
            case keyscan::Left:
                code = keycode::Left;
                break;
            case keyscan::Right:
                code = keycode::Right;
                break;
            case keyscan::HomeClr:
                code = keycode::Space;
                break;
            case keyscan::Help:
                code = keycode::Help;
                break;
            default:
                code = ch;
                // A digit only moves the bar; its code is no stop code, so the loop goes on until
                // Return or another stop key.
                if (ch >= '1' && ch <= n + '0') cursor = static_cast<int16_t>(ch - '0');
                break;
        }
        if (StopsBar(code)) break;
    }

    if (redefined) RestoreEditKeys(screen);
    const int row = top + step * (cursor - 1);
    SetAttrRect(screen, left, row, right, row, bar);
    SetAttr(screen, savedAttr);
    SetCursorMode(screen, savedCursor);
    return code;
}

int RunMenu(TextScreen& screen, const MenuDef& menu, int16_t& selection, int x, int y) {
    const int savedAttr = GetAttr(screen);
    const CursorMode savedCursor = GetCursorMode(screen);

    const int n = ItemCount(menu);
    if (n < 1) return -1;
    int w = 0;
    // Starts at 0 so that a title longer than the items widens the window too.
    for (int i = 0; i <= n; ++i) {
        const int len = static_cast<int>(std::strlen(menu.items[i].text));
        if (len > w) w = len;
    }

    int16_t cursor = 1;
    for (int i = 1; i <= n; ++i) {
        if (menu.items[i].identifier == selection) cursor = static_cast<int16_t>(i);
    }

    // Without memory for the saved cells the menu still runs; only what lay
    // under it is not put back.
    TextWindow window;
    // Frame and one blank on each side: with x = 5 and w = 10 the window spans columns 5 to 18,
    // the bar 6 to 17, the text 7 to 16.
    OpenWindow(screen, window, x, y, x + w + 3, y + n + 1, kWindowRounded, kMenuBodyAttr,
               kMenuFrameAttr);
    WindowTitle(screen, window, 0, 0, kMenuBodyAttr, menu.items[0].text);
    SetAttr(screen, kMenuBodyAttr);
    for (int i = 1; i <= n; ++i) PrintAt(screen, x + 2, y + i, "%s", menu.items[i].text);

    int code;
    for (;;) {
        code = RunBar(screen, cursor, n, x + 1, x + w + 2, y + 1, 1, kMenuBodyAttr, kMenuBarAttr);
        const MenuItem& item = menu.items[cursor];
        if (code == keycode::Return && item.submenu != nullptr) {
            // The submenu has written selection itself, so this level leaves without setting it.
            if (RunMenu(screen, *item.submenu, selection, x + 3, y + 3) == keycode::Esc) continue;
            break;
        }
        selection = item.identifier;
        break;
    }

    CloseWindow(screen, window);
    SetAttr(screen, savedAttr);
    SetCursorMode(screen, savedCursor);
    return code;
}

}  // namespace ploxen
