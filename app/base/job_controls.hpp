// The job controls of the open project: the eight JOBT items that opening a
// project reads, and the copies of the control and global records that the
// editors fill when they load their dialogs.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

constexpr int MAX_PHASES = 10;
constexpr int JOBT_ITEMS = 8;
constexpr int EDITOR_MAX_EXCLUDED_REGIONS = 20;
constexpr int EDITOR_MAX_SCATTERING_SETS = 20;

constexpr int MAX_BACKGROUND_TERMS = 25;
constexpr int CALIBRATION_COEFFICIENTS = 10;   // two POLY records of 5

// The rows of a repeated record (EXRG, ANOM) that JOBT counts beyond those
// the editors hold: how many, and the record lines the working copy holds of
// them, as read. The editors show and change only the rows before them and
// write these back as they are.
struct RowsBeyondEditor {
    int count = 0;
    std::vector<std::string> lines;
    // The records after those JOBT's count gives (left when the count was
    // lowered), as read: no dialog shows them, and a write of the rows keeps
    // them after the rows.
    std::vector<std::string> uncounted;
};

// The JOBT items of a project without the record, as the phase and Globals
// editors, the phase commands and opening read them (the Files and Controls
// editors take job 2 and profile 4). No reader counts a scattering set
// there: the atom types are element numbers, as the CIF export and the
// Files and Controls editors take them, so an editor's OK that adds the
// record leaves the export's type symbols as they were.
inline constexpr std::array<int, JOBT_ITEMS> JOBT_ITEMS_WITHOUT_RECORD = {0, 1, 1, -1, 0, 0, 0, 1};

struct JobControls {
    // JOBT items 1 to 8; these are JOBT_ITEMS_WITHOUT_RECORD.
    int jobCode = 0;
    int profileCode = 1;
    int phaseCount = 1;             // at most MAX_PHASES; drives the phase menus
    int backgroundType = -1;        // below 0 Chebyshev basis, 0 or more power series
    int excludedRegionCount = 0;
    int scatteringSetCount = 0;     // 0: the atom types are element numbers
    int weightingType = 0;
    int refineEvery = 1;

    // The editors' copies of the other records, in each record's field order.
    int rawDataFormat = 1;                        // FRMT
    float backgroundScale = 0.0f, backgroundScaleEsd = 0.0f;   // BGSC
    float backgroundScaleCodeword = 0.0f;         // CBGS
    float environmentalInfo = 0.0f;               // ENVI
    int printControl = 25, correlationLimit = 1;  // UTPT
    float lambda1 = 1.54051f, lambda2 = 1.54433f, alpha2Ratio = 0.5f;   // ELAM, Angstrom
    // RLIM
    float peakBaseHalfwidths = 10.0f, monochromatorPolarisation = 0.9f, cylinderMuR = 0.0f;
    float asymmetryLimitAngle = 40.0f, synchrotronPolarisation = 0.0f, guinierAngle = 0.0f;
    float autoDivergenceSlit = 0.0f, flatPlateMuT = 0.0f;
    // RELX: cycles, convergence limit, four relaxation factors, 2-theta range in degrees
    int maxCycles = 6;
    float convergenceLimit = 0.3f;
    float relaxAtomic = 1.0f, relaxThermal = 1.0f, relaxProfile = 1.0f, relaxOther = 1.0f;
    float twoThetaStart = 5.0f, twoThetaStep = 0.02f, twoThetaEnd = 140.0f;
    float dampingFactor = 1.0f;                   // DAMP
    int calibrationKind = 0;                      // ICLT: -1 spline, 0 none, 1 polynomial
    std::array<float, CALIBRATION_COEFFICIENTS> calibrationCoefficients{};   // POLY
    // EXRG: start and end 2-theta of each region
    std::array<std::array<float, 2>, EDITOR_MAX_EXCLUDED_REGIONS> excludedRegions{};
    // ANOM: element symbol (2 characters), f' and f''
    std::array<std::string, EDITOR_MAX_SCATTERING_SETS> scatteringSymbols{};
    std::array<float, EDITOR_MAX_SCATTERING_SETS> fPrime{}, fDoublePrime{};
    // Regions and atom types after those above; JOBT items 5 and 6 count them.
    RowsBeyondEditor excludedRegionsBeyond, scatteringSetsBeyond;
    int asymmetryModel = 1;                       // 1 Rietveld .. 5 transparency
    std::array<float, 3> twoThetaZero{}, twoThetaZeroCodewords{};          // ZETT, CZET
    std::array<float, 3> asymmetryParameters{}, asymmetryCodewords{};      // AXID, CAXI
    std::array<float, 3> twoThetaZeroEsds{}, asymmetryEsds{};              // the e.s.d.s after them
    float wavelength = 1.54051f, wavelengthEsd = 0.0f, wavelengthCodeword = 0.0f;   // WAVE, CWAV
    std::array<float, MAX_BACKGROUND_TERMS> backgroundCoefficients{}, backgroundCodewords{};   // BKGR, CBKG
};

JobControls& jobControls();   // the program's one instance

// The eight JOBT items in record order, from and into the job controls.
std::array<int, JOBT_ITEMS> JobItems(const JobControls& j);
void SetJobItems(JobControls& j, const std::array<int, JOBT_ITEMS>& items);

// The JOBT record line of the job controls: "JOBT" and the items as 8I5.
std::string JobRecordLine(const JobControls& j);
// Its layout: eight integers of five columns.
inline constexpr std::string_view JOBT_LAYOUT = "('JOBT      ',8I5)";

}  // namespace korvane
