// The powder CIF pattern format: range items, then one count per line, or a
// loop whose lines hold the count in the column its items give.
#include "engine/formats/cif_pattern_format.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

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

// Where the count stands on a data line: the values a line of the loop holds
// (its items) and the count's place among them, from 0. A count outside a
// loop, or alone in its loop, stands alone on its line.
struct CountColumn {
    int items = 1;
    int column = 0;
};

// A line read ahead: the first line after the loop's items.
struct HeldLine {
    std::string text;
    int number = 0;
    bool held = false;
};

bool StartsWith(std::string_view line, std::string_view key) {
    return line.substr(0, key.size()) == key;
}

// The words of a line, between blanks and tabs.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = line.find_first_not_of(" \t");
    while (at != std::string_view::npos) {
        const size_t end = std::min(line.find_first_of(" \t", at), line.size());
        words.push_back(line.substr(at, end - at));
        at = line.find_first_not_of(" \t", end);
    }
    return words;
}

// A loop's item line: one word beginning with "_".
bool IsItemLine(std::string_view line) {
    const std::vector<std::string_view> words = Words(line);
    return words.size() == 1 && words[0][0] == '_';
}

bool IsLoopLine(std::string_view line) {
    const std::vector<std::string_view> words = Words(line);
    if (words.size() != 1 || words[0].size() != 5) return false;
    std::string word(words[0]);
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return word == "loop_";
}

bool ReadRangeValue(std::string_view line, float& value, bool& found) {
    if (!ReadColumnsValue(line.substr(0, RANGE_VALUE_COLUMN + 14), RANGE_VALUE_COLUMN, "(f15.6)", value))
        return false;
    found = true;
    return true;
}

// Reads the item lines of the loop after the intensity item, counting them
// into count; the first other line is held for the data. At the end of the
// file nothing is held.
void ReadItemsAfterTheCount(int slot, CountColumn& count, HeldLine& held) {
    std::string line;
    while (ReadPatternLine(slot, line)) {
        if (!IsItemLine(line)) {
            held = {line, PatternLineNumber(slot), true};
            return;
        }
        ++count.items;
    }
}

// Reads header lines up to the intensity item and, when it stands in a loop,
// the items that follow it; false on a failed read or the end of the file
// before the intensity item.
bool ReadHeader(int slot, CifScan& scan, CountColumn& count, HeldLine& held) {
    std::string line;
    bool hasEnd = false;
    bool inLoopItems = false;   // after "loop_", before the loop's first value
    int itemsBefore = 0;
    while (ReadPatternLine(slot, line)) {
        if (StartsWith(line, kCifIntensities)) {
            count = inLoopItems ? CountColumn{itemsBefore + 1, itemsBefore} : CountColumn{};
            if (inLoopItems) ReadItemsAfterTheCount(slot, count, held);
            return true;
        }
        if (IsLoopLine(line)) {
            inLoopItems = true;
            itemsBefore = 0;
        } else if (inLoopItems && IsItemLine(line)) {
            ++itemsBefore;
        } else if (const size_t first = line.find_first_not_of(" \t");
                   first != std::string::npos && line[first] != '#') {
            inLoopItems = false;   // a value: the loop's items are over
        }
        if (StartsWith(line, kCifRangeMin)) {
            if (!ReadRangeValue(line, scan.start, scan.hasStart)) return false;
        } else if (StartsWith(line, kCifRangeMax)) {
            if (!ReadRangeValue(line, scan.end, hasEnd)) return false;
        } else if (StartsWith(line, kCifRangeInc)) {
            if (!ReadRangeValue(line, scan.step, scan.hasStep)) return false;
        }
    }
    return false;
}

// The next line: the one held, or the next of the file.
bool NextLine(int slot, HeldLine& held, std::string& line, int& number) {
    if (held.held) {
        line = std::move(held.text);
        number = held.number;
        held.held = false;
        return true;
    }
    if (!ReadPatternLine(slot, line)) return false;
    number = PatternLineNumber(slot);
    return true;
}

// Reads the line after the background's intensity item and drops it; in a
// loop of several items the blank lines before its first values are white
// space, passed over, and the line of those values is dropped. False at the
// end of the file.
bool DropFirstLine(int slot, HeldLine& held, const CountColumn& count) {
    std::string line;
    int number = 0;
    while (NextLine(slot, held, line, number))
        if (count.items == 1 || !IsBlankLine(line)) return true;
    return false;
}

void RefuseLine(int slot, int number, const std::string& why, std::string_view line) {
    WriteFailureLine(" Line " + std::to_string(number) + " of " + SlotFileName(slot) + " " + why + ": " +
                     std::string(TrimBlanks(line)));
}

enum class CountRead { kRead, kEnd, kRefused };

