/*
 * Turns the codeword records of a phase into parameter codes. CodePhaseAtoms reads each atom's
 * CXYZ and CBET records, applies the BLOK rules and lists the codewords. It then decodes every
 * slot, tying occupancies that share a number and coupling y and z to x when the site flags say
 * so. CodePhaseSlots reads CSCA, CCEL, CHWT, CASY, CPKS and CSTS, switches off cell codewords the
 * Laue class fixes, lists them and numbers each slot, copying codes onto cell slots that follow
 * another. A group's codewords are zeroed when its relaxation factor is 0, and each step stops at
 * the first failed read or decode.
 */
#include "engine/input/phase_coding.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "crystal/laue_class.hpp"
#include "engine/input/codewords.hpp"
#include "engine/input/coding_listing.hpp"
#include "engine/input/engine_input.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/record_layouts.hpp"

namespace korvane::engine {
namespace {

// One tie reference per shared number 1..MAX_SHARED_NUMBER, kept at index number - 1.
constexpr int REFERENCE_ENTRIES = MAX_SHARED_NUMBER;

void Zero(float& f) { f = 0; }
// The two overloads let one fold expression zero both single slots and spans of slots.
void Zero(std::span<float> s) { std::fill(s.begin(), s.end(), 0.f); }

// A codeword record: the next one of key is read when there is one (one
// that cannot be read stops the run, as it stops the editors); its codewords
// count when enabled, and are 0 otherwise.
template <class... Targets>
bool ReadCodewords(std::string_view key, std::string_view layout, bool enabled,
                   Targets&&... targets) {
    (Zero(targets), ...);
    // Targets are zeroed first, so a key with no record leaves them 0; a disabled group is still
    // read, keeping the record sequence, and only then zeroed.
    const RecordResult r = ReadRecord(key, layout, targets...);
    if (r == RecordResult::Failed) return false;
    if (!enabled) (Zero(targets), ...);
    return true;
}

bool RelaxationOn(RelaxGroup group) {
    return inputStepValues().relaxationFactors[static_cast<int>(group)] != 0;
}

// Truncation drops both the fraction and the sign: 31.5 gives 3 and -42.0 gives 4.
int ParameterNumber(float codeword) { return static_cast<int>(std::fabs(codeword) / 10.f); }

float CouplingFactor(int flag) {
    // Flags 2 and 3 tie with factor 1 or 2, flags 4 and 5 with -1 or -2; any other flag gives 0.
    constexpr float factors[] = {1.f, 2.f, -1.f, -2.f};   // flags 2 to 5
    return flag >= 2 && flag <= 5 ? factors[flag - 2] : 0.f;
}

bool IsDebug() { return engineJob().engineDebug == 1; }

// ---- atoms ----

bool ReadAtomCodewords(int a) {
    auto& c = atomTable().atomCodeword[a];
    const bool atomic = RelaxationOn(RelaxGroup::Atomic);
    const bool thermal = RelaxationOn(RelaxGroup::Thermal);
    if (!ReadCodewords("CXYZ", reads::CXYZ, atomic, c[ATOM_X], c[ATOM_Y], c[ATOM_Z],
                       c[ATOM_OCCUPANCY], c[ATOM_B]))
        return false;
    // B comes on the CXYZ record, read under the atomic switch, so it is zeroed again when the
    // thermal factor is 0.
    if (!thermal) c[ATOM_B] = 0;
    return ReadCodewords("CBET", reads::CBET, thermal,
                         std::span<float>(c.data() + ATOM_BETA_FIRST, 6));
}

// A BLOK rule on the codewords of the phase's atoms as they stand.
void ApplyBlockRule(const BlockRule& rule, int first, int count) {
    AtomTable& t = atomTable();
    // Only the first slot in the phase whose parameter number matches the condition is tested; the
    // return below ends the rule after it, whether or not the rule fired.
    for (int a = first; a < first + count; ++a) {
        for (int j = 0; j < ATOM_SLOTS; ++j) {
            if (ParameterNumber(t.atomCodeword[a][j]) != rule.conditionParameter) continue;
            if (t.atomValue[a][j] < rule.value) {
                WriteListing("('*** Parameter ',I4,' below',F8.4,' ***')",
                             rule.conditionParameter, rule.value);
                // Below the limit, every codeword in the phase carrying the blocked parameter
                // number is set to 0.
                for (int b = first; b < first + count; ++b)
                    for (float& codeword : t.atomCodeword[b])
                        if (ParameterNumber(codeword) == rule.blockedParameter) {
                            codeword = 0;
                            WriteListing("('    Parameter ',I4,' blocked')",
                                         rule.blockedParameter);
                        }
            }
            return;
        }
    }
}

// The occupancy of an atom with site divisor d tied through its shared
// number to the first occupancy that introduced the number in this phase.
void TieOccupancy(const DecodedCodeword& d, float typed, int divisor,
                  std::array<float, REFERENCE_ENTRIES>& reference, float& multiplier) {
    // Out-of-range numbers and uncoded occupancies keep their own multiplier.
    if (d.number < 1 || d.number > MAX_SHARED_NUMBER || d.code == 0) return;
    float& ref = reference[d.number - 1];
    const float sign = typed < 0 ? -1.f : 1.f;
    // First use records the signed divisor; later atoms get sign * ref / divisor. A positive first
    // atom with divisor 2 stores 2, so a later negative one with divisor 4 gets -0.5.
    if (d.firstUse) {
        ref = sign * static_cast<float>(divisor);
        if (IsDebug())
            WriteListing("(/a,3i5,f10.2)", "Multiplicity check 1 ", divisor, d.number, d.code, ref);
        return;
    }
    multiplier = sign * ref / static_cast<float>(divisor);
    if (IsDebug())
        WriteListing("(/a,2i5,2f10.2)", "Multiplicity check 2 ", divisor, d.code, ref, multiplier);
}

bool NumberAtom(int a, std::array<float, REFERENCE_ENTRIES>& reference) {
    AtomTable& t = atomTable();
    auto& codeword = t.atomCodeword[a];
    auto& code = t.atomCode[a];
    auto& value = t.atomValue[a];
    const auto& flags = t.atomFlags[a];
    const int divisor = flags[0], fx = flags[1], fy = flags[2], fz = flags[3];
    for (int j = 0; j < ATOM_SLOTS; ++j) {
        const float typed = codeword[j];
        DecodedCodeword d;
        // Slots before ATOM_BETA_FIRST came from CXYZ and the rest from CBET; the key names the
        // record in a failure line.
        if (!DecodeCodeword(typed, j < ATOM_BETA_FIRST ? "CXYZ" : "CBET", d)) return false;
        float multiplier = d.code == 0 ? 0.f : d.multiplier;
        int result = d.code;
        if (j == ATOM_OCCUPANCY) TieOccupancy(d, typed, divisor, reference, multiplier);
        // Slots are numbered in order, so code[ATOM_X] already holds this atom's final x code.
        // With fx 2 and fy 4, y takes x's code with multiplier -1.
        if (j == ATOM_Y && divisor > 1) {
            if (IsDebug()) WriteListing("(/a,4i5)", "Coupling check ", divisor, fx, fy, fz);
            if (fx >= 2 && fy >= 2) {
                result = code[ATOM_X];
                multiplier = CouplingFactor(fy);
            }
        }
        if (j == ATOM_Z && divisor > 1 && (fx >= 2 || fy >= 2) && fz >= 2) {
            // z follows x when x is coupled, else y, with the factor of its own flag.
            result = fx >= 2 ? code[ATOM_X] : code[ATOM_Y];
            multiplier = CouplingFactor(fz);
        }
        code[j] = result;
        codeword[j] = multiplier;
        // x, y, z and occupancy relax with the atomic factor; B and the betas relax with the
        // thermal factor.
        const bool atomic = j <= ATOM_Z || j == ATOM_OCCUPANCY;
        FinishCodeword(result, multiplier, atomic ? RelaxGroup::Atomic : RelaxGroup::Thermal, true,
                       value[j]);
    }
    return true;
}

// ---- phase slots ----

constexpr int CELL_A = 0, CELL_D = 3;

// The switches of the cell codewords: the Laue code of the symbol as the
// crystallographic library gives it, then the ties of the engine's class.
void SwitchCellCodewords(int p, std::span<float> cell) {
    // Copy of the codewords as read, from which the engine's class ties below restore slots.
    const std::array<float, 6> read = {cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]};
    std::string symbol = phaseStructure().spaceGroupSymbol[p];
    const int L = static_cast<int>(crystal::GetLaueClass(symbol));
    int flag = 0;
    // Library codes above 10 switch off slots 1, 3, 4 and 5, and codes above 14 also slot 2; codes
    // 2 to 4 and from 5 up switch off angle slots as listed.
    if (L > 10) flag = 1;
    if (L > 14) flag = 2;
    if (IsDebug()) WriteListing("(a,i2)", " laueflag = ", flag);
    if (flag >= 1) cell[1] = cell[3] = cell[4] = cell[5] = 0;
    if (flag == 2) cell[2] = 0;
    if (L == 2) cell[4] = cell[5] = 0;
    if (L == 3) cell[3] = cell[5] = 0;
    if (L == 4) cell[3] = cell[4] = 0;
    if (L >= 5) cell[3] = cell[4] = cell[5] = 0;

