#include "graph/GraphScreen.h"

#include <cstdint>

#include "data/FileSet.h"
#include "data/FormatReal.h"
#include "graph/GraphMenus.h"
#include "graph/GraphState.h"
#include "graph/Laws.h"
#include "graph/Plot.h"
#include "graph/Simulate.h"
#include "screen/FieldInput.h"
#include "screen/TextScreen.h"

namespace ploxen {

namespace {

constexpr int kMenuColumn = 55;
constexpr int kMenuRow = 3;

// The id chosen last in the settings-change menu; 0 starts the bar on the first item.
int16_t settingsSelection = 0;

// What a formula menu key asks for; a law's number asks for its simulation.
enum Action : int {
    NoAction = 0,
    NextFile = kLawCount + 1,
    ToggleMode,
    ChangeSettings,
    CycleDataWindow,
    PreviousFile,
    PreviousPair,
    NextPair,
};

struct Position {
    int column;
    int row;
};

void writePromptLine(const Position& p, const char* text) {
    SetAttr(attr::Yellow);
    ClearToLineEnd(p.column, p.row);
    PrintAt(p.column, p.row, "%s", text);
}

// The pair shown never lies outside the table, whatever the number says.
int dataWindowIndex() {
    const int i = graphState.dataWindowNumber - 1;
    return i < 0 ? 0 : i >= kPairCapacity ? kPairCapacity - 1 : i;
}

void writeDataWindowLines() {
    const FileSlot& main = MainFileSlot(fileSet);
    const GraphSettings& s = main.settings;
    const int i = dataWindowIndex();
    SetAttr(attr::Yellow);
    PrintAt(57, 17, "番号 :    %s", FormatReal(graphState.dataWindowNumber, 3, 0).c_str());
    PrintAt(56, 18, "%s", "--------------------");
    PrintAt(57, 19, " ｙ  : %s",
            FormatReal(main.table.y[i], s.valueWidth, s.valueDecimals).c_str());
    PrintAt(57, 20, " ｘ  : %s",
            FormatReal(main.table.x[i], s.valueWidth, s.valueDecimals).c_str());
}

void drawDataWindow() {
    if (graphState.dataWindowMode == DataWindowMode::Shown) {
        SetAttr(attr::Red);
        DrawFrame(55, 16, 76, 21, 1);
        SetAttr(attr::Yellow);
        PrintAt(60, 16, "%s", "Data Window");
        writeDataWindowLines();
    } else if (graphState.dataWindowMode == DataWindowMode::Erased) {
        SetAttr(attr::Black);
        DrawFrame(55, 16, 76, 21, 1);
        SetAttr(attr::Yellow);
    }
}

void drawScreen(graphics::Painter& painter, const Position& prompt) {
    ShowCopyHint(false);
    ClearDisplay(ClearArea::Both);
    drawGraph(painter);
    ShowCopyHint(true);
    writePromptLine(prompt, " ＜数式選択:[ﾘﾀ-ﾝ] メニューに戻る:[ESC]＞ ");
    PrintAt(
        57, 14, "%s",
        fileSet.DisplayMode == DisplayModeKind::Single ? "表示ﾓｰﾄﾞ：Ｓingle" : "表示ﾓｰﾄﾞ：ＡLL   ");
    drawDataWindow();
}

// The label, then its field after it. The field is reopened until Return ends
// it: an edited setting cannot be cancelled.
void editReal(const char* label, double& value, const Position& p) {
    PrintAt(p.column, p.row, "%s", label);
    PrintAt(p.column + 13, p.row, "%8.3lf", value);
    while (EditReal(value, 8, 3, p.column + 13, p.row, 0) != keycode::Return) {
    }
}

void editText(const char* label, char* text, int maxlen, const Position& p) {
    PrintAt(p.column, p.row, "%s", label);
    PrintAt(p.column + 13, p.row, "%.*s", kTextSize - 1, text);
    while (EditText(text, maxlen, p.column + 13, p.row, attr::Yellow) != keycode::Return) {
    }
}

void changeSettings(const Position& p) {
    if (RunMenu(SettingsChangeMenu, settingsSelection, kMenuColumn, kMenuRow) == keycode::Esc)
        return;
    FileSlot& main = MainFileSlot(fileSet);
    GraphSettings& s = main.settings;
    SetAttr(attr::Yellow);
    ClearToLineEnd(p.column, p.row);
    main.settingsModified = 1;

    int key = -1;
    switch (settingsSelection) {
        case kSettingsXMax:
            editReal("Ｘの最大値=>", s.gxmax, p);
            key = KeyGxmax;
            break;
        case kSettingsYMax:
            editReal("Ｙの最大値=>", s.gymax, p);
            key = KeyGymax;
            break;
        case kSettingsXTitle:
            editText("Ｘ軸のﾀｲﾄﾙ=>", s.gxrem, 20, p);
            key = KeyGxrem;
            break;
        case kSettingsYTitle:
            editText("Ｙ軸のﾀｲﾄﾙ=>", s.gyrem, 20, p);
            key = KeyGyrem;
            break;
        case kSettingsTitle:
            editText("主タイトル=>", s.gtitle, 50, p);
            key = KeyGtitle;
            break;
        default:
            break;
    }
    if (key >= 0) MarkLineChanged(s.keyLine[key]);
}

// A simulation, then the erase question until ESC: Return starts again on a
// fresh graph, any other key draws the next curve over the present picture.
void runSimulation(graphics::Painter& painter, int law, const Position& prompt) {
    simulate(painter, law);
    for (;;) {
        ShowCopyHint(true);
        writePromptLine(prompt, " ＜消去:[ﾘﾀ-ﾝ]  非消去:[ｽﾍﾟ-ｽ]  数式選択に戻る:[ESC]＞ ");
        SetCursorMode(CursorMode::Blinking);
        const int key = ReadKeyByte();
        SetCursorMode(CursorMode::Hidden);
        if (key == keycode::Esc) return;
        if (key == keycode::Return) {
            ShowCopyHint(false);
            ClearDisplay(ClearArea::Both);
            drawGraph(painter);
        }
        simulate(painter, law);
    }
}

int actionOf(int16_t selection, int code) {
    switch (code) {
        case keycode::RollUp:
            return NextFile;
        case keycode::Help:
            return CycleDataWindow;
        case keycode::RollDown:
            return PreviousFile;
        case keycode::Space:
            return ToggleMode;
        case keycode::Left:
            return PreviousPair;
        case keycode::Right:
            return NextPair;
        default:
            break;
    }
    if (selection >= kFormulaFirstLaw && selection < kFormulaFirstLaw + kLawCount)
        return Laws()[selection - kFormulaFirstLaw].number;
    switch (selection) {
        case kFormulaFileChange:
            return NextFile;
        case kFormulaModeChange:
            return ToggleMode;
        case kFormulaSettings:
            return ChangeSettings;
        case kFormulaDataWindow:
            return CycleDataWindow;
        default:
            return NoAction;
    }
}

}  // namespace

void ShowCopyHint(bool on) {
    if (!fileSet.HardCopyHint) return;
    if (on) {
        SetAttr(attr::MagentaReverse);
        Locate(1, 24);
        PutText("*");
        SetAttr(attr::Magenta);
        Locate(2, 24);
        PutText("C)opy");
    } else {
        SetAttr(attr::White);
        Locate(1, 24);
        PutText("      ");
    }
}

void runGraphScreen(graphics::Painter& painter) {
    const GraphSettings& entered = MainFileSlot(fileSet).settings;
    const Position prompt{entered.sx / 8 + 2, entered.sy / 16 + 3};
    int16_t formulaSelection = 1;
    for (;;) {
        drawScreen(painter, prompt);
        SetAttr(attr::Yellow);
        const int code = RunMenu(FormulaMenu, formulaSelection, kMenuColumn, kMenuRow);
        if (code == keycode::Esc) return;
        const int action = actionOf(formulaSelection, code);
        if (FindLaw(action) != nullptr) {
            runSimulation(painter, action, prompt);
            continue;
        }
        switch (action) {
            case NextFile:
                NextMainFile(fileSet);
                break;
            case ToggleMode:
                fileSet.DisplayMode = fileSet.DisplayMode == DisplayModeKind::Single
                                          ? DisplayModeKind::All
                                          : DisplayModeKind::Single;
                break;
            case ChangeSettings:
                changeSettings(prompt);
                break;
            case CycleDataWindow:
                graphState.dataWindowMode = graphState.dataWindowMode == DataWindowMode::Shown
                                                ? DataWindowMode::Erased
                                                : DataWindowMode::Shown;
                break;
            case PreviousFile:
                PreviousMainFile(fileSet);
                break;
            case PreviousPair:
                if (graphState.dataWindowNumber > 1) --graphState.dataWindowNumber;
                writeDataWindowLines();
                break;
            case NextPair:
                if (graphState.dataWindowNumber < PairsInUse(MainFileSlot(fileSet).table))
                    ++graphState.dataWindowNumber;
                writeDataWindowLines();
                break;
            default:
                break;
        }
    }
}

}  // namespace ploxen
