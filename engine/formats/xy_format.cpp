// The xy, txt and epf pattern formats: one point per line with its two-theta.
#include "engine/formats/xy_format.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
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
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";   // may open a file saved as UTF-8

// How the lines of a point file are read.
struct PointFileRules {
    int numbers;               // the numbers a point may give: two-theta, value (and epf's deviation)
    bool endLine;              // a "ceo" line ends the data (the xy pattern)
    bool restartLine;          // a "     Angle" line starts the data afresh (xy)
    bool endsAfterPoints;      // after the first point, a blank line ends the data; points after it refuse the file
    bool debug;                // the cleaned lines go to the log while at most ten points are stored
};

// The columns of one point: angle, value and (epf) standard deviation.
struct PointColumns {
    std::span<float> twoTheta;
    std::span<float> value;
    std::span<float> deviation;   // empty where the file gives none or it is dropped
};

bool StartsWith(std::string_view line, std::string_view text) {
    return line.substr(0, text.size()) == text;
}

// Letters of a word: ASCII letters, "_" and the bytes of other characters
// (a Greek theta, a degree sign), so that a unit written with them stays
// attached to its number.
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsLetter(c) || IsDigit(c) || c == '.' || c == '+' || c == '-'; }
// What may stand between the numbers of a point.
bool IsPointSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == ':'; }

// The length of the number that begins word (a sign, digits with at most
// one point, an exponent after E or D in either case); 0 when it begins
// with none.
size_t NumberLength(std::string_view word) {
    size_t i = word.empty() || (word[0] != '+' && word[0] != '-') ? 0 : 1;
    int digits = 0;
    for (bool point = false; i < word.size(); ++i) {
        if (IsDigit(word[i])) ++digits;
        else if (word[i] == '.' && !point) point = true;
        else break;
    }
    if (digits == 0) return 0;
    if (i < word.size() && (word[i] == 'E' || word[i] == 'e' || word[i] == 'D' || word[i] == 'd')) {
        size_t j = i + 1;
        if (j < word.size() && (word[j] == '+' || word[j] == '-')) ++j;
        size_t k = j;
        while (k < word.size() && IsDigit(word[k])) ++k;
        if (k > j) i = k;
    }
    return i;
}

// The end of the word of letters, digits, points and signs that begins at begin.
size_t WordEnd(std::string_view line, size_t begin) {
    while (begin < line.size() && IsWordChar(line[begin])) ++begin;
    return begin;
}

// The number of a word, alone or with a unit attached ("200cps", "1.5406A",
// "2Theta"): empty when the word is no number, such as "column_1", "WL1" or
// "1.2.3".
std::string_view WordNumber(std::string_view word) {
    const size_t n = NumberLength(word);
    const bool unit = std::all_of(word.begin() + long(n), word.end(), IsLetter);
    return n > 0 && unit ? word.substr(0, n) : std::string_view();
}

// The numbers a line begins with, at most `most` of them: the first word
// after blanks and tabs and each next one after blanks, tabs, commas,
// semicolons or colons, while they are numbers. What follows them is no
// part of the point ("10.00 1696.0 # pt 1"). -1 when one of those words
// begins as a number but is none ("1.2.3", "5x0"): the line cannot be read.
int LeadingNumbers(std::string_view line, int most, std::array<std::string_view, 3>& numbers) {
    int count = 0;
    size_t at = line.find_first_not_of(" \t");
    while (at != std::string_view::npos && count < most) {
        const size_t end = WordEnd(line, at);
        const std::string_view word = line.substr(at, end - at);
        const std::string_view number = WordNumber(word);
        if (number.empty()) return NumberLength(word) > 0 ? -1 : count;
        numbers[size_t(count++)] = number;
        at = end;
        while (at < line.size() && IsPointSeparator(line[at])) ++at;
        if (at == end || at == line.size()) break;
    }
    return count;
}

// The numbers standing as words of a line, not the digits of a name.
int NumberWords(std::string_view line) {
    int count = 0;
    for (size_t at = 0; at < line.size();) {
        const size_t end = WordEnd(line, at);
        if (end == at) {
            ++at;
            continue;
        }
        if (!WordNumber(line.substr(at, end - at)).empty()) ++count;
        at = end;
    }
    return count;
}

