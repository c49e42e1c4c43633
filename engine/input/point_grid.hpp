// The hand-off of the measured pattern to the engine: the point grid (angles,
// counts, weights, background, point widths) over the refinement range, built
// from the measured pattern or, for a calculation without data, from the range.
#pragma once
#include <string_view>

namespace korvane::engine {

// The grid extension past the last point stops at this point number, and a
// calculation grid may hold no more points.
constexpr int MAX_GRID_POINTS = 19990;

constexpr std::string_view kBadCalculationStep = " Refinement step must be above 0";
constexpr std::string_view kTooManyCalculationPoints =
    " Too many points in the calculated pattern (at most 19990)";
constexpr std::string_view kTooFewPoints = " Less than two points in the refinement range";
constexpr std::string_view kTooFewKnots = " Spline calibration needs at least two SPLC records";

// The stage of the input step after the calibration records. It takes the
// format code, binning factor, data flags, divergence footprint and
// calibration from inputStepValues(); reads the measured pattern (a
// refinement, or a calculation with observed data) or lays out the
// calculation grid over the refinement range; then LayPointGrid.
// errorFlag := 1 when the run must stop (the cause is in a box or the listing).
void BuildPointGrid(int& errorFlag);

// The steps after the pattern is in the point arrays (pointCount points with
// their counts, variances and background; twoTheta for the formats that give
// it): range checks, calibration and range selection, binning, weights,
// extension, the refinement range, the pattern line and the starting
// background. patternRead tells whether a measured pattern was read;
// scanStart and scanStep describe it (or the calculation grid).
void LayPointGrid(bool patternRead, float scanStart, float scanStep, int& errorFlag);

}  // namespace korvane::engine
