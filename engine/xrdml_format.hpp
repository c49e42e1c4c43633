// The xrdml pattern format (FRMT 4), read line by line without an XML parser:
// each line is classified by the element name after its first "<"; the scan
// start and end come from the positions given before the first omega
// positions element, the counts from the intensities line.
#pragma once
#include <string_view>

#include "engine/pattern_reader.hpp"

namespace korvane::engine {

constexpr int XRDML_LINE_LENGTH = 50000;   // longer lines are cut here

constexpr std::string_view kXrdmlNoIntensities = " No intensities line in the xrdml file";
constexpr std::string_view kXrdmlBadCount = " Error reading xrdml intensities";

// The FRMT 4 reader of ReadMeasuredPattern. The counts of the first
// intensities line are split on white space. A file without start or end
// position, or with one count, writes kScanValuesMissing or kSinglePointScan
// and reads no points; the step is (end - start) / (n - 1). The background
// file must describe the same scan. No weights file.
bool ReadXrdmlPattern(PatternRequest& request);

}  // namespace korvane::engine
