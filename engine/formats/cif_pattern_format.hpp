// The powder CIF pattern format (FRMT 8): the two-theta range items give the
// scan, the item "  _pd_meas_intensity_total" (two leading blanks) is followed
// by one count per line. The background file is a file of the same kind.
#pragma once
#include <string_view>

#include "engine/formats/pattern_reader.hpp"

namespace korvane::engine {

constexpr std::string_view kCifRangeMin = "_pd_meas_2theta_range_min";
constexpr std::string_view kCifRangeMax = "_pd_meas_2theta_range_max";
constexpr std::string_view kCifRangeInc = "_pd_meas_2theta_range_inc";
constexpr std::string_view kCifIntensities = "  _pd_meas_intensity_total";

// The FRMT 8 reader of ReadMeasuredPattern. The counts end at the end of the
// file, a line beginning "_" or "#", a text line or MAX_LINE_POINTS; a blank
// line inside them is a zero point, blank lines at their end are no points.
// Where the intensity item stands in a loop of several items (an angle
// beside it), the count is read from its column of each line; a line that
// begins with a number and cannot be read so, or that holds more than one
// number where the count stands alone, refuses the file naming the line. A pattern without range minimum or increment
// writes kScanValuesMissing and reads no points. No weights file.
bool ReadCifPattern(PatternRequest& request);

}  // namespace korvane::engine
