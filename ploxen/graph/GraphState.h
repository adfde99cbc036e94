// What the graph screen keeps for the whole run.
#pragma once

#include <cstdint>

#include "graph/Fit.h"

namespace ploxen {

struct FileSet;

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
    // The id chosen last in the settings-change menu; 0 starts the bar on the
    // first item.
    int16_t settingsSelection = 0;
};

// Fits `law` over the pairs of the file set's main slot and keeps the result in
// state (a, and b for a law with b). False when nothing could be fitted; the
// kept values are then 0.
bool fitMainSlot(GraphState& state, const FileSet& files, int law);

}  // namespace ploxen
