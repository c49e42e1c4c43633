// The loaded pattern: every point's two-theta, observed, calculated,
// background and per-phase counts, and the Bragg positions with their labels.
// The loader fills them; the pattern plot and the mouse readout read them.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "app/base/job_controls.hpp"

namespace korvane {

constexpr int MAX_POINTS = 20000;        // pattern points
constexpr int MAX_LOADED_POINTS = 19995; // the loader stops here, keeping room after the data
constexpr int MAX_PLOT_TICKS = 8000;     // Bragg positions of all phases
constexpr int TICK_LABEL_LENGTH = 11;    // "(  1  0  2)": three indices of 3 columns
// Each tick row after the first (one row per phase) is stored this many
// degrees two-theta above its true position.
constexpr float TICK_ROW_OFFSET = 200.0f;

struct PlotPatternArrays {
    // Point arrays, MAX_POINTS each once allocated by the first load; entries
    // 0..loadedPointCount-1 belong to the current pattern.
    std::vector<float> patternTwoTheta;
    std::vector<float> patternObserved;
    std::vector<float> patternCalculated;   // background included
    std::vector<float> patternBackground;
    std::vector<float> patternPhase;        // MAX_POINTS x MAX_PHASES, background excluded
    // Bragg positions (two-theta + TICK_ROW_OFFSET x (row - 1)) and Miller
    // labels, entries 0..tickCount-1.
    std::array<float, MAX_PLOT_TICKS> braggPosition{};
    std::array<std::string, MAX_PLOT_TICKS> braggLabel{};

    bool IsAllocated() const { return !patternTwoTheta.empty(); }
    void Allocate();
    // Calculated counts of phase (0-based) at point (0-based).
    float& Phase(int point, int phase) { return patternPhase[size_t(phase) * MAX_POINTS + size_t(point)]; }
};

PlotPatternArrays& plotPatternArrays();   // the program's one instance

}  // namespace korvane
