#include "graph/Simulate.h"

#include "data/FileSet.h"
#include "graph/CoefficientText.h"
#include "graph/GraphState.h"
#include "graph/Laws.h"
#include "graph/Plot.h"
#include "screen/FieldInput.h"
#include "screen/TextScreen.h"

namespace ploxen {

namespace {

constexpr int kEntryLength = 10;

// Shown on the coefficient line of the labels instead of the coefficients.
const char kCannotFit[] = "ﾌｨｯﾄできません";
const char kNoScale[] = "描画範囲が０です";

void writeAPrompt(TextScreen& screen, const Law& law, double b, int col, int row) {
    ClearToLineEnd(screen, col, row);
    PrintAt(screen, col, row, law.aPrompt, b);
}

// One round of the coefficient field, one blank column after the prompt. A
// refused text is still in the field, so it is shown where it is edited.
CoefficientText editCoefficient(TextScreen& screen, char* entry, double& value) {
    const int column = CursorColumn(screen) + 2, row = CursorRow(screen) + 1;
    if (entry[0] != '\0') PrintAt(screen, column, row, "%s", entry);
    SetCursorMode(screen, CursorMode::Blinking);
    EditText(screen, entry, kEntryLength, column, row, 0);
    SetCursorMode(screen, CursorMode::Hidden);
    return ConvertCoefficient(entry, value);
}

// Rounds of the field until it reads as a number, kept in `value`, or as a fit
// request, which is the result; `retry` writes the prompt again after a refusal.
template <typename Retry>
bool askCoefficient(TextScreen& screen, char* entry, double& value, Retry retry) {
    for (;;) {
        const CoefficientText read = editCoefficient(screen, entry, value);
        if (read != CoefficientText::Refused) return read == CoefficientText::FitRequest;
        retry();
    }
}

void writeLabels(TextScreen& screen, const GraphSettings& s, const Law& law, double a, double b,
                 const char* failure) {
    SetAttr(screen, attr::White);
    const int cx = (s.sx + s.xdot) / 8 - 10;
    const int ry = (s.sy - s.ydot) / 16 + 2;
    ClearToLineEnd(screen, cx, ry);
    PrintAt(screen, cx, ry, "%s", law.name);
    ClearToLineEnd(screen, cx, ry + 1);
    if (failure != nullptr) {
        PrintAt(screen, cx, ry + 1, "%s", failure);
        return;
    }
    PrintAt(screen, cx, ry + 1, "ａ=%6.3f", a);
    if (law.bLabel != nullptr) PrintAt(screen, (s.sx + s.xdot) / 8, ry + 1, law.bLabel, b);
}

}  // namespace

void simulate(GraphState& state, const FileSet& files, TextScreen& screen,
              graphics::Painter& painter, int number) {
    const Law* found = FindLaw(number);
    if (found == nullptr) return;
    const Law& law = *found;
    const GraphSettings& s = MainFileSlot(files).settings;
    const int col = s.sx / 8 + 2, row = s.sy / 16 + 3;
    char entry[kEntryLength + 1] = {};
    double a = 0, b = 0;
    bool fitRequest = false;

    // The field gives the attribute back, so every prompt stays green.
    SetAttr(screen, attr::Green);
    if (law.bPrompt != nullptr) {
        // A refused b starts again from an empty field; a refused a stays in its own.
        auto writeBPrompt = [&] {
            entry[0] = '\0';
            ClearToLineEnd(screen, col, row);
            PrintAt(screen, col, row, "%s", law.bPrompt);
        };
        writeBPrompt();
        fitRequest = askCoefficient(screen, entry, b, writeBPrompt);
    }
    writeAPrompt(screen, law, b, col, row);
    if (!fitRequest) {
        entry[0] = '\0';
        fitRequest =
            askCoefficient(screen, entry, a, [&] { writeAPrompt(screen, law, b, col, row); });
    }

    bool fitted = true;
    if (fitRequest) {
        fitted = fitMainSlot(state, files, law.number);
        a = state.fittedA;
        b = state.fittedB;
    }

    const bool drawn = fitted && drawCurve(painter, s, law, a, b);
    writeLabels(screen, s, law, a, b, !fitted ? kCannotFit : !drawn ? kNoScale : nullptr);
}

}  // namespace ploxen
