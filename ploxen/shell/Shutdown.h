// The shutdown sequence every orderly end runs, after the main loop returns or
// when a start-up dialogue or a close request ends the program; and what is
// done when the program ends without the user.
#pragma once

namespace ploxen {

struct ProgramState;

// Puts the screen back and gives the display up; returns exitCode.
int ShutdownSequence(ProgramState& state, int exitCode);

// The program is ending without the user (a hang-up, a termination signal,
// the end of the keyboard input, a lost window), its display already given
// up: every modified file's contents go to a recovery file beside it, and
// standard error says where. Nothing is written when nothing is modified.
void EndWithoutUser(ProgramState& state);

}  // namespace ploxen
