#include "engine/input/codewords.hpp"

#include <cmath>
#include <string>

#include "engine/input/engine_input.hpp"
#include "engine/engine_state.hpp"
#include "engine/least_squares.hpp"
#include "engine/parameter_names.hpp"

namespace korvane::engine {
namespace {

// A new refined parameter; false (with its line) past the 400th.
bool CountRefinedParameter(std::string_view record, int& code) {
    EngineJob& job = engineJob();
    if (job.refinedCount >= MAX_REFINED_PARAMETERS) {
        WriteFailure("(' *** More than',I4,' refined parameters at the record ',A4)",
                     MAX_REFINED_PARAMETERS, record);
        return false;
    }
    code = ++job.refinedCount;
    return true;
}

bool ReportBadCodeword(float codeword, std::string_view record) {
    WriteFailure("(' *** Codeword ',F12.2,' of the record ',A4,' names no parameter')",
                 codeword, record);
    return false;
}

bool ReportOrphanReset(int number, int masterNumber) {
    WriteFailure("(' *** Reset parameter',I5,' follows parameter',I4,' that nothing refines')",
                 number, masterNumber);
    return false;
}

// Moves every quantity already numbered with code (atoms, phase slots,
// global slots), but the one at skip, by change times its multiplier.
void MoveNumberedQuantities(int code, float change, const float* skip) {
    auto move = [&](const auto& codes, const auto& multipliers, auto& values) {
        for (std::size_t j = 0; j < codes.size(); ++j)
            if (codes[j] == code && &values[j] != skip) values[j] += change * multipliers[j];
    };
    AtomTable& atoms = atomTable();
    for (int a = 0; a < MAX_ATOMS; ++a) move(atoms.atomCode[a], atoms.atomCodeword[a], atoms.atomValue[a]);
    PhaseStructure& phases = phaseStructure();
    for (int p = 0; p < MAX_PHASES; ++p)
        move(phases.phaseCode[p], phases.phaseCodeword[p], phases.phaseValue[p]);
    GlobalParameters& global = globalParameters();
    move(global.globalCode, global.globalCodeword, global.globalValue);
}

}  // namespace

bool DecodeCodeword(float codeword, std::string_view record, DecodedCodeword& d) {
    d = DecodedCodeword{};
    if (codeword == 0.f) return true;
    if (codeword == 1.f) {
        d.multiplier = 1.f;
        return CountRefinedParameter(record, d.code);
    }
    const float magnitude = std::fabs(codeword);
    // Beyond every parameter number (or not a number) the codeword names
    // nothing; the test comes before the conversion to int, which it guards.
    if (!(magnitude / 10.f < static_cast<float>(MAX_RESET_NUMBER + 1)))
        return ReportBadCodeword(codeword, record);
    const int n = static_cast<int>(magnitude / 10.f);
    d.number = n;
    d.multiplier = std::copysign(magnitude - 10.f * static_cast<float>(n), codeword);
    if (n >= 1 && n <= MAX_SHARED_NUMBER) {
        int& index = normalEquations().refinedParameterCode[n - 1];
        if (index == 0) {
            if (!CountRefinedParameter(record, index)) return false;
            d.firstUse = true;
        }
        d.code = index;
        return true;
    }
    if (n > RESET_CODE_OFFSET && n <= MAX_RESET_NUMBER) {
        d.code = n;
        return true;
    }
    return ReportBadCodeword(codeword, record);
}

void FinishCodeword(int code, float multiplier, RelaxGroup group, bool applyLimits, float& value) {
    if (code < 1 || code > MAX_REFINED_PARAMETERS) return;
    NormalEquations& n = normalEquations();
    n.relaxationFactor[code - 1] = inputStepValues().relaxationFactors[static_cast<int>(group)];
    if (!applyLimits || parameterLimits().limitList[0] <= 0) return;
    // The negligible trial shift moves the value only onto a limit it lies
    // beyond. A clip changes the code's entry itself, so the quantities
    // numbered later with this code move by the clipped shift too; those
    // numbered before it are moved here, and the tie holds.
    float& entry = n.rightHandSide[code - 1];
    const float trial = entry;
    float shift = entry * multiplier;
    ClipParameterAtLimit(code, shift, entry, value);
    value += shift;
    if (entry != trial) MoveNumberedQuantities(code, entry - trial, &value);
}

bool NumberCodeword(float& codeword, int& code, float& value, RelaxGroup group,
                    bool applyLimits, std::string_view record) {
    DecodedCodeword d;
    if (!DecodeCodeword(codeword, record, d)) return false;
    codeword = d.code == 0 ? 0.f : d.multiplier;
    code = d.code;
    FinishCodeword(code, codeword, group, applyLimits, value);
    return true;
}

bool ResolveResetCodes() {
    PhaseStructure& ph = phaseStructure();
    AtomTable& atoms = atomTable();
    const auto& index = normalEquations().refinedParameterCode;
    auto resolve = [&](int& code, float multiplier, float& value) {
        if (code <= MAX_SHARED_NUMBER) return true;
        const int master = code - RESET_CODE_OFFSET;
        if (master < 1 || master > MAX_SHARED_NUMBER || index[master - 1] == 0) {
            const int number = code;
            code = 0;
            return ReportOrphanReset(number, master);
        }
        code = index[master - 1] + RESET_CODE_OFFSET;
        value = GetParameterByCode(code, multiplier);
        return true;
    };
    for (int p = 0; p < engineJob().phaseCount; ++p)
        for (int s = 0; s < PHASE_SLOTS; ++s)
            if (!resolve(ph.phaseCode[p][s], ph.phaseCodeword[p][s], ph.phaseValue[p][s]))
                return false;
    for (int a = 0; a < MAX_ATOMS; ++a)
        for (int j = 0; j < ATOM_SLOTS; ++j)
            if (!resolve(atoms.atomCode[a][j], atoms.atomCodeword[a][j], atoms.atomValue[a][j]))
                return false;
    return true;
}

}  // namespace korvane::engine
