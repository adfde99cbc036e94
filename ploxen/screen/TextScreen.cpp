/*
 * Keeps a character screen in the cells of platform::machine() and draws text, lines and windows
 * into them. Text runs byte by byte through a Flow, which refers to either the output cursor or
 * the console cursor, so one interpreter serves both. Line drawing reads the cells already there
 * to choose joints, and windows copy the cells they cover into a buffer that CloseWindow plays
 * back in the same order. The functions share the state in TextScreen, which InitScreen must set
 * up first. Positions passed in count from 1, the stored ones from 0.
 */
#include "screen/TextScreen.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "data/FormatReal.h"
#include "graphics/GraphicsLayer.h"
#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"

namespace ploxen {

TextScreenState TextScreen;

namespace {

using platform::Cell;
using platform::CellHalf;

constexpr int kLastColumn = platform::kColumns - 1;

bool isLead(int b) { return platform::isLeadByte(static_cast<uint8_t>(b)); }

// The display attribute of a code: bit 3 and the high byte have no visible effect.
uint8_t displayAttr(int code) { return static_cast<uint8_t>(code & 0xF7); }

int lastRow() { return TextScreen.rows - 1; }

// Checks no bounds: the caller clamps the position or tests it with onGrid first.
Cell& cellAt(int column, int row) { return platform::machine().text.cell[row][column]; }

bool onGrid(int column, int row) {
    return column >= 0 && column <= kLastColumn && row >= 0 && row <= lastRow();
}

// Drops a cell off the grid, so lines may run past the edge. The cell takes the current attribute,
// so SetAttr has to come before the write.
void setCell(int column, int row, uint8_t code, CellHalf half = CellHalf::Single) {
    if (!onGrid(column, row)) return;
    cellAt(column, row) = Cell{code, half, displayAttr(TextScreen.attrCode)};
}

// The machine holds its own copy of the cursor, which goes stale unless this follows a change of
// column or row.
void syncSystemCursor() {
    platform::machine().cursor.column = TextScreen.column;
    platform::machine().cursor.row = TextScreen.row;
}

// A cursor that text flows through: the output cursor over the whole screen,
// or the console cursor inside the text window.
struct Flow {
    int& column;
    int& row;
    bool& wrapPending;
    // The first byte of a pair still waiting for its second, -1 when there is none. As it refers
    // to the state, a pair may be split over two PutChar calls.
    int& leadByte;
    int left, top, right, bottom;
};

Flow outputFlow() {
    return Flow{
        TextScreen.column, TextScreen.row, TextScreen.wrapPending, TextScreen.leadByte, 0, 0,
        kLastColumn,       lastRow()};
}

Flow consoleFlow() {
    return Flow{TextScreen.consoleColumn, TextScreen.consoleRow, TextScreen.consoleWrapPending,
                TextScreen.consoleLead,   TextScreen.winLeft,    TextScreen.winTop,
                TextScreen.winRight,      TextScreen.winBottom};
}

// Moves the rows of the flow's rectangle up by one and leaves the cursor at the start of the
// blanked last row. The new row gets the current attribute; a rectangle of one row is just
// blanked.
void scroll(Flow& f) {
    for (int r = f.top; r < f.bottom; ++r)
        for (int c = f.left; c <= f.right; ++c) cellAt(c, r) = cellAt(c, r + 1);
    for (int c = f.left; c <= f.right; ++c) setCell(c, f.bottom, 0x20);
    f.column = f.left;
    f.row = f.bottom;
    f.wrapPending = false;
}

void nextLine(Flow& f) {
    if (f.row >= f.bottom) {
        scroll(f);
    } else {
        f.column = f.left;
        ++f.row;
    }
}

// Past the right edge: the next row, except on the last row, where the cursor
// waits on the last column so the screen scrolls only when more text comes.
void afterWrite(Flow& f) {
    // With right = 79, a write in column 79 leaves column at 80: it becomes the left edge of the
    // next row, or 79 again with wrapPending set on the last row.
    if (f.column <= f.right) return;
    if (f.row < f.bottom) {
        f.column = f.left;
        ++f.row;
    } else {
        f.column = f.right;
        f.wrapPending = true;
    }
}

void writeSingle(Flow& f, uint8_t b) {
    if (f.wrapPending) scroll(f);
    setCell(f.column, f.row, b);
    ++f.column;
    afterWrite(f);
}

void flowByte(Flow& f, int b) {
    b &= 0xFF;
    // Tested before the control codes: whatever byte follows a lead byte becomes the right half of
    // the character.
    if (f.leadByte >= 0) {
        if (f.wrapPending) scroll(f);
        // A full-width character never straddles the end of a row.
        if (f.column >= f.right) nextLine(f);
        // Both halves fit here: with right = 79 a pair due at column 79 has moved to the next row,
        // while one at 78 stays.
        setCell(f.column, f.row, static_cast<uint8_t>(f.leadByte), CellHalf::Left);
        setCell(f.column + 1, f.row, static_cast<uint8_t>(b), CellHalf::Right);
        f.column += 2;
        f.leadByte = -1;
        afterWrite(f);
        return;
    }
    if (isLead(b)) {
        f.leadByte = b;
        return;
    }
    // These two leave before the pending scroll is carried out, so they change nothing at all.
    if (b == 0x0B || b == 0x0C) return;
    // Control codes release the pending scroll too: a carriage return after a full last row lands
    // on the new blank row.
    if (f.wrapPending) scroll(f);
    switch (b) {
        case 0x07:
            platform::beep();
            break;
        case 0x08:
            // Moves the cursor without erasing, and stops at the left edge of the flow.
            if (f.column > f.left) --f.column;
            break;
        case 0x09:
            // Writes real blanks up to the next stop, counted from the screen's first column even
            // inside a window: with a tab width of 8, column 10 gets 6 blanks and column 16 gets
            // 8.
            for (int n = TextScreen.tabWidth - f.column % TextScreen.tabWidth; n > 0; --n)
                writeSingle(f, 0x20);
            break;
        case 0x0A:
            nextLine(f);
            break;
        case 0x0D:
            f.column = f.left;
            break;
        default:
            writeSingle(f, static_cast<uint8_t>(b));
            break;
    }
}

int clampColumn(int column) { return std::clamp(column, 1, platform::kColumns) - 1; }
int clampRow(int row) { return std::clamp(row, 1, TextScreen.rows) - 1; }

void blankRect(int left, int top, int right, int bottom) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) setCell(c, r, 0x20);
}

