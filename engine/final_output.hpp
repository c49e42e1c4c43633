// Final output of a run: the reported end of the pattern, the list of large
// correlations, the reflection tables of every phase with their Bragg R, and
// the order in which the Fourier file, the result records and the summary go out.
#pragma once
#include <vector>

namespace korvane::engine {

// Reflections listed at most with a negative print control (every |n|-th).
constexpr int UNLIMITED_LISTING = 1000000;
// The table heading returns every 50 listing steps.
constexpr int HEADING_INTERVAL = 50;

// Quantities shared by the reflection pass, the summary and the crystallinity.
struct OutputFrame {
    float angleCorrection = 0;     // corr: zero point, displacement, transparency (degrees)
    int listStep = 1;              // every listStep-th reflection is listed
    int listMaximum = 0;           // up to this many reflections per phase
    std::vector<int> tickCodes;    // [point - 1]: decimal digit p set by phase p
};

// Intensities of one reflection as the tables and the Fourier file give them.
struct ReflectionIntensity {
    float calculated = 0;   // Icalc
    float observed = 0;     // Iobs, extracted from the pattern
    float sigma = 0;        // e.s.d. of Iobs
};

// The end of the pattern as the output reports it: one step before the last
// excluded region (the reflection generation puts one beyond the measured
// range), the range end when there is none; and the number of points from
// the range start to it, the pattern's own points.
float ReportedRangeEnd();
int ReportedPointCount();

// Sets the reported end (ReportedRangeEnd) and pointCount
// (ReportedPointCount), and returns the frame of the output:
// the angle correction, the listing mode of printControl and zero tick codes.
OutputFrame StartFinalOutput();

// Icalc, Iobs and sigma of reflection r (0-based) of phase (1-based); a
// profile sum below 1e-5 in magnitude is first set to 1e6.
ReflectionIntensity ComputeReflectionIntensity(int r, int phase);

// The listing of correlations at or above correlationLimit (per cent, signed)
// between the least-squares parameters, from the variance matrix.
void WriteCorrelationList();

// 100 sum|Iobs - Icalc| / sum Iobs, with sum|diff| in place of a zero sum
// Iobs, 0 when both sums are 0, at most 999.99.
float ComputeBraggR(float sumObserved, float sumAbsDifference);

// Writes everything that follows the last cycle. error is 0 when all was
// written, 1 when the Fourier reflection file or the pattern summary could not
// be opened (the listing says which) or written (the log says which).
void WriteFinalOutput(int& error);

}  // namespace korvane::engine
