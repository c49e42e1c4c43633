// The udf pattern format: keyword header and eight counts a line.
#include "engine/formats/udf_format.hpp"

#include <algorithm>
#include <string>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "engine/engine_state.hpp"
#include "engine/formats/pattern_lines.hpp"

namespace korvane::engine {

namespace {

constexpr std::string_view kDataOpenError = "Error opening *.udf raw data file";
constexpr std::string_view kBackgroundOpenError = "Error opening *.udf background file";
constexpr std::string_view kDataReadError = " Error reading udf file";
constexpr std::string_view kBackgroundReadError = " Error reading udf background udf file";

constexpr std::string_view kDivergenceKey = "DivergenceSlit,Automatic";
constexpr std::string_view kRangeKey = "DataAngleRange";
constexpr std::string_view kStepKey = "ScanStepSize";
constexpr std::string_view kCountsKey = "RawScan";

// The counts end at a "/", right after the last count or after its comma.
constexpr CountLineLayout kCountLines = {"(8f9.0)", UDF_COUNTS_PER_LINE, UDF_COUNT_WIDTH, true};

// The scan a udf header describes.
struct UdfScan {
    // Stays 0 when the header has no divergence line, and always for a background header, which is
    // read without it; CorrectionOn then rests on the footprint alone.
    float divergence = 0;   // the file's automatic-divergence value
    float start = 0, end = 0, step = 0;
    bool hasRange = false, hasStep = false;
};

// A line shorter than the key gives a shorter substring, so it never matches.
bool StartsWith(std::string_view line, std::string_view key) {
    return line.substr(0, key.size()) == key;
}

// Reads header lines up to the "RawScan" line; false on a failed read or the
// end of the file before it.
bool ReadHeader(int slot, bool readDivergence, UdfScan& scan) {
    std::string line;
    // Lines that match no key are passed over, and a key seen twice keeps its last values; the
    // counts begin on the line after the RawScan line.
    while (ReadPatternLine(slot, line)) {
        if (readDivergence && StartsWith(line, kDivergenceKey)) {
            if (ReadHeaderValues(line, "(25x,f3.0)", scan.divergence) != fixed::READ_OK) return false;
        } else if (StartsWith(line, kRangeKey)) {
            if (ReadHeaderValues(line, "(15x,2f10.0)", scan.start, scan.end) != fixed::READ_OK) return false;
            scan.hasRange = true;
        } else if (StartsWith(line, kStepKey)) {
            if (ReadHeaderValues(line, "(13x,f8.0)", scan.step) != fixed::READ_OK) return false;
            scan.hasStep = true;
        } else if (StartsWith(line, kCountsKey)) {
            return true;
        }
    }
    return false;
}

// A positive footprint turns the correction on, a zero one leaves it to the file's divergence
// value and a negative one turns it off: footprint 0 with divergence 1 corrects, footprint -1 with
// divergence 1 does not.
bool CorrectionOn(float footprint, float fileDivergence) {
    return footprint > 0 || (footprint >= 0 && fileDivergence > 0);
}

}  // namespace

bool ReadUdfPattern(PatternRequest& request) {
    EngineFiles& files = engineFiles();
    PatternArrays& p = patternArrays();
    p.pointCount = 0;

    UdfScan scan;
    int n = 0;
    {
        if (!OpenPatternFile(files.rawDataFileName, files.rawDataFileSlot, kDataOpenError))
            return false;
        SlotGuard guard(files.rawDataFileSlot);
        if (!ReadHeader(files.rawDataFileSlot, true, scan)) {
            WriteFailureLine(kDataReadError);
            return false;
        }
        // Start and step set the scan grid; the end is only compared against the background's end.
        if (!scan.hasRange || !scan.hasStep) {
            WriteFailureLine(kScanValuesMissing);
            return false;
        }
        request.scanStart = scan.start;
        request.scanStep = scan.step;
        SplitCountField split;
        n = ReadCountLines(files.rawDataFileSlot, kCountLines, FirstPoints(p.yObs, MAX_POINTS), split);
        // A split field is refused only when the read itself succeeded; a negative n was already
        // refused by ReadCountLines.
        if (n >= 0 && split.line != 0) {
            RefuseSplitCountField(files.rawDataFileSlot, split);
            return false;
        }
    }
    if (n < 0) return false;
    // Success with point count 0: ReadMeasuredPattern writes the empty-pattern line.
    if (n < 1) return true;   // no points: the caller reports the empty pattern
    p.pointCount = n;

    // With the correction the weights become f·count·f; without it each weight is the raw count.
    const bool correct = CorrectionOn(request.autoDivergenceFootprint, scan.divergence);
    if (correct)
        ApplyAutoDivergence(scan.start, scan.step, true, false);
    else
        CountsAsVariances(n);

    // A non-zero slot asks for a background file; OpenPatternFile then overwrites it with the slot
    // it opened.
    if (files.backgroundFileSlot != 0) {
        if (!OpenPatternFile(files.backgroundFileName, files.backgroundFileSlot, kBackgroundOpenError))
            return p.pointCount = 0, false;
        SlotGuard guard(files.backgroundFileSlot);
        UdfScan background;
        if (!ReadHeader(files.backgroundFileSlot, false, background)) {
            WriteFailureLine(kBackgroundReadError);
            return p.pointCount = 0, false;
        }
        // Start, end and step must match exactly; on a difference ScanIntervalsMatch has already
        // set the point count to 0.
        const float patternScan[] = {scan.start, scan.end, scan.step};
        const float backgroundScan[] = {background.start, background.end, background.step};
        if (!ScanIntervalsMatch(patternScan, backgroundScan, kBackgroundIntervals)) return false;
        SplitCountField split;
        const int read = ReadCountLines(files.backgroundFileSlot, kCountLines,
                                        FirstPoints(p.backgroundObs, MAX_POINTS), split);
        if (read >= 0 && split.line != 0) RefuseSplitCountField(files.backgroundFileSlot, split);
        if (read < 0 || split.line != 0 || !GivesPoints("Background", files.backgroundFileName, read, n))
            return p.pointCount = 0, false;
        NoteShortenedPattern("Background", files.backgroundFileName, read, n);
        // The pattern ends at the shorter file: 1000 pattern points with 800 background points
        // keep 800, while 1200 background points leave all 1000.
        p.pointCount = std::min(n, read);
        // Runs after the point count is cut, so only the kept background points are corrected.
        if (correct) CorrectBackground(scan.start, scan.step);
    }

    // Only reached on success; ReadMeasuredPattern still returns scheme 1 when 1 was given on
    // entry.
    request.weightingScheme = 2;
    return true;
}

}  // namespace korvane::engine