// Bit 1 of the mode makes the cursor visible, bit 0 makes a visible one steady: 2 blinks, 3 is
// steady, 0 and 1 are hidden.
platform::CursorMode platformMode(CursorMode cursor) {
    const int mode = static_cast<int>(cursor);
    if (!(mode & 2)) return platform::CursorMode::Hidden;
    return (mode & 1) ? platform::CursorMode::Steady : platform::CursorMode::Blinking;
}

// A null attrCode keeps the current attribute; otherwise the new one stays in force after the
// call. A failed format prints nothing but still moves the cursor.
int vprintAt(int column, int row, const int* attrCode, const char* format, va_list args) {
    char buffer[512];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0) {
        n = 0;
        buffer[0] = '\0';
    }
    Locate(column, row);
    if (attrCode) SetAttr(*attrCode);
    PutText(buffer);
    // vsnprintf reports the full length even when it cuts the text, so a result of 600 bytes gives
    // 511, the number printed.
    return std::min(n, static_cast<int>(sizeof buffer) - 1);
}

}  // namespace

// The old settings are saved before the defaults overwrite them, so a second call without
// TermScreen would save the defaults instead. The cells themselves are not cleared.
void InitScreen() {
    TextScreen.savedKeyLineShown = TextScreen.keyLineShown;
    TextScreen.savedAttrCode = TextScreen.attrCode;
    switch (platform::machine().cursor.mode) {
        case platform::CursorMode::Hidden:
            TextScreen.savedCursorMode = CursorMode::Hidden;
            break;
        case platform::CursorMode::Blinking:
            TextScreen.savedCursorMode = CursorMode::Blinking;
            break;
        case platform::CursorMode::Steady:
            TextScreen.savedCursorMode = CursorMode::Steady;
            break;
    }
    // The Linux screen has one line mode.
    TextScreen.rows = platform::kRows;
    TextScreen.winLeft = 0;
    TextScreen.winTop = 0;
    TextScreen.winRight = kLastColumn;
    TextScreen.winBottom = lastRow();
    TextScreen.consoleColumn = TextScreen.consoleRow = 0;
    TextScreen.consoleWrapPending = false;
    TextScreen.consoleLead = -1;
    TextScreen.column = TextScreen.row = 0;
    TextScreen.wrapPending = false;
    TextScreen.leadByte = -1;
    TextScreen.attrCode = 7;
    TextScreen.tabWidth = 8;
    SetCursorMode(CursorMode::Blinking);
    syncSystemCursor();
}

