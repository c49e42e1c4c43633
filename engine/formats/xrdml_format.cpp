// The xrdml pattern format: element lines, positions and one intensities line.
#include "engine/formats/xrdml_format.hpp"

#include <span>
#include <string>

#include "app/base/file_slots.hpp"
#include "app/base/text_routines.hpp"
#include "engine/engine_state.hpp"
#include "engine/formats/pattern_lines.hpp"

namespace korvane::engine {

namespace {

constexpr std::string_view kDataOpenError = "Error opening *.xrdml raw data file";
constexpr std::string_view kBackgroundOpenError = "Error opening *.xrdml background file";

constexpr std::string_view kDivergenceSlit = "divergenceSlit";
constexpr std::string_view kIrradiatedLength = "irradiatedLength";
constexpr std::string_view kOmegaPositions = "positions axis=\"O";
constexpr std::string_view kStartPosition = "startPosition";
constexpr std::string_view kEndPosition = "endPosition";
constexpr std::string_view kIntensities = "intensities";

constexpr std::string_view kBlanks = " \t\r";

// What one xrdml file describes.
struct XrdmlScan {
    float divergence = 0;   // the file's automatic-divergence value
    float start = 0, end = 0;
    bool hasStart = false, hasEnd = false;
    bool divergenceSlitSeen = false, omegaSeen = false, intensitiesSeen = false;
    bool badCount = false;
    int count = 0;     // counts in the intensities element
    int stored = 0;    // the first of them, up to the room of the array
};

// The first number of text (blanks and commas before it are passed over),
// an exponent written with E or D.
bool ReadFreeNumber(std::string_view text, float& value) {
    const size_t first = text.find_first_not_of(" \t,");
    if (first == std::string_view::npos) return false;
    text.remove_prefix(first);
    const size_t last = text.find_first_of(" \t,");
    return ReadPatternNumber(text.substr(0, last), value);
}

// The text between the first ">" and the first "</" of the line.
std::string_view ElementValue(std::string_view line) {
    const size_t open = line.find('>');
    if (open == std::string_view::npos) return {};
    const size_t close = line.find("</", open + 1);
    return line.substr(open + 1, close == std::string_view::npos ? std::string_view::npos
                                                                  : close - open - 1);
}

// The counts of an intensities element, taken as a stream of values split on
// white space and ended by the "<" of the closing tag or the end of the line.
// The line may come in pieces; a value may be split between two of them.
// The first counts are stored, up to the room of the array; the rest are
// only counted.
class CountStream {
public:
    CountStream(std::span<float> counts, XrdmlScan& scan) : counts_(counts), scan_(scan) {}

    void Take(std::string_view piece) {
        for (char c : piece) {
            if (ended_) return;
            if (c == '<' || kBlanks.find(c) != std::string_view::npos) {
                Flush();
                ended_ = c == '<';
            } else if (value_.size() < MAX_VALUE_LENGTH) {
                value_.push_back(c);
            } else {
                scan_.badCount = true;   // far too long for a number
            }
        }
    }
    void Finish() { Flush(); }

private:
    static constexpr size_t MAX_VALUE_LENGTH = 64;

    void Flush() {
        if (value_.empty()) return;
        float value = 0;
        if (!ReadPatternNumber(value_, value)) scan_.badCount = true;
        if (scan_.stored < static_cast<int>(counts_.size())) counts_[scan_.stored++] = value;
        ++scan_.count;
        value_.clear();
    }

