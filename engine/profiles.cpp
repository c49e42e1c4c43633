// The nine profile functions; see profiles.hpp. Single precision throughout,
// with the engine's own float constants; w(z) alone works in double.
#include "engine/profiles.hpp"

#include <cmath>

#include "engine/axial_divergence.hpp"
#include "engine/complex_probability.hpp"
#include "engine/engine_state.hpp"

namespace korvane::engine {
namespace {

using namespace pseudo_voigt;

constexpr float SIGMA_PER_FWHM = 0.6005612f;         // 1 / (2 sqrt(ln 2))
constexpr float SQRT_PI = 1.7724539f;
constexpr float LN_2 = 0.6931472f;
constexpr float TWO_OVER_SQRT_PI = 1.1283792f;
constexpr float VOIGT_POSITION = 0.5641896f;
constexpr float VOIGT_MIXING = 0.2820948f;
constexpr float VOIGT_WIDTH = 0.33883038f;           // 0.93943727 x 0.6005612^2
// The five-term averages: single-term constants over 12 (Simpson) and over
// the width factors of the asymmetry derivative.
constexpr float AVERAGE_LORENTZ_HEIGHT = 0.053051647f;
constexpr float AVERAGE_GAUSS_HEIGHT = 0.07828644f;
constexpr float AVERAGE_LORENTZ_ASYMMETRY = 0.026525823f;
constexpr float AVERAGE_GAUSS_ASYMMETRY = 0.03258887f;
constexpr float AVERAGE_LORENTZ_SLOPE = 0.10610329f;
constexpr float AVERAGE_GAUSS_SLOPE = 0.13035548f;
constexpr float AVERAGE_VOIGT_MIXING = 0.06517774f;
constexpr float VOIGT_FLOOR = 1e-5f;
// GaussianAtDistance returns 0 once |delta| / H exceeds this: at H = 0.1 a point 0.7 away gets 0,
// while one 0.5 away is still evaluated.
constexpr float GAUSS_CUTOFF_FWHM = 6.0f;
// Five equally spaced samples, weights summing to 12; the asymmetric cases take sample i at delta
// + A c (i/4)^2, so at 0, 1/16, 1/4, 9/16 and the whole of the shift.
constexpr float SIMPSON[5] = {1.0f, 4.0f, 2.0f, 4.0f, 1.0f};

// Written by EvaluateProfile for any code outside 1..9, which then also sets error to 1 and
// returns 0.
constexpr const char* ILLEGAL_PROFILE = "ILLEGAL PROFILE FUNCTION REQUEST";

// 1 / V, or 0 where the value has underflowed to 0 (the Voigt cases, whose
// K has a floor of 1e-5).
float Inverse(float value) { return value != 0.0f ? 1.0f / value : 0.0f; }

// Asymmetry offsets of the five-term averages: c = cot(2 theta), d_i = A c (i/4)^2.
float CotTwoTheta(float tanTheta) { return (1.0f - tanTheta * tanTheta) / (2.0f * tanTheta); }

// exp(-z^2) by the library, 0 where it rounds to 0 in single precision
// (saying so spares the library its slow underflow path).
float LibraryGaussian(float zSquared) { return zSquared < GAUSS_UNDERFLOW ? std::exp(-zSquared) : 0.0f; }

// Case 1 at delta.
PseudoVoigtTerms PseudoVoigt(float delta, float H, float eta) {
    // The same template as the vector loop, given the single-value exponential with its underflow
    // cut.
    return PseudoVoigtWith(delta, H, eta, LibraryGaussian);
}

// Symmetric shape, so the asymmetry derivative is 0 and nothing shifts with the peak's angle: the
// cell position derivative equals the plain one.
float PseudoVoigtCase(ProfileWork& work, float delta) {
    const PseudoVoigtTerms t = PseudoVoigt(delta, work.profileWidth, work.profileMixing);
    work.profileDerivWidth = t.derivWidth;
    work.profileDerivMixing = t.derivMixing;
    work.profileDerivPosition = work.profileDerivPositionCell = t.derivPosition;
    work.profileDerivAsymmetry = 0.0f;
    return t.value;
}

// With p = 2^(1/m) the shape is D^-m; at delta = H/2, u = 0.25 and D = p, so D^m = 2 and the value
// is half the peak, which makes H the FWHM. The derivatives are those of -m ln D, with p moving
// with m in derivMixing.
float PearsonCase(ProfileWork& work, float delta) {
    const float H = work.profileWidth;
    const float m = work.profileMixing;
    const float u = (delta / H) * (delta / H);
    const float p = std::pow(2.0f, 1.0f / m);
    const float D = 4.0f * (p - 1.0f) * u + 1.0f;
    const float V = 2.0f * std::sqrt(p - 1.0f) * GammaFunction(m) /
                    (GammaFunction(m - 0.5f) * SQRT_PI) / std::pow(D, m) / H;
    const float g = 4.0f * m * (p - 1.0f) / D;
    work.profileDerivWidth = (2.0f * g * u - 1.0f) / H;
    work.profileDerivMixing = 4.0f * LN_2 * p * u / (D * m) - std::log(D);
    work.profileDerivPosition = 2.0f * g * delta / (H * H);
    work.profileDerivPositionCell = work.profileDerivPosition;
    work.profileDerivAsymmetry = 0.0f;
    return V;
}

// HG is the Gaussian FWHM (widthFactor is 1 for code 3). The Lorentzian width C is scaled by s =
// sqrt(1 + tan^2 theta) and enters as y = C s / (2 sigma). H moves both z and y, hence y Ky + z Kz
// + K in the width derivative.
float VoigtCase(ProfileWork& work, float delta, float widthFactor) {
    const float HG = work.profileWidth * widthFactor;
    const float C = work.profileMixing;
    const float sigma = SIGMA_PER_FWHM * HG;
    const float s = std::sqrt(1.0f + work.profileTanTheta * work.profileTanTheta);
    const float z = delta / sigma;
    const float y = 0.5f * C * s / sigma;
    const VoigtTerms k = VoigtPair(z, y);
    const float V = GAUSS_HEIGHT * k.K / HG;
    // 0 when sigma^2 V underflows; every derivative is then 0 instead of infinite.
    const float inv = Inverse(sigma * sigma * V);
    work.profileDerivWidth = -(y * k.Ky + z * k.Kz + k.K) * VOIGT_WIDTH * inv;
    work.profileDerivMixing = k.Ky * VOIGT_MIXING * s * inv;
    work.profileDerivPosition = -k.Kz * VOIGT_POSITION * inv;
    work.profileDerivPositionCell = work.profileDerivPosition;
    work.profileDerivAsymmetry = 0.0f;
    return V;
}

// The value is the Simpson average of five pseudo-Voigts shifted towards the peak by up to A cot(2
// theta). The shift changes sign across 2 theta = 90 degrees and vanishes there.
float AsymmetricPseudoVoigtCase(ProfileWork& work, float delta) {
    const float H = work.profileWidth;
    const float eta = work.profileMixing;
    const float A = work.profileAsymmetry;
    const float sigma = SIGMA_PER_FWHM * H;
    const float c = CotTwoTheta(work.profileTanTheta);
    const float shift = A * c;
    float sumL = 0, sumG = 0, sumYdL = 0, sumZdG = 0, sumDL = 0, sumDG = 0;
    GaussLorentz t[5];
    for (int i = 0; i < 5; ++i) {
        const float z = (delta + shift * (i / 4.0f) * (i / 4.0f)) / sigma;
        t[i] = GaussLorentzPair(z);
        sumL += SIMPSON[i] * t[i].L;
        sumG += SIMPSON[i] * t[i].G;
        sumYdL += SIMPSON[i] * t[i].y * t[i].dL;
        sumZdG += SIMPSON[i] * z * t[i].dG;
        sumDL += SIMPSON[i] * t[i].dL;
        sumDG += SIMPSON[i] * t[i].dG;
    }
    const float V = (eta * AVERAGE_LORENTZ_HEIGHT * sumL + (1.0f - eta) * AVERAGE_GAUSS_HEIGHT * sumG) / H;
    // 0 once V H falls below VANISHED_PROFILE_VALUE, so far-tail points contribute zero
    // derivatives.
    const float inverse = InverseOfProfileValue(V, H);
    const float inv = inverse / (H * H);
    work.profileDerivWidth =
        -1.0f / H - (eta * AVERAGE_LORENTZ_HEIGHT * sumYdL + (1.0f - eta) * AVERAGE_GAUSS_HEIGHT * sumZdG) * inv;
    work.profileDerivMixing = (AVERAGE_LORENTZ_HEIGHT * sumL - AVERAGE_GAUSS_HEIGHT * sumG) * inverse / H;
    // The asymmetry derivative without its factor c, so that c = 0 stays finite.
    const float perC = (eta * AVERAGE_LORENTZ_ASYMMETRY *
                            (4.0f * t[4].dL + 9.0f * t[3].dL + 2.0f * t[2].dL + t[1].dL) +
                        (1.0f - eta) * AVERAGE_GAUSS_ASYMMETRY *
                            (4.0f * t[4].dG + 9.0f * t[3].dG + 2.0f * t[2].dG + t[1].dG)) * inv;
    // perC is d ln V / d(shift); the shift is A c, so multiplying by c gives d ln V / dA. The
    // weights 4, 9, 2, 1 are SIMPSON[i] i^2 / 4 for i = 4, 3, 2, 1; sample 0 has no shift and
    // drops out.
    work.profileDerivAsymmetry = perC * c;
    work.profileDerivPosition =
        -(eta * AVERAGE_LORENTZ_SLOPE * sumDL + (1.0f - eta) * AVERAGE_GAUSS_SLOPE * sumDG) * inv;
    // The shift A c also moves with the peak's angle, since d cot x / dx = -(1 + cot^2 x); this
    // adds perC x A x -(c^2 + 1) to the position derivative.
    work.profileDerivPositionCell = work.profileDerivPosition - A * perC * (c * c + 1.0f);
    return V;
}

// The same five-sample scheme as case 4, with Voigt samples. Only z carries the shift, so all five
// share one y. widthFactor is not applied here.
float AsymmetricVoigtCase(ProfileWork& work, float delta) {
    const float HG = work.profileWidth;
    const float C = work.profileMixing;
    const float A = work.profileAsymmetry;
    const float sigma = SIGMA_PER_FWHM * HG;
    const float s = std::sqrt(1.0f + work.profileTanTheta * work.profileTanTheta);
    const float c = CotTwoTheta(work.profileTanTheta);
    const float shift = A * c;
    const float y = 0.5f * C * s / sigma;
    float sumK = 0, sumWidth = 0, sumKy = 0, sumKz = 0;
    VoigtTerms k[5];
    for (int i = 0; i < 5; ++i) {
        const float z = (delta + shift * (i / 4.0f) * (i / 4.0f)) / sigma;
        k[i] = VoigtPair(z, y);
        sumK += SIMPSON[i] * k[i].K;
        sumWidth += SIMPSON[i] * (y * k[i].Ky + z * k[i].Kz);
        sumKy += SIMPSON[i] * k[i].Ky;
        sumKz += SIMPSON[i] * k[i].Kz;
    }
    const float V = AVERAGE_GAUSS_HEIGHT * sumK / HG;
    const float inv = Inverse(HG * HG * V);
    work.profileDerivWidth = -(AVERAGE_GAUSS_HEIGHT * sumWidth * inv + 1.0f / HG);
    work.profileDerivMixing = AVERAGE_VOIGT_MIXING * s * sumKy * inv;
    const float perC =
        AVERAGE_GAUSS_ASYMMETRY * (4.0f * k[4].Kz + 9.0f * k[3].Kz + 2.0f * k[2].Kz + k[1].Kz) * inv;
    work.profileDerivAsymmetry = perC * c;
    work.profileDerivPosition = -AVERAGE_GAUSS_SLOPE * sumKz * inv;
    work.profileDerivPositionCell = work.profileDerivPosition - A * perC * (c * c + 1.0f);
    return V;
}

// Peak height of a unit-area pseudo-Voigt of FWHM H and mixing eta.
float PseudoVoigtHeight(float H, float eta) {
    return ((1.0f - eta) * GAUSS_HEIGHT + eta * LORENTZ_HEIGHT) / H;
}

// Each half is a unit-area pseudo-Voigt, (H, eta) below the peak and (HR,
// etaR) above it, scaled so that the halves meet at the peak and the whole
// has unit area: with the peak heights hL and hR of the two halves, the left
// half is scaled by 2 hR / (hL + hR), the right half by 2 hL / (hL + hR).
// As the scales depend on both halves, a point on either side has
// derivatives with respect to the width and mixing of both: those of its own
// half and those of its scale.
float SplitPseudoVoigtCase(ProfileWork& work, float delta) {
    const float H = work.profileWidth, eta = work.profileMixing;
    const float HR = work.profileWidthRight, etaR = work.profileMixingRight;
    const float hL = PseudoVoigtHeight(H, eta), hR = PseudoVoigtHeight(HR, etaR);
    const float sum = hL + hR;
    // The derivative of hL H (or hR HR) with respect to its own mixing.
    constexpr float HEIGHT_PER_MIXING = LORENTZ_HEIGHT - GAUSS_HEIGHT;   // of height x width
    work.profileDerivAsymmetry = 0.0f;
    // delta = 0 takes the left half. Either half gives 2 hL hR / sum there, so the value is
    // continuous.
    if (delta > 0.0f) {
        const PseudoVoigtTerms half = PseudoVoigt(delta, HR, etaR);
        // Only the scale 2 hL / sum depends on H. hL varies as 1 / H, so d ln(scale) / dH = -1/H +
        // hL / (H sum) = -hR / (H sum).
        work.profileDerivWidth = -hR / (H * sum);
        work.profileDerivMixing = HEIGHT_PER_MIXING * hR / (H * hL * sum);
        work.profileDerivWidthRight = half.derivWidth + hR / (HR * sum);
        work.profileDerivMixingRight = half.derivMixing - HEIGHT_PER_MIXING / (HR * sum);
        work.profileDerivPosition = work.profileDerivPositionCell = half.derivPosition;
        return 2.0f * hL / sum * half.value;
    }
    const PseudoVoigtTerms half = PseudoVoigt(delta, H, eta);
    work.profileDerivWidth = half.derivWidth + hL / (H * sum);
    work.profileDerivMixing = half.derivMixing - HEIGHT_PER_MIXING / (H * sum);
    work.profileDerivWidthRight = -hL / (HR * sum);
    work.profileDerivMixingRight = HEIGHT_PER_MIXING * hL / (HR * hR * sum);
    work.profileDerivPosition = work.profileDerivPositionCell = half.derivPosition;
    return 2.0f * hR / sum * half.value;
}

// The derivatives are multiplied by 1 / V to make them logarithmic like the other cases. Because
// axialFactor scales the second ratio, its derivative carries that factor by the chain rule.
float AxialDivergenceCase(ProfileWork& work, float pointTwoTheta, float peakPosition,
                          float axialFactor) {
    float dP = 0, dH = 0, deta = 0, dR1 = 0, dR2 = 0;
    const float V = AxialDivergenceProfile(work.profileMixing, work.profileWidth, work.axialRatio1,
                                           work.axialRatio2 * axialFactor, pointTwoTheta,
                                           peakPosition, dP, dH, deta, dR1, dR2, 1, work.axialRuleRange);
    const float inv = InverseOfProfileValue(V, work.profileWidth);
    work.profileDerivWidth = dH * inv;
    work.profileDerivMixing = deta * inv;
    work.profileDerivPosition = work.profileDerivPositionCell = dP * inv;
    work.profileDerivAxial1 = dR1 * inv;
    work.profileDerivAxial2 = dR2 * axialFactor * inv;
    work.profileDerivAsymmetry = 0.0f;
    return V;
}

}  // namespace

GaussLorentz GaussLorentzPair(float z) { return GaussLorentzWith(z, LibraryGaussian); }

// Kz and Ky follow from w'(zeta) = -2 zeta w + 2i / sqrt(pi) with w = K + iL. Below the floor, K
// stays at 1e-5 and both derivatives are 0, so the fitted parameters get no push from far-tail
// points.
VoigtTerms VoigtPair(float z, float y) {
    float K = 0.0f, L = 0.0f;
    ComplexProbabilityFunction(z, y, K, L);
    if (K < VOIGT_FLOOR)
        return {VOIGT_FLOOR, 0.0f, 0.0f};
    return {K, 2.0f * y * L - 2.0f * z * K, 2.0f * y * K + 2.0f * z * L - TWO_OVER_SQRT_PI};
}

float EvaluateProfile(int profileFunction, float pointTwoTheta, float peakPosition,
                      float axialFactor, float widthFactor, int& error) {
    // Cleared first, so that every valid code reports 0.
    error = 0;
    ProfileWork& work = profileWork();
    // Point minus peak: positive above the peak, which is the side the split case (code 6) takes
    // as right.
    const float delta = pointTwoTheta - peakPosition;
    switch (profileFunction) {
    // Codes 1 and 8 give the same shape here.
    case 1:
    case 8:
        return PseudoVoigtCase(work, delta);
    case 2:
        return PearsonCase(work, delta);
    case 3:
        return VoigtCase(work, delta, 1.0f);
    case 9:
        return VoigtCase(work, delta, widthFactor);
    case 4:
        return AsymmetricPseudoVoigtCase(work, delta);
    case 5:
        return AsymmetricVoigtCase(work, delta);
    case 6:
        return SplitPseudoVoigtCase(work, delta);
    case 7:
        return AxialDivergenceCase(work, pointTwoTheta, peakPosition, axialFactor);
    default:
        WriteFailureLine(ILLEGAL_PROFILE);
        error = 1;
        return 0.0f;
    }
}

namespace {

// Unlike the profile cases, dP and dH are derivatives of the value itself. dP is taken with
// respect to the centre, so it has the sign of delta.
float GaussianAtDistance(float delta, float H, float& dP, float& dH) {
    if (std::abs(delta) / H > GAUSS_CUTOFF_FWHM) {
        dP = dH = 0.0f;
        return 0.0f;
    }
    const float x = GAUSS_FWHM_SCALE * delta / H;
    const float G = std::exp(-x * x) * 0.9394373f / H;
    dH = (2.0f * x * x - 1.0f) * G / H;
    dP = 2.0f * GAUSS_FWHM_SCALE * GAUSS_FWHM_SCALE * delta * G / (H * H);
    return G;
}

// The value 2H / (pi (4 delta^2 + H^2)) is 2 / (pi H) at the centre and half that at delta = H/2.
// It has no cutoff, unlike the Gaussian.
float LorentzianAtDistance(float delta, float H, float& dP, float& dH) {
    const float q = 4.0f * delta * delta + H * H;
    dP = LORENTZ_HEIGHT * 8.0f * H * delta / (q * q);
    dH = (4.0f * delta * delta - H * H) * LORENTZ_HEIGHT / (q * q);
    return LORENTZ_HEIGHT * H / q;
}

}  // namespace

float GaussianProfile(float a, float P, float H, float& dP, float& dH) {
    return GaussianAtDistance(a - P, H, dP, dH);
}

float LorentzianProfile(float a, float P, float H, float& dP, float& dH) {
    return LorentzianAtDistance(a - P, H, dP, dH);
}

float PseudoVoigtProfile(float a, float P, float eta, float H, float& dP, float& dH,
                         float& deta) {
    return PseudoVoigtAtDistance(a - P, eta, H, dP, dH, deta);
}

// The value is linear in eta, so deta is simply L - G. Both parts use the same H.
float PseudoVoigtAtDistance(float delta, float eta, float H, float& dP, float& dH, float& deta) {
    float gP = 0, gH = 0, lP = 0, lH = 0;
    const float G = GaussianAtDistance(delta, H, gP, gH);
    const float L = LorentzianAtDistance(delta, H, lP, lH);
    dP = (1.0f - eta) * gP + eta * lP;
    dH = (1.0f - eta) * gH + eta * lH;
    deta = L - G;
    return (1.0f - eta) * G + eta * L;
}

// Gamma(a) = (a - 1) Gamma(a - 1) brings z into (1, 2] and collects the factors in g. Example: a =
// 3.5 gives g = 2.5 x 1.5 = 3.75 times the polynomial at u = 0.5. For a < 1, division works
// upwards: a = 0.5 gives g = 2 and z = 1.5.
float GammaFunction(float a) {
    constexpr float GAMMA_CAP = 100.0f;
    constexpr float POLE_VALUE = 1e-6f;
    if (a > 57.0f)
        return GAMMA_CAP;
    float g = 1.0f;
    float z = a;
    while (z > 2.0f) {
        z -= 1.0f;
        g *= z;
    }
    if (z < 1.0f) {
        // Reached for z near 0, -1, -2 and so on, where repeated division would blow up.
        if (z <= 1e-6f && std::abs(z - std::round(z)) <= 1e-6f)
            return POLE_VALUE;
        while (z <= 1.0f) {
            g /= z;
            z += 1.0f;
        }
    }
    // Reached for a = 1 itself. Integers above 2 stop at z = 2, where the polynomial's
    // coefficients sum to 1 at u = 1: a = 4 gives 3 x 2 x 1 = 6.
    if (z == 1.0f)
        return g;
    const float u = z - 1.0f;
    return g * (1.0f + u * (-0.5771017f + u * (0.985854f + u * (-0.8764218f + u * (0.8328212f +
                u * (-0.5684729f + u * (0.2548205f + u * -0.0514993f)))))));
}

}  // namespace korvane::engine
