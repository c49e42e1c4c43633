// The Fourier summation: the expanded coefficients summed on the map grid in
// three stages (over l, then k, then h) with one table of 1001 cosines, and
// the map written section by section to the Fourier plot file.
#pragma once

namespace korvane {

constexpr int MAX_SUMMATION_STORE = 10000;   // values of each of the two stores
constexpr int COSINE_TABLE_SIZE = 1001;      // cos(2 pi p / 1000), p = 0..1000

// Step and point count of one map axis from its limits: the step is
// (max - min) / 27 raised to the next hundredth; a step of 0 or less gives
// step 1 and one point.
void MapGridAxis(float minimum, float maximum, float& step, int& count);

// Cosine and sine of 2 pi t from the table, t in turns.
void TableCosSin(float t, float& cosine, float& sine);

// Sums the map and writes it to the open plot file; status 0 written, 1 when
// a store would be too small (logged).
void SumFourierMap(int& status);

}  // namespace korvane
