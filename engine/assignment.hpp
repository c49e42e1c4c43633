// Reflection assignment: the points of the refinement range, one two-theta
// order of the reflections of all phases, and the reflection window of every
// point (last * 8000 + first, 0 none, 8000 excluded).
#pragma once

namespace korvane::engine {

// A window may hold at most this many reflections (the derivative ring).
constexpr int MAX_WINDOW_REFLECTIONS = 1024;
constexpr int EXCLUDED_WINDOW = 8000;
constexpr int MAX_SORT_PASSES = 5000;

// Sets pointCount and every point's reflectionWindow; error is 1 after
// " EXCESSIVE PEAK OVERLAP", "NO REFLECTIONS FOUND" or
// " ASYMMETRY PARAMETER USAGE INVALID" in the listing.
void AssignReflections(int& error);

// Orders the reflections of phase (1-based) by ascending position; equal
// positions keep their order.
void SortReflections(int phase);

}  // namespace korvane::engine
