// Final output: reported end, correlations, reflection tables and Bragg R.
#include "engine/final_output.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_fields.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/run_files.hpp"
#include "engine/parameter_names.hpp"
#include "engine/peak_width.hpp"
#include "engine/reflections.hpp"
#include "engine/result_records.hpp"
#include "engine/summary_files.hpp"

namespace korvane::engine {
namespace {

// Writes everything that follows the last refinement cycle. It fixes the reported end of the
// pattern and its point count, builds one OutputFrame holding the angle correction, the listing
// mode and the tick codes, and lists the large correlations. It then walks each phase's
// reflections to write a listing table, Fourier-file lines and tick marks, and a Bragg R. The
// frame is made once in WriteFinalOutput and passed to each later step, so StartFinalOutput must
// run before the reflection pass and the summaries. A failure on the Fourier file stops the output
// before the CIF, summary and crystallinity records.
constexpr float MIN_PROFILE_SUM = 1e-5f;
// A profile sum near zero becomes this large value, so Iobs and sigma come out tiny instead of
// dividing by almost nothing.
constexpr float EMPTY_PROFILE_SUM = 1e6f;
constexpr float MAX_BRAGG_R = 999.99f;
constexpr float DEGREES_TO_HALF_RADIANS = 0.00872665f;   // theta in radians from two-theta
constexpr float DEGREES_TO_RADIANS = 0.0174533f;
// pos / 114.59156 turns a two-theta in degrees into theta in radians: 30 degrees gives 0.2618,
// which is 15 degrees.
constexpr float TWO_THETA_TO_THETA_RADIANS = 114.59156f;   // divisor

constexpr const char* ERROR_OPENING_FOURIER = " Error opening Fourier file";
constexpr const char* VOIGT_COLUMNS =
    "   NO      H   K   L       HW   POSN"
    "     ICALC      COBS     DIFF     ESD";
constexpr const char* OTHER_COLUMNS =
    "   NO   H   K   L       HW   SHAPE"
    "   POSN     ICALC      COBS"
    "     DIFF    ESD";
constexpr int TITLE_LENGTH = 72;   // phase titles are texts of 72, 70 of them printed

// A text field of width characters, as the A layouts take it from the left.
std::string PadRight(std::string text, int width) {
    // resize both cuts a longer text and pads a shorter one with spaces, so a title always fills
    // exactly width characters.
    text.resize(static_cast<size_t>(width), ' ');
    return text;
}

// The two table layouts: Voigt profiles (3 and 5) print the recomputed Voigt
// width, the others width and mixing parameter.
bool PrintsVoigtWidth(int profileFunction) { return profileFunction == 3 || profileFunction == 5; }

void WriteTableHeading(int phase) {
    const bool voigt = PrintsVoigtWidth(engineJob().profileFunction);
    WriteListingLine("");
    WriteListingLine(fixed::formatLine("(' PHASE ',I2,': ',A70)", phase,
                                       PadRight(phaseStructure().phaseTitle[phase - 1], TITLE_LENGTH)));
    WriteListingLine("");
    WriteListingLine(voigt ? VOIGT_COLUMNS : OTHER_COLUMNS);
    WriteListingLine("");
}

void WriteTableLine(int n, int r, int phase, const UnpackedReflection& hkl,
                    const ReflectionIntensity& in) {
    const auto& data = reflectionList().reflectionData[r];
    // Reflections of the second wavelength get an asterisk right after L.
    const char* mark = hkl.wavelength == 2 ? "*" : " ";
    const float pos = data[REFLECTION_POSITION];
    const float diff = in.observed - in.calculated;
    if (PrintsVoigtWidth(engineJob().profileFunction)) {
        int clamped = 0;
        // For pos 60 degrees, theta is 30 degrees and tanTheta is 0.577.
        const float tanTheta = std::tan(pos / TWO_THETA_TO_THETA_RADIANS);
        const float width = ComputeVoigtFwhm(phase, tanTheta, hkl.h, hkl.k, hkl.l, clamped);
        WriteListingLine(fixed::formatLine("(I5,3X,3I4,A1,2F8.3,2F10.0,F9.0,F8.1)", n, hkl.h, hkl.k,
                                           hkl.l, mark, width, pos, in.calculated, in.observed,
                                           diff, in.sigma));
    } else {
        WriteListingLine(fixed::formatLine("(I5,3I4,A1,3F8.3,2F10.0,F9.0,F7.0)", n, hkl.h, hkl.k,
                                           hkl.l, mark, data[REFLECTION_WIDTH],
                                           data[REFLECTION_MIXING], pos, in.calculated,
                                           in.observed, diff, in.sigma));
    }
}

// Step 4.3: the corrected position lies strictly inside an excluded region.
bool IsExcludedReflection(int r, int phase, const UnpackedReflection& hkl, float corr) {
    const InstrumentSettings& s = instrumentSettings();
    const float pos = reflectionList().reflectionData[r][REFLECTION_POSITION];
    // The position as observed: the calculated position plus the frame's zero, displacement and
    // transparency correction.
    float x = pos + corr;
    const float fault = phaseStructure().phaseValue[phase - 1][PHASE_FAULT_PROBABILITY];
    if (fault > 0.f) {
        // The shift this phase's fault probability gives the reflection.
        float shifted = pos, shiftPerFault = 0.f;
        // ComputeStackingFaultShift moves shifted in place; only its difference from pos is added,
        // so corr is not applied twice.
        ComputeStackingFaultShift(shifted, shiftPerFault, hkl.h, hkl.k, hkl.l, fault);
        x += shifted - pos;
    }
    // The count is capped at the arrays' room, so a larger excludedRegionCount never reads past
    // excludedFrom or excludedTo.
    const int regions = std::min(engineJob().excludedRegionCount, EXCLUDED_REGION_ROOM);
    // The bounds are strict: a position exactly on a region's edge is kept.
    for (int q = 0; q < regions; ++q)
        if (s.excludedFrom[q] < x && x < s.excludedTo[q])
            return true;
    return false;
}

int TotalReflectionCount() {
    int total = 0;
    for (int count : reflectionList().phaseReflectionCount) total += count;
    // Capped at MAX_REFLECTIONS so the scans of reflectionData stay inside the list.
    return std::min(total, MAX_REFLECTIONS);
}

// Step 4 for one phase: its table, its Fourier lines and ticks, its Bragg R
// and its RVAL record.
void WritePhaseReflections(int phase, int fourierSlot, OutputFrame& frame,
                           std::optional<FourierLine>& lastFourierLine) {
    const InstrumentSettings& s = instrumentSettings();
    const ReflectionList& list = reflectionList();
    int n = 0;
    float sumObserved = 0.f, sumAbsDifference = 0.f;
    const int total = TotalReflectionCount();
    // Each phase scans the whole list and keeps only its own reflections inside the range; n
    // counts them per phase from 1.
    for (int r = 0; r < total; ++r) {
        const float pos = list.reflectionData[r][REFLECTION_POSITION];
        const UnpackedReflection hkl = UnpackReflectionCode(list.reflectionCode[r]);
        if (pos > s.rangeEnd || pos < s.rangeStart || hkl.phase != phase)
            continue;
        // The intensity is computed before the exclusion test, so a near-zero profile sum is
        // replaced even for a reflection that is then skipped.
        const ReflectionIntensity in = ComputeReflectionIntensity(r, phase);
        if (IsExcludedReflection(r, phase, hkl, frame.angleCorrection))
            continue;
        ++n;
        sumObserved += in.observed;
        sumAbsDifference += std::fabs(in.observed - in.calculated);
        // With listStep 3, headings come at n = 1, 151, 301 (50 times 3) and lines at n = 1, 4, 7.
        if (n <= frame.listMaximum) {
            if ((n - 1) % (HEADING_INTERVAL * frame.listStep) == 0)
                WriteTableHeading(phase);
            if ((n - 1) % frame.listStep == 0)
                WriteTableLine(n, r, phase, hkl, in);
        }
        // Only first-wavelength reflections go to the Fourier file and the ticks. lastFourierLine
        // keeps the last one across phases for the end line.
        if (hkl.wavelength == 1) {
            lastFourierLine = MakeFourierLine(r, phase, in);
            WriteReflectionLine(fourierSlot, lastFourierLine->integers, lastFourierLine->reals);
            MarkReflectionPoint(frame, phase, pos);
        }
    }
    // The sums cover every counted reflection, whether listed or not, including second-wavelength
    // ones.
    const float braggR = ComputeBraggR(sumObserved, sumAbsDifference);
    WriteListingLine("");
    WriteListingLine(fixed::formatLine("(' DERIVED BRAGG R-FACTOR =',F7.2)", braggR));
    WriteLogLine(fixed::formatLine("(' BRAGG R-FACTOR =',F7.2)", braggR));
    WriteRvalRecord(n, braggR);
}

}  // namespace

// With a last excluded region starting at 120.0 and a step of 0.02, the reported end is 119.98.
float ReportedRangeEnd() {
    const InstrumentSettings& s = instrumentSettings();
    const int regions = std::min(engineJob().excludedRegionCount, EXCLUDED_REGION_ROOM);
    // The last excluded region marks the upper end of the reported pattern;
    // without one the pattern is reported to the end of the range.
    return regions > 0 ? s.excludedFrom[regions - 1] - s.rangeStep : s.rangeEnd;
}

int ReportedPointCount() {
    const InstrumentSettings& s = instrumentSettings();
    // Clamped while still a float: a region far beyond the range (or a range
    // that is not a number) must not overflow the conversion to int.
    float count = 0;
    // A zero or negative step leaves the count at 0. With start 10, end 119.98 and step 0.02, the
    // count is 5499 + 1.5, which truncates to 5500 points: the 1 counts both ends and the 0.5
    // rounds.
    if (s.rangeStep > 0.f)
        count = (ReportedRangeEnd() - s.rangeStart) / s.rangeStep + 1.5f;
    if (std::isnan(count)) count = 0;
    return static_cast<int>(std::clamp(count, 0.f, static_cast<float>(MAX_POINTS)));
}

OutputFrame StartFinalOutput() {
    InstrumentSettings& s = instrumentSettings();
    PatternArrays& points = patternArrays();
    const EngineJob& job = engineJob();
    // This overwrites the shared rangeEnd, so the reflection pass and the summaries all test
    // against the reported end.
    s.rangeEnd = ReportedRangeEnd();
    points.pointCount = ReportedPointCount();

    OutputFrame frame;
    const GlobalParameters& g = globalParameters();
    // t is half the reported span. With start 10 and end 110, t is 50, and corr is zero +
    // 0.906·displacement + 0.766·transparency (cos 25 degrees, sin 50 degrees).
    const float t = (s.rangeEnd - s.rangeStart) * 0.5f;
    frame.angleCorrection = g.globalValue[GLOBAL_ZERO_POINT] +
                            g.globalValue[GLOBAL_DISPLACEMENT] * std::cos(t * DEGREES_TO_HALF_RADIANS) +
                            g.globalValue[GLOBAL_TRANSPARENCY] * std::sin(t * DEGREES_TO_RADIANS);
    // printControl 20 lists the first 20 reflections of each phase. -5 lists every fifth without
    // limit. 0 lists every reflection, since max(0, 1) is 1.
    if (job.printControl > 0) {
        frame.listStep = 1;
        frame.listMaximum = job.printControl;
    } else {
        frame.listStep = std::max(std::abs(job.printControl), 1);
        frame.listMaximum = UNLIMITED_LISTING;
    }
    // One zero code per reported point; MarkReflectionPoint fills them during the reflection pass.
    frame.tickCodes.assign(points.pointCount, 0);
    return frame;
}

ReflectionIntensity ComputeReflectionIntensity(int r, int phase) {
    ReflectionList& list = reflectionList();
    float& profileSum = list.reflectionProfileSum[r];
    // The replacement is written back into the list, so later readers of the profile sum see 1e6.
    if (std::fabs(profileSum) < MIN_PROFILE_SUM)
        profileSum = EMPTY_PROFILE_SUM;
    const float scale = phaseStructure().phaseValue[phase - 1][PHASE_SCALE];
    const float c3 = list.reflectionData[r][REFLECTION_INTENSITY];
    const float step = instrumentSettings().rangeStep;
    ReflectionIntensity in;
    // With F squared 100, c3 2, scale 0.5 and step 0.02, Icalc is 100·2·0.5/0.02 = 5000.
    in.calculated = list.reflectionFSquared[r] * c3 * scale / step;
    in.observed = list.reflectionObsSum[r] * c3 * scale / (step * profileSum);
    in.sigma = std::fabs(std::sqrt(list.reflectionVarSum[r]) * c3 * scale / (step * profileSum));
    return in;
}

void WriteCorrelationList() {
    const EngineJob& job = engineJob();
    // Only limits from 50 to 100 and job types 1 or 2 produce the listing.
    if (job.correlationLimit < 50 || job.correlationLimit > 100)
        return;
    if (job.jobType != 1 && job.jobType != 2)
        return;
    WriteListingLine("");
    WriteListingLine(fixed::formatLine("(' CORRELATIONS LARGER THAN',I3,' %')", job.correlationLimit));
    WriteListingLine("");
    const auto& m = normalEquations().normalMatrix;
    const int count = std::min(job.refinedCount, MAX_REFINED_PARAMETERS);
    // A matrix smaller than the parameter count leaves the heading with no lines under it.
    if (static_cast<int>(m.size()) < count)
        return;
    for (int i = 0; i < count - 1; ++i) {
        for (int j = i + 1; j < count; ++j) {
            const float p = m[i][i] * m[j][j];
            // A parameter without variance has no correlation to list.
            if (p == 0.f)
                continue;
            // The denominator takes the sign of p. With m[i][i] = 4, m[j][j] = 9 and m[i][j] = 3,
            // it is 6 and the percent is 50. Negative correlations fall below the limit and are
            // not listed.
            const float denominator = std::sqrt(std::fabs(p)) * (p < 0.f ? -1.f : 1.f);
            const int percent = static_cast<int>(m[i][j] * 100.f / denominator + 0.5f);
            if (percent < job.correlationLimit)
                continue;
            // Parameter labels are numbered from 1, hence i + 1 and j + 1.
            WriteListingLine(fixed::formatLine("(I5,' BETWEEN   ',A20,' AND      ',A20)", percent,
                                               PadRight(GetParameterLabel(i + 1), PARAMETER_LABEL_LENGTH),
                                               PadRight(GetParameterLabel(j + 1), PARAMETER_LABEL_LENGTH)));
        }
    }
}

float ComputeBraggR(float sumObserved, float sumAbsDifference) {
    // sumObserved 200 with sumAbsDifference 30 gives 15.00. A zero sumObserved with a difference
    // sum of 5 gives 100.00.
    if (sumObserved == 0.f)
        sumObserved = sumAbsDifference;
    if (sumObserved == 0.f)
        return 0.f;
    return std::min(100.f * sumAbsDifference / sumObserved, MAX_BRAGG_R);
}

void WriteFinalOutput(int& error) {
    error = 0;
    OutputFrame frame = StartFinalOutput();
    WriteCorrelationList();

    EngineFiles& files = engineFiles();
    // On failure nothing after the correlations is written and the slot is left at 0.
    if (OpenFileOnFreeUnit(files.fourierFileSlot, files.fourierFileName, "unknown") != 1) {
        files.fourierFileSlot = 0;
        WriteFailureLine(ERROR_OPENING_FOURIER);
        error = 1;
        return;
    }
    SlotGuard fourier(files.fourierFileSlot);
    std::optional<FourierLine> lastLine;
    const int phases = std::clamp(engineJob().phaseCount, 0, MAX_PHASES);
    for (int phase = 1; phase <= phases; ++phase)
        WritePhaseReflections(phase, fourier.slot(), frame, lastLine);
    // When no phase wrote a first-wavelength reflection, the end line is built from a null
    // pointer.
    const FourierLine end = MakeFourierEndLine(lastLine ? &*lastLine : nullptr);
    WriteReflectionLine(fourier.slot(), end.integers, end.reals);
    // The slot number is taken before the guard releases it, so PutRunOutputInPlace gets the slot
    // that held the Fourier file.
    const int slot = fourier.slot();
    fourier.release();
    files.fourierFileSlot = 0;
    if (!PutRunOutputInPlace(slot, "PWFO")) {   // the log says why; no further output is written
        error = 1;
        return;
    }

    WriteCifRecords(frame);
    WritePatternSummary(frame, error);
    // A failed summary also skips the crystallinity and the read-back.
    if (error != 0)
        return;
    WriteCrystallinity(frame);
    // A refinement's result replaces the parameter file: only when every
    // record of it reads back.
    if (engineJob().jobType <= 2) RecordsReadBack(error);
}

}  // namespace korvane::engine
