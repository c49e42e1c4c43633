// Layout writing to a slot with lines left open by "$".
#include "output/listing_writer.hpp"

#include "app/base/file_slots.hpp"

namespace korvane {

// Prepends any held line to the first line of out, writes each finished line, and keeps the last
// one in open_ when out.keepOpen so the next Put or Finish completes it; with slot 0 nothing
// reaches a file.
void ListingWriter::Put(const fixed::Output& out) {
    if (out.lines.empty()) return;
    for (size_t i = 0; i < out.lines.size(); ++i) {
        std::string line = i == 0 ? open_ + out.lines[i] : out.lines[i];
        if (i + 1 == out.lines.size() && out.keepOpen) {
            open_ = line;
            hasOpen_ = true;
            return;
        }
        if (slot_ > 0) WriteSlotLine(slot_, line);
    }
    open_.clear();
    hasOpen_ = false;
}

void ListingWriter::Finish() {
    if (hasOpen_ && slot_ > 0) WriteSlotLine(slot_, open_);
    open_.clear();
    hasOpen_ = false;
}

}  // namespace korvane
