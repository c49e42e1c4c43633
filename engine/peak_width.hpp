// Per-reflection corrections: the Voigt full width at half maximum, the peak
// shift of stacking faults in a face-centred cubic phase, and the orientation
// factor every reflection starts with.
#pragma once

namespace korvane::engine {

// The generation stores this in column 7 of reflectionData and multiplies the
// widths by it; the structure-factor step computes the real factor.
constexpr float START_ORIENTATION_FACTOR = 1.0f;

// FWHM (degrees two-theta) of the Voigt profiles of phase (1-based) for a
// reflection h, k, l with tan(theta) tanTheta: Gaussian width from U, V, W
// (phase slots 3-5), Lorentzian width (X + Y |cos phi|) / cos(theta) from
// slots 15 and 16, phi the angle to the half-width anisotropy vector.
// clamped is 1 when the Gaussian term was below 1e-7 and taken as 1e-4.
float ComputeVoigtFwhm(int phase, float tanTheta, int h, int k, int l, int& clamped);

// Broadening of the crystallite size in degrees two-theta, size x 57.29578
// lambda / cos(theta), with size in 1/Angstrom (phase slot 25) and lambda the
// reflection's wavelength in Angstrom. It adds to the width sqrt(U tan^2 +
// V tan + W) of every profile function but the Voigt ones (3, 5, 9), whose
// width is the Gaussian component alone; the split profile widens both sides.
bool HasSizeBroadening(int profileFunction);
float ComputeSizeBroadening(float size, float lambda, float cosTheta);

// Shifts twoTheta (degrees) by faultProbability times the shift of a fault
// probability of 1, which is returned in shiftPerFault (zero for every family
// but 111, 200, 220, 311, 222 and 400).
void ComputeStackingFaultShift(float& twoTheta, float& shiftPerFault, int h, int k, int l,
                               float faultProbability);

}  // namespace korvane::engine
