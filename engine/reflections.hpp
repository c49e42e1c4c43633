// Reflection generation for one phase: range extension, index loops over one
// asymmetric part of reciprocal space for the phase's Laue class and centring,
// systematic absences, positions, Lorentz-polarisation and absorption,
// widths, mixing parameters and multiplicities. The Laue class names are
// LAUE_CLASS_NAMES below.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace korvane::engine {

// Printed names of the parser's Laue classes 1..14.
constexpr std::string_view LAUE_CLASS_NAMES =
    "1BAR    2/M     MMM     4/M     4/MMM   3BAR   R3BAR M R3BAR    3BAR M 13BAR 1 M6/M     "
    "6/MMM   M3      M3M     ";
static_assert(LAUE_CLASS_NAMES.size() == 14 * 8);

// Stored reflections end at 7998 before another one is taken, so two
// wavelengths can fill the list to MAX_REFLECTIONS.
constexpr int REFLECTION_STORE_LIMIT = 7998;
constexpr int MIN_PACKED_INDEX = -128;
constexpr int MAX_PACKED_INDEX = 127;

struct UnpackedReflection { int phase, wavelength, h, k, l; };

// ((phase * 4 + wavelength) * 2^24) + ((h + 128) * 2^16) + ((k + 128) * 2^8) + (l + 128).
std::int32_t PackReflectionCode(int phase, int wavelength, int h, int k, int l);
UnpackedReflection UnpackReflectionCode(std::int32_t code);

// A refinement of more than one cycle also generates the reflections past a
// phase's range extension, as far as the extension would reach with this
// many times the phase's start widths (and not past MAX_RESERVE_ANGLE), for
// the windows to take in as the refined widths grow (WindowBasis).
constexpr float RESERVE_WIDTHS = 4.f;
constexpr float MAX_RESERVE_ANGLE = 180.f;

// Generates the reflections of phase (1-based) behind those of the earlier
// phases and sorts them by position (the reserve past the range extension
// apart, in WindowBasis). zeroShifts are the zero point, the
// cos(theta) and the sin(2 theta) coefficients. error is 1 after "Error
// K.GT.3", "Too many reflections" or indices that do not fit the code.
void GenerateReflections(int phase, const std::array<float, 3>& zeroShifts, int& error);

// The range end after the extensions of phases 1 .. phase, made from the
// range end and excluded regions before the extension with the phases'
// widths now (their slots).
float ExtendedRangeEnd(int phase);

// How far the window of a peak reaches below and above its position
// (degrees two-theta): the peak base times the width of each side (the
// right side's of profile 6 above the peak), and on the side where the
// profile reaches beyond its width, at least half the peak base times the
// width beyond the part the width does not measure: the shift of the last of
// the five terms of the asymmetric profiles (4 and 5), or the range of the
// axial divergence down to the least angle of a ray that reaches the peak
// (7).
struct WindowReach {
    float below = 0, above = 0;
};

// Where a peak of the reflection list lies and how wide it is, as the
// generation places it, with the values now: the position with the zero
// shifts (rangePosition, which the range is tested with), then with the
// stacking-fault shift (position), the width its window is set from (as the
// generation's reflectionData column 1), the reach of its window and its
// intensity factor (Lorentz-polarisation times absorption, without the
// multiplicity that column 3 carries); exists is false when the entry has no
// Bragg angle.
struct ReflectionPlace {
    float rangePosition = 0, position = 0, width = 0, intensityFactor = 0;
    WindowReach reach;
    bool exists = false;
};
ReflectionPlace PlaceListEntry(int index);   // 0-based

// The reach of the window of list entry index (0-based) from its
// reflectionData as the generation leaves it (the position and the widths of
// columns 1 and 5) and the asymmetry and axial ratios now.
WindowReach GeneratedWindowReach(int index);

// Multiplicity of (h, k, l) in the current Laue class, as a real (the caller
// stores the nearest integer).
float ComputeMultiplicity(int h, int k, int l);

}  // namespace korvane::engine
