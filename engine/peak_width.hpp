// Peak widths and per-reflection corrections: the width of a peak from the
// width, shape and size parameters (pure functions, which the peak-width plot
// draws with as well), the Voigt full width at half maximum, the peak shift of
// stacking faults in a face-centred cubic phase, and the orientation factor
// every reflection starts with.
#pragma once
#include <array>

namespace korvane::engine {

// The generation stores this in column 7 of reflectionData and multiplies the
// widths by it; the structure-factor step computes the real factor.
constexpr float START_ORIENTATION_FACTOR = 1.0f;

// sqrt(U tan^2 + V tan + W) in degrees two-theta. A radicand of 0 or less is
// held at 0.0001 (a width of 0.01); the root then does not move with U, V or
// W, and held says so.
struct WidthRoot {
    float root = 0;
    bool held = false;
};
WidthRoot ComputeWidthRoot(float u, float v, float w, float tanTheta);

// Broadening of the crystallite size in degrees two-theta, size x 57.29578
// lambda / cos(theta), with size in 1/Angstrom (phase slot 25) and lambda the
// reflection's wavelength in Angstrom. It adds to the width sqrt(U tan^2 +
// V tan + W) of every profile function but the Voigt ones (3, 5, 9), whose
// width is the Gaussian component alone; the split profile widens both sides.
bool HasSizeBroadening(int profileFunction);
float ComputeSizeBroadening(float size, float lambda, float cosTheta);

bool IsVoigtProfile(int profileFunction);   // 3, 5 and 9

// The width the least-squares cycles give a peak (reflectionData column 1, or
// column 5 with the right side's U, V, W of profile 6): the root of uvw plus,
// but for the Voigt profiles, the size broadening; a sum of 0 or less is held
// at 0.01. The Voigt profiles take the root as their Gaussian component.
struct PeakWidth {
    float width = 0;
    float root = 0;            // sqrt(U tan^2 + V tan + W), see WidthRoot
    bool rootHeld = false;     // the width does not move with U, V, W
    bool widthHeld = false;    // the width is held at 0.01: it moves with nothing
};
PeakWidth ComputePeakWidth(const std::array<float, 3>& uvw, float size, int profileFunction,
                           float tanTheta, float cosTheta, float lambda);

// Voigt FWHM (degrees two-theta) from the Gaussian width sqrt(U tan^2 + V tan
// + W) and the Lorentzian width (X + Y |cos phi|) / cos(theta), cos2Phi the
// squared cosine of the angle between the reflection and the half-width
// anisotropy vector. clamped is 1 when the Gaussian term was below 1e-7 and
// taken as 1e-4.
float CombineVoigtFwhm(const std::array<float, 3>& uvw, float x, float y, float cos2Phi,
                       float tanTheta, int& clamped);

// The same for phase (1-based) and reflection h, k, l from the phase's slots
// (U, V, W 3-5, X, Y 15-16, the metric 6-11, the anisotropy vector); h k l =
// 0 0 0 gives cos phi = 0, the isotropic width.
float ComputeVoigtFwhm(int phase, float tanTheta, int h, int k, int l, int& clamped);

// The width (degrees two-theta) the window of a peak of a Voigt profile (3,
// 5, 9) is set from, and the range extension with h k l = 0 0 0: the Voigt
// FWHM of the profile it calculates (ComputeVoigtFwhm). Profile function 9
// with a transparency asymmetry takes the wider of its Gaussian and
// Lorentzian widths instead: each component is held to the peak base of its
// own width (the Gaussian one, widened up to twice on one side of the peak,
// to half of it, where it has died away), and the window does not move with
// the asymmetry. (Its Lorentzian tail times the asymmetry's intensity factor,
// which grows with the square of the distance on the wider side, tends to a
// level that no window holds: where the window ends changes what the profile
// holds by that level, as the profile's formula gives it.)
float ComputeVoigtWindowFwhm(int phase, float tanTheta, int h, int k, int l);

// A phase's width parameters as its records give them: HWTH (U, V, W and the
// right side's), the first two PKSH values (the Voigt profiles' X and Y) and
// the size of STSZ.
struct PhaseWidthRecords {
    std::array<float, 3> left{};
    std::array<float, 3> right{};
    float x = 0, y = 0;
    float size = 0;
};

// The FWHM (degrees two-theta) the engine gives a peak of the phase at
// two-theta (degrees) and wavelength lambda: for the Voigt profiles the Voigt
// width of h k l = 0 0 0, for the others ComputePeakWidth of the left side, or
// with right of profile 6's right side.
float ComputeIsotropicFwhm(const PhaseWidthRecords& phase, int profileFunction, bool right,
                           float twoTheta, float lambda);

// Shifts twoTheta (degrees) by faultProbability times the shift of a fault
// probability of 1, which is returned in shiftPerFault (zero for every family
// but 111, 200, 220, 311, 222 and 400).
void ComputeStackingFaultShift(float& twoTheta, float& shiftPerFault, int h, int k, int l,
                               float faultProbability);

}  // namespace korvane::engine
