#include "editors/DataEditor.h"

#include "data/FileSet.h"
#include "editors/LabelText.h"
#include "graphics/GraphicsLayer.h"
#include "platform/machine/Machine.h"
#include "screen/FieldInput.h"
#include "screen/TextScreen.h"

namespace ploxen {

namespace {

constexpr int kCellsPerBlock = 8;
constexpr int kBlocks = 3;
constexpr int kCountLimit = kDataCells;  // the list has a cell for each pair in use

// Columns 3 to 13 lie between the frame and the rule after the label column.
constexpr int kLabelWidth = 11;

constexpr int kCountColumn = 49;
constexpr int kCountRow = 2;
constexpr int kCountWidth = 3;

struct DataCell {
    int column;
    int row;
};

// Where DrawDataList put each pair's cells; the editor edits there.
DataCell xCells[kDataCells];
DataCell yCells[kDataCells];

enum class CellRow { X, Y };

struct Cursor {
    CellRow row = CellRow::X;
    int index = 0;
};

FileSlot& SlotAt(int slot) {
    return fileSet.slots[slot < 0 ? 0 : slot >= kSlotCapacity ? kSlotCapacity - 1 : slot];
}

void PrintCount(const FileSlot& slot) {
    SetAttr(attr::Yellow);
    PrintAt(42, 2, "【ﾃﾞｰﾀ:%3d】", slot.table.count);
}

// The slot's format is one plain conversion of a real, built by
// DeriveValueFormat from d_format; a slot without d_format has an empty one
// and shows nothing.
void PrintValue(const DataCell& cell, const GraphSettings& settings, double value) {
    PrintAt(cell.column, cell.row, settings.valueFormat, value);
}

void DrawBlockRules(int top) {
    using namespace graphics;
    const int bottom = top + 96;
    for (int j = 0; j < 3; ++j) {
        drawLine(8, top + 32 * j, 616, top + 32 * j + 32, Blue, Box, Patterned, kDotted);
    }
    for (int k = 1; k <= 7; ++k) {
        drawLine(104 + 64 * k, top, 104 + 64 * k, bottom, Blue, Box, Patterned, kDotted);
    }
    drawLine(104, top, 104, bottom, Cyan, Line, Solid, 0);
    drawLine(8, top, 616, bottom, Cyan, Box, Solid, 0);
}

void ShowTitle() {
    SetAttr(attr::White);
    Locate(10, 2);
    PutText("ＰＬＯＸＥN　データ編集メニュー");
}

void ShowHelpLine() {
    const int column = MainFileSlot(fileSet).settings.sx / 8;
    SetAttr(attr::Yellow);
    ClearToLineEnd(column, 24);
    Locate(column + 2, 24);
    PutText(" ＜データ数の変更:[TAB]  メニューに戻る:[ESC]＞ ");
}

void DrawScreen() {
    ClearDisplay(ClearArea::Both);
    ShowTitle();
    DrawDataList(static_cast<int>(&MainFileSlot(fileSet) - fileSet.slots));
    ShowHelpLine();
}

// A count the list has no cells for is refused with the bell and asked again.
void EditCount(FileSlot& slot) {
    for (;;) {
        int16_t count = slot.table.count;
        SetAttr(attr::White);
        EditInteger(count, kCountWidth, kCountColumn, kCountRow, 0);
        if (count >= 0 && count <= kCountLimit) {
            slot.table.count = count;
            PrintCount(slot);
            return;
        }
        platform::beep();
        PrintCount(slot);
    }
}

void MoveRight(Cursor& cursor, int count) {
    if (cursor.index >= count) return;
    cursor.index = cursor.index == count - 1 ? 0 : cursor.index + 1;
}

void MoveLeft(Cursor& cursor, int count) {
    if (cursor.index > 0) {
        --cursor.index;
    } else if (count > 0) {
        cursor.index = count - 1;
    }
}

void ClearCell(FileSlot& slot, const Cursor& cursor) {
    DataTable& table = slot.table;
    const int i = cursor.index;
    const DataCell& cell = cursor.row == CellRow::X ? xCells[i] : yCells[i];
    (cursor.row == CellRow::X ? table.x : table.y)[i] = 0.0;
    if (i < table.count) {
        SetAttr(attr::Yellow);
        Locate(cell.column, cell.row);
        PutText("         ");
    }
    MarkLineChanged(table.pointLine[i]);
}

// Edits the cell under the cursor and shows its value in the list's format
// again; the pair counts as changed once its cell has been left.
int EditCell(FileSlot& slot, const Cursor& cursor) {
    DataTable& table = slot.table;
    const GraphSettings& settings = slot.settings;
    const int i = cursor.index;
    const DataCell& cell = cursor.row == CellRow::X ? xCells[i] : yCells[i];
    double& value = (cursor.row == CellRow::X ? table.x : table.y)[i];
    SetAttr(attr::White);
    const int key =
        EditReal(value, settings.valueWidth, settings.valueDecimals, cell.column, cell.row, 0);
    if (i < table.count) {
        SetAttr(attr::Yellow);
        PrintValue(cell, settings, value);
    }
    MarkLineChanged(table.pointLine[i]);
    ShowHelpLine();
    return key;
}

}  // namespace

void DrawDataList(int slotIndex) {
    const FileSlot& slot = SlotAt(slotIndex);
    const DataTable& table = slot.table;
    const GraphSettings& settings = slot.settings;
    SetAttr(attr::Cyan);
    PrintAt(56, 2, "【ﾌｧｲﾙ:%s】", ShownName(slot.dataFileName, kNameSize - 1).c_str());
    PrintCount(slot);
    for (int b = 0; b < kBlocks; ++b) {
        const int top = 40 + 96 * b;
        const int labelRow = top / 16 + 2;
        DrawBlockRules(top);
        SetAttr(attr::Cyan);
        Locate(3, labelRow);
        PutText("ﾃﾞｰﾀ番号");
        PrintAt(3, labelRow + 2, "%.*s", BytesWithinField(settings.gxrem, 3, kLabelWidth),
                settings.gxrem);
        PrintAt(3, labelRow + 4, "%.*s", BytesWithinField(settings.gyrem, 3, kLabelWidth),
                settings.gyrem);
        for (int k = 0; k < kCellsPerBlock; ++k) {
            PrintAt(17 + 8 * k, labelRow, "%2d", kCellsPerBlock * b + k + 1);
        }
        SetAttr(attr::Yellow);
        for (int k = 0; k < kCellsPerBlock; ++k) {
            const int i = kCellsPerBlock * b + k;
            xCells[i] = {14 + 8 * k, 6 + 6 * b};
            yCells[i] = {14 + 8 * k, 8 + 6 * b};
            if (i < table.count) {
                PrintValue(xCells[i], settings, table.x[i]);
                PrintValue(yCells[i], settings, table.y[i]);
            }
        }
    }
}

int DataEditor() {
    MainFileSlot(fileSet).dataModified = 1;
    DrawScreen();
    Cursor cursor;
    for (;;) {
        FileSlot& slot = MainFileSlot(fileSet);
        const int key = EditCell(slot, cursor);
        const int count = slot.table.count;
        switch (key) {
            case keycode::Right:
                MoveRight(cursor, count);
                break;
            case keycode::Left:
                MoveLeft(cursor, count);
                break;
            case keycode::Up:
                cursor.row = CellRow::X;
                break;
            case keycode::Down:
                cursor.row = CellRow::Y;
                break;
            case keycode::Return:
                cursor.index = (cursor.index + 1) % kDataCells;
                break;
            case keycode::Del:
            case keycode::Bs:
                ClearCell(slot, cursor);
                break;
            case keycode::Tab:
                EditCount(slot);
                break;
            case keycode::RollUp:
            case keycode::RollDown:
                RollMainFile(fileSet, key == keycode::RollUp);
                MainFileSlot(fileSet).dataModified = 1;
                DrawScreen();
                break;
            case keycode::Esc:
                return keycode::Esc;
            default:
                break;
        }
    }
}

}  // namespace ploxen
