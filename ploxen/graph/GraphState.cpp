#include "graph/GraphState.h"

#include "data/FileSet.h"

namespace ploxen {

bool fitMainSlot(GraphState& state, const FileSet& files, int law) {
    const FitResult r = fitCoefficients(law, MainFileSlot(files).table);
    state.fittedA = r.a;
    if (law == FitLinear) state.fittedB = r.b;
    return r.fitted;
}

}  // namespace ploxen
