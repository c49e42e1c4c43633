// Rewrite of the parameter block of the run's temporary parameter file:
// from its first SCAL line on, the records of every phase, scattering set,
// atom and the pattern-wide records with this cycle's values and e.s.d.s.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "app/base/parameter_layouts.hpp"
#include "engine/engine_state.hpp"

namespace korvane::engine {

// The layouts of the records the rewrite writes (those the editors write too
// are shared with them). Every F field keeps a blank before its value (a
// value that would fill its field takes the fewest decimals fewer that leave
// one) and three significant digits of a small value (the E form within its
// columns); BKGR, STSZ, BETA, HWTH and their e.s.d. records keep the digits
// the refinement found. A value too wide for its field even without decimals
// is noted (NoteUnwritableValue) and ends the run after the cycle.
namespace rewrite_layouts {
inline constexpr std::string_view SCAL = parameter_layouts::SCAL;
inline constexpr std::string_view SDSC = "('SDSC      ',E12.5,F10.3)";
inline constexpr std::string_view CELL = parameter_layouts::CELL;
inline constexpr std::string_view SDCE = "('SDCE      ',3F10.6,3F10.5)";
inline constexpr std::string_view PHMW = parameter_layouts::PHMW;
inline constexpr std::string_view ASYM = parameter_layouts::ASYM;
inline constexpr std::string_view SDAS = "('SDAS      ',3F10.6)";
inline constexpr std::string_view STSZ = parameter_layouts::STSZ;
inline constexpr std::string_view SDTZ = "('SDTZ      ',2F10.6)";
inline constexpr std::string_view HWTH3 = parameter_layouts::HWTH3;
inline constexpr std::string_view SDHW3 = "('SDHW      ',3F10.6)";
inline constexpr std::string_view PKSH3 = parameter_layouts::PKSH3;
inline constexpr std::string_view SDPK3 = "('SDPK      ',3F10.6)";
inline constexpr std::string_view HWTH6 = parameter_layouts::HWTH6;
inline constexpr std::string_view SDHW6 = "('SDHW      ',6F10.6)";
inline constexpr std::string_view PKSH6 = parameter_layouts::PKSH6;
inline constexpr std::string_view SDPK6 = "('SDPK      ',6F10.6)";
inline constexpr std::string_view CNOM = "('CNOM      ',A2,8X,2F10.4)";
inline constexpr std::string_view XYZ = parameter_layouts::XYZ;
inline constexpr std::string_view BETA = parameter_layouts::BETA;
inline constexpr std::string_view SDXY = "('SDXY      ',A4,6X,5F9.5)";
inline constexpr std::string_view SDBE = "('SDBE      ',A4,6X,6F9.5)";
inline constexpr std::string_view ZETT = parameter_layouts::ZETT;
inline constexpr std::string_view AXID = parameter_layouts::AXID;
inline constexpr std::string_view WAVE = parameter_layouts::WAVE;
inline constexpr std::string_view BGSC = parameter_layouts::BGSC;
inline constexpr std::string_view BKGR = parameter_layouts::BKGR;
inline constexpr std::string_view SDBK = "('SDBK      ',5F10.1)";
}  // namespace rewrite_layouts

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
