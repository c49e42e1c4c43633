// The common case of the point calculation in one pass: pseudo-Voigt
// profiles (profile function 1) of all the reflections of a point's window,
// array by array, so that the loop vectorises.
#pragma once

namespace korvane::engine {

// For j < count, the pseudo-Voigt of FWHM width[j] and mixing mixing[j]
// with its peak at position[j], at the point twoTheta (degrees two-theta):
// its value and the logarithmic derivatives with respect to width, mixing
// and position, as profile function 1 of EvaluateProfile gives them but for
// rounding (the exponential is ExpFloat's).
void EvaluatePseudoVoigtWindow(int count, float twoTheta, const float* position, const float* width,
                               const float* mixing, float* value, float* derivWidth, float* derivMixing,
                               float* derivPosition);

}  // namespace korvane::engine