// Reads one number of a point line, whatever its width (numbers such as
// "1.000000000000000000e+01" are wider than the columns of a fixed field).
bool ReadPointNumber(std::string_view number, float& value) {
    return fixed::readColumns(number, "(f" + std::to_string(number.size()) + ".0)", value) == fixed::READ_OK;
}

// The lines of a point file that are no point but begin with a number: a
// line that begins with one number and not a second (a wavelength, a point
// count), and one that begins with a number that cannot be read ("1.2.3 4");
// and a text line holding one number ("# WL1: 1.540600", "2Theta Counts").
// Those before the first point and after the last are passed over, named in
// one log line; one beginning with a number among the points refuses the
// file, while text lines among the points are passed over.
class NoPointLines {
public:
    explicit NoPointLines(int slot) : slot_(slot) {}

    // A line that is no point; why says what it holds when it begins with a
    // number (kOneNumber or kUnreadableNumber), empty for a text line.
    void Note(int number, std::string text, std::string_view why) {
        AdjustLeft(text);
        pending_.push_back({number, std::string(TrimRight(text)), why});
    }

    // A point follows the lines noted since the last one; false, with the
    // failure line naming the first that begins with a number, when there
    // was a point before.
    bool PointFollows(bool pointBefore) {
        if (!pointBefore) {
            Pass();
            return true;
        }
        const auto refused =
            std::find_if(pending_.begin(), pending_.end(), [](const Line& l) { return !l.why.empty(); });
        if (refused != pending_.end()) {
            WriteFailureLine(" Line " + std::to_string(refused->number) + " of " + SlotFileName(slot_) + " " +
                             std::string(refused->why) + " among the points: " + refused->text);
            return false;
        }
        pending_.clear();
        return true;
    }

    // The lines noted so far are passed over (before the first point or after
    // the last).
    void Pass() {
        for (const Line& l : pending_) (l.why == kUnreadableNumber ? unreadable_ : oneNumber_).push_back(l.number);
        pending_.clear();
    }

    // At the end of the data: the log lines naming the lines passed over.
    void Finish() {
        Pass();
        logPassed(oneNumber_, "one number, no point");
        logPassed(unreadable_, "a number that cannot be read, no point");
    }

    static constexpr std::string_view kOneNumber = "holds one number";
    static constexpr std::string_view kUnreadableNumber = "begins with a number that cannot be read";

private:
    static constexpr size_t NAMED_LINES = 10;
    struct Line {
        int number;
        std::string text;
        std::string_view why;   // kOneNumber, kUnreadableNumber, or empty for a text line
    };

    void logPassed(const std::vector<int>& passed, std::string_view what) const {
        if (passed.empty()) return;
        std::string numbers;
        const size_t named = std::min(passed.size(), NAMED_LINES);
        for (size_t i = 0; i < named; ++i) numbers += (i > 0 ? ", " : "") + std::to_string(passed[i]);
        if (passed.size() > named) numbers += " and " + std::to_string(passed.size() - named) + " more";
        WriteLogLine(std::string(passed.size() == 1 ? "Line " : "Lines ") + numbers + " of " + SlotFileName(slot_) +
                     (passed.size() == 1 ? " holds " : " hold ") + std::string(what) + ": passed over");
    }

    int slot_;
    std::vector<Line> pending_;
    std::vector<int> oneNumber_, unreadable_;
};

// Whether every number of a line is a whole number written without a point or
// an exponent ("   220   214   219"), as counts are.
bool AllWholeNumbers(std::string_view line) {
    for (size_t at = 0; at < line.size();) {
        const size_t end = WordEnd(line, at);
        if (end == at) {
            ++at;
            continue;
        }
        const std::string_view number = WordNumber(line.substr(at, end - at));
        if (!number.empty() && number.find_first_not_of("+-0123456789") != std::string_view::npos) return false;
        at = end;
    }
    return true;
}

// The angle of a point line: its first number, when it begins with two
// numbers that can be read; false for any other line.
bool PointAngle(std::string_view line, int most, float& angle) {
    std::array<std::string_view, 3> numbers;
    const int leading = LeadingNumbers(line, most, numbers);
    float value = 0;
    bool read = leading >= 2;
    for (int k = 0; read && k < leading; ++k) read = ReadPointNumber(numbers[size_t(k)], k == 0 ? angle : value);
    return read;
}

