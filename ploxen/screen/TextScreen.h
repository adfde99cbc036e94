// The character screen of ploxen: 80 columns by R rows of cells over the
// graphics, Shift-JIS output, frames, windows, and the keys as one-byte codes
// and scan codes. Positions are (column, row) counted from 1; texts are CP932.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/GraphicsLayer.h"
#include "platform/machine/Keys.h"
#include "platform/machine/TextMemory.h"
#include "screen/KeyCodes.h"

namespace ploxen {

// Attribute codes (the argument of SetAttr and of every operation taking an
// attribute): a colour of the graphics' numbering and the text memory's bits.
namespace attr {
constexpr int Black = graphics::Black;
constexpr int Blue = graphics::Blue;
constexpr int Red = graphics::Red;
constexpr int Magenta = graphics::Magenta;
constexpr int Green = graphics::Green;
constexpr int Cyan = graphics::Cyan;
constexpr int Yellow = graphics::Yellow;
constexpr int White = graphics::White;
constexpr int Blink = platform::kAttrBlink;
constexpr int Reverse = platform::kAttrReverse;
constexpr int Underline = platform::kAttrUnderline;
constexpr int VLine = platform::kAttrVLine;
constexpr int MagentaReverse = Magenta | Reverse;
constexpr int YellowReverse = Yellow | Reverse;
}  // namespace attr

// Line-drawing cell codes of the frames.
namespace line {
constexpr uint8_t Horizontal = 0x95;        // ─
constexpr uint8_t Vertical = 0x96;          // │
constexpr uint8_t Cross = 0x8F;             // ┼
constexpr uint8_t TeeUp = 0x90;             // ┴
constexpr uint8_t TeeDown = 0x91;           // ┬
constexpr uint8_t TeeLeft = 0x92;           // ┤
constexpr uint8_t TeeRight = 0x93;          // ├
constexpr uint8_t TopLeft = 0x98;           // ┌
constexpr uint8_t TopRight = 0x99;          // ┐
constexpr uint8_t BottomLeft = 0x9A;        // └
constexpr uint8_t BottomRight = 0x9B;       // ┘
constexpr uint8_t RoundTopLeft = 0x9C;      // ╭
constexpr uint8_t RoundTopRight = 0x9D;     // ╮
constexpr uint8_t RoundBottomLeft = 0x9E;   // ╰
constexpr uint8_t RoundBottomRight = 0x9F;  // ╯
constexpr uint8_t DoubleHorizontal = 0xE0;  // ═
constexpr uint8_t DoubleTeeRight = 0xE1;    // ╞
constexpr uint8_t DoubleCross = 0xE2;       // ╪
constexpr uint8_t DoubleTeeLeft = 0xE3;     // ╡
}  // namespace line

// Key numbers of the editing keys' definitions, and the size of one definition.
constexpr int kKeyRollUp = 21;
constexpr int kKeyDown = 28;
constexpr int kEditKeyCount = 8;
constexpr int kKeyDefBytes = 6;

// OpenWindow flags.
constexpr int kWindowRounded = 1;
constexpr int kWindowNoLines = 2;
constexpr int kWindowNoFrame = 4;
constexpr int kWindowShadow = 8;

// One open window. The saved cells hold a flag byte, then 4 bytes a cell (code,
// half, attribute, spare): the saved rectangle row by row, then per row the two
// columns left of it and the two right of it.
struct TextWindow {
    int left = 0, right = 0, top = 0, bottom = 0;  // outer rectangle, shadow included
    int innerLeft = 0, innerRight = 0, innerTop = 0, innerBottom = 0;
    int bodyAttr = 7;
    std::vector<uint8_t> saved;  // empty: nothing held
};

// The text cursor: bit value 2 shown, bit value 1 steady.
enum class CursorMode : int {
    HiddenBlinking = 0,
    Hidden = 1,
    Blinking = 2,
    Steady = 3,
};

// What ClearDisplay clears: bit value 1 the text window, 2 the graphics.
enum class ClearArea : int {
    TextWindow = 1,
    Graphics = 2,
    Both = 3,
};

// The character screen of one run: where the output goes, the text window, the
// cursor, the key definitions and the graphics it clears with the text. Each
// operation below works on the screen it is given. Positions inside count from 0.
struct TextScreen {
    TextScreen() = default;
    explicit TextScreen(graphics::ProgramGraphics& g) : graphics(&g) {}

