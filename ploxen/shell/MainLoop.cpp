/*
 * Runs the program between start-up and shutdown: each round of the main loop takes a key and an
 * item from the main menu, runs the chosen screen until it returns, then clears the display and
 * starts again. The save and file change screens are loops of the same shape that redraw
 * everything from the file set before each menu. Slots' modified flags tie the parts together:
 * they decide the notes, the questions before the end and whether the window may close. The close
 * handler can break in while a screen waits for a key, so its notice puts back what it disturbs.
 */
#include "shell/MainLoop.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "data/DataFile.h"
#include "data/FileSet.h"
#include "data/SettingsFile.h"
#include "editors/DataEditor.h"
#include "editors/SettingsEditor.h"
#include "graph/GraphScreen.h"
#include "graph/GraphState.h"
#include "graph/TitlePicture.h"
#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"
#include "screen/TextScreen.h"
#include "shell/FileScreens.h"
#include "shell/MenuTable.h"
#include "shell/ProgramState.h"
#include "shell/Shutdown.h"

namespace ploxen {

namespace {

const char kWindowTitle[] = "ploxen";

struct HintPosition {
    int column;
    int row;
};

// Taken when a shell screen is entered, from the main file's plot origin.
HintPosition HintOfMainFile(const FileSet& files) {
    // Turns dots into text cells of 8 by 16 dots: an origin of (80, 160) gives column 12, row 13.
    const GraphSettings& s = MainFileSlot(files).settings;
    return {s.sx / 8 + 2, s.sy / 16 + 3};
}

void ShowHintLine(ProgramState& state, const HintPosition& hint, const char* text) {
    TextScreen& screen = state.screen;
    // The clear runs to the end of the row, so this has to come before the other texts and the
    // menu: with sy = 128 the hint falls on row 11, the row of the save screens' display mode
    // text.
    SetAttr(screen, attr::Yellow);
    ClearToLineEnd(screen, hint.column, hint.row);
    Locate(screen, hint.column, hint.row);
    PutText(screen, text);
}

void ShowDisplayMode(ProgramState& state, int column, int row) {
    TextScreen& screen = state.screen;
    Locate(screen, column, row);
    PutText(screen, state.files.DisplayMode == DisplayModeKind::Single ? "表示ﾓｰﾄﾞ：Ｓingle"
                                                                       : "表示ﾓｰﾄﾞ：ＡLL   ");
}

void ToggleDisplayMode(FileSet& files) {
    files.DisplayMode = files.DisplayMode == DisplayModeKind::Single ? DisplayModeKind::All
                                                                     : DisplayModeKind::Single;
}

int AttrOfSlot(const FileSet& files, int slot) {
    return slot == files.MainSlot ? attr::Yellow : attr::Cyan;
}

// One row per slot from row 5: the name, and the note when the slot needs saving.
bool StatusScreen(ProgramState& state, const char* title, const char* mainLine,
                  const char* otherLine, const char* note, bool settings) {
    TextScreen& screen = state.screen;
    ClearDisplay(screen, ClearArea::Both);
    // Becomes the return value, which the callers store as someDataModified or
    // someSettingsModified; those two flags are therefore as fresh as the last status screen
    // drawn.
    bool some = false;
    SetAttr(screen, attr::White);
    Locate(screen, 10, 2);
    PutText(screen, title);
    for (int i = 0; i < SlotsInUse(state.files); ++i) {
        const FileSlot& slot = state.files.slots[i];
        SetAttr(screen, AttrOfSlot(state.files, i));
        PrintAt(screen, 6, i + 5, "No.%1d", i);
        // mainLine and otherLine are print formats, so each must hold exactly one %s for the name.
        PrintAt(screen, 14, i + 5, i == state.files.MainSlot ? mainLine : otherLine,
                ShownName(settings ? slot.settingsFileName : slot.dataFileName).c_str());
        if (settings ? slot.settingsModified : slot.dataModified) {
            Locate(screen, 40, i + 5);
            PutText(screen, note);
            some = true;
        }
    }
    return some;
}

bool AskEnd(ProgramState& state, const char* question) {
    TextScreen& screen = state.screen;
    Locate(screen, 18, 23);
    PutText(screen, question);
    SetCursorMode(screen, CursorMode::Blinking);
    // One key decides, and anything but y or Y counts as no, so a stray key never ends the
    // program.
    const int key = ReadKeyByte(screen);
    SetCursorMode(screen, CursorMode::Hidden);
    return key == 'y' || key == 'Y';
}

void DrawFileList(ProgramState& state) {
    TextScreen& screen = state.screen;
    ClearDisplay(screen, ClearArea::Both);
    SetAttr(screen, attr::White);
    Locate(screen, 10, 2);
    PutText(screen, "☆ 主データファイルと参照データファイルの変更");
    for (int i = 0; i < SlotsInUse(state.files); ++i) {
        SetAttr(screen, AttrOfSlot(state.files, i));
        // Two rows per slot here, unlike the status screens: slot 3 stands on row 11.
        PrintAt(screen, 12, 2 * i + 5, "No.%1d", i);
        PrintAt(screen, 20, 2 * i + 5,
                i == state.files.MainSlot ? "主ﾃﾞｰﾀﾌｧｲﾙ  -> %s\n" : "参照ﾃﾞｰﾀﾌｧｲﾙ-> %s\n",
                ShownName(state.files.slots[i].dataFileName).c_str());
    }
}

// What tells the two save screens apart. The three members must agree: `settings` picks the flag
// and the save function, while the menu and status function show the same kind of file.
struct SaveScreenKind {
    const MenuDef& menu;
    void (*status)(ProgramState&);
    bool settings;
};

void SaveSlot(ProgramState& state, const SaveScreenKind& kind, int slot) {
    FileSlot& s = state.files.slots[slot];
    if (kind.settings) {
        SaveSettingsFile(state, s.settingsFileName, slot);
    } else {
        SaveDataFile(state, s.dataFileName, slot);
    }
}

bool SlotModified(const FileSet& files, const SaveScreenKind& kind, int slot) {
    const FileSlot& s = files.slots[slot];
    return (kind.settings ? s.settingsModified : s.dataModified) != 0;
}

void SaveScreen(ProgramState& state, const SaveScreenKind& kind) {
    TextScreen& screen = state.screen;
    // 1 is none of the save menu's identifiers (41 to 45), so the first choice is not preset;
    // later rounds start on the item last used.
    int16_t selection = 1;
    // Taken once, so the hint stays where it is even when the main file changes inside the loop.
    const HintPosition hint = HintOfMainFile(state.files);
    for (;;) {
        ShowCopyHint(screen, state.files, false);
        ClearDisplay(screen, ClearArea::Both);
        // The status function clears the display itself, so the copy hint, the hint line and the
        // mode text can only be drawn after it. Calling it each round also drops the notes of
        // slots just saved.
        kind.status(state);
        ShowCopyHint(screen, state.files, true);
        ShowHintLine(state, hint, " ＜保存選択:[ﾘﾀ-ﾝ] メニューに戻る:[ESC]＞ ");
        ShowDisplayMode(state, 57, 11);
        const int code = RunMenu(screen, kind.menu, selection, 55, 3);
        if (code == keycode::Esc) return;
        ShowCopyHint(screen, state.files, false);
        ClearDisplay(screen, ClearArea::Both);
        const int slots = SlotsInUse(state.files);
        // The keys are tested before the selection, because the selection names the item under the
        // bar whichever key ended the menu: the space bar on kSaveAll switches the display mode
        // and saves nothing.
        if (code == keycode::RollUp || code == keycode::RollDown) {
            RollMainFile(state.files, code == keycode::RollUp);
        } else if (code == keycode::Space) {
            ToggleDisplayMode(state.files);
        } else if (selection == kSaveMainOnly) {
            SaveSlot(state, kind, state.files.MainSlot);
        } else if (selection == kSaveModified) {
            for (int i = 0; i < slots; ++i) {
                // The flag is read just before each save: with slots 0 and 2 modified, slot 1 is
                // passed over. kSaveAll below writes every slot in use whatever its flag.
                if (SlotModified(state.files, kind, i)) SaveSlot(state, kind, i);
            }
        } else if (selection == kSaveAll) {
            for (int i = 0; i < slots; ++i) SaveSlot(state, kind, i);
        } else if (selection == kSaveNextMain) {
            NextMainFile(state.files);
        } else if (selection == kSaveCancel) {
            return;
        }
    }
}

// What is unsaved, for the window title when a close is refused.
std::string UnsavedList(const FileSet& files) {
    // The result is empty exactly when no slot in use has unsaved data or settings; the close
    // handler and RestoreWindowTitle both rely on that.
    std::string data, settings;
    for (int i = 0; i < SlotsInUse(files); ++i) {
        const FileSlot& s = files.slots[i];
        if (s.dataModified) data += std::string(" ") + s.dataFileName;
        if (s.settingsModified) settings += std::string(" ") + s.settingsFileName;
    }
    std::string text;
    if (!data.empty()) text += std::string("データ") + data + " → メインメニュー「データ 保存」";
    if (!settings.empty()) {
        if (!text.empty()) text += " / ";
        text += std::string("設定") + settings + " → メインメニュー「設定 保存」";
    }
    return text;
}

// After a save the title that warned about unsaved changes goes back.
void RestoreWindowTitle(ProgramState& state) {
    // Both kinds must be saved: with the data written but a settings file still modified, the
    // warning stays.
    if (state.windowTitleChanged && UnsavedList(state.files).empty()) {
        platform::setWindowTitle(kWindowTitle);
        state.windowTitleChanged = false;
    }
}

}  // namespace

void DataStatusScreen(ProgramState& state) {
    state.files.someDataModified =
        StatusScreen(state, "☆ データファイルの編集状況", "主ﾃﾞｰﾀ  -> %s\n", "参照ﾃﾞｰﾀ-> %s\n",
                     "<-保存が必要", false);
}

void SettingsStatusScreen(ProgramState& state) {
    state.files.someSettingsModified =
        StatusScreen(state, "☆ 設定ファイルの編集状況", "主設定  -> %s\n", "参照設定-> %s\n",
                     " <-保存が必要", true);
}

bool ConfirmExit(ProgramState& state) {
    // Has to run before the test below, since it computes someDataModified.
    DataStatusScreen(state);
    bool refused = false;
    if (state.files.someDataModified) {
        refused = !AskEnd(state, "修正ﾃﾞｰﾀが保存されていませんが終了しますか？ <y/n>");
    }
    SettingsStatusScreen(state);
    // A no to the first question skips this one, though the settings status is still drawn; one
    // refusal is enough to stay.
    if (!refused && state.files.someSettingsModified) {
        refused = !AskEnd(state, "修正した設定が保存されていませんが終了しますか？ <y/n>");
    }
    return !refused;
}

void FileChangeScreen(ProgramState& state) {
    TextScreen& screen = state.screen;
    int16_t selection = 1;
    const HintPosition hint = HintOfMainFile(state.files);
    for (;;) {
        ShowCopyHint(screen, state.files, false);
        ClearDisplay(screen, ClearArea::Both);
        DrawFileList(state);
        ShowCopyHint(screen, state.files, true);
        ShowHintLine(state, hint, " ＜モード＆データ選択:[ﾘﾀ-ﾝ] メニューに戻る:[ESC]＞ ");
        ShowDisplayMode(state, 57, 8);
        const int code = RunMenu(screen, ModeDataMenu, selection, 55, 3);
        if (code == keycode::Esc) return;
        // As in SaveScreen, these keys act whatever item the bar is on.
        if (code == keycode::RollUp || code == keycode::RollDown) {
            RollMainFile(state.files, code == keycode::RollUp);
        } else if (code == keycode::Space) {
            ToggleDisplayMode(state.files);
        } else if (selection == kModeDataNextFile) {
            NextMainFile(state.files);
        } else if (selection == kModeDataToggleMode) {
            ToggleDisplayMode(state.files);
        }
    }
}

void SaveDataScreen(ProgramState& state) {
    SaveScreen(state, {DataSaveMenu, DataStatusScreen, false});
}

void SaveSettingsScreen(ProgramState& state) {
    SaveScreen(state, {SettingsSaveMenu, SettingsStatusScreen, true});
}

namespace {

// The unsaved files of one kind as a line of at most `width` bytes (width > 5):
// the names that fit, the first one cut if it must be, then " ..." for the rest.
std::string UnsavedNames(const FileSet& files, bool settings, std::size_t width) {
    std::string line;
    bool cut = false;
    for (int i = 0; i < SlotsInUse(files); ++i) {
        const FileSlot& slot = files.slots[i];
        if (!(settings ? slot.settingsModified : slot.dataModified)) continue;
        // The name gets at most width - 5 bytes, so with its leading blank it fits in width - 4
        // and the first name always finds room. The subtraction is unsigned, hence the lower bound
        // on width.
        const std::string name =
            ShownName(settings ? slot.settingsFileName : slot.dataFileName, width - 5);
        // The last 4 bytes are kept for " ...". With width 30 and three names of 12 bytes, the
        // line grows to 13, then 26, the third is refused, and the dots make it 30. Once one name
        // is left out, shorter ones after it are too.
        if (cut || line.size() + 1 + name.size() > width - 4) {
            cut = true;
            continue;
        }
        line += " " + name;
    }
    if (cut) line += " ...";
    return line;
}

// The window's close refused with unsaved changes: a box over whatever screen
// is up says which files and where they are saved, until a key; the screen
// under it comes back as it was. The key only closes the box.
void ShowUnsavedNotice(ProgramState& state) {
    if (state.unsavedNoticeShown) return;  // a second close while the box is up
    state.unsavedNoticeShown = true;
    TextScreen& screen = state.screen;
    const int attrBefore = GetAttr(screen);
    const CursorMode cursorBefore = GetCursorMode(screen);
    // The cursor is read counting from 0 and Locate counts from 1, hence the + 1.
    const int columnBefore = CursorColumn(screen) + 1, rowBefore = CursorRow(screen) + 1;
    SetCursorMode(screen, CursorMode::Hidden);

    // The text runs from column kLeft + 2 to kRight - 1: the longest line is
    // 5 + kNamesWidth + 25 columns.
    constexpr int kLeft = 9, kRight = 72, kTop = 8;
    // The longest line takes 60 of the 61 columns from 11 to 71, so a larger value soon needs a
    // wider box.
    constexpr std::size_t kNamesWidth = 30;
    std::vector<std::string> lines;
    lines.push_back("未保存の変更があるため閉じられません");
    lines.push_back("");
    const std::string data = UnsavedNames(state.files, false, kNamesWidth);
    if (!data.empty()) lines.push_back("ﾃﾞｰﾀ:" + data + "  → ﾒｲﾝﾒﾆｭｰ「ﾃﾞｰﾀ 保存」");
    const std::string settings = UnsavedNames(state.files, true, kNamesWidth);
    if (!settings.empty()) lines.push_back("設定:" + settings + "  → ﾒｲﾝﾒﾆｭｰ「設定 保存」");
    lines.push_back("");
    lines.push_back("何かキーを押してください");
    // With both kinds unsaved there are 6 lines on rows 9 to 14, and the frame closes on row 15.
    const int bottom = kTop + static_cast<int>(lines.size()) + 1;

    TextWindow window;
    OpenWindow(screen, window, kLeft, kTop, kRight, bottom, kWindowShadow, attr::YellowReverse,
               attr::Red, attr::Black);
    SetAttr(screen, attr::YellowReverse);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Printed through "%s" because a file name may hold a percent sign.
        PrintAt(screen, kLeft + 2, kTop + 1 + static_cast<int>(i), "%s", lines[i].c_str());
    }
    ReadKeyEvent(screen);
    CloseWindow(screen, window);
    // Attribute, position and cursor mode go back after the window is closed, so the interrupted
    // screen carries on with its own.
    SetAttr(screen, attrBefore);
    Locate(screen, columnBefore, rowBefore);
    SetCursorMode(screen, cursorBefore);
    state.unsavedNoticeShown = false;
}

}  // namespace

