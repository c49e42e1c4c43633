// The dat pattern format (FRMT 6, the "standard data file"): a first line
// with the scan start and step, then the counts ten to a line in fields of
// eight columns. Weights and background files have the same layout; their
// first line is not used.
#pragma once
#include "engine/formats/pattern_reader.hpp"

namespace korvane::engine {

constexpr int DAT_COUNTS_PER_LINE = 10;
constexpr int DAT_COUNT_WIDTH = 8;
constexpr int DAT_SCAN_COLUMNS = 30;   // start and step stand in columns 1-30

// The FRMT 6 reader of ReadMeasuredPattern: the pattern file, the weights
// file (weighting scheme 2 on entry) and the background file. A first line
// without both start and step writes " Error reading standard data file 3".
// The last count line gives only the counts it holds. A first line whose
// third number is an angle above the start (at most 180) gives the scan's
// end: counts that run more than ten steps past it are refused, naming both.
bool ReadDatPattern(PatternRequest& request);

}  // namespace korvane::engine
