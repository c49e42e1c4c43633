// The working values of one TABLE run that its sections share: the page and
// project, the table options, the job controls and the values of the phase
// being written; and the sections of a project's page in their order.
#pragma once
#include <array>
#include <string>

#include "output/listing_writer.hpp"

namespace korvane {

constexpr int MAX_TABLE_RESTRAINT_ATOMS = 200;
constexpr int MAX_TABLE_ATOMS = 200;
constexpr int MAX_TABLE_PHASES = 10;
constexpr int TABLE_MODE_TABLES = 1;
constexpr int TABLE_MODE_TABLE_PLUS = 2;

struct TableState {
    ListingWriter tabFile;         // the open table file
    int mode = TABLE_MODE_TABLES;
    bool listMode = false;
    int pageNumber = 0;
    std::string projectPath;
    std::string dateText;          // 20 characters
    std::array<std::string, 2> anisoExpression = {"exp(...-B(ij)H(i)H(j)-...)",
                                                  "exp(-2pi**2(...+U(ij)H(i)H(j)A*(i)A*(j)+...))"};
    std::array<std::string, 2> anisoSymbol = {"b", "U"};
    std::array<int, MAX_TABLE_RESTRAINT_ATOMS> restraintAtomFlag{};
    std::string rawDataFile, backgroundFile, weightingFile;

    // Table options (TABL) and the powers of ten derived from them.
    int coordinateDecimals = 4, occupancyDecimals = 1, anisotropicDecimals = 4, thermalFactorType = 1;
    float coordinateScale = 1e4f, occupancyScale = 1e3f, bScale = 1e1f, anisotropicScale = 1e4f;

    // Global section.
    float restraintWeight = 0.0f;
    int restraintCount = 0;
    std::array<int, 7> jobControls = {0, 4, 1, 0, 0, 0, 0};
    float wavelength1 = 0.0f;
    int iclt = -1;
    float firstRb = 0.0f;          // of the first RVAL record, shown by phase 1
    int firstBraggCount = 0;

    // Phase loop.
    int phaseIndex = 1;
    int runningAtomOffset = 0;
    int atomCount = 0;
    std::array<float, 9> phnaValues{};
    int cellPresent = 0;
    std::array<std::array<float, 3>, 3> metricTensor{};
    std::array<float, 6> reciprocalCell{};
    float volume = 0.0f, volumeEsd = 0.0f;
    float scale = 0.0f, overallB = 0.0f, sdScale = 0.0f, sdOverallB = 0.0f;
    std::array<float, MAX_TABLE_PHASES> molecularWeight{}, absorption{};
    std::array<float, MAX_TABLE_PHASES> weightTerm{}, volumeTerm{}, weightVar{}, volumeVar{};
    bool phmwMissing = false;

    int profileFunction() const { return jobControls[1]; }
    int phaseCount() const { return jobControls[2]; }
    int backgroundType() const { return jobControls[3]; }
    int excludedRegionCount() const { return jobControls[4]; }
    int weightingScheme() const { return jobControls[6]; }
};

TableState& tableState();   // the values of the TABLE run in progress

// Nearest integer: halves away from zero; magnitudes of 2^23 or more unchanged.
long long NearestInteger(float value);

// The sections of a page, in the order TABLE writes them.
void ReadTableOptions();
void WriteTableGlobalSection();
void WriteTablePhaseHeader();
void WriteTableProfileParameters();
void WriteTableAtoms();
void WriteTableQuantitativeAnalysis();
void WriteTableGlobalParameters();
void WriteTableExtractedIntensities();

}  // namespace korvane
