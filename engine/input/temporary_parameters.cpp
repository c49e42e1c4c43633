#include "engine/input/temporary_parameters.hpp"

#include <algorithm>
#include <string>

#include "app/base/bounded_lines.hpp"
#include "app/base/file_slots.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_store.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/text_routines.hpp"

namespace korvane::engine {
namespace {

constexpr int COPIED_PARAMETER_KEYS = 29;  // all but RVAL


// Position of key in PARAMETER_RECORD_KEYS, -1 for none.
int ParameterKeyIndex(const std::string& key) {
    auto it = std::find(PARAMETER_RECORD_KEYS.begin(), PARAMETER_RECORD_KEYS.end(), key);
    return it == PARAMETER_RECORD_KEYS.end() ? -1 : int(it - PARAMETER_RECORD_KEYS.begin());
}

bool IsEndLine(const std::string& line) {
    return RecordKey(line).substr(0, 3) == "END";
}

// The next line of the project file, cut to the record length; false at its
// end, or, with pastBound set, where it goes on past WHOLE_FILE_LIMIT bytes
// (its lines after the end line are read too): no more of it is read.
bool NextLine(int slot, std::string& line, bool& pastBound) {
    const BoundedRead read = ReadSlotLineWithin(slot, line, RECORD_LINE_LENGTH, WHOLE_FILE_LIMIT);
    pastBound = read == BoundedRead::PastBound;
    return read == BoundedRead::Line;
}

// A parameter record as copied: its key in upper case.
std::string WithUpperKey(std::string line) {
    for (size_t i = 0; i < 4 && i < line.size(); ++i) UpperCaseChar(line[i]);
    return line;
}

}  // namespace

void WriteTemporaryParameterFile(int projectSlot, int tempSlot, int& errorFlag) {
    std::string line;
    bool pastBound = false;
    RewindSlot(projectSlot);
    while (NextLine(projectSlot, line, pastBound) && !IsEndLine(line))
        if (ParameterKeyIndex(RecordKey(line)) < 0) WriteSlotLine(tempSlot, line);

    // The first SCAL record heads the parameter block; it may stand anywhere,
    // even after the end line.
    RewindSlot(projectSlot);
    int firstScale = 0;
    for (int n = 1; NextLine(projectSlot, line, pastBound); ++n) {
        if (RecordKey(line) == "SCAL") {
            firstScale = n;
            break;
        }
    }
    if (pastBound) {
        WriteLogLine(SlotFileName(projectSlot) + " holds " + TooLargeToRead() + ", more than any project");
        errorFlag = 1;
        return;
    }
    if (firstScale == 0) {
        WriteLogLine("Missing scale factor for KELMIR");
        errorFlag = 1;
        return;
    }
    WriteSlotLine(tempSlot, WithUpperKey(line));

    RewindSlot(projectSlot);
    for (int n = 1; NextLine(projectSlot, line, pastBound) && !IsEndLine(line); ++n) {
        const int index = ParameterKeyIndex(RecordKey(line));
        if (index >= 0 && index < COPIED_PARAMETER_KEYS && n != firstScale)
            WriteSlotLine(tempSlot, WithUpperKey(line));
    }
}

}  // namespace korvane::engine
