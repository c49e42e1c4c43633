// The Fourier menu's commands; they arrive with the Fourier subsystem. Until
// then the map navigator closes at once, switching mouse moves on again.
#include "fourier/fourier_commands.hpp"

#include "kit/kit.hpp"

namespace korvane {

void StartFourierCalculation() {}
void EditFourierOptions() {}
void AddFourierPeaks() {}
void AddFourierAtoms() {}

void ShowFourierPlotDialog() { kit::EnableMessageType(kit::MSG_MOUSE_MOVE, true); }

}  // namespace korvane
