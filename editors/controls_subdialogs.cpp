// The three grid dialogs share one shape: fill the grid, move the highlight
// with the cell cursor until OK or Cancel, and read the grid back on OK.
#include "editors/controls_subdialogs.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/job_controls.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_store.hpp"
#include "app/base/sorting.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "editors/dialog_fields.hpp"
#include "editors/record_values.hpp"

namespace korvane {
namespace {

constexpr int DIALOG_EXCLUDED_REGIONS = 105, GRID_EXCLUDED_REGIONS = 1136;
constexpr int DIALOG_ATOM_TYPES = 108, GRID_ATOM_TYPES = 1139;
constexpr int DIALOG_CALIBRATION = 110, GRID_CALIBRATION = 1140;
constexpr int REGION_DECIMALS = 2;   // f8.2
constexpr size_t SYMBOL_LENGTH = 2;        // the element symbol of an ANOM record

// Waits for OK or Cancel while the highlight follows the grid's cell cursor;
// true on OK. An OK that refusal (when given) gives a text for shows it in a
// box and leaves the dialog open.
bool runGrid(DialogFields& d, int grid, const std::function<std::string()>& refusal = {}) {
    int highlighted = 1;
    d.ColourRow(grid, highlighted, true);
    for (;;) {
        kit::Message m = d.Next();
        if (m.type == kit::MSG_CLOSE_REQUEST) return false;
        if (m.type == kit::MSG_FIELD_CHANGED && m.value == grid) {
            d.ColourRow(grid, highlighted, false);
            highlighted = d.CurrentRow(grid);
            d.ColourRow(grid, highlighted, true);
        } else if (m.type == kit::MSG_PUSH_BUTTON) {
            if (m.value == kit::DIALOG_CANCEL) return false;
            if (m.value != kit::DIALOG_OK) continue;
            const std::string refused = refusal ? refusal() : std::string();
            if (refused.empty()) return true;
            ShowMessage("Error", refused);
        }
    }
}

// Fills rows 1..n with fill(row); a row the kit refused is logged.
void fillRows(int n, const std::function<bool(int)>& fill) {
    for (int r = 1; r <= n; ++r)
        if (!fill(r)) LogKitError(1);
}

// One log line when rows follow those the dialog shows: they are kept as
// they are, after the rows it writes back.
void logRowsBeyond(std::string_view what, int shown, const RowsBeyondEditor& beyond) {
    if (beyond.count <= 0) return;
    WriteLogLine(std::string(what) + " " + std::to_string(shown + 1) + " to " + std::to_string(shown + beyond.count) +
                 " are not shown here and are kept as they are");
}

}  // namespace

void ShowExcludedRegionsDialog(int rows) {
    uiRequest().dialogExitCode = 0;
    JobControls& j = jobControls();
    const RowsBeyondEditor& beyond = j.excludedRegionsBeyond;
    rows = std::clamp(rows, 0, EDITOR_MAX_EXCLUDED_REGIONS);
    const int n = std::clamp(j.excludedRegionCount - beyond.count, 0, rows);
    logRowsBeyond("Excluded regions", n, beyond);
    DialogFields d(DIALOG_EXCLUDED_REGIONS, kit::DialogMode::SemiModal);
    d.SetGridRows(GRID_EXCLUDED_REGIONS, rows);
    fillRows(n, [&](int r) {
        bool ok = d.PutCellReal(GRID_EXCLUDED_REGIONS, r, 1, j.excludedRegions[r - 1][0], REGION_DECIMALS);
        return d.PutCellReal(GRID_EXCLUDED_REGIONS, r, 2, j.excludedRegions[r - 1][1], REGION_DECIMALS) && ok;
    });
    if (!runGrid(d, GRID_EXCLUDED_REGIONS)) return;
    uiRequest().dialogExitCode = 1;

    // The table column by column, sorted by start.
    std::vector<float> table(2 * size_t(rows));
    for (int r = 0; r < rows; ++r) {
        table[r] = d.GetCellReal(GRID_EXCLUDED_REGIONS, r + 1, 1);
        table[rows + r] = d.GetCellReal(GRID_EXCLUDED_REGIONS, r + 1, 2);
    }
    SortMatrixRows(table, rows, 2, 1);
    int kept = 0;
    j.excludedRegions = {};
    for (int r = 0; r < rows; ++r)
        if (table[r] > 0.0f || table[rows + r] > 0.0f) j.excludedRegions[kept++] = {table[r], table[rows + r]};
    j.excludedRegionCount = kept + beyond.count;
}

void ShowAtomTypesDialog(int rows) {
    uiRequest().dialogExitCode = 0;
    JobControls& j = jobControls();
    const RowsBeyondEditor& beyond = j.scatteringSetsBeyond;
    rows = std::clamp(rows, 0, EDITOR_MAX_SCATTERING_SETS);
    const int n = std::clamp(j.scatteringSetCount - beyond.count, 0, rows);
    logRowsBeyond("Atom types", n, beyond);
    DialogFields d(DIALOG_ATOM_TYPES, kit::DialogMode::SemiModal);
    d.SetGridRows(GRID_ATOM_TYPES, rows);
    fillRows(n, [&](int r) {
        bool ok = d.PutCell(GRID_ATOM_TYPES, r, 1, Trimmed(j.scatteringSymbols[r - 1]));
        ok = d.PutCellReal(GRID_ATOM_TYPES, r, 2, j.fPrime[r - 1]) && ok;
        return d.PutCellReal(GRID_ATOM_TYPES, r, 3, j.fDoublePrime[r - 1]) && ok;
    });
    // A symbol the ANOM records cannot hold as typed (a comma, more than two
    // characters) is refused.
    const auto symbolRefusal = [&]() -> std::string {
        for (int r = 1; r <= rows; ++r) {
            const std::string refusal = TypedLabelRefusal(d.GetCell(GRID_ATOM_TYPES, r, 1), SYMBOL_LENGTH);
            if (!refusal.empty()) return "Atom type in row " + std::to_string(r) + ": " + refusal;
        }
        return std::string();
    };
    if (!runGrid(d, GRID_ATOM_TYPES, symbolRefusal)) return;
    uiRequest().dialogExitCode = 1;

    int kept = 0;
    std::array<std::string, EDITOR_MAX_SCATTERING_SETS> symbols{};
    std::array<float, EDITOR_MAX_SCATTERING_SETS> fPrime{}, fDoublePrime{};
    for (int r = 1; r <= rows; ++r) {
        std::string symbol = d.GetCell(GRID_ATOM_TYPES, r, 1).substr(0, SYMBOL_LENGTH);
        if (Trimmed(symbol).empty()) continue;
        UpperCaseChar(symbol[0]);
        symbols[kept] = Trimmed(symbol);
        fPrime[kept] = d.GetCellReal(GRID_ATOM_TYPES, r, 2);
        fDoublePrime[kept] = d.GetCellReal(GRID_ATOM_TYPES, r, 3);
        ++kept;
    }
    j.scatteringSymbols = symbols;
    j.fPrime = fPrime;
    j.fDoublePrime = fDoublePrime;
    j.scatteringSetCount = kept + beyond.count;
}

void ShowCalibrationDialog() {
    uiRequest().dialogExitCode = 0;
    JobControls& j = jobControls();
    DialogFields d(DIALOG_CALIBRATION, kit::DialogMode::SemiModal);
    d.SetGridRows(GRID_CALIBRATION, CALIBRATION_COEFFICIENTS);
    fillRows(CALIBRATION_COEFFICIENTS,
             [&](int r) { return d.PutCellReal(GRID_CALIBRATION, r, 1, j.calibrationCoefficients[r - 1]); });
    if (!runGrid(d, GRID_CALIBRATION)) return;
    uiRequest().dialogExitCode = 1;
    for (int r = 1; r <= CALIBRATION_COEFFICIENTS; ++r)
        j.calibrationCoefficients[r - 1] = d.GetCellReal(GRID_CALIBRATION, r, 1);
}

}  // namespace korvane
