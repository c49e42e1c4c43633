// Mouse readout, zoom and pan. The handling arrives with the plot commands.
#include "app/plot_mouse.hpp"

namespace korvane {

void HandleArrowKey(int key) {}

void HandleMouseMessage(int type, int button, float x, float y) {}

}  // namespace korvane
