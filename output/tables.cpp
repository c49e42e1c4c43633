// The TABLE command and frame (pages, projects, sections) and the table
// options of the TABL record.
#include "output/tables.hpp"

#include <string>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/output_write.hpp"
#include "app/base/phase_counts.hpp"
#include "app/base/program_start.hpp"
#include "app/base/record_lines.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "kit/dialogs.hpp"
#include "kit/kit.hpp"
#include "output/option_records.hpp"
#include "output/output_files.hpp"
#include "output/table_state.hpp"

namespace korvane {
namespace {

// Ids of the editable fields of the table options dialog.
constexpr int FIELD_COORDINATE_DECIMALS = 1377;
constexpr int FIELD_OCCUPANCY_DECIMALS = 1378;
constexpr int FIELD_ANISOTROPIC_DECIMALS = 1379;
constexpr int FIELD_BETA = 1380;   // radio group "Temperature factor type": 1380 beta, 1381 U
constexpr int FIELD_U = 1381;
// Title width, matching the a60 field of the page line.
constexpr int TITLE_WIDTH = 60;

// Writes one project's page: the title line with date and page number, then the sections in a
// fixed order. ReadTableOptions comes first because the later sections format with the TABL
// decimals and scales it sets.
void writeProjectPage(TableState& t) {
    std::string title = "Untitled";
    std::string text;
    if (FindRecord("TITL", text)) title = text.substr(0, TITLE_WIDTH);
    title.resize(TITLE_WIDTH, ' ');
    ++t.pageNumber;
    t.tabFile.Write("(a60,$)", title);
    // Only the first 10 of the 20 date characters go on the page.
    t.tabFile.Write("(a10,$)", t.dateText.substr(0, 10));
    t.tabFile.Write("('   Page',i3//)", t.pageNumber);

    ReadTableOptions();
    WriteTableGlobalSection();
    // Atom numbering and the missing-weight flag restart with each page.
    t.runningAtomOffset = 0;
    t.phmwMissing = false;
    // At most MAX_TABLE_PHASES phases are written. phaseIndex serves as the loop variable because
    // the phase sections read it from the state.
    const int phases = std::min(t.phaseCount(), MAX_TABLE_PHASES);
    for (t.phaseIndex = 1; t.phaseIndex <= phases; ++t.phaseIndex) {
        WriteTablePhaseHeader();
        WriteTableProfileParameters();
        WriteTableAtoms();
    }
    WriteTableQuantitativeAnalysis();
    WriteTableGlobalParameters();
    WriteTableExtractedIntensities();
}

}  // namespace

int TABLE(std::string_view input, std::string_view output, int mode) {
    TableState& t = tableState();
    // Fresh state for each run, so nothing from an earlier table carries over and page numbering
    // starts at 0.
    t = TableState{};
    t.mode = mode;
    t.dateText = FormatDateTime(20);
    t.listMode = IsProjectListName(input);
    int listSlot = 0;
    // A list file that cannot be opened fails before the output file is touched; listGuard then
    // releases the slot on every later return.
    if (t.listMode && OpenFileOnFreeUnit(listSlot, TrimRight(input), "old") != 1) {
        WriteLogLine("Error opening mlt file");
        return 1;
    }
    SlotGuard listGuard(listSlot);
    // A list none of whose projects opens gives no table: the last one stays.
    if (t.listMode && NoListedProjectOpens(listSlot, input, CommandOutput::Table, output)) return 1;
    // Held from here until the file is in place; dropped on every failure.
    CommandOutputFile table(CommandOutput::Table, output);
    if (table.Refused()) return 1;
    if (!table.Open()) {
        WriteLogLine("Error opening tab file");
        return 1;
    }
    t.tabFile.Attach(table.Slot());
    // Finishes and releases the table writer; it is called on every exit after the attach.
    auto detach = [&t] {
        t.tabFile.Finish();
        t.tabFile.Attach(0);
    };

    // Runs once for a single project; for a list, once per listed name until the list ends.
    for (;;) {
        std::string name(TrimRight(input));
        if (t.listMode) {
            if (ReadListedProject(listSlot, name) != BoundedRead::Line) break;
        }
        t.projectPath = name;
        // Per-project values are cleared so that one project's restraint flags and file names do
        // not pass to the next.
        t.restraintAtomFlag.fill(0);
        t.rawDataFile.clear();
        t.backgroundFile.clear();
        t.weightingFile.clear();
        // A project that does not load is skipped in a list but ends a single-project run.
        if (LoadProjectRecords(name) < 1) {
            if (t.listMode) continue;
            detach();
            return 1;
        }
        // Records that do not match the phase or atom counts: refused as the
        // run refuses them, and as a record that cannot be read, list or not.
        if (!PhaseRecordsMatchCount("no table is written") || !AtomRecordsMatchCounts("no table is written")) {
            FreeProjectRecords();
            detach();
            return 1;
        }
        // The page is written before the unreadable-record check; returning without PutInPlace
        // leaves the file at output as it was.
        writeProjectPage(t);
        const bool unreadable = AnyRecordUnreadable();
        FreeProjectRecords();
        if (unreadable) {   // reported where it was read: no table is written
            detach();
            return 1;
        }
        if (!t.listMode) break;
    }
    detach();
    if (t.pageNumber == 0) return 1;   // no project loaded after all: the table is dropped, the log says so
    return table.PutInPlace() ? 0 : 1;
}

// Runs TABLE on the current command input and opens the result in the text editor only when TABLE
// returns 0.
void StartTable(int mode) {
    const std::string input = OutputCommandInput();
    WriteLogLine("Starting TABLE");
    const std::string output = OpenProjectOutputName(CommandOutput::Table);
    if (TABLE(input, output, mode) == 0)
        OpenInTextEditor(output);
    else
        WriteLogLine("Error in TABLE");
}

void ShowTableOptionsDialog() {
    OptionRecords& o = optionRecords();
    // Cleared first, so a dialog that does not open, or is cancelled, leaves 0.
    uiRequest().dialogExitCode = 0;
    kit::Backend& kit = kit::backend();
    int dialog = kit.OpenDialog(DIALOG_TABLE_OPTIONS, kit::DialogMode::Modal);
    if (dialog < 0) return;
    kit.SetDialogField(dialog, FIELD_COORDINATE_DECIMALS, std::to_string(o.tablCoordinateDecimals));
    kit.SetDialogField(dialog, FIELD_OCCUPANCY_DECIMALS, std::to_string(o.tablOccupancyDecimals));
    kit.SetDialogField(dialog, FIELD_ANISOTROPIC_DECIMALS, std::to_string(o.tablAnisotropicDecimals));
    // A stored type other than 1 or 2 shows beta selected.
    const bool u = o.tablThermalFactorType == 2;
    kit.SetDialogField(dialog, FIELD_BETA, u ? "0" : "1");
    kit.SetDialogField(dialog, FIELD_U, u ? "1" : "0");
    if (WaitForOkOrCancel(dialog)) {
        std::string text;
        // A field the dialog does not return leaves its option unchanged.
        auto getInteger = [&](int field, int& value) {
            if (kit.DialogField(dialog, field, text)) ReadFieldInteger(text, value);
        };
        getInteger(FIELD_COORDINATE_DECIMALS, o.tablCoordinateDecimals);
        getInteger(FIELD_OCCUPANCY_DECIMALS, o.tablOccupancyDecimals);
        getInteger(FIELD_ANISOTROPIC_DECIMALS, o.tablAnisotropicDecimals);
        // The selected position in the radio group: 1 beta, 2 U.
        const bool uOn = kit.DialogField(dialog, FIELD_U, text) && TrimRight(text) == "1";
        o.tablThermalFactorType = uOn ? 2 : 1;
        uiRequest().dialogExitCode = 1;
    }
    kit.CloseDialog(dialog);
}

void EditTableOptions() {
    OptionRecords& o = optionRecords();
    const PendingChangesAnswer pending(PendingCommand::TableOptions);
    if (pending.Cancelled() || !LoadOptionRecords(pending)) return;
    // Defaults are set before the read, so a project without TABL opens the dialog with them.
    o.tablCoordinateDecimals = 4;
    o.tablOccupancyDecimals = 1;
    o.tablAnisotropicDecimals = 4;
    o.tablThermalFactorType = 1;
    const RecordRead tabl = ReadRecord("TABL", TABL_READ_LAYOUT, o.tablCoordinateDecimals, o.tablOccupancyDecimals,
                                       o.tablAnisotropicDecimals, o.tablThermalFactorType);
    // Records are freed before the dialog; an unreadable TABL ends the command without showing it.
    FreeProjectRecords();
    if (tabl == RecordRead::Unreadable) return;

    ShowTableOptionsDialog();
    if (uiRequest().dialogExitCode != 1) return;
    RecordLines line;
    line.Add(TABL_LAYOUT, o.tablCoordinateDecimals, o.tablOccupancyDecimals, o.tablAnisotropicDecimals,
             o.tablThermalFactorType);
    // The new TABL line must read back under its layout before the project is updated; otherwise a
    // message is shown and nothing is written.
    if (!line.ReadsBack()) return ShowMessage("Error", line.Refusal() + "; nothing is written");
    UpdateProjectWith(pending, line.Lines());
}

}  // namespace korvane
