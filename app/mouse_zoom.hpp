// The pattern plot's mouse readout in status-bar part 1, the rubber-band
// zoom with the left button, and arrow-key pan and zoom of the two-theta
// range. Both handlers work on the window fields of PlotState.
#pragma once
#include <string>

namespace korvane {

constexpr int READOUT_LENGTH = 50;
constexpr int RUBBER_BAND_COLOUR = 0xFFFF00;   // cyan
constexpr int PEN_BLACK = 0x000000;

// Key codes 258-261 (cursor up, down, right, left) pan and zoom the pattern.
void HandleArrowKey(int key);
// type 4 button down, 5 up, 6 move, 16 other; button 1 is the left button;
// x and y in drawing units. Moves show the readout, a left press drags the
// rubber band; both only while the pattern plot is shown (plotType 1).
void HandleMouseMessage(int type, int button, float x, float y);

// The readout of a point of the plot in data units: two-theta, intensity and
// the label of the first Bragg position of the list closer than the
// tolerance.
std::string PlotReadoutText(float twoTheta, float intensity);

}  // namespace korvane
