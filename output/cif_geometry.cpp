// The CIF geometry set-up: controls, atoms, cell, symmetry and equivalent
// positions of each phase in DistanData, then the search of each phase.
#include "output/cif_geometry.hpp"

#include <algorithm>
#include <cmath>

#include "app/base/cell_geometry.hpp"
#include "app/base/file_slots.hpp"
#include "app/base/job_controls.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "crystal/space_group_operators.hpp"
#include "crystal/space_group_parser.hpp"
#include "crystal/symbol_record.hpp"
#include "crystal/tables_settings.hpp"
#include "output/cif_text.hpp"
#include "output/distan_data.hpp"

namespace korvane {
namespace {

// Phase titles from PHTI are cut to this many characters before they are stored.
constexpr int TITLE_LENGTH = 60;
// DIST without a record: maxDistance, maxAngleDistance, minDistance, minAngleDistance.
constexpr std::array<float, 4> DEFAULT_LIMITS = {3.0f, 2.0f, 0.0f, 0.0f};

// The shift of the current phase's setting to the Tables' origin (zero for
// most): the geometry is measured in the coordinates the phase block writes.
std::array<float, 3> phaseOriginShift{};

// The phase line before a phase's geometry, a CIF comment.
std::string PhaseLine(int phase, std::string_view title) {
    // The leading "#" makes the line a CIF comment. WriteCifGeometry writes it only when there is
    // more than one phase.
    return "#  * PHASE NO. " + cif::IntegerField(phase, 2) + ": " + cif::AsciiText(cif::Trimmed(title)) + " *";
}

}  // namespace

// The phase count is the third JOBT value, clamped to 1 .. MAX_PHASES. For example, a third value
// of 0 gives 1. Each phase then takes its title and atom count from the PHTI and PHNA lookups made
// on its own pass.
int ReadGeometryControls() {
    DistanData& d = distanData();
    std::string line;
    int phaseCount = 1;
    std::array<int, 3> jobt{};
    if (cif::ReadRecordValues("JOBT", jobt) != RecordRead::Missing) phaseCount = std::clamp(jobt[2], 1, MAX_PHASES);
    // Without JOBT the one phase is read the same way.
    for (int p = 0; p < phaseCount; ++p) {
        d.phaseTitle[size_t(p)] = "untitled phase";
        if (FindRecord("PHTI", line)) d.phaseTitle[size_t(p)] = line.substr(0, TITLE_LENGTH);
        // Without a PHNA record, the phase claims the full atom capacity.
        // GenerateGeometryPositions later clamps this to the atoms actually read.
        d.phaseAtomCount[size_t(p)] = DISTAN_MAX_ATOMS;
        std::array<int, 1> n{};
        if (cif::ReadRecordValues("PHNA", n) != RecordRead::Missing) d.phaseAtomCount[size_t(p)] = n[0];
    }

    std::array<float, 4> limits = DEFAULT_LIMITS;
    std::array<float, 5> dist{};
    int read = 0;
    // All four limits are taken only when the record is read and gives at least four values. A
    // DIST record with just "2.8 2.2" has read = 2, so all four defaults stay.
    if (cif::ReadRecordValues("DIST", dist, 0, &read) == RecordRead::Read && read >= 4)
        std::copy_n(dist.begin(), 4, limits.begin());
    d.maxDistance = limits[0];
    d.maxAngleDistance = limits[1];
    d.minDistance = limits[2];
    d.minAngleDistance = limits[3];
    // The angle loop is always requested. phaseAtoms starts at full capacity so that
    // ReadGeometryAtoms can read the atoms of every phase; GenerateGeometryPositions narrows it to
    // one phase.
    d.anglesWanted = 1;
    d.phaseAtoms = DISTAN_MAX_ATOMS;
    return phaseCount;
}

// XYZ records are read until one is missing or the capacity is reached. The atoms of all phases
// are stored one after another in the order read.
void ReadGeometryAtoms() {
    DistanData& d = distanData();
    int count = 0;
    for (; count < d.phaseAtoms; ++count) {
        AtomRecord atom;
        if (ReadRecordWith("XYZ ", [&](const std::string& data) { return ParseAtomRecord(data, atom); }) ==
            RecordRead::Missing)
            break;
        d.atomLabel[size_t(count)] = atom.label;
        d.atomX[size_t(count)] = atom.x;
        d.atomY[size_t(count)] = atom.y;
        d.atomZ[size_t(count)] = atom.z;
    }
    d.atomCount = count;
    // Atoms without an SDXY record have no coordinate esds.
    std::fill_n(d.atomSigmaX.begin(), count, 0.0f);
    std::fill_n(d.atomSigmaY.begin(), count, 0.0f);
    std::fill_n(d.atomSigmaZ.begin(), count, 0.0f);
    for (int i = 0; i < count; ++i) {
        std::array<float, 3> esd{};
        if (cif::ReadRecordValues("SDXY", esd, 10) == RecordRead::Missing) break;
        // An esd of 1.5, for example, stops the loop here.
        if (esd[0] > 1.0f) break;   // not an esd: this atom and the rest keep none
        d.atomSigmaX[size_t(i)] = esd[0];
        d.atomSigmaY[size_t(i)] = esd[1];
        d.atomSigmaZ[size_t(i)] = esd[2];
    }
}

void ReadGeometryCell(int& error) {
    DistanData& d = distanData();
    error = 0;
    // Only a missing CELL record is logged here. An unreadable one still sets error 1.
    const RecordRead cell = ReadCellRecord(d.cell);
    if (cell == RecordRead::Missing) WriteLogLine(" CELL record missing");
    if (cell != RecordRead::Read) {
        error = 1;
        return;
    }
    // If there is no SDCE record, the cell esds stay zero because this fill comes first.
    d.cellEsd.fill(0.0f);
    cif::ReadRecordValues("SDCE", d.cellEsd);

    DeriveCellTerms(d);
    // The angle esds are turned into radians after DeriveCellTerms. For example, 0.01 degree
    // becomes about 0.000175.
    for (size_t k = 3; k < 6; ++k) d.cellEsd[k] /= DEGREES_PER_RADIAN;
}

void ReadGeometrySymmetry(int& error) {
    DistanData& d = distanData();
    error = 0;
    // The distance limits are set from the cell terms already derived, before SPGR is looked for,
    // so they are set even when SPGR turns out to be missing.
    SetDistanceLimits(d);

    std::string line;
    if (!FindRecord("SPGR", line)) {
        WriteLogLine("SPGR record missing");
        error = 1;
        return;
    }
    // The symbol and operators of the phase block (the record's one reading).
    const crystal::SymbolRecord record = crystal::ReadSymbolRecord(line);
    if (record.status != crystal::SymbolRecordStatus::Read) {
        NoteUnreadableRecord("SPGR", line, record.refusal);
        error = 1;
        return;
    }
    std::string symbol = record.symbol;
    crystal::NormaliseCubicSymbol(symbol);
    int count = record.operatorCount;
    crystal::OperatorList ops = record.operators;
    // The operators and coordinates the phase block writes: at the Tables' origin.
    phaseOriginShift = crystal::StoredSymbolOriginShift(symbol).value_or(std::array<float, 3>{});
    for (int k = 0; k < std::min(count, crystal::MAX_OPERATORS); ++k)
        ops[size_t(k)] = crystal::AtTablesOrigin(ops[size_t(k)], phaseOriginShift);
    // Operators are moved to the Tables' origin up to MAX_OPERATORS, but only up to
    // DISTAN_MAX_OPERATORS of them are kept.
    d.operatorCount = std::min(count, DISTAN_MAX_OPERATORS);
    for (int k = 0; k < d.operatorCount; ++k)
        for (size_t r = 0; r < 3; ++r) {
            // Each operator is a row-major 3 x 4 array. Row r holds its rotation at 4r .. 4r+2 and
            // its translation at 4r+3; row 1, for example, uses elements 4, 5, 6 and 7.
            for (size_t m = 0; m < 3; ++m) d.rotation[size_t(k)][r][m] = ops[size_t(k)][4 * r + m];
            d.translation[size_t(k)][r] = ops[size_t(k)][4 * r + 3];
        }
}

void GenerateGeometryPositions(int phase) {
    DistanData& d = distanData();
    int first = 0;
    // The first atom of a phase is the sum of the counts of the earlier phases, with negative
    // counts taken as zero. With counts 3 and 5, phase 2 starts at atom 3.
    for (int p = 1; p < phase; ++p) first += std::max(d.phaseAtomCount[size_t(p - 1)], 0);
    // Only atoms read in this call belong to a phase.
    const int n = std::clamp(d.phaseAtomCount[size_t(phase - 1)], 0, std::max(d.atomCount - first, 0));
    ClearPositions(d);
    for (int i = 1; i <= n; ++i) {
        const size_t a = size_t(first + i - 1);
        d.phaseAtomLabel[size_t(i - 1)] = d.atomLabel[a];
        d.phaseSigmaX[size_t(i - 1)] = d.atomSigmaX[a];
        d.phaseSigmaY[size_t(i - 1)] = d.atomSigmaY[a];
        d.phaseSigmaZ[size_t(i - 1)] = d.atomSigmaZ[a];
        // Subtracting the origin shift puts the coordinates in the same setting as the shifted
        // operators. Atoms are numbered from 1 here.
        GenerateAtomPositions(d, i, {d.atomX[a] - phaseOriginShift[0], d.atomY[a] - phaseOriginShift[1],
                                     d.atomZ[a] - phaseOriginShift[2]});
    }
    // Narrowing phaseAtoms makes the search loop over this phase's atoms only.
    d.phaseAtoms = n;
}

bool WriteCifGeometry(std::string_view recordFile, int slot,
                      const std::vector<std::vector<std::string>>& phaseBlocks) {
    DistanData& d = distanData();
    d.listFile = slot;
    size_t blocksWritten = 0;
    // blocksWritten is kept between calls, so each block is written exactly once and in order.
    // Phase 1 writes block 0 and phase 2 writes block 1; the call after the loop writes any blocks
    // beyond the last phase.
    auto writeBlocksUpTo = [&](size_t count) {
        for (; blocksWritten < std::min(count, phaseBlocks.size()); ++blocksWritten)
            for (const std::string& line : phaseBlocks[blocksWritten]) WriteSlotLine(slot, line);
    };
    // The records are freed and listFile is cleared, but the slot itself is not closed.
    auto stop = [&] {
        FreeProjectRecords();
        d.listFile = 0;
        return false;
    };
    // Nothing was loaded at this point, so this path returns without freeing the records.
    if (LoadProjectRecords(TrimRight(recordFile)) < 1) {
        WriteLogLine(" Error opening project file ");
        d.listFile = 0;
        return false;
    }
    const int phaseCount = ReadGeometryControls();
    ReadGeometryAtoms();
    // If the atom records cannot be read, the function stops before any phase block is written.
    if (AnyRecordUnreadable()) return stop();
    for (int phase = 1; phase <= phaseCount; ++phase) {
        writeBlocksUpTo(size_t(phase));
        if (phaseCount > 1) {
            WriteSlotLine(slot, "");
            WriteSlotLine(slot, PhaseLine(phase, d.phaseTitle[size_t(phase - 1)]));
        }
        int error = 0;
        ReadGeometryCell(error);
        if (AnyRecordUnreadable()) return stop();
        if (error == 0) ReadGeometrySymmetry(error);
        if (error != 0) return stop();
        // A non-positive volume skips only this phase's search. Its block is already written, and
        // the loop goes on to the next phase.
        if (!IsPossibleCellVolume(d.volume)) {
            WriteLogLine(" Impossible cell (volume not positive): no geometry");
            continue;
        }
        GenerateGeometryPositions(phase);
        // Clearing before and after the search keeps one phase's distance records out of the next
        // phase.
        d.scratchFile.Clear();   // the phase's scratch store, held in memory
        SearchCifGeometry();
        d.scratchFile.Clear();
    }
    writeBlocksUpTo(phaseBlocks.size());
    FreeProjectRecords();
    d.listFile = 0;
    return true;
}

}  // namespace korvane
