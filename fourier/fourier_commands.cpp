// The Fourier menu's commands not yet built: Add atoms and the map navigator.
#include "fourier/fourier_commands.hpp"

#include "kit/kit.hpp"

namespace korvane {

void AddFourierAtoms() {}

void ShowFourierPlotDialog() { kit::EnableMessageType(kit::MSG_MOUSE_MOVE, true); }

}  // namespace korvane
