// The globals editor: values with check boxes for their refinement flags; a
// box keeps its codeword while it stays as shown, a box the user sets writes
// 1.0 and a clear box 0.0.
#include "editors/globals_editor.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/job_controls.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_lines.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/ui_request.hpp"
#include "editors/codeword_box.hpp"
#include "editors/controls_editor.hpp"
#include "editors/dialog_fields.hpp"
#include "app/base/command_hooks.hpp"
#include "editors/project_editors.hpp"
#include "editors/record_values.hpp"

namespace korvane {
namespace {

// The job items ReadJobRecord falls back on, taken from JOBT_ITEMS_WITHOUT_RECORD.
constexpr std::array<int, JOBT_ITEMS> JOBT_DEFAULTS = JOBT_ITEMS_WITHOUT_RECORD;
// ELAM's value starts as this before it is read, so it stands for the wavelength only when neither
// WAVE nor ELAM gives one.
constexpr float DEFAULT_WAVELENGTH = 1.54051f;

constexpr int DIALOG_GLOBALS = 112;
constexpr std::array<int, 3> FIELD_ZERO = {1156, 1157, 1158};
constexpr std::array<int, 3> BOX_ZERO = {1159, 1160, 1161};
constexpr std::array<int, 3> FIELD_ASYMMETRY = {1162, 1163, 1164};
constexpr std::array<int, 3> BOX_ASYMMETRY = {1165, 1166, 1167};
constexpr int FIELD_WAVELENGTH = 1168, BOX_WAVELENGTH = 1169, FIELD_WAVELENGTH_ESD = 1170;
constexpr int BUTTON_UPDATE = 1171;
constexpr int BUTTON_REFINE = 1036, BUTTON_COMPARE = 1035, BUTTON_CALCULATE = 1037;
// Background terms 1-25, column by column from top to bottom.
constexpr std::array<int, MAX_BACKGROUND_TERMS> FIELD_BACKGROUND = {
    1172, 1174, 1177, 1176, 1178, 1182, 1184, 1187, 1186, 1188, 1192, 1194, 1197,
    1196, 1198, 1202, 1204, 1207, 1206, 1208, 1212, 1214, 1217, 1216, 1218};
// Parallel to FIELD_BACKGROUND: index k pairs the field and the box of term k+1, the same index as
// in backgroundCoefficients and backgroundCodewords.
constexpr std::array<int, MAX_BACKGROUND_TERMS> BOX_BACKGROUND = {
    1173, 1175, 1179, 1180, 1181, 1183, 1185, 1189, 1190, 1191, 1193, 1195, 1199,
    1200, 1201, 1203, 1205, 1209, 1210, 1211, 1213, 1215, 1219, 1220, 1221};
// Button c clears the five terms 5c to 5c+4, one column: c = 2 clears indices 10 to 14, terms 11
// to 15.
constexpr std::array<int, 5> BUTTON_CLEAR = {1222, 1223, 1224, 1225, 1226};

// The next record of key into values (the first ones of a longer record,
// such as a ZETT with its e.s.d.s); zeros when it is missing. False when the
// record cannot be read.
bool readValues(std::string_view key, std::span<float> values) {
    // Zeros first, so a missing record leaves zeros in the span rather than whatever the shared
    // controls held before.
    std::fill(values.begin(), values.end(), 0.0f);
    return NextRealRecord(key, values) != RecordRead::Unreadable;
}

// What the globals editor read; false (after the box) when a record cannot
// be read.
bool readGlobals() {
    JobControls& j = jobControls();
    std::string data;
    // Only whether a PWDT record exists matters here; its name is not read, and it decides whether
    // Refine and Compare are enabled.
    projectFiles().rawDataPresent = NextRecord("PWDT", data) ? 1 : 0;
    // Each holds the three values in 0 to 2 and their e.s.d.s in 3 to 5, split into the controls
    // below.
    std::array<float, 6> zett{}, axid{};   // the values, then their e.s.d.s
    // Short-circuit: the first record that cannot be read stops every later read.
    if (!ReadJobRecord(JOBT_DEFAULTS) || !readValues("ZETT", zett) || !readValues("CZET", j.twoThetaZeroCodewords) ||
        !readValues("AXID", axid) || !readValues("CAXI", j.asymmetryCodewords))
        return false;
    std::copy(zett.begin(), zett.begin() + 3, j.twoThetaZero.begin());
    std::copy(zett.begin() + 3, zett.end(), j.twoThetaZeroEsds.begin());
    std::copy(axid.begin(), axid.begin() + 3, j.asymmetryParameters.begin());
    std::copy(axid.begin() + 3, axid.end(), j.asymmetryEsds.begin());
    std::array<float, 2> wave{};
    const RecordRead waveRead = NextRealRecord("WAVE", wave);
    if (waveRead == RecordRead::Unreadable) return false;
    // Without WAVE the single wavelength of ELAM stands in, with an e.s.d. of 0.
    if (waveRead == RecordRead::Missing) {
        std::array<float, 1> lambda{DEFAULT_WAVELENGTH};
        if (NextRealRecord("ELAM", lambda) == RecordRead::Unreadable) return false;
        wave = {lambda[0], 0.0f};
    }
    j.wavelength = wave[0];
    j.wavelengthEsd = wave[1];
    std::array<float, 1> cwav{};
    if (!readValues("CWAV", cwav)) return false;
    j.wavelengthCodeword = cwav[0];
    // Background coefficients come in five BKGR records of five values; record r fills indices 5r
    // to 5r+4, and CBKG is read the same way below.
    for (int r = 0; r < 5; ++r)
        if (!readValues("BKGR", std::span(j.backgroundCoefficients).subspan(5 * r, 5))) return false;
    for (int r = 0; r < 5; ++r)
        if (!readValues("CBKG", std::span(j.backgroundCodewords).subspan(5 * r, 5))) return false;
    return true;
}

// JOBT, ZETT, AXID, WAVE and the five BKGR records from the shared controls, each replacing its
// record in held; only BKGR goes through AddKeepingDigits.
RecordLines valueLines(HeldRecords& held) {
    namespace layout = globals_layouts;
    const JobControls& j = jobControls();
    RecordLines lines(&held);
    lines.Add(JOBT_LAYOUT, JobItems(j));
    lines.Add(layout::ZETT, j.twoThetaZero, j.twoThetaZeroEsds);
    lines.Add(layout::AXID, j.asymmetryParameters, j.asymmetryEsds);
    lines.Add(layout::WAVE, j.wavelength, j.wavelengthEsd);
    for (int r = 0; r < 5; ++r)
        lines.AddKeepingDigits(layout::BKGR, std::span(j.backgroundCoefficients).subspan(5 * r, 5));
    return lines;
}

// The codeword records, kept apart from the values so that EditGlobals writes them as a second
// batch.
RecordLines codewordLines(HeldRecords& held) {
    namespace layout = globals_layouts;
    const JobControls& j = jobControls();
    RecordLines lines(&held);
    lines.Add(layout::CZET, j.twoThetaZeroCodewords);
    lines.Add(layout::CAXI, j.asymmetryCodewords);
    lines.Add(layout::CWAV, j.wavelengthCodeword);
    for (int r = 0; r < 5; ++r) lines.Add(layout::CBKG, std::span(j.backgroundCodewords).subspan(5 * r, 5));
    return lines;
}

class GlobalsDialog {
public:
    GlobalsDialog() : d_(DIALOG_GLOBALS, kit::DialogMode::SemiModal) {}

