// The Fourier menu's commands not yet built: adding the peaks to the project
// and the map navigator.
#include "fourier/fourier_commands.hpp"

#include "kit/kit.hpp"

namespace korvane {

void AddFourierPeaks() {}
void AddFourierAtoms() {}

void ShowFourierPlotDialog() { kit::EnableMessageType(kit::MSG_MOUSE_MOVE, true); }

}  // namespace korvane
