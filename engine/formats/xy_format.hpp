// The xy and txt pattern formats (FRMT 2 and 5, one reader: two-theta and
// count on each line) and epf (FRMT 9: two-theta, count and its standard
// deviation). They are the formats that write the two-theta of every point.
#pragma once
#include <string_view>

#include "engine/formats/pattern_reader.hpp"

namespace korvane::engine {

constexpr std::string_view kXyEndMarker = "ceo";           // ends an xy pattern
constexpr std::string_view kXyScanHeading = "     Angle";  // starts an xy scan afresh

// The FRMT 2 and 5 reader of ReadMeasuredPattern. A line is a point when it
// begins with two numbers, two-theta and count (a unit may be attached, as in
// "200cps"); whatever follows them is a comment. A line that does not begin
// with a number is passed over wherever it stands; a line of one number is
// passed over before the first point and after the last (named in the log)
// and refuses the file among the points. The weights file (weighting scheme
// 2 on entry) and the background file replace the two-theta with their own;
// after their first point they end at a blank line or a line that cannot be
// read. The scan start and step come from the first and last angles; a
// one-point scan is refused with kSinglePointScan.
bool ReadXyPattern(PatternRequest& request);

// The FRMT 9 reader: the points are read as in xy, with a third number, when
// there is one, as the standard deviation (a point of two numbers has 0); the
// weight is its square. After the first point a blank line or a line that
// cannot be read ends the data.
bool ReadEpfPattern(PatternRequest& request);

}  // namespace korvane::engine
