// The steps of one DISTAN run: reading a loaded project into DistanData
// (header, atoms, and per phase cell and symmetry), the equivalent positions,
// the distance search, the angle listing and the distance table.
#pragma once
#include <array>
#include <span>

#include "app/base/record_fields.hpp"

#include "output/distan_data.hpp"
#include "output/listing_writer.hpp"

namespace korvane {

constexpr int DISTAN_LIST_ATOM_LIMIT = 500;   // the "Maximum number of atoms" of the header

ListingWriter& distanListing();   // writes to DistanData.listFile

constexpr int IMPOSSIBLE_CELL = 2;   // ReadDistanCell: a cell whose volume is not positive

// Project input; error is 1 when the phase lacks its CELL or SPGR record.
// A record that cannot be read as written is reported where it is read
// (app/base/record_reads.hpp); the run then writes no listing.
void ReadDistanHeader(int& phaseCount, int& error);
// addedAtoms follow the atoms of the XYZ records (up to 500 in all), with
// their own B and no coordinate esds.
void ReadDistanAtoms(int phaseCount, int& error, std::span<const AtomRecord> addedAtoms = {});
// Error IMPOSSIBLE_CELL, after the cell lines, for a cell that cannot be;
// error 1, before any line, for a missing or unreadable CELL record.
void ReadDistanCell(int& error);
void ReadDistanSymmetry(int& error);

// Positions of the atoms of phase (1 to 10) under every operator.
void GenerateDistanPositions(int phase);
// Distance search of the phase, then the angle listing and the distance table.
void ListDistancesAndAngles();
void WriteDistanceTable(DistanScratchFile& scratchFile, ListingWriter& listFile,
                        const std::array<int, DISTAN_MAX_ATOMS>& distanceCount, int atomCount);

}  // namespace korvane
