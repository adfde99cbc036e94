/*
 * Runs the form in which the main file's graph settings are edited. Everything hangs on the key
 * number: it selects the row of kForm, the kind of value, the field in GraphSettings and the line
 * to mark as changed. SettingsEditor draws the form once, then loops: EditField edits one field
 * and returns the key that ended it, the field is printed again, and the key chooses the next
 * field, another file or the exit. Values are changed directly in the slot, so leaving with ESC
 * keeps them.
 */
#include "editors/SettingsEditor.h"

#include "data/FileSet.h"
#include "data/FormatReal.h"
#include "editors/LabelText.h"
#include "screen/FieldInput.h"
#include "screen/TextScreen.h"

namespace ploxen {

static_assert(kSettingsFields == kSettingsKeyCount, "one field of the form per settings key");

namespace {

// One line of the form. The label is written at its position; the field
// begins where the label's conversion begins. A text's conversion takes the
// field's width as its precision, so a title longer than its field (one read
// from the file) never runs past it.
struct FormField {
    int labelColumn, labelRow;
    const char* label;
    int fieldColumn;
    int width;  // columns of a number, bytes of a text
    int decimals;
};

// Rows stand in key-number order, since kForm is indexed by the key. Each field column is the
// label column plus the characters before the conversion: "       SX " has ten, so 4 + 10 = 14.
// Changing a label's length means changing its field column too, or the editor opens beside the
// printed value.
const FormField kForm[kSettingsFields] = {
    {4, 5, "       SX %5d", 14, 5, 0},      {44, 5, "       SY %5d", 54, 5, 0},
    {4, 7, "     XDOT %5d", 14, 5, 0},      {44, 7, "     YDOT %5d", 54, 5, 0},
    {4, 9, "    GXMAX   %8.3lf", 16, 8, 3}, {44, 9, "    GYMAX   %8.3lf", 56, 8, 3},
    {4, 11, "    GMARK %5d", 14, 5, 0},     {44, 11, " GDOTSIZE %5d", 54, 5, 0},
    {4, 13, "GDOTCOLOR %5d", 14, 5, 0},     {44, 13, " GRFCOLOR %5d", 54, 5, 0},
    {4, 15, "   GHCOPY %5d", 14, 5, 0},     {44, 15, " D_FORMAT     %3.1lf", 58, 3, 1},
    {4, 17, "   GMARK2 %5d", 14, 5, 0},     {44, 17, " GDOTCOL2 %5d", 54, 5, 0},
    {4, 19, "    GXREM   %.*s", 16, 20, 0}, {44, 19, "    GYREM   %.*s", 56, 20, 0},
    {4, 21, "   GTITLE   %.*s", 16, 50, 0},
};

FileSlot& SlotAt(FileSet& files, int slot) {
    return files.slots[slot < 0 ? 0 : slot >= kSlotCapacity ? kSlotCapacity - 1 : slot];
}

// The conversion in the label must fit the kind of the key: %5d for an integer, %lf for a real,
// and %.*s, which takes a byte count before the text.
void PrintLabel(TextScreen& screen, GraphSettings& s, int key) {
    const FormField& f = kForm[key];
    switch (KindOfSettingsKey(key)) {
        case SettingsKeyKind::Integer:
            PrintAt(screen, f.labelColumn, f.labelRow, f.label, *IntegerField(s, key));
            break;
        case SettingsKeyKind::Real:
            PrintAt(screen, f.labelColumn, f.labelRow, f.label, *RealField(s, key));
            break;
        case SettingsKeyKind::Text: {
            const char* text = TextField(s, key);
            PrintAt(screen, f.labelColumn, f.labelRow, f.label,
                    BytesWithinField(text, f.fieldColumn, f.width), text);
            break;
        }
    }
}

// Blanks where a text field's old text may still stand, before its line is
// written again.
void BlankTextField(TextScreen& screen, int key) {
    if (key == KeyGxrem) {
        PrintAt(screen, 22, 19, "%16s", "");
    } else if (key == KeyGyrem) {
        PrintAt(screen, 62, 19, "%16s", "");
    } else if (key == KeyGtitle) {
        // The two runs overlap at columns 36 and 37 and together blank 16 to 67, which covers the
        // title's 50 columns, 16 to 65.
        PrintAt(screen, 16, 21, "%22s", "");
        PrintAt(screen, 36, 21, "%32s", "");
    }
}

void ShowHelpLine(TextScreen& screen, FileSet& files) {
    const int column = MainFileSlot(files).settings.sx / 8;
    SetAttr(screen, attr::Yellow);
    ClearToLineEnd(screen, column, 24);
    Locate(screen, column + 22, 24);
    PutText(screen, " ＜メニューに戻る:[ESC]＞ ");
}

void DrawScreen(TextScreen& screen, FileSet& files) {
    DrawSettingsForm(screen, files, static_cast<int>(&MainFileSlot(files) - files.slots));
    ShowHelpLine(screen, files);
}

// Hands the editor the stored setting itself, not a copy, and returns the key that ended the
// field.
int EditField(TextScreen& screen, GraphSettings& s, int key) {
    const FormField& f = kForm[key];
    SetAttr(screen, attr::Yellow);
    switch (KindOfSettingsKey(key)) {
        case SettingsKeyKind::Integer:
            return EditInteger(screen, *IntegerField(s, key), f.width, f.fieldColumn, f.labelRow,
                               0);
        case SettingsKeyKind::Real:
            return EditReal(screen, *RealField(s, key), f.width, f.decimals, f.fieldColumn,
                            f.labelRow, 0);
        case SettingsKeyKind::Text:
            return EditText(screen, TextField(s, key), f.width, f.fieldColumn, f.labelRow,
                            attr::Yellow);
    }
    return 0;
}

// Fields 0 and 1 wrap to the title, the last field. Fields 2 to 10 go up one line in their own
// column, as 7 to 5, and later ones step back one key, as 12 to 11.
int FieldAbove(int f) {
    if (f <= 1) return kSettingsFields - 1;
    return f <= 10 ? f - 2 : f - 1;
}

// The title wraps to field 0. Fields up to 8 go down one line in their own column, as 3 to 5, and
// later ones step on one key, as 13 to 14.
int FieldBelow(int f) {
    if (f == kSettingsFields - 1) return 0;
    return f <= 8 ? f + 2 : f + 1;
}

}  // namespace

void DrawSettingsForm(TextScreen& screen, FileSet& files, int slotIndex) {
    FileSlot& slot = SlotAt(files, slotIndex);
    ClearDisplay(screen, ClearArea::Both);
    SetAttr(screen, attr::Cyan);
    PrintAt(screen, 56, 2, "【ﾌｧｲﾙ:%s】", ShownName(slot.settingsFileName, kNameSize - 1).c_str());
    SetAttr(screen, attr::White);
    Locate(screen, 10, 2);
    PutText(screen, "ＰＬＯＸＥN　設定データ編集メニュー");
    SetAttr(screen, attr::Red);
    DrawFrame(screen, 2, 4, 79, 22, 1);
    // Rules stand on the even rows, leaving the odd rows 5 to 21 for the fields.
    for (int row = 6; row <= 20; row += 2) DrawHLine(screen, row, 2, 79, 1);
    // Stops at row 20 so that the title's line, row 21, runs across both columns.
    DrawVLine(screen, 40, 4, 20);
    SetAttr(screen, attr::Cyan);
    for (int key = 0; key < kSettingsFields; ++key) PrintLabel(screen, slot.settings, key);
}

int SettingsEditor(TextScreen& screen, FileSet& files) {
    // Marked on entry, whether or not a setting is then changed.
    MainFileSlot(files).settingsModified = 1;
    DrawScreen(screen, files);
    int f = 0;
    for (;;) {
        // Taken anew each turn, because a roll key can change which slot is the main file.
        GraphSettings& s = MainFileSlot(files).settings;
        const int key = EditField(screen, s, f);
        SetAttr(screen, attr::Cyan);
        // Blanks go first, then the line is written over them. Only texts need this: the number
        // conversions pad to their field's width, while %.*s pads nothing.
        BlankTextField(screen, f);
        PrintLabel(screen, s, f);
        // The line is marked whenever its field is left, even with the value unchanged.
        MarkLineChanged(s.keyLine[f]);
        ShowHelpLine(screen, files);
        // The format used to print the data values is built from d_format, so it must be rebuilt
        // as soon as that field has been edited, before a list is drawn with it.
        if (f == KeyDFormat) DeriveValueFormat(s);
        switch (key) {
            case keycode::Right:
            case keycode::Return:
                f = (f + 1) % kSettingsFields;
                break;
            case keycode::Left:
                f = f == 0 ? kSettingsFields - 1 : f - 1;
                break;
            case keycode::Up:
                f = FieldAbove(f);
                break;
            case keycode::Down:
                f = FieldBelow(f);
                break;
            case keycode::RollUp:
            case keycode::RollDown:
                // The form is redrawn for the new file with the cursor still on the same field.
                RollMainFile(files, key == keycode::RollUp);
                MainFileSlot(files).settingsModified = 1;
                DrawScreen(screen, files);
                break;
            case keycode::Esc:
                files.HardCopyHint = MainFileSlot(files).settings.ghcopy == 1;
                return keycode::Esc;
            default:
                break;
        }
    }
}

}  // namespace ploxen
