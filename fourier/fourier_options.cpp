// The Fourier options command and dialog 129.
#include "fourier/fourier_options.hpp"

#include <iostream>
#include <vector>

#include "app/base/command_hooks.hpp"
#include "app/base/project_update.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/pending_question.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shown_reals.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "fourier/fourier_support.hpp"
#include "kit/dialogs.hpp"
#include "kit/kit.hpp"
#include "plot/redraw.hpp"

namespace korvane {
namespace {

constexpr int DIALOG_FOURIER_OPTIONS = 129;
// Radio field i (0..4) stands for synthesis type i + 2.
constexpr int RADIO_FIRST_TYPE = 1401;     // 1401..1405: types 2..6
constexpr int TYPE_COUNT = 5;
constexpr int FIELD_POSITIVE = 1406;
constexpr int FIELD_NEGATIVE = 1407;
constexpr int FIELD_MIN_SIN = 1408;
constexpr int FIELD_MAX_SIN = 1409;
constexpr int FIELD_SIGMA = 1410;
constexpr int FIELD_F000 = 1411;
// The six limit fields follow mapLimits order.
constexpr int FIELD_FIRST_LIMIT = 1412;    // 1412..1417: xmin, xmax, ymin, ymax, zmin, zmax
constexpr int BUTTON_UPDATE = 1418;

// The dialog's f000 for a missing or unreadable FORD record.
constexpr float DIALOG_DEFAULT_F000 = 999.0f;
constexpr size_t MAP_TITLE_LENGTH = 40;

// Limits, sin theta/lambda and sigma are shown as F6.3; f000 is shown as F6.0.
constexpr std::string_view LIMIT_LAYOUT = "(F6.3)";
constexpr std::string_view F000_LAYOUT = "(F6.0)";

}  // namespace

// The values are read into locals first, so the outputs change only when the result is Read.
RecordRead ReadFordRecord(int& synthesisType, int& positiveLevel, int& negativeLevel, float& f000,
                          float& maxSinThetaOverLambda, float& minSinThetaOverLambda, float& sigmaCutoff) {
    int t = 0, p = 0, n = 0;
    float f = 0, mx = 0, mn = 0, s = 0;
    const RecordRead read = ReadRecord("FORD", FORD_READ_LAYOUT, t, p, n, f, mx, mn, s);
    if (read != RecordRead::Read) return read;
    synthesisType = t;
    positiveLevel = p;
    negativeLevel = n;
    f000 = f;
    maxSinThetaOverLambda = mx;
    minSinThetaOverLambda = mn;
    sigmaCutoff = s;
    return read;
}

RecordRead ReadFlimRecord(std::array<float, 6>& limits) {
    std::array<float, 6> read{};
    const RecordRead r = ReadRecord("FLIM", FLIM_READ_LAYOUT, read);
    if (r == RecordRead::Read) limits = read;
    return r;
}

// FORD and FLIM lines replace those of held. The PTIT key is padded to 10 columns before the
// trimmed title.
RecordLines FourierOptionLines(const OptionRecords& o, bool titleHeld, HeldRecords* held) {
    RecordLines lines(held);
    lines.Add(FORD_LAYOUT, o.synthesisType, o.positiveScanLevel, o.negativeScanLevel, o.f000,
              o.maxSinThetaOverLambda, o.minSinThetaOverLambda, o.sigmaCutoff);
    lines.Add(FLIM_LAYOUT, o.mapLimits);
    if (!titleHeld) lines.AddLine(fourier::RecordLine("PTIT      " + std::string(TrimRight(o.mapTitle))));
    return lines;
}

// Flow: the exit code is reset, the fields are filled from optionRecords, the dialog waits for
// Close, Cancel or Update, and only on Update are the fields read back into the records.
void ShowFourierOptionsDialog() {
    UiRequest& ui = uiRequest();
    OptionRecords& o = optionRecords();
    kit::Backend& kit = kit::backend();
    ui.dialogExitCode = 0;                                                          // 1
    int dialog = kit.OpenDialog(DIALOG_FOURIER_OPTIONS, kit::DialogMode::SemiModal);
    if (dialog < 0) return;
    // Types 3..6 select radios 1..4 (type 6 selects field 1405). Any other type, 2 included,
    // selects radio 0, which is type 2.
    int selected = (o.synthesisType >= 3 && o.synthesisType <= 6) ? o.synthesisType - 2 : 0;   // 2
    for (int i = 0; i < TYPE_COUNT; ++i)
        kit.SetDialogField(dialog, RADIO_FIRST_TYPE + i, i == selected ? "1" : "0");
    kit.SetDialogField(dialog, FIELD_POSITIVE, std::to_string(o.positiveScanLevel));   // 3
    kit.SetDialogField(dialog, FIELD_NEGATIVE, std::to_string(o.negativeScanLevel));
    // shown remembers each real's displayed text. Untouched text keeps the full value instead of
    // its rounded form, so an f000 of 1234.5 shown as "1234." stays 1234.5.
    ShownReals<int> shown;   // a value left as shown keeps its digits
    auto putReal = [&](int field, float value, std::string_view layout) {
        const std::string text = fourier::FieldText(value, layout);
        kit.SetDialogField(dialog, field, text);
        shown.Put(field, text, value);
    };
    putReal(FIELD_MIN_SIN, o.minSinThetaOverLambda, LIMIT_LAYOUT);
    putReal(FIELD_MAX_SIN, o.maxSinThetaOverLambda, LIMIT_LAYOUT);
    putReal(FIELD_F000, o.f000, F000_LAYOUT);
    putReal(FIELD_SIGMA, o.sigmaCutoff, LIMIT_LAYOUT);
    for (int i = 0; i < 6; ++i) putReal(FIELD_FIRST_LIMIT + i, o.mapLimits[i], LIMIT_LAYOUT);

    // Every message other than Close, Cancel and Update is ignored.
    for (;;) {                                                                      // 4, 5
        kit::Message m = NextDialogMessageRedrawing(dialog);
        if (m.type == kit::MSG_CLOSE_REQUEST) break;
        if (m.type != kit::MSG_PUSH_BUTTON) continue;
        if (m.value == kit::DIALOG_CANCEL) break;
        if (m.value == BUTTON_UPDATE) {
            ui.dialogExitCode = 1;
            break;
        }
    }
    if (ui.dialogExitCode == 1) {                                                   // 6
        std::string text;
        int position = 1;
        // The last radio reading "1" wins. With none set, position stays 1, which means type 2.
        for (int i = 0; i < TYPE_COUNT; ++i)
            if (kit.DialogField(dialog, RADIO_FIRST_TYPE + i, text) && fourier::TrimBoth(text) == "1")
                position = i + 1;
        o.synthesisType = position + 1;
        // Text that is missing or not an integer leaves the old value.
        auto getInteger = [&](int field, int& value) {
            int v = 0;
            if (kit.DialogField(dialog, field, text) && fourier::FieldInteger(text, v)) value = v;
        };
        auto getReal = [&](int field, float& value) {
            float v = 0;
            if (!kit.DialogField(dialog, field, text)) return;
            // If the text is unchanged from what was shown, the remembered value is kept;
            // otherwise the text is parsed, and text that fails to parse leaves the value as it
            // was.
            if (const auto kept = shown.Kept(field, text)) value = *kept;
            else if (fourier::FieldReal(text, v)) value = v;
        };
        getInteger(FIELD_POSITIVE, o.positiveScanLevel);
        getInteger(FIELD_NEGATIVE, o.negativeScanLevel);
        getReal(FIELD_MIN_SIN, o.minSinThetaOverLambda);
        getReal(FIELD_MAX_SIN, o.maxSinThetaOverLambda);
        getReal(FIELD_F000, o.f000);
        getReal(FIELD_SIGMA, o.sigmaCutoff);
        for (int i = 0; i < 6; ++i) getReal(FIELD_FIRST_LIMIT + i, o.mapLimits[i]);
    }
    kit.CloseDialog(dialog);                                                        // 7
}

void EditFourierOptions() {
    ProjectFiles& files = projectFiles();
    // With a projectKind above 0, the command does nothing.
    if (files.projectKind > 0) return;                                              // 1
    const PendingChangesAnswer pending(PendingCommand::FourierOptions);
    if (pending.Cancelled()) return;
    // If no project records load, the error goes to standard output and nothing else happens.
    if (LoadProjectRecords(pending.Source()) < 1) {                                 // 2
        std::cout << " Error opening parfile " << std::endl;
        return;
    }
    OptionRecords& o = optionRecords();
    // A missing FORD record gives f000 999 in the dialog.
    const bool read = ReadFourierOptionRecords(o, DIALOG_DEFAULT_F000);            // 3, 4
    // 5: the dialog does not edit the map title; one the working copy holds
    // (typed by hand) stays as it stands, and none gets a blank one.
    const bool titleHeld = CountRecords("PTIT") > 0;
    o.mapTitle = fourier::NextRecordData("PTIT").value_or(std::string()).substr(0, MAP_TITLE_LENGTH);
    // The record store is freed before the dialog opens, including when the read fails.
    FreeProjectRecords();
    if (!read) return;   // reported with its box: no dialog
    ShowFourierOptionsDialog();                                                     // 6
    // On Cancel, nothing is written.
    if (uiRequest().dialogExitCode < 1) return;
    HeldRecords held(pending.Source());
    const RecordLines lines = FourierOptionLines(o, titleHeld, &held);             // 7-9
    // Every line must read back as its readers would take it; otherwise a box explains the refusal
    // and the project stays as it is.
    if (!lines.ReadsBack()) return ShowMessage("Error", lines.Refusal() + "; nothing is written");
    UpdateProjectWith(pending, lines.Lines());
    lines.LogNotes();
}

}  // namespace korvane
