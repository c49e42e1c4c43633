// The plot redraw dispatcher. The plot kinds arrive with the plotting subsystem.
#include "plot/redraw.hpp"

namespace korvane {

void RedrawPlot(int resetZoom) {}

}  // namespace korvane
