/*
 * Holds the graph screen's one state object; a fit replaces fittedA for each law but fittedB only
 * for FitLinear.
 */
#include "graph/GraphState.h"

#include "data/FileSet.h"

namespace ploxen {

GraphState graphState;

bool fitMainSlot(GraphState& state, int law) {
    const FitResult r = fitCoefficients(law, MainFileSlot(fileSet).table);
    state.fittedA = r.a;
    if (law == FitLinear) state.fittedB = r.b;
    return r.fitted;
}

void ResetProgramState() {
    fileSet = FileSet{};
    graphState = GraphState{};
}

}  // namespace ploxen
