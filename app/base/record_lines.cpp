// Record lines checked before they are written.
#include "app/base/record_lines.hpp"

namespace korvane {

void RecordLines::take(fixed::RecordText record) {
    if (!record.ReadsBack() && refusal_.empty())
        refusal_ = fixed::LostValueText(std::string_view(record.line).substr(0, 4), record);
    lines_.push_back(std::move(record.line));
}

void RecordLines::AddJoined(fixed::RecordText head, fixed::RecordText tail) {
    const std::string key = head.line.substr(0, 4);
    for (const fixed::RecordText* part : {&head, &tail})
        if (!part->ReadsBack() && refusal_.empty()) refusal_ = fixed::LostValueText(key, *part);
    lines_.push_back(head.line + tail.line);
}

}  // namespace korvane
