// The graph screen: the plot with the formula menu beside it, the simulations
// of the four laws, the data window and the change of five main settings.
#pragma once

namespace ploxen {

// Runs the screen until ESC in the formula menu; its state is graphState.
void runGraphScreen();

// Draws (on) or erases (off) the hard-copy hint at the start of row 24; does
// nothing while the FileSet's HardCopyHint is off.
void ShowCopyHint(bool on);

}  // namespace ploxen
