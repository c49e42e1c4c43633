// The gdf pattern format (FRMT 1, also taken without a readable FRMT): a free
// header closed by a line holding "<endc>" (searched from line 10 on), the scan
// start, end and step on lines of their own, three more lines, then one
// integer count per line. Weights and background files have the same layout.
#pragma once
#include <string_view>

#include "engine/formats/pattern_reader.hpp"

namespace korvane::engine {

constexpr std::string_view kGdfMarker = "<endc>";
constexpr int GDF_FREE_LINES = 9;   // header lines read before the marker search

// The FRMT 1 reader of ReadMeasuredPattern: the pattern file, the weights file
// (weighting scheme 2 on entry) and the background file (backgroundFileSlot
// non-zero), each of the gdf layout. The counts end at the first line that is
// not an integer in columns 1-8 or at MAX_LINE_POINTS; blank lines count 0
// only when a count follows them. A file whose header cannot be read writes
// " Error reading gdf ... file k" (k = 1..6, the failed header step).
bool ReadGdfPattern(PatternRequest& request);

}  // namespace korvane::engine
