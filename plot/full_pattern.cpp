// Loading the pattern plot, in the order the files are read.
#include "plot/full_pattern.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/job_controls.hpp"
#include "app/base/messages.hpp"
#include "app/base/output_read.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "plot/pattern_arrays.hpp"
#include "plot/redraw.hpp"

namespace korvane {
namespace {

constexpr const char* ERROR_OPENING_PARFILE = " Error opening parfile ";
constexpr const char* ERROR_OPENING = "Error opening ";
constexpr const char* ERROR_READING_SUMFILE = " Error reading sumfile";
constexpr const char* JOBT_LAYOUT = "(8i5)";
constexpr const char* RVAL_LAYOUT = "(i4,i6,i5,5f10.0)";
constexpr const char* SUMMARY_LAYOUT = "(f7.0,3f12.0)";
constexpr const char* SUMMARY_PHASES_LAYOUT = "(f7.0,13f12.0)";
constexpr const char* SUMREAD_LAYOUT = "(a,3f8.3,i5)";
constexpr const char* TICK_LABEL_LAYOUT = "('(',3i3,')')";
constexpr const char* READ_STATUS_LAYOUT = "(a,i5)";
constexpr int END_OF_REFLECTIONS = 999;
constexpr float NEW_ROW_DROP = 1.0f;   // degrees a reflection lies below the last to open a row

std::string trimmed(std::string_view text) { return std::string(TrimRight(text)); }

// The next record of key read through layout into targets: false, after
// its box and the log line " ios KEY " with the read status, when it cannot
// be read; missing() sets the values of a record that is not there.
template <class Missing, class... Args>
bool readOrMissing(std::string_view key, std::string_view layout, Missing missing, Args&... targets) {
    int status = fixed::READ_OK;
    const RecordRead read = ReadRecordWith(key, [&](const std::string& data) {
        status = fixed::read(data, layout, targets...);
        return status == fixed::READ_OK;
    });
    if (read == RecordRead::Missing) missing();
    if (read != RecordRead::Unreadable) return true;
    WriteLogLine(fixed::formatLine(READ_STATUS_LAYOUT, " ios " + std::string(key) + " ", status));
    return false;
}

// JOBT into the job controls; false (reported) when it cannot be read.
bool readJobControls() {
    JobControls& j = jobControls();
    return readOrMissing("JOBT", JOBT_LAYOUT, [&] {
        j.jobCode = 0; j.profileCode = 1; j.phaseCount = 1; j.backgroundType = -1;
        j.excludedRegionCount = 0; j.scatteringSetCount = 0; j.weightingType = 0; j.refineEvery = 1;
    }, j.jobCode, j.profileCode, j.phaseCount, j.backgroundType, j.excludedRegionCount, j.scatteringSetCount,
       j.weightingType, j.refineEvery);
}

// The agreement values of the first RVAL record; false (reported) when unreadable.
bool readAgreementValues() {
    PlotState& p = plotState();
    return readOrMissing("RVAL", RVAL_LAYOUT, [&] {
        p.refinedParameterCount = p.loadedPointCount = p.tickCount = 0;
        p.rpValue = p.rwpValue = p.gofValue = p.braggRValue = p.restraintRValue = 0.0f;
    }, p.refinedParameterCount, p.loadedPointCount, p.tickCount, p.rpValue, p.rwpValue, p.gofValue,
       p.braggRValue, p.restraintRValue);
}

// Reads the summary file's points; the number read, -1 when it cannot be
// opened, -2 (the log says why) when it holds no pattern summary.
int readSummary(const std::string& name, int phaseCount) {
    int slot = 0;
    std::string why;
    const OutputOpened opened = OpenOutputToRead(ReadOutput::PatternSummary, name, slot, why);
    if (opened == OutputOpened::OtherKind) WriteLogLine(why);
    if (opened != OutputOpened::Opened) return opened == OutputOpened::OtherKind ? -2 : -1;
    SlotGuard guard(slot);
    PlotPatternArrays& a = plotPatternArrays();
    const int phases = std::min(phaseCount, MAX_PHASES);
    std::array<float, MAX_PHASES> phase{};
    int points = 0;
    std::string line;
    while (points < MAX_LOADED_POINTS && ReadSlotLine(slot, line)) {
        float t = 0, obs = 0, calc = 0, back = 0;
        int status = 0;
        if (phases <= 1) {
            status = fixed::readColumns(line, SUMMARY_LAYOUT, t, obs, calc, back);
        } else {
            std::span<float> some(phase.data(), size_t(phases));
            status = fixed::readColumns(line, SUMMARY_PHASES_LAYOUT, t, obs, calc, back, some);
        }
        if (status != fixed::READ_OK) break;
        a.patternTwoTheta[size_t(points)] = t;
        a.patternObserved[size_t(points)] = obs;
        a.patternCalculated[size_t(points)] = calc;
        a.patternBackground[size_t(points)] = back;
        if (phases > 1)
            for (int k = 0; k < phases; ++k) a.Phase(points, k) = phase[size_t(k)];
        ++points;
    }
    return points;
}

// The Bragg positions of the reflection file, one tick row per phase.
void readTicks(const std::string& name) {
    PlotState& p = plotState();
    PlotPatternArrays& a = plotPatternArrays();
    p.tickCount = 0;
    float offset = 0.0f;
    int slot = 0;
    std::string why;
    const OutputOpened opened = OpenOutputToRead(ReadOutput::ReflectionFile, name, slot, why);
    if (opened == OutputOpened::OtherKind) WriteLogLine(why + ": no Bragg positions are shown");
    if (opened != OutputOpened::Opened) return;
    SlotGuard guard(slot);
    std::array<int, 4> ints{};
    std::array<float, 7> reals{};
    while (p.tickCount < MAX_PLOT_TICKS) {
        ReadReflectionLine(slot, ints, reals);
        if (ints[0] >= END_OF_REFLECTIONS) break;
        const float twoTheta = reals[6];
        const int k = p.tickCount;
        if (k > 0 && twoTheta < a.braggPosition[size_t(k - 1)] - offset - NEW_ROW_DROP)
            offset += TICK_ROW_OFFSET;
        a.braggPosition[size_t(k)] = twoTheta + offset;
        a.braggLabel[size_t(k)] = fixed::formatLine(TICK_LABEL_LAYOUT, ints[0], ints[1], ints[2]);
        ++p.tickCount;
    }
    p.tickRowCount = static_cast<int>(std::lround(offset)) / static_cast<int>(TICK_ROW_OFFSET) + 1;
}

// How a reload ended: the pattern loaded, stopped by the working copy, or
// without a pattern because the summary could not be read.
enum class Reload { Loaded, Stopped, NoPattern };

// Reads the plot files again.
Reload reloadPlotFiles() {
    PlotState& p = plotState();
    const ProjectFiles& files = projectFiles();
    p.reloadPlotData = 0;
    PlotPatternArrays& a = plotPatternArrays();
    if (!a.IsAllocated()) a.Allocate();

    // A batch file has no records of its own (its blocks' lines are its
    // projects'): it is read as a file without JOBT and RVAL records.
    const bool batch = files.projectKind != 0;
    if (!batch && LoadProjectRecords(trimmed(files.workingCopyFile)) < 1) {
        WriteLogLine(ERROR_OPENING_PARFILE + trimmed(files.workingCopyFile));
        return Reload::Stopped;
    }
    if (batch) FreeProjectRecords();
    if (!readJobControls() || !readAgreementValues()) return Reload::Stopped;
    FreeProjectRecords();

    const int points = readSummary(trimmed(files.summaryFile), jobControls().phaseCount);
    if (points == -2) return Reload::NoPattern;
    if (points < 0) {
        // A project that was never run has no summary yet: nothing to report.
        std::error_code ec;
        const bool present = std::filesystem::exists(std::filesystem::symlink_status(trimmed(files.summaryFile), ec));
        if (files.projectKind == 0 && present) WriteLogLine(ERROR_OPENING + trimmed(files.summaryFile));
        return Reload::NoPattern;
    }
    p.viewPointCount = points;
    if (points < 2) {
        WriteLogLine(ERROR_READING_SUMFILE);
        return Reload::NoPattern;
    }
    p.twoThetaFirst = a.patternTwoTheta[0];
    p.twoThetaLast = a.patternTwoTheta[size_t(points - 1)];
    p.twoThetaStep = (p.twoThetaLast - p.twoThetaFirst) / static_cast<float>(points - 1);
    p.loadedPointCount = points;
    const std::string progress =
        fixed::formatLine(SUMREAD_LAYOUT, "sumread ", p.twoThetaFirst, p.twoThetaLast, p.twoThetaStep, points);
    if (preferences().debugMode == 1) ShowMessage("Progress", progress);

    readTicks(trimmed(files.fourierFile));
    return Reload::Loaded;
}

}  // namespace

void ClearPlotData() {
    PlotState& p = plotState();
    p.loadedPointCount = p.viewPointCount = 0;
    p.twoThetaFirst = p.twoThetaLast = p.twoThetaStep = 0.0f;
    p.tickCount = p.tickRowCount = 0;
    p.refinedParameterCount = 0;
    p.rpValue = p.rwpValue = p.gofValue = p.braggRValue = p.restraintRValue = 0.0f;
}

void PlotFullPattern() {
    PlotState& p = plotState();
    if (p.reloadPlotData != 0) {
        const Reload reload = reloadPlotFiles();
        if (reload == Reload::Stopped) return;
        // Without a summary of its own the project shows an empty plot, not
        // the curves and values of the pattern loaded before.
        if (reload == Reload::NoPattern) ClearPlotData();
    }
    p.plotType = 1;
    RedrawPlot(1);
}

}  // namespace korvane
