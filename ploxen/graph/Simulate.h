// The simulation of the graph screen: the coefficient prompts, the fit on
// request, the law's curve over the plot and its labels.
#pragma once

#include "graphics/GraphicsLayer.h"

namespace ploxen {

// Asks for the coefficients of law `number` (a "?" in a coefficient asks for
// the fit, kept in graphState), draws the curve with the painter in the main
// slot's frame and labels it. A number no law has does nothing.
void simulate(graphics::Painter& painter, int number);

}  // namespace ploxen
