// Cell e.s.d.s; see cell_esds.hpp.
#include "engine/cell_esds.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/engine_state.hpp"

namespace korvane::engine {
namespace {

constexpr float DEGREES_PER_RADIAN = 57.29578f;
constexpr float HEXAGONAL_EDGE = 1.1547005f;   // 2 / sqrt(3)
constexpr float EQUAL_EDGES = 0.00008f;

struct Propagated {
    float value = 0;
    float esd = 0;
};

// Edge i (0-based: a, b, c) with the next two indices j, k of the cycle.
Propagated Edge(const CellMatrix& V, const CellVector& g, int i, int j, int k, float scale) {
    const float p = g[i + 3], q = g[j + 3], r = g[k + 3];
    const float delta = 4 * g[0] * g[1] * g[2] - g[0] * g[3] * g[3] - g[1] * g[4] * g[4] -
                        g[2] * g[5] * g[5] + g[3] * g[4] * g[5];
    const float N = 4 * g[j] * g[k] - p * p;
    if (!(delta > 0) || !(N / delta > 0)) return {};
    const float d2 = delta * delta;
    CellVector derivative{};
    derivative[i] = -(N / delta) * (N / delta);
    // (4 gk delta - (4 gi gk - q^2) N) / delta^2 and (4 gj delta - (4 gi gj -
    // r^2) N) / delta^2, written as the negative squares they equal: they are
    // then exactly 0 where the edge does not depend on gj or gk (the
    // difference would leave rounding noise there, and an e.s.d. of noise).
    derivative[j] = -(p * q - 2 * g[k] * r) * (p * q - 2 * g[k] * r) / d2;
    derivative[k] = -(p * r - 2 * g[j] * q) * (p * r - 2 * g[j] * q) / d2;
    derivative[i + 3] = -(2 * p * delta - (2 * g[i] * p - r * q) * N) / d2;
    derivative[j + 3] = (2 * g[j] * q - r * p) * N / d2;
    derivative[k + 3] = (2 * g[k] * r - q * p) * N / d2;
    const float edge = std::sqrt(N / delta);
    return {edge, PropagateVariance(V, derivative, scale) / (2 * edge)};
}

// Angle opposite edge i (alpha for a, ...).
Propagated Angle(const CellMatrix& V, const CellVector& g, int i, int j, int k, float scale) {
    const float p = g[i + 3], q = g[j + 3], r = g[k + 3];
    const float P = r * q - 2 * g[i] * p;
    const float Q = q * q * r * r + 16 * g[i] * g[i] * g[j] * g[k] -
                    4 * (g[k] * g[i] * r * r + g[j] * g[i] * q * q);
    if (!(Q > 0)) return {90.0f, 0.0f};
    const float t = P * P / Q;
    if (t == 0.0f || t >= 1.0f) return {t == 0.0f ? 90.0f : (P < 0 ? 180.0f : 0.0f), 0.0f};
    const float R = 1 / (Q * Q);
    CellVector derivative{};
    derivative[i] = -4 * P * R * ((8 * g[i] * g[j] * g[k] - g[j] * q * q - g[k] * r * r) * P + Q * p);
    derivative[j] = -4 * P * P * R * (4 * g[i] * g[i] * g[k] - g[i] * q * q);
    derivative[k] = -4 * P * P * R * (4 * g[i] * g[i] * g[j] - g[i] * r * r);
    derivative[i + 3] = -4 * P * g[i] / Q;
    derivative[j + 3] = 2 * P * R * (Q * r - (q * r * r - 4 * g[i] * g[j] * q) * P);
    derivative[k + 3] = 2 * P * R * (Q * q - (q * q * r - 4 * g[k] * g[i] * r) * P);
    const float e = PropagateVariance(V, derivative, scale);
    Propagated angle{std::atan(std::sqrt((1 - t) / t)) * DEGREES_PER_RADIAN,
                     e / (2 * std::sqrt((1 - t) * t)) * DEGREES_PER_RADIAN};
    if (P < 0) angle.value = 180.0f - angle.value;
    if (V[i + 3][i + 3] == 0.0f) angle.esd = 0.0f;
    return angle;
}

}  // namespace

float PropagateVariance(const CellMatrix& V, const CellVector& derivatives, float scale) {
    float s = 0;
    for (int i = 0; i < 6; ++i)
        for (int j = i; j < 6; ++j)
            s += (i == j ? 1.0f : 2.0f) * V[i][j] * derivatives[i] * derivatives[j];
    if (s < 0) s = 0;
    return std::sqrt(s * scale);
}

void ConvertReciprocalCell(CellMatrix& V, CellVector& cell, float scale, int laueClass) {
    const CellVector g = cell;
    CellVector esd{};
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        const Propagated edge = Edge(V, g, i, j, k, scale);
        const Propagated angle = Angle(V, g, i, j, k, scale);
        cell[i] = edge.value;
        esd[i] = edge.esd;
        cell[i + 3] = angle.value;
        esd[i + 3] = angle.esd;
    }
    if (std::abs(cell[0] - cell[1]) < EQUAL_EDGES) esd[0] = esd[1];
    if (laueClass >= 8 && laueClass <= 12) {
        cell[0] = cell[1] = g[0] > 0 ? HEXAGONAL_EDGE / std::sqrt(g[0]) : 0.0f;
        cell[2] = g[2] > 0 ? 1 / std::sqrt(g[2]) : 0.0f;
        cell[3] = cell[4] = 90.0f;
        cell[5] = 120.0f;
    }
    for (int i = 0; i < 6; ++i) V[i][i] = esd[i];
}

