// Record lines checked as the readers take them before they are written.
#include "app/base/record_lines.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "app/base/messages.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

constexpr size_t DATA_COLUMN = 10;    // column 11, from 0
constexpr size_t LABEL_END = 20;      // a label key's label field: columns 11-20

bool IsText(const fixed::Value& v) { return std::holds_alternative<std::string_view>(v); }

// The pieces of a text between blanks and commas.
std::vector<std::string> Pieces(std::string_view text) {
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find_first_of(" ,", at), text.size());
        if (end > at) pieces.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return pieces;
}

// A record as its readers take it: the label of a label key, and the values
// and texts after it.
struct Taken {
    std::string label;
    std::vector<std::string> pieces;
};

Taken TakenFrom(std::string_view line) {
    const std::string handed = HandedOutRecord(line);
    Taken t;
    std::string_view rest = handed;
    if (IsLabelKey(RecordKey(line))) {
        t.label = std::string(TrimRight(rest.substr(0, DATA_COLUMN)));
        rest.remove_prefix(DATA_COLUMN);
    }
    t.pieces = Pieces(rest);
    return t;
}

// What a writer put on a line as its readers should take it: the label, the
// pieces in order, each with the value it belongs to (-1 for a quoted text).
struct Written {
    std::string label;
    int labelValue = -1;
    std::vector<std::string> pieces;
    std::vector<int> values;
    std::vector<std::string> valueText;   // per value: its field's text without blanks
    std::vector<int> valueWidth;          // per value: its field's width
};

Written WrittenOn(const fixed::Output& out, std::span<const fixed::Value> values) {
    const std::string& line = out.lines.front();
    const bool labelled = IsLabelKey(RecordKey(line));
    Written w;
    w.valueText.resize(values.size());
    w.valueWidth.resize(values.size());
    for (const fixed::Placed& p : out.placed) {
        if (p.line != 0 || p.end <= DATA_COLUMN) continue;   // the key's columns are no reader's
        const size_t from = std::max(p.start, DATA_COLUMN);
        const std::string_view text = std::string_view(line).substr(from, p.end - from);
        const bool text_value = p.value >= 0 && IsText(values[size_t(p.value)]);
        if (p.value >= 0 && !text_value) {
            w.valueText[size_t(p.value)] = std::string(TrimBlanks(text));
            w.valueWidth[size_t(p.value)] = int(p.end - p.start);
        }
        if (labelled && text_value && from < LABEL_END) {
            w.label += text;
            w.labelValue = p.value;
            continue;
        }
        for (std::string& piece : Pieces(text)) {
            w.pieces.push_back(std::move(piece));
            w.values.push_back(p.value);
        }
    }
    w.label = std::string(TrimRight(w.label));
    return w;
}

struct Checked {
    fixed::RecordText record;
    std::vector<std::string> valueText;
    std::vector<int> valueWidth;
    std::string label;   // the label the readers take from the line (a label key's)
};

// The line lost at value k (Lost::Apart): a number, or the text of a label.
void LostApart(fixed::RecordText& record, std::span<const fixed::Value> values, int k, const std::string& text) {
    record.lostValue = k;
    record.lostKind = fixed::Lost::Apart;
    record.lostWidth = 0;
    if (k >= 0 && IsText(values[size_t(k)])) record.lostText = text;
    else if (k >= 0) record.lost = fixed::detail::Number(values[size_t(k)]);
}

Checked CheckedLine(std::string_view layout, std::span<const fixed::Value> values,
                    std::span<const fixed::Decimals> forms) {
    const fixed::Output out = fixed::FormatValues(layout, values, fixed::Decimals::LeadingBlank, forms);
    Checked c{fixed::RecordOf(out, values), {}, {}, {}};
    if (!c.record.ReadsBack() || out.lines.size() != 1) return c;
    const Written w = WrittenOn(out, values);
    c.valueText = w.valueText;
    c.valueWidth = w.valueWidth;
    const Taken t = TakenFrom(c.record.line);
    c.label = t.label;
    if (t.label != w.label) {
        LostApart(c.record, values, w.labelValue, w.label);
        return c;
    }
    const auto differs = std::mismatch(w.pieces.begin(), w.pieces.end(), t.pieces.begin(), t.pieces.end());
    if (differs.first == w.pieces.end() && differs.second == t.pieces.end()) return c;
    const size_t at = size_t(differs.first - w.pieces.begin());
    const int k = at < w.values.size() ? w.values[at] : w.values.empty() ? -1 : w.values.back();
    LostApart(c.record, values, k, at < w.pieces.size() ? w.pieces[at] : std::string());
    if (k < 0) c.record.lostValue = 0;   // a quoted text: the line is lost all the same
    return c;
}

// A number as the editors read it (nearest double, then single precision);
// NaN for a text that is none.
float NumberOf(const std::string& text) {
    if (text.empty()) return std::nanf("");
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return *end == '\0' ? static_cast<float>(v) : std::nanf("");
}

