// Metric, two-theta calibration and background basis.
#include "engine/metric.hpp"

#include <algorithm>
#include <cmath>


namespace korvane::engine {
namespace {

constexpr float DEGREES_PER_RADIAN = 57.29578f;

// Fraction of the scan step by which a point may pass a range limit and
// still count as on it.
constexpr double SCAN_LIMIT_SLACK = 0.01;

struct AngleTerms { float cosine; float sine; };

// Exact values for the angles the Laue constraints impose.
AngleTerms Terms(float degrees) {
    // The constrained angles get exact values, so a cell held at 90 degrees gets reciprocal
    // cosines of exactly zero, and 120 degrees gives cos gamma* of exactly 0.5.
    if (degrees == 90.f) return {0.f, 1.f};
    if (degrees == 120.f) return {-0.5f, 0.8660254f};
    const float c = std::cos(degrees / DEGREES_PER_RADIAN);
    // The sine is the non-negative root, which is right for angles between 0 and 180 degrees.
    return {c, std::sqrt(1.f - c * c)};
}

// Overwrites in place the cell parameters that the Laue class ties together; a class outside 2 to
// 14 leaves the cell as given.
void ConstrainCell(std::array<float, 6>& cell, int laueClass, int uniqueAxis) {
    float& a = cell[0]; float& b = cell[1]; float& c = cell[2];
    float& alpha = cell[3]; float& beta = cell[4]; float& gamma = cell[5];
    switch (laueClass) {
    case 2:
        // Unique axis 1 leaves alpha free and 3 leaves gamma free; any other value leaves beta
        // free.
        if (uniqueAxis == 1) beta = gamma = 90.f;
        else if (uniqueAxis == 3) alpha = beta = 90.f;
        else alpha = gamma = 90.f;
        break;
    case 3:
        alpha = beta = gamma = 90.f;
        break;
    case 4: case 5:
        b = a;
        alpha = beta = gamma = 90.f;
        break;
    case 6: case 7:
        b = c = a;
        beta = gamma = alpha;
        break;
    case 8: case 9: case 10: case 11: case 12:
        b = a;
        alpha = beta = 90.f;
        gamma = 120.f;
        break;
    case 13: case 14:
        b = c = a;
        alpha = beta = gamma = 90.f;
        break;
    default:
        break;
    }
}

}  // namespace

void ComputeMetricTensors(int& error) {
    error = 0;
    const SymmetryData& sym = symmetryData();
    // A unique axis above 3 returns error 1 before the cell or the metric is touched.
    if (sym.uniqueAxis > 3) {
        WriteFailureLine("Error K.GT.3");
        error = 1;
        return;
    }
    PhaseStructure& ph = phaseStructure();
    std::array<float, 6>& cell = ph.currentCell;
    // The constraint is written back into currentCell, so the stored cell obeys the class as well
    // as the metric.
    ConstrainCell(cell, sym.currentLaueClass, sym.uniqueAxis);
    const AngleTerms al = Terms(cell[3]), be = Terms(cell[4]), ga = Terms(cell[5]);
    const float cosAlphaStar = (be.cosine * ga.cosine - al.cosine) / (be.sine * ga.sine);
    const float cosBetaStar = (ga.cosine * al.cosine - be.cosine) / (ga.sine * al.sine);
    const float cosGammaStar = (be.cosine * al.cosine - ga.cosine) / (be.sine * al.sine);
    const float sinAlphaStar = std::sqrt(1.f - cosAlphaStar * cosAlphaStar);
    const float sinBetaStar = std::sqrt(1.f - cosBetaStar * cosBetaStar);
    // For a cubic cell with a = 4, every angle term is 1, so aStar = 0.25 and g[0][0] = 0.0625.
    const float aStar = 1.f / (cell[0] * ga.sine * sinBetaStar);
    const float bStar = 1.f / (cell[1] * ga.sine * sinAlphaStar);
    const float cStar = 1.f / (cell[2] * al.sine * sinBetaStar);
    // The off-diagonal entries hold twice the product, so the quadratic form in h, k, l needs only
    // the upper triangle; the lower triangle is not written here.
    auto& g = ph.currentMetric;
    g[0][0] = aStar * aStar;
    g[1][1] = bStar * bStar;
    g[2][2] = cStar * cStar;
    g[0][1] = 2.f * aStar * bStar * cosGammaStar;
    g[0][2] = 2.f * aStar * cStar * cosBetaStar;
    g[1][2] = 2.f * bStar * cStar * cosAlphaStar;
}

// Maps each count to its angle through the polynomial in its channel. It keeps only the points
// between lower and upper and packs them to the front of the arrays in place. Example:
// coefficients {10, 0.02} on a measured scan put point 51 (channel 50) at 11.0, with a slack of
// 0.0002.
void ComputePolynomialTwoTheta(std::span<const double> coefficients, float lower,
                               float upper, int formatCode, int calibrationKind,
                               int calculationJob) {
    PatternArrays& p = patternArrays();
    // Without calibration a measured scan is its start and step: count i was
    // measured at start + step (i - 1), and the formats with an angle column
    // keep their own. A POLY calibration is fitted to channels counted from 1,
    // and a calculation grid starts one step above the range start.
    const bool measuredScan = calibrationKind == 0 && calculationJob == 0;
    const bool ownColumn = measuredScan && FormatGivesAngles(formatCode);
    const int firstChannel = measuredScan ? 0 : 1;
    // Points on the range limits stay despite the single-precision rounding
    // of the start, the step and the limits.
    const double slack = calibrationKind == 0 && coefficients.size() > 1
                             ? SCAN_LIMIT_SLACK * std::abs(coefficients[1])
                             : 0.0;
    int j = 0;
    for (int i = 1; i <= p.pointCount; ++i) {
        const double channel = i - 1 + firstChannel;
        double t = 0, power = 1;
        for (double c : coefficients) {
            t += c * power;
            power *= channel;
        }
        if (t < lower - slack)
            continue;
        // The first point above the range ends the loop, so angles are taken to rise with the
        // channel.
        if (t > upper + slack)
            break;
        ++j;
        // j never exceeds i, so each source entry is read before the packing overwrites it.
        p.twoTheta[j - 1] = ownColumn ? p.twoTheta[i - 1] : static_cast<float>(t);
        p.yObs[j - 1] = p.yObs[i - 1];
        p.weight[j - 1] = p.weight[i - 1];
        p.backgroundObs[j - 1] = p.backgroundObs[i - 1];
        if (j > 1)
            p.pointWidth[j - 1] = p.twoTheta[j - 1] - p.twoTheta[j - 2];
    }
    p.pointCount = j;
    // The first point has no predecessor, so it takes the second point's width.
    p.pointWidth[0] = p.pointWidth[1];
}

// Maps each nominal scan position through a cubic spline over the knots to its true angle. With
// fewer than two knots, the arrays are left unchanged.
void ComputeSplineTwoTheta(std::span<const double> knotX, std::span<const double> knotY,
                           std::span<const double> knotCurvature, float lower,
                           float upper, float step) {
    PatternArrays& p = patternArrays();
    const size_t knots = std::min({knotX.size(), knotY.size(), knotCurvature.size()});
    if (knots < 2)
        return;
    size_t lo = 0, hi = 1;
    int j = 0;
    float widthSum = 0;
    for (int i = 1; i <= p.pointCount; ++i) {
        const double q = lower + (i - 1) * step;
        // The interval moves up until its upper knot reaches q, the last knot is its upper end, or
        // its upper knot has zero curvature.
        while (hi + 1 < knots && knotX[hi] < q && knotCurvature[hi] != 0) {
            ++lo;
            ++hi;
        }
        const double h = knotX[hi] - knotX[lo];
        const double a = (knotX[hi] - q) / h;
        const double b = (q - knotX[lo]) / h;
        const double t = a * knotY[lo] + b * knotY[hi] +
                         ((a * a * a - a) * knotCurvature[lo] + (b * b * b - b) * knotCurvature[hi]) *
                             h * h / 6.0;
        if (t < lower)
            continue;
        if (t > upper)
            break;
        ++j;
        p.twoTheta[j - 1] = static_cast<float>(t);
        if (j > 1) {
            p.pointWidth[j - 1] = p.twoTheta[j - 1] - p.twoTheta[j - 2];
            widthSum += p.pointWidth[j - 1];
        }
        p.yObs[j - 1] = p.yObs[i - 1];
        p.weight[j - 1] = p.weight[i - 1];
        p.backgroundObs[j - 1] = p.backgroundObs[i - 1];
    }
    p.pointCount = j;
    p.pointWidth[0] = p.pointWidth[1];
    if (j == 0)
        return;
    // Each count is scaled by the mean width over its own width, so wider steps lose counts.
    // Example: with a mean of 0.015, a point of width 0.01 is multiplied by 1.5.
    const float meanWidth = (widthSum + p.pointWidth[0]) / static_cast<float>(j);
    for (int k = 0; k < j; ++k)
        if (p.pointWidth[k] != 0.f)
            p.yObs[k] *= meanWidth / p.pointWidth[k];
}

void ComputeBackgroundBasis(std::array<float, MAX_BACKGROUND_TERMS>& basis, float twoTheta, int terms) {
    if (engineJob().backgroundType < 0) {
        const InstrumentSettings& s = instrumentSettings();
        const double u = 2.0 * (twoTheta - s.chebyshevStart) / (s.chebyshevEnd - s.chebyshevStart) - 1.0;
        double previous = 1.0, current = u;
        // At least two terms are always written, and entries past the clamped count are zeroed.
        terms = std::clamp(terms, 2, MAX_BACKGROUND_TERMS);
        std::fill(basis.begin() + terms, basis.end(), 0.f);
        basis[0] = 1.f;
        basis[1] = static_cast<float>(u);
        for (int k = 2; k < terms; ++k) {
            // This is the recurrence T_k = 2u T_(k-1) - T_(k-2). At u = 0.5 it gives T2 = -0.5 and
            // T3 = -1.
            const double next = 2.0 * u * current - previous;
            basis[k] = static_cast<float>(next);
            previous = current;
            current = next;
        }
        return;
    }
    basis[0] = 1.f / twoTheta;
    basis[1] = 1.f;
    // For example, at 2θ = 20 the entries run 0.05, 1, 20, 400, and so on.
    for (int k = 2; k < 9; ++k)
        basis[k] = twoTheta * basis[k - 1];
    for (int k = 9; k < MAX_BACKGROUND_TERMS; ++k)
        basis[k] = 0.f;
}

}  // namespace korvane::engine
