// Add peaks and distances: the peak file added to the working copy as atoms,
// their distance listing written and opened in the user's editor.
#include <string>
#include <vector>

#include "app/base/file_slots.hpp"
#include "app/base/messages.hpp"
#include "app/base/output_write.hpp"
#include "app/base/program_start.hpp"
#include "app/base/number_text.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "fourier/fourier_commands.hpp"
#include "output/distances.hpp"

namespace korvane {
namespace {

// The lines of the peak file (each cut at 256 characters); false, with the
// log line "Error opening " and its name, when it cannot be opened.
bool readPeakLines(const std::string& name, std::vector<std::string>& lines) {
    int slot = 0;
    if (!OpenFileOnFreeUnit(slot, name, "old")) {
        WriteLogLine("Error opening " + name);
        return false;
    }
    SlotGuard guard(slot);
    for (std::string line; ReadSlotLine(slot, line);) {
        if (line.size() > size_t(RECORD_LINE_LENGTH)) line.resize(RECORD_LINE_LENGTH);
        lines.emplace_back(TrimRight(line));
    }
    return true;
}

}  // namespace

// The peak lines go in through the record store, after the last record and
// before an end line, where the distance listing reads them; the store
// refuses them (one box, nothing added) when the working copy would pass its
// 1100 lines, and the command stops there. A distance listing that may not
// be written where it goes, or a record of the working copy that the listing
// cannot read, stops the command before any peak is added.
void AddFourierPeaks() {
    const ProjectFiles& files = projectFiles();
    const std::string workingCopy(TrimRight(files.workingCopyFile));
    const std::string listing = OpenProjectOutputName(CommandOutput::Distances);
    const std::optional<OutputWriteCheck> check = CheckCommandOutput(CommandOutput::Distances, listing);
    if (!check) return;
    // A record the listing could not read stops the command before a peak
    // is added (the box names it).
    if (!DistanReadsProject(workingCopy)) {
        WriteLogLine("Error in DISTAN");
        return;
    }
    std::vector<std::string> peaks;
    int added = 0;
    if (readPeakLines(OpenProjectOutputName(CommandOutput::FourierPeaks), peaks) && !peaks.empty()) {  // 1
        const int written = AppendRecords(workingCopy, peaks);
        if (RecordWriteRefused(written)) return;
        if (written > 0) added = int(peaks.size());
    }
    WriteLogLine(FormatInteger(added, 5, 0) + " atoms added to project file");      // 2
    if (DISTAN(workingCopy, listing) != 0) {                                        // 3
        WriteLogLine("Error in DISTAN");                                            // 4
        return;
    }
    OpenInTextEditor(listing);
}

}  // namespace korvane
