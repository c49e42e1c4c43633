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

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsLetter(c) || IsDigit(c) || c == '.' || c == '+' || c == '-'; }

// The length of the number that begins word (a sign, digits with at most
// one point, an exponent after E or e); 0 when it begins with none.
size_t NumberLength(std::string_view word) {
    size_t i = word.empty() || (word[0] != '+' && word[0] != '-') ? 0 : 1;
    int digits = 0;
    for (bool point = false; i < word.size(); ++i) {
        if (IsDigit(word[i])) ++digits;
        else if (word[i] == '.' && !point) point = true;
        else break;
    }
    if (digits == 0) return 0;
    if (i < word.size() && (word[i] == 'E' || word[i] == 'e')) {
        size_t j = i + 1;
        if (j < word.size() && (word[j] == '+' || word[j] == '-')) ++j;
        size_t k = j;
        while (k < word.size() && IsDigit(word[k])) ++k;
        if (k > j) i = k;
    }
    return i;
}

// Blanks the names of a line, words of letters, digits and "_" such as
// "column_1", "WL1" or "Cu1": their digits are no number. A number with a
// unit after it ("200cps", "1.5406A") keeps its number; words without a
// letter are left to the cleaning.
void BlankNames(std::string& line) {
    for (size_t i = 0; i < line.size();) {
        if (!IsWordChar(line[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < line.size() && IsWordChar(line[end])) ++end;
        const std::string_view word(line.data() + i, end - i);
        if (std::any_of(word.begin(), word.end(), IsLetter)) {
            const size_t number = NumberLength(word);
            const std::string_view rest = word.substr(number);
            const bool unit = number > 0 && std::all_of(rest.begin(), rest.end(), IsLetter);
            std::fill(line.begin() + long(i + (unit ? number : 0)), line.begin() + long(end), ' ');
        }
        i = end;
    }
}

// The lines of a point file that hold one number (a wavelength, a point
// count): no points. Those before the first point and after the last are
// passed over, named in one log line; one among the points refuses the file.
class OneNumberLines {
public:
    explicit OneNumberLines(int slot) : slot_(slot) {}

    void Note(int number, std::string text) {
        AdjustLeft(text);
        pending_.push_back({number, std::string(TrimRight(text))});
    }

    // A point follows the lines noted since the last one; false, with the
    // failure line naming the first of them, when there was a point before.
    bool PointFollows(bool pointBefore) {
        if (!pending_.empty() && pointBefore) {
            WriteFailureLine(" Line " + std::to_string(pending_.front().number) + " of " + SlotFileName(slot_) +
                             " holds one number among the points: " + pending_.front().text);
            return false;
        }
        Pass();
        return true;
    }

    // The lines noted so far are passed over (before the first point or after
    // the last).
    void Pass() {
        for (const Line& l : pending_) passed_.push_back(l.number);
        pending_.clear();
    }

    // At the end of the data: the log line naming the lines passed over.
    void Finish() {
        Pass();
        if (passed_.empty()) return;
        std::string numbers;
        const size_t named = std::min(passed_.size(), NAMED_LINES);
        for (size_t i = 0; i < named; ++i) numbers += (i > 0 ? ", " : "") + std::to_string(passed_[i]);
        if (passed_.size() > named) numbers += " and " + std::to_string(passed_.size() - named) + " more";
        WriteLogLine(std::string(passed_.size() == 1 ? "Line " : "Lines ") + numbers + " of " + SlotFileName(slot_) +
                     (passed_.size() == 1 ? " holds" : " hold") + " one number, no point: passed over");
    }

private:
    static constexpr size_t NAMED_LINES = 10;
    struct Line {
        int number;
        std::string text;
    };
    int slot_;
    std::vector<Line> pending_;
    std::vector<int> passed_;
};

// The cleaned number list of a raw line, names blanked first; true when
// the line was blank from the start.
bool CleanPointLine(std::string& line) {
    BlankNames(line);
    return CleanNumberList(line) == 1;
}

// Reads the xy lines of slot into columns; returns the points stored, or -1
// when a line of one number stands among the points.
// Points beyond the room of the columns are dropped with a listing line.
int ReadXyLines(int slot, XyFile kind, const PointColumns& columns) {
    const int room = static_cast<int>(std::min(columns.twoTheta.size(), columns.value.size()));
    int n = 0, dropped = 0, number = 0;
    OneNumberLines oneNumber(slot);
    std::string line;
    while (ReadPatternLine(slot, line)) {
        ++number;
        if (kind == XyFile::Pattern && StartsWith(line, kXyEndMarker)) break;
        if (StartsWith(line, kXyScanHeading)) {
            n = dropped = 0;
            oneNumber.Pass();
            continue;
        }
        const std::string raw = line;
        const bool blank = CleanPointLine(line);
        if (kind == XyFile::Pattern && engineJob().engineDebug != 0 && n <= DEBUG_LINES)
            WriteLogLine(line);
        // Before the first point a weights or background file may have headings.
        const bool ends = kind == XyFile::Other && n > 0;
        if (blank && ends) break;
        if (blank || !HoldsNumber(line)) continue;   // a heading is no point at 0 degrees
        float angle = 0, value = 0;
        if (fixed::readColumns(line, "(2f15.0)", angle, value) != fixed::READ_OK) {
            if (ends) break;
            continue;
        }
        if (CountListValues(line) < 2) {
            oneNumber.Note(number, raw);
            continue;
        }
        if (!oneNumber.PointFollows(n + dropped > 0)) return -1;
        if (n == room) {
            ++dropped;
            continue;
        }
        columns.twoTheta[n] = angle;
        columns.value[n] = value;
        ++n;
    }
    oneNumber.Finish();
    NoteDroppedPoints(slot, n, dropped);
    return n;
}

// Reads the epf lines of slot into columns; returns the points stored, or -1
// when a line of one number stands among the points. A line of two numbers
// is a point whose third reads 0.
// Points beyond the room of the columns are dropped with a listing line.
int ReadEpfLines(int slot, const PointColumns& columns) {
    const int room = static_cast<int>(std::min(columns.twoTheta.size(), columns.value.size()));
    int n = 0, dropped = 0, number = 0;
    OneNumberLines oneNumber(slot);
    std::string line;
    while (ReadPatternLine(slot, line)) {
        ++number;
        const std::string raw = line;
        const bool blank = CleanPointLine(line);
        if (blank && n > 0) break;
        if (blank || !HoldsNumber(line)) continue;   // a heading does not end the data
        float angle = 0, value = 0, deviation = 0;
        if (fixed::readColumns(line, "(3f15.0)", angle, value, deviation) != fixed::READ_OK) {
            if (n > 0) break;
            continue;   // a heading before the data, such as "2Theta I sigma"
        }
        if (CountListValues(line) < 2) {
            oneNumber.Note(number, raw);
            continue;
        }
        if (!oneNumber.PointFollows(n + dropped > 0)) return -1;
        if (n == room) {
            ++dropped;
            continue;
        }
        columns.twoTheta[n] = angle;
        columns.value[n] = value;
        if (!columns.deviation.empty()) columns.deviation[n] = deviation;
        ++n;
    }
    oneNumber.Finish();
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
