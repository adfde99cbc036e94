// The graph screen: the plot with the formula menu beside it, the simulations
// of the four laws, the data window and the change of five main settings.
#pragma once

namespace ploxen {

struct FileSet;
struct GraphState;
struct TextScreen;
namespace GraphicsLayer {
class ProgramGraphics;
}

// Runs the screen until ESC in the formula menu, over the file set's main file.
void runGraphScreen(GraphState& state, FileSet& files, TextScreen& screen,
                    GraphicsLayer::ProgramGraphics& graphics);

// Draws (on) or erases (off) the hard-copy hint at the start of row 24; does
// nothing while the FileSet's HardCopyHint is off.
void ShowCopyHint(TextScreen& screen, const FileSet& files, bool on);

}  // namespace ploxen
