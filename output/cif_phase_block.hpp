// One data block of the CIF file per phase: name, chemical and symmetry
// items, cell with e.s.d.s, densities, atom sites and anisotropic factors.
#pragma once
#include <string>
#include <vector>

#include "output/cif_export.hpp"

namespace korvane {

constexpr int MAX_CIF_ATOMS = 500;   // atoms of one phase

// The phase blocks as they are written, held until each is followed by the
// geometry of its phase, and the block names taken so far (upper-cased, as
// CIF compares them).
struct CifPhaseBlocks {
    std::vector<std::vector<std::string>> lines;   // one entry per phase block
    std::vector<std::string> takenNames = {"GLOBAL"};
};

// Writes the block of phase p (from 1) from the loaded record store as the
// next entry of blocks. Returns 0, or 1 when the phase has no CELL or SPGR
// record or a cell that cannot be (logged); the entry then holds the lines
// written up to there. A record that cannot be read as written is reported
// where it is read (AnyRecordUnreadable, app/base/record_reads.hpp), and the
// caller writes nothing; so is an SPGR record that does not read as every
// reader reads it (crystal/symbol_record.hpp), the result then being 1.
int WriteCifPhaseBlock(const CifExportContext& context, int p, CifPhaseBlocks& blocks);

}  // namespace korvane
