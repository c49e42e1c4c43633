// Record lines a command is about to write, each built through its layout
// with a blank before every value (fixed::Decimals::LeadingBlank, or
// KeepDigits for refined values that keep their digits), and the first value
// among them that no reader would read back: a value too wide for its field
// even without decimals, or no number. A command that finds one writes none
// of them and says why.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "app/base/fixed_format.hpp"

namespace korvane {

class RecordLines {
public:
    template <class... Args>
    void Add(std::string_view layout, const Args&... args) {
        take(fixed::formatRecord(fixed::Decimals::LeadingBlank, layout, args...));
    }
    template <class... Args>
    void AddKeepingDigits(std::string_view layout, const Args&... args) {
        take(fixed::formatRecord(fixed::Decimals::KeepDigits, layout, args...));
    }
    // One record line of two parts written through their own layouts (a
    // last field that keeps digits where the others keep their layout's).
    void AddJoined(fixed::RecordText head, fixed::RecordText tail);
    // A line kept as it stands (a record the command does not change).
    void AddLine(std::string line) { lines_.push_back(std::move(line)); }

    bool ReadsBack() const { return refusal_.empty(); }
    // The first value that would not read back: "RLIM: 1E+09 does not fit
    // its 10 columns"; empty when every one does.
    const std::string& Refusal() const { return refusal_; }
    std::vector<std::string>& Lines() { return lines_; }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    void take(fixed::RecordText record);

    std::vector<std::string> lines_;
    std::string refusal_;
};

}  // namespace korvane
