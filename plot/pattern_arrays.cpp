// The one instance of the loaded Bragg positions.
#include "plot/pattern_arrays.hpp"

namespace korvane {

PlotPatternArrays& plotPatternArrays() {
    static PlotPatternArrays arrays;
    return arrays;
}

}  // namespace korvane
