/*
 * Draws text, frames and saved areas straight into the machine's text memory, and hands key
 * presses to the selector. Positions arrive counted from 1, and cellAt turns them into array
 * indices. Text, blanks and frames go through putCell, which drops cells off the screen and mends
 * two-byte characters it cuts; fills, restores and scrolls move whole cells without that care. The
 * cursor belongs to the machine and counts from 0, while the current attribute and the save areas
 * belong to the LauncherScreen object. There is one save area of each kind, so a second save
 * replaces what it overlaps of the first.
 */
#include "LauncherScreen.h"

#include <algorithm>

#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"

namespace mentak {

using platform::Cell;
using platform::CellHalf;
using platform::kColumns;
using platform::kRows;

namespace {

// Checks no bounds: the caller must have passed onScreen or clip first. Column 1, row 1 is
// cell[0][0].
Cell& cellAt(int column, int row) { return platform::machine().text.cell[row - 1][column - 1]; }

bool onScreen(int column, int row) {
    return column >= 1 && column <= kColumns && row >= 1 && row <= kRows;
}

// A cell written over one half of a two-byte character leaves the other half blank,
// so no half character is left showing.
void breakPair(int column, int row) {
    Cell& cell = cellAt(column, row);
    // The neighbour is blanked only if it really is the matching half, and it keeps its own
    // attribute. Overwriting the left half at column 10 turns column 11 into a blank of unchanged
    // colour.
    if (cell.half == CellHalf::Left && column < kColumns) {
        Cell& right = cellAt(column + 1, row);
        if (right.half == CellHalf::Right) right = Cell{0x20, CellHalf::Single, right.attr};
    } else if (cell.half == CellHalf::Right && column > 1) {
        Cell& left = cellAt(column - 1, row);
        if (left.half == CellHalf::Left) left = Cell{0x20, CellHalf::Single, left.attr};
    }
}

// Cuts a rectangle, both ends included, down to the screen. One that lies wholly outside ends with
// left > right or top > bottom, so the loops of SaveRegion and RestoreRegion do nothing.
void clip(int& left, int& top, int& right, int& bottom) {
    left = std::max(left, 1);
    top = std::max(top, 1);
    right = std::min(right, kColumns);
    bottom = std::min(bottom, kRows);
}

}  // namespace

void LauncherScreen::putCell(int column, int row, uint8_t code, CellHalf half) {
    // Cells off the screen are dropped silently, so a frame or a blanked area may overhang an
    // edge.
    if (!onScreen(column, row)) return;
    // This must come before the write, because it reads the half that the old cell held.
    breakPair(column, row);
    cellAt(column, row) = Cell{code, half, currentAttribute_};
}

uint8_t AttributeOf(int colour) {
    if (colour >= 0 && colour <= 7) return static_cast<uint8_t>(colour);
    // The tens only mark reversal: 16 gives 6 | 0x20 = 0x26. The gap values 8 and 9 fall through
    // to 7.
    if (colour >= 10 && colour <= 17) return static_cast<uint8_t>((colour - 10) | 0x20);
    return 7;
}

void LauncherScreen::SetColour(int colour) { currentAttribute_ = AttributeOf(colour); }

void LauncherScreen::WriteText(std::string_view text) {
    // The cursor counts from 0 and putCell from 1, so the position is shifted by one here and
    // shifted back at the end.
    auto& cursor = platform::machine().cursor;
    int column = cursor.column + 1;
    int row = cursor.row + 1;
    for (std::size_t i = 0; i < text.size() && row <= kRows; ++i) {
        const uint8_t b = static_cast<uint8_t>(text[i]);
        // A lead byte counts as a pair only with a valid trail byte after it; one at the very end
        // of the text is written as a single cell.
        const bool pair = !singleByteMode_ && platform::isLeadByte(b) && i + 1 < text.size() &&
                          platform::isTrailByte(static_cast<uint8_t>(text[i + 1]));
        if (pair && column == kColumns) {
            // A two-byte character does not straddle two rows.
            putCell(column, row, 0x20, CellHalf::Single);
            column = 1;
            ++row;
            // The pair did not fit at the end of row 25, so it and the rest of the text are
            // dropped.
            if (row > kRows) break;
        }
        if (pair) {
            putCell(column, row, b, CellHalf::Left);
            putCell(column + 1, row, static_cast<uint8_t>(text[i + 1]), CellHalf::Right);
            column += 2;
            ++i;
        } else {
            putCell(column, row, b, CellHalf::Single);
            ++column;
        }
        // Wrapping happens as soon as column 80 is filled, not when the next character comes. A
        // pair starts at column 79 at the latest, so the column never gets past 81.
        if (column > kColumns) {
            column = 1;
            ++row;
        }
    }
    // Text that fills row 25 to its last cell leaves column 1, row 26, which is pulled back to the
    // start of row 25. The next WriteText would then overwrite that row.
    cursor.column = std::min(column, kColumns) - 1;
    cursor.row = std::min(row, kRows) - 1;
}

void LauncherScreen::NewLine() {
    auto& cursor = platform::machine().cursor;
    cursor.column = 0;
    // On row 25 the cursor stays on that row; nothing scrolls.
    cursor.row = std::min(cursor.row + 1, kRows - 1);
}

void LauncherScreen::WriteAt(int column, int row, int colour, std::string_view text) {
    // A start off the screen leaves cursor and colour as they were. Otherwise the colour stays in
    // force for later calls such as BlankRows.
    if (!onScreen(column, row)) return;
    auto& cursor = platform::machine().cursor;
    cursor.column = column - 1;
    cursor.row = row - 1;
    SetColour(colour);
    WriteText(text);
}

// The blanks take the current attribute, so the colour set last decides how the cleared area
// looks.
void LauncherScreen::BlankRows(int column, int firstRow, int width, int rowCount) {
    for (int row = firstRow; row < firstRow + rowCount; ++row) {
        for (int c = column; c < column + width; ++c) putCell(c, row, 0x20, CellHalf::Single);
    }
}

// Clears with the current attribute, so a caller that wants a white screen calls SetColour(7)
// first.
void LauncherScreen::ClearScreen() {
    platform::machine().text.clear(currentAttribute_);
    platform::machine().cursor.column = 0;
    platform::machine().cursor.row = 0;
}

// Replaces every cell, so no half character can remain and breakPair is not needed. Cursor and
// current attribute are left alone.
void LauncherScreen::FillScreen(uint8_t character, uint8_t attribute) {
    for (auto& row : platform::machine().text.cell) {
        for (Cell& cell : row) cell = Cell{character, CellHalf::Single, attribute};
    }
}

// Position and size describe the inside; the frame lies one cell outside it. For column 3, row 5,
// width 48, height 10 the frame runs through columns 2 and 51 and rows 4 and 15. The frame's
// colour stays current afterwards.
void LauncherScreen::DrawBox(int column, int row, int width, int height, int colour, int style) {
    SetColour(7);
    // The blanked area reaches two columns beyond the right side of the frame: with the same
    // numbers, columns 2 to 53.
    BlankRows(column - 1, row - 1, width + 4, height + 2);
    SetColour(colour);
    singleByteMode_ = true;
    uint8_t horizontal = 0x20, vertical = 0x20;
    uint8_t corners[4] = {0x20, 0x20, 0x20, 0x20};
    if (style == 1 || style == 2) {
        horizontal = 0x95;
        vertical = 0x96;
        const uint8_t base = style == 1 ? 0x98 : 0x9C;
        // Four consecutive codes serve as corners in the order top left, top right, bottom left,
        // bottom right; style 1 uses 0x98 to 0x9B.
        for (int i = 0; i < 4; ++i) corners[i] = static_cast<uint8_t>(base + i);
    }
    const int right = column + width;
    const int bottom = row + height;
    putCell(column - 1, row - 1, corners[0], CellHalf::Single);
    putCell(right, row - 1, corners[1], CellHalf::Single);
    putCell(column - 1, bottom, corners[2], CellHalf::Single);
    putCell(right, bottom, corners[3], CellHalf::Single);
    for (int c = column; c < right; ++c) {
        putCell(c, row - 1, horizontal, CellHalf::Single);
        putCell(c, bottom, horizontal, CellHalf::Single);
    }
    for (int r = row; r < bottom; ++r) {
        putCell(column - 1, r, vertical, CellHalf::Single);
        putCell(right, r, vertical, CellHalf::Single);
    }
    singleByteMode_ = false;
}

// Copies cells only. The cursor is not saved, so RestoreScreen leaves it wherever it is by then.
void LauncherScreen::SaveScreen() {
    std::copy(&platform::machine().text.cell[0][0],
              &platform::machine().text.cell[0][0] + kRows * kColumns, &screenSave_[0][0]);
}

void LauncherScreen::RestoreScreen() {
    std::copy(&screenSave_[0][0], &screenSave_[0][0] + kRows * kColumns,
              &platform::machine().text.cell[0][0]);
}

void LauncherScreen::SaveRow(int row) {
    if (row < 1 || row > kRows) return;
    std::copy(platform::machine().text.cell[row - 1],
              platform::machine().text.cell[row - 1] + kColumns, rowSave_);
}

// The saved row does not remember where it came from; the caller must name the same row again.
void LauncherScreen::RestoreRow(int row) {
    if (row < 1 || row > kRows) return;
    std::copy(rowSave_, rowSave_ + kColumns, platform::machine().text.cell[row - 1]);
}

void LauncherScreen::SaveRegion(int left, int top, int right, int bottom, RegionPart part) {
    clip(left, top, right, bottom);
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            const Cell& cell = cellAt(c, r);
            // Cells are stored at their own screen position, so a restore must use the same
            // coordinates as the save. The attribute copied along here is never read back;
            // RestoreRegion takes attributes from regionAttributes_.
            if (part != RegionPart::Attributes) regionCharacters_[r - 1][c - 1] = cell;
            if (part != RegionPart::Characters) regionAttributes_[r - 1][c - 1] = cell.attr;
        }
    }
}

