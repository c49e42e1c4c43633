// The Fourier menu: the synthesis, its options, adding the map's peaks to
// the project and the map navigator.
#pragma once

namespace korvane {

void StartFourierCalculation();   // menu Fourier calculation
void EditFourierOptions();        // menu Fourier options: FORD, FLIM, PTIT
void AddFourierPeaks();           // menu Add peaks and distances
void AddFourierAtoms();           // menu Add atoms
// Menu Plot Fourier maps; mouse-move messages are off while it is open and
// on again when it returns.
void ShowFourierPlotDialog();

}  // namespace korvane
