// The measured-pattern reader: the dispatch on the FRMT code to the format
// readers and what every format shares (files, limits, the automatic-divergence
// correction, the interval check, the negative-intensity shift, the scan grid).
// Each format's own reader lives in its file (gdf_format.hpp, ...).
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "app/base/file_slots.hpp"

namespace korvane::engine {

constexpr int FIRST_FORMAT_CODE = 1;
constexpr int LAST_FORMAT_CODE = 9;
// Formats read one point per line (gdf, xy, txt, epf, powder CIF) stop here,
// in the pattern, weights and background files alike.
constexpr int MAX_LINE_POINTS = 19990;
constexpr int PATTERN_LINE_LENGTH = 256;   // lines read as text are cut here

// The automatic-divergence factor is singular at 2-theta 0: points at or below
// this angle (degrees) keep their values.
constexpr float MIN_DIVERGENCE_TWO_THETA = 0.5f;

constexpr std::string_view kInvalidFormat = "Invalid file format selection";
constexpr std::string_view kEmptyPattern = " No data points read from the pattern file";
constexpr std::string_view kBackgroundIntervals =
    " Raw data and background data intervals do not match";
constexpr std::string_view kWeightsIntervals = " Raw data and weights data intervals do not match";

// What a format reader is given and gives back.
struct PatternRequest {
    int entryScheme = 0;            // the weighting scheme given on entry (2 reads weights)
    int weightingScheme = 0;        // a reader that succeeds sets it to 2
    float autoDivergenceFootprint = 0;
    float scanStart = 0;            // degrees two-theta
    float scanStep = 0;
};

// A format reader fills the pattern arrays and the point count. It returns
// false after a failure it has reported (point count 0 then).
using PatternFormatReader = bool (*)(PatternRequest& request);

// Reads the project's measured pattern in the format formatCode (1..9) with
// its weights file (weightingScheme 2, formats that have one) and background
// file (backgroundFileSlot non-zero). Returns the point count, 0 on failure.
// On success weightingScheme is 1 when it was 1 on entry and 2 otherwise.
int ReadMeasuredPattern(int& weightingScheme, int formatCode, float autoDivergenceFootprint,
                        float& scanStart, float& scanStep);

// ---- services of the format readers ----

// Opens name with the status "old"; on failure shows the box "Error" with
// openError, keeps the path tried and why it failed for the log of the
// failed run (RunFailure) and returns false.
bool OpenPatternFile(const std::string& name, int& slot, std::string_view openError);

// Reads at most maxLength characters of the next line of the pattern file on
// slot, as ReadSlotLinePart does, with the line ends instruments and
// programs write: LF or CR LF, and CR alone in a file whose first line ends
// so. A DOS end-of-file byte (Ctrl-Z) ends the file: the text before it on
// its line is that line's last.
LinePart ReadPatternLinePart(int slot, std::string& line, size_t maxLength);

// The next line of the file on slot (ReadPatternLinePart), cut to
// PATTERN_LINE_LENGTH characters; false at the end of the file.
bool ReadPatternLine(int slot, std::string& line);
// The number (from 1) of the line ReadPatternLine gave last from slot since
// OpenPatternFile opened it.
int PatternLineNumber(int slot);

// The correction factor of a scan measured with an automatic divergence slit
// at twoTheta (degrees), single precision as the instruments compute it.
float AutoDivergenceFactor(float twoTheta);

// Corrects points 1..pointCount of a scan with start and step: the count
// becomes f x count; with correctWeights the variance becomes f x (new count)
// x f, with correctBackground the background f x background. Points at or
// below MIN_DIVERGENCE_TWO_THETA are left alone and counted in a listing line.
void ApplyAutoDivergence(float start, float step, bool correctWeights, bool correctBackground);

// Compares the scan description of a weights or background file with the
// pattern's, value by value and exactly. On a difference writes mismatchLine
// to the listing, sets the point count to 0 and returns false.
bool ScanIntervalsMatch(std::span<const float> pattern, std::span<const float> other,
                        std::string_view mismatchLine);

}  // namespace korvane::engine
