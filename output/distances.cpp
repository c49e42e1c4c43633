// The DISTAN command and driver, and the distance options of the DIST record.
#include "output/distances.hpp"

#include <string>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/output_write.hpp"
#include "app/base/phase_counts.hpp"
#include "app/base/program_start.hpp"
#include "app/base/pending_question.hpp"
#include "app/base/project_update.hpp"
#include "app/base/record_lines.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shown_reals.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "kit/dialogs.hpp"
#include "kit/kit.hpp"
#include "output/distan_steps.hpp"
#include "output/option_records.hpp"
#include "output/output_files.hpp"

namespace korvane {
namespace {

constexpr int FIELD_MIN_DISTANCE = 1372;
constexpr int FIELD_MAX_DISTANCE = 1373;
constexpr int FIELD_MIN_ANGLE_DISTANCE = 1374;
constexpr int FIELD_MAX_ANGLE_DISTANCE = 1375;
constexpr int FIELD_EXTENDED_OUTPUT = 1376;
constexpr int MODE_ANGLES = 2;
constexpr int MODE_EXTENDED = 3;

void writePhaseBanner(int phase, const std::string& title) {
    std::string_view name = TrimRight(title);
    std::string stars(name.size() + 18, '*');
    ListingWriter& out = distanListing();
    out.Write("(/3x,a)", stars);
    out.Write("(/3x,'* PHASE NO. ',I2,': ', a,' *')", phase, name);
    out.Write("(/3x,a)", stars);
}

// A phase whose cell cannot be is listed with its cell and skipped; its
// space-group record is passed over so that the next phase reads its own.
void skipImpossiblePhase(int phase) {
    distanListing().Write("(/'   Impossible cell (volume not positive): phase skipped')");
    WriteLogLine(" Impossible cell (volume not positive): phase " + std::to_string(phase) + " skipped");
    std::string unused;
    FindRecord("SPGR", unused);
}

// Lists the phases of the loaded project, with addedAtoms after its own;
// false when its records do not match its phase count or its atom records
// (XYZ) its PHNA counts, a phase lacks its cell or space group, or a record
// cannot be read (AnyRecordUnreadable). The added atoms are no records:
// they go to phase 1, after its own.
bool listLoadedProject(std::span<const AtomRecord> addedAtoms) {
    if (!PhaseRecordsMatchCount("no distances are listed") || !AtomRecordsMatchCounts("no distances are listed"))
        return false;
    DistanData& dd = distanData();
    int phaseCount = 1, error = 0;
    ReadDistanHeader(phaseCount, error);
    ReadDistanAtoms(phaseCount, error, addedAtoms);
    if (AnyRecordUnreadable()) return false;
    for (int p = 1; p <= phaseCount; ++p) {
        if (phaseCount > 1) writePhaseBanner(p, dd.phaseTitle[p - 1]);
        ReadDistanCell(error);
        if (error == IMPOSSIBLE_CELL) {
            skipImpossiblePhase(p);
            continue;
        }
        if (error == 0) ReadDistanSymmetry(error);
        if (error != 0) return false;
        GenerateDistanPositions(p);
        dd.scratchFile.Clear();
        ListDistancesAndAngles();
        dd.scratchFile.Clear();
    }
    return true;
}

// The listing of the run ends: the writer and DistanData let go of its slot.
void detachListing() {
    distanListing().Finish();
    distanListing().Attach(0);
    distanData().listFile = 0;
}

std::string fieldText(float value) { return ShownRealText(value, fixed::formatLine("(f5.2)", value)); }

}  // namespace

ListingWriter& distanListing() {
    static ListingWriter writer;
    return writer;
}

int DISTAN(std::string_view input, std::string_view output, std::span<const AtomRecord> addedAtoms) {
    DistanData& dd = distanData();
    const bool isList = IsProjectListName(input);
    int listSlot = 0;
    if (isList && OpenFileOnFreeUnit(listSlot, TrimRight(input), "old") != 1) {
        WriteLogLine(" Error opening mlt file");
        return 1;
    }
    SlotGuard listGuard(listSlot);
    // A list none of whose projects opens gives no listing: the last one stays.
    if (isList && NoListedProjectOpens(listSlot, input, CommandOutput::Distances, output)) return 1;
    // Held from here until the file is in place; dropped on every failure.
    CommandOutputFile listing(CommandOutput::Distances, output);
    if (listing.Refused()) return 1;
    if (!listing.Open()) {
        WriteLogLine(" Error opening distan list file");
        return 1;
    }
    dd.listFile = listing.Slot();
    distanListing().Attach(dd.listFile);

    int loaded = 0;
    for (;;) {
        std::string name(TrimRight(input));
        if (isList) {
            if (ReadListedProject(listSlot, name) != BoundedRead::Line) break;
        }
        if (LoadProjectRecords(name) < 1) {
            if (isList) continue;
            WriteLogLine(" Error opening project file ");
            detachListing();
            return 1;
        }
        ++loaded;
        const bool listed = listLoadedProject(isList ? std::span<const AtomRecord>() : addedAtoms);
        FreeProjectRecords();
        // A phase without its cell or space group, or a record that cannot be
        // read (reported where it was read): no listing is written.
        if (!listed) {
            detachListing();
            return 1;
        }
        if (!isList) break;
    }
    detachListing();
    if (loaded == 0) return 1;   // no project loaded after all: the listing is dropped, the log says so
    return listing.PutInPlace() ? 0 : 1;
}

void StartDistan() {
    WriteLogLine("Starting DISTAN");
    const std::string input = OutputCommandInput();
    const std::string output = OpenProjectOutputName(CommandOutput::Distances);
    if (DISTAN(input, output) == 0)
        OpenInTextEditor(output);
    else
        WriteLogLine("Error in DISTAN");
}

void ShowDistanceOptionsDialog() {
    OptionRecords& o = optionRecords();
    uiRequest().dialogExitCode = 0;
    kit::Backend& kit = kit::backend();
    int dialog = kit.OpenDialog(DIALOG_DISTANCE_OPTIONS, kit::DialogMode::Modal);
    if (dialog < 0) return;
    ShownReals<int> shown;   // a value left as shown keeps its digits
    auto putReal = [&](int field, float value) {
        const std::string text = fieldText(value);
        kit.SetDialogField(dialog, field, text);
        shown.Put(field, text, value);
    };
    putReal(FIELD_MIN_DISTANCE, o.distMinDistance);
    putReal(FIELD_MAX_DISTANCE, o.distMaxDistance);
    putReal(FIELD_MIN_ANGLE_DISTANCE, o.distMinAngleDistance);
    putReal(FIELD_MAX_ANGLE_DISTANCE, o.distMaxAngleDistance);
    kit.SetDialogField(dialog, FIELD_EXTENDED_OUTPUT, o.distOutputMode == MODE_EXTENDED ? "1" : "0");
    if (WaitForOkOrCancel(dialog)) {
        std::string text;
        auto getReal = [&](int field, float& value) {
            if (!kit.DialogField(dialog, field, text)) return;
            if (const auto kept = shown.Kept(field, text)) value = *kept;
            else ReadFieldReal(text, value);
        };
        getReal(FIELD_MIN_DISTANCE, o.distMinDistance);
        getReal(FIELD_MAX_DISTANCE, o.distMaxDistance);
        getReal(FIELD_MIN_ANGLE_DISTANCE, o.distMinAngleDistance);
        getReal(FIELD_MAX_ANGLE_DISTANCE, o.distMaxAngleDistance);
        bool extended = kit.DialogField(dialog, FIELD_EXTENDED_OUTPUT, text) &&
                        TrimRight(text) == "1";
        o.distOutputMode = extended ? MODE_EXTENDED : MODE_ANGLES;
        uiRequest().dialogExitCode = 1;
    }
    kit.CloseDialog(dialog);
}

void EditDistanceOptions() {
    OptionRecords& o = optionRecords();
    const PendingChangesAnswer pending(PendingCommand::DistanceOptions);
    if (pending.Cancelled() || !LoadOptionRecords(pending)) return;
    o.distMaxDistance = 3.0f;
    o.distMaxAngleDistance = 2.0f;
    o.distMinDistance = 0.0f;
    o.distMinAngleDistance = 0.0f;
    o.distOutputMode = MODE_ANGLES;
    const RecordRead dist = ReadRecord("DIST", DIST_READ_LAYOUT, o.distMaxDistance, o.distMaxAngleDistance,
                                       o.distMinDistance, o.distMinAngleDistance, o.distOutputMode);
    FreeProjectRecords();
    if (dist == RecordRead::Unreadable) return;

    ShowDistanceOptionsDialog();
    if (uiRequest().dialogExitCode != 1) return;
    HeldRecords held(pending.Source());
    RecordLines line(&held);
    line.Add(DIST_LAYOUT, o.distMaxDistance, o.distMaxAngleDistance, o.distMinDistance, o.distMinAngleDistance,
             o.distOutputMode);
    if (!line.ReadsBack()) return ShowMessage("Error", line.Refusal() + "; nothing is written");
    UpdateProjectWith(pending, line.Lines());
    line.LogNotes();
}

}  // namespace korvane
