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

void writeAPrompt(const Law& law, double b, int col, int row) {
    ClearToLineEnd(col, row);
    PrintAt(col, row, law.aPrompt, b);
}

// One round of the coefficient field, one blank column after the prompt. A
// refused text is still in the field, so it is shown where it is edited.
CoefficientText editCoefficient(char* entry, double& value) {
    const int column = CursorColumn() + 2, row = CursorRow() + 1;
    if (entry[0] != '\0') PrintAt(column, row, "%s", entry);
    SetCursorMode(CursorMode::Blinking);
    EditText(entry, kEntryLength, column, row, 0);
    SetCursorMode(CursorMode::Hidden);
    return ConvertCoefficient(entry, value);
}

// Rounds of the field until it reads as a number, kept in `value`, or as a fit
// request, which is the result; `retry` writes the prompt again after a refusal.
template <typename Retry>
bool askCoefficient(char* entry, double& value, Retry retry) {
    for (;;) {
        const CoefficientText read = editCoefficient(entry, value);
        if (read != CoefficientText::Refused) return read == CoefficientText::FitRequest;
        retry();
    }
}

void writeLabels(const GraphSettings& s, const Law& law, double a, double b, const char* failure) {
    SetAttr(attr::White);
    const int cx = (s.sx + s.xdot) / 8 - 10;
    const int ry = (s.sy - s.ydot) / 16 + 2;
    ClearToLineEnd(cx, ry);
    PrintAt(cx, ry, "%s", law.name);
    ClearToLineEnd(cx, ry + 1);
    if (failure != nullptr) {
        PrintAt(cx, ry + 1, "%s", failure);
        return;
    }
    PrintAt(cx, ry + 1, "ａ=%6.3f", a);
    if (law.bLabel != nullptr) PrintAt((s.sx + s.xdot) / 8, ry + 1, law.bLabel, b);
}

}  // namespace

void simulate(graphics::Painter& painter, int number) {
    const Law* found = FindLaw(number);
    if (found == nullptr) return;
    const Law& law = *found;
    const GraphSettings& s = MainFileSlot(fileSet).settings;
    const int col = s.sx / 8 + 2, row = s.sy / 16 + 3;
    char entry[kEntryLength + 1] = {};
    double a = 0, b = 0;
    bool fitRequest = false;

    // The field gives the attribute back, so every prompt stays green.
    SetAttr(attr::Green);
    if (law.bPrompt != nullptr) {
        // A refused b starts again from an empty field; a refused a stays in its own.
        auto writeBPrompt = [&] {
            entry[0] = '\0';
            ClearToLineEnd(col, row);
            PrintAt(col, row, "%s", law.bPrompt);
        };
        writeBPrompt();
        fitRequest = askCoefficient(entry, b, writeBPrompt);
    }
    writeAPrompt(law, b, col, row);
    if (!fitRequest) {
        entry[0] = '\0';
        fitRequest = askCoefficient(entry, a, [&] { writeAPrompt(law, b, col, row); });
    }

    bool fitted = true;
    if (fitRequest) {
        fitted = fitMainSlot(graphState, law.number);
        a = graphState.fittedA;
        b = graphState.fittedB;
    }

    const bool drawn = fitted && drawCurve(painter, s, law, a, b);
    writeLabels(s, law, a, b, !fitted ? kCannotFit : !drawn ? kNoScale : nullptr);
}

}  // namespace ploxen
