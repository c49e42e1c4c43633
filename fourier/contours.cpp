// Contour tracing and drawing on the pen layer.
#include "fourier/contours.hpp"

#include <algorithm>
#include <cmath>

#include "app/base/messages.hpp"
#include "plot/axes.hpp"
#include "plot/pen_layer.hpp"

namespace korvane {
namespace {

constexpr int DOT_MARKER = 1;
constexpr float DOT_SIZE = 0.015f;

// A crossing code packs the position in tenths as CROSSING_CODE_I * I + J. It decodes only while J
// stays below CROSSING_CODE_I.
int codeI(int code) { return code / CROSSING_CODE_I; }
int codeJ(int code) { return code % CROSSING_CODE_I; }

// The point of a position (I, J) in tenths, in Angstrom on the slanted frame.
void pointOf(float i, float j, float& x, float& y) {
    const MapSection& s = mapSection();
    // The vertical axis is slanted, so J adds a cosine part to x as well as a sine part to y.
    x = s.lengthPerTenthHorizontal * i + s.cosAngle * s.lengthPerTenthVertical * j;
    y = s.sinAngle * s.lengthPerTenthVertical * j;
}

// Links from the path's last point while a matching unconsumed crossing is
// found at or after `from`.
void link(int from) {
    ContourWork& w = contourWork();
    // The crossings of each cell are stored as consecutive pairs, each pair starting at an even
    // index, so k ^ 1 is the other end of the segment. An edge shared by two cells gives the same
    // code in both, so searching for the code finds the segment in the next cell.
    int current = w.path[w.pathLength - 1];
    for (;;) {
        int k = from;
        while (k < w.crossingCount && w.crossings[k] != current) ++k;
        if (k >= w.crossingCount) return;
        w.consumedCount += 2;
        const int partner = k ^ 1;
        const int next = w.crossings[partner];
        w.crossings[k] = w.crossings[partner] = CONSUMED;
        // A segment whose two ends have the same code adds no point.
        if (next == current) continue;
        if (w.pathLength >= MAX_PATH_POINTS) {
            WriteLogLine("Too many points in contour");
            // With pathLength 0, drawPath draws nothing. The crossings already consumed stay
            // consumed.
            w.pathLength = 0;
            return;
        }
        w.path[w.pathLength++] = next;
        current = next;
    }
}

void drawPath() {
    ContourWork& w = contourWork();
    if (w.pathLength < 2) return;
    const ContourLevels& levels = contourLevels();
    SetPen(1, 1, levels.levelColour[w.currentLevel]);
    switch (levels.levelPen[w.currentLevel]) {
        case 2: DrawDottedPath(); break;
        case 3: DrawDashedPath(); break;
        default: DrawSolidPath(); break;
    }
}

// Walks the path in steps of d tenths, calling step(x, y, n) at each step end
// (n counts the steps from 1); the walker runs on across the path's points.
template <class Step>
void walkPath(Step step) {
    const ContourWork& w = contourWork();
    const MapSection& s = mapSection();
    // The step is a tenth of the larger grid count, in tenths. A 50 by 40 grid gives a step of 5
    // tenths.
    const float d = static_cast<float>(std::max(s.horizontalCount, s.verticalCount)) / 10.0f;
    float wi = static_cast<float>(codeI(w.path[0])), wj = static_cast<float>(codeJ(w.path[0]));
    int steps = 0;
    for (int n = 1; n < w.pathLength; ++n) {
        const float ti = static_cast<float>(codeI(w.path[n])), tj = static_cast<float>(codeJ(w.path[n]));
        for (;;) {
            const float di = ti - wi, dj = tj - wj;
            const float distance = std::sqrt(di * di + dj * dj);
            // A remainder shorter than d carries over to the next path point. The d <= 0 test
            // prevents an endless loop.
            if (distance < d || d <= 0.0f) break;
            wi += d * di / distance;
            wj += d * dj / distance;
            step(wi, wj, ++steps);
        }
    }
}

}  // namespace

ContourWork& contourWork() {
    static ContourWork work;
    return work;
}

void FindLevelCrossings() {
    ContourWork& w = contourWork();
    MapSection& s = mapSection();
    const float c = contourLevels().levelValue[w.currentLevel];
    w.overflow = false;
    // columnBuffer holds the previous column's values minus the level. In each cell, p is (i-1,
    // j-1), q is (i-1, j), r is (i, j-1) and sv is (i, j).
    for (int i = 2; i <= s.horizontalCount; ++i) {
        const int i0 = 10 * (i - 2);
        float r = s.value(i, 1) - c;
        float p = w.columnBuffer[0];
        w.columnBuffer[0] = r;
        for (int j = 2; j <= s.verticalCount; ++j) {
            const float q = w.columnBuffer[j - 1];
            const float sv = s.value(i, j) - c;
            w.columnBuffer[j - 1] = sv;
            // A value exactly at the level counts as above it. A cell has 2 or 4 sign changes
            // around it, which keeps the crossings in pairs.
            const bool bp = p >= 0, bq = q >= 0, br = r >= 0, bs = sv >= 0;
            if (!(bp == bq && bp == br && bp == bs)) {
                const int j0 = 10 * (j - 2);
                int found[4];
                int n = 0;
                // The fraction is truncated to tenths: p = 0.3 and q = -0.7 give 3, so J = j0 + 3.
                // p - q cannot be zero because the signs differ.
                if (bp != bq) found[n++] = CROSSING_CODE_I * i0 + j0 + static_cast<int>(10.0f * p / (p - q));
                if (bp != br) found[n++] = CROSSING_CODE_I * (i0 + static_cast<int>(10.0f * p / (p - r))) + j0;
                if (br != bs) found[n++] = CROSSING_CODE_I * (i0 + 10) + j0 + static_cast<int>(10.0f * r / (r - sv));
                if (bq != bs) found[n++] = CROSSING_CODE_I * (i0 + static_cast<int>(10.0f * q / (q - sv))) + j0 + 10;
                // The whole cell is dropped so that no pair is split, and the scan stops. The
                // crossings found so far are kept.
                if (w.crossingCount + n > MAX_LEVEL_CROSSINGS) {
                    w.overflow = true;
                    return;
                }
                for (int k = 0; k < n; ++k) w.crossings[w.crossingCount++] = found[k];
            }
            p = q;
            r = sv;
        }
    }
}

void CollectBoundaryStarts() {
    ContourWork& w = contourWork();
    const MapSection& s = mapSection();
    w.boundaryCount = 0;
    for (int k = 0; k < w.crossingCount && w.boundaryCount < MAX_BOUNDARY_STARTS; ++k) {
        const int i = codeI(w.crossings[k]), j = codeJ(w.crossings[k]);
        // Crossings on the border of the grid are where open contours start.
        if (i == 0 || i == s.tenthsHorizontal || j == 0 || j == s.tenthsVertical)
            w.boundaryStarts[w.boundaryCount++] = w.crossings[k];
    }
}

void TraceOpenContours() {
    ContourWork& w = contourWork();
    for (int b = 0; b < w.boundaryCount; ++b) {
        w.path[0] = w.boundaryStarts[b];
        w.pathLength = 1;
        // A start already consumed by an earlier contour matches nothing, so it gives a one-point
        // path that drawPath skips.
        link(0);
        drawPath();
    }
}

bool TraceClosedContour() {
    ContourWork& w = contourWork();
    int k = w.scanStart;
    while (k < w.crossingCount && w.crossings[k] == CONSUMED) ++k;
    if (k >= w.crossingCount) return false;
    // Every entry before scanStart is consumed, so later searches start here.
    w.scanStart = k;
    w.path[0] = w.crossings[k];
    w.pathLength = 1;
    link(w.scanStart);
    drawPath();
    return true;
}

void DrawContours() {
    ContourWork& w = contourWork();
    const ContourLevels& levels = contourLevels();
    MapSection& s = mapSection();
    for (int level = 0; level < std::min(levels.levelCount, MAX_CONTOUR_LEVELS); ++level) {
        w.currentLevel = level;                                                     // 1
        w.crossingCount = 0;
        // Seeds the buffer with column 1, since FindLevelCrossings starts at column 2.
        for (int j = 1; j <= s.verticalCount; ++j) w.columnBuffer[j - 1] = s.value(1, j) - levels.levelValue[level];
        FindLevelCrossings();                                                       // 2
        if (w.overflow) WriteLogLine("Error in contouring");
        if (w.crossingCount == 0) continue;                                         // 3
        CollectBoundaryStarts();
        w.consumedCount = 0;
        if (w.boundaryCount > 0) TraceOpenContours();
        w.scanStart = 0;
        // Stops once every crossing is consumed or no unconsumed entry is left.
        while (w.consumedCount < w.crossingCount && TraceClosedContour()) {
        }
    }
}

void DrawSolidPath() {
    const ContourWork& w = contourWork();
    float x = 0, y = 0;
    pointOf(static_cast<float>(codeI(w.path[0])), static_cast<float>(codeJ(w.path[0])), x, y);
    MoveTo(x, y);
    for (int n = 1; n < w.pathLength; ++n) {
        pointOf(static_cast<float>(codeI(w.path[n])), static_cast<float>(codeJ(w.path[n])), x, y);
        DrawTo(x, y);
    }
}

void DrawDottedPath() {
    const ContourWork& w = contourWork();
    float x = 0, y = 0;
    pointOf(static_cast<float>(codeI(w.path[0])), static_cast<float>(codeJ(w.path[0])), x, y);
    DrawMarker(DOT_MARKER, x, y, DOT_SIZE);
    walkPath([](float i, float j, int) {
        float px = 0, py = 0;
        pointOf(i, j, px, py);
        DrawMarker(DOT_MARKER, px, py, DOT_SIZE);
    });
}

void DrawDashedPath() {
    const ContourWork& w = contourWork();
    float x = 0, y = 0;
    pointOf(static_cast<float>(codeI(w.path[0])), static_cast<float>(codeJ(w.path[0])), x, y);
    MoveTo(x, y);
    walkPath([](float i, float j, int n) {
        float px = 0, py = 0;
        pointOf(i, j, px, py);
        // Odd steps draw and even steps move, so the dashes begin at the path's first point.
        if (n % 2 == 1)
            DrawTo(px, py);
        else
            MoveTo(px, py);
    });
}

}  // namespace korvane
