// The console operations the launcher draws with, on the machine's text memory.
// Positions count from 1: column 1-80, row 1-25.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/machine/TextMemory.h"

namespace mentak {

// The red dotted background: the half-width katakana middle dot.
constexpr uint8_t kMiddleDot = 0xA5;

// Colour numbers 0-7 as themselves, 10-17 as that colour reversed, anything else white.
uint8_t AttributeOf(int colour);

enum class RegionPart { Characters, Attributes, Both };

void HideCursor();
void ShowCursor();
// The PC-98 function-key label line; a Linux console has none, so these do nothing.
void HideKeyLine();
void ShowKeyLine();
void Beep();

// The launcher's screen and its one state: what it writes with and what it
// holds saved. The run's Session owns it and hands it to whoever draws.
class LauncherScreen {
  public:
    void SetColour(int colour);
    // Writes at the cursor in the current colour; two-byte characters take two cells and
    // text past column 80 continues on the next row. Nothing is written below row 25.
    void WriteText(std::string_view text);
    // Moves the cursor to column 1 of the next row.
    void NewLine();
    void WriteAt(int column, int row, int colour, std::string_view text);
    void BlankRows(int column, int firstRow, int width, int rowCount);
    void ClearScreen();
    void FillScreen(uint8_t character, uint8_t attribute);
    // Style 1 square corners, style 2 rounded ones, any other style a frame of blanks.
    void DrawBox(int column, int row, int width, int height, int colour, int style);

    void SaveScreen();
    void RestoreScreen();
    void SaveRow(int row);
    void RestoreRow(int row);

    // Characters and attributes have save areas of their own.
    void SaveRegion(int left, int top, int right, int bottom, RegionPart part = RegionPart::Both);
    void RestoreRegion(int left, int top, int right, int bottom,
                       RegionPart part = RegionPart::Both);
    void ScrollRegionUp(int left, int top, int right, int bottom);
    void ScrollRegionDown(int left, int top, int right, int bottom);

    void FlushKeys();
    // The key's character code, or 0 and then, on the next call, the scan code of a key
    // that has no character.
    int ReadKey();

  private:
    void putCell(int column, int row, uint8_t code, platform::CellHalf half);

    uint8_t currentAttribute_ = 7;
    // Set while a frame is drawn: bytes that would begin a two-byte character
    // are single graphic characters then.
    bool singleByteMode_ = false;
    int pendingScan_ = -1;  // the scan code of a key whose 0 was given first
    platform::Cell screenSave_[platform::kRows][platform::kColumns];
    platform::Cell rowSave_[platform::kColumns];
    platform::Cell regionCharacters_[platform::kRows][platform::kColumns];
    uint8_t regionAttributes_[platform::kRows][platform::kColumns];
};

}  // namespace mentak
