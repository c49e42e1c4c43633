/*
 * Opens a named file on a free slot, reads its whole text back through that same slot, and checks
 * it against the requested output kind. On a match the slot is rewound and left open for the
 * caller; otherwise it is closed and a reason is built from the kind's name. SlotText gathers the
 * text, HoldsOutput picks the content test, and KindOfReadOutput names the kind.
 */
#include "app/base/output_read.hpp"

#include "app/base/file_slots.hpp"
#include "app/base/output_content.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

bool HoldsOutput(ReadOutput output, std::string_view bytes) {
    switch (output) {
    case ReadOutput::PatternSummary: return IsPatternSummaryText(bytes);
    // An empty reflection or peak file passes; the map and summary kinds always need their text
    // test.
    case ReadOutput::ReflectionFile: return bytes.empty() || IsReflectionFileText(bytes);
    case ReadOutput::FourierMap: return IsFourierMapText(bytes);
    case ReadOutput::FourierPeaks: return bytes.empty() || IsFourierPeakFileText(bytes);
    }
    return false;
}

// The text of the open slot from its start, up to WHOLE_FILE_LIMIT bytes;
// false when it holds more, or a line longer than a slot line (no output
// of these kinds holds either).
bool SlotText(int slot, std::string& bytes) {
    bytes.clear();
    for (std::string line;;) {
        const LinePart part = ReadSlotLinePart(slot, line, MAX_SLOT_LINE_LENGTH);
        if (part == LinePart::None) return true;
        // The +1 counts the newline added below, so the bound covers the text as assembled.
        if (part == LinePart::Cut || bytes.size() + line.size() + 1 > WHOLE_FILE_LIMIT) return false;
        bytes += line;
        bytes += '\n';
    }
}

}  // namespace

std::string_view KindOfReadOutput(ReadOutput output) {
    switch (output) {
    case ReadOutput::PatternSummary: return "pattern summary";
    case ReadOutput::ReflectionFile: return "Fourier reflection file";
    case ReadOutput::FourierMap: return "Fourier map file";
    case ReadOutput::FourierPeaks: return "Fourier peak file";
    }
    return "";
}

OutputOpened OpenOutputToRead(ReadOutput output, std::string_view name, int& slot, std::string& why) {
    const std::string file(TrimRight(name));
    if (OpenFileOnFreeUnit(slot, file, "old") != 1) return OutputOpened::NotOpened;
    std::string bytes;
    if (SlotText(slot, bytes) && HoldsOutput(output, bytes)) {
        // Rewinding lets the caller read the same open file that was just tested, from its start.
        RewindSlot(slot);
        return OutputOpened::Opened;
    }
    CloseSlot(slot);
    // Zeroing the slot tells the caller that nothing is left open.
    slot = 0;
    why = file + " holds no " + std::string(KindOfReadOutput(output));
    return OutputOpened::OtherKind;
}

}  // namespace korvane
