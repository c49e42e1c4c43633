// The gdf pattern format: header, scan description and one count per line.
#include "engine/formats/gdf_format.hpp"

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

// What one gdf file holds.
struct GdfScan {
    float start = 0;
    float step = 0;
    int count = 0;   // counts stored
};

constexpr std::string_view kDataOpenError = "Error opening *.gdf raw data file";
constexpr std::string_view kWeightsOpenError = "Error opening *.gdf weights file";
constexpr std::string_view kBackgroundOpenError = "Error opening *.gdf background file";
constexpr std::string_view kDataReadError = " Error reading gdf data file ";
constexpr std::string_view kWeightsReadError = " Error reading gdf weighting file ";
constexpr std::string_view kBackgroundReadError = " Error reading gdf background file ";

// Header steps, numbered as in the read-error lines.
constexpr int STEP_FREE_LINES = 1;
constexpr int STEP_MARKER = 2;
constexpr int STEP_START = 3;
constexpr int STEP_END = 4;
constexpr int STEP_STEP = 5;
constexpr int STEP_SKIPPED = 6;
constexpr int SKIPPED_LINES = 3;   // between the step and the counts
constexpr size_t GDF_COUNT_COLUMNS = 8;   // a count stands in columns 1-8 ("(i8)")

bool SkipLines(int slot, int lines) {
    std::string line;
    for (int k = 0; k < lines; ++k)
        if (!ReadPatternLine(slot, line))
            return false;
    return true;
}

bool FindMarker(int slot) {
    std::string line;
    while (ReadPatternLine(slot, line))
        if (FindSubstring(line, kGdfMarker) > 0)
            return true;
    return false;
}

bool ReadScanValue(int slot, float& value) {
    std::string line;
    return ReadPatternLine(slot, line) && ReadHeaderValues(line, "(f10.0)", value) == fixed::READ_OK;
}

// Reads the header; returns 0 or the number of the step that failed.
int ReadHeader(int slot, GdfScan& scan) {
    float end = 0;
    if (!SkipLines(slot, GDF_FREE_LINES)) return STEP_FREE_LINES;
    if (!FindMarker(slot)) return STEP_MARKER;
    if (!ReadScanValue(slot, scan.start)) return STEP_START;
    if (!ReadScanValue(slot, end)) return STEP_END;
    if (!ReadScanValue(slot, scan.step)) return STEP_STEP;
    if (!SkipLines(slot, SKIPPED_LINES)) return STEP_SKIPPED;
    return 0;
}

// False, with the failure line naming it, when a count line holds more than
// blanks and tabs beyond the count's columns: a count written wider than
// them (right-justified in ten columns, "      1234") would be read cut.
bool OnlyBlanksBeyondTheCount(int slot, std::string_view line) {
    if (line.size() <= GDF_COUNT_COLUMNS ||
        line.find_first_not_of(" \t", GDF_COUNT_COLUMNS) == std::string_view::npos)
        return true;
    WriteFailureLine(" Line " + std::to_string(PatternLineNumber(slot)) + " of " + SlotFileName(slot) +
                     " holds more than a count in columns 1-" + std::to_string(GDF_COUNT_COLUMNS) + ": " +
                     std::string(TrimBlanks(line)));
    return false;
}

// Blank lines are held back until a count follows them, so blank lines at the
// end of the data never become points; one inside the data is a count of 0,
// since a point's angle comes from its position. Counts beyond the room of
// counts are dropped with a listing line. A line that is no count ends the
// counts; false when it begins with a number (refused, naming the line), or
// when its count's digits stand on both sides of a blank ("  12  34", a count
// and its e.s.d. in four columns each), which the columns would join.
bool ReadCounts(int slot, std::span<float> counts, GdfScan& scan) {
    const int room = static_cast<int>(counts.size());
    int blanksHeld = 0, dropped = 0;
    auto store = [&](float value) {
        if (scan.count < room) counts[scan.count++] = value;
        else ++dropped;
    };
    std::string line;
    while (ReadPatternLine(slot, line)) {
        if (IsBlankLine(line)) {
            ++blanksHeld;
            continue;
        }
        int value = 0;
        if (fixed::readColumns(line, "(i8)", value) != fixed::READ_OK) {
            if (!BeginsWithNumber(line)) break;
            RefuseUnreadableLine(slot, line);
            return false;
        }
        if (!OnlyBlanksBeyondTheCount(slot, line)) return false;
        if (SplitCountField split = FindSplitCountField(line, int(GDF_COUNT_COLUMNS), 1); split.field != 0) {
            split.line = PatternLineNumber(slot);
            RefuseSplitCountField(slot, split);
            return false;
        }
        for (; blanksHeld > 0; --blanksHeld)
            store(0.f);
        store(static_cast<float>(value));
    }
    NoteDroppedPoints(slot, scan.count, dropped);
    return true;
}

// Opens and reads one gdf file into counts; false after a reported failure.
bool ReadOneFile(const std::string& name, int& slot, std::string_view openError,
                 std::string_view readError, std::span<float> counts, GdfScan& scan) {
    if (!OpenPatternFile(name, slot, openError))
        return false;
    SlotGuard guard(slot);
    if (const int failed = ReadHeader(slot, scan); failed != 0) {
        WriteFailureLine(std::string(readError) + std::to_string(failed));
        return false;
    }
    return ReadCounts(slot, counts, scan);
}

std::span<float> LinePoints(std::vector<float>& array) {
    return FirstPoints(array, MAX_LINE_POINTS);
}

}  // namespace

bool ReadGdfPattern(PatternRequest& request) {
    EngineFiles& files = engineFiles();
    PatternArrays& p = patternArrays();
    p.pointCount = 0;

    GdfScan scan;
    if (!ReadOneFile(files.rawDataFileName, files.rawDataFileSlot, kDataOpenError,
                     kDataReadError, LinePoints(p.yObs), scan))
        return false;
    request.scanStart = scan.start;
    request.scanStep = scan.step;
    int n = scan.count;
    if (n < 1) return true;   // no points: the caller reports the empty pattern

    if (request.entryScheme == 2) {
        GdfScan weights;
        if (!ReadOneFile(files.weightFileName, files.weightFileSlot, kWeightsOpenError,
                         kWeightsReadError, LinePoints(p.weight), weights))
            return false;
        if (!GivesPoints("Weights", files.weightFileName, weights.count, n)) return false;
        request.scanStart = weights.start;   // no interval check in this format
        request.scanStep = weights.step;
        NoteShortenedPattern("Weights", files.weightFileName, weights.count, n);
        n = std::min(n, weights.count);
    } else {
        std::copy_n(p.yObs.begin(), n, p.weight.begin());
    }

    if (files.backgroundFileSlot != 0) {
        GdfScan background;
        if (!ReadOneFile(files.backgroundFileName, files.backgroundFileSlot, kBackgroundOpenError,
                         kBackgroundReadError, LinePoints(p.backgroundObs), background))
            return false;
        if (!GivesPoints("Background", files.backgroundFileName, background.count, n)) return false;
        request.scanStart = background.start;
        request.scanStep = background.step;
        NoteShortenedPattern("Background", files.backgroundFileName, background.count, n);
        n = std::min(n, background.count);
    }

    p.pointCount = n;
    request.weightingScheme = 2;
    return true;
}

}  // namespace korvane::engine