    const int laue = phaseStructure().laueClass[p];
    // For engine classes 3..14 the ties replace the switches above entirely: Own slots get back
    // their read codeword and all others 0, so class 6 keeps only slots 0 and 3.
    if (laue < 3 || laue > 14) return;
    const auto ties = CellTiesOf(laue);
    for (int k = 0; k < 6; ++k) cell[k] = ties[k] == CellTie::Own ? read[k] : 0.f;
}

bool ReadPhaseCodewords(int p) {
    auto& c = phaseStructure().phaseCodeword[p];
    const int profile = engineJob().profileFunction;
    const bool other = RelaxationOn(RelaxGroup::Other);
    const bool profileOn = RelaxationOn(RelaxGroup::Profile);
    auto slots = [&c](int first, int count) {
        return std::span<float>(c.data() + first, static_cast<size_t>(count));
    };
    std::fill(c.begin(), c.end(), 0.f);

    if (!ReadCodewords("CSCA", reads::CSCA, true, c[PHASE_SCALE], c[PHASE_OVERALL_B]))
        return false;
    // CSCA is always read, and its two codewords are switched separately: overall B by the thermal
    // factor and scale by the Other factor.
    if (!RelaxationOn(RelaxGroup::Thermal)) c[PHASE_OVERALL_B] = 0;
    if (!other) c[PHASE_SCALE] = 0;

    // Cell codewords count only when the Other factor is on and the wavelength codeword is 0.
    const bool cellOn = other && inputStepValues().wavelengthCodeword == 0;
    if (!ReadCodewords("CCEL", reads::CCEL, cellOn, slots(PHASE_METRIC_FIRST, 6))) return false;
    SwitchCellCodewords(p, slots(PHASE_METRIC_FIRST, 6));

    if (!ReadCodewords("CHWT", reads::CHWT, profileOn, slots(PHASE_U, 3), slots(PHASE_RIGHT_U, 3)))
        return false;
    if (!ReadCodewords("CASY", reads::CASY, profileOn, c[PHASE_ORIENTATION_1], c[PHASE_ASYMMETRY],
                       c[PHASE_ORIENTATION_2]))
        return false;
    // Profile functions 6 and 7 take no asymmetry codeword.
    if (profile == 6 || profile == 7) c[PHASE_ASYMMETRY] = 0;
    if (!ReadCodewords("CPKS", reads::CPKS, profileOn, slots(PHASE_SHAPE_FIRST, 3),
                       slots(PHASE_RIGHT_SHAPE_FIRST, 3)))
        return false;
    if (!ReadCodewords("CSTS", reads::CSTS, profileOn, c[PHASE_FAULT_PROBABILITY], c[PHASE_SIZE]))
        return false;
    // Right-side shape slots stay only under profile function 6; the right-side half-width slots
    // are not cleared here.
    if (profile != 6) Zero(slots(PHASE_RIGHT_SHAPE_FIRST, 3));
    return true;
}

// The codeword record of each phase slot, for the failure lines.
constexpr std::array<std::string_view, PHASE_SLOTS> PHASE_SLOT_RECORDS = {
    "CSCA", "CSCA", "CHWT", "CHWT", "CHWT", "CCEL", "CCEL", "CCEL", "CCEL", "CCEL", "CCEL",
    "CASY", "CASY", "CASY", "CPKS", "CPKS", "CPKS", "CHWT", "CHWT", "CHWT", "CPKS", "CPKS",
    "CPKS", "CSTS", "CSTS", "PHAS", "PHAS", "PHAS", "PHAS", "PHAS", "PHAS", "PHAS", "PHAS",
    "PHAS", "PHAS"};

RelaxGroup PhaseGroupOf(int slot) {
    // Overall B follows the thermal factor, while scale and the six cell slots follow Other. All
    // remaining slots, the PHAS ones included, follow the profile factor.
    if (slot == PHASE_OVERALL_B) return RelaxGroup::Thermal;
    if (slot == PHASE_SCALE || (slot >= PHASE_METRIC_FIRST && slot < PHASE_METRIC_FIRST + 6))
        return RelaxGroup::Other;
    return RelaxGroup::Profile;
}

bool NumberPhaseSlots(int p) {
    PhaseStructure& ph = phaseStructure();
    auto& codeword = ph.phaseCodeword[p];
    auto& code = ph.phaseCode[p];
    auto& value = ph.phaseValue[p];
    const int laue = ph.laueClass[p];
    // Classes outside 3..14 use class 1, whose six slots all stand alone, so no codes are copied.
    const auto ties = CellTiesOf(laue >= 3 && laue <= 14 ? laue : 1);
    for (int s = 0; s < PHASE_SLOTS; ++s) {
        const bool cell = s >= PHASE_METRIC_FIRST && s < PHASE_METRIC_FIRST + 6;
        if (!NumberCodeword(codeword[s], code[s], value[s], PhaseGroupOf(s), !cell,
                            PHASE_SLOT_RECORDS[s]))
            return false;
        if (!cell) continue;
        const CellTie tie = ties[s - PHASE_METRIC_FIRST];
        if (tie != CellTie::FollowsA && tie != CellTie::FollowsD) continue;
        // Masters are cell slots 0 and 3, each below its followers, so the ascending loop has
        // numbered the master before any follower copies its code.
        const int master = PHASE_METRIC_FIRST + (tie == CellTie::FollowsA ? CELL_A : CELL_D);
        code[s] = code[master];
        // A follower shares the master's code with multiplier 1, or stays uncoded with 0.
        codeword[s] = code[s] != 0 ? 1.f : 0.f;
        FinishCodeword(code[s], codeword[s], RelaxGroup::Other, false, value[s]);
    }
    return true;
}

}  // namespace

