// The graph screen: the plot with the formula menu beside it, the simulations
// of the laws, the data window and the change of five main settings.
#pragma once

#include "graphics/GraphicsLayer.h"

namespace ploxen {

// Runs the screen until ESC in the formula menu, drawing with the painter;
// its state is graphState.
void runGraphScreen(graphics::Painter& painter);

// Draws (on) or erases (off) the hard-copy hint at the start of row 24; does
// nothing while the FileSet's HardCopyHint is off.
void ShowCopyHint(bool on);

}  // namespace ploxen
