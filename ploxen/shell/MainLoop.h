// The main loop (title screen and main menu) and the screens of the shell:
// file change, the two save screens, the two status screens and the questions
// asked before the program ends.
#pragma once

namespace ploxen {

struct ProgramState;

// Runs until the exit questions allow the end; returns the exit code (0) for
// the caller's shutdown sequence. With startInGraph the first round opens the
// graph screen without showing the title screen.
int MainLoop(ProgramState& state, bool startInGraph);

// Shows both status screens and asks about unsaved data and settings; true
// when the program may end.
bool ConfirmExit(ProgramState& state);

// List every slot with the note of those that need saving; they recompute
// someDataModified / someSettingsModified.
void DataStatusScreen(ProgramState& state);
void SettingsStatusScreen(ProgramState& state);

void FileChangeScreen(ProgramState& state);
void SaveDataScreen(ProgramState& state);
void SaveSettingsScreen(ProgramState& state);

// Lets closing the window end the program when nothing is unsaved; otherwise
// the close is refused with the bell and the window title says what to save.
void InstallCloseHandler(ProgramState& state);

}  // namespace ploxen
