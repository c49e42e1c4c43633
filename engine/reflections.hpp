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

// Generates the reflections of phase (1-based) behind those of the earlier
// phases and sorts them by position. zeroShifts are the zero point, the
// cos(theta) and the sin(2 theta) coefficients. error is 1 after "Error
// K.GT.3", "Too many reflections" or indices that do not fit the code.
void GenerateReflections(int phase, const std::array<float, 3>& zeroShifts, int& error);

// Multiplicity of (h, k, l) in the current Laue class, as a real (the caller
// stores the nearest integer).
float ComputeMultiplicity(int h, int k, int l);

}  // namespace korvane::engine
