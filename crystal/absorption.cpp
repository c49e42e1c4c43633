// Quadratic interpolation of A* in mu*R, then a natural spline in theta.
#include "crystal/absorption.hpp"

#include <algorithm>

#include "app/base/messages.hpp"
#include "app/base/spline.hpp"
#include "crystal/elements.hpp"

namespace korvane::crystal {

void ComputeCylinderAbsorption(float muR, std::array<float, ABSORPTION_ANGLES>& factors) {
    const ElementTables& t = elementTables();
    const auto& grid = t.muRGrid;
    // j: the last of the three grid points, the first (from the third) not below muR.
    int j = 2;
    while (j < ABSORPTION_MUR_POINTS - 1 && muR > grid[j]) ++j;
    if (muR > grid[ABSORPTION_MUR_POINTS - 1]) ShowMessage("Warning", "mu*R above tabulated values");
    float x1 = grid[j - 2], x2 = grid[j - 1], x3 = grid[j];
    std::array<float, ABSORPTION_THETA_POINTS> a{};
    for (int k = 0; k < ABSORPTION_THETA_POINTS; ++k) {
        float y1 = t.absorptionFactor[k][j - 2], y2 = t.absorptionFactor[k][j - 1];
        float y3 = t.absorptionFactor[k][j];
        float c = ((y3 - y1) * (x2 - x1) - (y2 - y1) * (x3 - x1)) /
                  ((x3 - x2) * (x3 - x1) * (x2 - x1));
        a[k] = y1 + (muR - x1) * (y2 - y1) / (x2 - x1) + (muR - x1) * (muR - x2) * c;
    }
    // A natural spline through equal values is that constant (mu*R = 0 gives
    // factors of exactly 1, which rounding in the spline would not keep).
    if (std::all_of(a.begin(), a.end(), [&a](float v) { return v == a[0]; })) {
        factors.fill(1.0f / a[0]);
        return;
    }
    std::array<float, ABSORPTION_THETA_POINTS> second{};
    PrepareSpline(t.thetaGrid, a, NATURAL_SPLINE_SLOPE, NATURAL_SPLINE_SLOPE, second);
    std::array<float, ABSORPTION_ANGLES> theta{}, value{};
    for (int k = 0; k < ABSORPTION_ANGLES; ++k) theta[k] = float(k) * 0.1f;
    EvaluateSpline(t.thetaGrid, a, second, theta, value);
    for (int k = 0; k < ABSORPTION_ANGLES; ++k) factors[k] = 1.0f / value[k];
}

}  // namespace korvane::crystal
