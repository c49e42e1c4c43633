/*
 * Reads the atoms of a phase into the shared atom table and writes their lines of the
 * initial-parameter listing. ReadPhaseAtoms reads and lists one atom at a time, then writes the
 * anisotropic table once all are read. Each atom's XYZ record is required; its BISO and BETA
 * records are optional. Each atom also adds one to its scattering set's usage count. A failed
 * record stops the whole phase with false.
 */
#include "engine/input/atom_input.hpp"

#include <algorithm>
#include <string>

#include "engine/input/engine_input.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/record_layouts.hpp"

namespace korvane::engine {
namespace {

std::string Label4(std::string label) {
    // Pads with blanks or cuts to four characters, so "O1" becomes "O1  " and "Fe12x" becomes
    // "Fe12".
    label.resize(4, ' ');
    return label;
}

// XYZ, then BISO and BETA when there are any left; the n-th record of each
// key goes to the n-th atom that looks one up.
bool ReadAtom(int a) {
    AtomTable& t = atomTable();
    auto& value = t.atomValue[a];
    auto& flags = t.atomFlags[a];
    // XYZ as every reader takes it (ParseAtomRecord): a type below 1 or one
    // that is no whole number stops the run.
    std::string text;
    if (!FindRecord("XYZ", text)) {
        WriteRecordMissing("XYZ");
        return false;
    }
    AtomRecord atom;
    if (!ParseAtomRecord(text, atom)) {
        WriteReadError("XYZ", text);
        return false;
    }
    t.atomName[a] = Label4(atom.label);
    value[ATOM_X] = atom.x;
    value[ATOM_Y] = atom.y;
    value[ATOM_Z] = atom.z;
    value[ATOM_OCCUPANCY] = atom.occupancy;
    value[ATOM_B] = atom.b;
    flags = atom.flags;
    // Clamping keeps set - 1 a valid index into scatteringSetUsage.
    const int set = std::clamp(atom.type, 1, MAX_SCATTERING_SETS);
    t.atomScatteringSet[a] = set;
    ++inputStepValues().scatteringSetUsage[set - 1];

    // A divisor of at least 1 keeps the division below from dividing by zero; occupancy 1.0 with
    // divisor 4 becomes 0.25.
    flags[0] = std::max(flags[0], 1);
    for (int k = 1; k < 4; ++k)
        if (flags[k] < 0 || flags[k] > MAX_POSITION_FLAG) flags[k] = 0;
    value[ATOM_OCCUPANCY] /= static_cast<float>(flags[0]);

    std::string unused;
    float b = 0;
    RecordResult biso = ReadRecord("BISO", "(A4,6X,6F10.0)", unused, b);
    if (biso == RecordResult::Failed) return false;
    // A BISO record overrides the B taken from XYZ; without one the XYZ value stays.
    if (biso == RecordResult::Read) value[ATOM_B] = b;

    std::span<float> betas(value.begin() + ATOM_BETA_FIRST, 6);
    // Zeroed first so an atom without a BETA record lists zeros.
    std::fill(betas.begin(), betas.end(), 0.f);
    return ReadRecord("BETA", reads::BETA, unused, betas) != RecordResult::Failed;
}

void WriteAnisotropicTable(int first, int count) {
    const AtomTable& t = atomTable();
    WriteListing("(/' ATOM           B11       B22       B33',$)");
    WriteListing("(          '       B12       B13       B23')");
    for (int a = first; a < first + count; ++a)
        WriteListing("(1X,A4,5X,6F10.5)", t.atomName[a],
                     std::span<const float>(t.atomValue[a].begin() + ATOM_BETA_FIRST, 6));
}

}  // namespace

bool ReadPhaseAtoms(int phase, int first) {
    const int count = phaseStructure().atomCount[phase];
    const AtomTable& t = atomTable();
    WriteListing("(/' ***INITIAL PARAMETERS***'/)");
    WriteListing("( ' ATOM  NTYP      X         Y         Z',$)");
    WriteListing("(         '         B         G')");
    for (int a = first; a < first + count; ++a) {
        if (!ReadAtom(a)) return false;
        const auto& v = t.atomValue[a];
        WriteListing("(1X,A4,1X,I4,5F10.5)", t.atomName[a], t.atomScatteringSet[a], v[ATOM_X],
                     v[ATOM_Y], v[ATOM_Z], v[ATOM_B], v[ATOM_OCCUPANCY]);
    }
    WriteAnisotropicTable(first, count);
    return true;
}

}  // namespace korvane::engine
