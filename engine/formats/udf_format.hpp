// The udf pattern format (FRMT 3): keyword header lines closed by a line
// beginning "RawScan", then the counts eight to a line in fields of nine
// columns. The background file has the same layout and the same scan.
#pragma once
#include <string_view>

#include "engine/formats/pattern_reader.hpp"

namespace korvane::engine {

constexpr int UDF_COUNTS_PER_LINE = 8;
constexpr int UDF_COUNT_WIDTH = 9;

// The FRMT 3 reader of ReadMeasuredPattern. The header gives the scan range,
// the step and the file's automatic-divergence value; a header without range
// or step writes kScanValuesMissing and reads no points. The counts end at a
// line that cannot be read, the end of the file or MAX_POINTS; the last line
// gives only the counts it holds. No weights file.
bool ReadUdfPattern(PatternRequest& request);

}  // namespace korvane::engine
