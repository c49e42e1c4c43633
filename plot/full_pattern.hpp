// Loading the pattern plot: the pattern summary, the Bragg positions and the
// result records of the working copy, then the pattern drawn with the zoom reset.
#pragma once

namespace korvane {

// With reloadPlotData set, reads the plot files again; then plot type 1 and a redraw.
void PlotFullPattern();

}  // namespace korvane
