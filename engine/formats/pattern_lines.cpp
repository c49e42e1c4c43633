// Line services shared by the text pattern formats.
#include "engine/formats/pattern_lines.hpp"

#include <algorithm>
#include <array>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/text_routines.hpp"
#include "engine/engine_state.hpp"

namespace korvane::engine {

namespace {

constexpr int MAX_FIELDS_PER_LINE = 10;   // dat has ten, udf eight

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool HoldsNumber(std::string_view text) {
    return std::any_of(text.begin(), text.end(), IsDigit);
}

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

int FieldsPresent(std::string_view line, int width, int maxFields) {
    int present = 0;
    size_t q = 0;
    for (int field = 1; field <= maxFields && q < line.size(); ++field) {
        std::string_view text = line.substr(q, size_t(width));
        const size_t comma = text.find(',');
        if (comma != std::string_view::npos) {
            text = text.substr(0, comma);
            q += comma + 1;
        } else {
            q += size_t(width);
        }
        if (TrimmedLength(text) > 0) present = field;
    }
    return present;
}

int ReadCountLines(int slot, const CountLineLayout& layout, std::span<float> counts) {
    const int room = static_cast<int>(counts.size());
    const int perLine = std::min(layout.perLine, MAX_FIELDS_PER_LINE);
    int n = 0;   // points read, stored or not
    int lastLineFields = 0;
    int blanksHeld = 0;
    std::string line;
    while (ReadPatternLine(slot, line)) {
        if (TrimmedLength(line) == 0) {
            ++blanksHeld;
            continue;
        }
        std::array<float, MAX_FIELDS_PER_LINE> values{};
        std::span<float> lineValues(values.data(), size_t(perLine));
        if (fixed::readColumns(line, layout.layout, lineValues) != fixed::READ_OK) break;
        for (; blanksHeld > 0; --blanksHeld) {
            for (int k = n; k < std::min(n + perLine, room); ++k) counts[k] = 0.f;
            n += perLine;
        }
        for (int k = 0; k < perLine && n + k < room; ++k) counts[n + k] = lineValues[k];
        n += perLine;
        lastLineFields = FieldsPresent(line, layout.width, perLine);
    }
    // The last line read gives only the values it holds.
    if (n > 0) n -= perLine - lastLineFields;
    const int stored = std::min(n, room);
    NoteDroppedPoints(slot, stored, n - stored);
    return stored;
}

void NoteDroppedPoints(int slot, int kept, int dropped) {
    if (dropped <= 0) return;
    WriteListingLine(fixed::formatLine("(a,i8,a,i6,a)", " Point limit:", dropped,
                                       " points after the first", kept, " dropped from ") +
                     SlotFileName(slot));
    WriteLogLine("Point limit: " + std::to_string(dropped) + " points after the first " + std::to_string(kept) +
                 " dropped from " + SlotFileName(slot));
}

std::span<float> FirstPoints(std::vector<float>& array, int n) {
    return std::span<float>(array).first(std::min<size_t>(array.size(), size_t(std::max(n, 0))));
}

void CorrectBackground(float start, float step) {
    PatternArrays& p = patternArrays();
    for (int i = 0; i < p.pointCount; ++i) {
        const float twoTheta = start + step * static_cast<float>(i);
        if (twoTheta > MIN_DIVERGENCE_TWO_THETA)
            p.backgroundObs[i] = AutoDivergenceFactor(twoTheta) * p.backgroundObs[i];
    }
}

void CountsAsVariances(int n) {
    PatternArrays& p = patternArrays();
    std::copy_n(p.yObs.begin(), n, p.weight.begin());
}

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
