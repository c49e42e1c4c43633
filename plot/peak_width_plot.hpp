// The peak-width plot: for every phase, the full width at half maximum and
// the shape parameter gamma against two-theta, from the width, shape and
// size/strain records of the working copy.
#pragma once
#include <array>

namespace korvane {

constexpr int PEAK_WIDTH_POINTS = 201;   // 200 equal intervals over the RELX range
constexpr int PEAK_WIDTH_SLOTS = 3;      // the scale values stored after the curve

// One phase's profile records: HWTH (U1 V1 W1 U2 V2 W2), PKSH (P1 .. P6) and
// STSZ (S1 the stacking-fault probability, S2 the size; 0 without the record).
struct PeakWidthPhase {
    std::array<float, 6> width{};
    std::array<float, 6> shape{};
    std::array<float, 2> sizeStrain{};
};

using PeakWidthCurve = std::array<float, PEAK_WIDTH_POINTS + PEAK_WIDTH_SLOTS>;

// Two-theta (degrees) and, per parameter set, the FWHM and gamma curves; the
// second set only for the split profile (6).
struct PeakWidthCurves {
    PeakWidthCurve x{}, h1{}, h2{}, g1{}, g2{};
};

// The curves of one phase over start..end degrees two-theta in 200 equal
// steps: the widths the refinement gives its peaks with profile function
// profileCode at wavelength lambda (Angstrom), and the shape polynomials.
void ComputePeakWidthCurves(const PeakWidthPhase& phase, int profileCode, float lambda, float start,
                            float end, PeakWidthCurves& curves);

// Called by RedrawPlot for plot type 2 after the area was cleared.
void DrawPeakWidthPlot();

}  // namespace korvane
