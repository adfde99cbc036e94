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
#include "shell/Shutdown.h"

namespace ploxen {

namespace {

const char kWindowTitle[] = "ploxen";
bool windowTitleChanged = false;

struct HintPosition {
    int column;
    int row;
};

// Taken when a shell screen is entered, from the main file's plot origin.
HintPosition HintOfMainFile() {
    const GraphSettings& s = MainFileSlot(fileSet).settings;
    return {s.sx / 8 + 2, s.sy / 16 + 3};
}

void ShowHintLine(const HintPosition& hint, const char* text) {
    SetAttr(attr::Yellow);
    ClearToLineEnd(hint.column, hint.row);
    Locate(hint.column, hint.row);
    PutText(text);
}

void ShowDisplayMode(int column, int row) {
    Locate(column, row);
    PutText(fileSet.DisplayMode == DisplayModeKind::Single ? "表示ﾓｰﾄﾞ：Ｓingle"
                                                           : "表示ﾓｰﾄﾞ：ＡLL   ");
}

void ToggleDisplayMode() {
    fileSet.DisplayMode = fileSet.DisplayMode == DisplayModeKind::Single ? DisplayModeKind::All
                                                                         : DisplayModeKind::Single;
}

int AttrOfSlot(int slot) { return slot == fileSet.MainSlot ? attr::Yellow : attr::Cyan; }

// One row per slot from row 5: the name, and the note when the slot needs saving.
bool StatusScreen(const char* title, const char* mainLine, const char* otherLine, const char* note,
                  bool settings) {
    ClearDisplay(ClearArea::Both);
    bool some = false;
    SetAttr(attr::White);
    Locate(10, 2);
    PutText(title);
    for (int i = 0; i < SlotsInUse(fileSet); ++i) {
        const FileSlot& slot = fileSet.slots[i];
        SetAttr(AttrOfSlot(i));
        PrintAt(6, i + 5, "No.%1d", i);
        PrintAt(14, i + 5, i == fileSet.MainSlot ? mainLine : otherLine,
                ShownName(settings ? slot.settingsFileName : slot.dataFileName).c_str());
        if (settings ? slot.settingsModified : slot.dataModified) {
            Locate(40, i + 5);
            PutText(note);
            some = true;
        }
    }
    return some;
}

bool AskEnd(const char* question) {
    Locate(18, 23);
    PutText(question);
    SetCursorMode(CursorMode::Blinking);
    const int key = ReadKeyByte();
    SetCursorMode(CursorMode::Hidden);
    return key == 'y' || key == 'Y';
}

void DrawFileList() {
    ClearDisplay(ClearArea::Both);
    SetAttr(attr::White);
    Locate(10, 2);
    PutText("☆ 主データファイルと参照データファイルの変更");
    for (int i = 0; i < SlotsInUse(fileSet); ++i) {
        SetAttr(AttrOfSlot(i));
        PrintAt(12, 2 * i + 5, "No.%1d", i);
        PrintAt(20, 2 * i + 5,
                i == fileSet.MainSlot ? "主ﾃﾞｰﾀﾌｧｲﾙ  -> %s\n" : "参照ﾃﾞｰﾀﾌｧｲﾙ-> %s\n",
                ShownName(fileSet.slots[i].dataFileName).c_str());
    }
}

struct SaveScreenKind {
    const MenuDef& menu;
    void (*status)();
    bool settings;
};

void SaveSlot(const SaveScreenKind& kind, int slot) {
    FileSlot& s = fileSet.slots[slot];
    if (kind.settings) {
        SaveSettingsFile(s.settingsFileName, slot);
    } else {
        SaveDataFile(s.dataFileName, slot);
    }
}

bool SlotModified(const SaveScreenKind& kind, int slot) {
    const FileSlot& s = fileSet.slots[slot];
    return (kind.settings ? s.settingsModified : s.dataModified) != 0;
}

void SaveScreen(const SaveScreenKind& kind) {
    int16_t selection = 1;
    const HintPosition hint = HintOfMainFile();
    for (;;) {
        ShowCopyHint(false);
        ClearDisplay(ClearArea::Both);
        kind.status();
        ShowCopyHint(true);
        ShowHintLine(hint, " ＜保存選択:[ﾘﾀ-ﾝ] メニューに戻る:[ESC]＞ ");
        ShowDisplayMode(57, 11);
        const int code = RunMenu(kind.menu, selection, 55, 3);
        if (code == keycode::Esc) return;
        ShowCopyHint(false);
        ClearDisplay(ClearArea::Both);
        const int slots = SlotsInUse(fileSet);
        if (code == keycode::RollUp || code == keycode::RollDown) {
            RollMainFile(fileSet, code == keycode::RollUp);
        } else if (code == keycode::Space) {
            ToggleDisplayMode();
        } else if (selection == kSaveMainOnly) {
            SaveSlot(kind, fileSet.MainSlot);
        } else if (selection == kSaveModified) {
            for (int i = 0; i < slots; ++i) {
                if (SlotModified(kind, i)) SaveSlot(kind, i);
            }
        } else if (selection == kSaveAll) {
            for (int i = 0; i < slots; ++i) SaveSlot(kind, i);
        } else if (selection == kSaveNextMain) {
            NextMainFile(fileSet);
        } else if (selection == kSaveCancel) {
            return;
        }
    }
}

// What is unsaved, for the window title when a close is refused.
std::string UnsavedList() {
    std::string data, settings;
    for (int i = 0; i < SlotsInUse(fileSet); ++i) {
        const FileSlot& s = fileSet.slots[i];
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
void RestoreWindowTitle() {
    if (windowTitleChanged && UnsavedList().empty()) {
        platform::setWindowTitle(kWindowTitle);
        windowTitleChanged = false;
    }
}

}  // namespace

void DataStatusScreen() {
    fileSet.someDataModified = StatusScreen("☆ データファイルの編集状況", "主ﾃﾞｰﾀ  -> %s\n",
                                            "参照ﾃﾞｰﾀ-> %s\n", "<-保存が必要", false);
}

void SettingsStatusScreen() {
    fileSet.someSettingsModified = StatusScreen("☆ 設定ファイルの編集状況", "主設定  -> %s\n",
                                                "参照設定-> %s\n", " <-保存が必要", true);
}

bool ConfirmExit() {
    DataStatusScreen();
    bool refused = false;
    if (fileSet.someDataModified) {
        refused = !AskEnd("修正ﾃﾞｰﾀが保存されていませんが終了しますか？ <y/n>");
    }
    SettingsStatusScreen();
    if (!refused && fileSet.someSettingsModified) {
        refused = !AskEnd("修正した設定が保存されていませんが終了しますか？ <y/n>");
    }
    return !refused;
}

void FileChangeScreen() {
    int16_t selection = 1;
    const HintPosition hint = HintOfMainFile();
    for (;;) {
        ShowCopyHint(false);
        ClearDisplay(ClearArea::Both);
        DrawFileList();
        ShowCopyHint(true);
        ShowHintLine(hint, " ＜モード＆データ選択:[ﾘﾀ-ﾝ] メニューに戻る:[ESC]＞ ");
        ShowDisplayMode(57, 8);
        const int code = RunMenu(ModeDataMenu, selection, 55, 3);
        if (code == keycode::Esc) return;
        if (code == keycode::RollUp || code == keycode::RollDown) {
            RollMainFile(fileSet, code == keycode::RollUp);
        } else if (code == keycode::Space) {
            ToggleDisplayMode();
        } else if (selection == kModeDataNextFile) {
            NextMainFile(fileSet);
        } else if (selection == kModeDataToggleMode) {
            ToggleDisplayMode();
        }
    }
}

void SaveDataScreen() { SaveScreen({DataSaveMenu, DataStatusScreen, false}); }

void SaveSettingsScreen() { SaveScreen({SettingsSaveMenu, SettingsStatusScreen, true}); }

namespace {

// The unsaved files of one kind as a line of at most `width` bytes (width > 5):
// the names that fit, the first one cut if it must be, then " ..." for the rest.
std::string UnsavedNames(bool settings, std::size_t width) {
    std::string line;
    bool cut = false;
    for (int i = 0; i < SlotsInUse(fileSet); ++i) {
        const FileSlot& slot = fileSet.slots[i];
        if (!(settings ? slot.settingsModified : slot.dataModified)) continue;
        const std::string name =
            ShownName(settings ? slot.settingsFileName : slot.dataFileName, width - 5);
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
void ShowUnsavedNotice() {
    static bool shown = false;
    if (shown) return;  // a second close while the box is up
    shown = true;
    const int attrBefore = GetAttr();
    const CursorMode cursorBefore = GetCursorMode();
    const int columnBefore = CursorColumn() + 1, rowBefore = CursorRow() + 1;
    SetCursorMode(CursorMode::Hidden);

    // The text runs from column kLeft + 2 to kRight - 1: the longest line is
    // 5 + kNamesWidth + 25 columns.
    constexpr int kLeft = 9, kRight = 72, kTop = 8;
    constexpr std::size_t kNamesWidth = 30;
    std::vector<std::string> lines;
    lines.push_back("未保存の変更があるため閉じられません");
    lines.push_back("");
    const std::string data = UnsavedNames(false, kNamesWidth);
    if (!data.empty()) lines.push_back("ﾃﾞｰﾀ:" + data + "  → ﾒｲﾝﾒﾆｭｰ「ﾃﾞｰﾀ 保存」");
    const std::string settings = UnsavedNames(true, kNamesWidth);
    if (!settings.empty()) lines.push_back("設定:" + settings + "  → ﾒｲﾝﾒﾆｭｰ「設定 保存」");
    lines.push_back("");
    lines.push_back("何かキーを押してください");
    const int bottom = kTop + static_cast<int>(lines.size()) + 1;

    TextWindow window;
    OpenWindow(window, kLeft, kTop, kRight, bottom, kWindowShadow, attr::YellowReverse, attr::Red,
               attr::Black);
    SetAttr(attr::YellowReverse);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        PrintAt(kLeft + 2, kTop + 1 + static_cast<int>(i), "%s", lines[i].c_str());
    }
    ReadKeyEvent();
    CloseWindow(window);
    SetAttr(attrBefore);
    Locate(columnBefore, rowBefore);
    SetCursorMode(cursorBefore);
    shown = false;
}

}  // namespace

void InstallCloseHandler() {
    platform::setCloseHandler([] {
        const std::string unsaved = UnsavedList();
        if (unsaved.empty()) std::exit(ShutdownSequence(0));
        platform::beep();
        const std::string title =
            std::string("ploxen: 未保存の変更があるため閉じられません: ") + unsaved;
        platform::setWindowTitle(platform::cp932ToUtf8(title));
        windowTitleChanged = true;
        ShowUnsavedNotice();
    });
}

int MainLoop(bool startInGraph) {
    InstallCloseHandler();
    int16_t mainSelection = 0;
    ClearDisplay(ClearArea::Both);
    for (;;) {
        int code = keycode::Return;
        if (startInGraph) {
            startInGraph = false;
            mainSelection = kMainGraph;
        } else {
            drawTitlePicture(graphics::ProgramPainter());
            SetAttr(attr::White);
            PrintAt(10, 2, "%s", " 実験データ グラフ化ツール『 ＰＬＯＸＥN ");
            PrintAt(50, 2, "%s", "ver 2.30 ");
            PrintAt(59, 2, "%s", "』\n");
            do {
                code = RunMenu(MainMenu, mainSelection, 16, 5);
            } while (code != keycode::Return && code != keycode::Esc);
        }

        const int16_t chosen = code == keycode::Esc ? kMainExit : mainSelection;
        switch (chosen) {
            case kMainGraph:
                graphState.dataWindowMode = DataWindowMode::Hidden;
                runGraphScreen(graphics::ProgramPainter());
                break;
            case kMainDataEdit:
                DataEditor();
                break;
            case kMainSettingsEdit:
                SettingsEditor();
                break;
            case kMainDataSave:
                SaveDataScreen();
                break;
            case kMainSettingsSave:
                SaveSettingsScreen();
                break;
            case kMainFileChange:
                FileChangeScreen();
                break;
            case kMainExit:
                if (ConfirmExit()) return 0;
                mainSelection = 0;
                break;
            default:
                break;
        }
        RestoreWindowTitle();
        ClearDisplay(ClearArea::Both);
    }
}

}  // namespace ploxen
