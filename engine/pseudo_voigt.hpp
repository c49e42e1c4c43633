// The pseudo-Voigt of profile function 1 and its building blocks, written
// once for two exponentials: the library's, for the profile functions one
// reflection at a time (profiles.hpp), and ExpFloat (vector_math.hpp), for
// the whole window of a point in one vector loop (window_profiles.hpp).
#pragma once
#include <cmath>

namespace korvane::engine {

namespace pseudo_voigt {

constexpr float Y_PER_Z = 1.2011224f;                // y = 1.2011224 z
constexpr float GAUSS_HEIGHT = 0.93943727f;          // 2 sqrt(ln 2 / pi)
constexpr float LORENTZ_HEIGHT = 0.63661975f;        // 2 / pi
constexpr float LORENTZ_SLOPE = 1.2732395f;          // 4 / pi
constexpr float GAUSS_SLOPE = 1.5642657f;            // 0.93943727 x 1.6651092
constexpr float GAUSS_FWHM_SCALE = 1.6651092f;       // 2 sqrt(ln 2): z = 1.6651092 Delta / H
constexpr float GAUSS_UNDERFLOW = 104.0f;            // exp(-104) is below half the smallest float

}  // namespace pseudo_voigt

// A profile value V of FWHM H whose V x H (the value relative to the peak
// height of a peak of unit width; at most about 1) lies below this has
// vanished: its logarithmic derivatives are taken as 0. A Gaussian reaches
// it about 5 FWHM from its peak; further out V nears the bottom of the float
// range, where 1 / V overflows.
constexpr float VANISHED_PROFILE_VALUE = 1e-30f;

// 1 / value, or 0 for a vanished value of that width (without a branch, so
// that it vectorises).
inline float InverseOfProfileValue(float value, float width) {
    const float inverse = 1.0f / value;
    return std::abs(value * width) >= VANISHED_PROFILE_VALUE ? inverse : 0.0f;
}

// The Gaussian and Lorentzian of one reduced distance z = Delta / sigma,
// sigma = 0.6005612 H: y = 1.2011224 z, G = exp(-z^2), L = 1 / (1 + y^2),
// dG = dG/dz, dL = dL/dy.
struct GaussLorentz {
    float y, G, L, dG, dL;
};

// gaussian(z^2) is exp(-z^2), 0 from GAUSS_UNDERFLOW on.
template <typename Gaussian>
inline GaussLorentz GaussLorentzWith(float z, Gaussian gaussian) {
    GaussLorentz t;
    t.y = pseudo_voigt::Y_PER_Z * z;
    t.G = gaussian(z * z);
    t.L = 1.0f / (1.0f + t.y * t.y);
    t.dG = -2.0f * z * t.G;
    t.dL = -2.0f * t.y * t.L * t.L;
    return t;
}

// Profile function 1: the value of a pseudo-Voigt of FWHM H and mixing eta at
// delta (point minus peak) and the logarithmic derivatives with respect to
// H, eta and the peak position.
struct PseudoVoigtTerms {
    float value, derivWidth, derivMixing, derivPosition;
};

template <typename Gaussian>
inline PseudoVoigtTerms PseudoVoigtWith(float delta, float H, float eta, Gaussian gaussian) {
    using namespace pseudo_voigt;
    const float perH = 1.0f / H;   // one division for all the terms over H
    const float z = GAUSS_FWHM_SCALE * delta * perH;   // delta / (0.6005612 H)
    const GaussLorentz t = GaussLorentzWith(z, gaussian);
    const float V = (eta * LORENTZ_HEIGHT * t.L + (1.0f - eta) * GAUSS_HEIGHT * t.G) * perH;
    const float inverse = InverseOfProfileValue(V, H);
    const float inv = inverse * perH * perH;
    return {V,
            -perH - (eta * LORENTZ_HEIGHT * t.y * t.dL + (1.0f - eta) * GAUSS_HEIGHT * z * t.dG) * inv,
            (LORENTZ_HEIGHT * t.L - GAUSS_HEIGHT * t.G) * perH * inverse,
            -(eta * LORENTZ_SLOPE * t.dL + (1.0f - eta) * GAUSS_SLOPE * t.dG) * inv};
}

}  // namespace korvane::engine
