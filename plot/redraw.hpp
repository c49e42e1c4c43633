// The plot redraw dispatcher: clears the main window's drawing area and draws
// what plotType names: the pattern plot, the peak-width plot or, through the
// drawer the Fourier map display installs, a section of a Fourier map.
#pragma once
#include "kit/kit.hpp"

namespace korvane {

// Redraws the current plot; resetZoom 1 first clears the view and zoom fields.
void RedrawPlot(int resetZoom);

// The next message of a dialog; an expose message met before it redraws the
// plot (plot kept drawn behind the dialog) and is not returned.
kit::Message NextDialogMessageRedrawing(int dialog);

// The routine that draws the loaded Fourier map section (plot type 3); none
// installed draws nothing after the clear.
using FourierMapDrawer = void (*)();
void InstallFourierMapDrawer(FourierMapDrawer drawer);

}  // namespace korvane
