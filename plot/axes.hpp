// Axes, scales and markers on the pen layer: short number labels, round data
// ranges stored behind the data, tick and label steps, the framed graph of the
// peak-width plot, the two-theta and general axes, and nine point markers.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace korvane {

// Scaled arrays carry three values after their n data: the rounded minimum
// (a[n]), the plot units per data unit (a[n + 1]) and the rounded maximum (a[n + 2]).
constexpr int SCALE_SLOTS = 3;

// The value as a left-aligned label in a text of len characters (at most 12
// used); decimals is limited to -w..w-2 and written back. No zero before the
// decimal point (.5, -.5).
std::string FormatAxisNumber(float value, int& decimals, int len);

// Rounded range of a[0..n-1] stored in a[n], a[n + 1], a[n + 2] so that it fills length.
void ScaleData(std::span<float> a, int n, float length);

struct AxisSteps {
    int intervals = 0;
    float firstOffset = 0.0f;
    float step = 0.0f;
    float labelStep = 0.0f;
};
// Ticks at vmin + firstOffset + i * step for i = 0..intervals on an axis of
// length plot units; labels where the value lies on multiples of labelStep.
AxisSteps SelectAxisSteps(float length, float vmin, float vmax);
void ComputeAxisStep(float length, float vmin, float vmax, int& intervals, float& firstOffset,
                     float& step);
// True when value lies on a multiple of labelStep within step / 1000.
bool OnLabelGrid(float value, float labelStep, float step);

// The curve of n scaled points in a frame of width x height at the origin,
// with the end values of both axes and their titles.
void DrawFramedGraph(float width, float height, std::span<const float> x, std::span<const float> y,
                     int n, std::string_view xTitle, std::string_view yTitle);
// Horizontal axis from the origin, factor plot units per degree, start at the origin.
void DrawTwoThetaAxis(float length, float twoThetaStart, float twoThetaEnd, float factor,
                      float tickLength, float textHeight, std::string_view title);
// Axis from the origin in direction angle (degrees), vmin at the origin.
void DrawAxis(float length, float vmin, float vmax, float factor, float tickLength, float textHeight,
              float angle, std::string_view title);
// Marker 1..9 (square, triangle, circle, hexagon, diamond, diagonal cross,
// upright cross, horizontal bar, vertical bar) centred on (x, y); others draw nothing.
void DrawMarker(int type, float x, float y, float size);

}  // namespace korvane
