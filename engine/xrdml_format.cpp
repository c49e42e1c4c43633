// The xrdml pattern format: element lines, positions and one intensities line.
#include "engine/xrdml_format.hpp"

#include <charconv>
#include <span>
#include <string>

#include "app/base/file_slots.hpp"
#include "app/base/text_routines.hpp"
#include "engine/engine_state.hpp"
#include "engine/pattern_lines.hpp"

namespace korvane::engine {

namespace {

constexpr std::string_view kDataOpenError = "Error opening *.xrdml raw data file";
constexpr std::string_view kBackgroundOpenError = "Error opening *.xrdml background file";

constexpr std::string_view kDivergenceSlit = "divergenceSlit";
constexpr std::string_view kIrradiatedLength = "irradiatedLength";
// Only a positions element whose axis attribute begins with O matches this. Start and end
// positions after it are ignored.
constexpr std::string_view kOmegaPositions = "positions axis=\"O";
constexpr std::string_view kStartPosition = "startPosition";
constexpr std::string_view kEndPosition = "endPosition";
constexpr std::string_view kIntensities = "intensities";

// The counts are split on these characters only; a comma is not a separator here, unlike in
// ReadFreeNumber.
constexpr std::string_view kBlanks = " \t\r";

// What one xrdml file describes.
struct XrdmlScan {
    // Stays 0 unless an irradiatedLength line comes after a divergenceSlit line; CorrectionOn then
    // treats the file as asking for no correction.
    float divergence = 0;   // the file's automatic-divergence value
    float start = 0, end = 0;
    bool hasStart = false, hasEnd = false;
    bool divergenceSlitSeen = false, omegaSeen = false, intensitiesSeen = false;
    bool badCount = false;
    int count = 0;
};

// The first number of text (blanks and commas before it are passed over).
bool ReadFreeNumber(std::string_view text, float& value) {
    // Leading blanks and commas are skipped, and the token ends at the next blank or comma. It
    // must be all number: " 12.5,3" gives 12.5, but "12.5mm" gives false and leaves value as it
    // was.
    const size_t first = text.find_first_not_of(" \t,");
    if (first == std::string_view::npos) return false;
    text.remove_prefix(first);
    const size_t last = text.find_first_of(" \t,");
    const std::string_view token = text.substr(0, last);
    float v = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), v);
    if (error != std::errc() || end != token.data() + token.size()) return false;
    value = v;
    return true;
}

// The text between the first ">" and the first "</" of the line.
std::string_view ElementValue(std::string_view line) {
    const size_t open = line.find('>');
    if (open == std::string_view::npos) return {};
    // If no "</" follows, the rest of the line is the value. For example,
    // "<startPosition>10.01</startPosition>" gives "10.01", and a line without ">" gives an empty
    // view.
    const size_t close = line.find("</", open + 1);
    return line.substr(open + 1, close == std::string_view::npos ? std::string_view::npos
                                                                  : close - open - 1);
}

// Splits the values after the first ">" (up to the next "<") on white space
// into counts; returns the number of values, or -1 for a value that is not
// a number.
int ReadCountList(std::string_view line, std::span<float> counts) {
    const size_t open = line.find('>');
    // With no ">" the line gives 0 counts. The caller then takes this as an empty pattern, not as
    // an error.
    if (open == std::string_view::npos) return 0;
    std::string_view list = line.substr(open + 1);
    list = list.substr(0, list.find('<'));
    int n = 0;
    // Values beyond counts.size() are not read, so the count never exceeds the span's length.
    while (n < static_cast<int>(counts.size())) {
        const size_t first = list.find_first_not_of(kBlanks);
        if (first == std::string_view::npos) break;
        list.remove_prefix(first);
        const std::string_view token = list.substr(0, list.find_first_of(kBlanks));
        list.remove_prefix(token.size());
        float value = 0;
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        // A single bad token makes the whole line -1. The values already stored stay in counts but
        // are not used.
        if (error != std::errc() || end != token.data() + token.size()) return -1;
        counts[n++] = value;
    }
    return n;
}

void ReadLine(std::string_view line, XrdmlScan& scan, std::span<float> counts) {
    const size_t lt = line.find('<');
    // The name is matched right after the first "<", so indentation before the element does not
    // matter. A line without "<" is matched from its first character.
    const std::string_view at = lt == std::string_view::npos ? line : line.substr(lt + 1);
    auto begins = [&](std::string_view name) { return at.substr(0, name.size()) == name; };
    float value = 0;
    if (begins(kDivergenceSlit)) {
        scan.divergenceSlitSeen = true;
    } else if (begins(kIrradiatedLength)) {
        // Only an irradiatedLength that comes after some divergenceSlit line is taken. A later one
        // overwrites an earlier one.
        if (scan.divergenceSlitSeen && ReadFreeNumber(ElementValue(line), value))
            scan.divergence = value;
    } else if (begins(kOmegaPositions)) {
        scan.omegaSeen = true;
    } else if (begins(kStartPosition)) {
        // Start and end are taken only until the first omega positions line. Within that stretch
        // the last readable value wins.
        if (!scan.omegaSeen && ReadFreeNumber(ElementValue(line), value)) {
            scan.start = value;
            scan.hasStart = true;
        }
    } else if (begins(kEndPosition)) {
        if (!scan.omegaSeen && ReadFreeNumber(ElementValue(line), value)) {
            scan.end = value;
            scan.hasEnd = true;
        }
    } else if (begins(kIntensities) && !scan.intensitiesSeen) {   // later scans are not read
        scan.intensitiesSeen = true;
        scan.count = ReadCountList(line, counts);
        if (scan.count < 0) {
            scan.badCount = true;
            scan.count = 0;
        }
    }
}

