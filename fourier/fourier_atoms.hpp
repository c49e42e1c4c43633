// Add atoms: one peak of the last peak search, chosen in dialog 130 "Add
// Fourier peaks", inserted as a carbon atom at the end of phase 1's atoms in
// the working copy and removed from the Fourier peak file.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace korvane {

// The layouts of the records Add atoms writes, each value with a blank
// before it.
namespace fourier_atom_layouts {
inline constexpr std::string_view PHNA = "('PHNA      ',I5,9F5.1)";
inline constexpr std::string_view XYZ = "('XYZ',7X,A4,3X,I3,5F10.5,4I3)";
inline constexpr std::string_view BETA = "('BETA',6X,A4,6X,6F10.5)";
inline constexpr std::string_view CXYZ = "('CXYZ ',A4,1X,5F10.3)";
inline constexpr std::string_view CBET = "('CBET ',A4,1X,6F10.3)";
}  // namespace fourier_atom_layouts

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
