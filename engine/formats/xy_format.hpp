// The xy and txt pattern formats (FRMT 2 and 5, one reader: two-theta and
// count on each line) and epf (FRMT 9: two-theta, count and its standard
// deviation). They are the formats that write the two-theta of every point.
#pragma once
#include <string_view>

#include "engine/formats/pattern_reader.hpp"

namespace korvane::engine {

constexpr std::string_view kXyEndMarker = "ceo";           // ends an xy pattern
constexpr std::string_view kXyScanHeading = "     Angle";  // starts an xy scan afresh

// The FRMT 2 and 5 reader of ReadMeasuredPattern: every line is cleaned and
// read as two-theta and count; lines that hold no number are passed over.
// The weights file (weighting scheme 2 on entry) and the background file
// replace the two-theta with their own; after their first point they end at
// a blank line or a line that cannot be read. The scan
// start and step come from the first and last angles; a one-point scan is
// refused with kSinglePointScan.
bool ReadXyPattern(PatternRequest& request);

// The FRMT 9 reader: three numbers a line; the weight is the square of the
// third. Lines that hold no number, and headings before the first point, are
// passed over; after the first point a blank line or a line that cannot be
// read ends the data.
bool ReadEpfPattern(PatternRequest& request);

}  // namespace korvane::engine
