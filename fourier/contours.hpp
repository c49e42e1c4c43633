// Contour tracing of the prepared map section: for every level the crossings
// of the grid-cell edges (coded 100000 I + J in tenths of a grid step), linked
// in pairs into lines that run from frame to frame or close on themselves,
// drawn solid (positive), dotted (zero) or dashed (negative).
#pragma once
#include <array>

#include "fourier/map_section.hpp"

namespace korvane {

constexpr int MAX_LEVEL_CROSSINGS = 5000;
constexpr int MAX_BOUNDARY_STARTS = 50;
constexpr int MAX_PATH_POINTS = 5000;
constexpr int CROSSING_CODE_I = 100000;   // code = CROSSING_CODE_I x I + J
constexpr int CONSUMED = -1;

struct ContourWork {
    std::array<float, MAX_SECTION_POINTS> columnBuffer{};
    std::array<int, MAX_LEVEL_CROSSINGS> crossings{};   // pairs: entries 2k and 2k + 1 (from 0)
    int crossingCount = 0;
    std::array<int, MAX_BOUNDARY_STARTS> boundaryStarts{};
    int boundaryCount = 0;
    int consumedCount = 0;
    int scanStart = 0;                                   // from 0
    std::array<int, MAX_PATH_POINTS> path{};
    int pathLength = 0;
    int currentLevel = 0;                                // from 0
    bool overflow = false;                               // more crossings than the list holds
};
ContourWork& contourWork();   // the program's one instance

void DrawContours();
// The crossings of level contourLevels().levelValue[currentLevel].
void FindLevelCrossings();
void CollectBoundaryStarts();
void TraceOpenContours();
// Traces one line from the first unconsumed crossing; false when none is left.
bool TraceClosedContour();
void DrawSolidPath();
void DrawDottedPath();
void DrawDashedPath();

}  // namespace korvane