std::array<CellTie, 6> CellTiesOf(int laueClass) {
    using T = CellTie;
    // FollowsA and FollowsD copy the code of cell slot 0 or 3, Fixed slots are switched off, and
    // classes not listed leave all six slots free.
    switch (laueClass) {
    case 3: return {T::Own, T::Own, T::Own, T::Fixed, T::Fixed, T::Fixed};
    case 4: case 5: return {T::Own, T::FollowsA, T::Own, T::Fixed, T::Fixed, T::Fixed};
    case 6: case 7: return {T::Own, T::FollowsA, T::FollowsA, T::Own, T::FollowsD, T::FollowsD};
    case 8: case 9: case 10: case 11: case 12:
        return {T::Own, T::FollowsA, T::Own, T::Fixed, T::Fixed, T::FollowsA};
    case 13: case 14: return {T::Own, T::FollowsA, T::FollowsA, T::Fixed, T::Fixed, T::Fixed};
    default: return {T::Own, T::Own, T::Own, T::Own, T::Own, T::Own};
    }
}

bool CodePhaseAtoms(int p, int first) {
    const int count = phaseStructure().atomCount[p];
    // A fresh reference per call keeps occupancy ties from reaching across phases.
    std::array<float, REFERENCE_ENTRIES> reference{};
    WriteCodingHeading();
    for (int a = first; a < first + count; ++a)
        if (!ReadAtomCodewords(a)) return false;
    const InputStepValues& v = inputStepValues();
    // Block rules run after all of the phase's codewords are read and before numbering, since they
    // test and clear typed codewords by parameter number.
    for (int r = 0; r < v.blockRuleCount; ++r) ApplyBlockRule(v.blockRules[r], first, count);
    WriteAtomCodewords(first, count);
    for (int a = first; a < first + count; ++a)
        if (!NumberAtom(a, reference)) return false;
    return true;
}

bool CodePhaseSlots(int p) {
    // Reading, listing and numbering run in that order, so the listing shows codewords after the
    // switches and before decoding.
    if (!ReadPhaseCodewords(p)) return false;
    WritePhaseCodewords(p);
    return NumberPhaseSlots(p);
}

}  // namespace korvane::engine