    void Run() {
        fill();
        for (;;) {
            kit::Message m = d_.Next();
            if (m.type == kit::MSG_CLOSE_REQUEST) return;
            if (m.type == kit::MSG_PUSH_BUTTON && onButton(m.value)) return;
        }
    }

private:
    void fill() {
        JobControls& j = jobControls();
        for (int k = 0; k < 3; ++k) {
            // Shown with 4 decimals, but GetReal gives back the full value while the text is
            // unchanged.
            d_.PutReal(FIELD_ZERO[k], j.twoThetaZero[k], 4);
            d_.PutCheck(BOX_ZERO[k], CodewordRefines(j.twoThetaZeroCodewords[k]));
            d_.PutReal(FIELD_ASYMMETRY[k], j.asymmetryParameters[k], 4);
        }
        // Asymmetry terms 1 and 2 apply only with profile code 7; otherwise they are disabled and
        // their codewords set to 0 in the shared controls before the dialog can read the boxes
        // back.
        if (j.profileCode != 7) {
            for (int k = 0; k < 2; ++k) {
                d_.Enable(FIELD_ASYMMETRY[k], false);
                d_.Enable(BOX_ASYMMETRY[k], false);
                j.asymmetryCodewords[k] = 0.0f;
            }
        } else {
            for (int k = 0; k < 2; ++k) d_.PutCheck(BOX_ASYMMETRY[k], CodewordRefines(j.asymmetryCodewords[k]));
        }
        // The third asymmetry term applies only with profile codes 8 and 9.
        if (j.profileCode != 8 && j.profileCode != 9) {
            d_.Enable(FIELD_ASYMMETRY[2], false);
            d_.Enable(BOX_ASYMMETRY[2], false);
            j.asymmetryCodewords[2] = 0.0f;
        } else {
            d_.PutCheck(BOX_ASYMMETRY[2], CodewordRefines(j.asymmetryCodewords[2]));
        }
        d_.PutReal(FIELD_WAVELENGTH, j.wavelength, 5);
        d_.PutReal(FIELD_WAVELENGTH_ESD, j.wavelengthEsd, 5);
        // The e.s.d. comes from a run and is shown read-only; close never reads it back.
        d_.Enable(FIELD_WAVELENGTH_ESD, false);
        d_.PutCheck(BOX_WAVELENGTH, CodewordRefines(j.wavelengthCodeword));
        for (int k = 0; k < MAX_BACKGROUND_TERMS; ++k) {
            // No decimals given, so each coefficient is shown as the shortest text that reads back
            // as its value.
            d_.PutReal(FIELD_BACKGROUND[k], j.backgroundCoefficients[k]);
            d_.PutCheck(BOX_BACKGROUND[k], CodewordRefines(j.backgroundCodewords[k]));
        }
        if (projectFiles().rawDataPresent == 0) {
            d_.Enable(BUTTON_REFINE, false);
            d_.Enable(BUTTON_COMPARE, false);
        }
    }

