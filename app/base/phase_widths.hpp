// The half-width parameters of a phase whose project holds no HWTH record:
// what a run takes in its place, and what every command that adds the record
// writes, so that the next run reads the widths the last one read.
#pragma once
#include <array>

namespace korvane {

constexpr float MISSING_HWTH_W = 0.03f;   // degrees squared
constexpr int SPLIT_PEAK_PROFILE = 6;     // the profile function with a right side

// u, v, w, right u, right v, right w of a missing HWTH record under the
// profile function given: w = 0.03 and, for split peaks, the right side's w
// too; every other value 0 (a run takes no right side under the others).
constexpr std::array<float, 6> MissingHalfWidths(int profile) {
    return {0.0f, 0.0f, MISSING_HWTH_W, 0.0f, 0.0f, profile == SPLIT_PEAK_PROFILE ? MISSING_HWTH_W : 0.0f};
}

}  // namespace korvane
