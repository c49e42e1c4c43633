// The controls editor: read the control records with their defaults, show
// dialog 104 and write the records back as one block where JOBT stood.
#include "editors/controls_editor.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_lines.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/ui_request.hpp"
#include "editors/controls_subdialogs.hpp"
#include "editors/dialog_fields.hpp"
#include "app/base/command_hooks.hpp"
#include "editors/phase_dialog.hpp"
#include "editors/project_editors.hpp"
#include "editors/project_model.hpp"
#include "editors/record_values.hpp"

namespace korvane {
namespace {

constexpr int MAX_CONTROL_LINES = 50;
constexpr std::array<int, JOBT_ITEMS> JOBT_DEFAULTS = {2, 4, 1, -1, 0, 0, 0, 1};

constexpr int DIALOG_CONTROLS = 104;
constexpr std::array<int, 2> RADIO_RADIATION = {1046, 1047};
constexpr std::array<int, 3> RADIO_JOB = {1049, 1050, 1051};
constexpr std::array<int, 3> RADIO_PROFILE = {1054, 1055, 1056};
constexpr std::array<int, 5> RADIO_ASYMMETRY = {1058, 1059, 1060, 1061, 1062};
constexpr std::array<int, 2> RADIO_BACKGROUND = {1065, 1066};
constexpr std::array<int, 3> RADIO_WEIGHTING = {1068, 1069, 1070};
constexpr std::array<int, 3> RADIO_CALIBRATION = {1111, 1112, 1113};
constexpr int FIELD_LIMIT = 1063, FIELD_CYCLES = 1073, FIELD_HALFWIDTHS = 1074, FIELD_CONVERGENCE = 1075;
constexpr int FIELD_DAMPING = 1076, FIELD_REFINE_EVERY = 1072, FIELD_RESTRAINT_WEIGHT = 1078;
constexpr int FIELD_START = 1080, FIELD_STOP = 1082, FIELD_STEP = 1084;
constexpr int FIELD_PHASES = 1087, BUTTON_ADD_PHASES = 1088;
constexpr int FIELD_ATOM_TYPES = 1091, BUTTON_ENTER_ATOMS = 1092;
constexpr int FIELD_REGIONS = 1095, BUTTON_ENTER_REGIONS = 1096;
constexpr int FIELD_MONO = 1099, FIELD_MUR = 1101, FIELD_MUT = 1103, FIELD_SYNCHROTRON = 1105;
constexpr int FIELD_GUINIER = 1107, FIELD_AUTODIVERGENCE = 1109, BUTTON_ENTER_DATA = 1114;
constexpr std::array<int, 4> FIELD_RELAX = {1117, 1119, 1121, 1123};
constexpr int FIELD_LAMBDA1 = 1126, FIELD_LAMBDA2 = 1128, FIELD_RATIO = 1130;
constexpr int FIELD_REFLECTIONS = 1133, FIELD_CORRELATION = 1135;
constexpr int BUTTON_REFINE = 1036, BUTTON_COMPARE = 1035, BUTTON_CALCULATE = 1037;

// JOBT item 2 from the profile function (1 pseudo-Voigt, 2 Pearson VII, 3
// Voigt) and the asymmetry model 1-5; 0 where the pair keeps the old code.
constexpr std::array<std::array<int, 5>, 3> PROFILE_CODES = {{
    {1, 4, 6, 7, 8},
    {2, 2, 2, 2, 2},
    {3, 5, 0, 0, 9},
}};

int profileFunctionOf(int code) {
    switch (code) {
    case 2: return 2;
    case 3: case 5: case 9: return 3;
    default: return 1;
    }
}

// The button of JOBT item 4 as the run takes it: any value below 0 is a
// Chebyshev basis, 0 a power series; 1 or more keeps the background fixed,
// a kind the dialog has no button for (0: none checked).
int backgroundButton(int type) { return type < 0 ? 1 : type == 0 ? 2 : 0; }

// The button of JOBT item 7: 0 1/Yobs, 1 1/Ycalc, 2 from file; none for
// another value.
int weightingButton(int type) { return type >= 0 && type <= 2 ? type + 1 : 0; }

int asymmetryModelOf(int code) {
    switch (code) {
    case 4: case 5: return 2;
    case 6: return 3;
    case 7: return 4;
    case 8: case 9: return 5;
    default: return 1;
    }
}

// The next record of key into values; a missing record gives the defaults.
// False when the record cannot be read.
template <class T, size_t N>
bool readOrDefault(std::string_view key, std::array<T, N>& values, const std::array<T, N>& defaults) {
    RecordRead r = RecordRead::Missing;
    if constexpr (std::is_same_v<T, int>) r = NextIntegerRecord(key, values);
    else r = NextRealRecord(key, values);
    if (r == RecordRead::Missing) values = defaults;
    return r != RecordRead::Unreadable;
}

// The lines of key after the first count of them, as FindRecordLine gives
// them, the store left as it was: the records beyond JOBT's count.
std::vector<std::string> linesBeyondCount(std::string_view key, int count) {
    std::vector<std::string>& store = recordStore().lines;
    const std::vector<std::string> kept = store;
    std::vector<std::string> beyond;
    std::string line;
    for (int n = 0; FindRecordLine(key, line) == 1; ++n)
        if (n >= count) beyond.push_back(line);
    store = kept;
    return beyond;
}

// After the rows the editor holds were read: the rows of key that count
// (JOBT's item) gives beyond them, with the lines the store holds of them;
// and the records beyond the count (uncounted: read before the rows).
RowsBeyondEditor readRowsBeyond(std::string_view key, int count, int held, std::vector<std::string> uncounted) {
    RowsBeyondEditor beyond;
    beyond.count = std::max(count - held, 0);
    beyond.uncounted = std::move(uncounted);
    std::string line;
    while (int(beyond.lines.size()) < beyond.count && FindRecordLine(key, line)) beyond.lines.push_back(line);
    if (!beyond.uncounted.empty())
        WriteLogLine(std::to_string(beyond.uncounted.size()) + " " + std::string(key) +
                     (beyond.uncounted.size() == 1 ? " record" : " records") + " beyond the " +
                     std::to_string(std::max(count, 0)) + " that JOBT counts " +
                     (beyond.uncounted.size() == 1 ? "is" : "are") + " kept, not shown");
    return beyond;
}


// What the controls editor read; false (after the box) when a record cannot
// be read.
bool readControls() {
    JobControls& j = jobControls();
    const JobControls defaults;
    std::string data;
    projectFiles().rawDataPresent = NextRecord("PWDT", data) ? 1 : 0;
    if (!ReadJobRecord(JOBT_DEFAULTS)) return false;

    std::vector<std::string> uncountedRegions = linesBeyondCount("EXRG", j.excludedRegionCount);
    std::vector<std::string> uncountedTypes = linesBeyondCount("ANOM", j.scatteringSetCount);
    for (auto& region : j.excludedRegions)
        if (!readOrDefault("EXRG", region, {})) return false;
    j.excludedRegionsBeyond = readRowsBeyond("EXRG", j.excludedRegionCount, EDITOR_MAX_EXCLUDED_REGIONS,
                                             std::move(uncountedRegions));
    for (int k = 0; k < EDITOR_MAX_SCATTERING_SETS; ++k) {
        std::array<float, 2> f{};
        const RecordRead r = NextRealRecord("ANOM", f, &data);
        if (r == RecordRead::Unreadable) return false;
        j.scatteringSymbols[k] = r == RecordRead::Read ? Trimmed(data.substr(0, 2)) : "";
        j.fPrime[k] = f[0];
        j.fDoublePrime[k] = f[1];
    }
    j.scatteringSetsBeyond = readRowsBeyond("ANOM", j.scatteringSetCount, EDITOR_MAX_SCATTERING_SETS,
                                            std::move(uncountedTypes));

    std::array<int, 2> utpt{};
    std::array<float, 3> elam{};
    const RecordRead elamRead = NextRealRecord("ELAM", elam);
    if (!readOrDefault("UTPT", utpt, {defaults.printControl, defaults.correlationLimit}) ||
        elamRead == RecordRead::Unreadable)
        return false;
    j.printControl = utpt[0], j.correlationLimit = utpt[1];
    if (elamRead == RecordRead::Read) {
        if (elam[1] <= 0.0f) elam[1] = elam[0];
        if (elam[2] <= 0.0f) elam[1] = elam[0], elam[2] = 1.0f;
    } else {
        elam = {defaults.lambda1, defaults.lambda2, defaults.alpha2Ratio};
    }
    j.lambda1 = elam[0], j.lambda2 = elam[1], j.alpha2Ratio = elam[2];
    std::array<float, 8> rlim{};
    std::array<float, 9> relx{};
    std::array<float, 1> damp{};
    std::array<int, 1> iclt{};
    if (!readOrDefault("RLIM", rlim,
                       {defaults.peakBaseHalfwidths, defaults.monochromatorPolarisation, defaults.cylinderMuR,
                        defaults.asymmetryLimitAngle, defaults.synchrotronPolarisation, defaults.guinierAngle,
                        defaults.autoDivergenceSlit, defaults.flatPlateMuT}) ||
        !readOrDefault("RELX", relx,
                       {float(defaults.maxCycles), defaults.convergenceLimit, defaults.relaxAtomic,
                        defaults.relaxThermal, defaults.relaxProfile, defaults.relaxOther, defaults.twoThetaStart,
                        defaults.twoThetaStep, defaults.twoThetaEnd}) ||
        !readOrDefault("DAMP", damp, {defaults.dampingFactor}) || !readOrDefault("ICLT", iclt, {0}))
        return false;
    j.peakBaseHalfwidths = rlim[0], j.monochromatorPolarisation = rlim[1], j.cylinderMuR = rlim[2];
    j.asymmetryLimitAngle = rlim[3], j.synchrotronPolarisation = rlim[4], j.guinierAngle = rlim[5];
    j.autoDivergenceSlit = rlim[6], j.flatPlateMuT = rlim[7];
    j.maxCycles = int(std::lround(relx[0])), j.convergenceLimit = relx[1];
    j.relaxAtomic = relx[2], j.relaxThermal = relx[3], j.relaxProfile = relx[4], j.relaxOther = relx[5];
    j.twoThetaStart = relx[6], j.twoThetaStep = relx[7], j.twoThetaEnd = relx[8];
    j.dampingFactor = damp[0];
    j.calibrationKind = iclt[0];
    if (j.calibrationKind > 0)
        for (int r = 0; r < 2; ++r) {
            std::array<float, 5> poly{};
            if (!readOrDefault("POLY", poly, {})) return false;
            std::copy(poly.begin(), poly.end(), j.calibrationCoefficients.begin() + 5 * r);
        }
    return ReadRestraintRecords();
}

// Which of the repeated records the user edited in a sub-dialog closed with
// OK, and whether the calibration was polynomial when the records were read.
// Records the user did not edit stay as they are, with their count; those
// beyond the 20 rows the sub-dialogs hold stay as they are in any case.
struct ControlEdits {
    bool regions = false;
    bool atomTypes = false;
    bool polynomialRead = false;
};

// Of count rows of a repeated record, those the editor holds and shows (the
// regions and atom types grids both hold 20).
constexpr int GRID_ROWS = EDITOR_MAX_EXCLUDED_REGIONS;
static_assert(EDITOR_MAX_SCATTERING_SETS == GRID_ROWS);
int shownRows(int count, const RowsBeyondEditor& beyond) { return std::clamp(count - beyond.count, 0, GRID_ROWS); }

// Lines a repeated record takes in the record block when it is written, the
// records beyond JOBT's count it keeps counted whole.
int blockRows(int count, const RowsBeyondEditor& beyond) {
    return (count > 0 ? shownRows(count, beyond) + int(beyond.lines.size()) : 0) + int(beyond.uncounted.size());
}

// The lines of the record block besides the regions and atom types: JOBT,
// UTPT, ELAM, RLIM, RELX, DAMP and ICLT, room for the two POLY records the
// calibration buttons may still ask for, and WRES with restraints.
constexpr int CONTROL_RECORD_LINES = 7, POLY_RECORD_LINES = 2;
int fixedBlockLines() {
    return CONTROL_RECORD_LINES + POLY_RECORD_LINES + (projectModel().restraintCount > 0 ? 1 : 0);
}

// The record block the editor writes holds MAX_CONTROL_LINES lines. A grid
// dialog opens with as many rows (up to its 20) as leave room for the rows
// beyond it and for the other dialog's rows when those are written too; 0
// (after the box "Error" naming how many rows of its kind the block can
// take) when the rows it holds and those beyond them do not fit, and then
// it does not open.
int gridRowsThatFit(std::string_view what, std::string_view key, int count, const RowsBeyondEditor& beyond,
                    int otherLines) {
    const int room = MAX_CONTROL_LINES - fixedBlockLines() - otherLines;
    const int beyondLines = int(beyond.lines.size() + beyond.uncounted.size());
    const int rows = std::min(room - beyondLines, GRID_ROWS);
    if (rows >= std::max(shownRows(count, beyond), 1)) {
        if (rows < GRID_ROWS)
            WriteLogLine("The " + std::string(what) + " dialog has room for " + std::to_string(rows) +
                         " rows beside the other records the controls editor writes");
        return rows;
    }
    ShowMessage("Error", "The project has " + std::to_string(std::max(count, 0)) + " " + std::string(what) +
                             "; the controls editor can keep at most " + std::to_string(std::max(room, 0)) +
                             " (this dialog shows " + std::to_string(GRID_ROWS) + "): nothing is changed, edit the " +
                             std::string(key) + " records with Edit all");
    return 0;
}

// The record block written where JOBT stood, and the keys whose records go.
struct ControlRecords {
    RecordLines lines;
    std::vector<std::string_view> deleted;
};

ControlRecords controlRecords(const ControlEdits& edits, HeldRecords& held) {
    namespace layout = controls_layouts;
    const JobControls& j = jobControls();
    ControlRecords out{RecordLines(&held), {}};
    RecordLines& lines = out.lines;
    lines.Add(JOBT_LAYOUT, JobItems(j));
    lines.Add(layout::UTPT, j.printControl, j.correlationLimit);
    lines.Add(layout::ELAM, j.lambda1, j.lambda2, j.alpha2Ratio);
    lines.Add(layout::RLIM, j.peakBaseHalfwidths, j.monochromatorPolarisation, j.cylinderMuR, j.asymmetryLimitAngle,
              j.synchrotronPolarisation, j.guinierAngle, j.autoDivergenceSlit, j.flatPlateMuT);
    lines.Add(layout::RELX, j.maxCycles, j.convergenceLimit, j.relaxAtomic, j.relaxThermal, j.relaxProfile,
              j.relaxOther, j.twoThetaStart, j.twoThetaStep, j.twoThetaEnd);
    lines.Add(layout::DAMP, j.dampingFactor);
    lines.Add(layout::ICLT, j.calibrationKind);
    if (j.calibrationKind > 0) {
        lines.Add(layout::POLY, std::span(j.calibrationCoefficients).first(5));
        lines.Add(layout::POLY, std::span(j.calibrationCoefficients).last(5));
    } else if (edits.polynomialRead) {
        out.deleted.push_back("POLY");
    }
    if (edits.atomTypes) {
        const size_t before = lines.Lines().size();
        for (int k = 0; k < shownRows(j.scatteringSetCount, j.scatteringSetsBeyond); ++k) {
            std::string symbol = j.scatteringSymbols[k];
            symbol.resize(2, ' ');
            lines.Add(layout::ANOM, symbol, j.fPrime[k], j.fDoublePrime[k]);
        }
        for (const std::string& kept : j.scatteringSetsBeyond.lines) lines.AddLine(kept);
        for (const std::string& kept : j.scatteringSetsBeyond.uncounted) lines.AddLine(kept);
        if (lines.Lines().size() == before) out.deleted.push_back("ANOM");
    }
    if (edits.regions) {
        const size_t before = lines.Lines().size();
        for (int k = 0; k < shownRows(j.excludedRegionCount, j.excludedRegionsBeyond); ++k)
            lines.Add(layout::EXRG, j.excludedRegions[k]);
        for (const std::string& kept : j.excludedRegionsBeyond.lines) lines.AddLine(kept);
        for (const std::string& kept : j.excludedRegionsBeyond.uncounted) lines.AddLine(kept);
        if (lines.Lines().size() == before) out.deleted.push_back("EXRG");
    }
    if (projectModel().restraintCount > 0) lines.AddKeepingDigits(layout::WRES, projectModel().restraintWeightOverall);
    if (lines.Lines().size() > size_t(MAX_CONTROL_LINES)) lines.Lines().resize(MAX_CONTROL_LINES);
    return out;
}

class ControlsDialog {
public:
    explicit ControlsDialog(ControlEdits& edits) : d_(DIALOG_CONTROLS, kit::DialogMode::SemiModal), edits_(edits) {}