// Reads the count of one non-blank data line that does not begin with "_" or
// "#". A line holding the loop's values gives the value of the count's
// column; a count alone on its line is read from columns 1-20. A line that
// does not begin with a number and cannot be read so ends the data; one that
// begins with a number is refused, naming it, when it cannot be read or
// holds more values than its loop has items (an angle beside the count).
CountRead ReadCountLine(int slot, int number, const std::string& line, const CountColumn& count, float& value) {
    const std::vector<std::string_view> words = Words(line);
    if (count.items > 1) {
        if (words.size() == size_t(count.items)) {
            const std::string_view word = words[size_t(count.column)];
            if (ReadPatternNumber(word, value)) return CountRead::kRead;
            if (!BeginsWithNumber(line)) return CountRead::kEnd;
            RefuseLine(slot, number, "holds a count that cannot be read", line);
            return CountRead::kRefused;
        }
        if (!BeginsWithNumber(line)) return CountRead::kEnd;
        RefuseLine(slot, number,
                   "holds " + std::to_string(words.size()) + (words.size() == 1 ? " value" : " values") +
                       " where its loop has " + std::to_string(count.items) + " items",
                   line);
        return CountRead::kRefused;
    }
    const auto numbers = std::count_if(words.begin(), words.end(), [](std::string_view w) { return HoldsNumber(w); });
    if (numbers > 1) {
        if (!BeginsWithNumber(line)) return CountRead::kEnd;
        RefuseLine(slot, number, "holds " + std::to_string(numbers) + " numbers where one count stands", line);
        return CountRead::kRefused;
    }
    if (fixed::readColumns(line, "(f20.0)", value) == fixed::READ_OK) return CountRead::kRead;
    if (!BeginsWithNumber(line)) return CountRead::kEnd;
    RefuseLine(slot, number, "begins with a number that cannot be read", line);
    return CountRead::kRefused;
}

// Reads the count lines into counts; returns the points stored, or -1 when a
// line that begins with a number cannot be read as a count (refused, naming
// it). In a loop of several items a blank line is white space between its
// values; where the count stands alone on its line, blank lines become zero
// points when a count follows them. Counts beyond the room of counts are
// dropped with a listing line.
int ReadCounts(int slot, HeldLine& held, const CountColumn& count, std::span<float> counts) {
    const int room = static_cast<int>(counts.size());
    int n = 0, blanksHeld = 0, dropped = 0;
    auto store = [&](float value) {
        if (n < room) counts[n++] = value;
        else ++dropped;
    };
    std::string line;
    int number = 0;
    while (NextLine(slot, held, line, number)) {
        if (IsBlankLine(line)) {
            if (count.items == 1) ++blanksHeld;
            continue;
        }
        if (line[0] == '_' || line[0] == '#') break;
        float value = 0;
        const CountRead read = ReadCountLine(slot, number, line, count, value);
        if (read == CountRead::kRefused) return -1;
        if (read == CountRead::kEnd) break;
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
        CountColumn count;
        HeldLine held;
        if (!ReadHeader(files.rawDataFileSlot, scan, count, held)) {
            ShowMessage(kFileError, kDataHeaderError);
            return false;
        }
        if (!scan.hasStart || !scan.hasStep) {
            WriteFailureLine(kScanValuesMissing);
            return false;
        }
        request.scanStart = scan.start;
        request.scanStep = scan.step;
        n = ReadCounts(files.rawDataFileSlot, held, count, FirstPoints(p.yObs, MAX_LINE_POINTS));
    }
    if (n < 0) return false;
    if (n < 1) return true;   // no points: the caller reports the empty pattern
    CountsAsVariances(n);

    if (files.backgroundFileSlot != 0) {
        if (!OpenPatternFile(files.backgroundFileName, files.backgroundFileSlot, kBackgroundOpenError))
            return false;
        SlotGuard guard(files.backgroundFileSlot);
        CifScan background;
        CountColumn count;
        HeldLine held;
        if (!ReadHeader(files.backgroundFileSlot, background, count, held)) {
            ShowMessage(kFileError, kBackgroundHeaderError);
            return false;
        }
        if (background.hasStart) request.scanStart = background.start;
        if (background.hasStep) request.scanStep = background.step;
        if (!DropFirstLine(files.backgroundFileSlot, held, count)) {
            ShowMessage(kFileError, kBackgroundDropError);
            return false;
        }
        const int read =
            ReadCounts(files.backgroundFileSlot, held, count, FirstPoints(p.backgroundObs, MAX_LINE_POINTS));
        if (read < 0 || !GivesPoints("Background", files.backgroundFileName, read, n)) return false;
        NoteShortenedPattern("Background", files.backgroundFileName, read, n);
        n = std::min(n, read);
    }

    p.pointCount = n;
    request.weightingScheme = 2;
    return true;
}

}  // namespace korvane::engine
