// The plot's mouse readout, rubber-band zoom and arrow-key pan and zoom.
#pragma once

namespace korvane {

// Key codes 258-261 (cursor up, down, right, left) pan and zoom the pattern.
void HandleArrowKey(int key);
// type 4 button down, 5 up, 6 move, 16 other; button 1 is the left button;
// x and y in drawing units.
void HandleMouseMessage(int type, int button, float x, float y);

}  // namespace korvane
