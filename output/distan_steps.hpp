// The steps of one DISTAN run: reading a loaded project into DistanData
// (header, atoms, and per phase cell and symmetry), the equivalent positions,
// the distance search, the angle listing and the distance table.
#pragma once
#include <array>

#include "output/distan_data.hpp"
#include "output/listing_writer.hpp"

namespace korvane {

constexpr int DISTAN_LIST_ATOM_LIMIT = 500;   // the "Maximum number of atoms" of the header

ListingWriter& distanListing();   // writes to DistanData.listFile

constexpr int IMPOSSIBLE_CELL = 2;   // ReadDistanCell: a cell whose volume is not positive

// Project input; error is 1 when the phase lacks its CELL or SPGR record.
void ReadDistanHeader(int& phaseCount, int& error);
void ReadDistanAtoms(int phaseCount, int& error);
// Error IMPOSSIBLE_CELL, after the cell lines, for a cell that cannot be.
void ReadDistanCell(int& error);
void ReadDistanSymmetry(int& error);

// Positions of the atoms of phase (1 to 10) under every operator.
void GenerateDistanPositions(int phase);
// Distance search of the phase, then the angle listing and the distance table.
void ListDistancesAndAngles();
void WriteDistanceTable(DistanScratchFile& scratchFile, ListingWriter& listFile,
                        const std::array<int, DISTAN_MAX_ATOMS>& distanceCount, int atomCount);

}  // namespace korvane
