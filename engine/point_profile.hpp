// The calculated pattern at one point: the profiles of the reflections in the
// point's window, the derivative of the point with respect to every
// least-squares parameter, the normal equations and the extracted intensities.
#pragma once

namespace korvane::engine {

// Calculates point (1-based) at currentTwoTheta for the reflections
// firstReflection..lastReflection of refinementStatistics(): phaseIntensity,
// the weight where the weighting asks for it, the normal equations (jobType
// 1, 2) and the per-reflection sums. The structure factors of the window must
// be current (within a ReflectionPass, window_layout.hpp, since before the
// first point whose window holds the reflection). error is 0, or 1 when the
// profile function failed.
void ComputePointProfile(int point, int& error);

}  // namespace korvane::engine