    void Run() {
        fill();
        for (;;) {
            kit::Message m = d_.Next();
            if (m.type == kit::MSG_CLOSE_REQUEST) return;
            if (m.type == kit::MSG_FIELD_CHANGED) {
                onFieldChanged(m.value);
            } else if (m.type == kit::MSG_PUSH_BUTTON && onButton(m.value)) {
                return;
            }
        }
    }

private:
    void fill() {
        const JobControls& j = jobControls();
        d_.PutRadio(RADIO_RADIATION, j.jobCode > 0 && j.jobCode % 2 == 1 ? 2 : 1);
        d_.PutRadio(RADIO_JOB, j.jobCode == 0 || j.jobCode == 1 ? 1 : j.jobCode == 2 || j.jobCode == 3 ? 2 : 3);
        d_.PutRadio(RADIO_PROFILE, profileFunctionOf(j.profileCode));
        d_.PutReal(FIELD_LIMIT, j.asymmetryLimitAngle, 0);
        jobControls().asymmetryModel = asymmetryModelOf(j.profileCode);
        d_.PutRadio(RADIO_ASYMMETRY, j.asymmetryModel);
        asymmetryStates();
        d_.Enable(FIELD_LIMIT, j.asymmetryModel == 1);
        d_.PutInteger(FIELD_PHASES, j.phaseCount);
        d_.Enable(BUTTON_ADD_PHASES, false);
        d_.PutInteger(FIELD_REGIONS, j.excludedRegionCount);
        d_.Enable(FIELD_REGIONS, false);
        d_.PutInteger(FIELD_ATOM_TYPES, j.scatteringSetCount);
        d_.Enable(FIELD_ATOM_TYPES, false);
        d_.PutRadio(RADIO_BACKGROUND, backgroundButton(j.backgroundType));
        d_.PutRadio(RADIO_WEIGHTING, weightingButton(j.weightingType));

        d_.PutInteger(FIELD_CYCLES, j.maxCycles);
        d_.PutReal(FIELD_HALFWIDTHS, j.peakBaseHalfwidths, 2);
        d_.PutReal(FIELD_CONVERGENCE, j.convergenceLimit, 2);
        d_.PutReal(FIELD_DAMPING, j.dampingFactor, 2);
        d_.PutInteger(FIELD_REFINE_EVERY, j.refineEvery);
        d_.PutReal(FIELD_RESTRAINT_WEIGHT, projectModel().restraintWeightOverall, 2);
        d_.PutReal(FIELD_START, j.twoThetaStart, 2);
        d_.PutReal(FIELD_STOP, j.twoThetaEnd, 2);
        d_.PutReal(FIELD_STEP, j.twoThetaStep, 3);
        d_.PutReal(FIELD_MONO, j.monochromatorPolarisation, 2);
        d_.PutReal(FIELD_MUR, j.cylinderMuR, 2);
        d_.PutReal(FIELD_MUT, j.flatPlateMuT, 2);
        d_.PutReal(FIELD_SYNCHROTRON, j.synchrotronPolarisation, 2);
        d_.PutReal(FIELD_GUINIER, j.guinierAngle, 2);
        d_.PutReal(FIELD_AUTODIVERGENCE, j.autoDivergenceSlit, 2);
        const std::array<float, 4> relax = {j.relaxAtomic, j.relaxThermal, j.relaxProfile, j.relaxOther};
        for (int k = 0; k < 4; ++k) d_.PutReal(FIELD_RELAX[k], relax[k], 2);
        d_.PutReal(FIELD_LAMBDA1, j.lambda1, 5);
        d_.PutReal(FIELD_LAMBDA2, j.lambda2, 5);
        d_.PutReal(FIELD_RATIO, j.alpha2Ratio, 5);
        d_.PutInteger(FIELD_REFLECTIONS, j.printControl);
        d_.PutInteger(FIELD_CORRELATION, j.correlationLimit);
        d_.Enable(FIELD_RESTRAINT_WEIGHT, projectModel().restraintCount >= 1);
        d_.PutRadio(RADIO_CALIBRATION, j.calibrationKind < 0 ? 1 : j.calibrationKind == 0 ? 2 : 3);
        d_.Enable(BUTTON_ENTER_DATA, j.calibrationKind > 0);
        if (projectFiles().rawDataPresent == 0) {
            d_.Enable(BUTTON_REFINE, false);
            d_.Enable(BUTTON_COMPARE, false);
        }
    }

