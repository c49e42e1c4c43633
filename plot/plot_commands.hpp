// The Plot menu's commands other than Full pattern: the plot options dialog,
// the peak-width plot and the structure viewer.
#pragma once

namespace korvane {

void EditPlotOptions();   // menu Plot options
void PlotHalfwidths();    // menu Plot halfwidths (F2): plot type 2 and a redraw
void PlotStructure();     // menu Plot structure (F3): CIF file and the structure viewer

}  // namespace korvane
