#include "graph/GraphState.h"

#include "data/FileSet.h"
#include "graph/Laws.h"

namespace ploxen {

GraphState graphState;

bool fitMainSlot(GraphState& state, int law) {
    const FitResult r = fitCoefficients(law, MainFileSlot(fileSet).table);
    state.fittedA = r.a;
    const Law* fitted = FindLaw(law);
    if (fitted != nullptr && fitted->coefficients == 2) state.fittedB = r.b;
    return r.fitted;
}

void ResetProgramState() {
    fileSet = FileSet{};
    graphState = GraphState{};
}

}  // namespace ploxen
