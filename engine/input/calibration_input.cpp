/*
 * Reads the calibration records of an input step into the shared step values. An optional ICLT
 * record picks the kind: a negative kind reads SPLC spline knots, and a positive kind reads one
 * required and one optional POLY record of five coefficients each. Each reader writes what it read
 * to the listing and returns false when a record cannot be read or the values cannot be used.
 */
#include "engine/input/calibration_input.hpp"

#include "engine/input/engine_input.hpp"
#include "engine/input/record_layouts.hpp"

namespace korvane::engine {
namespace {

bool ReadSplineKnots(InputStepValues& v) {
    WriteListing("(/' CUBIC SPLINE CALIBRATION '/)");
    std::string text;
    while (FindRecord("SPLC", text)) {
        // The limit is checked before the record is read, so a further SPLC record fails instead
        // of writing past the knot array.
        if (v.knotCount == MAX_SPLINE_KNOTS) {
            WriteFailure("(A)", " Too many SPLC records (at most 50 knots)");
            return false;
        }
        SplineKnot& knot = v.splineKnots[v.knotCount];
        if (fixed::read(text, "(3E16.7)", knot.abscissa, knot.twoTheta, knot.secondDerivative) !=
            fixed::READ_OK) {
            WriteReadError("SPLC", text);
            return false;
        }
        ++v.knotCount;
    }
    for (int k = 0; k < v.knotCount; ++k) {
        const SplineKnot& knot = v.splineKnots[k];
        WriteListing("(10X,3E16.7)", knot.abscissa, knot.twoTheta, knot.secondDerivative);
    }
    // Zero or one SPLC record fails here, after any knots read have been listed.
    if (v.knotCount < 2) {
        WriteFailure("(A)", " Spline calibration needs at least two SPLC records");
        return false;
    }
    return true;
}

bool ReadPolynomial(InputStepValues& v) {
    WriteListing("(/' POLYNOMIAL CALIBRATION COEFFICIENTS'/)");
    auto& c = v.polynomialCoefficients;
    std::span<double> first(c.begin(), 5), second(c.begin() + 5, 5);
    if (!ReadRequiredRecord("POLY", reads::POLY, first)) return false;
    if (!ReadOptionalRecord("POLY", reads::POLY, second)) return false;
    v.coefficientCount = 0;
    // Scans down from the top, so the count ends at the last nonzero coefficient; for example 1,
    // 0, 3 followed by zeros gives 3, and the inner zero is kept.
    for (int k = MAX_POLYNOMIAL_COEFFICIENTS; k >= 1 && v.coefficientCount == 0; --k)
        if (c[k - 1] != 0) v.coefficientCount = k;
    if (v.coefficientCount == 0) {
        WriteFailure("(A)", "No polynomial coefficients found");
        return false;
    }
    WriteListing("(1X,5G12.6)", std::span<const double>(c.begin(), v.coefficientCount));
    return true;
}

}  // namespace

bool ReadCalibrationRecords() {
    InputStepValues& v = inputStepValues();
    // Reset so that a missing ICLT record leaves kind 0, and then no calibration records are read.
    v.calibrationKind = 0;
    if (!ReadOptionalRecord("ICLT", reads::ICLT, v.calibrationKind)) return false;
    if (v.calibrationKind < 0) return ReadSplineKnots(v);
    if (v.calibrationKind > 0) return ReadPolynomial(v);
    return true;
}

}  // namespace korvane::engine
