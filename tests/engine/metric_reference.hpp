// An independent reference for the engine's reciprocal metric: 1/d^2 of a
// reflection from the inverse of the direct metric tensor, in double.
#pragma once
#include <cmath>

namespace korvane::engine::testing {

// 1/d^2 of (h, k, l) for a direct cell: edges in Angstrom, angles in degrees.
template <class Cell>
double ReferenceInverseDSquared(const Cell& cell, int h, int k, int l) {
    const double rad = 3.14159265358979323846 / 180.0;
    const double a = cell[0], b = cell[1], c = cell[2];
    const double ca = std::cos(cell[3] * rad), cb = std::cos(cell[4] * rad), cg = std::cos(cell[5] * rad);
    const double g[3][3] = {{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca},
                            {a * c * cb, b * c * ca, c * c}};
    const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                       g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                       g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
    double inv[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            inv[i][j] = (g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1]) / det;
        }
    const int hkl[3] = {h, k, l};
    double q = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q += hkl[i] * inv[i][j] * hkl[j];
    return q;
}

}  // namespace korvane::engine::testing
