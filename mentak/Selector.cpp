/*
 * Shows the entry table as a scrolling grid with one highlighted cell and turns key presses into a
 * decision for the caller. Each run works on the caller's SelectorState, so after the caller has
 * acted on a result the next run resumes at the same place. The first run draws the box and saves
 * it without a highlight; later runs put that copy back and highlight again. Moving inside the
 * page redraws two cells, while scrolling shifts the screen cells, draws one new row and renews
 * the saved characters.
 */
#include "Selector.h"

#include <algorithm>

#include "EntryTable.h"
#include "LauncherScreen.h"

namespace mentak {

namespace {

// The list box and the area saved with it.
constexpr int kBoxColumn = 3, kBoxRow = 5, kBoxWidth = 48, kBoxHeight = 10;
// Covers the inside of the box plus its right and bottom border, column 51 and row 15. The left
// and top borders are not part of it.
constexpr int kSaveLeft = 3, kSaveTop = 5, kSaveRight = 51, kSaveBottom = 15;
// 16 is colour 6 reversed, so the highlight differs from the list in its attributes alone.
constexpr int kListColour = 7, kCursorColour = 16;

// The grid over the entries, with the state it keeps between runs.
struct Grid {
    SelectorState& state;
    const EntryTable& table;
    LauncherScreen& screen;

    // With 2 rows scrolled off and the cursor in cell 4 this is 2 * 3 + 4 = 10. In an empty table
    // it gives 0, which is no valid entry.
    int currentIndex() { return state.firstVisibleRow * kGridColumns + state.cursorCell; }

    void drawCell(int cell, int index, int colour) {
        // Lets callers draw full rows without checking: cells past the last entry are simply left
        // as they are. Cell 4 lands at column 3 + 16 = 19, row 5 + 1 = 6.
        if (index < 0 || index >= table.count || cell < 0 || cell >= kGridCells) return;
        const int column = kBoxColumn + kCellColumns * (cell % kGridColumns);
        const int row = kBoxRow + cell / kGridColumns;
        screen.WriteAt(column, row, colour, CellText(table.entries[index]));
    }

    void highlight() { drawCell(state.cursorCell, currentIndex(), kCursorColour); }
    void unhighlight() { drawCell(state.cursorCell, currentIndex(), kListColour); }

    // Row 1-10 of the visible grid.
    void drawRow(int row) {
        const int first = state.firstVisibleRow * kGridColumns + (row - 1) * kGridColumns;
        for (int i = 0; i < kGridColumns; ++i)
            drawCell((row - 1) * kGridColumns + i, first + i, kListColour);
    }

    void fillBox() {
        for (int row = 1; row <= kGridRows; ++row) drawRow(row);
    }

    // After a scroll the saved characters follow the list, while the attributes of the
    // first drawing take away the highlight that moved with the text.
    void resaveAfterScroll() {
        screen.SaveRegion(kSaveLeft, kSaveTop, kSaveRight, kSaveBottom, RegionPart::Characters);
        // The saved attributes date from before any highlight was drawn. The new highlight has to
        // come after this restore, which would otherwise wipe it out.
        screen.RestoreRegion(kSaveLeft, kSaveTop, kSaveRight, kSaveBottom, RegionPart::Attributes);
        highlight();
    }

    void scrollForward() {
        const int count = table.count;
        // Stops once the last entry is in view: with 32 entries, 30 >= 32 fails and one scroll is
        // allowed, then 33 >= 32 holds.
        if ((state.firstVisibleRow + kGridRows) * kGridColumns >= count) return;
        // The cursor moves on by one row of entries and so keeps its cell, unless the last row is
        // short. With 32 entries and the cursor on 29, index 32 is cut to 31, and the cell becomes
        // 31 - 3 = 28.
        const int index = std::min(currentIndex() + kGridColumns, count - 1);
        ++state.firstVisibleRow;
        state.cursorCell = index - state.firstVisibleRow * kGridColumns;
        screen.ScrollRegionUp(kBoxColumn, kBoxRow, kBoxColumn + kBoxWidth - 1,
                              kBoxRow + kBoxHeight - 1);
        // drawRow reckons from firstVisibleRow, which must therefore be advanced already.
        drawRow(kGridRows);
        resaveAfterScroll();
    }

    void scrollBack() {
        if (state.firstVisibleRow == 0) return;
        // The cursor keeps its cell and so moves back three entries. No limit is needed, since
        // rows before a visible one are full.
        --state.firstVisibleRow;
        screen.ScrollRegionDown(kBoxColumn, kBoxRow, kBoxColumn + kBoxWidth - 1,
                                kBoxRow + kBoxHeight - 1);
        drawRow(1);
        resaveAfterScroll();
    }

