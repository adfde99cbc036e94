/*
 * Drives the graph screen from the formula menu. Each turn of runGraphScreen redraws the whole
 * screen, runs the menu and has actionOf turn the key or the chosen item into one action. A law's
 * number starts a simulation; the other actions change the files, the settings or the GraphState,
 * and the redraw on the next turn makes the change visible. The state belongs to the caller, so
 * the data window's mode and pair number outlast a visit.
 */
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

// What a formula menu key asks for; a law's number asks for its simulation.
enum Action : int {
    NoAction = 0,
    // Starts past kLawCount to stay clear of the law numbers. runGraphScreen asks FindLaw first,
    // so an action sharing a law's number would start a simulation instead.
    NextFile = kLawCount + 1,
    ToggleMode,
    ChangeSettings,
    CycleDataWindow,
    PreviousFile,
    PreviousPair,
    NextPair,
};

// A text position, counted in columns and rows rather than dots.
struct Position {
    int column;
    int row;
};

// One visit of the graph screen: what it works on, and its steps.
struct GraphScreenRun {
    GraphState& state;
    FileSet& files;
    TextScreen& screen;
    graphics::Painter& painter;

    void writePromptLine(const Position& p, const char* text) {
        SetAttr(screen, attr::Yellow);
        ClearToLineEnd(screen, p.column, p.row);
        PrintAt(screen, p.column, p.row, "%s", text);
    }

    // The pair shown never lies outside the table, whatever the number says.
    int dataWindowIndex() {
        // The pair number counts from 1 and the table from 0. Number 0 still gives index 0, and a
        // number beyond kPairCapacity gives the last pair.
        const int i = state.dataWindowNumber - 1;
        return i < 0 ? 0 : i >= kPairCapacity ? kPairCapacity - 1 : i;
    }

    void writeDataWindowLines() {
        const FileSlot& main = MainFileSlot(files);
        const GraphSettings& s = main.settings;
        const int i = dataWindowIndex();
        SetAttr(screen, attr::Yellow);
        PrintAt(screen, 57, 17, "番号 :    %s", FormatReal(state.dataWindowNumber, 3, 0).c_str());
        PrintAt(screen, 56, 18, "%s", "--------------------");
        PrintAt(screen, 57, 19, " ｙ  : %s",
                FormatReal(main.table.y[i], s.valueWidth, s.valueDecimals).c_str());
        PrintAt(screen, 57, 20, " ｘ  : %s",
                FormatReal(main.table.x[i], s.valueWidth, s.valueDecimals).c_str());
    }

    // Erased draws the frame again in black, then sets yellow for the text that follows. In a mode
    // that is neither Shown nor Erased nothing is drawn.
    void drawDataWindow() {
        if (state.dataWindowMode == DataWindowMode::Shown) {
            SetAttr(screen, attr::Red);
            DrawFrame(screen, 55, 16, 76, 21, 1);
            SetAttr(screen, attr::Yellow);
            PrintAt(screen, 60, 16, "%s", "Data Window");
            writeDataWindowLines();
        } else if (state.dataWindowMode == DataWindowMode::Erased) {
            SetAttr(screen, attr::Black);
            DrawFrame(screen, 55, 16, 76, 21, 1);
            SetAttr(screen, attr::Yellow);
        }
    }

    // The graph must follow the clearing, and the prompt, mode and data window come after the
    // graph so that they stand on top of it.
    void drawScreen(const Position& prompt) {
        ShowCopyHint(screen, files, false);
        ClearDisplay(screen, ClearArea::Both);
        drawGraph(painter, screen, files);
        ShowCopyHint(screen, files, true);
        writePromptLine(prompt, " ＜数式選択:[ﾘﾀ-ﾝ] メニューに戻る:[ESC]＞ ");
        // Uses the yellow that writePromptLine has just set. Both texts fill the same columns: the
        // three blanks after the shorter mode name bring it to the seven columns of the longer
        // one.
        PrintAt(screen, 57, 14, "%s",
                files.DisplayMode == DisplayModeKind::Single ? "表示ﾓｰﾄﾞ：Ｓingle"
                                                             : "表示ﾓｰﾄﾞ：ＡLL   ");
        drawDataWindow();
    }

    // The label, then its field after it. The field is reopened until Return ends
    // it: an edited setting cannot be cancelled.
    void editReal(const char* label, double& value, const Position& p) {
        PrintAt(screen, p.column, p.row, "%s", label);
        // The labels are twelve columns wide, so an offset of 13 leaves one blank before the
        // field. The 8.3 format here must agree with the width and decimals given to EditReal.
        PrintAt(screen, p.column + 13, p.row, "%8.3lf", value);
        while (EditReal(screen, value, 8, 3, p.column + 13, p.row, 0) != keycode::Return) {
        }
    }

    void editText(const char* label, char* text, int maxlen, const Position& p) {
        PrintAt(screen, p.column, p.row, "%s", label);
        // Shows the stored text up to kTextSize - 1 bytes, which can be more than the maxlen the
        // editor is given.
        PrintAt(screen, p.column + 13, p.row, "%.*s", kTextSize - 1, text);
        while (EditText(screen, text, maxlen, p.column + 13, p.row, attr::Yellow) !=
               keycode::Return) {
        }
    }

