// The Fourier map display: the map loaded from the Fourier plot file into
// FourierMapView, and the navigator dialog 132 "Fourier plot" that chooses
// the projection, steps through the sections and prints the one shown.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "fourier/fourier_calculation.hpp"

namespace korvane {

constexpr int DIALOG_FOURIER_PLOT = 132;

struct FourierMapView {
    // The stored integers, MAX_MAP_GRID_POINTS^3, x fastest; allocated while
    // the navigator is open. Use value(i, j, k) with 1-based indices.
    std::vector<int> mapValues;
    std::array<int, 3> gridCount{};       // nx, ny, nz
    std::array<float, 3> gridMinimum{};   // fractions of the cell edges
    std::array<float, 3> gridStep{};
    std::array<float, 6> mapCell{};       // a, b, c (Angstrom), cos alpha, cos beta, cos gamma
    std::string mapTitle;                 // 10 characters
    float valueScale = 0.0f;              // density per stored unit
    int valueMax = 0, valueMin = 0;       // extremes of the map, then of the last section drawn
    int projection = 1;                   // sections perpendicular to x, y or z
    int section = 1;                      // 1-based along the projection axis

    int& value(int i, int j, int k) {
        return mapValues[((k - 1) * MAX_MAP_GRID_POINTS + (j - 1)) * MAX_MAP_GRID_POINTS + (i - 1)];
    }
};
FourierMapView& fourierMapView();   // the program's one instance

// Loads "%" + base name + ".plo" of the current directory into the view;
// failures are logged and leave the view as it was.
void ReadFourierPlotFile();

// Menu Plot Fourier maps: the navigator; mouse-move messages are on again
// when it closes.
void ShowFourierPlotDialog();

}  // namespace korvane
