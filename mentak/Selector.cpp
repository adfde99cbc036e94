#include "Selector.h"

#include <algorithm>

#include "EntryTable.h"
#include "LauncherScreen.h"

namespace mentak {

SelectorState selectorState;

namespace {

// The list box and the area saved with it.
constexpr int kBoxColumn = 3, kBoxRow = 5, kBoxWidth = 48, kBoxHeight = 10;
constexpr int kSaveLeft = 3, kSaveTop = 5, kSaveRight = 51, kSaveBottom = 15;
constexpr int kListColour = 7, kCursorColour = 16;

int currentIndex() {
    return selectorState.firstVisibleRow * kGridColumns + selectorState.cursorCell;
}

void drawCell(int cell, int index, int colour) {
    if (index < 0 || index >= entryTable.count || cell < 0 || cell >= kGridCells) return;
    const int column = kBoxColumn + kCellColumns * (cell % kGridColumns);
    const int row = kBoxRow + cell / kGridColumns;
    WriteAt(column, row, colour, CellText(entryTable.entries[index]));
}

void highlight() { drawCell(selectorState.cursorCell, currentIndex(), kCursorColour); }
void unhighlight() { drawCell(selectorState.cursorCell, currentIndex(), kListColour); }

// Row 1-10 of the visible grid.
void drawRow(int row) {
    const int first = selectorState.firstVisibleRow * kGridColumns + (row - 1) * kGridColumns;
    for (int i = 0; i < kGridColumns; ++i)
        drawCell((row - 1) * kGridColumns + i, first + i, kListColour);
}

void fillBox() {
    for (int row = 1; row <= kGridRows; ++row) drawRow(row);
}

// After a scroll the saved characters follow the list, while the attributes of the
// first drawing take away the highlight that moved with the text.
void resaveAfterScroll() {
    SaveRegion(kSaveLeft, kSaveTop, kSaveRight, kSaveBottom, RegionPart::Characters);
    RestoreRegion(kSaveLeft, kSaveTop, kSaveRight, kSaveBottom, RegionPart::Attributes);
    highlight();
}

void scrollForward() {
    const int count = entryTable.count;
    if ((selectorState.firstVisibleRow + kGridRows) * kGridColumns >= count) return;
    const int index = std::min(currentIndex() + kGridColumns, count - 1);
    ++selectorState.firstVisibleRow;
    selectorState.cursorCell = index - selectorState.firstVisibleRow * kGridColumns;
    ScrollRegionUp(kBoxColumn, kBoxRow, kBoxColumn + kBoxWidth - 1, kBoxRow + kBoxHeight - 1);
    drawRow(kGridRows);
    resaveAfterScroll();
}

void scrollBack() {
    if (selectorState.firstVisibleRow == 0) return;
    --selectorState.firstVisibleRow;
    ScrollRegionDown(kBoxColumn, kBoxRow, kBoxColumn + kBoxWidth - 1, kBoxRow + kBoxHeight - 1);
    drawRow(1);
    resaveAfterScroll();
}

void keyUp() {
    if (selectorState.cursorCell >= kGridColumns) {
        unhighlight();
        selectorState.cursorCell -= kGridColumns;
        highlight();
    } else if (selectorState.firstVisibleRow > 0) {
        scrollBack();
    } else {
        Beep();
    }
}

void keyDown() {
    if (currentIndex() + kGridColumns > entryTable.count - 1) {
        Beep();
    } else if (selectorState.cursorCell < kGridCells - kGridColumns) {
        unhighlight();
        selectorState.cursorCell += kGridColumns;
        highlight();
    } else {
        scrollForward();
    }
}

void keyLeft() {
    if (entryTable.count == 0) return;
    unhighlight();
    if (selectorState.cursorCell > 0) {
        --selectorState.cursorCell;
    } else {
        const int first = selectorState.firstVisibleRow * kGridColumns;
        selectorState.cursorCell = kGridCells - 1;
        if (first + kGridCells - 1 >= entryTable.count - 1) {
            selectorState.cursorCell = entryTable.count - 1 - first;
        }
    }
    highlight();
}

void keyRight() {
    unhighlight();
    if (currentIndex() < entryTable.count - 1 && selectorState.cursorCell < kGridCells - 1) {
        ++selectorState.cursorCell;
    } else {
        selectorState.cursorCell = 0;
    }
    highlight();
}

}  // namespace

void ResetSelector() { selectorState = SelectorState{}; }

int RunSelector() {
    if (!selectorState.boxDrawn) {
        DrawBox(kBoxColumn, kBoxRow, kBoxWidth, kBoxHeight, 2, 2);
        fillBox();
        SaveRegion(kSaveLeft, kSaveTop, kSaveRight, kSaveBottom);
        selectorState.boxDrawn = true;
    } else {
        RestoreRegion(kSaveLeft, kSaveTop, kSaveRight, kSaveBottom);
    }
    highlight();
    for (;;) {
        FlushKeys();
        int key = ReadKey();
        if (key == 0) key = ReadKey();
        if (selectorState.messageShown) {
            RestoreRow(kMessageRow);
            selectorState.messageShown = false;
        }
        const bool haveEntry = currentIndex() < entryTable.count;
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
                selectorState.editIndex = currentIndex();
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

}  // namespace mentak
