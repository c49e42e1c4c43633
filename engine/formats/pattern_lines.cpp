// Line services shared by the text pattern formats.
#include "engine/formats/pattern_lines.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/text_routines.hpp"
#include "engine/engine_state.hpp"

namespace korvane::engine {

namespace {

// ReadCountLines caps a layout's fields per line at this value and sizes its per-line value array
// by it, so a layout asking for more than ten fields reads only the first ten.
constexpr int MAX_FIELDS_PER_LINE = 10;   // dat has ten, udf eight

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A "D" or "d" counts as an exponent only between a digit or point and a digit or sign, so the "d"
// of "1.5d+03" is replaced but a letter at the start or end of a word never is.
bool IsExponentD(std::string_view text, size_t i) {
    if ((text[i] != 'D' && text[i] != 'd') || i == 0 || i + 1 >= text.size()) return false;
    const char before = text[i - 1], after = text[i + 1];
    return (IsDigit(before) || before == '.') && (IsDigit(after) || after == '+' || after == '-');
}

}  // namespace

// Any digit makes the text a number here, so "x1" counts; CountListValues and the CIF count check
// use this loose test to count values.
bool HoldsNumber(std::string_view text) {
    return std::any_of(text.begin(), text.end(), IsDigit);
}

bool IsBlankLine(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// After leading blanks and tabs, an optional sign and then an optional point must be followed by a
// digit: "-.5" and " 3x" pass, "-x", ".", "e5" and a blank line fail.
bool BeginsWithNumber(std::string_view line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos) return false;
    if (line[i] == '+' || line[i] == '-') ++i;
    if (i < line.size() && line[i] == '.') ++i;
    return i < line.size() && IsDigit(line[i]);
}

void ExponentDAsE(std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (IsExponentD(text, i)) text[i] = 'E';
}

// The D exponents become E before CleanNumberList sees the line, and its result is passed back
// unchanged.
int CleanPatternLine(std::string& line) {
    ExponentDAsE(line);
    return CleanNumberList(line);
}

// The whole text must convert: "12abc" fails because from_chars stops before the end. Example:
// "+1.5d2" becomes "+1.5E2", the plus is skipped, and 150 is stored; value is left untouched on
// failure.
bool ReadPatternNumber(std::string_view text, float& value) {
    std::string number(text);
    ExponentDAsE(number);
    const size_t sign = !number.empty() && (number[0] == '+' || number[0] == '-') ? 1 : 0;
    const size_t lead = sign < number.size() && number[sign] == '.' ? sign + 1 : sign;
    if (lead >= number.size() || !IsDigit(number[lead])) return false;   // no "inf" or "nan"
    const char* begin = number.data() + (number[0] == '+' ? 1 : 0);   // from_chars takes no plus sign
    const char* end = number.data() + number.size();
    float v = 0;
    const auto [stop, error] = std::from_chars(begin, end, v);
    if (error != std::errc() || stop != end) return false;
    value = v;
    return true;
}

// The line number is the slot's current one, so this must be called before any further line is
// read from the slot.
void RefuseUnreadableLine(int slot, std::string_view line) {
    WriteFailureLine(" Line " + std::to_string(PatternLineNumber(slot)) + " of " + SlotFileName(slot) +
                     " begins with a number that cannot be read: " + std::string(TrimBlanks(line)));
}

// Called after a blank line has been read: lines read ahead are consumed, blank ones and those
// kind passes over are skipped, and the end of the file or a new section returns true; a line of
// points returns false with a failure line naming the blank line.
bool BlankLineEndsTheData(int slot, const std::function<LineAfterBlank(std::string_view)>& kind) {
    const int blankLine = PatternLineNumber(slot);
    std::string line;
    while (ReadPatternLine(slot, line)) {
        if (IsBlankLine(line)) continue;
        switch (kind(line)) {
            case LineAfterBlank::kPassedOver: continue;
            case LineAfterBlank::kNewSection: return true;
            case LineAfterBlank::kPoints:
                WriteFailureLine(" Line " + std::to_string(blankLine) + " of " + SlotFileName(slot) +
                                 " is a blank line among the points: line " +
                                 std::to_string(PatternLineNumber(slot)) + " after it holds points again: " +
                                 std::string(TrimBlanks(line)));
                return false;
        }
    }
    return true;
}

// Pieces between commas are counted when they hold a digit; the loop runs while begin <= size so
// the piece after the last comma is also checked. Example: "1.0,,0.05" gives pieces "1.0", "" and
// "0.05", so 2 values.
int CountListValues(std::string_view cleaned) {
    int values = 0;
    size_t begin = 0;
    while (begin <= cleaned.size()) {
        size_t comma = cleaned.find(',', begin);
        if (comma == std::string_view::npos) comma = cleaned.size();
        if (HoldsNumber(cleaned.substr(begin, comma - begin))) ++values;
        begin = comma + 1;
    }
    return values;
}

// Each field takes width columns unless a comma falls inside them, which ends the field there; the
// next field starts after the comma. Example, width 8: "12,34567890" gives [0,2) then [3,11). The
// last field may be shorter than width.
std::vector<ColumnField> ColumnFields(std::string_view line, int width, int maxFields) {
    std::vector<ColumnField> fields;
    size_t q = 0;
    for (int field = 1; field <= maxFields && q < line.size(); ++field) {
        const std::string_view text = line.substr(q, size_t(width));
        const size_t comma = text.find(',');
        if (comma != std::string_view::npos) {
            fields.push_back({q, q + comma});
            q += comma + 1;
        } else {
            fields.push_back({q, q + text.size()});
            q += size_t(width);
        }
    }
    return fields;
}

// The result is the number of the last non-blank field, not a count of non-blank fields: fields
// "1", blank, "3" give 3.
int FieldsPresent(std::string_view line, int width, int maxFields) {
    int present = 0, field = 0;
    for (const ColumnField& f : ColumnFields(line, width, maxFields)) {
        ++field;
        if (!IsBlankLine(line.substr(f.begin, f.end - f.begin))) present = field;
    }
    return present;
}

// A field is split when a blank follows its first digit and lies before its last digit, as "  12
// 34". The line is returned as 0 for the caller to fill in; field 0 means no split field.
SplitCountField FindSplitCountField(std::string_view line, int width, int maxFields) {
    int field = 0;
    for (const ColumnField& f : ColumnFields(line, width, maxFields)) {
        ++field;
        const std::string_view text = line.substr(f.begin, f.end - f.begin);
        const size_t firstDigit = text.find_first_of("0123456789");
        const size_t lastDigit = text.find_last_of("0123456789");
        if (firstDigit == std::string_view::npos) continue;
        const size_t blank = text.find_first_of(" \t", firstDigit);
        if (blank != std::string_view::npos && blank < lastDigit)
            return {0, field, f.begin, f.end, std::string(text)};
    }
    return {};
}

// Columns are reported from 1, so begin+1 through end.
void RefuseSplitCountField(int slot, const SplitCountField& split) {
    WriteFailureLine(" Line " + std::to_string(split.line) + " of " + SlotFileName(slot) +
                     " holds digits on both sides of a blank in count field " + std::to_string(split.field) +
                     " (columns " + std::to_string(split.begin + 1) + "-" + std::to_string(split.end) +
                     "): " + std::string(TrimBlanks(split.text)));
}

// Values are counted into n even beyond room, so the number dropped can be reported. Each held
// blank line becomes a full line of perLine zeros once a count line follows, so blank lines at the
// end give no points.
int ReadCountLines(int slot, const CountLineLayout& layout, std::span<float> counts, SplitCountField& split) {
    const int room = static_cast<int>(counts.size());
    const int perLine = std::min(layout.perLine, MAX_FIELDS_PER_LINE);
    int n = 0;   // points read, stored or not
    int lastLineFields = 0;
    int blanksHeld = 0;
    std::string line;
    split = {};
    while (ReadPatternLine(slot, line)) {
        // For layouts with slashEnds the line is cut at its "/" before it is tested or read.
        const size_t slash = layout.slashEnds ? line.find('/') : std::string::npos;
        if (slash != std::string::npos) line.resize(slash);
        if (IsBlankLine(line)) {
            if (slash != std::string::npos) break;   // a "/" of its own after the last count line
            ++blanksHeld;
            continue;
        }
        std::array<float, MAX_FIELDS_PER_LINE> values{};
        std::span<float> lineValues(values.data(), size_t(perLine));
        if (fixed::readColumns(line, layout.layout, lineValues) != fixed::READ_OK) {
            if (!BeginsWithNumber(line)) break;
            RefuseUnreadableLine(slot, line);
            return -1;
        }
        // Only the first split field is recorded; reading goes on and the caller decides whether
        // to refuse it.
        if (split.line == 0) {
            split = FindSplitCountField(line, layout.width, perLine);
            if (split.field != 0) split.line = PatternLineNumber(slot);
        }
        for (; blanksHeld > 0; --blanksHeld) {
            for (int k = n; k < std::min(n + perLine, room); ++k) counts[k] = 0.f;
            n += perLine;
        }
        for (int k = 0; k < perLine && n + k < room; ++k) counts[n + k] = lineValues[k];
        n += perLine;
        lastLineFields = FieldsPresent(line, layout.width, perLine);
        if (slash != std::string::npos) break;   // nothing after the "/" is read
    }
    // The last line read gives only the values it holds.
    if (n > 0) n -= perLine - lastLineFields;
    const int stored = std::min(n, room);
    NoteDroppedPoints(slot, stored, n - stored);
    return stored;
}

// Only a listing line is written; the caller shortens the pattern to the smaller count.
void NoteShortenedPattern(std::string_view kind, std::string_view name, int filePoints, int patternPoints) {
    if (filePoints >= patternPoints) return;
    WriteListingLine(" " + std::string(kind) + " file " + std::string(TrimRight(name)) + " holds " +
                     std::to_string(filePoints) + " points, the pattern " + std::to_string(patternPoints) +
                     ": the pattern ends at point " + std::to_string(filePoints));
}

// The kind is lower-cased for the end of the message, so "Weights" ends it with "its weights".
bool GivesPoints(std::string_view kind, std::string_view name, int filePoints, int patternPoints) {
    if (filePoints > 0) return true;
    std::string value(kind);
    LowerCaseText(value);
    WriteFailureLine(" " + std::string(kind) + " file " + std::string(TrimRight(name)) +
                     " holds no points, the pattern " + std::to_string(patternPoints) + ": no point is given its " +
                     value);
    return false;
}

// The same count goes both to the listing and to the log.
void NoteDroppedPoints(int slot, int kept, int dropped) {
    if (dropped <= 0) return;
    WriteListingLine(fixed::formatLine("(a,i8,a,i6,a)", " Point limit:", dropped,
                                       " points after the first", kept, " dropped from ") +
                     SlotFileName(slot));
    WriteLogLine("Point limit: " + std::to_string(dropped) + " points after the first " + std::to_string(kept) +
                 " dropped from " + SlotFileName(slot));
}

// A negative n gives an empty span, and n is also clamped to the array's size, so the span never
// runs past the vector.
std::span<float> FirstPoints(std::vector<float>& array, int n) {
    return std::span<float>(array).first(std::min<size_t>(array.size(), size_t(std::max(n, 0))));
}

// Point i lies at start + step*i; example start 10, step 0.02, i 100 gives 12. Points at or below
// MIN_DIVERGENCE_TWO_THETA keep their background unchanged.
void CorrectBackground(float start, float step) {
    PatternArrays& p = patternArrays();
    for (int i = 0; i < p.pointCount; ++i) {
        const float twoTheta = start + step * static_cast<float>(i);
        if (twoTheta > MIN_DIVERGENCE_TWO_THETA)
            p.backgroundObs[i] = AutoDivergenceFactor(twoTheta) * p.backgroundObs[i];
    }
}

// The first n observed counts are copied into the weight array, which must hold at least n
// entries.
void CountsAsVariances(int n) {
    PatternArrays& p = patternArrays();
    std::copy_n(p.yObs.begin(), n, p.weight.begin());
}

// The first column is counted from 1; a line shorter than it gives an empty rest, which reads as
// 0.
bool ReadColumnsValue(std::string_view line, int first, std::string_view layout, float& value) {
    const std::string_view rest =
        line.size() >= size_t(first) ? line.substr(size_t(first - 1)) : std::string_view();
    if (TrimmedLength(rest) == 0) {   // a blank field reads 0
        value = 0.f;
        return true;
    }
    return fixed::readColumns(rest, layout, value) == fixed::READ_OK;
}

}  // namespace korvane::engine
