// The crystallinity command, its dialog and the integration.
#include "editors/crystallinity.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/base/messages.hpp"
#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/job_controls.hpp"
#include "app/base/output_read.hpp"
#include "app/base/record_lines.hpp"
#include "app/base/record_store.hpp"
#include "app/base/record_writes.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/shown_reals.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "editors/record_values.hpp"
#include "kit/dialogs.hpp"
#include "kit/kit.hpp"
#include "plot/redraw.hpp"
#include "output/option_records.hpp"

namespace korvane {
namespace {

constexpr int FIELD_LOW = 1364;
constexpr int FIELD_HIGH = 1365;
constexpr int FIELD_WEIGHTED = 1366;
constexpr int FIELD_UNWEIGHTED = 1368;
constexpr int BUTTON_CALCULATE = 1367;
// Dividing by 114 turns 2-theta in degrees into roughly theta in radians, since 360/π is about
// 114.59; for example 2-theta 30 gives 0.2632 where the exact value is 0.2618.
constexpr float ANGLE_DIVISOR = 114.0f;   // 2-theta in degrees to the sine's argument
// Start values for lambda1, lambda2 and the alpha2 ratio, in the order readWavelengths stores
// them; they are what it stores when NextRealRecord reports no ELAM record and leaves the array as
// it found it.
constexpr std::array<float, 3> ELAM_DEFAULTS = {1.54051f, 1.54433f, 0.5f};
// Summary file columns: 2-theta 1-7, observed 8-19, calculated 20-31, background 32-43.
constexpr const char* SUMMARY_LAYOUT = "(F7.0,3F12.0)";

// Writes the value as F12.4 and strips the leading blanks, keeping the text whole if it is all
// blank; for example 1.5 becomes "      1.5000" and then "1.5000", which ShownRealText then
// receives.
std::string fieldText(float value) {
    std::string text = fixed::formatLine("(F12.4)", value);
    return ShownRealText(value,
                         text.substr(text.find_first_not_of(' ') == std::string::npos ? 0 : text.find_first_not_of(' ')));
}

// The values the dialog's fields show: a value left as shown keeps its digits.
ShownReals<int>& shownValues() {
    // Shared by putField and readField and keyed by field id; ShowCrystallinityDialog clears it at
    // each opening so a text from an earlier dialog cannot match.
    static ShownReals<int> shown;
    return shown;
}

// Records the shown text with the exact value, so a field the user leaves untouched reads back
// unrounded rather than cut to four decimals.
void putField(kit::Backend& kit, int dialog, int field, float value) {
    const std::string text = fieldText(value);
    kit.SetDialogField(dialog, field, text);
    shownValues().Put(field, text, value);
}

// If the kit cannot read the field, value keeps what it held; otherwise an unchanged text gives
// the kept value and any other text goes to ReadBlankOrReal.
void readField(kit::Backend& kit, int dialog, int field, float& value) {
    std::string text;
    if (!kit.DialogField(dialog, field, text)) return;
    if (const auto kept = shownValues().Kept(field, text)) value = *kept;
    else ReadBlankOrReal(text, value);
}

// False (after the box) when a region cannot be read.
bool readExcludedRegions() {
    JobControls& j = jobControls();
    // The count is rebuilt from scratch and counts only records reported as Read, though every row
    // of excludedRegions is overwritten while the loop runs.
    j.excludedRegionCount = 0;
    for (auto& row : j.excludedRegions) {
        std::array<float, 2> region{};
        const RecordRead r = NextRealRecord("EXRG", region);
        // An unreadable EXRG stops here, leaving the count and the rows as far as the loop got.
        if (r == RecordRead::Unreadable) return false;
        if (r == RecordRead::Read) ++j.excludedRegionCount;
        row = region;
    }
    return true;
}

// False (after the box) when ELAM cannot be read.
bool readWavelengths() {
    JobControls& j = jobControls();
    std::array<float, 3> elam = ELAM_DEFAULTS;
    const RecordRead r = NextRealRecord("ELAM", elam);
    if (r == RecordRead::Unreadable) return false;
    if (r == RecordRead::Read) {
        // A lambda2 of zero or less takes lambda1; a ratio of zero or less also forces lambda2 to
        // lambda1 and the ratio to 1, so "1.5 0 0" ends as 1.5, 1.5, 1.
        if (elam[1] <= 0.0f) elam[1] = elam[0];
        if (elam[2] <= 0.0f) {
            elam[1] = elam[0];
            elam[2] = 1.0f;
        }
    }
    j.lambda1 = elam[0];
    j.lambda2 = elam[1];
    j.alpha2Ratio = elam[2];
    return true;
}

// False (after the box) when CRYS cannot be read; without one the four
// values start at 0.
bool readCrystallinityRecord() {
    OptionRecords& o = optionRecords();
    std::array<float, 4> crys{};
    // Only an unreadable record stops the command; a missing one leaves all four values at 0.
    if (NextRealRecord("CRYS", crys) == RecordRead::Unreadable) return false;
    o.crystallinityLowLimit = crys[0];
    o.crystallinityHighLimit = crys[1];
    o.crystallinityWeighted = crys[2];
    o.crystallinityUnweighted = crys[3];
    return true;
}

float scatteringVariable(float twoTheta, float lambda) {
    // s = 2 sin(theta)/lambda; for example 2-theta 30 with lambda 1.54051 gives 2·0.2601/1.54051 ≈
    // 0.3377.
    return 2.0f * std::sin(twoTheta / ANGLE_DIVISOR) / lambda;
}

}  // namespace

void ComputeCrystallinity(int& status) {
    OptionRecords& o = optionRecords();
    const float lambda = jobControls().lambda1;
    status = CRYSTALLINITY_DONE;                                                    // 1
    int slot = 0;
    std::string why;
    const OutputOpened opened = OpenOutputToRead(ReadOutput::PatternSummary, projectFiles().summaryFile, slot, why);
    if (opened == OutputOpened::OtherKind) {   // nothing of it is integrated
        ShowMessage("Error", why);
        WriteLogLine(why);
        status = CRYSTALLINITY_NOT_A_SUMMARY;
        return;
    }
    if (opened != OutputOpened::Opened) {
        status = CRYSTALLINITY_NO_FILE;
        return;
    }
    // From here every return releases the slot through the guard.
    SlotGuard guard(slot);
    float twoTheta = 0, observed = 0, calculated = 0, background = 0;
    // The first line only seeds s, because each later point needs the step from the line before
    // it; its own intensities are never summed.
    if (fixed::readSlot(slot, SUMMARY_LAYOUT, twoTheta, observed, calculated, background) != fixed::READ_OK) {   // 2
        status = CRYSTALLINITY_NO_FIRST_LINE;
        return;
    }
    float s = scatteringVariable(twoTheta, lambda);                                 // 3
    float a = 0, b = 0, c = 0, d = 0;                                               // 4
    // Reading stops at the first unreadable line or after MAX_SUMMARY_LINES lines, the first line
    // included.
    for (int line = 2; line <= MAX_SUMMARY_LINES; ++line) {                         // 5
        if (fixed::readSlot(slot, SUMMARY_LAYOUT, twoTheta, observed, calculated, background) != fixed::READ_OK)
            break;
        const float sNew = scatteringVariable(twoTheta, lambda);
        // s is updated even for points below the low limit, so the first point inside the range
        // gets the right ds.
        const float ds = sNew - s;
        s = sNew;
        if (twoTheta < o.crystallinityLowLimit) continue;
        // The first point above the high limit ends the loop, so lines after it are never read.
        if (twoTheta > o.crystallinityHighLimit) break;
        // The weighted sums use the new s, so each point counts observed·ds·s².
        a += observed * ds * s * s;
        b += background * ds * s * s;
        c += observed;
        d += background;
    }
    // This is the percentage of the observed sum lying above the background; for example a = 200
    // and b = 50 give 75. An empty range leaves a and c at 0, so both results are 0.
    o.crystallinityWeighted = a > 0.0f ? (a - b) * 100.0f / a : 0.0f;              // 7
    o.crystallinityUnweighted = c > 0.0f ? (c - d) * 100.0f / c : 0.0f;
}

namespace {

// Limits that take no point of the pattern give 0 and 0; the box says why.
void warnOfEmptyRange(float low, float high) {
    // This only warns; the calculation still runs afterwards and gives 0 and 0.
    if (low == 0.0f && high == 0.0f)
        ShowMessage("Warning", "The calculation limits are 0 - 0: give the 2-theta range to integrate");
    else if (low > high)
        ShowMessage("Warning", "The lower calculation limit lies above the upper one: no point lies between them");
}

}  // namespace

void ShowCrystallinityDialog() {
    UiRequest& ui = uiRequest();
    OptionRecords& o = optionRecords();
    kit::Backend& kit = kit::backend();
    ui.dialogExitCode = 0;                                                          // 1
    const int dialog = kit.OpenDialog(DIALOG_CRYSTALLINITY, kit::DialogMode::SemiModal);
    // If the dialog cannot open, this returns with the exit code still 0.
    if (dialog < 0) return;
    // Cleared so texts shown by an earlier opening cannot match this one's fields.
    shownValues() = {};
    putField(kit, dialog, FIELD_LOW, o.crystallinityLowLimit);                       // 2
    putField(kit, dialog, FIELD_HIGH, o.crystallinityHighLimit);
    putField(kit, dialog, FIELD_WEIGHTED, o.crystallinityWeighted);
    putField(kit, dialog, FIELD_UNWEIGHTED, o.crystallinityUnweighted);
    for (;;) {                                                                      // 4
        const kit::Message m = NextDialogMessageRedrawing(dialog);
        if (m.type == kit::MSG_CLOSE_REQUEST) break;
        if (m.type != kit::MSG_PUSH_BUTTON) continue;
        if (m.value == kit::DIALOG_CANCEL) break;
        if (m.value == kit::DIALOG_OK) {
            ui.dialogExitCode = 1;
            // On OK all four fields are taken, including crystallinities typed by hand.
            readField(kit, dialog, FIELD_LOW, o.crystallinityLowLimit);
            readField(kit, dialog, FIELD_HIGH, o.crystallinityHighLimit);
            readField(kit, dialog, FIELD_WEIGHTED, o.crystallinityWeighted);
            readField(kit, dialog, FIELD_UNWEIGHTED, o.crystallinityUnweighted);
            break;
        }
        if (m.value == BUTTON_CALCULATE) {
            // The limits read for Calculate stay in the option records even if the dialog is then
            // cancelled.
            readField(kit, dialog, FIELD_LOW, o.crystallinityLowLimit);
            readField(kit, dialog, FIELD_HIGH, o.crystallinityHighLimit);
            warnOfEmptyRange(o.crystallinityLowLimit, o.crystallinityHighLimit);
            int status = 0;
            ComputeCrystallinity(status);
            // On any other status the result fields keep what they showed; only a file that is not
            // a summary produced a box.
            if (status == CRYSTALLINITY_DONE) {
                putField(kit, dialog, FIELD_WEIGHTED, o.crystallinityWeighted);
                putField(kit, dialog, FIELD_UNWEIGHTED, o.crystallinityUnweighted);
            }
        }
    }
    // Every way out of the loop reaches this single close.
    kit.CloseDialog(dialog);                                                        // 5
}

void EditCrystallinity() {
    const std::string workingCopy(TrimRight(projectFiles().workingCopyFile));
    // Nothing is read or shown unless the working copy's records load.
    if (LoadProjectRecords(workingCopy) < 1) return;                                // 1
    // The && stops at the first record that cannot be read, after its box.
    const bool read = readExcludedRegions() && readWavelengths() && readCrystallinityRecord();   // 2-4
    // The records are freed before the result is checked, so a failed read frees them too.
    FreeProjectRecords();                                                           // 5
    if (!read) return;
    ShowCrystallinityDialog();
    // Only OK writes CRYS.
    if (uiRequest().dialogExitCode != 1) return;                                    // 6
    const OptionRecords& o = optionRecords();
    HeldRecords held(workingCopy);
    RecordLines line(&held);
    line.Add(CRYS_LAYOUT, o.crystallinityLowLimit, o.crystallinityHighLimit, o.crystallinityWeighted,
             o.crystallinityUnweighted);
    // The line is read back first, and a refusal writes nothing.
    if (!line.ReadsBack()) {
        ShowMessage("Error", line.Refusal() + "; nothing is written");
        return;
    }
    // Notes are logged only when the batch write succeeds.
    if (WriteRecordBatch(workingCopy, line.Lines())) line.LogNotes();
}

}  // namespace korvane
