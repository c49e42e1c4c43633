// The plot redraw dispatcher: draws what plotType names into the main
// window's drawing area.
#pragma once

namespace korvane {

// Redraws the current plot; resetZoom 1 first clears the view and zoom fields.
void RedrawPlot(int resetZoom);

}  // namespace korvane
