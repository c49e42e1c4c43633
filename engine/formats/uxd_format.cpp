// The uxd pattern format: keyword header, then two-theta and count a line.
#include "engine/formats/uxd_format.hpp"

#include <string>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/text_routines.hpp"
#include "engine/engine_state.hpp"
#include "engine/formats/pattern_lines.hpp"

namespace korvane::engine {

namespace {

constexpr std::string_view kStepKey = "_newstep= ";
constexpr std::string_view kStartKey = "_START=";
constexpr std::string_view kCountsKey = "_2THETACOUNTS";

// The messages of one kind of uxd file.
struct UxdMessages {
    std::string_view openError;
    std::string_view firstLineError;   // empty for the pattern file, which has no extra line
    std::string_view headerError;
    std::string_view intervalError;
};

constexpr UxdMessages kData = {"Error opening *.uxd raw data file", "", " Error reading uxd file", ""};
constexpr UxdMessages kBackground = {"Error opening *.uxd background file",
                                     " Error reading uxd background file 1",
                                     " Error reading uxd background file", kBackgroundIntervals};
constexpr UxdMessages kWeights = {"Error opening *.uxd weights file",
                                  " Error reading uxd weights file 1",
                                  " Error reading uxd weights file", kWeightsIntervals};

struct UxdScan {
    float start = 0, step = 0;
    bool hasStart = false, hasStep = false;
};

bool StartsWith(std::string_view line, std::string_view key) {
    return line.substr(0, key.size()) == key;
}

// Reads header lines up to the "_2THETACOUNTS" line; false on a failed read
// or the end of the file before it.
bool ReadHeader(int slot, UxdScan& scan) {
    std::string line;
    while (ReadPatternLine(slot, line)) {
        if (StartsWith(line, kStepKey)) {
            if (!ReadColumnsValue(line, 11, "(f10.6)", scan.step)) return false;
            scan.hasStep = true;
        } else if (StartsWith(line, kStartKey)) {
            if (!ReadColumnsValue(line, 8, "(f10.6)", scan.start)) return false;
            scan.hasStart = true;
        } else if (StartsWith(line, kCountsKey)) {
            return true;
        }
    }
    return false;
}

// A line after the blank line that ended the data: a comment (";" or "#")
// is passed over, a line that begins with a number is a point again, and
// anything else (the keys of a next range) begins a new section.
LineAfterBlank KindAfterBlank(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == ';' || line[first] == '#')
        return LineAfterBlank::kPassedOver;
    return BeginsWithNumber(line) ? LineAfterBlank::kPoints : LineAfterBlank::kNewSection;
}

// Reads the data lines into counts; returns the points stored, or -1 when a
// line that begins with a number cannot be read, or a blank line ends the
// data with points after it (refused, naming the line). A line that does not
// begin with a number ends the data (a blank line, the keys of a next range).
// Points beyond the room of counts are dropped with a listing line.
int ReadDataLines(int slot, std::span<float> counts) {
    const int room = static_cast<int>(counts.size());
    int n = 0, dropped = 0;
    std::string line;
    while (ReadPatternLine(slot, line)) {
        if (IsBlankLine(line)) {
            if (!BlankLineEndsTheData(slot, KindAfterBlank)) return -1;
            break;
        }
        if (!BeginsWithNumber(line)) break;
        std::string cleaned = line;
        float twoTheta = 0, count = 0;
        if (CleanPatternLine(cleaned) == 1 ||
            fixed::readColumns(cleaned, "(2f15.0)", twoTheta, count) != fixed::READ_OK) {
            RefuseUnreadableLine(slot, line);
            return -1;
        }
        if (n < room) counts[n++] = count;
        else ++dropped;
    }
    NoteDroppedPoints(slot, n, dropped);
    return n;
}

// Opens and reads one uxd file into counts: the extra first line (weights,
// background), the header, the interval check against `pattern` (when given)
// and the data. -1 after a reported failure.
int ReadUxdFile(const std::string& name, int& slot, const UxdMessages& messages,
                const UxdScan* pattern, UxdScan& scan, std::span<float> counts) {
    if (!OpenPatternFile(name, slot, messages.openError)) return -1;
    SlotGuard guard(slot);
    std::string line;
    if (!messages.firstLineError.empty() && !ReadPatternLine(slot, line)) {
        WriteFailureLine(messages.firstLineError);
        return -1;
    }
    if (!ReadHeader(slot, scan)) {
        WriteFailureLine(messages.headerError);
        return -1;
    }
    if (pattern == nullptr && !(scan.hasStart && scan.hasStep)) {
        WriteFailureLine(kScanValuesMissing);
        return -1;
    }
    if (pattern != nullptr) {
        const float expected[] = {pattern->start, pattern->step};
        const float found[] = {scan.start, scan.step};
        if (!(scan.hasStart && scan.hasStep)) {   // no scan described: not the same scan
            WriteFailureLine(messages.intervalError);
            return -1;
        }
        if (!ScanIntervalsMatch(expected, found, messages.intervalError)) return -1;
    }
    return ReadDataLines(slot, counts);
}

}  // namespace

bool ReadUxdPattern(PatternRequest& request) {
    EngineFiles& files = engineFiles();
    PatternArrays& p = patternArrays();
    p.pointCount = 0;

    UxdScan scan;
    const int n = ReadUxdFile(files.rawDataFileName, files.rawDataFileSlot, kData, nullptr, scan,
                              FirstPoints(p.yObs, MAX_POINTS));
    if (n < 0) return false;
    request.scanStart = scan.start;
    request.scanStep = scan.step;
    if (n < 1) return true;   // no points: the caller reports the empty pattern
    p.pointCount = n;

    if (request.autoDivergenceFootprint > 0)
        ApplyAutoDivergence(scan.start, scan.step, true, false);
    else
        CountsAsVariances(n);

    // Shorter background and weights files leave the point count as it is;
    // one that gives no point is refused.
    if (files.backgroundFileSlot != 0) {
        UxdScan background;
        const int read = ReadUxdFile(files.backgroundFileName, files.backgroundFileSlot, kBackground, &scan,
                                     background, FirstPoints(p.backgroundObs, MAX_POINTS));
        if (read < 0 || !GivesPoints("Background", files.backgroundFileName, read, n))
            return p.pointCount = 0, false;
    }
    if (request.entryScheme == 2) {
        UxdScan weights;
        const int read = ReadUxdFile(files.weightFileName, files.weightFileSlot, kWeights, &scan, weights,
                                     FirstPoints(p.weight, MAX_POINTS));
        if (read < 0 || !GivesPoints("Weights", files.weightFileName, read, n))
            return p.pointCount = 0, false;
    } else {
        CountsAsVariances(n);
    }

    p.pointCount = n;
    request.weightingScheme = 2;
    return true;
}

}  // namespace korvane::engine
