#include "graph/Simulate.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "data/FileSet.h"
#include "graph/GraphState.h"
#include "graph/Plot.h"
#include "graphics/GraphicsLayer.h"
#include "screen/FieldInput.h"
#include "screen/TextScreen.h"

namespace ploxen {

namespace {

constexpr int kEntryLength = 10;

const char* const kAPrompts[] = {
    "ｙ＝ａ×ｘ    ....ａ [#.###]->",
    "ｙ＝ａ÷ｘ    ....ａ [#.###]->",
    nullptr,
    "ｙ＝ａ×ｘ2....ａ [#.###]->",
};
const char* const kLawNames[] = {"ｙ＝ａ×ｘ", "ｙ＝ａ÷ｘ", "ｙ＝ａ×ｘ＋ｂ", "ｙ＝ａ×ｘ2"};

// Shown on the coefficient line of the labels instead of the coefficients.
const char kCannotFit[] = "ﾌｨｯﾄできません";
const char kNoScale[] = "描画範囲が０です";

// Digits with an optional decimal point holding at least one digit, then an
// optional exponent; returns the end of what reads as a number, or p itself.
const char* scanDecimal(const char* p) {
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    const char* digits = q;
    while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
    bool any = q != digits;
    if (*q == '.') {
        const char* fraction = ++q;
        while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
        any = any || q != fraction;
    }
    if (!any) return p;
    if (*q == 'e' || *q == 'E') {
        const char* e = q + 1;
        if (*e == '+' || *e == '-') ++e;
        const char* exponent = e;
        while (std::isdigit(static_cast<unsigned char>(*e))) ++e;
        if (e != exponent) q = e;
    }
    return q;
}

void writeAPrompt(int law, double b, int col, int row) {
    ClearToLineEnd(col, row);
    if (law == FitLinear) {
        PrintAt(col, row, "ｙ＝ａ×ｘ＋%5.2f ....ａ [#.###]->", b);
    } else {
        PrintAt(col, row, "%s", kAPrompts[law - 1]);
    }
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

bool hasScale(const GraphSettings& s) { return s.gxmax != 0 && s.gymax != 0 && s.xdot != 0; }

void writeLabels(const GraphSettings& s, int law, double a, double b, const char* failure) {
    SetAttr(attr::White);
    const int cx = (s.sx + s.xdot) / 8 - 10;
    const int ry = (s.sy - s.ydot) / 16 + 2;
    ClearToLineEnd(cx, ry);
    PrintAt(cx, ry, "%s", kLawNames[law - 1]);
    ClearToLineEnd(cx, ry + 1);
    if (failure != nullptr) {
        PrintAt(cx, ry + 1, "%s", failure);
        return;
    }
    PrintAt(cx, ry + 1, "ａ=%6.3f", a);
    if (law == FitLinear) PrintAt((s.sx + s.xdot) / 8, ry + 1, " ｂ=%5.3f", b);
}

}  // namespace

CoefficientText ConvertCoefficient(const char* text, double& value) {
    if (text[0] == '\0') {
        value = 0;
        return CoefficientText::Number;
    }
    const char* start = text;
    while (*start == ' ' || *start == '\t') ++start;
    const char* end = scanDecimal(start);
    if (end != start && *end == '\0') {
        value = std::strtod(start, nullptr);
        return CoefficientText::Number;
    }
    return std::strchr(text, '?') != nullptr ? CoefficientText::FitRequest
                                             : CoefficientText::Refused;
}

bool drawCurve(const GraphSettings& s, int law, double a, double b) {
    if (!hasScale(s)) return false;
    const bool joinsInside = law == FitInverse || law == FitLinear;
    const long long top = s.sy - s.ydot;
    long long rememberedX = s.sx, rememberedY = s.sy;
    bool started = false;
    for (int j = 0; j <= s.xdot; ++j) {
        const long long px = s.sx + j;
        const double x = (s.gxmax * j) / s.xdot;
        double value = 0;
        switch (law) {
            case FitProportional:
                value = s.ydot * (a * x) / s.gymax;
                break;
            case FitInverse:
                if (j < 1 || !(x > 0)) continue;
                value = (a / s.gymax / x) * s.ydot;
                break;
            case FitLinear:
                value = s.ydot * (a * x + b) / s.gymax;
                break;
            default:
                value = s.ydot * ((a * x) * x) / s.gymax;
                break;
        }
        // A value that is no number has no place on the plot either.
        const long long py = std::isnan(value) ? top - 1 : s.sy - roundHalfUp(value);
        if (py < top || py > s.sy) {
            if (joinsInside) continue;
            break;
        }
        const int x1 = static_cast<int>(rememberedX), y1 = static_cast<int>(rememberedY);
        const int x2 = static_cast<int>(px), y2 = static_cast<int>(py);
        if (!started) {
            if (!joinsInside) graphics::plot(x2, y2, s.grfcolor);
            started = true;
            continue;
        }
        if (joinsInside && rememberedX == s.sx && rememberedY == s.sy) {
            graphics::plot(x2, y2, s.grfcolor);
        } else {
            graphics::drawLine(x1, y1, x2, y2, s.grfcolor);
        }
        rememberedX = px;
        rememberedY = py;
    }
    return true;
}

void simulate(int law) {
    if (law < FitProportional || law > FitParabola) return;
    const GraphSettings& s = MainFileSlot(fileSet).settings;
    const int col = s.sx / 8 + 2, row = s.sy / 16 + 3;
    char entry[kEntryLength + 1] = {};
    double a = 0, b = 0;
    bool fitRequest = false;

    // The field gives the attribute back, so every prompt stays green.
    SetAttr(attr::Green);
    if (law == FitLinear) {
        // A refused b starts again from an empty field; a refused a stays in its own.
        auto writeBPrompt = [&] {
            entry[0] = '\0';
            ClearToLineEnd(col, row);
            PrintAt(col, row, "%s", "ｙ＝ａ×ｘ＋ｂ....ｂ [##.##]->");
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
        fitted = fitMainSlot(graphState, law);
        a = graphState.fittedA;
        b = graphState.fittedB;
    }

    const bool drawn = fitted && drawCurve(s, law, a, b);
    writeLabels(s, law, a, b, !fitted ? kCannotFit : !drawn ? kNoScale : nullptr);
}

}  // namespace ploxen
