/*
 * Builds and evaluates a cubic spline through a table of points. PrepareSpline finds each point's
 * second derivative by one forward sweep and one back substitution over the tridiagonal system.
 * EvaluateSpline then uses those values to interpolate at ascending positions, moving its interval
 * forward only.
 */
#include "app/base/spline.hpp"

#include <array>
#include <cstddef>

namespace korvane {
namespace {

constexpr float NATURAL_LIMIT = 9.9e29f;

}  // namespace

void PrepareSpline(std::span<const float> x, std::span<const float> y,
                   float yp1, float ypn, std::span<float> y2) {
    const size_t n = x.size();
    if (n < 2 || n > MAX_SPLINE_POINTS || y.size() < n || y2.size() < n) return;
    static std::array<float, MAX_SPLINE_POINTS> u;
    // An end slope above the limit gives a natural end, with a second derivative of zero there;
    // otherwise the end is fixed to the given slope.
    if (yp1 > NATURAL_LIMIT) {
        y2[0] = 0.0f;
        u[0] = 0.0f;
    } else {
        y2[0] = -0.5f;
        u[0] = (3.0f / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - yp1);
    }
    for (size_t i = 1; i + 1 < n; ++i) {
        float s = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        float p = s * y2[i - 1] + 2.0f;
        y2[i] = (s - 1.0f) / p;
        float slopes = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6.0f * slopes / (x[i + 1] - x[i - 1]) - s * u[i - 1]) / p;
    }
    float qn = 0.0f, un = 0.0f;
    if (ypn <= NATURAL_LIMIT) {
        qn = 0.5f;
        un = (3.0f / (x[n - 1] - x[n - 2])) * (ypn - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
    }
    y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0f);
    // Back substitution takes each second derivative from the one after it, from the last point
    // down to the first.
    for (size_t k = n - 1; k-- > 0;)
        y2[k] = y2[k] * y2[k + 1] + u[k];
}

void EvaluateSpline(std::span<const float> x, std::span<const float> y,
                    std::span<const float> y2, std::span<const float> xs,
                    std::span<float> ys) {
    const size_t n = x.size();
    if (n < 2 || y.size() < n || y2.size() < n) return;
    size_t klo = 0, khi = 1;
    for (size_t k = 0; k < xs.size() && k < ys.size(); ++k) {
        // Because xs ascends, the interval only ever moves forward; a position past the last point
        // stays on the last interval.
        while (xs[k] > x[khi] && khi < n - 1) {
            ++klo;
            ++khi;
        }
        float h = x[khi] - x[klo];
        float a = (x[khi] - xs[k]) / h;
        float b = (xs[k] - x[klo]) / h;
        ys[k] = a * y[klo] + b * y[khi] +
                ((a * a * a - a) * y2[klo] + (b * b * b - b) * y2[khi]) * (h * h) / 6.0f;
    }
}

}  // namespace korvane
