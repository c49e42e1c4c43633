#include "app/base/output_content.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

using Lines = std::vector<std::string_view>;

// The lines of bytes, a byte-order mark before the first, a CR at a line's
// end and trailing blanks taken off.
Lines LinesOf(std::string_view bytes) {
    Lines lines;
    ForEachTextLine(bytes, [&](std::string_view line) {
        lines.push_back(TrimRight(line));
        return true;
    });
    return lines;
}

// Line k of lines, or a text no test takes when there are fewer.
std::string_view LineAt(const Lines& lines, size_t k) { return k < lines.size() ? lines[k] : "\n"; }

bool StartsWith(std::string_view line, std::string_view start) { return line.substr(0, start.size()) == start; }

template <size_t N>
bool IsOneOf(std::string_view line, const std::array<std::string_view, N>& texts) {
    return std::find(texts.begin(), texts.end(), line) != texts.end();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A field as the layout writer fills it: all asterisks (a number too wide),
// or blanks, an optional minus, digits and, for decimals > 0, a point
// followed by exactly that many digits (for an I field decimals < 0: no
// point, a digit at least).
bool IsNumberField(std::string_view field, int decimals) {
    if (field.find_first_not_of('*') == std::string_view::npos) return true;
    size_t i = field.find_first_not_of(' ');
    if (i == std::string_view::npos) return false;
    if (field[i] == '-') ++i;
    const size_t digits = i;
    while (i < field.size() && IsDigit(field[i])) ++i;
    if (decimals < 0) return i > digits && i == field.size();
    if (i == field.size() || field[i] != '.') return false;
    const size_t point = i++;
    while (i < field.size() && IsDigit(field[i])) ++i;
    return i == field.size() && i - point - 1 == size_t(decimals);
}

// line cut into fields of the given widths and decimals, each a number field.
struct Field {
    size_t width;
    int decimals;   // -1: an integer
};
using Layout = std::vector<Field>;

// count fields of one width and decimals after layout.
Layout Repeated(Layout layout, size_t count, Field field) {
    layout.insert(layout.end(), count, field);
    return layout;
}

bool HoldsFields(std::string_view line, const Layout& fields) {
    size_t at = 0;
    for (const Field& f : fields) {
        if (at + f.width > line.size() || !IsNumberField(line.substr(at, f.width), f.decimals)) return false;
        at += f.width;
    }
    return at == line.size();
}

// Every line (one at least) holds the fields layoutOf gives for it.
template <class LayoutOf>
bool EveryLineHolds(const Lines& lines, LayoutOf layoutOf) {
    if (lines.empty()) return false;
    for (std::string_view line : lines) {
        const Layout fields = layoutOf(line);
        if (fields.empty() || !HoldsFields(line, fields)) return false;
    }
    return true;
}

// The listing's head as the run's input step writes it.
constexpr size_t TITLE_COLUMNS = 70;
constexpr std::string_view TOO_MANY_WARNING = " Warning: Too many ";
constexpr std::string_view BANNER = " RIETVELD ANALYSIS PROGRAM";
constexpr std::string_view PUBLISHED = " ALL PUBLISHED USE SHOULD REFER TO :";
constexpr size_t BOX_WIDTH = 75;           // " " and 74 stars, or " *", the text and "*"
constexpr size_t BOX_LINES = 5;            // blank, title, blank, date, blank
constexpr size_t CITATION_LINES_MAX = 13;  // between the banner's lines and the box: the profile's citations
constexpr std::array<std::string_view, 4> JOB_LINES = {" X-RAY REFINEMENTS", " NEUTRON REFINEMENTS",
                                                       " X-RAY PATTERN CALCULATION",
                                                       " NEUTRON PATTERN CALCULATION"};
constexpr std::array<std::string_view, 2> WEIGHTING_LINES = {" WEIGHTING SCHEME BASED ON YCALC",
                                                             " WEIGHTS READ FROM FILE"};
constexpr std::array<std::string_view, 4> COUNT_LINES = {
    " PROFILE FUNCTION NUMBER    =", " NUMBER OF PHASES           =", " NUMBER OF EXCLUDED REGIONS =",
    " NUMBER OF SCATTERING SETS  ="};
// The failures of the job record, which end a run before the banner.
constexpr std::array<std::string_view, 2> JOB_FAILURES = {" JOBT record missing", " Wrong JOBTYP"};
constexpr std::string_view READ_FAILURE = " Error reading";   // then a blank and the record's data

bool IsJobFailure(std::string_view line) {
    return IsOneOf(line, JOB_FAILURES) || line == READ_FAILURE ||
           (StartsWith(line, READ_FAILURE) && line.size() > READ_FAILURE.size() && line[READ_FAILURE.size()] == ' ');
}

bool IsStarRule(std::string_view line) {
    return line.size() == BOX_WIDTH && line[0] == ' ' && line.find_first_not_of('*', 1) == std::string_view::npos;
}

bool IsBoxLine(std::string_view line) {
    return line.size() == BOX_WIDTH && StartsWith(line, " *") && line.back() == '*';
}

// The head a run writes from the banner at line i on: the banner, the
// citations, the starred title box, the job line (and the weighting), the
// four counts.
bool HoldsBannerHead(const Lines& lines, size_t i) {
    auto at = [&](size_t k) { return LineAt(lines, k); };
    if (!StartsWith(at(i), BANNER) || !at(i + 1).empty() || at(i + 2) != PUBLISHED) return false;
    size_t k = i + 3;
    while (k < i + 3 + CITATION_LINES_MAX && !IsStarRule(at(k))) ++k;
    if (!IsStarRule(at(k))) return false;
    for (size_t box = 1; box <= BOX_LINES; ++box)
        if (!IsBoxLine(at(k + box))) return false;
    k += BOX_LINES + 1;
    if (!IsStarRule(at(k)) || !at(k + 1).empty() || !at(k + 2).empty() || !IsOneOf(at(k + 3), JOB_LINES))
        return false;
    k += 4;
    if (IsOneOf(at(k), WEIGHTING_LINES)) ++k;
    for (std::string_view count : COUNT_LINES)
        if (!StartsWith(at(k++), count)) return false;
    return true;
}

bool IsListing(const Lines& lines) {
    if (lines.size() < 3) return false;
    const std::string_view title = lines[0];
    if (!(title.empty() || (title[0] == ' ' && title.size() <= TITLE_COLUMNS + 1)) || !lines[1].empty())
        return false;
    size_t i = 2;
    while (i < lines.size() && StartsWith(lines[i], TOO_MANY_WARNING)) ++i;
    if (i == lines.size()) return false;
    if (IsJobFailure(lines[i]))
        return std::all_of(lines.begin() + long(i), lines.end(), [](std::string_view l) { return IsJobFailure(l); });
    return HoldsBannerHead(lines, i);
}

constexpr size_t ANGLE_WIDTH = 7, REAL_WIDTH = 12, MARK_WIDTH = 2;
constexpr int MAX_SUMMARY_PHASES = 10;

bool IsPatternSummary(const Lines& lines) {
    size_t width = 0;   // every line of one summary is as wide as the first
    return EveryLineHolds(lines, [&](std::string_view line) {
        if (width == 0) width = line.size();
        Layout fields;
        if (line.size() != width) return fields;
        for (int phases = 1; phases <= MAX_SUMMARY_PHASES; ++phases)
            for (int variance = 0; variance <= 1; ++variance) {
                // 2-theta, yObs, yCalc and the background; the phase intensities
                // from two phases on; the variance with weights read from a file.
                const int reals = 3 + (phases > 1 ? phases : 0) + variance;
                if (ANGLE_WIDTH + REAL_WIDTH * size_t(reals) + MARK_WIDTH * size_t(phases) != width) continue;
                fields.push_back({ANGLE_WIDTH, 3});
                fields.insert(fields.end(), size_t(reals), Field{REAL_WIDTH, 1});
                fields.insert(fields.end(), size_t(phases), Field{MARK_WIDTH, -1});
                return fields;
            }
        return fields;
    });
}

bool IsReflectionFile(const Lines& lines) {
    static const Layout LAYOUT = {{4, -1}, {4, -1}, {4, -1}, {4, -1}, {12, 1}, {12, 1},
                                  {12, 5}, {12, 1}, {12, 5}, {12, 5}, {12, 4}};
    return EveryLineHolds(lines, [](std::string_view) { return LAYOUT; });
}

// The text of line from its first character that is no blank or tab.
std::string_view Unindented(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

// Whether a line begins with start, in any case.
bool BeginsAnyCase(std::string_view line, std::string_view start) {
    std::string begin(line.substr(0, start.size()));
    LowerCaseText(begin);
    return begin == start;
}

// A title or job record's line as a project holds it: the key in any case,
// then a blank, a comma, a tab or the line's end.
bool IsTitleOrJobLine(std::string_view line) {
    if (!BeginsAnyCase(line, "titl") && !BeginsAnyCase(line, "jobt")) return false;
    return line.size() == 4 || line[4] == ' ' || line[4] == ',' || line[4] == '\t';
}

// A CIF: its first line that is neither blank nor a comment begins a data
// block ("data_" or "global_", in any case), as the CIF export and the
// raw-data report write it first, and the file holds what a CIF holds and
// no project does: a data name ("_...") or a "loop_" line outside the text
// fields (the lines between two lines that begin with ";"), or no title or
// job record but inside a text field (a CIF quoting refinement
// instructions). A project whose first line says "data_2024 ..." above its
// records is none.
bool IsCif(const Lines& lines) {
    size_t k = 0;
    for (; k < lines.size(); ++k) {
        const std::string_view start = Unindented(lines[k]);   // a byte-order mark taken off (LinesOf)
        if (start.empty() || start[0] == '#') continue;
        if (!BeginsAnyCase(start, "data_") && !BeginsAnyCase(start, "global_")) return false;
        break;
    }
    if (k == lines.size()) return false;   // blank lines and comments only
    bool inTextField = false, titled = false;
    for (++k; k < lines.size(); ++k) {
        const std::string_view line = lines[k];
        if (StartsWith(line, ";")) {
            inTextField = !inTextField;
            continue;
        }
        if (inTextField) continue;
        const std::string_view start = Unindented(line);
        const bool loop = BeginsAnyCase(start, "loop_") && (start.size() == 5 || start[5] == ' ' || start[5] == '\t');
        if (StartsWith(start, "_") || loop) return true;
        titled = titled || IsTitleOrJobLine(line);
    }
    return !titled;
}

// A table: its first line is the page line, the title in 60 columns, the
// date in 10, then "   Page" and the page number (I3).
constexpr size_t TABLE_PAGE_COLUMN = 70;
constexpr std::string_view TABLE_PAGE = "   Page";
bool IsTable(const Lines& lines) {
    const std::string_view line = LineAt(lines, 0);
    return line.size() == TABLE_PAGE_COLUMN + TABLE_PAGE.size() + 3 &&
           line.substr(TABLE_PAGE_COLUMN, TABLE_PAGE.size()) == TABLE_PAGE &&
           IsNumberField(line.substr(TABLE_PAGE_COLUMN + TABLE_PAGE.size()), -1);
}

// A distance listing: its first line is "DISTAN" after 52 blanks, then the date.
bool IsDistanceListing(const Lines& lines) {
    return StartsWith(LineAt(lines, 0), std::string(52, ' ') + "DISTAN    ");
}

// A Fourier map: the cell line (I5, 6F10.5), the title, then the first
// section's line (2F10.5) and the grid line (9F10.4, 3I5).
bool IsFourierMap(const Lines& lines) {
    static const Layout CELL = Repeated({{5, -1}}, 6, {10, 5});
    static const Layout SECTION = Repeated({}, 2, {10, 5});
    static const Layout GRID = Repeated(Repeated({}, 9, {10, 4}), 3, {5, -1});
    return HoldsFields(LineAt(lines, 0), CELL) && HoldsFields(LineAt(lines, 2), SECTION) &&
           HoldsFields(LineAt(lines, 3), GRID);
}

// A Fourier peak file: every line a peak written as an atom record,
// "XYZ", 7 blanks, P or N with its height (I3), 5 blanks, "1", 5F10.4 as
// the peak search writes them, or 5F10.5 as Add atoms rewrites them.
bool IsFourierPeakFile(const Lines& lines) {
    static const Layout SEARCHED = Repeated({}, 5, {10, 4}), REWRITTEN = Repeated({}, 5, {10, 5});
    return !lines.empty() && std::all_of(lines.begin(), lines.end(), [](std::string_view line) {
        return line.size() > 20 && StartsWith(line, "XYZ       ") && (line[10] == 'P' || line[10] == 'N') &&
               IsNumberField(line.substr(11, 3), -1) && line.substr(14, 6) == "     1" &&
               (HoldsFields(line.substr(20), SEARCHED) || HoldsFields(line.substr(20), REWRITTEN));
    });
}

// PostScript (the EPS export), or a JPEG, PNG or BMP image (a BMP's
// reserved header bytes are zero).
bool IsPostScriptOrImage(std::string_view bytes) {
    using namespace std::string_view_literals;
    return StartsWith(bytes, "%!PS") || StartsWith(bytes, "\xFF\xD8\xFF") ||
           StartsWith(bytes, "\x89PNG\r\n\x1A\n") ||
           (StartsWith(bytes, "BM") && bytes.size() >= 10 && bytes.substr(6, 4) == "\0\0\0\0"sv);
}

}  // namespace

bool IsListingText(std::string_view bytes) { return IsListing(LinesOf(bytes)); }

bool IsPatternSummaryText(std::string_view bytes) { return IsPatternSummary(LinesOf(bytes)); }

bool IsReflectionFileText(std::string_view bytes) { return IsReflectionFile(LinesOf(bytes)); }

bool IsFourierMapText(std::string_view bytes) { return IsFourierMap(LinesOf(bytes)); }

bool IsFourierPeakFileText(std::string_view bytes) { return IsFourierPeakFile(LinesOf(bytes)); }

bool IsProgramOutputText(std::string_view bytes) {
    if (IsPostScriptOrImage(bytes)) return true;
    const Lines lines = LinesOf(bytes);
    return IsListing(lines) || IsPatternSummary(lines) || IsReflectionFile(lines) || IsCif(lines) ||
           IsTable(lines) || IsDistanceListing(lines) || IsFourierMap(lines) || IsFourierPeakFile(lines);
}

}  // namespace korvane
