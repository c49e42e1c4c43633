// The two-theta calibration records of the engine input step: ICLT chooses
// none, a polynomial in the point number (POLY, c1..c10) or a cubic spline
// (SPLC, at most 50 knots); the records are checked and echoed to the listing.
#pragma once

namespace korvane::engine {

// Fills the calibration values of inputStepValues(); false after writing the
// failure line to the listing.
bool ReadCalibrationRecords();

}  // namespace korvane::engine
