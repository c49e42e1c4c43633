// Add atoms: one peak of the last peak search, chosen in dialog 130 "Add
// Fourier peaks", inserted as a carbon atom at the end of phase 1's atoms in
// the working copy and removed from the Fourier peak file.
#pragma once
#include <array>
#include <string>

namespace korvane {

constexpr int MAX_FOURIER_PEAKS = 100;
constexpr int DIALOG_FOURIER_PEAKS = 130;

struct FourierPeakList {
    std::array<std::string, MAX_FOURIER_PEAKS> peakLabel{};   // "P" or "N" and the height in I3
    std::array<float, MAX_FOURIER_PEAKS> peakX{}, peakY{}, peakZ{};
    int peakCount = 0;
    int selectedPeak = 0;   // 1-based; 0 when the dialog was cancelled
};
FourierPeakList& fourierPeakList();   // the program's one instance

void AddFourierAtoms();          // menu Add atoms
void ShowFourierPeaksDialog();   // sets selectedPeak and dialogExitCode (1 Add, 0 Cancel)

}  // namespace korvane