void LauncherScreen::RestoreRegion(int left, int top, int right, int bottom, RegionPart part) {
    clip(left, top, right, bottom);
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            Cell& cell = cellAt(c, r);
            if (part != RegionPart::Attributes) {
                cell.code = regionCharacters_[r - 1][c - 1].code;
                cell.half = regionCharacters_[r - 1][c - 1].half;
            }
            if (part != RegionPart::Characters) cell.attr = regionAttributes_[r - 1][c - 1];
        }
    }
}

void LauncherScreen::ScrollRegionUp(int left, int top, int right, int bottom) {
    clip(left, top, right, bottom);
    // Going from the top down, each row is read before it is overwritten; the other way round the
    // bottom row would be repeated throughout.
    for (int r = top; r < bottom; ++r) {
        for (int c = left; c <= right; ++c) cellAt(c, r) = cellAt(c, r + 1);
    }
    // The freed row gets default cells, not the current attribute.
    for (int c = left; c <= right; ++c) cellAt(c, bottom) = Cell{};
}

void LauncherScreen::ScrollRegionDown(int left, int top, int right, int bottom) {
    clip(left, top, right, bottom);
    // Runs from the bottom up for the same reason that ScrollRegionUp runs down.
    for (int r = bottom; r > top; --r) {
        for (int c = left; c <= right; ++c) cellAt(c, r) = cellAt(c, r - 1);
    }
    for (int c = left; c <= right; ++c) cellAt(c, top) = Cell{};
}

void HideCursor() { platform::machine().cursor.mode = platform::CursorMode::Hidden; }
void ShowCursor() { platform::machine().cursor.mode = platform::CursorMode::Blinking; }
void HideKeyLine() {}
void ShowKeyLine() {}
void Beep() { platform::beep(); }

void LauncherScreen::FlushKeys() {
    // Without this, the second half of a key already dropped would be taken for the next key.
    pendingScan_ = -1;
    platform::flushKeys();
}

int LauncherScreen::ReadKey() {
    if (pendingScan_ >= 0) {
        const int scan = pendingScan_;
        pendingScan_ = -1;
        return scan;
    }
    const platform::KeyEvent key = platform::readKey();
    if (key.ch == 0) {
        // The scan code waits here for the next call, which returns it without reading a new key.
        // A FlushKeys between the two calls loses it.
        pendingScan_ = key.scan;
        return 0;
    }
    return key.ch;
}

}  // namespace mentak
