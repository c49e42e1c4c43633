// The geometry of the CIF file: for every phase its atoms, cell, metric,
// operators and equivalent positions are set up in DistanData, and the
// distance and angle search writes the angle and bond loops into the phase's
// own data block.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Loads the record file again and writes, phase by phase, the phase's block
// of phaseBlocks and then its geometry to the CIF file open on slot (blocks
// past the phases searched follow at the end). False when it stopped before
// the end: the record file could not be loaded, a phase lacks its CELL or
// SPGR record (logged), or a record cannot be read as written (reported
// where it is read); the caller then drops the file. The slot stays open.
bool WriteCifGeometry(std::string_view recordFile, int slot,
                      const std::vector<std::vector<std::string>>& phaseBlocks = {});

// The set-up steps, each on DistanData and the loaded record store.
int ReadGeometryControls();          // returns the phase count
void ReadGeometryAtoms();
void ReadGeometryCell(int& error);   // error 1: no CELL record, or one that cannot be read
void ReadGeometrySymmetry(int& error);   // error 1: no SPGR record
void GenerateGeometryPositions(int phase);

// The search of the current phase, writing the angle loop and then the bond
// loop to the CIF file.
void SearchCifGeometry();
void WriteCifBondLoop();

// The CIF text of a symmetry code: "." for 1555, else "2_565"; the last
// symmetry column of a row carries the publication flag (". ?", "2_565 ?").
std::string SymmetryText(int code, bool last);

}  // namespace korvane
