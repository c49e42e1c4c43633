// Per-cycle shifts and listing; see cycle_output.hpp.
#include "engine/cycle_output.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "app/base/cell_geometry.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "engine/cell_esds.hpp"
#include "engine/engine_state.hpp"
#include "engine/least_squares.hpp"
#include "engine/parameter_names.hpp"
#include "engine/parameter_rewrite.hpp"

namespace korvane::engine {
namespace {

constexpr float RATIO_CAP = 99.99f;
constexpr float CHI2_CAP = 999.99f;
constexpr float DEGREES_PER_RADIAN = 57.29578f;
constexpr float ABSORPTION_PER_ANGSTROM = 5635.88f;   // barns per (angstrom x f'')
constexpr int LOG_LINE_LENGTH = 100;
const std::string CONTINUATION = std::string(33, ' ') + "=";

// Shift and e.s.d. of one slot in this cycle.
struct Step {
    float shift = 0;
    float esd = 0;
};

float Ratio(const Step& step) {
    if (step.esd == 0) return 0;
    const float r = step.shift / step.esd;
    if (std::abs(r) > RATIO_CAP) return r >= 0 ? RATIO_CAP : -RATIO_CAP;
    return r;
}

// One unit in the last place of a single-precision value: the step to the
// next value away from zero.
float UnitInLastPlace(float v) {
    const float a = std::abs(v);
    return std::nextafter(a, std::numeric_limits<float>::infinity()) - a;
}

// The shift step of one slot (value v, multiplier f, code c). A shift larger
// than one unit in the last place of v, and than fed (the unit of the values
// the slot moves, where that is coarser; infinite for a slot whose caller
// judges its shift by the values it moves), clears the code's
// shiftBelowResolution. A slot that is never negative (an axial-divergence
// ratio) stops at 0.
Step ShiftSlot(float& v, float f, int c, bool keepLimits, bool nonNegative = false, float fed = 0.0f) {
    if (c < 1 || c > MAX_REFINED_PARAMETERS) return {};
    NormalEquations& normal = normalEquations();
    Step step{normal.rightHandSide[c - 1] * f, std::sqrt(std::abs(normal.normalMatrix[c - 1][c - 1])) * std::abs(f)};
    if (keepLimits && parameterLimits().limitList[0] >= 1)
        ClipParameterAtLimit(c, step.shift, normal.rightHandSide[c - 1], v);
    if (nonNegative) HoldParameterAtZero(c, step.shift, normal.rightHandSide[c - 1], v);
    if (std::abs(step.shift) > std::max(UnitInLastPlace(v), fed)) normal.shiftBelowResolution[c - 1] = false;
    v += step.shift;
    return step;
}

void Line(const std::string& text) { WriteListingLine(text); }

template <class... Args>
void Listing(std::string_view layout, const Args&... args) {
    Line(fixed::formatLine(layout, args...));
}

// A labelled value line ("label =" value, second) and its continuation lines.
void Labelled(const char* label, const char* layout, float value, float second) {
    Line(label + fixed::formatLine(layout, value, second));
}
void Continued(const char* layout, float value, float second) {
    Line(CONTINUATION + fixed::formatLine(layout, value, second));
}

// The work of one cycle over the phase and atom slots.
struct CycleWork {
    SlotEsds esds;
    Table<MAX_ATOMS, ATOM_SLOTS> atomRatio{};
    Table<MAX_PHASES, PHASE_SLOTS> phaseRatio{};
    std::array<Step, PHASE_SLOTS> phaseStep{};
};

void WriteHeader(int cycle) {
    Line(" " + std::string(74, '+'));
    Line("");
    Listing("(' CYCLE NUMBER =',I3)", cycle);
    WriteLogLine(fixed::formatLine("(' CYCLE NUMBER =',I3)", cycle));
}

// Items 2 to 8 with the atom shifts and the PHMW sums of phase p.
void ShiftAtoms(CycleWork& work, int p, int firstAtom, PhaseComposition& sums, float lambdaK) {
    AtomTable& atoms = atomTable();
    const int count = phaseStructure().atomCount[p];
    std::string title = phaseStructure().phaseTitle[p];
    title.resize(70, ' ');
    Line("");
    Listing("(' #### PHASE ',I2,': ',A70)", p + 1, title);
    Line("");
    Line(" NEW PARAMETERS AND SHIFTS/E.S.D ");
    Line("");
    Line(" ATOM       X     S/D     Y     S/D     Z     S/D     B    S/D    G     S/D");
    Line("");
    for (int a = firstAtom; a < firstAtom + count; ++a) {
        auto& v = atoms.atomValue[a];
        for (int s = 0; s < ATOM_BETA_FIRST; ++s) {
            const Step step = ShiftSlot(v[s], atoms.atomCodeword[a][s], atoms.atomCode[a][s], true);
            work.esds.atom[a][s] = step.esd;
            work.atomRatio[a][s] = Ratio(step);
        }
        const auto& r = work.atomRatio[a];
        Listing("(1X,A4,2X,3(F8.5,F6.2),F7.2,F6.2,F7.3,F6.2)", AtomNameField(a), v[ATOM_X], r[ATOM_X],
                v[ATOM_Y], r[ATOM_Y], v[ATOM_Z], r[ATOM_Z], v[ATOM_B], r[ATOM_B], v[ATOM_OCCUPANCY],
                r[ATOM_OCCUPANCY]);
        AddAtomToComposition(sums, p, a, lambdaK);
    }
    Line("");
    Line(std::string(11, ' ') + "B11    S/D    B22    S/D    B33    S/D");
    Line(std::string(11, ' ') + "B12    S/D    B13    S/D    B23    S/D");
    Line("");
    for (int a = firstAtom; a < firstAtom + count; ++a) {
        auto& v = atoms.atomValue[a];
        for (int s = ATOM_BETA_FIRST; s < ATOM_SLOTS; ++s) {
            const Step step = ShiftSlot(v[s], atoms.atomCodeword[a][s], atoms.atomCode[a][s], true);
            work.esds.atom[a][s] = step.esd;
            work.atomRatio[a][s] = Ratio(step);
        }
        const auto& r = work.atomRatio[a];
        Listing("(1X,A4,2X,3(F8.5,F6.2))", AtomNameField(a), v[5], r[5], v[6], r[6], v[7], r[7]);
        Listing("(7X,3(F8.5,F6.2))", v[8], r[8], v[9], r[9], v[10], r[10]);
    }
}

// The metric coefficients' shifts of phase p, from the values before them,
// and the cell they give: the code of a coefficient counts as shifted when
// its shift alone moves a cell parameter (a, b, c, alpha, beta, gamma) by
// more than one unit in the last place of its single-precision value, that
// is when the cell with that coefficient as it was differs from the cell
// by more. A shift that moves none does not move the cell the run holds and
// writes, whatever it is in the coefficient's own units: below a cell's
// stored precision the computed shifts are the rounding of the sums.
void FollowCellShifts(int p, const CellVector& cell, const std::array<float, 6>& before) {
    PhaseStructure& phases = phaseStructure();
    for (int i = 0; i < 6; ++i) {
        const int slot = PHASE_METRIC_FIRST + i, code = phases.phaseCode[p][slot];
        float& value = phases.phaseValue[p][slot];
        if (code < 1 || code > MAX_REFINED_PARAMETERS || phases.phaseCodeword[p][slot] == 0 || value == before[i])
            continue;
        const float shifted = value;
        value = before[i];
        CellMatrix V{};
        CellVector without{};
        ComputeCellEsds(V, without, p + 1);
        value = shifted;
        for (int j = 0; j < 6; ++j)
            if (std::abs(cell[j] - without[j]) > UnitInLastPlace(cell[j])) {
                normalEquations().shiftBelowResolution[code - 1] = false;
                break;
            }
    }
}

// Steps 3.4 to 3.7: phase shifts, the cell with its e.s.d.s, the ratios.
void ShiftPhase(CycleWork& work, int p, PhaseComposition& sums) {
    PhaseStructure& phases = phaseStructure();
    auto& v = phases.phaseValue[p];
    constexpr float BY_THE_CELL = std::numeric_limits<float>::infinity();
    std::array<float, 6> before{};
    std::copy_n(v.begin() + PHASE_METRIC_FIRST, 6, before.begin());
    for (int s = 0; s < PHASE_SLOTS; ++s) {
        const bool metric = s >= PHASE_METRIC_FIRST && s < PHASE_METRIC_FIRST + 6;
        work.phaseStep[s] = ShiftSlot(v[s], phases.phaseCodeword[p][s], phases.phaseCode[p][s], !metric, false,
                                      metric ? BY_THE_CELL : 0.0f);
    }
    CellMatrix V{};
    CellVector cell{};
    ComputeCellEsds(V, cell, p + 1);
    FollowCellShifts(p, cell, before);
    for (int i = 0; i < 6; ++i) {
        Step& step = work.phaseStep[PHASE_METRIC_FIRST + i];
        step.shift = cell[i] - phases.directCell[p][i];
        if (phases.phaseCodeword[p][PHASE_METRIC_FIRST + i] != 0) phases.directCell[p][i] = cell[i];
        step.esd = V[i][i];
    }
    const float volume = ComputeCellVolume(phases.directCell[p]);
    if (volume > 0) sums.absorption /= volume;
    for (int s = 0; s < PHASE_SLOTS; ++s) {
        work.esds.phase[p][s] = work.phaseStep[s].esd;
        work.phaseRatio[p][s] = Ratio(work.phaseStep[s]);
    }
}

// Items 9 to 14.
void WritePhaseItems(const CycleWork& work, int p) {
    const auto& v = phaseStructure().phaseValue[p];
    const auto& r = work.phaseRatio[p];
    const auto& cell = phaseStructure().directCell[p];
    Line("");
    Labelled(" OVERALL SCALE FACTOR            =", "(F12.7,F8.2)", v[PHASE_SCALE], r[PHASE_SCALE]);
    Labelled(" OVERALL TEMP. FACTOR            =", "(F12.5,F8.2)", v[PHASE_OVERALL_B], r[PHASE_OVERALL_B]);
    Labelled(" CELL PARAMETERS                 =", "(F12.5,F8.2)", cell[0], r[PHASE_METRIC_FIRST]);
    for (int i = 1; i < 6; ++i) Continued("(F12.5,F8.2)", cell[i], r[PHASE_METRIC_FIRST + i]);
    Labelled(" PREFERRED ORIENTATION PARAMETER =", "(F12.5,F8.2)", v[11], r[11]);
    Labelled(" PREFERRED ORIENTATION PARAMETER =", "(F12.5,F8.2)", v[12], r[12]);
    Labelled(" ASYMMETRY PARAMETER             =", "(F12.5,F8.2)", v[13], r[13]);
}

// Three lines of slots first..first+2 (0-based): label, then continuations.
void ThreeSlots(const char* label, const std::array<float, PHASE_SLOTS>& v,
                const std::array<float, PHASE_SLOTS>& second, int first, int count = 3) {
    Labelled(label, "(F12.5,F8.2)", v[first], second[first]);
    for (int s = first + 1; s < first + count; ++s) Continued("(F12.5,F8.2)", v[s], second[s]);
}

// Items 15 to 26 by profile function.
void WriteProfileItems(const CycleWork& work, int p) {
    const auto& v = phaseStructure().phaseValue[p];
    const auto& r = work.phaseRatio[p];
    const auto& e = work.esds.phase[p];
    const int profile = engineJob().profileFunction;
    if (profile == 3 || profile == 5) {
        Line(" VOIGT PEAK WIDTH/SHAPE :");
        ThreeSlots(" GAUSSIAN COMPONENT HALF-WIDTH   =", v, e, PHASE_U);
        ThreeSlots(" LORENTZIAN COMPONENT PARAMETERS =", v, e, PHASE_SHAPE_FIRST, 2);
        Labelled(" STRAIN                          =", "(F12.5,F8.2)", v[23], r[23]);
        const float lambda = instrumentSettings().wavelength[0];
        const float X = v[PHASE_SHAPE_FIRST], Y = v[PHASE_SHAPE_FIRST + 1];
        const float eX = e[PHASE_SHAPE_FIRST], eY = e[PHASE_SHAPE_FIRST + 1];
        if (X != 0) {
            const float d1 = lambda * DEGREES_PER_RADIAN / X;
            Line("");
            Listing("(' EQUIVALENT PARTICLE SIZE OF',F8.0,'(',F5.0,') A')", d1, eX * d1 / X);
        }
        if (Y != 0) {
            const float d2 = lambda * DEGREES_PER_RADIAN / (Y + X);
            Listing("(26X,'BY',F8.0,'(',F5.0,') A')", d2, d2 * std::sqrt(eY * eY + eX * eX) / (Y + X));
        }
        return;
    }
    ThreeSlots(" HALFWIDTH PARAMETERS            =", v, r, PHASE_U);
    Labelled(" STRAIN                          =", "(F12.5,F8.2)", v[23], r[23]);
    Labelled(" SIZE                            =", "(F12.5,F8.2)", v[24], r[24]);
    ThreeSlots(" PEAK SHAPE PARAMETERS           =", v, r, PHASE_SHAPE_FIRST);
    if (profile == 6) {
        ThreeSlots(" RIGHT SIDE HALF-WIDTH           =", v, e, PHASE_RIGHT_U);
        ThreeSlots(" RIGHT SIDE PEAK SHAPE           =", v, e, PHASE_RIGHT_SHAPE_FIRST);
    }
}

// Step 5: ties reset and the atom records.
void ResetTiesAndWriteAtoms(const CycleWork& work) {
    AtomTable& atoms = atomTable();
    PhaseStructure& phases = phaseStructure();
    int firstAtom = 0;
    for (int p = 0; p < engineJob().phaseCount; ++p) {
        const int count = phases.atomCount[p];
        for (int a = firstAtom; a < firstAtom + count; ++a) {
            for (int s = 0; s < ATOM_SLOTS; ++s)
                if (atoms.atomCode[a][s] > MAX_REFINED_PARAMETERS)
                    atoms.atomValue[a][s] = GetParameterByCode(atoms.atomCode[a][s], atoms.atomCodeword[a][s]);
            WriteAtomRecords(a);
        }
        for (int a = firstAtom; a < firstAtom + count; ++a) WriteAtomEsdRecords(a, work.esds);
        for (int s = 0; s < PHASE_SLOTS; ++s)
            if (phases.phaseCode[p][s] > MAX_REFINED_PARAMETERS)
                phases.phaseValue[p][s] = GetParameterByCode(phases.phaseCode[p][s], phases.phaseCodeword[p][s]);
        firstAtom += count;
    }
}

// Step 6: global shifts and ratios. A refined background coefficient keeps
// its value, however small: normalised intensities have small ones.
std::array<float, GLOBAL_SLOTS> ShiftGlobals(SlotEsds& esds) {
    GlobalParameters& g = globalParameters();
    std::array<Step, GLOBAL_SLOTS> steps{};
    std::array<float, GLOBAL_SLOTS> ratio{};
    // The zero point, displacement and transparency move each point's
    // corrected two-theta by their shift at most: one that moves them by no
    // more than the unit in the last place of the highest of them lies below
    // the precision the pattern's angles are held to (the computed shifts of
    // a converged run, the rounding of its peaks' positions, are about
    // that).
    const InstrumentSettings& settings = instrumentSettings();
    const float angles = UnitInLastPlace(std::max(std::abs(settings.rangeStart), std::abs(settings.rangeEnd)));
    for (int s = 0; s < GLOBAL_SLOTS; ++s) {
        const bool axialRatio = s == GLOBAL_AXIAL_RATIO_1 || s == GLOBAL_AXIAL_RATIO_2;
        const float fed = s <= GLOBAL_TRANSPARENCY ? angles : 0.0f;
        steps[s] = ShiftSlot(g.globalValue[s], g.globalCodeword[s], g.globalCode[s], true, axialRatio, fed);
    }
    auto refined = [&](int s) { return g.globalCode[s] >= 1 && g.globalCode[s] <= MAX_REFINED_PARAMETERS; };
    for (int s = 0; s < GLOBAL_SLOTS; ++s) {
        esds.global[s] = steps[s].esd;
        if (refined(s)) ratio[s] = Ratio(steps[s]);
    }
    return ratio;
}

// Items 27 to 37 and the wavelength copy.
void WriteGlobalItems(const std::array<float, GLOBAL_SLOTS>& r) {
    GlobalParameters& g = globalParameters();
    const auto& v = g.globalValue;
    Line("");
    Line(" GLOBAL PARAMETERS:");
    Labelled(" ZEROPOINT                       =", "(F12.5,F8.2)", v[0], r[0]);
    Labelled(" SAMPLE SHIFT                    =", "(F12.5,F8.2)", v[1], r[1]);
    Labelled(" TRANSPARENCY SHIFT              =", "(F12.5,F8.2)", v[2], r[2]);
    Labelled(" AXIAL DIVERGENCE 1              =", "(F12.5,F8.2)", v[28], r[28]);
    Labelled(" AXIAL DIVERGENCE 2              =", "(F12.5,F8.2)", v[29], r[29]);
    Labelled("TRANPARENCY ASYMMETRY            =", "(F12.5,F8.2)", v[30], r[30]);
    if (g.globalCodeword[GLOBAL_WAVELENGTH] > 0) {
        Labelled(" Wavelength                      =", "(F12.7,F8.2)", v[31], r[31]);
        instrumentSettings().wavelength = {v[GLOBAL_WAVELENGTH], v[GLOBAL_WAVELENGTH]};
    }
    if (v[GLOBAL_BACKGROUND_SCALE] > 0)
        Labelled(" Background scaling factor       =", "(F12.7,F8.2)", v[32], r[32]);
    if (engineJob().backgroundType < 1) {
        Labelled(" BACKGROUND PARAMETERS           =", "(F12.1,F8.2)", v[3], r[3]);
        for (int s = 4; s < GLOBAL_BACKGROUND_FIRST + MAX_BACKGROUND_TERMS; ++s)
            Listing("(34X,F12.1,F8.2)", v[s], r[s]);
    }
}

// Joins pieces formatted on their own, each without its trailing blanks.
std::string JoinPieces(std::initializer_list<std::string> pieces) {
    std::string line;
    for (const std::string& piece : pieces) line += piece.substr(0, piece.find_last_not_of(' ') + 1);
    return line;
}

// Steps 8 to 10: chi^2, residuals, restraints, Durbin-Watson.
void WriteResiduals() {
    RefinementStatistics& st = refinementStatistics();
    const int freedom = st.observationCount - engineJob().refinedCount;
    st.chi2 = freedom > 0 ? std::min(st.sumWeightedDifferenceSquared / static_cast<float>(freedom), CHI2_CAP)
                          : CHI2_CAP;
    Line("");
    Line(" RESIDUALS:");
    Line("");
    Listing("(' Rp =',F6.2,'   Rwp =',F6.2,'  CHI2 =',F6.2,'   Rp (-Background) =',F6.2)", st.rp, st.rwp,
            st.chi2, st.rpNoBackground);
    std::string log = JoinPieces({fixed::formatLine("(' Rp =',F6.2,'   Rwp =',F6.2)", st.rp, st.rwp),
                                  fixed::formatLine("('  CHI2 =',F6.2)", st.chi2),
                                  fixed::formatLine("('   Rp (-Background) =',F6.2)", st.rpNoBackground)});
    log.resize(LOG_LINE_LENGTH, ' ');
    WriteLogLine(log);

    if (st.restraintSumTarget != 0 && st.restraintSumWeightedTargetSquared != 0) {
        const float R = std::min(100.0f * st.restraintSumAbsDifference / st.restraintSumTarget, CHI2_CAP);
        const float Rw = std::min(
            100.0f * std::sqrt(st.restraintSumWeightedDifferenceSquared / st.restraintSumWeightedTargetSquared),
            CHI2_CAP);
        const float combined = std::min(
            100.0f * std::sqrt((st.sumWeightedDifferenceSquared + st.restraintSumWeightedDifferenceSquared) /
                               (st.restraintSumWeightedTargetSquared + st.sumWeightedObservedSquared)),
            CHI2_CAP);
        Listing("(' RESTRAINTS RESIDUALS : R =',F6.2,'   Rw =',F6.2,'   Rw(comb) =',F6.2)", R, Rw, combined);
        WriteLogLine(JoinPieces({fixed::formatLine("(' RESTRAINTS RESIDUALS : R =',F6.2)", R),
                                 fixed::formatLine("('   Rw =',F6.2,'   Rw(comb) =',F6.2)", Rw, combined)}));
    }
    Line("");
    Listing("(' DURBIN-WATSON D STATISTICS :','   UNWEIGHTED =',F8.3,'   WEIGHTED =',F8.3)", st.durbinWatson,
            st.weightedDurbinWatson);
}

}  // namespace

void ApplyShiftsAndWriteCycle(int cycle) {
    auto work = std::make_unique<CycleWork>();
    normalEquations().shiftBelowResolution.fill(true);
    PositionParameterBlock();
    WriteHeader(cycle);
    const float lambdaK = instrumentSettings().wavelength[0] * ABSORPTION_PER_ANGSTROM;

    int firstAtom = 0;
    for (int p = 0; p < engineJob().phaseCount; ++p) {
        PhaseComposition sums;
        ShiftAtoms(*work, p, firstAtom, sums, lambdaK);
        ShiftPhase(*work, p, sums);
        WritePhaseItems(*work, p);
        WritePhaseCellRecords(p, work->esds, sums);
        WriteProfileItems(*work, p);
        WritePhaseProfileRecords(p, work->esds);
        firstAtom += phaseStructure().atomCount[p];
    }
    WriteScatteringRecords();
    ResetTiesAndWriteAtoms(*work);

    const auto globalRatio = ShiftGlobals(work->esds);
    // The particle sizes above used the wavelength from before this cycle.
    WriteGlobalItems(globalRatio);
    WritePatternRecords(work->esds);
    WriteResiduals();
    EndParameterBlock();
}

}  // namespace korvane::engine
