// The nine profile functions of the engine: unit-area peak shapes in degrees
// two-theta with the logarithmic derivatives of their value, and the gamma
// function of the Pearson VII normalisation.
#pragma once
#include "engine/pseudo_voigt.hpp"

namespace korvane::engine {

// Value of the profile function (1..9) of a peak at peakPosition, at the
// point pointTwoTheta (both degrees two-theta). Reads the peak's width,
// mixing, asymmetry, axial ratios and Gauss-Legendre rule (function 7) from
// profileWork() and stores there the derivatives of the logarithm of the
// value. axialFactor multiplies the second axial ratio (function 7),
// widthFactor the Gaussian width (function 9).
// error is 0, or 1 for a code outside 1-9 ("ILLEGAL PROFILE FUNCTION
// REQUEST" in the listing; the value is then 0).
float EvaluateProfile(int profileFunction, float pointTwoTheta, float peakPosition,
                      float axialFactor, float widthFactor, int& error);

// Unit-area Gaussian, Lorentzian and their mixture of FWHM H centred at P,
// at the abscissa a; dP and dH are the derivatives of the value (not of its
// logarithm). The Gaussian is 0 beyond 6 FWHM.
float GaussianProfile(float a, float P, float H, float& dP, float& dH);
float LorentzianProfile(float a, float P, float H, float& dP, float& dH);
float PseudoVoigtProfile(float a, float P, float eta, float H, float& dP, float& dH,
                         float& deta);
// The mixture at the distance delta = a - P from the centre, for a caller that
// has the distance without forming a and P (the rays of the axial-divergence
// profile, whose small distances from the peak would round away in a).
float PseudoVoigtAtDistance(float delta, float eta, float H, float& dP, float& dH, float& deta);

// Gamma function in single precision by a polynomial on [1, 2]; 100 above
// 57, and 1e-6 at the poles 0, -1, -2, ...
float GammaFunction(float a);

// GaussLorentzWith (pseudo_voigt.hpp) with the library's exponential.
GaussLorentz GaussLorentzPair(float z);

// K = Re w(z + iy) with its partial derivatives Kz and Ky; far in the tails
// K is held at 1e-5, and then moves with neither z nor y (Kz = Ky = 0).
struct VoigtTerms {
    float K, Kz, Ky;
};
VoigtTerms VoigtPair(float z, float y);

}  // namespace korvane::engine
