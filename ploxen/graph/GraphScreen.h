// The graph screen: the plot with the formula menu beside it, the simulations
// of the laws, the data window and the change of five main settings.
#pragma once

#include "graphics/GraphicsLayer.h"

namespace ploxen {

struct FileSet;
struct GraphState;
struct TextScreen;

// Runs the screen until ESC in the formula menu, over the file set's main file,
// drawing through the painter.
void runGraphScreen(GraphState& state, FileSet& files, TextScreen& screen,
                    graphics::Painter& painter);

// Draws (on) or erases (off) the hard-copy hint at the start of row 24; does
// nothing while the FileSet's HardCopyHint is off.
void ShowCopyHint(TextScreen& screen, const FileSet& files, bool on);

}  // namespace ploxen