// Puts back the key line, attribute and cursor mode that InitScreen saved; the text and the cursor
// position stay.
void TermScreen() {
    SetKeyLine(TextScreen.savedKeyLineShown);
    SetAttr(TextScreen.savedAttrCode);
    SetCursorMode(TextScreen.savedCursorMode);
}

// Linux has no system function-key line; the state is kept so that TermScreen
// can put back what InitScreen found.
void SetKeyLine(int on) { TextScreen.keyLineShown = on != 0; }

// Bits 8-10 of a code have no meaning and are not kept.
void SetAttr(int code) { TextScreen.attrCode = code & 0xF8FF; }
int GetAttr() { return TextScreen.attrCode; }

void SetCursorMode(CursorMode mode) {
    TextScreen.cursorMode = mode;
    platform::machine().cursor.mode = platformMode(mode);
}
CursorMode GetCursorMode() { return TextScreen.cursorMode; }

// Dropping wrapPending keeps text printed at the new place from scrolling the screen first.
void Locate(int column, int row) {
    TextScreen.column = clampColumn(column);
    TextScreen.row = clampRow(row);
    TextScreen.wrapPending = false;
    syncSystemCursor();
}
// Counted from 0 while Locate counts from 1: add 1 to column and row to return to a position.
int CursorColumn() { return TextScreen.column; }
int CursorRow() { return TextScreen.row; }

void PutChar(int b) {
    Flow f = outputFlow();
    flowByte(f, b);
    syncSystemCursor();
}

void PutText(const char* text) {
    Flow f = outputFlow();
    for (const char* p = text; *p; ++p) flowByte(f, static_cast<unsigned char>(*p));
    syncSystemCursor();
}

int PrintAt(int column, int row, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vprintAt(column, row, nullptr, format, args);
    va_end(args);
    return n;
}

int PrintAtAttr(int column, int row, int attrCode, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vprintAt(column, row, &attrCode, format, args);
    va_end(args);
    return n;
}

void PutReal(double value, int width, int decimals) {
    PutText(FormatReal(value, width, decimals).c_str());
}

void PutSpaces(int count) {
    Flow f = outputFlow();
    for (int i = 0; i < count; ++i) flowByte(f, 0x20);
    syncSystemCursor();
}

// The console keeps its own position between calls. The output cursor is then moved to it, so a
// following PutText goes on from there; output text does not move the console cursor in turn.
void ConsolePutText(const char* text) {
    Flow f = consoleFlow();
    for (const char* p = text; *p; ++p) flowByte(f, static_cast<unsigned char>(*p));
    TextScreen.column = TextScreen.consoleColumn;
    TextScreen.row = TextScreen.consoleRow;
    TextScreen.wrapPending = TextScreen.consoleWrapPending;
    syncSystemCursor();
}

// Bit 0 clears the text window and sends the console cursor to its top left, bit 1 clears the
// graphics; 3 does both. The output cursor stays where it was.
void ClearDisplay(ClearArea area) {
    const int mode = static_cast<int>(area);
    if (mode & 1) {
        blankRect(TextScreen.winLeft, TextScreen.winTop, TextScreen.winRight, TextScreen.winBottom);
        TextScreen.consoleColumn = TextScreen.winLeft;
        TextScreen.consoleRow = TextScreen.winTop;
        TextScreen.consoleWrapPending = false;
    }
    if (mode & 2) graphics::clear();
}

// Blanks up to the right edge of the text window, not of the screen; a start beyond that edge
// clears nothing.
void ClearToLineEnd(int column, int row) {
    blankRect(clampColumn(column), clampRow(row), TextScreen.winRight, clampRow(row));
}

void ClearRect(int left, int top, int right, int bottom) {
    blankRect(clampColumn(left), clampRow(top), clampColumn(right), clampRow(bottom));
}

