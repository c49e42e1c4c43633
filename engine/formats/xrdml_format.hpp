// The xrdml pattern format (FRMT 4), read line by line without an XML parser:
// each line is classified by the element name after its first "<"; the scan
// start and end come from the positions given before the first omega
// positions element, the counts from the intensities line.
#pragma once
#include <string_view>

#include "engine/formats/pattern_reader.hpp"

namespace korvane::engine {

// Lines are read in pieces of this many characters; an intensities line of
// any length is read on as a stream of counts, other lines are cut.
constexpr int XRDML_LINE_LENGTH = 50000;

constexpr std::string_view kXrdmlNoIntensities = " No intensities line in the xrdml file";
constexpr std::string_view kXrdmlBadCount = " Error reading xrdml intensities";

// The FRMT 4 reader of ReadMeasuredPattern. The counts of the first
// intensities line are split on white space. A file without start or end
// position, or with one count, writes kScanValuesMissing or kSinglePointScan
// and reads no points; the step is (end - start) / (n - 1) with n the number
// of counts in the file, of which the first MAX_POINTS are kept (a listing
// line counts the rest). The background file must describe the same scan.
// No weights file.
bool ReadXrdmlPattern(PatternRequest& request);

}  // namespace korvane::engine
