/*
 * Fits a law to the main slot's pairs and copies the coefficients into the screen state, even when
 * the fit fails.
 */
#include "graph/GraphState.h"

#include "data/FileSet.h"
#include "graph/Laws.h"

namespace ploxen {

bool fitMainSlot(GraphState& state, const FileSet& files, int law) {
    const FitResult r = fitCoefficients(law, MainFileSlot(files).table);
    state.fittedA = r.a;
    const Law* fitted = FindLaw(law);
    if (fitted != nullptr && fitted->coefficients == 2) state.fittedB = r.b;
    return r.fitted;
}

}  // namespace ploxen
