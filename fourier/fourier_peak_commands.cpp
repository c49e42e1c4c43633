// Add peaks and distances: the peaks of the peak file listed as atoms with
// their distances, and the listing opened in the user's editor.
#include <algorithm>
#include <string>
#include <vector>

#include "app/base/command_outputs.hpp"
#include "app/base/file_slots.hpp"
#include "app/base/messages.hpp"
#include "app/base/output_read.hpp"
#include "app/base/number_text.hpp"
#include "app/base/program_start.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_lines.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "fourier/fourier_commands.hpp"
#include "output/distan_data.hpp"
#include "output/distances.hpp"

namespace korvane {
namespace {

enum class PeakRead { Read, NotOpened, Unreadable };

// The atoms of the peak file's XYZ lines (each an atom record: a label of
// "P" or "N" and the peak height, type 1, x, y, z, occupancy 0.1, B 1.0),
// read as the record lookup reads an XYZ record. NotOpened, with the log
// line "Error opening " and its name, when it cannot be opened; Unreadable,
// with the box and log line of a record that cannot be read, for a line that
// reads as no atom.
PeakRead readPeakAtoms(const std::string& name, std::vector<AtomRecord>& atoms) {
    int slot = 0;
    std::string why;
    const OutputOpened opened = OpenOutputToRead(ReadOutput::FourierPeaks, name, slot, why);
    if (opened == OutputOpened::OtherKind) {
        ShowMessage("Error", why);
        WriteLogLine(why);
        return PeakRead::Unreadable;
    }
    if (opened != OutputOpened::Opened) {
        WriteLogLine("Error opening " + name);
        return PeakRead::NotOpened;
    }
    SlotGuard guard(slot);
    for (std::string line; ReadSlotLine(slot, line);) {
        if (line.size() > size_t(RECORD_LINE_LENGTH)) line.resize(RECORD_LINE_LENGTH);
        if (RecordKey(line) != "XYZ ") continue;
        const std::string data = HandedOutRecord(line);
        AtomRecord atom;
        if (!ParseAtomRecord(data, atom)) {
            const std::string text = UnreadableRecordText("XYZ");
            ShowMessage("Error", text);
            WriteLogLine(text + " in " + name + ": " + std::string(TrimBlanks(data)));
            return PeakRead::Unreadable;
        }
        atoms.push_back(atom);
    }
    return PeakRead::Read;
}

}  // namespace

// The peaks go into the distance listing only, after the atoms of the
// working copy: the working copy and the project stay as they are, so that
// no peak reaches a run (no PHNA count covers them). The log line says how
// many peaks the listing took and where they are.
void AddFourierPeaks() {
    const std::string workingCopy(TrimRight(projectFiles().workingCopyFile));
    const std::string listing = OpenProjectOutputName(CommandOutput::Distances);
    const std::string peakFile = OpenProjectOutputName(CommandOutput::FourierPeaks);
    std::vector<AtomRecord> peaks;
    if (readPeakAtoms(peakFile, peaks) == PeakRead::Unreadable) return;
    if (DISTAN(workingCopy, listing, peaks) != 0) {
        WriteLogLine("Error in DISTAN");
        return;
    }
    const int listed = distanData().addedAtomCount;
    std::string line = FormatInteger(listed, 5, 0) + " Fourier peaks listed as atoms in " + listing +
                       ", not added to the project";
    if (size_t(listed) < peaks.size())
        line += "; " + std::to_string(peaks.size() - size_t(listed)) + " more are beyond the " +
                std::to_string(DISTAN_MAX_ATOMS) + " atoms the listing holds";
    WriteLogLine(line);
    OpenInTextEditor(listing);
}

}  // namespace korvane