    // Which asymmetry models the selected profile function offers.
    void asymmetryStates() {
        const int f = d_.GetRadio(RADIO_PROFILE);
        const std::array<bool, 5> offered = f == 2   ? std::array<bool, 5>{true, false, false, false, false}
                                            : f == 3 ? std::array<bool, 5>{true, true, false, false, true}
                                                     : std::array<bool, 5>{true, true, true, true, true};
        for (int k = 0; k < 5; ++k) d_.Enable(RADIO_ASYMMETRY[k], offered[k]);
    }

    void onFieldChanged(int field) {
        auto in = [field](std::span<const int> group) {
            return std::find(group.begin(), group.end(), field) != group.end();
        };
        if (in(RADIO_PROFILE)) asymmetryStates();
        else if (in(RADIO_ASYMMETRY)) d_.Enable(FIELD_LIMIT, d_.GetRadio(RADIO_ASYMMETRY) == 1);
        else if (in(RADIO_CALIBRATION)) d_.Enable(BUTTON_ENTER_DATA, d_.GetRadio(RADIO_CALIBRATION) == 3);
    }

    // True when the button closes the dialog.
    bool onButton(int id) {
        const bool raw = projectFiles().rawDataPresent != 0;
        switch (id) {
        case kit::DIALOG_CANCEL: uiRequest().dialogExitCode = 0; return true;
        case kit::DIALOG_OK: close(1, d_.GetRadio(RADIO_JOB)); return true;
        case BUTTON_CALCULATE: close(2, 2); return true;
        case BUTTON_COMPARE: close(2, raw ? 3 : 2); return true;
        case BUTTON_REFINE: close(2, raw ? 1 : 2); return true;
        case BUTTON_ENTER_REGIONS: enterRegions(); break;
        case BUTTON_ENTER_ATOMS: enterAtomTypes(); break;
        case BUTTON_ENTER_DATA: ShowCalibrationDialog(); break;
        default: break;
        }
        return false;
    }