std::string Shortest(float v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

float GivenNumber(const fixed::Value& v) { return static_cast<float>(fixed::detail::Number(v)); }

// Which values are the numbers the held record holds at their places (all
// texts count as kept): the values the command left as it read them.
std::vector<bool> KeptValues(std::span<const fixed::Value> values, const std::vector<std::string>& before) {
    std::vector<bool> kept(values.size(), true);
    for (size_t k = 0, ordinal = 0; k < values.size(); ++k) {
        if (IsText(values[k])) continue;
        kept[k] = ordinal < before.size() && NumberOf(before[ordinal]) == GivenNumber(values[k]);
        ++ordinal;
    }
    return kept;
}

bool WrittenAsGiven(const Checked& c, std::span<const fixed::Value> values, size_t k) {
    return NumberOf(c.valueText[k]) == GivenNumber(values[k]);
}

// Kept values whose form writes them with fewer digits take the form that
// keeps their digits; true when one did.
bool KeepingDigits(std::span<const fixed::Value> values, const std::vector<bool>& kept, const Checked& c,
                   std::vector<fixed::Decimals>& forms) {
    bool changed = false;
    for (size_t k = 0; k < values.size(); ++k) {
        if (IsText(values[k]) || !kept[k] || WrittenAsGiven(c, values, k) || forms[k] == fixed::Decimals::KeepDigits)
            continue;
        forms[k] = fixed::Decimals::KeepDigits;
        changed = true;
    }
    return changed;
}

// The first kept value that its field still writes with fewer digits than
// the file holds; -1 when none.
int FirstShortened(std::span<const fixed::Value> values, const std::vector<bool>& kept, const Checked& c) {
    for (size_t k = 0; k < values.size(); ++k)
        if (!IsText(values[k]) && kept[k] && !WrittenAsGiven(c, values, k)) return int(k);
    return -1;
}

// The line lost at value k for the digits the file holds.
void LostDigits(Checked& c, std::span<const fixed::Value> values, int k) {
    c.record.lostValue = k;
    c.record.lost = fixed::detail::Number(values[size_t(k)]);
    c.record.lostKind = fixed::Lost::Digits;
    c.record.lostWidth = c.valueWidth[size_t(k)];
}

// The notes of the values the command changed that their fields write with
// fewer digits than they were given.
void AddNotes(std::vector<std::string>& notes, const std::string& key, std::span<const fixed::Value> values,
              const std::vector<bool>& kept, const Checked& c) {
    const std::string& label = c.label;
    for (size_t k = 0, ordinal = 0; k < values.size(); ++k) {
        if (IsText(values[k])) continue;
        ++ordinal;
        const float given = GivenNumber(values[k]);
        const float written = NumberOf(c.valueText[k]);
        if (kept[k] || !std::isfinite(given) || std::fabs(written - given) <= 1e-6f * std::fabs(given)) continue;
        notes.push_back(std::string(TrimRight(key)) + (label.empty() ? "" : " " + label) + ": value " +
                         std::to_string(ordinal) + " (" + Shortest(given) + ") is written as " + c.valueText[k] +
                         ", the digits its field keeps");
    }
}

}  // namespace

fixed::RecordText FormatRecordLine(std::string_view layout, std::span<const fixed::Value> values,
                                   std::span<const fixed::Decimals> forms) {
    return CheckedLine(layout, values, forms).record;
}

HeldRecords::HeldRecords(std::string_view path) {
    std::string bytes;
    if (ReadProjectText(path, bytes) != FileRead::Whole) return;
    lines_ = RecordLinesInText(bytes);
    taken_.assign(lines_.size(), false);
}

const std::string* HeldRecords::Next(std::string_view key) {
    const std::string wanted = RecordKey(key);
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (taken_[i] || RecordKey(lines_[i]) != wanted) continue;
        taken_[i] = true;
        return &lines_[i];
    }
    return nullptr;
}

void RecordLines::refuse(std::string_view key, const fixed::RecordText& record) {
    if (refusal_.empty()) refusal_ = fixed::LostValueText(key, record);
}

void RecordLines::AddLine(std::string line) {
    if (held_ && line.size() >= 4) held_->Next(RecordKey(line));
    lines_.push_back(std::move(line));
}

void RecordLines::AddValues(std::string_view layout, std::vector<fixed::Value> values,
                            std::vector<fixed::Decimals> forms) {
    forms.resize(values.size(), fixed::Decimals::LeadingBlank);
    add(layout, std::move(values), std::move(forms));
}

void RecordLines::add(std::string_view layout, std::vector<fixed::Value> values, fixed::Decimals form) {
    std::vector<fixed::Decimals> forms(values.size(), form);
    add(layout, std::move(values), std::move(forms));
}

void RecordLines::add(std::string_view layout, std::vector<fixed::Value> values,
                      std::vector<fixed::Decimals> forms) {
    Checked c = CheckedLine(layout, values, forms);
    const std::string key = RecordKey(c.record.line);
    const std::string* held = held_ ? held_->Next(key) : nullptr;
    if (held_ && c.record.ReadsBack()) {
        // The values the command left as the file holds them keep every digit.
        const Taken before = held ? TakenFrom(*held) : Taken();
        const std::vector<bool> kept = KeptValues(values, before.pieces);
        if (KeepingDigits(values, kept, c, forms)) c = CheckedLine(layout, values, forms);
        const int shortened = c.record.ReadsBack() ? FirstShortened(values, kept, c) : -1;
        if (shortened >= 0 && std::all_of(kept.begin(), kept.end(), [](bool k) { return k; }) &&
            before.label == c.label) {
            lines_.emplace_back(TrimRight(*held));   // the record as it stands
            return;
        }
        if (shortened >= 0) LostDigits(c, values, shortened);
        else if (c.record.ReadsBack()) AddNotes(notes_, key, values, kept, c);
    }
    if (!c.record.ReadsBack()) refuse(key, c.record);
    lines_.push_back(std::move(c.record.line));
}

void RecordLines::LogNotes() const {
    for (const std::string& note : notes_) WriteLogLine(note);
}

}  // namespace korvane
