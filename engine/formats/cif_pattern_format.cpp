// The powder CIF pattern format: range items, then one count per line.
#include "engine/formats/cif_pattern_format.hpp"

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

constexpr std::string_view kDataOpenError = "Error opening *.cif raw data file";
constexpr std::string_view kBackgroundOpenError = "Error opening *.cif background file";
constexpr std::string_view kFileError = "File Error";
constexpr std::string_view kDataHeaderError = "Error reading cif1";
constexpr std::string_view kBackgroundHeaderError = "Error reading bkg cif1";
constexpr std::string_view kBackgroundDropError = "Error reading bkg cif2";

constexpr int RANGE_VALUE_COLUMN = 26;   // the range values stand in columns 26-40

struct CifScan {
    float start = 0, end = 0, step = 0;
    bool hasStart = false, hasStep = false;
};

bool StartsWith(std::string_view line, std::string_view key) {
    return line.substr(0, key.size()) == key;
}

bool ReadRangeValue(std::string_view line, float& value, bool& found) {
    if (!ReadColumnsValue(line.substr(0, RANGE_VALUE_COLUMN + 14), RANGE_VALUE_COLUMN, "(f15.6)", value))
        return false;
    found = true;
    return true;
}

// Reads header lines up to the intensity item; false on a failed read or the
// end of the file before it.
bool ReadHeader(int slot, CifScan& scan) {
    std::string line;
    bool hasEnd = false;
    while (ReadPatternLine(slot, line)) {
        if (StartsWith(line, kCifRangeMin)) {
            if (!ReadRangeValue(line, scan.start, scan.hasStart)) return false;
        } else if (StartsWith(line, kCifRangeMax)) {
            if (!ReadRangeValue(line, scan.end, hasEnd)) return false;
        } else if (StartsWith(line, kCifRangeInc)) {
            if (!ReadRangeValue(line, scan.step, scan.hasStep)) return false;
        } else if (StartsWith(line, kCifIntensities)) {
            return true;
        }
    }
    return false;
}

// Reads the count lines into counts; returns the points stored, or -1 when a
// line that begins with a number cannot be read (refused, naming it). Blank
// lines become zero points only when a count follows them; counts beyond the
// room of counts are dropped with a listing line.
int ReadCounts(int slot, std::span<float> counts) {
    const int room = static_cast<int>(counts.size());
    int n = 0, blanksHeld = 0, dropped = 0;
    auto store = [&](float value) {
        if (n < room) counts[n++] = value;
        else ++dropped;
    };
    std::string line;
    while (ReadPatternLine(slot, line)) {
        if (TrimmedLength(line) == 0) {
            ++blanksHeld;
            continue;
        }
        if (line[0] == '_' || line[0] == '#') break;
        float value = 0;
        if (fixed::readColumns(line, "(f20.0)", value) != fixed::READ_OK) {
            if (!BeginsWithNumber(line)) break;
            RefuseUnreadableLine(slot, line);
            return -1;
        }
        for (; blanksHeld > 0; --blanksHeld) store(0.f);
        store(value);
    }
    NoteDroppedPoints(slot, n, dropped);
    return n;
}

}  // namespace

bool ReadCifPattern(PatternRequest& request) {
    EngineFiles& files = engineFiles();
    PatternArrays& p = patternArrays();
    p.pointCount = 0;

    int n = 0;
    {
        if (!OpenPatternFile(files.rawDataFileName, files.rawDataFileSlot, kDataOpenError))
            return false;
        SlotGuard guard(files.rawDataFileSlot);
        CifScan scan;
        if (!ReadHeader(files.rawDataFileSlot, scan)) {
            ShowMessage(kFileError, kDataHeaderError);
            return false;
        }
        if (!scan.hasStart || !scan.hasStep) {
            WriteFailureLine(kScanValuesMissing);
            return false;
        }
        request.scanStart = scan.start;
        request.scanStep = scan.step;
        n = ReadCounts(files.rawDataFileSlot, FirstPoints(p.yObs, MAX_LINE_POINTS));
    }
    if (n < 0) return false;
    CountsAsVariances(n);

    if (files.backgroundFileSlot != 0) {
        if (!OpenPatternFile(files.backgroundFileName, files.backgroundFileSlot, kBackgroundOpenError))
            return false;
        SlotGuard guard(files.backgroundFileSlot);
        CifScan background;
        if (!ReadHeader(files.backgroundFileSlot, background)) {
            ShowMessage(kFileError, kBackgroundHeaderError);
            return false;
        }
        if (background.hasStart) request.scanStart = background.start;
        if (background.hasStep) request.scanStep = background.step;
        std::string dropped;
        if (!ReadPatternLine(files.backgroundFileSlot, dropped)) {
            ShowMessage(kFileError, kBackgroundDropError);
            return false;
        }
        const int read = ReadCounts(files.backgroundFileSlot, FirstPoints(p.backgroundObs, MAX_LINE_POINTS));
        if (read < 0) return false;
        n = std::min(n, read);
    }

    p.pointCount = n;
    request.weightingScheme = 2;
    return true;
}

}  // namespace korvane::engine