    void enterRegions() {
        JobControls& j = jobControls();
        const int otherLines = edits_.atomTypes ? blockRows(j.scatteringSetCount, j.scatteringSetsBeyond) : 0;
        const int rows =
            gridRowsThatFit("excluded regions", "EXRG", j.excludedRegionCount, j.excludedRegionsBeyond, otherLines);
        if (rows == 0) return;
        ShowExcludedRegionsDialog(rows);
        if (uiRequest().dialogExitCode == 1) edits_.regions = true;
        d_.PutInteger(FIELD_REGIONS, j.excludedRegionCount);
    }

    void enterAtomTypes() {
        JobControls& j = jobControls();
        const int otherLines = edits_.regions ? blockRows(j.excludedRegionCount, j.excludedRegionsBeyond) : 0;
        const int rows =
            gridRowsThatFit("atom types", "ANOM", j.scatteringSetCount, j.scatteringSetsBeyond, otherLines);
        if (rows == 0) return;
        ShowAtomTypesDialog(rows);
        if (uiRequest().dialogExitCode == 1) edits_.atomTypes = true;
        d_.PutInteger(FIELD_ATOM_TYPES, j.scatteringSetCount);
    }

    // jobKind 1 refinement, 2 calculation, 3 comparison.
    void close(int exitCode, int jobKind) {
        uiRequest().dialogExitCode = exitCode;
        JobControls& j = jobControls();
        j.jobCode = 2 * (jobKind - 1) + (d_.GetRadio(RADIO_RADIATION) - 1);
        const int f = d_.GetRadio(RADIO_PROFILE);
        j.asymmetryLimitAngle = d_.GetReal(FIELD_LIMIT);
        j.asymmetryModel = d_.GetRadio(RADIO_ASYMMETRY);
        if (int code = PROFILE_CODES[f - 1][j.asymmetryModel - 1]; code != 0) j.profileCode = code;
        j.phaseCount = d_.GetInteger(FIELD_PHASES);
        j.excludedRegionCount = d_.GetInteger(FIELD_REGIONS);
        j.scatteringSetCount = d_.GetInteger(FIELD_ATOM_TYPES);
        // A kind is kept as read unless the user picked another button.
        if (const int b = d_.GetRadio(RADIO_BACKGROUND, 0); b != backgroundButton(j.backgroundType))
            j.backgroundType = b - 2;
        if (const int w = d_.GetRadio(RADIO_WEIGHTING, 0); w != weightingButton(j.weightingType))
            j.weightingType = w - 1;
        j.calibrationKind = d_.GetRadio(RADIO_CALIBRATION) - 2;
        j.lambda1 = d_.GetReal(FIELD_LAMBDA1);
        j.lambda2 = d_.GetReal(FIELD_LAMBDA2);
        j.alpha2Ratio = d_.GetReal(FIELD_RATIO);
        j.monochromatorPolarisation = d_.GetReal(FIELD_MONO);
        j.cylinderMuR = d_.GetReal(FIELD_MUR);
        j.flatPlateMuT = d_.GetReal(FIELD_MUT);
        j.synchrotronPolarisation = d_.GetReal(FIELD_SYNCHROTRON);
        j.guinierAngle = d_.GetReal(FIELD_GUINIER);
        j.autoDivergenceSlit = d_.GetReal(FIELD_AUTODIVERGENCE);
        j.maxCycles = d_.GetInteger(FIELD_CYCLES);
        j.peakBaseHalfwidths = d_.GetReal(FIELD_HALFWIDTHS);
        j.convergenceLimit = d_.GetReal(FIELD_CONVERGENCE);
        j.dampingFactor = d_.GetReal(FIELD_DAMPING);
        j.refineEvery = d_.GetInteger(FIELD_REFINE_EVERY);
        projectModel().restraintWeightOverall = d_.GetReal(FIELD_RESTRAINT_WEIGHT);
        j.twoThetaStart = d_.GetReal(FIELD_START);
        j.twoThetaEnd = d_.GetReal(FIELD_STOP);
        j.twoThetaStep = d_.GetReal(FIELD_STEP);
        j.relaxAtomic = d_.GetReal(FIELD_RELAX[0]);
        j.relaxThermal = d_.GetReal(FIELD_RELAX[1]);
        j.relaxProfile = d_.GetReal(FIELD_RELAX[2]);
        j.relaxOther = d_.GetReal(FIELD_RELAX[3]);
        j.printControl = d_.GetInteger(FIELD_REFLECTIONS);
        j.correlationLimit = d_.GetInteger(FIELD_CORRELATION);
    }

