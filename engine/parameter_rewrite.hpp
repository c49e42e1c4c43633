// Rewrite of the parameter block of the run's temporary parameter file:
// from its first SCAL line on, the records of every phase, scattering set,
// atom and the pattern-wide records with this cycle's values and e.s.d.s.
#pragma once
#include <array>
#include <string>

#include "engine/engine_state.hpp"

namespace korvane::engine {

// The e.s.d. of every slot in one cycle (0 for slots not refined); the cell
// slots 6-11 of a phase hold the e.s.d.s of a, b, c, alpha, beta, gamma.
struct SlotEsds {
    std::array<float, GLOBAL_SLOTS> global{};
    Table<MAX_PHASES, PHASE_SLOTS> phase{};
    Table<MAX_ATOMS, ATOM_SLOTS> atom{};
};

// The PHMW sums of one phase.
struct PhaseComposition {
    float cellMass = 0;
    float absorption = 0;    // sum, then per cm once divided by the cell volume
    float electronCount = 0;
};

// The name of atom (0-based) in the four columns of its field.
std::string AtomNameField(int atom);

// Puts the file on parameterFileSlot at its first line starting "SCAL" (at
// its end when there is none), where the new block begins.
void PositionParameterBlock();

// Ends the file after the records written since PositionParameterBlock.
void EndParameterBlock();

// Adds atom (0-based) of phase (0-based) to the PHMW sums; lambdaK is
// wavelength(1) x 5635.88.
void AddAtomToComposition(PhaseComposition& sums, int phase, int atom, float lambdaK);

// SCAL, SDSC, CELL, SDCE and PHMW of phase (0-based).
void WritePhaseCellRecords(int phase, const SlotEsds& esds, const PhaseComposition& sums);
// The width, size and shape records of phase in the order of its profile code.
void WritePhaseProfileRecords(int phase, const SlotEsds& esds);
// CNOM of every scattering set with a first form-factor coefficient.
void WriteScatteringRecords();
// XYZ and BETA of atom (0-based).
void WriteAtomRecords(int atom);
// SDXY and SDBE of atom (0-based).
void WriteAtomEsdRecords(int atom, const SlotEsds& esds);
// ZETT, AXID, WAVE, BGSC and the BKGR and SDBK records under their conditions.
void WritePatternRecords(const SlotEsds& esds);

}  // namespace korvane::engine
