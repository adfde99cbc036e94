// What the graph screen keeps for the whole run, and the one reset of the
// program's state.
#pragma once

#include "graph/Fit.h"

namespace ploxen {

enum class DataWindowMode {
    Hidden,  // not drawn; the main loop sets it before each visit
    Shown,
    Erased,  // its frame drawn over in black
};

struct GraphState {
    DataWindowMode dataWindowMode = DataWindowMode::Hidden;
    // The pair the data window shows, counted from 1; kept across visits and
    // changes of the main file.
    int dataWindowNumber = 1;
    // The coefficients of the last fit; b is that of the last fit of a law
    // with b (0 before any).
    double fittedA = 0;
    double fittedB = 0;
};

extern GraphState graphState;

// Fits `law` over the main slot's pairs and keeps the result in state (a, and
// b for a law with b). False when nothing could be fitted; the kept values are then 0.
bool fitMainSlot(GraphState& state, int law);

// The program's state as at start: an empty file set, the graph screen's state
// as above. Tests start from here.
void ResetProgramState();

}  // namespace ploxen
