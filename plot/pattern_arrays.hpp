// The Bragg positions of the loaded pattern and their labels, kept by the
// plot loading until the next reload; the mouse readout names them.
#pragma once
#include <array>
#include <string>

namespace korvane {

constexpr int MAX_PLOT_TICKS = 8000;     // Bragg positions of all phases
constexpr int TICK_LABEL_LENGTH = 11;    // "(  1  0  2)": three indices of 3 columns
// Each tick row after the first (one row per phase) is stored this many
// degrees two-theta above its true position.
constexpr float TICK_ROW_OFFSET = 200.0f;

struct PlotPatternArrays {
    std::array<float, MAX_PLOT_TICKS> braggPosition{};   // two-theta, entries 0..tickCount-1
    std::array<std::string, MAX_PLOT_TICKS> braggLabel{};
};

PlotPatternArrays& plotPatternArrays();   // the program's one instance

}  // namespace korvane
