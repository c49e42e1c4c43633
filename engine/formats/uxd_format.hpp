// The uxd pattern format (FRMT 7): keyword header lines giving the scan step
// ("_newstep= ") and start ("_START="), closed by a line beginning
// "_2THETACOUNTS", then two-theta and count on each line. Background and
// weights files carry one extra first line and must describe the same scan.
#pragma once
#include "engine/formats/pattern_reader.hpp"

namespace korvane::engine {

// The FRMT 7 reader of ReadMeasuredPattern; the only format that reads the
// background file before the weights file. A header without its step or
// start writes kScanValuesMissing and reads no points. The data end at the
// end of the file, a blank line, a line without a number or that cannot be
// read, or MAX_POINTS.
bool ReadUxdPattern(PatternRequest& request);

}  // namespace korvane::engine
