// Loading the pattern plot. The loading and drawing arrive with the plotting subsystem.
#include "plot/full_pattern.hpp"

namespace korvane {

void PlotFullPattern() {}

}  // namespace korvane
