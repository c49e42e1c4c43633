// The two files of every run that the rest of the program reads: the Fourier
// reflection file (one 100-column line per reflection of the first wavelength,
// ended by a 999 line) and the pattern summary (one line per reported point).
#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/final_output.hpp"

namespace korvane::engine {

constexpr float MAX_FOURIER_INTENSITY = 1e9f;        // reals 1 and 4 of a Fourier line
constexpr float MAX_FOURIER_INTENSITY_FACTOR = 1e8f; // real 6
constexpr float MAX_SUMMARY_INTENSITY = 1e10f;       // yObs and yCalc of a summary line
constexpr float SUMMARY_INTENSITY_CAP = 9.9e9f;
constexpr float MIN_SUMMARY_WEIGHT = 1.1e-7f;        // the variance column floors the weight
constexpr int END_OF_FOURIER_FILE = 999;

// h, k, l, phase; Fobs^2, its e.s.d. term, sin(theta)/lambda, Fcalc^2, phase
// angle (radians), intensity factor c3, two-theta (degrees).
struct FourierLine {
    std::array<int, 4> integers{};
    std::array<float, 7> reals{};
};

// The Fourier line of reflection r (0-based) of phase (1-based) with the
// intensities of the reflection pass; squared structure factors of 1e9 or
// more are written as 1e9 with a message, c3 above 1e8 as 1e8.
FourierLine MakeFourierLine(int r, int phase, const ReflectionIntensity& intensity);

// The closing line: 999 and the other fields of the last line written (zeros
// when no reflection line was written).
FourierLine MakeFourierEndLine(const FourierLine* last);

// Sets digit phase of the tick code of the point nearest to pos + corr; a
// point outside the reported pattern is not marked.
void MarkReflectionPoint(OutputFrame& frame, int phase, float pos);

// The phase marks of a point: mark q is 1 when a reflection of phase q falls
// on it (one mark, the tick code itself, for one phase).
std::vector<int> SplitTickCode(int tickCode, int phaseCount);

// Writes the pattern summary file; error is 0, or 1 when it cannot be opened
// (" Error opening pattern summary file" in the listing) or written (the
// log says why; the previous summary stays). Points inside the
// excluded regions but the last get yObs and yCalc 0 in the file and in yObs;
// a pattern calculation fills a zero yObs with yCalc.
void WritePatternSummary(const OutputFrame& frame, int& error);

}  // namespace korvane::engine