// Opens and reads a whole xrdml file into counts; false when it cannot be
// opened (reported).
bool ReadXrdmlFile(const std::string& name, int& slot, std::string_view openError,
                   std::span<float> counts, XrdmlScan& scan) {
    if (!OpenPatternFile(name, slot, openError)) return false;
    SlotGuard guard(slot);
    std::string line;
    while (ReadSlotLine(slot, line)) {
        // Counts that lie beyond the cut are never seen.
        if (line.size() > XRDML_LINE_LENGTH) line.resize(XRDML_LINE_LENGTH);
        ReadLine(line, scan, counts);
    }
    return true;
}

// The listing line of a file that gives no usable counts, or none.
std::string_view CountProblem(const XrdmlScan& scan) {
    // A missing intensities line is reported before an unreadable one.
    if (!scan.intensitiesSeen) return kXrdmlNoIntensities;
    if (scan.badCount) return kXrdmlBadCount;
    return {};
}

// A positive footprint turns the correction on whatever the file says, and a negative one turns it
// off. At 0 the file decides: footprint 0 with a file divergence of 10 means on, and with a file
// divergence of 0 means off.
bool CorrectionOn(float footprint, float fileDivergence) {
    return footprint > 0 || (footprint >= 0 && fileDivergence > 0);
}

}  // namespace

bool ReadXrdmlPattern(PatternRequest& request) {
    EngineFiles& files = engineFiles();
    PatternArrays& p = patternArrays();
    // Cleared first, so every failure return before the assignment below leaves no points.
    p.pointCount = 0;

    XrdmlScan scan;
    // The counts are read straight into yObs.
    if (!ReadXrdmlFile(files.rawDataFileName, files.rawDataFileSlot, kDataOpenError,
                       FirstPoints(p.yObs, MAX_POINTS), scan))
        return false;
    if (const std::string_view problem = CountProblem(scan); !problem.empty()) {
        WriteListingLine(problem);
        return false;
    }
    const int n = scan.count;
    if (n < 1) return true;   // no points: the caller reports the empty pattern
    if (!scan.hasStart || !scan.hasEnd) {
        WriteListingLine(kScanValuesMissing);
        return false;
    }
    if (n == 1) {
        WriteListingLine(kSinglePointScan);
        return false;
    }
    request.scanStart = scan.start;
    // For example, start 10, end 80 and 3501 counts give 70 / 3500 = 0.02.
    request.scanStep = (scan.end - scan.start) / static_cast<float>(n - 1);
    p.pointCount = n;

    if (CorrectionOn(request.autoDivergenceFootprint, scan.divergence))
        ApplyAutoDivergence(request.scanStart, request.scanStep, true, false);
    else
        CountsAsVariances(n);

    // A nonzero slot means a background file is to be read as well.
    if (files.backgroundFileSlot != 0) {
        XrdmlScan background;
        if (!ReadXrdmlFile(files.backgroundFileName, files.backgroundFileSlot, kBackgroundOpenError,
                           FirstPoints(p.backgroundObs, MAX_POINTS), background))
            return p.pointCount = 0, false;
        if (const std::string_view problem = CountProblem(background); !problem.empty()) {
            WriteListingLine(problem);
            return p.pointCount = 0, false;
        }
        if (background.count < 1) return p.pointCount = 0, true;
        if (!background.hasStart || !background.hasEnd) {   // no scan described: not the same scan
            WriteListingLine(kBackgroundIntervals);
            return p.pointCount = 0, false;
        }
        // The same scan: the same start, end and number of points.
        const float patternScan[] = {scan.start, scan.end, static_cast<float>(n)};
        const float backgroundScan[] = {background.start, background.end,
                                        static_cast<float>(background.count)};
        if (!ScanIntervalsMatch(patternScan, backgroundScan, kBackgroundIntervals)) return false;
        // Whether the background is corrected depends on the background file's own divergence
        // value.
        if (CorrectionOn(request.autoDivergenceFootprint, background.divergence))
            CorrectBackground(request.scanStart, request.scanStep);
    }

    // Set only on success.
    request.weightingScheme = 2;
    return true;
}

}  // namespace korvane::engine
