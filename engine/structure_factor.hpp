// Structure factors: one reflection's position, width, mixing, squared
// structure factor with preferred orientation, phase angle and derivative row.
#pragma once
#include "engine/engine_state.hpp"

namespace korvane::engine {

// 0-based row of the derivative ring that reflection r (1-based) occupies.
constexpr int RingRow(int reflection) { return reflection % MAX_RING_ROWS; }

// Indices, phase (1-based) and wavelength (1 or 2) packed in a reflection code.
struct ReflectionIndices {
    int phase, wavelength, h, k, l;
};
constexpr ReflectionIndices DecodeReflection(int code) {
    return {code >> 26, (code >> 24) & 3, ((code >> 16) & 255) - 128, ((code >> 8) & 255) - 128, (code & 255) - 128};
}

// Brings reflection r (1-based) up to date for the current parameter values:
// reflectionData columns 1, 2, 4-7, reflectionFSquared, reflectionPhaseAngle,
// derivativeSlot of its ring row and, in a refinement, the ring row of
// derivatives: for each least-squares code the derivative of |F|^2 or |F|^2
// times the derivative of the peak quantity the parameter moves, the terms of
// a code's further factor kinds among the row's extras (derivative_ring.hpp).
void ComputeStructureFactor(int r);

}  // namespace korvane::engine
