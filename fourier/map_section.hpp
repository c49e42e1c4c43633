// One section of the loaded Fourier map drawn in true shape, one length scale
// along both axes on any window or page and centred: the section cut along
// the projection axis, its contour levels, one interpolation pass in
// logarithmic space, and the frame with its scale and labels. The contour
// lines are contours.hpp.
#pragma once
#include <array>

namespace korvane {

constexpr int MAX_SECTION_POINTS = 151;   // section points per axis after interpolation
constexpr int MAX_CONTOUR_LEVELS = 40;

struct MapSection {
    // Density at (h, v), 1-based: sectionValues[(v - 1) * MAX_SECTION_POINTS + (h - 1)].
    std::array<float, MAX_SECTION_POINTS * MAX_SECTION_POINTS> sectionValues{};
    int horizontalCount = 0, verticalCount = 0;   // nh, nv
    int sectionCount = 0;
    int horizontalAxis = 0, verticalAxis = 1, sectionAxis = 2;   // 0 x, 1 y, 2 z
    int sectionIndex = 1;
    float horizontalStep = 0, verticalStep = 0;         // fractions of the cell edges
    float horizontalMinimum = 0, verticalMinimum = 0;
    float sectionCoordinate = 0;
    float cosAngle = 0, sinAngle = 1;             // between the two plotted cell axes
    int NINTE = 1;                                // interpolation passes
    int tenthsHorizontal = 0, tenthsVertical = 0;
    float lengthPerTenthHorizontal = 0, lengthPerTenthVertical = 0;   // Angstrom
    float textHeight = 15;
    // The device length of a user unit along x over that along y. The map is
    // drawn in plot units of one length both ways, the geometric mean of a
    // user unit's width and height (a user unit on a square area): a user
    // unit is sqrt(unitShape) plot units wide and 1 / sqrt(unitShape) high.
    float unitShape = 1;

    float& value(int h, int v) { return sectionValues[(v - 1) * MAX_SECTION_POINTS + (h - 1)]; }
};
MapSection& mapSection();   // the program's one instance

struct ContourLevels {
    float levelInterval = 0;   // density units
    int levelCount = 0;
    std::array<float, MAX_CONTOUR_LEVELS> levelValue{};
    std::array<int, MAX_CONTOUR_LEVELS> levelColour{};   // 24-bit, red in the low byte
    std::array<int, MAX_CONTOUR_LEVELS> levelPen{};      // 1 solid, 2 dotted, 3 dashed
};
ContourLevels& contourLevels();   // the program's one instance

// Draws the current section of the loaded map (plot type 3 of the redraw).
void DrawFourierMap();
// Cuts the section and chooses its levels; sets NINTE to 1.
void PrepareMapSection();
// Refines the section grid in place (NINTE passes), doubling its resolution.
void InterpolateSection();
// Midpoint at (i, j) from the neighbours along the horizontal or the vertical axis.
float InterpolateAlongRows(int i, int j);
float InterpolateAlongColumns(int i, int j);
// The frame, its scale and labels; error 0 drawn, 1 on "Coordinate error".
void DrawMapFrame(int& error);

}  // namespace korvane
