// The shutdown sequence every orderly end runs, after the main loop returns or
// when a start-up dialogue or a close request ends the program.
#pragma once

namespace ploxen {

struct ProgramState;

// Puts the screen back and gives the display up; returns exitCode.
int ShutdownSequence(ProgramState& state, int exitCode);

}  // namespace ploxen
