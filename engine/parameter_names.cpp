// Parameter labels and tie lookup; see parameter_names.hpp.
#include "engine/parameter_names.hpp"

#include <string_view>

#include "app/base/fixed_format.hpp"
#include "engine/engine_state.hpp"

namespace korvane::engine {
namespace {

// Kind numbers of the eleven names.
constexpr std::string_view NAME_TABLE = " ZETT BKGR SCAL BOVR CELL ASYM HWTH PKSH XYZ  BETA AXID";
// The kinds count from 1 so that KindName's offset 5 × (kind − 1) lands on the kind's
// five-character field, leading blank included; CELL = 5 gives offset 20 and " CELL".
enum Kind { ZETT = 1, BKGR, SCAL, BOVR, CELL, ASYM, HWTH, PKSH, XYZ, BETA, AXID };

// A kind and the index printed after its name in a label.
struct SlotName {
    int kind;
    int index;
};

constexpr std::string_view KindName(int kind) { return NAME_TABLE.substr(5 * (kind - 1), 5); }

// Global slots 1..33 (element s - 1).
constexpr SlotName GlobalName(int slot) {
    // Slots 1-3 are ZETT 1-3, slots 4-28 are BKGR 1-25, and every later slot is AXID counted from
    // 29; slot 32 gives AXID 4.
    if (slot <= 3) return {ZETT, slot};
    if (slot <= 28) return {BKGR, slot - 3};
    return {AXID, slot - 28};   // 29-31 axial terms, 32 wavelength, 33 background scale
}

// Phase slots 1..25 (26 to 35 carry no code).
constexpr SlotName PhaseName(int slot) {
    // Row s − 1 names phase slot s. Slot 13 is ASYM 3 and slot 14 is ASYM 2, so the label numbers
    // do not follow slot order there.
    constexpr SlotName table[25] = {
        {SCAL, 1}, {BOVR, 1}, {HWTH, 1}, {HWTH, 2}, {HWTH, 3},
        {CELL, 1}, {CELL, 2}, {CELL, 3}, {CELL, 4}, {CELL, 5}, {CELL, 6},
        {ASYM, 1}, {ASYM, 3}, {ASYM, 2},
        {PKSH, 1}, {PKSH, 2}, {PKSH, 3},
        {HWTH, 4}, {HWTH, 5}, {HWTH, 6},
        {PKSH, 4}, {PKSH, 5}, {PKSH, 6},
        {HWTH, 7}, {HWTH, 8}};
    // Slots past 25 get SCAL with index 0.
    return slot <= 25 ? table[slot - 1] : SlotName{SCAL, 0};
}

// Atom columns 1..11: x, y, z, B (XYZ 5), occupancy (XYZ 4), beta terms.
constexpr SlotName AtomName(int column) {
    if (column <= 3) return {XYZ, column};
    // Columns 4 and 5 swap their XYZ numbers: column 4 (B) is XYZ 5 and column 5 (occupancy) is
    // XYZ 4. Columns 6-11 are BETA 1-6.
    if (column == 4) return {XYZ, 5};
    if (column == 5) return {XYZ, 4};
    return {BETA, column - 5};
}

// A blank, then the atom name, cut or padded to five characters; a name longer than four
// characters loses its tail.
std::string AtomField(const std::string& name) {
    std::string field = " " + name;
    field.resize(5, ' ');
    return field;
}

}  // namespace

std::string GetParameterLabel(int code) {
    const GlobalParameters& global = globalParameters();
    for (int s = 0; s < GLOBAL_SLOTS; ++s) {
        if (global.globalCode[s] != code) continue;
        const SlotName n = GlobalName(s + 1);
        // Eight blanks, the five-character kind and a two-digit index, padded to the 20-character
        // label length.
        std::string label = fixed::formatLine("(8X,A5,I2)", KindName(n.kind), n.index);
        label.resize(PARAMETER_LABEL_LENGTH, ' ');
        return label;
    }
    const PhaseStructure& phases = phaseStructure();
    const AtomTable& atoms = atomTable();
    int firstAtom = 0;
    // Atoms are stored phase after phase, so firstAtom is the running start of phase p's atoms in
    // the atom table.
    for (int p = 0; p < engineJob().phaseCount && p < MAX_PHASES; ++p) {
        for (int s = 0; s < PHASE_SLOTS; ++s) {
            if (phases.phaseCode[p][s] != code) continue;
            const SlotName n = PhaseName(s + 1);
            // The trailing five blanks stand in the atom-name field, so phase labels and atom
            // labels have the same shape.
            return fixed::formatLine("('PHASE',I3,A5,I2,A5)", p + 1, KindName(n.kind), n.index, "     ");
        }
        for (int a = firstAtom; a < firstAtom + phases.atomCount[p] && a < MAX_ATOMS; ++a)
            for (int c = 0; c < ATOM_SLOTS; ++c) {
                if (atoms.atomCode[a][c] != code) continue;
                const SlotName n = AtomName(c + 1);
                return fixed::formatLine("('PHASE',I3,A5,I2,A5)", p + 1, KindName(n.kind), n.index,
                                         AtomField(atoms.atomName[a]));
            }
        firstAtom += phases.atomCount[p];
    }
    return std::string(PARAMETER_LABEL_LENGTH, ' ');
}

float GetParameterByCode(int code, float factor) {
    // A code of 512 searches for slots coded 12.
    const int n = code - 500;
    const PhaseStructure& phases = phaseStructure();
    // A master number of 0 or less would match every fixed slot: no master.
    for (int p = 0; p < MAX_PHASES && n >= 1; ++p)
        for (int s = 0; s < 23; ++s)
            if (phases.phaseCode[p][s] == n)
                return phases.phaseValue[p][s] * factor;
    // Unlike GetParameterLabel, these searches cover every phase and atom row, not only the job's
    // phases and their atoms.
    const AtomTable& atoms = atomTable();
    for (int a = 0; a < MAX_ATOMS && n >= 1; ++a)
        for (int c = 0; c < ATOM_SLOTS; ++c)
            if (atoms.atomCode[a][c] == n)
                return atoms.atomValue[a][c] * factor;
    // The fallback value is 0 whatever factor is.
    WriteListingLine("  *** WARNING    Reset did not work " + std::to_string(code) + " ***");
    return 0.0f;
}

}  // namespace korvane::engine