    void changeSettings(const Position& p) {
        // ESC leaves before anything is marked, so backing out of the menu does not make the file
        // count as modified. The selection is kept in the state, not in a local, and so is still
        // there the next time the menu opens.
        if (RunMenu(screen, SettingsChangeMenu, state.settingsSelection, kMenuColumn, kMenuRow) ==
            keycode::Esc)
            return;
        FileSlot& main = MainFileSlot(files);
        GraphSettings& s = main.settings;
        SetAttr(screen, attr::Yellow);
        ClearToLineEnd(screen, p.column, p.row);
        main.settingsModified = 1;

        // Stays -1 for a selection without a case below, and then no settings line is marked.
        int key = -1;
        switch (state.settingsSelection) {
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
    void runSimulation(int law, const Position& prompt) {
        // The first curve goes onto the graph that drawScreen has left on the screen.
        simulate(state, files, screen, painter, law);
        for (;;) {
            ShowCopyHint(screen, files, true);
            writePromptLine(prompt, " ＜消去:[ﾘﾀ-ﾝ]  非消去:[ｽﾍﾟ-ｽ]  数式選択に戻る:[ESC]＞ ");
            // The cursor is visible only while the key is awaited, and is hidden again before any
            // drawing or return.
            SetCursorMode(screen, CursorMode::Blinking);
            const int key = ReadKeyByte(screen);
            SetCursorMode(screen, CursorMode::Hidden);
            if (key == keycode::Esc) return;
            if (key == keycode::Return) {
                // Same order as in drawScreen: hint off, clear, graph. The hint comes back at the
                // top of the loop, after the next curve.
                ShowCopyHint(screen, files, false);
                ClearDisplay(screen, ClearArea::Both);
                drawGraph(painter, screen, files);
            }
            simulate(state, files, screen, painter, law);
        }
    }
};

// The key is looked at first, so a shortcut such as Help or Space acts whichever item the bar is
// on. Only for other keys does the selected item decide.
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
    // The menu lists the laws in table order from kFormulaFirstLaw, 31, so selection 33 is
    // Laws()[2]. The law's own number is returned, since that is what FindLaw and simulate take.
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
            // The heading and the separator end here; the caller then just redraws and opens the
            // menu again.
            return NoAction;
    }
}

}  // namespace

void ShowCopyHint(TextScreen& screen, const FileSet& files, bool on) {
    // With the hint turned off in the files, neither showing nor erasing touches the line.
    if (!files.HardCopyHint) return;
    if (on) {
        SetAttr(screen, attr::MagentaReverse);
        Locate(screen, 1, 24);
        PutText(screen, "*");
        SetAttr(screen, attr::Magenta);
        Locate(screen, 2, 24);
        PutText(screen, "C)opy");
    } else {
        SetAttr(screen, attr::White);
        Locate(screen, 1, 24);
        // Six blanks cover the star in column 1 and the five characters from column 2.
        PutText(screen, "      ");
    }
}

void runGraphScreen(GraphState& state, FileSet& files, TextScreen& screen,
                    graphics::Painter& painter) {
    GraphScreenRun run{state, files, screen, painter};
    const GraphSettings& entered = MainFileSlot(files).settings;
    // Worked out once, from the file that is the main file on entry, so the prompt keeps its place
    // when the file changes. With sx = 80 and sy = 320 it stands at column 80 / 8 + 2 = 12, row
    // 320 / 16 + 3 = 23.
    const Position prompt{entered.sx / 8 + 2, entered.sy / 16 + 3};
    // Declared outside the loop so that the choice survives the redraws; each new visit starts
    // from 1 again.
    int16_t formulaSelection = 1;
    for (;;) {
        run.drawScreen(prompt);
        SetAttr(screen, attr::Yellow);
        const int code = RunMenu(screen, FormulaMenu, formulaSelection, kMenuColumn, kMenuRow);
        if (code == keycode::Esc) return;
        const int action = actionOf(formulaSelection, code);
        if (FindLaw(action) != nullptr) {
            run.runSimulation(action, prompt);
            continue;
        }
        switch (action) {
            case NextFile:
                NextMainFile(files);
                break;
            case ToggleMode:
                files.DisplayMode = files.DisplayMode == DisplayModeKind::Single
                                        ? DisplayModeKind::All
                                        : DisplayModeKind::Single;
                break;
            case ChangeSettings:
                run.changeSettings(prompt);
                break;
            case CycleDataWindow:
                state.dataWindowMode = state.dataWindowMode == DataWindowMode::Shown
                                           ? DataWindowMode::Erased
                                           : DataWindowMode::Shown;
                break;
            case PreviousFile:
                PreviousMainFile(files);
                break;
            case PreviousPair:
                // The number stops at 1 here and at the count of pairs in use below, without
                // wrapping. With no pairs, Right leaves it unchanged.
                if (state.dataWindowNumber > 1) --state.dataWindowNumber;
                run.writeDataWindowLines();
                break;
            case NextPair:
                if (state.dataWindowNumber < PairsInUse(MainFileSlot(files).table))
                    ++state.dataWindowNumber;
                run.writeDataWindowLines();
                break;
            default:
                break;
        }
    }
}

}  // namespace ploxen