    // True when the button closes the dialog.
    bool onButton(int id) {
        JobControls& j = jobControls();
        // The low bit of the job code survives every run button; the rest becomes 0 for Refine, 2
        // for Calculate, 4 for Compare. With jobCode 5, Refine gives 1 with raw data and 3
        // without, and Compare without raw data falls back to 3 as well.
        const int radiation = j.jobCode % 2;
        const bool raw = projectFiles().rawDataPresent != 0;
        switch (id) {
        case kit::DIALOG_CANCEL: return true;
        case kit::DIALOG_OK: close(1); return true;
        case BUTTON_REFINE: j.jobCode = radiation + (raw ? 0 : 2); close(2); return true;
        case BUTTON_CALCULATE: j.jobCode = radiation + 2; close(2); return true;
        case BUTTON_COMPARE: j.jobCode = radiation + (raw ? 4 : 2); close(2); return true;
        // Update writes at once and leaves the dialog open.
        case BUTTON_UPDATE: updateWavelength(); return false;
        default: break;
        }
        for (int c = 0; c < 5; ++c)
            if (id == BUTTON_CLEAR[c])
                for (int k = 5 * c; k < 5 * c + 5; ++k) {
                    d_.PutReal(FIELD_BACKGROUND[k], 0.0f);
                    d_.PutCheck(BOX_BACKGROUND[k], false);
                }
        return false;
    }

