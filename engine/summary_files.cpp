// Fourier reflection lines, point ticks and the pattern summary file.
#include "engine/summary_files.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/run_files.hpp"
#include "engine/reflections.hpp"

namespace korvane::engine {
namespace {

// Observed intensity at or below which |Fobs| counts as 0, so that reflection's esd term is 0.
constexpr float MIN_OBSERVED_FOR_FOBS = 0.001f;
// Two-theta in degrees divided by this gives theta in radians; for example 90 / 114.59156 =
// 0.7854, which is 45 degrees.
constexpr float TWO_THETA_TO_THETA_RADIANS = 114.59156f;   // divisor

constexpr const char* OBSERVED_TOO_HIGH = "Observed intensty too high for output";
constexpr const char* CALCULATED_TOO_HIGH = "Calculated intensty too high for output";
constexpr const char* SUMMARY_TOO_HIGH = "Calculated or observed intensty too high for output file";
constexpr const char* ERROR_OPENING_SUMMARY = " Error opening pattern summary file";

// A message that goes to the listing with a leading blank and to the log.
void ReportCap(const char* text) {
    WriteListingLine(std::string(" ") + text);
    WriteLogLine(text);
}

// Values below the limit pass unchanged; a value at or above it is reported once for each call and
// replaced by the limit itself.
float CapFourierIntensity(float value, const char* message) {
    if (value < MAX_FOURIER_INTENSITY)
        return value;
    ReportCap(message);
    return MAX_FOURIER_INTENSITY;
}

// Returns 10 to the power exponent, and 1 for an exponent of 0 or less.
int PowerOfTen(int exponent) {
    int m = 1;
    for (int e = 0; e < exponent; ++e) m *= 10;
    return m;
}

// (F7.3, columns x F12.1, marks x I2)
std::string SummaryLayout(int realColumns, int marks) {
    // For example, SummaryLayout(5, 2) gives "(F7.3,5F12.1,2I2)". The F7.3 field takes the
    // two-theta value and the F12.1 fields take the remaining reals.
    return "(F7.3," + std::to_string(realColumns) + "F12.1," + std::to_string(marks) + "I2)";
}

}  // namespace

// r is the 0-based index into the reflection arrays. The line holds Fobs^2, the esd term,
// sin(theta)/lambda, Fcalc^2, the phase angle, the capped intensity factor and the position, and a
// negative observed intensity counts as 0.
FourierLine MakeFourierLine(int r, int phase, const ReflectionIntensity& intensity) {
    const ReflectionList& list = reflectionList();
    const auto& data = list.reflectionData[r];
    const UnpackedReflection hkl = UnpackReflectionCode(list.reflectionCode[r]);
    const float c3 = data[REFLECTION_INTENSITY];
    const float pos = data[REFLECTION_POSITION];
    const float observed = std::max(intensity.observed, 0.f);

    FourierLine line;
    line.integers = {hkl.h, hkl.k, hkl.l, phase};
    // A reflection without intensity factor has no structure factors to give.
    float fObsSquared = 0.f, fCalcSquared = 0.f, esdTerm = 0.f;
    if (c3 != 0.f) {
        fObsSquared = observed / c3;
        fCalcSquared = intensity.calculated / c3;
        const float fObs = observed > MIN_OBSERVED_FOR_FOBS ? std::sqrt(observed / c3) : 0.f;
        // The esd term is 2 |Fobs| times the square root of sigma / c3.
        esdTerm = 2.f * fObs * std::sqrt(intensity.sigma / c3);
    }
    line.reals[0] = CapFourierIntensity(fObsSquared, OBSERVED_TOO_HIGH);
    line.reals[1] = esdTerm;
    // Uses the first wavelength for every reflection.
    line.reals[2] = std::sin(pos / TWO_THETA_TO_THETA_RADIANS) / instrumentSettings().wavelength[0];
    line.reals[3] = CapFourierIntensity(fCalcSquared, CALCULATED_TOO_HIGH);
    line.reals[4] = list.reflectionPhaseAngle[r];
    line.reals[5] = std::min(c3, MAX_FOURIER_INTENSITY_FACTOR);
    line.reals[6] = pos;
    return line;
}

// With no previous line the end line is default-built; otherwise it copies the last line and
// overwrites its first integer with the end marker.
FourierLine MakeFourierEndLine(const FourierLine* last) {
    FourierLine end;
    if (last)
        end = *last;
    end.integers[0] = END_OF_FOURIER_FILE;
    return end;
}

void MarkReflectionPoint(OutputFrame& frame, int phase, float pos) {
    const InstrumentSettings& s = instrumentSettings();
    if (s.rangeStep <= 0.f)
        return;
    // Gives the 1-based nearest point. For example, with start 10, step 0.02, pos 10.05 and
    // correction 0, 2.5 rounds to 3, giving point 4 and tickCodes[3].
    const long point = std::lround((pos - s.rangeStart + frame.angleCorrection) / s.rangeStep) + 1;
    if (point < 1 || point > static_cast<long>(frame.tickCodes.size()))
        return;
    int& tick = frame.tickCodes[point - 1];
    const int m = PowerOfTen(phase - 1);
    // Each phase owns decimal digit phase-1. The digit is added only when the code is below m, so
    // any mark already at that digit or higher leaves the code unchanged.
    if (tick / m == 0)
        tick += m;
}

// For example, code 101 with 3 phases splits into marks 1, 0, 1. The last phase takes everything
// above the lower digits.
std::vector<int> SplitTickCode(int tickCode, int phaseCount) {
    if (phaseCount <= 1)
        return {tickCode};
    std::vector<int> marks(phaseCount);
    for (int q = 1; q < phaseCount; ++q)
        marks[q - 1] = (tickCode % PowerOfTen(q)) / PowerOfTen(q - 1);
    marks[phaseCount - 1] = tickCode / PowerOfTen(phaseCount - 1);
    return marks;
}

void WritePatternSummary(const OutputFrame& frame, int& error) {
    // error becomes 1 if opening the file fails or if placing the written file fails.
    error = 0;
    EngineFiles& files = engineFiles();
    if (OpenFileOnFreeUnit(files.summaryFileSlot, files.summaryFileName, "unknown") != 1) {
        files.summaryFileSlot = 0;
        WriteFailureLine(ERROR_OPENING_SUMMARY);
        error = 1;
        return;
    }
    SlotGuard summary(files.summaryFileSlot);

    const EngineJob& job = engineJob();
    const InstrumentSettings& s = instrumentSettings();
    PatternArrays& points = patternArrays();
    const int phases = std::clamp(job.phaseCount, 1, MAX_PHASES);
    const bool variance = job.weightingScheme == 2;
    const bool calculation = job.jobType == 3 || job.jobType == 4;
    // All excluded regions but the last, which ends the reported pattern.
    const int innerRegions = std::clamp(job.excludedRegionCount, 1, EXCLUDED_REGION_ROOM) - 1;
    const int pointCount = std::min<int>(points.pointCount, frame.tickCodes.size());
    const std::string layout =
        SummaryLayout(3 + (phases > 1 ? phases : 0) + (variance ? 1 : 0), phases);

    std::vector<double> reals;
    for (int i = 0; i < pointCount; ++i) {
        // yObs is a reference into the shared pattern arrays, so the substitutions below change
        // the stored observations.
        float& yObs = points.yObs[i];
        const float background = points.backgroundCalc[i];
        float yCalc = background;
        for (int p = 0; p < phases; ++p) yCalc += points.phaseIntensity[i][p];
        if (calculation && yObs == 0.f)
            yObs = yCalc;
        const float twoTheta = s.rangeStart + s.rangeStep * static_cast<float>(i) - frame.angleCorrection;
        for (int q = 0; q < innerRegions; ++q) {
            // Each region is widened by half a step on both sides and tested with strict
            // inequalities.
            const float from = s.excludedFrom[q] - s.rangeStep / 2.f - frame.angleCorrection;
            const float to = s.excludedTo[q] + s.rangeStep / 2.f - frame.angleCorrection;
            if (from < twoTheta && twoTheta < to) {
                yCalc = 0.f;
                yObs = 0.f;
            }
        }
        if (yCalc >= MAX_SUMMARY_INTENSITY || yObs >= MAX_SUMMARY_INTENSITY) {
            ReportCap(SUMMARY_TOO_HIGH);
            // yCalc is capped when it reaches the limit, but yObs only when it exceeds it.
            if (yCalc >= MAX_SUMMARY_INTENSITY)
                yCalc = SUMMARY_INTENSITY_CAP;
            if (yObs > MAX_SUMMARY_INTENSITY)
                yObs = SUMMARY_INTENSITY_CAP;
        }
        reals.assign({twoTheta, yObs, yCalc, background});
        if (phases > 1)
            for (int p = 0; p < phases; ++p) reals.push_back(points.phaseIntensity[i][p]);
        // The weight is floored before inversion, so this column never divides by a weight below
        // MIN_SUMMARY_WEIGHT.
        if (variance)
            reals.push_back(1.f / std::max(points.weight[i], MIN_SUMMARY_WEIGHT));
        WriteSlotLine(summary.slot(),
                      fixed::formatLine(layout, reals, SplitTickCode(frame.tickCodes[i], phases)));
    }
    // The slot number is read before the guard is released, because the placement call still needs
    // it.
    const int slot = summary.slot();
    summary.release();
    files.summaryFileSlot = 0;
    if (!PutRunOutputInPlace(slot, "PWSM")) error = 1;   // the previous summary stays, the log says why
}

}  // namespace korvane::engine
