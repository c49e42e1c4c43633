// The one instance of the loaded pattern, allocated at its first load.
#include "plot/pattern_arrays.hpp"

namespace korvane {

void PlotPatternArrays::Allocate() {
    patternTwoTheta.assign(MAX_POINTS, 0.0f);
    patternObserved.assign(MAX_POINTS, 0.0f);
    patternCalculated.assign(MAX_POINTS, 0.0f);
    patternBackground.assign(MAX_POINTS, 0.0f);
    patternPhase.assign(size_t(MAX_POINTS) * MAX_PHASES, 0.0f);
}

PlotPatternArrays& plotPatternArrays() {
    static PlotPatternArrays arrays;
    return arrays;
}

}  // namespace korvane
