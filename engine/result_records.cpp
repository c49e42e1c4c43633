// RVAL, CIF1, CIF2 and CRYS records and the crystallinity integrals.
#include "engine/result_records.hpp"

#include <algorithm>
#include <cmath>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/record_lines.hpp"
#include "engine/engine_state.hpp"

namespace korvane::engine {
namespace {

// Two-theta in degrees divided by this gives theta in radians (2 × 180/π).
constexpr float TWO_THETA_TO_THETA_RADIANS = 114.59156f;   // divisor

// Notes any value too wide for its field, then writes the record only when the parameter file slot
// is set and open; otherwise the record is not written.
void AppendRecord(const fixed::RecordText& record) {
    NoteUnwritableValue(record);
    const int slot = engineFiles().parameterFileSlot;
    if (slot > 0 && IsSlotOpen(slot))
        WriteSlotLine(slot, record.line);
}

// Job types 3 and 4 count as pattern calculations: no shifts are reported, and observed points of
// 0 take the calculated pattern.
bool IsCalculation() { return engineJob().jobType == 3 || engineJob().jobType == 4; }

// 1/d in inverse angstrom at two-theta (degrees).
float ScatteringVector(float twoTheta) {
    // Uses the first wavelength: 2θ = 30° with 1.5406 A gives 2 × sin 15° / 1.5406 ≈ 0.336.
    return 2.f * std::sin(twoTheta / TWO_THETA_TO_THETA_RADIANS) / instrumentSettings().wavelength[0];
}

}  // namespace

float ComputeRestraintR() {
    const RefinementStatistics& st = refinementStatistics();
    // 0 when there are no restraint pairs, or when every calculated distance meets its target.
    if (st.restraintSumAbsDifference == 0.f || st.restraintSumTarget == 0.f)
        return 0.f;
    // Targets 2.0 and 2.0 with differences of 0.02 and 0.04 give 100 × 0.06 / 4 = 1.5.
    return 100.f * st.restraintSumAbsDifference / st.restraintSumTarget;
}

fixed::RecordText FormatRvalRecord(int reflectionsTaken, float braggR, float restraintR) {
    const RefinementStatistics& st = refinementStatistics();
    return FormatRecord(fixed::Decimals::LeadingBlank, result_layouts::RVAL, engineJob().refinedCount,
                             patternArrays().pointCount, reflectionsTaken, st.rp, st.rwp, st.chi2,
                             braggR, restraintR, restraintTable().restraintCount);
}

void WriteRvalRecord(int reflectionsTaken, float braggR) {
    // Takes the restraint R from the sums of the latest AddRestraintEquations.
    AppendRecord(FormatRvalRecord(reflectionsTaken, braggR, ComputeRestraintR()));
}

void WriteCifRecords(const OutputFrame& frame) {
    const RefinementStatistics& st = refinementStatistics();
    const InstrumentSettings& s = instrumentSettings();
    const PatternArrays& points = patternArrays();
    // No cycle of a pattern calculation computes shifts.
    const float maxShift = IsCalculation() ? 0.f : st.maxShiftOverEsd;
    const float averageShift = IsCalculation() ? 0.f : st.averageShiftOverEsd;
    AppendRecord(FormatRecord(fixed::Decimals::LeadingBlank, result_layouts::CIF1, maxShift, averageShift,
                                   s.absorptionFactorMin, s.absorptionFactorMax));
    AppendRecord(FormatRecord(fixed::Decimals::LeadingBlank, result_layouts::CIF2, points.dataStart, points.dataEnd,
                                   points.dataStep, s.rangeStart - frame.angleCorrection,
                                   s.rangeEnd - frame.angleCorrection, s.rangeStep));
}

Crystallinity ComputeCrystallinity(const OutputFrame& frame) {
    InstrumentSettings& s = instrumentSettings();
    PatternArrays& points = patternArrays();
    const EngineJob& job = engineJob();
    const int phases = std::clamp(job.phaseCount, 1, MAX_PHASES);
    // The last excluded region is not tested; only the regions before it set points to 0.
    const int innerRegions = std::clamp(job.excludedRegionCount, 1, EXCLUDED_REGION_ROOM) - 1;
    const float zeroPoint = globalParameters().globalValue[GLOBAL_ZERO_POINT];
    const float lower = s.crystallinityLimits[0], upper = s.crystallinityLimits[1];
    const int pointCount = std::min(points.pointCount, MAX_POINTS);

    float at = 0.f, ab = 0.f, so = 0.f, sb = 0.f;
    const float start = s.rangeStart - frame.angleCorrection;
    // Q of the point one step before the range start, so the first point also gets the dQ of one
    // step.
    float previousQ = ScatteringVector(start - s.rangeStep);
    for (int i = 0; i < pointCount; ++i) {
        const float twoTheta = start + s.rangeStep * static_cast<float>(i);
        const float q = ScatteringVector(twoTheta);
        float& yObs = points.yObs[i];
        float& background = points.backgroundCalc[i];
        // In a calculation, an observed point of 0 is overwritten in the pattern arrays themselves
        // by the background plus every phase's intensity.
        if (IsCalculation() && yObs == 0.f) {
            float yCalc = background;
            for (int p = 0; p < phases; ++p) yCalc += points.phaseIntensity[i][p];
            yObs = yCalc;
        }
        // dQ is updated before the limit test, so the first point inside the limits still gets the
        // dQ of a single step.
        const float dq = q - previousQ;
        previousQ = q;
        if (twoTheta < lower || twoTheta > upper)
            continue;
        for (int r = 0; r < innerRegions; ++r) {
            // Each region is widened by half a step on each side and moved by the zero point; its
            // points are set to 0 in the pattern arrays, observed and background alike.
            if (s.excludedFrom[r] - s.rangeStep / 2.f - zeroPoint < twoTheta &&
                twoTheta < s.excludedTo[r] + s.rangeStep / 2.f - zeroPoint) {
                yObs = 0.f;
                background = 0.f;
            }
        }
        // Sums of y Q² dQ approximate the integrals At and Ab.
        at += dq * yObs * q * q;
        ab += dq * background * q * q;
        so += yObs;
        sb += background;
    }
    Crystallinity c;
    c.integralObserved = at;
    c.integralBackground = ab;
    // At = 1000 and Ab = 400 give 60; an empty integral gives 0.
    c.fromIntegral = at > 0.f ? 100.f * (at - ab) / at : 0.f;
    c.fromSums = so > 0.f ? 100.f * (so - sb) / so : 0.f;
    s.crystallinityLimits[2] = c.fromIntegral;
    s.crystallinityLimits[3] = c.fromSums;
    return c;
}

void WriteCrystallinity(const OutputFrame& frame) {
    const auto& limits = instrumentSettings().crystallinityLimits;
    // The negated test also returns when a limit is NaN.
    if (!(limits[0] > 0.f && limits[1] > 0.f))
        return;
    const Crystallinity c = ComputeCrystallinity(frame);
    WriteListingLine(" Crystallinity           Interval");
    WriteListingLine("");
    WriteListingLine(fixed::formatLine("(F14.2,4F8.2)", c.fromIntegral, limits[0], limits[1],
                                       c.integralObserved - c.integralBackground, c.integralObserved));
    WriteListingLine(fixed::formatLine("(F14.2,2F8.2)", c.fromSums, limits[0], limits[1]));
    AppendRecord(FormatRecord(fixed::Decimals::LeadingBlank, result_layouts::CRYS, limits[0], limits[1],
                                     c.fromIntegral, c.fromSums));
}

}  // namespace korvane::engine
