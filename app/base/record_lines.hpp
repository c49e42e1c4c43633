// Record lines a command is about to write, each built through its layout
// with a blank before every value (fixed::Decimals::LeadingBlank, or
// KeepDigits for refined values that keep their digits), and checked as
// every reader takes it: the record lookup hands out the line, and each of
// its values and texts must come out apart and as written. A command that
// finds one that does not writes none of them and says why.
//
// Lines that replace the records of a file (HeldRecords) also keep the
// values the file holds: a value the command leaves as it read it is
// written to every digit the file holds it with (more decimals within its
// field where the layout's would drop some), or its record stays as the file
// holds it, or the lines are refused; a value the command changed and writes
// with fewer digits than it was given gets a log line naming it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "app/base/fixed_format.hpp"

namespace korvane {

// A record line written through layout, each value in its own form, with
// the first value no reader would read back: what FormatValues finds (too
// wide, no number, zero), or a value or text that the record lookup does not
// hand out apart and as written (Lost::Apart: a value run into the one
// before it, a label that ends early).
fixed::RecordText FormatRecordLine(std::string_view layout, std::span<const fixed::Value> values,
                                   std::span<const fixed::Decimals> forms);

template <class... Args>
fixed::RecordText FormatRecord(fixed::Decimals form, std::string_view layout, const Args&... args) {
    const std::vector<fixed::Value> values = fixed::detail::Collect(args...);
    const std::vector<fixed::Decimals> forms(values.size(), form);
    return FormatRecordLine(layout, values, forms);
}

// The record lines of a file as it stands, handed out key by key in file
// order (keys compared in upper case), as the readers pair them.
class HeldRecords {
public:
    HeldRecords() = default;
    // The lines of path before its end line; none when it cannot be read.
    explicit HeldRecords(std::string_view path);
    // The next line of key not handed out yet; nullptr when none is left.
    const std::string* Next(std::string_view key);

private:
    std::vector<std::string> lines_;
    std::vector<bool> taken_;
};

class RecordLines {
public:
    RecordLines() = default;
    // Lines that replace the records of held (which outlives this).
    explicit RecordLines(HeldRecords* held) : held_(held) {}

    template <class... Args>
    void Add(std::string_view layout, const Args&... args) {
        add(layout, fixed::detail::Collect(args...), fixed::Decimals::LeadingBlank);
    }
    template <class... Args>
    void AddKeepingDigits(std::string_view layout, const Args&... args) {
        add(layout, fixed::detail::Collect(args...), fixed::Decimals::KeepDigits);
    }
    // One line whose values take their own forms (one per value).
    void AddValues(std::string_view layout, std::vector<fixed::Value> values, std::vector<fixed::Decimals> forms);
    // A line kept as it stands (a record the command does not change).
    void AddLine(std::string line);

    bool ReadsBack() const { return refusal_.empty(); }
    // The first value that would not read back: "RLIM: 1E+09 does not fit
    // its 10 columns"; empty when every one does.
    const std::string& Refusal() const { return refusal_; }
    std::vector<std::string>& Lines() { return lines_; }
    const std::vector<std::string>& Lines() const { return lines_; }
    // The log lines of values written with fewer digits than they were
    // given ("XYZ Si: value 5 (0.333333) is written as 0.33333, the digits
    // its field keeps"); LogNotes writes them, once the lines are written.
    const std::vector<std::string>& Notes() const { return notes_; }
    void LogNotes() const;

private:
    void add(std::string_view layout, std::vector<fixed::Value> values, fixed::Decimals form);
    void add(std::string_view layout, std::vector<fixed::Value> values, std::vector<fixed::Decimals> forms);
    void refuse(std::string_view key, const fixed::RecordText& record);

    HeldRecords* held_ = nullptr;
    std::vector<std::string> lines_;
    std::vector<std::string> notes_;
    std::string refusal_;
};

}  // namespace korvane
