// The dat pattern format: start and step, then ten counts a line.
#include "engine/formats/dat_format.hpp"

#include <algorithm>
#include <string>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/text_routines.hpp"
#include "engine/engine_state.hpp"
#include "engine/formats/pattern_lines.hpp"

namespace korvane::engine {

namespace {

constexpr std::string_view kDataOpenError = "Error opening *.dat raw data file";
constexpr std::string_view kWeightsOpenError = "Error opening *.dat weights file";
constexpr std::string_view kBackgroundOpenError = "Error opening *.dat background file";
constexpr std::string_view kDataReadError = " Error reading standard data file ";

constexpr CountLineLayout kCountLines = {"(10f8.0)", DAT_COUNTS_PER_LINE, DAT_COUNT_WIDTH};

// First-line steps, numbered as in the read-error lines.
constexpr int STEP_LINE = 1;
constexpr int STEP_BLANK = 2;
constexpr int STEP_VALUES = 3;

// A third number of the first line is taken for the scan's last angle when
// it lies above the start and at most here (degrees two-theta); no scan runs
// beyond it by more than a line of counts.
constexpr float LARGEST_END = 180.0f;
// Counts that run more steps than this past that angle were not written ten
// to a line of eight columns; the same steps past LARGEST_END (a line of
// counts) are the most a scan may run beyond it.
constexpr double STEPS_PAST_END = 10.0;

std::string FirstColumns(const std::string& line) {
    return line.substr(0, std::min<size_t>(line.size(), DAT_SCAN_COLUMNS));
}

// What the first line gives: start and step, and the scan's last angle when
// a third number is one.
struct DatScan {
    float start = 0, step = 0;
    float end = 0;
    bool hasEnd = false;
};

// Reads start and step (and the end) from line 1; 0 or the number of the
// failed step. The third value is the last angle only when it can be read as
// a number: a word or a date there is a label.
int ReadScanLine(int slot, DatScan& scan) {
    std::string line;
    if (!ReadPatternLine(slot, line)) return STEP_LINE;
    line = FirstColumns(line);
    if (CleanPatternLine(line) == 1) return STEP_BLANK;
    const int values = CountListValues(line);
    if (values < 2) return STEP_VALUES;   // no step: no scan
    if (fixed::readColumns(line, "(2f15.0)", scan.start, scan.step) != fixed::READ_OK) return STEP_VALUES;
    float start = 0, step = 0, end = 0;
    scan.hasEnd = values >= 3 && fixed::readColumns(line, "(3f15.0)", start, step, end) == fixed::READ_OK &&
                  end > scan.start && end <= LARGEST_END;
    scan.end = end;
    return 0;
}

std::string AngleText(double angle) { return std::string(TrimBlanks(fixed::formatLine("(f12.3)", angle))); }

// False, with the failure line naming line 1, when its step is not above 0:
// the line gives no scan (a title whose digits were taken for start and step).
bool StepIsAboveZero(int slot, const DatScan& scan) {
    if (scan.step > 0) return true;
    WriteFailureLine(" Line 1 of " + SlotFileName(slot) + " gives the step " +
                     std::string(TrimBlanks(fixed::formatLine("(g12.5)", scan.step))) +
                     ", not above 0: the line holds no start and step of a scan");
    return false;
}

// False, with the failure line naming line 1, when the n counts read, ten to
// a line, run from the start in its steps more than a line of counts beyond
// 180 degrees (the line is a title whose digits were taken for start and
// step), or more than STEPS_PAST_END steps past the last angle the line gives
// (the counts stand in another layout, eight a line, lines of e.s.d.s or
// blank lines between them, which ten counts a line would stretch).
bool CountsEndWithTheScan(int slot, const DatScan& scan, int n) {
    if (n < 1) return true;
    const double last = double(scan.start) + double(scan.step) * (n - 1);
    if ((last - LARGEST_END) / scan.step > STEPS_PAST_END) {
        WriteFailureLine(" Line 1 of " + SlotFileName(slot) + " gives the start " + AngleText(scan.start) +
                         " and the step " + AngleText(scan.step) + ", but its " + std::to_string(n) +
                         " counts, read ten to a line, run to " + AngleText(last) +
                         ", beyond 180 degrees: the line holds no start and step of a scan");
        return false;
    }
    if (!scan.hasEnd || (last - scan.end) / scan.step <= STEPS_PAST_END) return true;
    WriteFailureLine(" Line 1 of " + SlotFileName(slot) + " ends the scan at " + AngleText(scan.end) + ", but its " +
                     std::to_string(n) + " counts, read ten to a line, run to " + AngleText(last) +
                     ": the counts are not written ten to a line of eight columns");
    return false;
}

// Opens a weights or background file, passes over its first line and reads
// its counts into counts; -1 after a reported failure.
int ReadSecondaryFile(const std::string& name, int& slot, std::string_view openError, std::span<float> counts) {
    if (!OpenPatternFile(name, slot, openError)) return -1;
    SlotGuard guard(slot);
    // A file without even its first line gives no points; the caller's
    // failure line names it.
    std::string line;
    if (!ReadPatternLine(slot, line)) return 0;
    SplitCountField split;
    const int read = ReadCountLines(slot, kCountLines, counts, split);
    if (read < 0 || split.line == 0) return read;
    RefuseSplitCountField(slot, split);
    return -1;
}

}  // namespace

bool ReadDatPattern(PatternRequest& request) {
    EngineFiles& files = engineFiles();
    PatternArrays& p = patternArrays();
    p.pointCount = 0;

    int n = 0;
    {
        if (!OpenPatternFile(files.rawDataFileName, files.rawDataFileSlot, kDataOpenError))
            return false;
        SlotGuard guard(files.rawDataFileSlot);
        DatScan scan;
        if (const int failed = ReadScanLine(files.rawDataFileSlot, scan); failed != 0) {
            WriteFailureLine(std::string(kDataReadError) + std::to_string(failed));
            return false;
        }
        request.scanStart = scan.start;
        request.scanStep = scan.step;
        if (!StepIsAboveZero(files.rawDataFileSlot, scan)) return false;
        if (engineJob().engineDebug != 0)
            ShowMessage("Progress", TrimRight(fixed::formatLine("(a,2f10.5)", "start,step ",
                                                                request.scanStart, request.scanStep)));
        SplitCountField split;
        n = ReadCountLines(files.rawDataFileSlot, kCountLines, FirstPoints(p.yObs, MAX_POINTS), split);
        if (n < 0 || !CountsEndWithTheScan(files.rawDataFileSlot, scan, n)) return false;
        // After the first line's checks, which name the layout of a file they refuse.
        if (split.line != 0) {
            RefuseSplitCountField(files.rawDataFileSlot, split);
            return false;
        }
    }
    if (n < 1) return true;   // no points: the caller reports the empty pattern

    if (request.entryScheme == 2) {
        const int read = ReadSecondaryFile(files.weightFileName, files.weightFileSlot,
                                           kWeightsOpenError,
                                           FirstPoints(p.weight, MAX_POINTS));
        if (read < 0 || !GivesPoints("Weights", files.weightFileName, read, n)) return false;
        NoteShortenedPattern("Weights", files.weightFileName, read, n);
        n = std::min(n, read);
    } else {
        CountsAsVariances(n);
    }

    if (files.backgroundFileSlot != 0) {
        const int read = ReadSecondaryFile(files.backgroundFileName, files.backgroundFileSlot,
                                           kBackgroundOpenError,
                                           FirstPoints(p.backgroundObs, MAX_POINTS));
        if (read < 0 || !GivesPoints("Background", files.backgroundFileName, read, n)) return false;
        NoteShortenedPattern("Background", files.backgroundFileName, read, n);
        n = std::min(n, read);
    }

    p.pointCount = n;
    request.weightingScheme = 2;
    return true;
}

}  // namespace korvane::engine