    std::span<float> counts_;
    XrdmlScan& scan_;
    std::string value_;
    bool ended_ = false;
};

// Classifies the line by the element name after its first "<" and takes its
// value; true for the first intensities line, whose counts the caller reads.
bool ReadLine(std::string_view line, XrdmlScan& scan) {
    const size_t lt = line.find('<');
    const std::string_view at = lt == std::string_view::npos ? line : line.substr(lt + 1);
    auto begins = [&](std::string_view name) { return at.substr(0, name.size()) == name; };
    float value = 0;
    if (begins(kDivergenceSlit)) {
        scan.divergenceSlitSeen = true;
    } else if (begins(kIrradiatedLength)) {
        if (scan.divergenceSlitSeen && ReadFreeNumber(ElementValue(line), value))
            scan.divergence = value;
    } else if (begins(kOmegaPositions)) {
        scan.omegaSeen = true;
    } else if (begins(kStartPosition)) {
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
        return true;
    }
    return false;
}

// Opens and reads a whole xrdml file, the counts into counts; false when it
// cannot be opened (reported). Lines are read in pieces of XRDML_LINE_LENGTH
// characters: the elements are recognised in the first piece of a line, and
// only the intensities line is read on, as a stream of counts.
bool ReadXrdmlFile(const std::string& name, int& slot, std::string_view openError,
                   std::span<float> counts, XrdmlScan& scan) {
    if (!OpenPatternFile(name, slot, openError)) return false;
    SlotGuard guard(slot);
    std::string line;
    for (LinePart part; (part = ReadPatternLinePart(slot, line, XRDML_LINE_LENGTH)) != LinePart::None;) {
        const size_t open = line.find('>');
        const bool intensities = ReadLine(line, scan) && open != std::string::npos;
        CountStream stream(counts, scan);
        if (intensities) stream.Take(std::string_view(line).substr(open + 1));
        while (part == LinePart::Cut) {
            part = ReadPatternLinePart(slot, line, XRDML_LINE_LENGTH);
            if (intensities) stream.Take(line);
        }
        if (intensities) stream.Finish();
    }
    NoteDroppedPoints(slot, scan.stored, scan.count - scan.stored);
    return true;
}

// The listing line of a file that gives no usable counts, or none.
std::string_view CountProblem(const XrdmlScan& scan) {
    if (!scan.intensitiesSeen) return kXrdmlNoIntensities;
    if (scan.badCount) return kXrdmlBadCount;
    return {};
}

bool CorrectionOn(float footprint, float fileDivergence) {
    return footprint > 0 || (footprint >= 0 && fileDivergence > 0);
}

}  // namespace

bool ReadXrdmlPattern(PatternRequest& request) {
    EngineFiles& files = engineFiles();
    PatternArrays& p = patternArrays();
    p.pointCount = 0;

    XrdmlScan scan;
    if (!ReadXrdmlFile(files.rawDataFileName, files.rawDataFileSlot, kDataOpenError,
                       FirstPoints(p.yObs, MAX_POINTS), scan))
        return false;
    if (const std::string_view problem = CountProblem(scan); !problem.empty()) {
        WriteFailureLine(problem);
        return false;
    }
    const int n = scan.count;
    if (n < 1) return true;   // no points: the caller reports the empty pattern
    if (!scan.hasStart || !scan.hasEnd) {
        WriteFailureLine(kScanValuesMissing);
        return false;
    }
    if (n == 1) {
        WriteFailureLine(kSinglePointScan);
        return false;
    }
    // The step comes from all the counts of the scan, the dropped ones too.
    request.scanStart = scan.start;
    request.scanStep = (scan.end - scan.start) / static_cast<float>(n - 1);
    p.pointCount = scan.stored;

    if (CorrectionOn(request.autoDivergenceFootprint, scan.divergence))
        ApplyAutoDivergence(request.scanStart, request.scanStep, true, false);
    else
        CountsAsVariances(scan.stored);

    if (files.backgroundFileSlot != 0) {
        XrdmlScan background;
        if (!ReadXrdmlFile(files.backgroundFileName, files.backgroundFileSlot, kBackgroundOpenError,
                           FirstPoints(p.backgroundObs, MAX_POINTS), background))
            return p.pointCount = 0, false;
        if (const std::string_view problem = CountProblem(background); !problem.empty()) {
            WriteFailureLine(problem);
            return p.pointCount = 0, false;
        }
        if (!GivesPoints("Background", files.backgroundFileName, background.count, n))
            return p.pointCount = 0, false;
        if (!background.hasStart || !background.hasEnd) {   // no scan described: not the same scan
            WriteFailureLine(kBackgroundIntervals);
            return p.pointCount = 0, false;
        }
        // The same scan: the same start, end and number of points.
        const float patternScan[] = {scan.start, scan.end, static_cast<float>(n)};
        const float backgroundScan[] = {background.start, background.end,
                                        static_cast<float>(background.count)};
        if (!ScanIntervalsMatch(patternScan, backgroundScan, kBackgroundIntervals)) return false;
        if (CorrectionOn(request.autoDivergenceFootprint, background.divergence))
            CorrectBackground(request.scanStart, request.scanStep);
    }

    request.weightingScheme = 2;
    return true;
}

}  // namespace korvane::engine
