// One data block of the CIF file per phase: name, chemical and symmetry
// items, cell with e.s.d.s, densities, atom sites and anisotropic factors.
#pragma once
#include "output/cif_export.hpp"

namespace korvane {

constexpr int MAX_CIF_ATOMS = 500;   // atoms of one phase

// Writes the block of phase p (from 1) from the loaded record store to
// context.cifFile. Returns 0, or 1 when the phase has no CELL or SPGR record;
// the file is then closed (kept).
int WriteCifPhaseBlock(const CifExportContext& context, int p);

}  // namespace korvane
