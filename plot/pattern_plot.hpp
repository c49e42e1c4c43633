// The Rietveld plot: observed, calculated, difference and background curves,
// phase curves, Bragg tick rows, axes, project name, date and agreement line,
// over the whole pattern or the zoomed part; leaves the view and its scales
// in PlotState for the mouse readout.
#pragma once

namespace korvane {

// Called by RedrawPlot for plot type 1 after the area was cleared.
void DrawPatternPlot();

}  // namespace korvane