    int rows = 25;
    int attrCode = 7;
    int column = 0, row = 0;  // output cursor
    bool wrapPending = false;
    int leadByte = -1;  // a lead byte waiting for its trail byte, or -1
    int tabWidth = 8;
    int consoleColumn = 0, consoleRow = 0;
    bool consoleWrapPending = false;
    int consoleLead = -1;
    int winLeft = 0, winTop = 0, winRight = 79, winBottom = 24;  // the text window
    CursorMode cursorMode = CursorMode::Blinking;
    bool keyLineShown = false;
    bool editKeysRedefined = false;
    uint8_t keyDefs[kEditKeyCount][kKeyDefBytes] = {};       // current definitions
    uint8_t savedKeyDefs[kEditKeyCount][kKeyDefBytes] = {};  // put back by RestoreEditKeys
    // Saved by InitScreen for TermScreen.
    bool savedKeyLineShown = false;
    CursorMode savedCursorMode = CursorMode::Blinking;
    int savedAttrCode = 7;
    // The rest of a multi-byte key definition still to be delivered.
    uint8_t pendingKeyBytes[kKeyDefBytes] = {};
    int pendingKeyCount = 0;
    // The caller's flag: while it is true the Copy key saves a hard copy.
    const bool* hardCopyFlag = nullptr;
    // What ClearDisplay clears with the text, and whose figure the hard copy
    // writes; nullptr: no graphics.
    graphics::ProgramGraphics* graphics = nullptr;
};

// Start and end.
void InitScreen(TextScreen& screen);
void TermScreen(TextScreen& screen);
void SetKeyLine(TextScreen& screen, int on);

// Attributes and cursor.
void SetAttr(TextScreen& screen, int code);
int GetAttr(const TextScreen& screen);
void SetCursorMode(TextScreen& screen, CursorMode mode);
CursorMode GetCursorMode(const TextScreen& screen);
void Locate(TextScreen& screen, int column, int row);  // clamped to the grid
int CursorColumn(const TextScreen& screen);            // counted from 0
int CursorRow(const TextScreen& screen);               // counted from 0

// Writing, in the current attribute.
void PutChar(TextScreen& screen, int b);
void PutText(TextScreen& screen, const char* text);
// printf into a 512-byte buffer, written from (column, row); the result is the
// number of characters written, at most 511.
int PrintAt(TextScreen& screen, int column, int row, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int PrintAtAttr(TextScreen& screen, int column, int row, int attrCode, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void PutReal(TextScreen& screen, double value, int width, int decimals);
void PutSpaces(TextScreen& screen, int count);
// A file name as it is shown: names are bytes, not output commands, so a
// control byte (0x00-0x1F, 0x7F) and a lead byte without its trail byte show as
// blanks. The file keeps its real name; only what is printed changes.
// At most `limit` bytes of it are read.
std::string ShownName(const char* name, std::size_t limit = 255);
void ConsolePutText(TextScreen& screen, const char* text);

// Clearing and attributes of areas.
void ClearDisplay(TextScreen& screen, ClearArea area);
void ClearToLineEnd(TextScreen& screen, int column, int row);
void ClearRect(TextScreen& screen, int left, int top, int right, int bottom);
void SetAttrRect(TextScreen& screen, int left, int top, int right, int bottom, int attrCode);

// Frames and windows.
void DrawHLine(TextScreen& screen, int row, int left, int right,
               int style);  // style 1 single, else double
void DrawVLine(TextScreen& screen, int column, int top, int bottom);
int DrawFrame(TextScreen& screen, int left, int top, int right, int bottom, int rounded);
// attr1 is the frame attribute unless kWindowNoFrame is set; the shadow
// attribute (kWindowShadow) comes after it, or in attr1 when there is no frame.
// An attribute not given is the current one.
int OpenWindow(TextScreen& screen, TextWindow& window, int left, int top, int right, int bottom,
               int flags, int bodyAttr, int attr1 = -1, int attr2 = -1);
int CloseWindow(TextScreen& screen, TextWindow& window);
void WindowTitle(TextScreen& screen, const TextWindow& window, int bottomLine, int alignment,
                 int attrCode, const char* text);

// Keys and key definitions. The readers swallow the Copy key; it saves a
// picture of the screen while *flag is true (nullptr: never). The flag stays
// the caller's: it may change it at any time.
void SetHardCopyFlag(TextScreen& screen, const bool* flag);
int ReadKeyByte(TextScreen& screen);
int PollKeyByte(TextScreen& screen);
platform::KeyEvent ReadKeyEvent(TextScreen& screen);  // the key as the display gave it
void ReadKeyDefs(TextScreen& screen, int keyNumber, char* buffer);  // buffer of kKeyDefBytes
void WriteKeyDefs(TextScreen& screen, int keyNumber,
                  const char* buffer);  // up to kKeyDefBytes - 1 bytes
void RedefineEditKeys(TextScreen& screen);
void RestoreEditKeys(TextScreen& screen);
bool EditKeysRedefined(const TextScreen& screen);

}  // namespace ploxen
