// Loading the pattern plot: the JOBT and first RVAL records of the working
// copy, the pattern summary file and the Bragg positions of the Fourier
// reflection file, then the pattern drawn with the zoom reset.
#pragma once

namespace korvane {

// With reloadPlotData set, reads the plot files again; then plot type 1 and a
// redraw of the whole pattern. Failures are logged; one of the working copy
// stops without a redraw, one of the summary clears the plot data first, so
// the empty plot is drawn.
void PlotFullPattern();

// Forgets the loaded pattern: no points, no Bragg ticks, zero agreement
// values. The pattern plot then draws nothing.
void ClearPlotData();

}  // namespace korvane
