// The measured-pattern hand-off: the engine's point grid over the refinement range.
#include "engine/input/point_grid.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/text_routines.hpp"
#include "engine/input/engine_input.hpp"
#include "engine/engine_state.hpp"
#include "engine/metric.hpp"
#include "engine/formats/pattern_reader.hpp"

namespace korvane::engine {

namespace {

using Coefficients = std::array<double, MAX_POLYNOMIAL_COEFFICIENTS>;

bool IsRefinement(int jobType) { return jobType == 1 || jobType == 2; }

// A calculation without data: a regular grid over the refinement range,
// at most MAX_GRID_POINTS positions. False after a listing line when the
// range gives no usable grid.
bool LayCalculationGrid(float& scanStart, float& scanStep) {
    const InstrumentSettings& s = instrumentSettings();
    if (!(s.rangeStep > 0.f)) {
        WriteFailure("(a)", kBadCalculationStep);
        return false;
    }
    const float intervals = std::round((s.rangeEnd - s.rangeStart) / s.rangeStep);
    if (!(intervals + 1.f <= static_cast<float>(MAX_GRID_POINTS))) {
        WriteFailure("(a)", kTooManyCalculationPoints);
        return false;
    }
    patternArrays().pointCount = std::max(0, static_cast<int>(intervals) + 1);
    scanStart = s.rangeStart;
    scanStep = s.rangeStep;
    return true;
}

// The refinement range may not reach beyond the pattern; c1 and c2 are taken
// as a linear scan (start and step without calibration).
void CheckRangeAgainstPattern(const Coefficients& c) {
    InstrumentSettings& s = instrumentSettings();
    const int n = patternArrays().pointCount;
    if (static_cast<double>(s.rangeStart) < c[0]) {
        WriteListing("(a)", " Pattern start .gt. refinement start. Reset");
        s.rangeStart = static_cast<float>(c[0]);
    }
    const float end = static_cast<float>(c[0] + c[1] * static_cast<double>(n - 1));
    if (end < s.rangeEnd) {
        WriteListing("(a)", " Pattern end .lt. refinement end. Reset");
        s.rangeEnd = end;
    }
}

// The crystallinity interval, when set, stays inside the refinement range.
void ClipCrystallinityLimits() {
    InstrumentSettings& s = instrumentSettings();
    auto& limits = s.crystallinityLimits;
    if (limits[0] == 0.f && limits[1] == 0.f)
        return;
    limits[0] = std::max(limits[0], s.rangeStart);
    limits[1] = std::min(limits[1], s.rangeEnd);
}

// The angle of every point from the calibration; only the points inside the
// range stay.
bool CalibrateAndSelect(const Coefficients& c, int count) {
    const InputStepValues& v = inputStepValues();
    const InstrumentSettings& s = instrumentSettings();
    if (v.calibrationKind >= 0) {
        ComputePolynomialTwoTheta(std::span<const double>(c).first(count), s.rangeStart, s.rangeEnd,
                                  v.formatCode, v.calibrationKind, v.noDataFlag);
        return true;
    }
    const int knots = std::clamp(v.knotCount, 0, MAX_SPLINE_KNOTS);
    if (knots < 2) {
        WriteFailure("(a)", kTooFewKnots);
        return false;
    }
    std::vector<double> x(knots), y(knots), curvature(knots);
    for (int k = 0; k < knots; ++k) {
        x[k] = v.splineKnots[k].abscissa;
        y[k] = v.splineKnots[k].twoTheta;
        curvature[k] = v.splineKnots[k].secondDerivative;
    }
    ComputeSplineTwoTheta(x, y, curvature, s.rangeStart, s.rangeEnd, s.rangeStep);
    return true;
}

// b neighbouring points become one. The last group averages only the
// points that exist.
void BinPoints(int b) {
    PatternArrays& p = patternArrays();
    const int n = p.pointCount;
    const int groups = (n - 1) / b + 1;
    for (int g = 0; g < groups; ++g) {
        const int first = g * b;
        const int members = std::min(b, n - first);
        float width = 0, variance = 0, count = 0, background = 0;
        for (int k = first; k < first + members; ++k) {
            width += p.pointWidth[k];
            variance += p.weight[k];
            count += p.yObs[k];
            background += p.backgroundObs[k];
        }
        const float m = static_cast<float>(members);
        const float firstAngle = p.twoTheta[first];
        p.pointWidth[g] = width;
        p.weight[g] = variance / (m * m);
        p.yObs[g] = count / m;
        p.backgroundObs[g] = background / m;
        p.twoTheta[g] = firstAngle + 0.5f * (m - 1.f) * width / m;
    }
    p.pointCount = groups;
}

// Variances become least-squares weights; 1.0 or less gives the weight 1.
void VariancesToWeights() {
    PatternArrays& p = patternArrays();
    for (int i = 0; i < p.pointCount; ++i)
        p.weight[i] = p.weight[i] > 1.0f ? 1.0f / p.weight[i] : 1.0f;
}

// Angles and widths past the last point, for profiles that reach
// beyond it; these points carry no counts and are not counted.
void ExtendGrid() {
    PatternArrays& p = patternArrays();
    const int n = p.pointCount;
    const float d = p.twoTheta[n - 1] - p.twoTheta[n - 2];
    const int last = std::min(6 * n / 5, MAX_GRID_POINTS);
    for (int i = n + 1; i <= last; ++i) {
        p.pointWidth[i - 1] = d;
        p.twoTheta[i - 1] = p.twoTheta[n - 1] + d * static_cast<float>(i - n);
    }
}

// The starting calculated background: the background basis with the
// coefficients, plus the scaled observed background.
void StartingBackground() {
    PatternArrays& p = patternArrays();
    const GlobalParameters& g = globalParameters();
    std::array<float, MAX_BACKGROUND_TERMS> basis{};
    for (int i = 0; i < p.pointCount; ++i) {
        ComputeBackgroundBasis(basis, p.twoTheta[i]);
        float sum = 0;
        for (int k = 0; k < MAX_BACKGROUND_TERMS; ++k)
            sum += g.globalValue[GLOBAL_BACKGROUND_FIRST + k] * basis[k];
        p.backgroundCalc[i] = sum + g.globalValue[GLOBAL_BACKGROUND_SCALE] * p.backgroundObs[i];
    }
}

}  // namespace

void BuildPointGrid(int& errorFlag) {
    const InputStepValues& v = inputStepValues();
    AllocatePointArrays();   // the run driver has done it; without them nothing is safe
    WriteListing("(/' STARTING RAW DATA INPUT')");
    EngineJob& job = engineJob();
    const bool readPattern = IsRefinement(job.jobType) || v.observedDataFlag != 0;
    float scanStart = 0, scanStep = 0;
    if (readPattern) {
        if (TrimmedLength(engineFiles().rawDataFileName) == 0) {
            // The reader still says which file it could not open.
            WriteFailure("(A)", " PWDT record missing");
            WriteLogLine(" PWDT record missing");
        }
        if (ReadMeasuredPattern(job.weightingScheme, v.formatCode, v.autoDivergenceFootprint,
                                scanStart, scanStep) <= 0) {
            errorFlag = 1;
            return;
        }
    } else if (!LayCalculationGrid(scanStart, scanStep)) {
        errorFlag = 1;
        return;
    }
    WriteListing("(/' ENDING RAW DATA INPUT')");
    LayPointGrid(readPattern, scanStart, scanStep, errorFlag);
}

void LayPointGrid(bool patternRead, float scanStart, float scanStep, int& errorFlag) {
    const InputStepValues& v = inputStepValues();
    Coefficients c = v.polynomialCoefficients;
    int count = std::clamp(v.coefficientCount, 0, MAX_POLYNOMIAL_COEFFICIENTS);
    if (v.calibrationKind == 0) {
        c = {};
        c[0] = scanStart;
        c[1] = scanStep;
        count = 2;
    }
    if (patternRead && v.calibrationKind >= 0)
        CheckRangeAgainstPattern(c);
    ClipCrystallinityLimits();

    EngineJob& job = engineJob();
    InstrumentSettings& s = instrumentSettings();
    if (job.backgroundType == -1) {
        WriteListing("(/' CHEBYSHEV POLYNOMIALS WILL BE SCALED TO',$)");
        WriteListing("(' THE INTERVAL ',F6.2,' -',F7.2)", s.rangeStart, s.rangeEnd);
    }
    s.chebyshevStart = s.rangeStart;
    s.chebyshevEnd = s.rangeEnd;

    if (!CalibrateAndSelect(c, count)) {
        errorFlag = 1;
        return;
    }
    PatternArrays& p = patternArrays();
    if (p.pointCount >= 2 && v.binningFactor > 1)
        BinPoints(v.binningFactor);
    // The extension and the range step need two points at different angles:
    // a scan of step 0 puts every point at one angle and spans nothing.
    if (p.pointCount < 2 || !(p.twoTheta[p.pointCount - 1] > p.twoTheta[0])) {
        WriteFailure("(a)", kTooFewPoints);
        errorFlag = 1;
        return;
    }
    VariancesToWeights();
    ExtendGrid();

    const int n = p.pointCount;
    s.rangeStart = p.twoTheta[0];
    s.rangeEnd = p.twoTheta[n - 1];
    s.rangeStep = (s.rangeEnd - s.rangeStart) / static_cast<float>(n - 1);
    WriteListing("(/' PATTERN FROM',F8.4,' TO',F9.4,$)", s.rangeStart, s.rangeEnd);
    WriteListing("(F8.5,' DEGREES')", s.rangeStep);

    StartingBackground();
    if (job.engineDebug != 0)
        ShowMessage("Progress", "Data input done");
    for (int phase = 0; phase < std::min(job.phaseCount, MAX_PHASES); ++phase)
        reflectionList().phaseReflectionCount[phase] = 0;
}

}  // namespace korvane::engine