void SetAttrRect(int left, int top, int right, int bottom, int attrCode) {
    // The attribute stays current after the call, even for an empty rectangle; callers that need
    // the old one save it.
    SetAttr(attrCode);
    // Has to precede the clamping: columns 95 to 90 would both become the last column and colour a
    // cell there.
    if (left > right || top > bottom) return;
    const uint8_t a = displayAttr(TextScreen.attrCode);
    for (int r = clampRow(top); r <= clampRow(bottom); ++r)
        for (int c = clampColumn(left); c <= clampColumn(right); ++c) cellAt(c, r).attr = a;
}

// ---- frames ----

namespace {

// Half of a full-width character can have the same byte as a line code, so only single cells count
// as lines.
bool holds(int column, int row, uint8_t code) {
    if (!onGrid(column, row)) return false;
    const Cell& c = cellAt(column, row);
    return c.half == CellHalf::Single && c.code == code;
}

}  // namespace

void DrawHLine(int row, int left, int right, int style) {
    const bool single = style == 1;
    const int r = row - 1;
    for (int column = left; column <= right; ++column) {
        const int c = column - 1;
        uint8_t code = single ? line::Horizontal : line::DoubleHorizontal;
        // A vertical line already in the cell is joined: a tee where this line starts or ends on
        // it, a cross where it passes through.
        if (holds(c, r, line::Vertical)) {
            if (column == left)
                code = single ? line::TeeRight : line::DoubleTeeRight;
            else if (column == right)
                code = single ? line::TeeLeft : line::DoubleTeeLeft;
            else
                code = single ? line::Cross : line::DoubleCross;
        }
        setCell(c, r, code);
    }
}

// Joins horizontal lines as DrawHLine joins vertical ones, so the two may be drawn in either
// order. Only the cross differs for a double line; the tees at the ends are the same.
void DrawVLine(int column, int top, int bottom) {
    const int c = column - 1;
    for (int row = top; row <= bottom; ++row) {
        const int r = row - 1;
        const bool onSingle = holds(c, r, line::Horizontal);
        const bool onDouble = holds(c, r, line::DoubleHorizontal);
        uint8_t code = line::Vertical;
        if (onSingle || onDouble) {
            if (row == top)
                code = line::TeeDown;
            else if (row == bottom)
                code = line::TeeUp;
            else
                code = onSingle ? line::Cross : line::DoubleCross;
        }
        setCell(c, r, code);
    }
}

int DrawFrame(int left, int top, int right, int bottom, int rounded) {
    // Anything under 3 by 3 cells has no inside, so nothing is drawn.
    if (right - left < 2 || bottom - top < 2) return -1;
    DrawHLine(top, left + 1, right - 1, 1);
    DrawHLine(bottom, left + 1, right - 1, 1);
    DrawVLine(left, top + 1, bottom - 1);
    DrawVLine(right, top + 1, bottom - 1);
    // The sides stop one cell short of the corners, which are set outright and replace what stood
    // there.
    setCell(left - 1, top - 1, rounded ? line::RoundTopLeft : line::TopLeft);
    setCell(right - 1, top - 1, rounded ? line::RoundTopRight : line::TopRight);
    setCell(left - 1, bottom - 1, rounded ? line::RoundBottomLeft : line::BottomLeft);
    setCell(right - 1, bottom - 1, rounded ? line::RoundBottomRight : line::BottomRight);
    return 0;
}

// ---- windows ----

namespace {

constexpr int kBytesPerCell = 4;

// The two columns saved on each side of a window, kept on the screen.
int leftStrip(int left) { return std::max(left - 2, 0); }
// The strip covers this column and the next, hence the limit one before the last. At a screen edge
// a strip overlaps the rectangle, and the shared cells are stored twice with the same content.
int rightStrip(int right) { return std::min(right + 1, kLastColumn - 1); }

// Advances p by kBytesPerCell; restoreCell must read the same layout back.
void saveCell(uint8_t*& p, int column, int row) {
    const Cell& c = cellAt(column, row);
    *p++ = c.code;
    *p++ = static_cast<uint8_t>(c.half);
    *p++ = c.attr;
    *p++ = 0;
}

void restoreCell(const uint8_t*& p, int column, int row) {
    Cell& c = cellAt(column, row);
    c.code = p[0];
    c.half = static_cast<CellHalf>(p[1]);
    c.attr = p[2];
    p += kBytesPerCell;
}

// Visits the saved cells in their stored order: the rectangle row by row, then
// per row the two columns left of it and the two right of it.
// The rectangle is counted from 0.
template <typename Visit>
void forSavedCells(int left, int top, int right, int bottom, Visit visit) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) visit(c, r);
    // Four strip cells per row, wherever the window lies, so the buffer size depends on its height
    // and width alone.
    for (int r = top; r <= bottom; ++r) {
        const int l = leftStrip(left), rs = rightStrip(right);
        visit(l, r);
        visit(l + 1, r);
        visit(rs, r);
        visit(rs + 1, r);
    }
}

