// CIF export: the menu command that writes the project's CIF file and opens
// it in the editor, the CIF writer with its global block, and the settings
// the global block hands to the phase blocks. The raw-data report as well.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace korvane {

constexpr int MAX_CIF_ATOM_TYPES = 20;          // CNOM rows of the atom-type loop
constexpr float TWO_PI_SQUARED = 19.739178f;    // B = 8 pi^2 U, U = B * 0.25 / TWO_PI_SQUARED

struct CifExportContext {
    int cifFile = 0;                 // file slot of the open CIF file
    int coordinateDecimals = 4;      // 2 .. 5
    int occupancyDecimals = 3;       // 3 .. 4, also for U(iso)
    int anisotropicDecimals = 4;     // 2 .. 5
    bool anisotropicAsU = false;     // TABL item 4; the CIF writes U(ij) whatever it says
    int phaseCount = 1;
    int scatteringSetCount = 0;
    std::array<std::string, MAX_CIF_ATOM_TYPES> scatteringSymbols{};   // from CNOM, blanks removed
    float sampleTemperature = 295.0f;    // kelvin
    float transmissionMin = 1.0f, transmissionMax = 1.0f;
    float twoPiSquared = TWO_PI_SQUARED;
};

void StartCif();          // menu CIF
void WriteCifRawData();   // menu CIF rawdata report

// Writes the CIF file cif from the project record file project: the global
// block, one block per phase and the bond-angle and bond-distance loops,
// through the one writer of a command's output (CommandOutputFile,
// app/base/output_write.hpp). Returns 0, or 1 when the file may not be
// written there (a box and the log say why), the project could not be read,
// the file not opened or written, the records do not match the phase or
// atom counts (app/base/phase_counts.hpp), a phase lacks its CELL or SPGR
// record (logged) or a record cannot be read as written (reported with its
// box, app/base/record_reads.hpp). After a 1 no CIF was written: the file at cif
// stays as it was.
int kv_cif(std::string_view project, std::string_view cif);

}  // namespace korvane
