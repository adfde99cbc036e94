// What one run of ploxen works on: made by ProgramEntry and handed down, each
// layer given the part it works on (the data functions the file set, the graph
// screen its state, the file set, the text screen and the graphics' painter).
#pragma once

#include "data/FileSet.h"
#include "editors/DataEditor.h"
#include "graph/GraphState.h"
#include "graphics/GraphicsLayer.h"
#include "screen/TextScreen.h"

namespace ploxen {

struct ProgramState {
    ProgramState() = default;
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    // The painters over the machine's graphics memory, and the figure they keep
    // for the hard copy.
    graphics::ProgramGraphics graphics;
    TextScreen screen{graphics};
    FileSet files{};
    GraphState graph;
    DataListCells dataCells{};  // where the data list put its cells
    // The window title says what is unsaved since a close was refused.
    bool windowTitleChanged = false;
    // The notice of a refused close is up (a second close shows no other).
    bool unsavedNoticeShown = false;
};

}  // namespace ploxen