// Unlike SetAttrRect it counts from 0, leaves the current attribute alone and clips instead of
// clamping, so a shadow past the screen edge paints nothing.
void setAttrCells(int left, int top, int right, int bottom, int attrCode) {
    const uint8_t a = displayAttr(attrCode);
    for (int r = std::max(top, 0); r <= std::min(bottom, lastRow()); ++r)
        for (int c = std::max(left, 0); c <= std::min(right, kLastColumn); ++c)
            cellAt(c, r).attr = a;
}

}  // namespace

int OpenWindow(TextWindow& window, int left, int top, int right, int bottom, int flags,
               int bodyAttr, int attr1, int attr2) {
    const bool noFrame = flags & kWindowNoFrame;
    const bool shadow = flags & kWindowShadow;
    const int current = GetAttr();
    const int frameAttr = noFrame || attr1 < 0 ? current : attr1;
    // Without a frame attr1 gives the shadow's attribute and attr2 is not used. A negative value
    // stands for the current attribute.
    int shadowAttr = noFrame ? attr1 : attr2;
    if (shadowAttr < 0) shadowAttr = current;

    // Inside the layer from here on: counted from 0, kept on the screen.
    const int l = clampColumn(left), t = clampRow(top);
    // An inverted rectangle shrinks to a single column or row, so the sizes below are at least 1.
    const int r = std::max(clampColumn(right), l), b = std::max(clampRow(bottom), t);
    const int savedRight = std::min(r + (shadow ? 1 : 0), kLastColumn);
    const int savedBottom = std::min(b + (shadow ? 1 : 0), lastRow());
    const std::size_t rows = savedBottom - t + 1, width = savedRight - l + 1;
    std::vector<uint8_t> saved;
    try {
        // One mark byte, then the cells with four strip cells per row: 10 by 5 cells without a
        // shadow take 5 * 14 * 4 + 1 = 281 bytes.
        saved.resize(rows * (width + 4) * kBytesPerCell + 1);
    } catch (const std::bad_alloc&) {
        // Nothing has been drawn or recorded yet, so the screen and the window record are
        // unchanged.
        return -1;
    }
    saved[0] = 1;
    uint8_t* p = saved.data() + 1;
    forSavedCells(l, t, savedRight, savedBottom, [&](int c, int row) { saveCell(p, c, row); });
    window.saved = std::move(saved);
    // The record counts from 1, as every position the callers see.
    window.left = l + 1;
    window.top = t + 1;
    // The recorded right and bottom include the shadow, because CloseWindow works out the buffer
    // size and the cells to restore from them. The inner edges below leave it out.
    window.right = savedRight + 1;
    window.bottom = savedBottom + 1;
    const int inset = noFrame ? 0 : 1;
    window.innerLeft = l + 1 + inset;
    window.innerTop = t + 1 + inset;
    window.innerRight = r + 1 - inset;
    window.innerBottom = b + 1 - inset;
    window.bodyAttr = bodyAttr;

    // A window this small is saved and recorded but not drawn, and still counts as opened.
    if (r - l < 2 || b - t < 2) return 0;
    // No half of a full-width character may stay just left of the window, and
    // no right half just right of it; the side strips saved above bring them back.
    for (int row = t; row <= b; ++row) {
        // On the left either half is blanked, but on the right only a right half: a left half
        // there begins a character that lies wholly outside.
        if (l > 0 && cellAt(l - 1, row).half != CellHalf::Single) setCell(l - 1, row, 0x20);
        if (r < kLastColumn && cellAt(r + 1, row).half == CellHalf::Right)
            setCell(r + 1, row, 0x20);
    }
    blankRect(l, t, r, b);
    if (shadow) {
        // The shadow is shifted one cell right and down, and only recolours: the characters under
        // it stay readable.
        setAttrCells(r + 1, t + 1, r + 1, b + 1, shadowAttr);
        setAttrCells(l + 1, b + 1, r + 1, b + 1, shadowAttr);
    }
    if (noFrame) {
        setAttrCells(l, t, r, b, bodyAttr);
        return 0;
    }
    // Colours the whole window, then the inside again, which leaves a ring one cell wide in the
    // frame's attribute.
    setAttrCells(l, t, r, b, frameAttr);
    setAttrCells(l + 1, t + 1, r - 1, b - 1, bodyAttr);
    if (!(flags & kWindowNoLines)) {
        // DrawFrame writes in the current attribute, which therefore remains frameAttr after the
        // call.
        SetAttr(frameAttr);
        DrawFrame(l + 1, t + 1, r + 1, b + 1, flags & kWindowRounded);
    }
    return 0;
}

