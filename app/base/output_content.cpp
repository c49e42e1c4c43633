#include "app/base/output_content.hpp"

#include <array>
#include <string>
#include <vector>

#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

// The lines of bytes, a CR at a line's end and trailing blanks taken off.
std::vector<std::string_view> LinesOf(std::string_view bytes) {
    std::vector<std::string_view> lines;
    ForEachTextLine(bytes, [&](std::string_view line) {
        lines.push_back(TrimRight(line));
        return true;
    });
    return lines;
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
bool HoldsFields(std::string_view line, const std::vector<Field>& fields) {
    size_t at = 0;
    for (const Field& f : fields) {
        if (at + f.width > line.size() || !IsNumberField(line.substr(at, f.width), f.decimals)) return false;
        at += f.width;
    }
    return at == line.size();
}

// Every line of bytes (one at least) holds the fields layoutOf gives for it.
template <class LayoutOf>
bool EveryLineHolds(std::string_view bytes, LayoutOf layoutOf) {
    const std::vector<std::string_view> lines = LinesOf(bytes);
    if (lines.empty()) return false;
    for (std::string_view line : lines) {
        const std::vector<Field> fields = layoutOf(line);
        if (fields.empty() || !HoldsFields(line, fields)) return false;
    }
    return true;
}

constexpr size_t TITLE_COLUMNS = 70;
constexpr std::string_view TOO_MANY_WARNING = " Warning: Too many ";
// The lines that follow the title and the warnings: the banner, or the
// failure of the job record, which ends the run before the banner.
constexpr std::array<std::string_view, 4> AFTER_TITLE = {" RIETVELD ANALYSIS PROGRAM", " JOBT record missing",
                                                         " Wrong JOBTYP", " Error reading "};

constexpr size_t ANGLE_WIDTH = 7, REAL_WIDTH = 12, MARK_WIDTH = 2;
constexpr int MAX_SUMMARY_PHASES = 10;

}  // namespace

bool IsListingText(std::string_view bytes) {
    const std::vector<std::string_view> lines = LinesOf(bytes);
    if (lines.size() < 3) return false;
    const std::string_view title = lines[0];
    if (!(title.empty() || (title[0] == ' ' && title.size() <= TITLE_COLUMNS + 1)) || !lines[1].empty())
        return false;
    size_t i = 2;
    while (i < lines.size() && lines[i].substr(0, TOO_MANY_WARNING.size()) == TOO_MANY_WARNING) ++i;
    if (i == lines.size()) return false;
    for (std::string_view opening : AFTER_TITLE)
        if (lines[i].substr(0, opening.size()) == opening) return true;
    return false;
}

bool IsPatternSummaryText(std::string_view bytes) {
    size_t width = 0;   // every line of one summary is as wide as the first
    return EveryLineHolds(bytes, [&](std::string_view line) {
        if (width == 0) width = line.size();
        std::vector<Field> fields;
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

bool IsReflectionFileText(std::string_view bytes) {
    static const std::vector<Field> LAYOUT = {{4, -1}, {4, -1}, {4, -1}, {4, -1}, {12, 1}, {12, 1},
                                              {12, 5}, {12, 1}, {12, 5}, {12, 5}, {12, 4}};
    return EveryLineHolds(bytes, [](std::string_view) { return LAYOUT; });
}

}  // namespace korvane
