// The graph screen: the plot with the formula menu beside it, the simulations
// of the four laws, the data window and the change of five main settings.
#pragma once

// The data window: 0 hidden, 1 shown, 2 its frame drawn in black. The main
// loop sets it to 0 before each visit.
extern int DataWindowMode;
// The pair the data window shows, counted from 1; kept across visits and
// changes of the main file.
extern int DataWindowNumber;

// Runs the screen until ESC in the formula menu.
void runGraphScreen();

// Draws (on) or erases (off) the hard-copy hint at the start of row 24; does
// nothing while the FileSet's HardCopyHint is off.
void ShowCopyHint(bool on);
