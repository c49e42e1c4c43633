// The four atom dialogs. The edit dialog keeps the codeword fields of x, y
// and z consistent with the special-position codes of the position.
#include "editors/atom_dialogs.hpp"

#include <algorithm>

#include "app/base/messages.hpp"
#include "app/base/record_store.hpp"
#include "app/base/ui_request.hpp"
#include "editors/dialog_fields.hpp"
#include "editors/record_values.hpp"
#include "editors/site_symmetry.hpp"

namespace korvane {
namespace {

constexpr int DIALOG_EDIT_ATOM = 114;
constexpr int DIALOG_DELETE_ATOMS = 115;
constexpr int DIALOG_MOVE_COPY_ATOMS = 116;
constexpr int DIALOG_ADD_ATOM = 117;

constexpr int FIELD_EDIT_LABEL = 1053, FIELD_EDIT_TYPE = 1054;
constexpr std::array<int, 5> FIELD_EDIT_VALUES = {1056, 1057, 1058, 1059, 1060};
constexpr std::array<int, 5> FIELD_EDIT_CODEWORDS = {1311, 1312, 1313, 1314, 1315};
constexpr std::array<int, 6> FIELD_EDIT_BETAS = {1316, 1317, 1318, 1319, 1320, 1321};
constexpr std::array<int, 6> FIELD_EDIT_BETA_CODEWORDS = {1322, 1323, 1324, 1325, 1326, 1327};
constexpr int FIELD_ANISOTROPIC = 1328;

constexpr int FIELD_ADD_LABEL = 1062, FIELD_ADD_TYPE = 1061;
constexpr std::array<int, 5> FIELD_ADD_VALUES = {1063, 1064, 1065, 1066, 1067};
constexpr std::array<int, 5> FIELD_ADD_CODEWORDS = {1329, 1330, 1331, 1332, 1333};

constexpr int FIELD_DELETE_FIRST = 1068, FIELD_DELETE_LAST = 1069;
constexpr int FIELD_MOVE_FIRST = 1070, FIELD_MOVE_LAST = 1071, FIELD_MOVE_TARGET = 1072;
constexpr int BUTTON_MOVE = 1073, BUTTON_COPY = 1074;

constexpr int VALUE_DECIMALS = 5;   // the f8.5 fields

// Turning off zeroes the six beta fields and their codewords before disabling them; turning on
// only enables them, so they come back as they were left, zero after an earlier off.
void enableAnisotropic(DialogFields& d, bool on) {
    for (int k = 0; k < 6; ++k) {
        if (!on) {
            d.PutReal(FIELD_EDIT_BETAS[k], 0.0f, VALUE_DECIMALS);
            d.PutReal(FIELD_EDIT_BETA_CODEWORDS[k], 0.0f);
        }
        d.Enable(FIELD_EDIT_BETAS[k], on);
        d.Enable(FIELD_EDIT_BETA_CODEWORDS[k], on);
    }
}

// The codeword fields of x, y and z by the special-position codes of the
// position; an enabled field gets the codeword the atom came with.
void applySiteSymmetry(DialogFields& d, std::array<float, 3> position, const ModelAtom& original) {
    std::array<int, 4> codes{};
    GetSpecialPositionCodes(position, codes);
    const int cx = codes[0], cy = codes[1], cz = codes[2];
    // x is free when its code is 0, z likewise; y is free when its code is 0, or when it is not 1
    // while x's code is 0 or 1. With codes (1,2,0) x is fixed, y and z free.
    const std::array<bool, 3> enabled = {cx == 0, cy == 0 || (cy != 1 && (cx == 0 || cx == 1)), cz == 0};
    for (int j = 0; j < 3; ++j) {
        // A free field gets the codeword of the atom as passed in, not what the user typed, so
        // each change of x, y or z resets the typed codewords; a fixed field gets 0.
        d.PutReal(FIELD_EDIT_CODEWORDS[j], enabled[j] ? original.atomCodewords[j] : 0.0f);
        d.Enable(FIELD_EDIT_CODEWORDS[j], enabled[j]);
    }
}

std::array<float, 3> positionOf(DialogFields& d) {
    return {d.GetReal(FIELD_EDIT_VALUES[0]), d.GetReal(FIELD_EDIT_VALUES[1]), d.GetReal(FIELD_EDIT_VALUES[2])};
}

// The label of a label field as the atom records take it; false, after a
// box naming the field, when they cannot hold it as typed (longer than four
// characters, say).
bool labelFits(DialogFields& d, int field) {
    const std::string refusal = TypedLabelRefusal(d.GetText(field), LABEL_LENGTH);
    // An empty refusal means the label fits; otherwise the message names the field and the caller
    // keeps the dialog open.
    if (refusal.empty()) return true;
    ShowMessage("Error", "Label: " + refusal);
    return false;
}

}  // namespace

void ShowEditAtomDialog(ModelAtom& atom) {
    // Cleared first so every return before the end, by Cancel or by closing, leaves 0 and the atom
    // unchanged.
    uiRequest().dialogExitCode = 0;
    DialogFields d(DIALOG_EDIT_ATOM, kit::DialogMode::SemiModal);
    d.PutText(FIELD_EDIT_LABEL, Trimmed(atom.atomLabel));
    d.PutInteger(FIELD_EDIT_TYPE, atom.atomType);
    for (int k = 0; k < 5; ++k) {
        d.PutReal(FIELD_EDIT_VALUES[k], atom.atomValues[k], VALUE_DECIMALS);
        d.PutReal(FIELD_EDIT_CODEWORDS[k], atom.atomCodewords[k]);
    }
    bool anisotropic = false;
    for (int k = 0; k < 6; ++k) {
        d.PutReal(FIELD_EDIT_BETAS[k], atom.atomValues[ATOM_ANISO_FIRST + k], VALUE_DECIMALS);
        d.PutReal(FIELD_EDIT_BETA_CODEWORDS[k], atom.atomCodewords[ATOM_ANISO_FIRST + k]);
        // The check box starts set when any of the six anisotropic values or codewords is nonzero.
        anisotropic = anisotropic || atom.atomValues[ATOM_ANISO_FIRST + k] != 0.0f ||
                      atom.atomCodewords[ATOM_ANISO_FIRST + k] != 0.0f;
    }
    d.PutCheck(FIELD_ANISOTROPIC, anisotropic);
    if (!anisotropic) enableAnisotropic(d, false);
    // This call replaces the x, y and z codewords put above, using the site-symmetry rule for the
    // stored position.
    applySiteSymmetry(d, {atom.atomValues[0], atom.atomValues[1], atom.atomValues[2]}, atom);

    for (;;) {
        kit::Message m = d.Next();
        if (m.type == kit::MSG_CLOSE_REQUEST) return;
        if (m.type == kit::MSG_FIELD_CHANGED) {
            // Only the check box and the x, y and z fields react while the dialog is open; other
            // edits are read at OK.
            if (m.value == FIELD_ANISOTROPIC) enableAnisotropic(d, d.GetCheck(FIELD_ANISOTROPIC));
            else if (m.value == FIELD_EDIT_VALUES[0] || m.value == FIELD_EDIT_VALUES[1] ||
                     m.value == FIELD_EDIT_VALUES[2])
                applySiteSymmetry(d, positionOf(d), atom);
            continue;
        }
        if (m.type != kit::MSG_PUSH_BUTTON) continue;
        if (m.value == kit::DIALOG_CANCEL) return;
        // OK with a label that does not fit shows the box and keeps looping.
        if (m.value == kit::DIALOG_OK && labelFits(d, FIELD_EDIT_LABEL)) break;
    }
    uiRequest().dialogExitCode = 1;
    atom.atomLabel = Trimmed(d.GetText(FIELD_EDIT_LABEL));
    // Type kept in 1..MAX_ATOM_TYPE: 0 becomes 1.
    atom.atomType = std::clamp(d.GetInteger(FIELD_EDIT_TYPE), 1, MAX_ATOM_TYPE);
    for (int k = 0; k < 5; ++k) {
        atom.atomValues[k] = d.GetReal(FIELD_EDIT_VALUES[k]);
        atom.atomCodewords[k] = d.GetReal(FIELD_EDIT_CODEWORDS[k]);
    }
    // The six betas are written back whether or not the box is set; with it clear they hold the
    // zeros enableAnisotropic put.
    for (int k = 0; k < 6; ++k) {
        atom.atomValues[ATOM_ANISO_FIRST + k] = d.GetReal(FIELD_EDIT_BETAS[k]);
        atom.atomCodewords[ATOM_ANISO_FIRST + k] = d.GetReal(FIELD_EDIT_BETA_CODEWORDS[k]);
    }
}

void ShowAddAtomDialog(ModelAtom& atom) {
    uiRequest().dialogExitCode = 0;
    DialogFields d(DIALOG_ADD_ATOM, kit::DialogMode::Modal);
    d.PutText(FIELD_ADD_LABEL, Trimmed(atom.atomLabel));
    d.PutInteger(FIELD_ADD_TYPE, atom.atomType);
    for (int k = 0; k < 5; ++k) {
        d.PutReal(FIELD_ADD_VALUES[k], atom.atomValues[k], VALUE_DECIMALS);
        // Codewords are shown with two decimals here, values with five.
        d.PutReal(FIELD_ADD_CODEWORDS[k], atom.atomCodewords[k], 2);
    }
    do {
        // Any close other than OK returns with exit code 0; a label that does not fit shows its
        // box and waits for the dialog to close again.
        if (d.WaitForClose() != kit::DIALOG_OK) return;
    } while (!labelFits(d, FIELD_ADD_LABEL));
    atom.atomLabel = Trimmed(d.GetText(FIELD_ADD_LABEL));
    atom.atomType = d.GetInteger(FIELD_ADD_TYPE);
    for (int k = 0; k < 5; ++k) {
        atom.atomValues[k] = d.GetReal(FIELD_ADD_VALUES[k]);
        atom.atomCodewords[k] = d.GetReal(FIELD_ADD_CODEWORDS[k]);
    }
    // Set after the atom is written, so 1 always comes with the new values.
    uiRequest().dialogExitCode = 1;
}

void ShowDeleteAtomsDialog(int& first, int& last) {
    uiRequest().dialogExitCode = 0;
    DialogFields d(DIALOG_DELETE_ATOMS, kit::DialogMode::Modal);
    d.PutInteger(FIELD_DELETE_FIRST, first);
    // Both fields start at first; the last passed in is not shown.
    d.PutInteger(FIELD_DELETE_LAST, first);
    if (d.WaitForClose() != kit::DIALOG_OK) return;
    first = d.GetInteger(FIELD_DELETE_FIRST);
    last = d.GetInteger(FIELD_DELETE_LAST);
    uiRequest().dialogExitCode = 1;
}

void ShowMoveCopyAtomsDialog(int& first, int& last, int& target) {
    uiRequest().dialogExitCode = 0;
    DialogFields d(DIALOG_MOVE_COPY_ATOMS, kit::DialogMode::Modal);
    d.PutInteger(FIELD_MOVE_FIRST, first);
    d.PutInteger(FIELD_MOVE_LAST, first);
    d.PutInteger(FIELD_MOVE_TARGET, target);
    // Blocks until one of the three buttons is pressed; Cancel returns with 0 and the values
    // untouched.
    int button = d.WaitForButton({BUTTON_MOVE, BUTTON_COPY, kit::DIALOG_CANCEL});
    if (button == kit::DIALOG_CANCEL) return;
    first = d.GetInteger(FIELD_MOVE_FIRST);
    last = d.GetInteger(FIELD_MOVE_LAST);
    target = d.GetInteger(FIELD_MOVE_TARGET);
    // Of the two buttons left, Move gives 1 and Copy 2.
    uiRequest().dialogExitCode = button == BUTTON_MOVE ? 1 : 2;
}

}  // namespace korvane