// The points of a file are one scan of two-theta: no angle lies beyond 180
// degrees or below the angle of the point before it (equal angles pass, as a
// fine step written to few decimals gives them). A point that breaks this is
// no point of two-theta and count: the lines of a file of another layout read
// as points (a dat file's start and step, then its counts ten a line, give
// angles such as 220, or 49 then 32), or a scan written from its highest
// angle down. The file is refused, naming the line and why.
class ScanOrder {
public:
    ScanOrder(int slot, const PointFileRules& rules) : slot_(slot), rules_(rules) {}

    // A new scan starts (a "     Angle" heading).
    void Restart() {
        lastLine_ = 0;
        rose_ = false;
    }

    // The point of line lineNumber lies at angle: true when it continues the
    // scan; false, with the failure line, when it breaks the scan's order
    // (the lines after it, still to be read from the slot, tell a scan
    // written downwards from a file of another layout).
    bool Accepts(int lineNumber, float angle, std::string_view line) {
        const bool beyond = angle > MAX_TWO_THETA;
        if (beyond || (lastLine_ > 0 && angle < last_)) {
            Refuse(lineNumber, angle, line, beyond);
            return false;
        }
        rose_ = rose_ || (lastLine_ > 0 && angle > last_);
        last_ = angle;
        lastLine_ = lineNumber;
        return true;
    }

private:
    static constexpr float MAX_TWO_THETA = 180.f;
    static constexpr int COUNTS_A_LINE = 4;   // fewer may be a point, its deviation and a note

    static std::string Angle(float a) { return std::string(TrimBlanks(fixed::formatLine("(f12.4)", a))); }

    // The failure line of the point of line lineNumber at angle, beyond 180
    // degrees or below the point before it: the file looks like counts
    // several to a line, or its angles rise and fall, or the scan descends.
    void Refuse(int lineNumber, float angle, std::string_view line, bool beyond) const {
        std::string text = " Line " + std::to_string(lineNumber) + " of " + SlotFileName(slot_) +
                           " gives the angle " + Angle(angle);
        text += beyond ? ", beyond 180 degrees: "
                       : ", below " + Angle(last_) + " on line " + std::to_string(lastLine_) + ": ";
        const int numbers = NumberWords(line);
        if (numbers > rules_.numbers && numbers >= COUNTS_A_LINE && AllWholeNumbers(line))
            text += "the line holds " + std::to_string(numbers) +
                    " whole numbers: the file looks like counts several to a line (a dat or udf file), "
                    "not points of two-theta and count";
        else if (beyond)
            text += "no two-theta lies beyond 180 degrees: the line is no point of two-theta and count";
        else if (rose_ || RisesAfter(angle))
            text += "the file's angles rise and fall: its lines are no points of one scan of two-theta and count";
        else
            text += "the scan descends: its points are read in rising order, so write them from the lowest "
                    "angle up";
        WriteFailureLine(text);
    }

    // Whether a point line after the one just read, up to the end of its
    // scan, lies above the point before it, angle being the angle of the
    // line just read.
    bool RisesAfter(float angle) const {
        std::string line;
        float next = 0;
        while (ReadPatternLine(slot_, line)) {
            if ((rules_.endLine && StartsWith(line, kXyEndMarker)) ||
                (rules_.restartLine && StartsWith(line, kXyScanHeading)))
                break;
            if (!PointAngle(line, rules_.numbers, next)) continue;
            if (next > angle) return true;
            angle = next;
        }
        return false;
    }

    int slot_;
    const PointFileRules& rules_;
    int lastLine_ = 0;   // the line of the point before, 0 before the first
    float last_ = 0;     // its angle
    bool rose_ = false;  // an angle above the one before it was met
};

// A line after the blank line that ended the data: a point when it begins
// with two numbers that can be read, a new scan at a "     Angle" line, and
// passed over otherwise, as after the last point.
LineAfterBlank KindAfterBlank(std::string_view line, const PointFileRules& rules) {
    if (rules.restartLine && StartsWith(line, kXyScanHeading)) return LineAfterBlank::kNewSection;
    float angle = 0;
    return PointAngle(line, rules.numbers, angle) ? LineAfterBlank::kPoints : LineAfterBlank::kPassedOver;
}