bool GivesACell(const CellVector& coefficients, int laueClass) {
    CellMatrix V{};
    CellVector cell = coefficients;
    ConvertReciprocalCell(V, cell, 1.0f, laueClass);
    for (int i = 0; i < 3; ++i)
        if (!(cell[i] > 0) || !std::isfinite(cell[i]) || !(cell[i + 3] > 0 && cell[i + 3] < 180.0f)) return false;
    return true;
}

// The eigenvalues of a symmetric 3 x 3 matrix are q + 2 p cos(phi + 2 pi k / 3),
// k = 0, 1, 2, with q its mean diagonal, p^2 the mean square of (M - q I)'s
// eigenvalues and cos(3 phi) half the determinant of (M - q I) / p; k = 1 the
// least.
double LeastMetricEigenvalue(const std::array<double, 6>& g) {
    const double a11 = g[0], a22 = g[1], a33 = g[2], a23 = g[3] / 2, a13 = g[4] / 2, a12 = g[5] / 2;
    const double q = (a11 + a22 + a33) / 3;
    const double p2 = ((a11 - q) * (a11 - q) + (a22 - q) * (a22 - q) + (a33 - q) * (a33 - q) +
                       2 * (a12 * a12 + a13 * a13 + a23 * a23)) / 6;
    if (!(p2 > 0)) return q;   // q times the identity, or not a number
    const double p = std::sqrt(p2);
    const double b11 = (a11 - q) / p, b22 = (a22 - q) / p, b33 = (a33 - q) / p;
    const double b12 = a12 / p, b13 = a13 / p, b23 = a23 / p;
    const double det = b11 * (b22 * b33 - b23 * b23) - b12 * (b12 * b33 - b23 * b13) + b13 * (b12 * b23 - b22 * b13);
    const double phi = std::acos(std::clamp(det / 2, -1.0, 1.0)) / 3;
    return q + 2 * p * std::cos(phi + 2 * std::numbers::pi / 3);
}

void ComputeCellEsds(CellMatrix& V, CellVector& cell, int phase) {
    const PhaseStructure& phases = phaseStructure();
    const auto& matrix = normalEquations().normalMatrix;
    const int p = phase - 1;
    std::array<int, 6> code{};
    std::array<float, 6> factor{};
    for (int i = 0; i < 6; ++i) {
        const int s = PHASE_METRIC_FIRST + i;
        cell[i] = phases.phaseValue[p][s];
        code[i] = phases.phaseCode[p][s];
        // Tie codes (above 400) have no row in the matrix.
        if (code[i] > MAX_REFINED_PARAMETERS) code[i] = 0;
        factor[i] = code[i] != 0 ? phases.phaseCodeword[p][s] : 0.0f;
    }
    for (int i = 0; i < 6; ++i)
        for (int j = i; j < 6; ++j) {
            const bool both = code[i] > 0 && code[j] > 0 && !matrix.empty();
            V[i][j] = V[j][i] = both ? factor[i] * matrix[code[i] - 1][code[j] - 1] * factor[j] : 0.0f;
        }
    ConvertReciprocalCell(V, cell, 1.0f, phases.laueClass[p]);
}

}  // namespace korvane::engine