void InstallCloseHandler(ProgramState& state) {
    // The handler keeps a reference, so the state must outlive it; ProgramEntry resets the
    // handlers before the state is destroyed.
    platform::setCloseHandler([&state] {
        const std::string unsaved = UnsavedList(state.files);
        // std::exit does not destroy the callers' local objects, so the display is given back by
        // ShutdownSequence, which runs first as its argument.
        if (unsaved.empty()) std::exit(ShutdownSequence(state, 0));
        platform::beep();
        const std::string title =
            std::string("ploxen: 未保存の変更があるため閉じられません: ") + unsaved;
        // The title is set before the notice, which waits for a key; the flag below lets
        // RestoreWindowTitle undo it later.
        platform::setWindowTitle(platform::cp932ToUtf8(title));
        state.windowTitleChanged = true;
        ShowUnsavedNotice(state);
    });
}

int MainLoop(ProgramState& state, bool startInGraph) {
    TextScreen& screen = state.screen;
    InstallCloseHandler(state);
    int16_t mainSelection = 0;
    ClearDisplay(screen, ClearArea::Both);
    for (;;) {
        // Stands in for the menu's key when the first round goes straight to the graph.
        int code = keycode::Return;
        if (startInGraph) {
            startInGraph = false;
            mainSelection = kMainGraph;
        } else {
            drawTitlePicture(state.graphics.painter());
            SetAttr(screen, attr::White);
            PrintAt(screen, 10, 2, "%s", " 実験データ グラフ化ツール『 ＰＬＯＸＥN ");
            PrintAt(screen, 50, 2, "%s", "ver 2.30 ");
            PrintAt(screen, 59, 2, "%s", "』\n");
            // Other keys that end the menu, such as the space bar, mean nothing here and open it
            // again.
            do {
                code = RunMenu(screen, MainMenu, mainSelection, 16, 5);
            } while (code != keycode::Return && code != keycode::Esc);
        }

        // ESC means exit whatever item the bar is on.
        const int16_t chosen = code == keycode::Esc ? kMainExit : mainSelection;
        switch (chosen) {
            case kMainGraph:
                state.graph.dataWindowMode = DataWindowMode::Hidden;
                runGraphScreen(state.graph, state.files, screen, state.graphics.painter());
                break;
            case kMainDataEdit:
                DataEditor(screen, state.graphics.painter(), state.files, state.dataCells);
                break;
            case kMainSettingsEdit:
                SettingsEditor(screen, state.files);
                break;
            case kMainDataSave:
                SaveDataScreen(state);
                break;
            case kMainSettingsSave:
                SaveSettingsScreen(state);
                break;
            case kMainFileChange:
                FileChangeScreen(state);
                break;
            case kMainExit:
                if (ConfirmExit(state)) return 0;
                // After a refused end the bar does not return to the exit item: 0 is no item's
                // identifier.
                mainSelection = 0;
                break;
            default:
                break;
        }
        // Done after every round, since any of the screens may have saved the last change.
        RestoreWindowTitle(state);
        ClearDisplay(screen, ClearArea::Both);
    }
}

}  // namespace ploxen
