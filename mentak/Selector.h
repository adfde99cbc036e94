// The selection screen: the list box and its key loop.
#pragma once

namespace mentak {

class LauncherScreen;

struct EntryTable;

// Results of RunSelector besides an entry index (choose).
constexpr int kSelectGo = -1;
constexpr int kSelectEdit = -2;
constexpr int kSelectDeleteLast = -3;
constexpr int kSelectQuit = -9;

// The grid: 3 cells a row, 10 rows.
constexpr int kGridColumns = 3;
constexpr int kGridRows = 10;
constexpr int kGridCells = kGridColumns * kGridRows;

constexpr int kMessageColumn = 3;
constexpr int kMessageRow = 17;

struct SelectorState {
    int firstVisibleRow = 0;  // grid rows scrolled off the top
    int cursorCell = 0;       // 0-29, counted row by row
    int editIndex = -1;       // the entry the editor key was pressed on
    bool boxDrawn = false;
    bool messageShown = false;  // row 17 holds a message and its saved row
};

// Runs until a key decides: the current entry index (RETURN), or one of kSelect*.
int RunSelector(LauncherScreen& screen, SelectorState& state, const EntryTable& table);

}  // namespace mentak
