// The hand-off of the measured pattern to the engine: the point grid (angles,
// counts, weights, background, point widths) over the refinement range, built
// from the measured pattern or, for a calculation without data, from the range.
#pragma once
#include <array>
#include <string_view>
#include <vector>

namespace korvane::engine {

constexpr int MAX_POLYNOMIAL_TERMS = 10;
constexpr int MAX_SPLINE_KNOTS = 50;
// The grid extension past the last point stops at this point number, and a
// calculation grid may hold no more points.
constexpr int MAX_GRID_POINTS = 19990;

constexpr std::string_view kBadCalculationStep = " Refinement step must be above 0";
constexpr std::string_view kTooManyCalculationPoints =
    " Too many points in the calculated pattern (at most 19990)";
constexpr std::string_view kTooFewPoints = " Less than two points in the refinement range";
constexpr std::string_view kTooFewKnots = " Spline calibration needs at least two SPLC records";

// One knot of the spline calibration.
struct SplineKnot {
    double abscissa = 0;      // nominal angle
    double twoTheta = 0;      // calibrated angle at the abscissa
    double curvature = 0;     // second derivative of the spline; 0 ends the table
};

// The values of the input step that the hand-off takes.
struct PointGridInput {
    int formatCode = 1;              // FRMT
    int binningFactor = 1;           // JOBT item 8
    bool observedData = false;       // JOBT item 1 was 4 or 5: a calculation with data
    bool noData = false;             // JOBT item 1 was 2 or 3: a calculation without data
    float autoDivergenceFootprint = 0;   // RLIM item 7
    int calibrationKind = 0;         // ICLT: 0 none, > 0 polynomial, < 0 spline
    std::array<double, MAX_POLYNOMIAL_TERMS> polynomial{};   // c1..c10
    int polynomialCount = 0;
    std::vector<SplineKnot> splineKnots;
};

// Reads the measured pattern (a refinement, or a calculation with observed
// data) or lays out the calculation grid over the refinement range, then
// calibrates, selects the points inside the range, bins, turns variances into
// weights, extends the angles past the last point, sets the refinement range
// to the grid and computes the starting background. errorFlag := 1 when the
// run must stop (the cause is in a box or the listing).
void BuildPointGrid(const PointGridInput& input, int& errorFlag);

// The steps after the pattern is in the point arrays (pointCount points with
// their counts, variances and background; twoTheta for the formats that give
// it): range checks, calibration and range selection, binning, weights,
// extension, range, the pattern line and the starting background.
// patternRead tells whether a measured pattern was read; scanStart and
// scanStep describe it (or the calculation grid).
void LayPointGrid(const PointGridInput& input, bool patternRead, float scanStart, float scanStep,
                  int& errorFlag);

}  // namespace korvane::engine
