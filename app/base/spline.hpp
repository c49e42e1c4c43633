// The cubic spline through a table of points: second derivatives from the end
// slopes (natural when a slope is above 9.9e29) and evaluation at ascending x.
#pragma once
#include <span>

namespace korvane {

constexpr int MAX_SPLINE_POINTS = 20000;      // size of the work array
constexpr float NATURAL_SPLINE_SLOPE = 1.0e30f; // any end slope above 9.9e29

// Fills y2 with the second derivatives of the spline through (x, y), x rising.
// yp1 and ypn are the slopes at the first and last point. Does nothing for
// fewer than 2 or more than MAX_SPLINE_POINTS points.
void PrepareSpline(std::span<const float> x, std::span<const float> y,
                   float yp1, float ypn, std::span<float> y2);

// Spline values ys at the ascending positions xs; points outside the table
// follow the first or last interval's cubic.
void EvaluateSpline(std::span<const float> x, std::span<const float> y,
                    std::span<const float> y2, std::span<const float> xs,
                    std::span<float> ys);

}  // namespace korvane
