// Line services shared by the text pattern formats (xy, txt, epf, udf, xrdml,
// dat, uxd, powder CIF): cleaned point lines, count lines of fixed fields with
// an honest last line, scan values that may be missing, and their messages.
#pragma once
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "engine/formats/pattern_reader.hpp"

namespace korvane::engine {

// A header without its scan start or step, and a scan of one point, leave
// no scan to describe: the reader writes one of these and reads no points.
constexpr std::string_view kScanValuesMissing = " Scan start or step missing in the pattern file";
constexpr std::string_view kSinglePointScan = " Only one point in the pattern file: no scan step";

// True when the text holds a digit, i.e. at least one number to read.
bool HoldsNumber(std::string_view text);

// True for a blank line: nothing but blanks and tabs, or nothing at all.
// Every pattern reader takes such a line as it takes an empty one.
bool IsBlankLine(std::string_view line);

// True when the line begins (after blanks and tabs) with a number: a digit,
// or a sign or point followed by one.
bool BeginsWithNumber(std::string_view line);

// An exponent written with D, as double precision writes it ("3.031670D+04"),
// turned into E, as the record readers take it: a D or d between a digit or
// point and a digit or sign.
void ExponentDAsE(std::string& text);

// CleanNumberList (app/base/text_routines.hpp) of a pattern line, an
// exponent written with D kept as its E form.
int CleanPatternLine(std::string& line);

// One number of a pattern file as a whole text: a sign, digits with at most
// one point, an exponent after E or D; false for anything else.
bool ReadPatternNumber(std::string_view text, float& value);

// Writes the failure line of the line last read from slot, which begins with
// a number but cannot be read: the file is refused, naming the line.
void RefuseUnreadableLine(int slot, std::string_view line);

// What a line after a blank line that ended the data is to its reader.
enum class LineAfterBlank {
    kPassedOver,   // a comment or a heading the reader skips
    kPoints,       // a line the reader takes as points
    kNewSection,   // the keys of a next section (uxd's next range)
};

// The data of the file on slot end at the blank line just read. Reads the
// lines after it, passing over blank ones and those kind passes over, to the
// first line that decides: true when that is the end of the file or a new
// section, false when it is again a line of points, which would be lost:
// the file is refused, naming the blank line.
bool BlankLineEndsTheData(int slot, const std::function<LineAfterBlank(std::string_view)>& kind);

// The number of values in a cleaned number list (items between commas that
// hold a digit).
int CountListValues(std::string_view cleaned);

// The text of one field of a fixed-column read: columns [begin, end) of its
// line (from 0), a comma that ends it early left out.
struct ColumnField {
    size_t begin = 0, end = 0;
};

// The fields of `width` columns a read takes from line, at most maxFields,
// up to the end of the line; a comma ends a field early and the next one
// starts right after it.
std::vector<ColumnField> ColumnFields(std::string_view line, int width, int maxFields);

// The number of fields of `width` columns, at most maxFields, up to and
// including the last non-blank one; a comma ends a field early as it does
// in a read.
int FieldsPresent(std::string_view line, int width, int maxFields);

// A count field whose digits stand on both sides of a blank or a tab
// ("  100 200", "220   2"): two numbers the fixed-column read would join
// into one. Line 0 when there is none.
struct SplitCountField {
    int line = 0;        // the file's line number
    int field = 0;       // from 1
    size_t begin = 0, end = 0;   // its columns, [begin, end) from 0
    std::string text;
};

// The first field of line (as ColumnFields cuts it) whose digits stand on
// both sides of a blank or tab; field 0 when there is none.
SplitCountField FindSplitCountField(std::string_view line, int width, int maxFields);

// Writes the failure line of a count field whose digits stand on both sides
// of a blank, naming the file on slot, the line and the field.
void RefuseSplitCountField(int slot, const SplitCountField& split);

// How a file of count lines is laid out: `perLine` fields of `width` columns,
// read with `layout`, e.g. "(10f8.0)". With slashEnds a "/" ends the counts
// (udf): the values before it are the last, and nothing after it is read.
struct CountLineLayout {
    std::string_view layout;
    int perLine;
    int width;
    bool slashEnds = false;
};

// Reads count lines from slot into counts until the end of the file, a line
// that cannot be read or (slashEnds) a "/". Every line gives perLine points
// (missing fields 0) except the last one read, which gives only the fields
// it holds; blank lines give zero points only when a count line follows
// them. Points beyond the room of counts are dropped with a listing line.
// Returns the points stored, or -1 when the line that cannot be read begins
// with a number (refused with RefuseUnreadableLine): a text line ends the
// counts, a count line is never left out. The first count field whose digits
// stand on both sides of a blank goes to split (line 0: none), for the
// caller to refuse once its own checks are done; the counts are read on as
// the fixed columns give them.
int ReadCountLines(int slot, const CountLineLayout& layout, std::span<float> counts, SplitCountField& split);

// A weights or background file (kind "Weights" or "Background") whose
// points end before the pattern's: the listing line saying that the pattern
// ends at the file's last point; nothing when the file has as many points.
void NoteShortenedPattern(std::string_view kind, std::string_view name, int filePoints, int patternPoints);

// A weights or background file (kind "Weights" or "Background") gives the
// pattern's points their values: true when it gives at least one; false,
// after the failure line naming the file (in the listing and the log of the
// failed run), when it gives none (empty, or no line of it a point).
bool GivesPoints(std::string_view kind, std::string_view name, int filePoints, int patternPoints);

// Writes the listing line and the log line of the file on slot whose points
// beyond the first `kept` were dropped at the point limit; nothing when none
// were dropped.
void NoteDroppedPoints(int slot, int kept, int dropped);

// The first n points of an array, n at most its size.
std::span<float> FirstPoints(std::vector<float>& array, int n);

// Multiplies background points 1..pointCount by the automatic-divergence
// factor of their angle, leaving the points the count correction leaves.
void CorrectBackground(float start, float step);

// weight(i) := yObs(i) for the first n points.
void CountsAsVariances(int n);

// Reads the header values of a pattern file (a scan start, end or step)
// through layout, each from its columns; a value that fills its columns and
// goes on past them ("ScanStepSize,    0.0125,/" through "(13x,f8.0)") is
// read whole, up to its comma, blank or line end, never cut at its field's
// end. Returns the read's status (fixed::READ_OK when all were read).
template <class... Args>
int ReadHeaderValues(std::string_view line, std::string_view layout, Args&... targets) {
    if (fixed::read(line, layout, targets...) == fixed::READ_OK) return fixed::READ_OK;
    return fixed::readColumns(line, layout, targets...);
}

// Reads one value with layout from the columns of line that begin at column
// `first` (from 1); false when the text there is not a number.
bool ReadColumnsValue(std::string_view line, int first, std::string_view layout, float& value);

}  // namespace korvane::engine