    DialogFields d_;
    ControlEdits& edits_;
};

ControlEdits& controlEdits() {
    static ControlEdits edits;
    return edits;
}

}  // namespace

void ShowControlsDialog() {
    uiRequest().dialogExitCode = 0;
    ControlsDialog dialog(controlEdits());
    dialog.Run();
}

void EditControls() {
    std::string path;
    if (!LoadWorkingCopyRecords(path)) return;
    const bool read = readControls();
    FreeProjectRecords();
    if (!read) return;
    const JobControls asRead = jobControls();
    controlEdits() = ControlEdits{false, false, asRead.calibrationKind > 0};
    ShowControlsDialog();
    const int exitCode = uiRequest().dialogExitCode;
    if (exitCode == 0) return;
    HeldRecords held(path);
    const ControlRecords records = controlRecords(controlEdits(), held);
    if (!records.lines.ReadsBack()) {
        ShowMessage("Error", records.lines.Refusal() + "; nothing is written");
        jobControls() = asRead;
        return;
    }
    RecordWrites writes(path);
    for (std::string_view key : records.deleted) writes.Delete(key);
    if (!writes.Batch(records.lines.Lines())) {
        jobControls() = asRead;   // nothing was written
        return;
    }
    records.lines.LogNotes();
    CallSetPhaseMenuState();
    if (exitCode == 2) CallUpdateAndRun();
}

}  // namespace korvane
