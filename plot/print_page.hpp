// Sizes shared by the plots drawn on screen and for a printed or EPS page,
// and the start of a plot's frame that the pattern and peak-width plots share.
#pragma once

namespace korvane {

struct PlotState;

constexpr float PRINT_SCALE = 0.1584f;        // plot units on the page per screen unit
constexpr int PRINT_ROTATION = 270;           // the page's units are turned for landscape
constexpr float PRINT_ORIGIN_Y = 125.0f;      // frame's lower edge on the page
constexpr float PRINT_WIDTH_FACTOR = 1.1f;
constexpr float PRINT_HEIGHT_FACTOR = 0.9f;
constexpr float PLOT_AREA_UNITS = 1000.0f;       // the drawing area's user units both ways

// Starts the pen layer and sets the scales (a turned, scaled landscape page in
// print mode), the frame's 850 x 650 size and its left edge; on a page the
// frame is widened and flattened and its lower edge set to PRINT_ORIGIN_Y.
void StartPlotFrame(PlotState& p);

}  // namespace korvane