// Reads the point lines of slot into columns; returns the points stored, or
// -1 when a line of one number, or one that begins with a number that cannot
// be read, stands among the points, when a point's angle breaks the order
// of a scan (ScanOrder), or (endsAfterPoints) points follow the blank line
// that ends them. A line is a point when it begins with two
// numbers; a line that does not begin with a number is passed over wherever
// it stands.
// Points beyond the room of the columns are dropped with a listing line.
int ReadPointLines(int slot, const PointFileRules& rules, const PointColumns& columns) {
    const int room = static_cast<int>(std::min(columns.twoTheta.size(), columns.value.size()));
    int n = 0, dropped = 0, lineNumber = 0;
    NoPointLines noPoint(slot);
    ScanOrder order(slot, rules);
    std::string line;
    while (ReadPatternLine(slot, line)) {
        if (++lineNumber == 1 && StartsWith(line, kByteOrderMark)) line.erase(0, kByteOrderMark.size());
        if (rules.endLine && StartsWith(line, kXyEndMarker)) break;
        if (rules.restartLine && StartsWith(line, kXyScanHeading)) {
            n = dropped = 0;
            noPoint.Pass();
            order.Restart();
            continue;
        }
        if (rules.debug && n <= DEBUG_LINES) {
            std::string cleaned = line;
            CleanPatternLine(cleaned);
            WriteLogLine(cleaned);
        }
        if (IsBlankLine(line)) {
            if (!rules.endsAfterPoints || n + dropped == 0) continue;
            if (!BlankLineEndsTheData(slot, [&](std::string_view next) { return KindAfterBlank(next, rules); }))
                return -1;
            break;
        }
        std::array<std::string_view, 3> numbers;
        const int leading = LeadingNumbers(line, rules.numbers, numbers);
        std::array<float, 3> values{};
        bool read = leading >= 0;
        for (int k = 0; k < leading; ++k) read = read && ReadPointNumber(numbers[size_t(k)], values[size_t(k)]);
        if (!read) {
            noPoint.Note(lineNumber, line, NoPointLines::kUnreadableNumber);
            continue;
        }
        if (leading < 2) {
            if (leading == 1 || NumberWords(line) == 1)
                noPoint.Note(lineNumber, line, leading == 1 ? NoPointLines::kOneNumber : std::string_view());
            continue;
        }
        if (!noPoint.PointFollows(n + dropped > 0) || !order.Accepts(lineNumber, values[0], line)) return -1;
        if (n == room) {
            ++dropped;
            continue;
        }
        columns.twoTheta[n] = values[0];
        columns.value[n] = values[1];
        if (!columns.deviation.empty()) columns.deviation[n] = values[2];
        ++n;
    }
    noPoint.Finish();
    NoteDroppedPoints(slot, n, dropped);
    return n;
}

PointFileRules XyPatternRules() { return {2, true, true, false, engineJob().engineDebug != 0}; }
constexpr PointFileRules XY_OTHER_RULES = {2, false, true, true, false};   // xy weights and background
constexpr PointFileRules EPF_RULES = {3, false, false, true, false};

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

// The pattern's step at point i (from 0) of n: the distance to the nearer of
// its neighbours; where both lie at its angle, the scan's mean step.
float StepAt(int i, int n, float meanStep) {
    const PatternArrays& p = patternArrays();
    float step = std::numeric_limits<float>::max();
    for (const int j : {i - 1, i + 1}) {
        if (j < 0 || j >= n) continue;
        const float distance = std::fabs(p.twoTheta[j] - p.twoTheta[i]);
        if (distance > 0) step = std::min(step, distance);
    }
    return step == std::numeric_limits<float>::max() ? std::fabs(meanStep) : step;
}

