// The origin-choice list lookup and the Change origin dialog.
#include "editors/origin_change.hpp"

#include <string>

#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "editors/dialog_fields.hpp"
#include "editors/project_model.hpp"

namespace korvane {
namespace {

// Matches a space-group symbol against the 24-entry origin-choice list and lets the user edit the
// project model's origin shift in dialog 125. GetOriginChoiceIndex returns the 1-based index that
// GetOriginShift turns into a shift.
constexpr int DIALOG_CHANGE_ORIGIN = 125;
constexpr std::array<int, 3> FIELD_SHIFT = {1369, 1370, 1371};
constexpr std::array<std::string_view, 4> MINUS_THREE = {"M-3", "N-3", "D-3", "A-3"};

}  // namespace

int GetOriginChoiceIndex(std::string_view symbol) {
    std::string text(symbol.substr(0, std::min<size_t>(symbol.size(), 20)));
    text.resize(20, ' ');
    for (char& c : text) UpperCaseChar(c);
    RemoveBlanks(text);
    // After upper-casing and blank removal, a "-3" at positions 2 to 3 loses its minus, so "PN-3M"
    // becomes "PN3M" and can match the list.
    for (std::string_view m : MINUS_THREE)
        if (text.compare(1, 3, m) == 0) {
            text.erase(2, 1);
            break;
        }
    const std::string compact(TrimRight(text));
    for (int k = 0; k < ORIGIN_CHOICE_COUNT; ++k)
        if (ORIGIN_CHOICE_SYMBOLS[k].symbol == compact) return k + 1;
    return 0;
}

std::array<float, 3> GetOriginShift(int index) {
    // Index 0, the result for an unmatched symbol, gives a zero shift.
    if (index < 1 || index > ORIGIN_CHOICE_COUNT) return {0.0f, 0.0f, 0.0f};
    return ORIGIN_CHOICE_SYMBOLS[index - 1].shift;
}

void ShowChangeOriginDialog() {
    uiRequest().dialogExitCode = 0;
    DialogFields d(DIALOG_CHANGE_ORIGIN, kit::DialogMode::Modal);
    std::array<float, 3>& shift = projectModel().originShift;
    for (int k = 0; k < 3; ++k) d.PutReal(FIELD_SHIFT[k], shift[k], "(f10.5)");
    // Cancel leaves originShift untouched and dialogExitCode at 0.
    if (d.WaitForClose() != kit::DIALOG_OK) return;
    for (int k = 0; k < 3; ++k) shift[k] = d.GetReal(FIELD_SHIFT[k]);
    uiRequest().dialogExitCode = 1;
}

}  // namespace korvane
