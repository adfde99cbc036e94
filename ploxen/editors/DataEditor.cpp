/*
 * Runs the list in which the main file's x and y values are edited in place. DataEditor draws the
 * screen, then loops: EditCell opens the field under the cursor and returns the key that ended it,
 * and that key moves the cursor, clears the cell, edits the count, changes the file or leaves.
 * DrawDataList must run before any editing, because it fills the cell positions that EditCell and
 * ClearCell read. Edits go straight into the slot's table, and each touched pair's line is marked
 * changed.
 */
#include "editors/DataEditor.h"

#include "data/FileSet.h"
#include "editors/LabelText.h"
#include "graphics/GraphicsLayer.h"
#include "platform/machine/Machine.h"
#include "screen/FieldInput.h"
#include "screen/TextScreen.h"

namespace ploxen {

namespace {

// Together with kBlocks this must give kDataCells (8 * 3 = 24): DrawDataList indexes the cell
// arrays with 8 * b + k, and a larger product would write past their end.
constexpr int kCellsPerBlock = 8;
constexpr int kBlocks = 3;
constexpr int kCountLimit = kDataCells;  // the list has a cell for each pair in use

// Columns 3 to 13 lie between the frame and the rule after the label column.
constexpr int kLabelWidth = 11;

// Must match PrintCount's text, which starts at column 42: the bracket takes two columns, the
// label four and the colon one, so the digits begin at 42 + 7 = 49.
constexpr int kCountColumn = 49;
constexpr int kCountRow = 2;
constexpr int kCountWidth = 3;

enum class CellRow { X, Y };

struct Cursor {
    CellRow row = CellRow::X;
    int index = 0;
};

// What the list works on: the screen, the painter its rules are drawn with,
// the file set and the cells the list placed.
struct DataList {
    TextScreen& screen;
    graphics::Painter& painter;
    FileSet& files;
    DataListCells& cells;
};

// Clamps the index instead of refusing it: -1 gives slot 0 and kSlotCapacity gives the last slot.
FileSlot& SlotAt(FileSet& files, int slot) {
    return files.slots[slot < 0 ? 0 : slot >= kSlotCapacity ? kSlotCapacity - 1 : slot];
}

void PrintCount(TextScreen& screen, const FileSlot& slot) {
    SetAttr(screen, attr::Yellow);
    PrintAt(screen, 42, 2, "【ﾃﾞｰﾀ:%3d】", slot.table.count);
}

// The slot's format is one plain conversion of a real, built by
// DeriveValueFormat from d_format; a slot without d_format has an empty one
// and shows nothing.
void PrintValue(TextScreen& screen, const DataCell& cell, const GraphSettings& settings,
                double value) {
    PrintAt(screen, cell.column, cell.row, settings.valueFormat, value);
}

// A block is three bands of 32 dots, one for each of its text rows. The eight value columns are 64
// dots wide, from 104 to 616.
void DrawBlockRules(graphics::Painter& painter, int top) {
    using namespace graphics;
    const int bottom = top + 96;
    for (int j = 0; j < 3; ++j) {
        painter.drawLine(8, top + 32 * j, 616, top + 32 * j + 32, Blue, Box, Patterned, kDotted);
    }
    for (int k = 1; k <= 7; ++k) {
        // A box whose two corners share one x comes out as an upright line, here at x = 168 to
        // 552.
        painter.drawLine(104 + 64 * k, top, 104 + 64 * k, bottom, Blue, Box, Patterned, kDotted);
    }
    // The solid lines come last because the outer frame runs over edges of the dotted boxes.
    painter.drawLine(104, top, 104, bottom, Cyan, Line, Solid, 0);
    painter.drawLine(8, top, 616, bottom, Cyan, Box, Solid, 0);
}

void ShowTitle(TextScreen& screen) {
    SetAttr(screen, attr::White);
    Locate(screen, 10, 2);
    PutText(screen, "ＰＬＯＸＥN　データ編集メニュー");
}

void ShowHelpLine(TextScreen& screen, FileSet& files) {
    // The column follows the main file's sx at eight dots a column: sx = 80 clears from column 10
    // and writes from column 12.
    const int column = MainFileSlot(files).settings.sx / 8;
    SetAttr(screen, attr::Yellow);
    ClearToLineEnd(screen, column, 24);
    Locate(screen, column + 2, 24);
    PutText(screen, " ＜データ数の変更:[TAB]  メニューに戻る:[ESC]＞ ");
}

void DrawScreen(DataList& list) {
    ClearDisplay(list.screen, ClearArea::Both);
    ShowTitle(list.screen);
    // The distance from the start of the slots array is the main file's slot number.
    DrawDataList(list.screen, list.painter, list.files, list.cells,
                 static_cast<int>(&MainFileSlot(list.files) - list.files.slots));
    ShowHelpLine(list.screen, list.files);
}

// A count the list has no cells for is refused with the bell and asked again.
void EditCount(TextScreen& screen, FileSlot& slot) {
    for (;;) {
        // A copy is edited, so a refused entry such as 25 never reaches the table, and PrintCount
        // puts the old count back on the screen.
        int16_t count = slot.table.count;
        SetAttr(screen, attr::White);
        EditInteger(screen, count, kCountWidth, kCountColumn, kCountRow, 0);
        if (count >= 0 && count <= kCountLimit) {
            slot.table.count = count;
            PrintCount(screen, slot);
            return;
        }
        platform::beep();
        PrintCount(screen, slot);
    }
}

// Wraps within the pairs in use: with count 5, index 4 goes to 0. An index at or past the count,
// which Return can reach, stays where it is.
void MoveRight(Cursor& cursor, int count) {
    if (cursor.index >= count) return;
    cursor.index = cursor.index == count - 1 ? 0 : cursor.index + 1;
}

// From index 0 this goes to the last pair in use, or stays with no pairs. An index past the count
// just steps down, so 7 becomes 6 even with count 5.
void MoveLeft(Cursor& cursor, int count) {
    if (cursor.index > 0) {
        --cursor.index;
    } else if (count > 0) {
        cursor.index = count - 1;
    }
}

// Sets the value to zero without touching the count or moving the later pairs up. The cursor
// stays, so the loop's next turn opens the same field again.
void ClearCell(DataList& list, FileSlot& slot, const Cursor& cursor) {
    TextScreen& screen = list.screen;
    DataTable& table = slot.table;
    const int i = cursor.index;
    const DataCell& cell = cursor.row == CellRow::X ? list.cells.x[i] : list.cells.y[i];
    (cursor.row == CellRow::X ? table.x : table.y)[i] = 0.0;
    if (i < table.count) {
        SetAttr(screen, attr::Yellow);
        Locate(screen, cell.column, cell.row);
        PutText(screen, "         ");
    }
    MarkLineChanged(table.pointLine[i]);
}

// Edits the cell under the cursor and shows its value in the list's format
// again; the pair counts as changed once its cell has been left.
int EditCell(DataList& list, FileSlot& slot, const Cursor& cursor) {
    TextScreen& screen = list.screen;
    DataTable& table = slot.table;
    const GraphSettings& settings = slot.settings;
    const int i = cursor.index;
    const DataCell& cell = cursor.row == CellRow::X ? list.cells.x[i] : list.cells.y[i];
    // A reference into the table, so EditReal works on the stored value itself.
    double& value = (cursor.row == CellRow::X ? table.x : table.y)[i];
    SetAttr(screen, attr::White);
    const int key = EditReal(screen, value, settings.valueWidth, settings.valueDecimals,
                             cell.column, cell.row, 0);
    if (i < table.count) {
        SetAttr(screen, attr::Yellow);
        PrintValue(screen, cell, settings, value);
    }
    MarkLineChanged(table.pointLine[i]);
    ShowHelpLine(screen, list.files);
    return key;
}

}  // namespace

void DrawDataList(TextScreen& screen, graphics::Painter& painter, FileSet& files,
                  DataListCells& cells, int slotIndex) {
    const FileSlot& slot = SlotAt(files, slotIndex);
    const DataTable& table = slot.table;
    const GraphSettings& settings = slot.settings;
    SetAttr(screen, attr::Cyan);
    PrintAt(screen, 56, 2, "【ﾌｧｲﾙ:%s】", ShownName(slot.dataFileName, kNameSize - 1).c_str());
    PrintCount(screen, slot);
    for (int b = 0; b < kBlocks; ++b) {
        // Tops are 40, 136 and 232 dots, and with 16 dots to a text row the label rows are 4, 10
        // and 16. The x and y values lie two and four rows further down, so 6 + 6 * b and 8 + 6 *
        // b below must change along with this.
        const int top = 40 + 96 * b;
        const int labelRow = top / 16 + 2;
        DrawBlockRules(painter, top);
        SetAttr(screen, attr::Cyan);
        Locate(screen, 3, labelRow);
        PutText(screen, "ﾃﾞｰﾀ番号");
        // The precision of %.*s counts bytes, not columns, so the title is measured first. The
        // start column is passed because the width of a TAB depends on it.
        PrintAt(screen, 3, labelRow + 2, "%.*s", BytesWithinField(settings.gxrem, 3, kLabelWidth),
                settings.gxrem);
        PrintAt(screen, 3, labelRow + 4, "%.*s", BytesWithinField(settings.gyrem, 3, kLabelWidth),
                settings.gyrem);
        for (int k = 0; k < kCellsPerBlock; ++k) {
            PrintAt(screen, 17 + 8 * k, labelRow, "%2d", kCellsPerBlock * b + k + 1);
        }
        SetAttr(screen, attr::Yellow);
        for (int k = 0; k < kCellsPerBlock; ++k) {
            const int i = kCellsPerBlock * b + k;
            // Positions are stored for unused pairs too, since the cursor can reach them. The
            // last, b = 2 and k = 7, is index 23 at column 70, rows 18 and 20.
            cells.x[i] = {14 + 8 * k, 6 + 6 * b};
            cells.y[i] = {14 + 8 * k, 8 + 6 * b};
            if (i < table.count) {
                PrintValue(screen, cells.x[i], settings, table.x[i]);
                PrintValue(screen, cells.y[i], settings, table.y[i]);
            }
        }
    }
}

int DataEditor(TextScreen& screen, graphics::Painter& painter, FileSet& files,
               DataListCells& cells) {
    DataList list{screen, painter, files, cells};
    // Set on entry, so the file counts as modified even if ESC follows at once.
    MainFileSlot(files).dataModified = 1;
    DrawScreen(list);
    Cursor cursor;
    for (;;) {
        // Fetched again each turn, because RollMainFile may have made another slot the main file.
        FileSlot& slot = MainFileSlot(files);
        const int key = EditCell(list, slot, cursor);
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
                // Unlike the arrow keys, Return walks through all 24 pairs and wraps from 23 to 0,
                // so values can be typed beyond the present count.
                cursor.index = (cursor.index + 1) % kDataCells;
                break;
            case keycode::Del:
            case keycode::Bs:
                ClearCell(list, slot, cursor);
                break;
            case keycode::Tab:
                EditCount(screen, slot);
                break;
            case keycode::RollUp:
            case keycode::RollDown:
                // The cursor keeps its row and index in the new file; the cell positions are the
                // same for every slot.
                RollMainFile(files, key == keycode::RollUp);
                MainFileSlot(files).dataModified = 1;
                DrawScreen(list);
                break;
            case keycode::Esc:
                return keycode::Esc;
            default:
                break;
        }
    }
}

}  // namespace ploxen
