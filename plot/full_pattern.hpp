// Loading the pattern plot: the JOBT and first RVAL records of the working
// copy, the pattern summary file and the Bragg positions of the Fourier
// reflection file, then the pattern drawn with the zoom reset.
#pragma once

namespace korvane {

// With reloadPlotData set, reads the plot files again; then plot type 1 and a
// redraw of the whole pattern. Failures are logged and stop without a redraw.
void PlotFullPattern();

}  // namespace korvane
