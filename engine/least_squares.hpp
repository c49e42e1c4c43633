// The least-squares cycles of a refinement: normal equations from the
// calculated pattern and the restraints, damping, inversion in double
// precision, variance-covariance matrix, oscillation damping, shifts within
// limits and the convergence test on the largest shift/e.s.d.
#pragma once

namespace korvane::engine {

// Runs cycles until the largest |shift/e.s.d.| is below convergenceLimit or
// maxCycles cycles are done; a pattern calculation (jobType 3, 4) computes the
// pattern once. Between two cycles the reflection windows follow the refined
// widths and positions (FollowReflectionWindows); a run whose last shifts
// moved them goes on for another cycle on the new windows, saying so in the
// listing and the log, and ends converged only on windows its last shifts
// left as they were: after a cycle that meets the limit they are set as a new
// run from its values would set them. error is 1 when the run must end: a
// zero derivative, an error of the point calculation, too few observations, a
// singular or non-finite normal matrix or a non-finite shift (each with its
// listing line naming the parameters, the matrix failures in the log as well,
// before any record is rewritten with the cycle's values). Two axial ratios
// on parameters of their own with a sum above 0 step in their sum and the
// smaller one's share of it within bounds: near an end of the share (one
// ratio near 0, the two nearly equal) a step moves the share at most half way
// to that end, and while the fit still falls fast (or after a cycle that
// made it worse) the share waits there; a
// pair that starts at an end starts a little off it, and when the normal
// equations cannot be solved the pair moves at its share. When they cannot be
// solved otherwise while an axial ratio is refined, the smaller ratio (both
// when both are 0) is fixed at zero for the rest of the run, with a line
// naming it in the listing and the log. A refined ratio that ends at zero
// beside one that does not says so in the listing and the log, as does a
// run that converges at an Rwp more than 1.2 times the lowest of its cycles
// (its end is not changed). A parameter
// whose shift moved no value by more than one unit in its last place counts
// as not shifted in the convergence test. A cycle whose shifts would take a
// peak width to zero somewhere in the range, or the cell of a phase to none
// (its reciprocal metric no longer positive definite), has every shift
// shortened alike to the share that keeps at least half of that width's
// least square or that metric's least eigenvalue, the listing saying so; such
// a cycle ends no run converged, and a run that ends after one says why.
// Where no share keeps a cell (the cell none before the shifts, too) the run
// ends, before any record is rewritten.
void RunLeastSquaresCycles(int& error);

// Inverts rows and columns 1..n of normalMatrix in place (row equilibration,
// Gauss-Jordan with the first largest pivot, double precision on a copy) and
// turns rightHandSide into the shifts times relaxationFactor. Returns 0, or
// the parameter (1-based) where it fails: the first whose pivot is zero (it
// depends on the parameters before it), whose row is empty, whose row of the
// inverse or shift is not finite, or whose diagonal element of the inverse
// is not positive.
int InvertNormalMatrix(int n);

// Shortens shift (and lsShift, the rightHandSide entry of code, in proportion)
// so that value + shift stops on the first LIMP limit of code it would reach
// or pass; marks that entry +1000, an entry tested but not reached +2000.
void ClipParameterAtLimit(int code, float& shift, float& lsShift, float value);

// The lower bound of the axial-divergence ratios, for one slot of code with
// its shift, lsShift (the code's rightHandSide entry, changed in proportion
// as ClipParameterAtLimit does) and value. A shift that would take the value
// below 0 stops it at 0, and the code is held there from the next cycle on
// (heldAtZero): decoupled, its shift not applied, until a shift would take
// the value above its e.s.d. Every cycle that stops or holds it lists
// " Shift stopped at zero for  " with the parameter's label. A code fixed at
// zero (fixedAtZero) moves its slots to 0 and keeps them there.
void HoldParameterAtZero(int code, float& shift, float& lsShift, float value);

// The axial ratios' shifts of a cycle, before they are applied: a code held
// at zero is released when its shift would take its ratio above its e.s.d.
// (the e.s.d.s of normalMatrix); an increase D of the sum s of the ratios
// goes no further than the curve the profile follows near zero takes it,
// to sqrt(s^2 + (2 s + AXIAL_STEP) D) (from s = 0: sqrt(D x AXIAL_STEP)),
// the ratios' shifts scaled alike.
void PrepareAxialRatioShifts(int n);

// Oscillation damping of one shift d against the previous cycle's q: halved
// when the sign changed and 0.8|q| <= |d| <= 1.2|q|.
float DampOscillation(float d, float q);

}  // namespace korvane::engine
