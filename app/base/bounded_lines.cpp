#include "app/base/bounded_lines.hpp"

#include <algorithm>

#include "app/base/file_slots.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

// The bytes of the file on slot read so far, from its start.
size_t BytesRead(int slot) {
    std::streambuf* buffer = SlotStream(slot).rdbuf();
    const std::streamoff at = buffer ? std::streamoff(buffer->pubseekoff(0, std::ios::cur, std::ios::in)) : -1;
    return at < 0 ? 0 : size_t(at);
}

}  // namespace

BoundedRead ReadSlotLineWithin(int slot, std::string& line, size_t keep, size_t limit,
                               const std::function<bool(std::string_view line)>& isLast) {
    line.clear();
    std::string part;
    bool begun = false;
    const size_t mark = BytesRead(slot) == 0 ? BYTE_ORDER_MARK.size() : 0;   // the file's first line
    for (;;) {
        // A line longer than what is kept is passed over a part at a time.
        const size_t most = begun ? MAX_SLOT_LINE_LENGTH : std::max<size_t>(keep, 1) + mark;
        const LinePart read = ReadSlotLinePart(slot, part, most, LineEnds::Text);
        if (read == LinePart::None) return begun ? BoundedRead::Line : BoundedRead::End;
        if (!begun && mark > 0) part = std::string(WithoutByteOrderMark(part));
        if (!begun && isLast && isLast(part.substr(0, keep))) {
            line = part.substr(0, keep);
            return BoundedRead::Line;
        }
        if (line.size() < keep) line.append(part, 0, keep - line.size());
        begun = true;
        if (BytesRead(slot) > limit) return BoundedRead::PastBound;
        if (read == LinePart::Whole) return BoundedRead::Line;
    }
}

}  // namespace korvane
