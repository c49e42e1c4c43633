// Reflection assignment: the points of the refinement range, one two-theta
// order of the reflections of all phases, and the reflection window of every
// point (last * 8000 + first, 0 none, 8000 excluded); in a refinement the
// windows then follow the refined widths and positions.
#pragma once

namespace korvane::engine {

// A window may hold at most this many reflections (the derivative ring).
constexpr int MAX_WINDOW_REFLECTIONS = 1024;
constexpr int EXCLUDED_WINDOW = 8000;
constexpr int MAX_SORT_PASSES = 5000;

// Sets pointCount and every point's reflectionWindow; error is 1 after
// " EXCESSIVE PEAK OVERLAP", "NO REFLECTIONS FOUND" or
// " ASYMMETRY PARAMETER USAGE INVALID" in the listing. The reserve of
// reflections past the range extension (WindowBasis) joins the list behind
// the others, without windows; the geometry the windows were set from is
// kept in WindowBasis.
void AssignReflections(int& error);

// Between two cycles of a refinement, after the shifts of cycle: the windows
// follow the widths and positions the cycles refine. When a reflection's
// peak base has moved by half a point or more since the windows were set, or
// a reflection has come within its phase's range extension (made with the
// widths now) or left it, the window steps of AssignReflections run again
// on the peaks now, the reflections with windows first in order of position
// (no change to the points); true when a window or the order changed. When
// a point would then lie in the windows of more than 1024 reflections, the
// windows stay as they were, and the first time the listing and the log say
// so; likewise, once, when a phase's extension reaches past the reflections
// generated for the run. Windows that AssignReflections did not set stay.
// With exact (after a cycle whose shifts met the convergence limit) no
// movement is too small: the windows are set as AssignReflections would set
// them from the peaks now, so that a run that ends on them ends on the
// windows a new run from its result starts with.
bool FollowReflectionWindows(int cycle, bool exact = false);

// Orders the reflections of phase (1-based) by ascending position; equal
// positions keep their order.
void SortReflections(int phase);

}  // namespace korvane::engine
