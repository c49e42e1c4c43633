// The xy, txt and epf pattern formats: one point per line with its two-theta.
#include "engine/formats/xy_format.hpp"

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

constexpr std::string_view kXyDataOpenError = "Error opening *.xy/*txt raw data file";
constexpr std::string_view kXyWeightsOpenError = "Error opening *.xy/*.txt weights file";
constexpr std::string_view kXyBackgroundOpenError = "Error opening *.xy/*.txt background file";
constexpr std::string_view kEpfDataOpenError = "Error opening *.epf raw data file";
constexpr std::string_view kEpfBackgroundOpenError = "Error opening *.epf background file";

constexpr int DEBUG_LINES = 10;   // the xy debug log shows the lines read up to this point

// Which file of the xy format is read: the pattern skips blank lines and
// lines it cannot read and knows the "ceo" end line; the others end there.
enum class XyFile { Pattern, Other };

// The columns of one point: angle, value and (epf) standard deviation.
struct PointColumns {
    std::span<float> twoTheta;
    std::span<float> value;
    std::span<float> deviation;   // empty for xy
};

bool StartsWith(std::string_view line, std::string_view text) {
    return line.substr(0, text.size()) == text;
}

// Reads the xy lines of slot into columns; returns the points stored.
// Points beyond the room of the columns are dropped with a listing line.
int ReadXyLines(int slot, XyFile kind, const PointColumns& columns) {
    const int room = static_cast<int>(std::min(columns.twoTheta.size(), columns.value.size()));
    int n = 0, dropped = 0;
    std::string line;
    while (ReadPatternLine(slot, line)) {
        if (kind == XyFile::Pattern && StartsWith(line, kXyEndMarker)) break;
        if (StartsWith(line, kXyScanHeading)) {
            n = dropped = 0;
            continue;
        }
        const bool blank = CleanNumberList(line) == 1;
        if (kind == XyFile::Pattern && engineJob().engineDebug != 0 && n <= DEBUG_LINES)
            WriteLogLine(line);
        // Before the first point a weights or background file may have headings.
        const bool ends = kind == XyFile::Other && n > 0;
        if (blank && ends) break;
        if (blank || !HoldsNumber(line)) continue;   // a heading is no point at 0 degrees
        float angle = 0, value = 0;
        if (fixed::read(line, "(2f15.0)", angle, value) != fixed::READ_OK) {
            if (ends) break;
            continue;
        }
        if (n == room) {
            ++dropped;
            continue;
        }
        columns.twoTheta[n] = angle;
        columns.value[n] = value;
        ++n;
    }
    NoteDroppedPoints(slot, n, dropped);
    return n;
}

// Reads the epf lines of slot into columns; returns the points stored.
// Points beyond the room of the columns are dropped with a listing line.
int ReadEpfLines(int slot, const PointColumns& columns) {
    const int room = static_cast<int>(std::min(columns.twoTheta.size(), columns.value.size()));
    int n = 0, dropped = 0;
    std::string line;
    while (ReadPatternLine(slot, line)) {
        const bool blank = CleanNumberList(line) == 1;
        if (blank && n > 0) break;
        if (blank || !HoldsNumber(line)) continue;   // a heading does not end the data
        float angle = 0, value = 0, deviation = 0;
        if (fixed::read(line, "(3f15.0)", angle, value, deviation) != fixed::READ_OK) {
            if (n > 0) break;
            continue;   // a heading before the data, such as "2Theta I sigma"
        }
        if (n == room) {
            ++dropped;
            continue;
        }
        columns.twoTheta[n] = angle;
        columns.value[n] = value;
        if (!columns.deviation.empty()) columns.deviation[n] = deviation;
        ++n;
    }
    NoteDroppedPoints(slot, n, dropped);
    return n;
}

std::span<float> LinePoints(std::vector<float>& array) { return FirstPoints(array, MAX_LINE_POINTS); }

// Start and step from the first and last angles; false (with its listing
// line) for a scan of one point.
bool ScanFromAngles(int n, PatternRequest& request) {
    const PatternArrays& p = patternArrays();
    if (n == 1) {
        WriteFailureLine(kSinglePointScan);
        return false;
    }
    request.scanStart = p.twoTheta[0];
    if (n > 1)
        request.scanStep = (p.twoTheta[n - 1] - p.twoTheta[0]) / static_cast<float>(n - 1);
    return true;
}

// Opens name and reads its lines with read; -1 when the file cannot be opened.
template <class ReadLines>
int ReadPointFile(const std::string& name, int& slot, std::string_view openError, ReadLines read) {
    if (!OpenPatternFile(name, slot, openError)) return -1;
    SlotGuard guard(slot);
    return read(slot);
}

}  // namespace

bool ReadXyPattern(PatternRequest& request) {
    EngineFiles& files = engineFiles();
    PatternArrays& p = patternArrays();
    p.pointCount = 0;

    int n = ReadPointFile(files.rawDataFileName, files.rawDataFileSlot, kXyDataOpenError,
                          [&](int slot) {
                              return ReadXyLines(slot, XyFile::Pattern,
                                                 {LinePoints(p.twoTheta), LinePoints(p.yObs), {}});
                          });
    if (n < 0 || !ScanFromAngles(n, request)) return false;
    p.pointCount = n;

    if (request.autoDivergenceFootprint > 0)
        ApplyAutoDivergence(request.scanStart, request.scanStep, true, false);
    else
        CountsAsVariances(n);

    if (request.entryScheme == 2) {
        const int read = ReadPointFile(
            files.weightFileName, files.weightFileSlot, kXyWeightsOpenError, [&](int slot) {
                return ReadXyLines(slot, XyFile::Other, {LinePoints(p.twoTheta), LinePoints(p.weight), {}});
            });
        if (read < 0) return p.pointCount = 0, false;
        n = std::min(n, read);
    } else {
        CountsAsVariances(n);   // with the correction on, the variance is the corrected count
    }

    if (files.backgroundFileSlot != 0) {
        const int read = ReadPointFile(
            files.backgroundFileName, files.backgroundFileSlot, kXyBackgroundOpenError,
            [&](int slot) {
                return ReadXyLines(slot, XyFile::Other,
                                   {LinePoints(p.twoTheta), LinePoints(p.backgroundObs), {}});
            });
        if (read < 0) return p.pointCount = 0, false;
        n = std::min(n, read);
    }

    p.pointCount = n;
    request.weightingScheme = 2;
    return true;
}

bool ReadEpfPattern(PatternRequest& request) {
    EngineFiles& files = engineFiles();
    PatternArrays& p = patternArrays();
    p.pointCount = 0;
    request.weightingScheme = 2;

    int n = ReadPointFile(files.rawDataFileName, files.rawDataFileSlot, kEpfDataOpenError,
                          [&](int slot) {
                              return ReadEpfLines(slot, {LinePoints(p.twoTheta), LinePoints(p.yObs),
                                                         LinePoints(p.weight)});
                          });
    if (n < 0 || !ScanFromAngles(n, request)) return false;
    for (int i = 0; i < n; ++i)
        p.weight[i] = p.weight[i] * p.weight[i];

    if (files.backgroundFileSlot != 0) {
        const int read = ReadPointFile(
            files.backgroundFileName, files.backgroundFileSlot, kEpfBackgroundOpenError,
            [&](int slot) {
                return ReadEpfLines(slot, {LinePoints(p.twoTheta), LinePoints(p.backgroundObs), {}});
            });
        if (read < 0) return false;
        n = std::min(n, read);
    }

    p.pointCount = n;
    return true;
}

}  // namespace korvane::engine
