// The simulation of the graph screen: the coefficient prompts, the fit on
// request, the law's curve over the plot and its labels.
#pragma once

#include "graph/Fit.h"

namespace ploxen {

struct FileSet;
struct GraphSettings;
struct GraphState;
struct TextScreen;
namespace GraphicsLayer {
class ProgramGraphics;
}

// Asks for the coefficients of `law` (a "?" in a coefficient asks for the
// fit, kept in the graph state), draws the curve in the main slot's frame and
// labels it.
void simulate(GraphState& state, const FileSet& files, TextScreen& screen,
              GraphicsLayer::ProgramGraphics& graphics, int law);

// How a typed coefficient reads.
enum class CoefficientText {
    Number,      // a whole decimal number (an empty text is 0)
    FitRequest,  // not a number, but it holds a "?"
    Refused,     // anything else: the prompt is asked again
};
CoefficientText ConvertCoefficient(const char* text, double& value);

// Draws the curve of `law` with a and b sample column by sample column in the
// settings' frame and grfcolor. False, with nothing drawn, when gxmax, gymax
// or xdot is 0 and the curve has no scale.
bool drawCurve(GraphicsLayer::ProgramGraphics& graphics, const GraphSettings& s, int law, double a,
               double b);

}  // namespace ploxen
