/*
 * Turns a cell's six parameters into single-precision cosines once per call (Cosines) and builds
 * the volume, the reciprocal cell and the reciprocal metric from them. ComputeReciprocalCell calls
 * ComputeCellVolume, so both depend on the same root of the volume formula. ComputeDStar evaluates
 * the metric's quadratic form for one reflection, and FindNearestIndex bisects an ordered table on
 * its own.
 */
#include "app/base/cell_geometry.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace korvane {
namespace {

struct CellCosines {
    float ca, cb, cg;
};

CellCosines Cosines(std::span<const float, 6> cell) {
    return {std::cos(cell[3] / DEGREES_PER_RADIAN), std::cos(cell[4] / DEGREES_PER_RADIAN),
            std::cos(cell[5] / DEGREES_PER_RADIAN)};
}

// Cosine of a reciprocal angle from the direct cosine c1 of the same angle,
// the other two cosines c2, c3 and their sines s2, s3.
float ReciprocalCosine(float c1, float c2, float c3, float s2, float s3) { return (c2 * c3 - c1) / (s2 * s3); }

}  // namespace

float ComputeCellVolume(std::span<const float, 6> cell) {
    const auto [ca, cb, cg] = Cosines(cell);
    // For a cubic cell every cosine is 0, so root is 1 and the volume is a b c; angles that cannot
    // close a cell make root negative and the result NaN.
    float root = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
    return cell[0] * cell[1] * cell[2] * std::sqrt(root);
}

float ComputeReciprocalCell(std::span<const float, 6> cell, std::span<float, 6> reciprocal) {
    const auto [ca, cb, cg] = Cosines(cell);
    float sa = std::sqrt(1.0f - ca * ca);
    float sb = std::sqrt(1.0f - cb * cb);
    float sg = std::sqrt(1.0f - cg * cg);
    float v = ComputeCellVolume(cell);
    reciprocal[0] = cell[1] * cell[2] * sa / v;
    reciprocal[1] = cell[0] * cell[2] * sb / v;
    reciprocal[2] = cell[0] * cell[1] * sg / v;
    // Each reciprocal angle takes its own direct cosine first, then the other two in cyclic order;
    // with all angles 90 each cosine is 0 and each reciprocal angle is acos(0) = 90.
    reciprocal[3] = std::acos(ReciprocalCosine(ca, cb, cg, sb, sg)) * DEGREES_PER_RADIAN;
    reciprocal[4] = std::acos(ReciprocalCosine(cb, cg, ca, sg, sa)) * DEGREES_PER_RADIAN;
    reciprocal[5] = std::acos(ReciprocalCosine(cg, ca, cb, sa, sb)) * DEGREES_PER_RADIAN;
    return 1.0f / v;
}

void ComputeReciprocalMetric(std::span<const float, 6> cell, std::span<float, 6> g) {
    const auto [ca, cb, cg] = Cosines(cell);
    // s is the volume root of ComputeCellVolume, here with sines taken straight from the angles.
    const float s = std::sqrt(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg);
    const float sa = std::sin(cell[3] / DEGREES_PER_RADIAN);
    const float sb = std::sin(cell[4] / DEGREES_PER_RADIAN);
    const float sg = std::sin(cell[5] / DEGREES_PER_RADIAN);
    // For a cubic cell of edge 5, s = 1 and a* = 0.2, so g[0] = 0.04 and reflection 1 0 0 gets d*
    // = 0.2.
    const float aStar = sa / (cell[0] * s), bStar = sb / (cell[1] * s), cStar = sg / (cell[2] * s);
    g[0] = aStar * aStar;
    g[1] = bStar * bStar;
    g[2] = cStar * cStar;
    g[3] = 2.0f * aStar * bStar * ReciprocalCosine(cg, ca, cb, sa, sb);
    g[4] = 2.0f * aStar * cStar * ReciprocalCosine(cb, cg, ca, sg, sa);
    g[5] = 2.0f * bStar * cStar * ReciprocalCosine(ca, cb, cg, sb, sg);
}

float ComputeDStar(std::span<const float, 6> g, int h, int k, int l) {
    const float fh = float(h), fk = float(k), fl = float(l);
    const float q = g[0] * fh * fh + g[1] * fk * fk + g[2] * fl * fl + g[3] * fh * fk + g[4] * fh * fl +
                    g[5] * fk * fl;
    // A zero or negative q, as for 0 0 0, gives 0 instead of the NaN of sqrt.
    return q > 0.0f ? std::sqrt(q) : 0.0f;
}

int FindNearestIndex(float x, std::span<const float> table, int n) {
    if (n < 1 || table.size() < size_t(n)) return 0;
    if (n == 1) return 1;
    auto at = [&](int i) { return table[size_t(i) - 1]; };   // positions from 1
    const bool ascending = at(1) <= at(2);
    // Trace for ascending 1, 2, 3, 4, 5 and x = 3.2: m = 8, i starts at 4; step 2 finds 3.2 <= 4
    // and moves to 2, step 1 finds 3.2 > 2 and moves to 3.
    const unsigned m = std::bit_ceil(unsigned(n));   // smallest power of two not below n
    int i = int(m / 2);
    for (int step = int(m / 4); step > 0; step /= 2) {
        // When n is not a power of two, i can step past n; capping it before each comparison keeps
        // at() inside the table.
        if (i > n) i = n;
        const bool towardSmaller = x <= at(i);
        i += towardSmaller == ascending ? -step : step;
    }
    i = std::clamp(i, 1, n);   // the last step can pass the end of a table of n < m entries
    // Only a strictly closer neighbour moves i, so ties stay on the entry the bisection reached.
    if (i > 1 && std::abs(at(i - 1) - x) < std::abs(at(i) - x))
        --i;
    else if (i < n && std::abs(at(i + 1) - x) < std::abs(at(i) - x))
        ++i;
    return i;
}

}  // namespace korvane