    // The refined wavelength as a single wavelength in ELAM, at once (the
    // second wavelength the same, no ratio).
    void updateWavelength() {
        // Writes the working copy while the dialog is still open, apart from the batches
        // EditGlobals writes after OK.
        const std::string path = Trimmed(projectFiles().workingCopyFile);
        HeldRecords held(path);
        RecordLines lines(&held);
        const float lambda = d_.GetReal(FIELD_WAVELENGTH);
        // ELAM gets the typed wavelength twice and a ratio of 0.
        lines.Add(controls_layouts::ELAM, lambda, lambda, 0.0f);
        // Nothing reaches the file unless every line reads back as the values given.
        if (!lines.ReadsBack()) return ShowMessage("Error", lines.Refusal() + "; nothing is written");
        if (WriteRecordBatch(path, lines.Lines())) lines.LogNotes();   // a refusal has its box
    }

    void close(int exitCode) {
        uiRequest().dialogExitCode = exitCode;
        JobControls& j = jobControls();
        for (int k = 0; k < 3; ++k) {
            // Each value, box and codeword in close is taken back into the shared controls; the
            // e.s.d.s are left as they were read.
            j.twoThetaZero[k] = d_.GetReal(FIELD_ZERO[k]);
            j.twoThetaZeroCodewords[k] = CodewordFromBox(j.twoThetaZeroCodewords[k], d_.GetCheck(BOX_ZERO[k]));
            j.asymmetryParameters[k] = d_.GetReal(FIELD_ASYMMETRY[k]);
            j.asymmetryCodewords[k] = CodewordFromBox(j.asymmetryCodewords[k], d_.GetCheck(BOX_ASYMMETRY[k]));
        }
        j.wavelength = d_.GetReal(FIELD_WAVELENGTH);
        j.wavelengthCodeword = CodewordFromBox(j.wavelengthCodeword, d_.GetCheck(BOX_WAVELENGTH));
        for (int k = 0; k < MAX_BACKGROUND_TERMS; ++k) {
            j.backgroundCoefficients[k] = d_.GetReal(FIELD_BACKGROUND[k]);
            j.backgroundCodewords[k] = CodewordFromBox(j.backgroundCodewords[k], d_.GetCheck(BOX_BACKGROUND[k]));
        }
    }

    DialogFields d_;
};

}  // namespace

// Reset first, so a close request or Cancel, which never call close, leaves 0.
void ShowGlobalsDialog() {
    uiRequest().dialogExitCode = 0;
    GlobalsDialog dialog;
    dialog.Run();
}

void EditGlobals() {
    std::string path;
    // Fills path with the working copy's name, used for both holding and writing the records.
    if (!LoadWorkingCopyRecords(path)) return;
    const bool read = readGlobals();
    // The loaded records are freed before the dialog opens, whether the read succeeded or not.
    FreeProjectRecords();
    if (!read) return;
    // A snapshot put back whenever nothing ends up written.
    const JobControls asRead = jobControls();
    ShowGlobalsDialog();
    const int exitCode = uiRequest().dialogExitCode;
    if (exitCode != 1 && exitCode != 2) return;
    HeldRecords held(path);
    // Both sets are built and checked before any write, so a refusal in either leaves the file
    // untouched.
    const RecordLines values = valueLines(held), codewords = codewordLines(held);
    for (const RecordLines* lines : {&values, &codewords}) {
        if (lines->ReadsBack()) continue;
        ShowMessage("Error", lines->Refusal() + "; nothing is written");
        jobControls() = asRead;
        return;
    }
    // Values first, then codewords; the second batch runs only when the first succeeded.
    RecordWrites writes(path);
    if (!writes.Batch(values.Lines()) || !writes.Batch(codewords.Lines())) {
        jobControls() = asRead;   // nothing was written
        return;
    }
    values.LogNotes();
    codewords.LogNotes();
    // The run starts only after both batches are written.
    if (exitCode == 2) CallUpdateAndRun();
}

}  // namespace korvane
