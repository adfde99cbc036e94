// The simulation of the graph screen: the coefficient prompts, the fit on
// request, the law's curve over the plot and its labels.
#pragma once

#include "graphics/GraphicsLayer.h"

namespace ploxen {

struct FileSet;
struct GraphState;
struct TextScreen;

// Asks for the coefficients of law `number` (a "?" in a coefficient asks for
// the fit, kept in the graph state), draws the curve with the painter in the main
// slot's frame and labels it. A number no law has does nothing.
void simulate(GraphState& state, const FileSet& files, TextScreen& screen,
              graphics::Painter& painter, int number);

}  // namespace ploxen