// Puts back what lay under the window when it was opened, so overlapping windows must be closed in
// the reverse order of opening.
int CloseWindow(TextWindow& window) {
    const std::size_t expected = static_cast<std::size_t>(window.bottom - window.top + 1) *
                                     (window.right - window.left + 1 + 4) * kBytesPerCell +
                                 1;
    // A window never filled, or closed before, has an empty buffer that fails the size test, and
    // nothing is restored.
    if (window.saved.size() == expected && window.saved[0] && window.left >= 1 && window.top >= 1 &&
        window.right <= platform::kColumns && window.bottom <= TextScreen.rows) {
        const uint8_t* p = window.saved.data() + 1;
        forSavedCells(window.left - 1, window.top - 1, window.right - 1, window.bottom - 1,
                      [&](int c, int row) { restoreCell(p, c, row); });
    }
    // Swapping with an empty vector gives up the memory, which clear() would keep.
    std::vector<uint8_t>().swap(window.saved);
    return 0;
}

void WindowTitle(const TextWindow& window, int bottomLine, int alignment, int attrCode,
                 const char* text) {
    // Leaves out both corners: a window from column 5 to 18 has room for 12 bytes.
    int length = std::min(static_cast<int>(std::strlen(text)), window.right - window.left - 1);
    if (length < 0) length = 0;
    // A cut that would leave a lead byte without its trail byte stops before it.
    int bytes = 0;
    // With room for 3 bytes, two full-width characters are cut to the first one, 2 bytes.
    while (bytes < length) {
        const int step = isLead(static_cast<unsigned char>(text[bytes])) ? 2 : 1;
        if (bytes + step > length) break;
        bytes += step;
    }
    length = bytes;
    int column = window.left + 1;
    // For columns 5 to 18 and 4 bytes this gives (5 + 18 - 4 + 1) / 2 = 10, with four free columns
    // on each side. An odd free column falls to the right.
    if (alignment == 0) column = (window.left + window.right - length + 1) / 2;
    if (alignment == 1) column = window.right - length;
    const int row = bottomLine ? window.bottom : window.top;
    PrintAtAttr(column, row, attrCode, "%-*.*s", length, length, text);
}

// Makes a name printable without changing its length: control bytes and lead bytes without a valid
// trail byte become blanks. Reads at most limit bytes, so a name that fills its field needs no
// closing zero.
std::string ShownName(const char* name, std::size_t limit) {
    std::string shown;
    const auto* p = reinterpret_cast<const unsigned char*>(name);
    const auto* end = p + strnlen(name, limit);
    while (p < end) {
        const unsigned char b = *p;
        if (isLead(b)) {
            // A lead byte at the very end gets 0 as its trail byte, which the range test below
            // rejects.
            const unsigned char t = p + 1 < end ? p[1] : 0;
            if (t >= 0x40 && t <= 0xFC && t != 0x7F) {
                shown += static_cast<char>(b);
                shown += static_cast<char>(t);
                p += 2;
                continue;
            }
            // Only the lead byte is used up; the next one is judged by itself, so a lead byte
            // before '0' shows as a blank and '0'.
            shown += ' ';
        } else {
            shown += (b < 0x20 || b == 0x7F) ? ' ' : static_cast<char>(b);
        }
        ++p;
    }
    return shown;
}

}  // namespace ploxen
