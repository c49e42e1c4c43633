// The peak-width plot: for every phase, the full width at half maximum and
// the shape parameter gamma against two-theta, from the width, shape and
// size/strain records of the working copy.
#pragma once

namespace korvane {

constexpr int PEAK_WIDTH_POINTS = 201;   // 200 equal intervals over the RELX range

// Called by RedrawPlot for plot type 2 after the area was cleared.
void DrawPeakWidthPlot();

}  // namespace korvane