// A weights or background file gives the values of the pattern's points, at
// their angles: point i of the file lies nearer the pattern's point i than
// half the pattern's step there (StepAt), for the points both hold, and is
// that point, whatever the decimals its angle was written to. False, with
// the failure line naming the file and the first point that lies elsewhere
// (a background of a few points at angles of its own, a file of another
// scan); the pattern's angles stay.
bool AtThePatternsAngles(std::string_view kind, const std::string& name, std::span<const float> angles,
                         int filePoints, int patternPoints, float meanStep) {
    const PatternArrays& p = patternArrays();
    for (int i = 0; i < std::min(filePoints, patternPoints); ++i) {
        if (std::fabs(angles[i] - p.twoTheta[i]) < StepAt(i, patternPoints, meanStep) / 2) continue;
        auto angle = [](float a) { return std::string(TrimBlanks(fixed::formatLine("(f12.4)", a))); };
        WriteFailureLine(" Point " + std::to_string(i + 1) + " of the " + std::string(kind) + " file " +
                         std::string(TrimRight(name)) + " lies at " + angle(angles[i]) + " degrees, point " +
                         std::to_string(i + 1) + " of the pattern at " + angle(p.twoTheta[i]) +
                         ": the file's points are not the pattern's");
        return false;
    }
    return true;
}

// The angles of a weights or background file, apart from the pattern's.
std::vector<float> FileAngles() { return std::vector<float>(size_t(MAX_LINE_POINTS)); }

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
                              return ReadPointLines(slot, XyPatternRules(),
                                                 {LinePoints(p.twoTheta), LinePoints(p.yObs), {}});
                          });
    if (n < 0 || !ScanFromAngles(n, request)) return false;
    if (n < 1) return true;   // no points: the caller reports the empty pattern
    p.pointCount = n;

    if (request.autoDivergenceFootprint > 0)
        ApplyAutoDivergence(request.scanStart, request.scanStep, true, false);
    else
        CountsAsVariances(n);

    std::vector<float> angles = FileAngles();
    if (request.entryScheme == 2) {
        const int read = ReadPointFile(
            files.weightFileName, files.weightFileSlot, kXyWeightsOpenError, [&](int slot) {
                return ReadPointLines(slot, XY_OTHER_RULES, {angles, LinePoints(p.weight), {}});
            });
        if (read < 0 || !GivesPoints("Weights", files.weightFileName, read, n) ||
            !AtThePatternsAngles("weights", files.weightFileName, angles, read, n, request.scanStep))
            return p.pointCount = 0, false;
        NoteShortenedPattern("Weights", files.weightFileName, read, n);
        n = std::min(n, read);
    } else {
        CountsAsVariances(n);   // with the correction on, the variance is the corrected count
    }

    if (files.backgroundFileSlot != 0) {
        const int read = ReadPointFile(
            files.backgroundFileName, files.backgroundFileSlot, kXyBackgroundOpenError,
            [&](int slot) {
                return ReadPointLines(slot, XY_OTHER_RULES, {angles, LinePoints(p.backgroundObs), {}});
            });
        if (read < 0 || !GivesPoints("Background", files.backgroundFileName, read, n) ||
            !AtThePatternsAngles("background", files.backgroundFileName, angles, read, n, request.scanStep))
            return p.pointCount = 0, false;
        NoteShortenedPattern("Background", files.backgroundFileName, read, n);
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
                              return ReadPointLines(slot, EPF_RULES, {LinePoints(p.twoTheta), LinePoints(p.yObs),
                                                         LinePoints(p.weight)});
                          });
    if (n < 0 || !ScanFromAngles(n, request)) return false;
    if (n < 1) return true;   // no points: the caller reports the empty pattern
    for (int i = 0; i < n; ++i)
        p.weight[i] = p.weight[i] * p.weight[i];

    if (files.backgroundFileSlot != 0) {
        std::vector<float> angles = FileAngles();
        const int read = ReadPointFile(
            files.backgroundFileName, files.backgroundFileSlot, kEpfBackgroundOpenError,
            [&](int slot) { return ReadPointLines(slot, EPF_RULES, {angles, LinePoints(p.backgroundObs), {}}); });
        if (read < 0 || !GivesPoints("Background", files.backgroundFileName, read, n) ||
            !AtThePatternsAngles("background", files.backgroundFileName, angles, read, n, request.scanStep))
            return false;
        NoteShortenedPattern("Background", files.backgroundFileName, read, n);
        n = std::min(n, read);
    }

    p.pointCount = n;
    return true;
}

}  // namespace korvane::engine
