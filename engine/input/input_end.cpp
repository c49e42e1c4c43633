/*
 * Closes each phase and then the whole input step. FinishPhase lists the scattering sets used so
 * far and copies the phase's profile slots into the instrument settings. It then generates the
 * phase's reflections and operators, weights reflection intensities by multiplicity and lists the
 * operators, stopping at the first generation error. FinishInput runs after the last phase:
 * restraints for refinement jobs, numbering of the global slots, the refined-count line, reset
 * codes, and zeroing of unused scattering sets. At the first failure it sets errorFlag to 1 and
 * skips the rest.
 */
#include "engine/input/input_end.hpp"

#include <algorithm>
#include <string>

#include "app/base/messages.hpp"
#include "app/base/text_routines.hpp"
#include "crystal/elements.hpp"
#include "crystal/symmetry_text.hpp"
#include "engine/input/codewords.hpp"
#include "engine/input/engine_input.hpp"
#include "engine/engine_state.hpp"
#include "engine/phase_operators.hpp"
#include "engine/reflections.hpp"
#include "engine/restraints.hpp"

namespace korvane::engine {
namespace {

// Job types 1 and 3 use X-ray form factors; every other type is listed as neutron scattering
// lengths.
bool IsXRay() {
    const int type = engineJob().jobType;
    return type == 1 || type == 3;
}

// Job types 1 and 2 refine, so only they read restraints and log the refined count.
bool IsRefinement() {
    const int type = engineJob().jobType;
    return type == 1 || type == 2;
}

void WriteScatteringSets() {
    const ScatteringTables& t = scatteringTables();
    const auto& usage = inputStepValues().scatteringSetUsage;
    const bool xray = IsXRay();
    WriteListing(xray ? "(/' X-RAY FORM FACTORS'/)" : "(/' NEUTRON SCATTERING LENGTHS'/)");
    for (int k = 0; k < MAX_SCATTERING_SETS; ++k) {
        // Only sets with positive usage are listed, while ClearUnusedScatteringSets zeroes only
        // usage 0, so a negative usage is neither listed nor cleared.
        if (usage[k] <= 0) continue;
        std::string name = t.scatteringName[k];
        // Padded to four characters for the A4 field and for the element lookup behind the atomic
        // weight.
        name.resize(4, ' ');
        if (!xray) {
            // For neutrons the scattering length is held in fPrime, so it is the one value listed.
            WriteListing("(1X,A4,'   =',F10.6)", name, t.fPrime[k]);
            continue;
        }
        const auto& c = t.formFactorCoeff[k];
        // The nine form-factor coefficients are split, six on the first line and three on the
        // second, followed by f' and f''.
        WriteListing("(1X,A4,4X,6F10.6)", name, std::span<const float>(c.data(), 6));
        WriteListing("(9X,3F10.6,$)", std::span<const float>(c.data() + 6, 3));
        WriteListing("('   ANOM = ',2F10.6)", t.fPrime[k], t.fDoublePrime[k]);
        const float weight = crystal::GetAtomicWeight(crystal::GetElementNumber(name));
        WriteListing("(11X,'Atomic weight = ',F10.4)", weight);
    }
}

void CopyProfileSlots(int p) {
    const auto& s = phaseStructure().phaseValue[p];
    InstrumentSettings& inst = instrumentSettings();
    // Left then right U, V, W slots, and left then right shape slots, map in order onto the six
    // current entries.
    constexpr int widthSlots[6] = {PHASE_U, PHASE_U + 1, PHASE_U + 2,
                                   PHASE_RIGHT_U, PHASE_RIGHT_U + 1, PHASE_RIGHT_U + 2};
    constexpr int shapeSlots[6] = {PHASE_SHAPE_FIRST, PHASE_SHAPE_FIRST + 1, PHASE_SHAPE_FIRST + 2,
                                   PHASE_RIGHT_SHAPE_FIRST, PHASE_RIGHT_SHAPE_FIRST + 1,
                                   PHASE_RIGHT_SHAPE_FIRST + 2};
    for (int i = 0; i < 6; ++i) {
        inst.currentHalfWidth[i] = s[widthSlots[i]];
        inst.currentPeakShape[i] = s[shapeSlots[i]];
    }
    inst.currentStrainSize = {s[PHASE_FAULT_PROBABILITY], s[PHASE_SIZE]};
}

void WeightByMultiplicity(int p) {
    ReflectionList& list = reflectionList();
    int first = 0;
    // Reflections of all phases are stored one after another, so phase p starts after the counts
    // of phases 0..p-1: with counts 120 and 80, phase 1 covers entries 120 to 199.
    for (int q = 0; q < p; ++q) first += list.phaseReflectionCount[q];
    const int last = std::min(first + list.phaseReflectionCount[p], MAX_REFLECTIONS);
    for (int r = first; r < last; ++r)
        list.reflectionData[r][REFLECTION_INTENSITY] *=
            static_cast<float>(list.reflectionMultiplicity[r]);
    // The phase's reserve past the range extension, likewise.
    WindowBasis& basis = windowBasis();
    for (size_t r = 0; r < basis.reserveCode.size(); ++r)
        if (UnpackReflectionCode(basis.reserveCode[r]).phase == p + 1)
            basis.reserveData[r][REFLECTION_INTENSITY] *= static_cast<float>(basis.reserveMultiplicity[r]);
}

void WriteOperators(int p) {
    std::string symbol = phaseStructure().spaceGroupSymbol[p];
    crystal::OperatorTexts texts;
    crystal::FormatSymmetryOperators(symbol, texts);
    WriteListing("(/'Symmetry operators:'/)");
    const int count = std::min(symmetryData().operatorCount[p], MAX_OPERATORS);
    for (int k = 0; k < count; ++k)
        WriteListing("(2x,a,a,a)", "'", TrimRight(texts[k]), "'");
}

// The record that holds the codeword of a global slot, for failure lines.
std::string_view GlobalRecordOf(int slot) {
    // Each test covers the slots below its bound that earlier tests did not catch, so the mapping
    // depends on the order of the slot constants.
    if (slot <= GLOBAL_TRANSPARENCY) return "CZET";
    if (slot < GLOBAL_AXIAL_RATIO_1) return "CBKG";
    if (slot <= GLOBAL_TRANSPARENCY_ASYMMETRY) return "CAXI";
    if (slot == GLOBAL_WAVELENGTH) return "CWAV";
    return "CBGS";
}

void ClearUnusedScatteringSets() {
    ScatteringTables& t = scatteringTables();
    const auto& usage = inputStepValues().scatteringSetUsage;
    for (int k = 0; k < MAX_SCATTERING_SETS; ++k) {
        if (usage[k] != 0) continue;
        // The same nine coefficients that WriteScatteringSets lists are cleared, with f' and f''.
        std::fill_n(t.formFactorCoeff[k].begin(), 9, 0.f);
        t.fPrime[k] = t.fDoublePrime[k] = 0;
    }
}

}  // namespace

bool FinishPhase(int p) {
    WriteScatteringSets();
    // Profile slots are copied before generation; weighting follows generation because it works on
    // the list generation fills, and operators are listed only after both generators report error
    // 0.
    CopyProfileSlots(p);
    const auto& g = globalParameters().globalValue;
    int error = 0;
    // Generation takes the 1-based phase number and the zero-point, displacement and transparency
    // global values.
    GenerateReflections(p + 1, {g[GLOBAL_ZERO_POINT], g[GLOBAL_DISPLACEMENT], g[GLOBAL_TRANSPARENCY]},
                        error);
    if (error != 0) return false;
    GeneratePhaseOperators(p + 1, error);
    if (error != 0) return false;
    WeightByMultiplicity(p);
    WriteOperators(p);
    return true;
}

bool NumberGlobalSlots() {
    GlobalParameters& g = globalParameters();
    for (int s = 0; s < GLOBAL_SLOTS; ++s) {
        float& codeword = g.globalCodeword[s];
        int& code = g.globalCode[s];
        DecodedCodeword d;
        // A decode failure returns at once, leaving the earlier slots already numbered.
        if (!DecodeCodeword(codeword, GlobalRecordOf(s), d)) return false;
        if (d.code > MAX_SHARED_NUMBER) d = DecodedCodeword{};   // no reset on a global slot
        code = d.code;
        // A zero code stores multiplier 0, so an uncoded slot keeps no stray factor.
        codeword = d.code == 0 ? 0.f : d.multiplier;
        // Slots from GLOBAL_AXIAL_RATIO_1 on follow the profile relaxation factor; earlier ones
        // follow the Other group.
        const RelaxGroup group = s >= GLOBAL_AXIAL_RATIO_1 ? RelaxGroup::Profile : RelaxGroup::Other;
        FinishCodeword(code, codeword, group, true, g.globalValue[s]);
    }
    return true;
}

void FinishInput(int& errorFlag) {
    EngineJob& job = engineJob();
    if (IsRefinement()) {
        int error = 0;
        ReadRestraints(job.phaseCount, job.refinedCount, error);
        if (error != 0) {
            errorFlag = 1;
            return;
        }
    }
    if (!NumberGlobalSlots()) {
        errorFlag = 1;
        return;
    }
    // The count line is written after the global slots are numbered and before reset codes are
    // resolved.
    if (IsRefinement())
        WriteLogLine(fixed::formatLine("(I4,' PARAMETERS WILL BE REFINED')", job.refinedCount));
    if (!ResolveResetCodes()) {
        errorFlag = 1;
        return;
    }
    // Runs last, after every phase has added to the usage counts.
    ClearUnusedScatteringSets();
}

}  // namespace korvane::engine