    void keyUp() {
        if (state.cursorCell >= kGridColumns) {
            // The old cell must be redrawn before cursorCell changes, because unhighlight finds it
            // through that field.
            unhighlight();
            state.cursorCell -= kGridColumns;
            highlight();
        } else if (state.firstVisibleRow > 0) {
            scrollBack();
        } else {
            Beep();
        }
    }

    void keyDown() {
        // Needs an entry directly below. On entry 29 of 32 there is none (32 > 31), so this beeps
        // even though 30 and 31 stand in the next row; scrollForward does reach that row.
        if (currentIndex() + kGridColumns > table.count - 1) {
            Beep();
        } else if (state.cursorCell < kGridCells - kGridColumns) {
            unhighlight();
            state.cursorCell += kGridColumns;
            highlight();
        } else {
            scrollForward();
        }
    }

    void keyLeft() {
        // With no entries the wrap below would set cursorCell to -1.
        if (table.count == 0) return;
        unhighlight();
        if (state.cursorCell > 0) {
            --state.cursorCell;
        } else {
            const int first = state.firstVisibleRow * kGridColumns;
            state.cursorCell = kGridCells - 1;
            // Wraps to the last filled cell of the visible page and does not scroll. With 32
            // entries and one row scrolled off, 3 + 29 >= 31 holds and the cell becomes 31 - 3 =
            // 28.
            if (first + kGridCells - 1 >= table.count - 1) {
                state.cursorCell = table.count - 1 - first;
            }
        }
        highlight();
    }

    void keyRight() {
        unhighlight();
        if (currentIndex() < table.count - 1 && state.cursorCell < kGridCells - 1) {
            ++state.cursorCell;
        } else {
            // After the last cell or the last entry the cursor returns to the top left of the same
            // page.
            state.cursorCell = 0;
        }
        highlight();
    }

    int run() {
        if (!state.boxDrawn) {
            screen.DrawBox(kBoxColumn, kBoxRow, kBoxWidth, kBoxHeight, 2, 2);
            fillBox();
            // Saved before the highlight is drawn, so that both save areas hold the plain list
            // that later restores rely on.
            screen.SaveRegion(kSaveLeft, kSaveTop, kSaveRight, kSaveBottom);
            state.boxDrawn = true;
        } else {
            // Also removes the highlight left by the previous run.
            screen.RestoreRegion(kSaveLeft, kSaveTop, kSaveRight, kSaveBottom);
        }
        highlight();
        for (;;) {
            // Keys typed ahead are thrown away, so one press is acted on per round. No flush may
            // stand between the two reads below, or the scan code would be lost.
            screen.FlushKeys();
            int key = screen.ReadKey();
            // From here on scan codes and characters share one set of numbers, so a new case value
            // answers to both.
            if (key == 0) key = screen.ReadKey();
            // The message goes before the key is acted on; otherwise the caller's next SaveRow
            // would save the old message as the row's content.
            if (state.messageShown) {
                screen.RestoreRow(kMessageRow);
                state.messageShown = false;
            }
            // False for an empty table, where RETURN and the editor key are then ignored without a
            // beep.
            const bool haveEntry = currentIndex() < table.count;
            switch (key) {
                case 0x3A:
                    keyUp();
                    break;
                case 0x3D:
                    keyDown();
                    break;
                case 0x3B:
                    keyLeft();
                    break;
                case 0x3C:
                    keyRight();
                    break;
                case 0x36:
                    scrollForward();
                    break;
                case 0x37:
                    scrollBack();
                    break;
                case 0x0D:
                    if (haveEntry) return currentIndex();
                    break;
                case 0x20:
                case 0x47:
                case 0x67:
                    return kSelectGo;
                case 0x45:
                case 0x65:
                    if (!haveEntry) break;
                    // The result says only that the editor is wanted, so the entry is passed
                    // through the state.
                    state.editIndex = currentIndex();
                    return kSelectEdit;
                case 0x44:
                case 0x64:
                case 0x08:
                    return kSelectDeleteLast;
                case 0x1B:
                    return kSelectQuit;
                default:
                    Beep();
            }
        }
    }
};

}  // namespace

// The Grid lives for this one call and holds only references; whatever must last is in state.
int RunSelector(LauncherScreen& screen, SelectorState& state, const EntryTable& table) {
    return Grid{state, table, screen}.run();
}

}  // namespace mentak
