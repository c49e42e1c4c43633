// The refinement engine's global state: file names, job controls, pattern
// arrays, normal equations, instrument settings, the refinable slots of the
// pattern, the phases and the atoms, scattering tables, symmetry, reflections,
// limits, statistics and restraints. One instance of each block lives for the
// whole program; ZeroEngineData resets them before each project of a run.
//
// Storage is 0-based: slot s of a table (numbered from 1 in the listing and in
// the records) is element s - 1, phase p is element p - 1, and so on. The
// slot constants below give the 0-based element of the named slots. Numbers
// that the engine keeps as codes stay 1-based: least-squares codes 1..400,
// reflection numbers in the window codes of the points (0 = none), generator
// and point-group codes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/fixed_format.hpp"

namespace korvane::engine {

constexpr int MAX_PHASES = 10;
constexpr int MAX_ATOMS = 500;              // all phases together
constexpr int MAX_POINTS = 20000;
constexpr int MAX_REFLECTIONS = 8000;
constexpr int MAX_REFINED_PARAMETERS = 400;
constexpr int MAX_EXCLUDED_REGIONS = 30;    // the user's regions (EXRG)
// The range extension of the first phase appends one region behind the user's.
constexpr int EXCLUDED_REGION_ROOM = MAX_EXCLUDED_REGIONS + 1;
constexpr int MAX_SCATTERING_SETS = 100;
constexpr int MAX_BACKGROUND_TERMS = 25;
constexpr int MAX_RESTRAINTS = 500;
constexpr int MAX_PARAMETER_LIMITS = 50;
constexpr int MAX_RING_ROWS = 1024;         // rows of the derivative ring
constexpr int FILE_NAME_LENGTH = 256;
constexpr int MAX_OPERATORS = 192;
constexpr int MAX_GENERATORS = 8;
constexpr int MAX_EQUIVALENTS = 24;         // work area of the absence test
constexpr int ABSORPTION_TABLE_SIZE = 901;  // theta 0 to 90 degrees in 0.1 steps
constexpr int FORM_FACTOR_COEFFICIENTS = 10;
constexpr int MAX_DSPL_ENTRIES = 14;

constexpr int GLOBAL_SLOTS = 33;
constexpr int PHASE_SLOTS = 35;
constexpr int ATOM_SLOTS = 11;

// Global slots (0-based elements of globalValue/globalCodeword/globalCode).
constexpr int GLOBAL_ZERO_POINT = 0;
constexpr int GLOBAL_DISPLACEMENT = 1;
constexpr int GLOBAL_TRANSPARENCY = 2;
constexpr int GLOBAL_BACKGROUND_FIRST = 3;      // 25 background coefficients
constexpr int GLOBAL_AXIAL_RATIO_1 = 28;
constexpr int GLOBAL_AXIAL_RATIO_2 = 29;
constexpr int GLOBAL_TRANSPARENCY_ASYMMETRY = 30;
constexpr int GLOBAL_WAVELENGTH = 31;
constexpr int GLOBAL_BACKGROUND_SCALE = 32;

// Phase slots (0-based elements of phaseValue/phaseCodeword/phaseCode).
constexpr int PHASE_SCALE = 0;
constexpr int PHASE_OVERALL_B = 1;
constexpr int PHASE_U = 2;                      // U, V, W at 2, 3, 4
constexpr int PHASE_METRIC_FIRST = 5;           // A..F of 1/d^2 at 5..10
constexpr int PHASE_ORIENTATION_1 = 11;
constexpr int PHASE_ORIENTATION_2 = 12;
constexpr int PHASE_ASYMMETRY = 13;
constexpr int PHASE_SHAPE_FIRST = 14;           // eta0, eta1, eta2 at 14..16
constexpr int PHASE_RIGHT_U = 17;               // right-side U, V, W at 17..19
constexpr int PHASE_RIGHT_SHAPE_FIRST = 20;     // right-side shape at 20..22
constexpr int PHASE_FAULT_PROBABILITY = 23;
constexpr int PHASE_SIZE = 24;

// Atom slots (0-based elements of atomValue/atomCodeword/atomCode).
constexpr int ATOM_X = 0;
constexpr int ATOM_Y = 1;
constexpr int ATOM_Z = 2;
constexpr int ATOM_B = 3;
constexpr int ATOM_OCCUPANCY = 4;
constexpr int ATOM_BETA_FIRST = 5;              // six anisotropic terms at 5..10

template <int Rows, int Cols>
using Table = std::array<std::array<float, Cols>, Rows>;
template <int Rows, int Cols>
using IntTable = std::array<std::array<int, Cols>, Rows>;

// File names and slots of one run.
struct EngineFiles {
    std::string projectFileName;
    std::string rawDataFileName;
    std::string backgroundFileName;
    std::string weightFileName;
    std::string parameterFileName;
    std::string temporaryFileName;
    std::string listFileName;
    std::string summaryFileName;
    std::string fourierFileName;
    int backgroundFileSlot = 0;
    int fourierFileSlot = 0;
    int listFileSlot = 0;       // every engine step writes its listing lines here
    int parameterFileSlot = 0;  // the temporary parameter file
    int rawDataFileSlot = 0;
    int summaryFileSlot = 0;
    int weightFileSlot = 0;
};

// Job controls (TITL, JOBT, UTPT, DSPL, RELX).
struct EngineJob {
    int jobType = 0;            // 1, 2 refinement (X-ray, neutron); 3, 4 calculation
    int profileFunction = 0;    // 1..9
    int phaseCount = 0;
    int printControl = 0;
    int correlationLimit = 0;
    int maxCycles = 0;
    float convergenceLimit = 0;
    int refinedCount = 0;
    std::array<int, MAX_DSPL_ENTRIES + 1> dsplList{};  // [0] the count
    int backgroundType = -1;    // < 0 Chebyshev, 0 power series, >= 1 fixed
    int excludedRegionCount = 0;
    int scatteringSetCount = 0;
    int weightingScheme = 0;
    std::string jobTitle;
    int engineDebug = 0;
};

// Per-point arrays. The run driver allocates them once (AllocatePointArrays)
// and keeps them; phaseIntensity is indexed [point][phase].
struct PatternArrays {
    std::vector<float> yObs;
    std::vector<float> weight;
    std::vector<float> backgroundObs;
    std::vector<float> twoTheta;
    std::vector<float> pointWidth;
    std::vector<int> reflectionWindow;   // last * 8000 + first; 8000 = excluded
    std::vector<float> backgroundCalc;
    std::vector<std::array<float, MAX_PHASES>> phaseIntensity;
    int pointCount = 0;
    float dataStart = 0;
    float dataStep = 0;
    float dataEnd = 0;
};

// Which logarithmic derivative of the profile (derivative_ring.hpp) a term
// of the derivative ring meets at a pattern point.
enum FactorKind : std::uint8_t {
    FACTOR_ONE,                     // intensity: scale, displacement factors, atoms, orientation
    FACTOR_WIDTH,
    FACTOR_WIDTH_RIGHT,
    FACTOR_POSITION,                // stacking faults: the peak position
    FACTOR_POINT_SHIFT,             // zero point, displacement, transparency: the point's corrected angle
    FACTOR_AXIAL_1,
    FACTOR_AXIAL_2,
    FACTOR_ASYMMETRY,
    FACTOR_TRANSPARENCY_ASYMMETRY,
    FACTOR_MIXING,
    FACTOR_MIXING_RIGHT,
    FACTOR_POSITION_CELL,           // cell coefficients and wavelength
    FACTOR_KINDS
};

// A further entry of a derivative-ring row: the terms of one code whose kind
// is not the kind of the code's entry in derivativeWork.
struct RingExtra {
    int code = 0;
    FactorKind kind = FACTOR_ONE;
    float value = 0;
};

// Every further entry needs a phase or global slot of its own kind (plus the
// size parameter of the split profile, which moves both widths), so a row
// never holds more than this.
constexpr int MAX_RING_EXTRAS = PHASE_SLOTS + GLOBAL_SLOTS + 1;

struct RingExtras {
    int count = 0;
    std::array<RingExtra, MAX_RING_EXTRAS> entries{};
};

// Normal equations. normalMatrix (400 x 800, [row][column]) and the
// derivative ring (1024 x 400, [ring row][code - 1], with the further
// entries of each row in derivativeExtras) are allocated for each run by
// AllocateWorkMatrices and released by ReleaseWorkMatrices.
struct NormalEquations {
    std::vector<std::array<float, 2 * MAX_REFINED_PARAMETERS>> normalMatrix;
    std::array<float, MAX_REFINED_PARAMETERS> rightHandSide{};      // [code - 1]
    std::array<float, MAX_REFINED_PARAMETERS> relaxationFactor{};   // [code - 1]
    // [L - 1]: the least-squares code of user parameter number L; 0 = unused.
    std::array<int, MAX_REFINED_PARAMETERS> refinedParameterCode{};
    // [code - 1]: the last shift application moved every slot of the code by
    // at most one unit in the last place of the slot's value, so the shift
    // changed nothing the single-precision values can hold.
    std::array<bool, MAX_REFINED_PARAMETERS> shiftBelowResolution{};
    std::vector<std::array<float, MAX_REFINED_PARAMETERS>> derivativeWork;
    std::vector<RingExtras> derivativeExtras;
    std::array<float, MAX_RING_ROWS> derivativeSlot{};  // tan(theta) per ring row
};

// Hand-over between the point calculation and the profile functions.
struct ProfileWork {
    float profileTanTheta = 0;
    float profileWidth = 0;
    float profileMixing = 0;
    float profileAsymmetry = 0;
    float profileWidthRight = 0;
    float profileMixingRight = 0;
    float axialRatio1 = 0;
    float axialRatio2 = 0;
    float profileDerivWidth = 0;
    float profileDerivMixing = 0;
    float profileDerivAsymmetry = 0;
    float profileDerivPosition = 0;
    float profileDerivPositionCell = 0;
    float profileDerivWidthRight = 0;
    float profileDerivMixingRight = 0;
    float profileDerivAxial1 = 0;
    float profileDerivAxial2 = 0;
    // The integration range whose quadrature profile function 7 takes
    // (axial_divergence.hpp): -1 for its own; a difference quotient's moved
    // evaluation holds the range of its base value here.
    double axialRuleRange = -1.0;
};

// Pattern-wide settings.
struct InstrumentSettings {
    float rangeStart = 0;
    float rangeStep = 0;
    float rangeEnd = 0;
    std::array<float, 2> wavelength{};
    std::array<float, 2> wavelengthWeight{};
    float peakBase = 0;
    float monochromatorCorrection = 0;
    float cylinderMuR = 0;
    float asymmetryLimitAngle = 0;
    float synchrotronPolarisation = 0;
    float guinierAngle = 0;
    float flatPlateMuT = 0;
    float chebyshevStart = 0;
    float chebyshevEnd = 0;
    std::array<float, EXCLUDED_REGION_ROOM> excludedFrom{};
    std::array<float, EXCLUDED_REGION_ROOM> excludedTo{};
    std::array<float, ABSORPTION_TABLE_SIZE> absorptionTable{};
    float absorptionFactorMin = 0;
    float absorptionFactorMax = 0;
    std::array<float, 4> crystallinityLimits{};
    float diagonalDamping = 0;
    std::array<float, 6> currentHalfWidth{};   // phase slots 3, 4, 5, 18, 19, 20
    std::array<float, 6> currentPeakShape{};   // phase slots 15, 16, 17, 21, 22, 23
    std::array<float, 2> currentStrainSize{};  // phase slots 24, 25
};

// The 33 pattern-wide refinable slots.
struct GlobalParameters {
    std::array<float, GLOBAL_SLOTS> globalValue{};
    std::array<float, GLOBAL_SLOTS> globalCodeword{};
    std::array<int, GLOBAL_SLOTS> globalCode{};
};

// Per-phase slots and data; the atoms of phase p follow those of phases 1..p-1.
struct PhaseStructure {
    Table<MAX_PHASES, PHASE_SLOTS> phaseValue{};
    Table<MAX_PHASES, PHASE_SLOTS> phaseCodeword{};
    IntTable<MAX_PHASES, PHASE_SLOTS> phaseCode{};
    std::array<int, MAX_PHASES> atomCount{};
    Table<MAX_PHASES, 6> orientationVectors{};   // first vector 0..2, second 3..5
    Table<MAX_PHASES, 3> halfWidthAnisotropy{};
    Table<MAX_PHASES, 6> directCell{};
    Table<MAX_PHASES, 6> inputCell{};
    std::array<int, MAX_PHASES> laueClass{};     // parser classes 1..14
    std::array<std::string, MAX_PHASES> phaseTitle;
    std::array<std::string, MAX_PHASES> spaceGroupSymbol;
    std::array<float, 6> currentCell{};
    std::array<std::array<float, 3>, 3> currentMetric{};
    int celluloseOrientation = 0;
    std::array<int, MAX_PHASES> orientationKind{};   // each phase's ASYM integer as read
};

// All atoms of all phases.
struct AtomTable {
    std::array<std::string, MAX_ATOMS> atomName;
    std::array<int, MAX_ATOMS> atomScatteringSet{};
    Table<MAX_ATOMS, ATOM_SLOTS> atomValue{};
    IntTable<MAX_ATOMS, ATOM_SLOTS> atomCode{};
    Table<MAX_ATOMS, ATOM_SLOTS> atomCodeword{};
    IntTable<MAX_ATOMS, 4> atomFlags{};
};

// Form factors and anomalous terms of at most 100 scattering sets;
// formFactorCoeff is indexed [set][coefficient].
struct ScatteringTables {
    std::array<std::string, MAX_SCATTERING_SETS> scatteringName;
    Table<MAX_SCATTERING_SETS, FORM_FACTOR_COEFFICIENTS> formFactorCoeff{};
    std::array<float, MAX_SCATTERING_SETS> fPrime{};
    std::array<float, MAX_SCATTERING_SETS> fDoublePrime{};
};

// One decoded generator: type, first-index state, x translation, second-index
// state, y translation, l sign flag or threefold screw, z translation.
using GeneratorRow = std::array<int, 7>;

// Operators of each phase and the state of the space group last interpreted,
// with the work areas of the generator decoding and the absence test.
struct SymmetryData {
    std::array<int, MAX_PHASES> operatorCount{};
    std::array<int, MAX_PHASES> centricFactor{};
    // [phase][operator][R11 R12 R13 t1 R21 R22 R23 t2 R31 R32 R33 t3]
    std::array<std::array<std::array<float, 12>, MAX_OPERATORS>, MAX_PHASES> operators{};
    int currentLaueClass = 0;
    std::array<int, MAX_GENERATORS> packedOperators{};  // ended by a 0 when fewer
    int uniqueAxis = 0;
    int acentricFlag = 0;
    std::array<GeneratorRow, MAX_GENERATORS> generatorTable{};
    int generatorCount = 0;
    std::array<int, MAX_OPERATORS> pointGroupCodes{};
    int pointGroupCodeCount = 0;
    std::array<std::array<int, 3>, MAX_EQUIVALENTS> equivalentIndices{};
    std::array<float, MAX_EQUIVALENTS> equivalentPhases{};
    int equivalentCount = 0;
    int absentFlag = 0;
    // Site work area of the operator generation.
    int nextPosition = 0;
    std::array<float, MAX_OPERATORS> positionX{};
    std::array<float, MAX_OPERATORS> positionY{};
    std::array<float, MAX_OPERATORS> positionZ{};
};

// The reflections of all phases, phase blocks in phase order until the
// assignment puts them into one two-theta order.
constexpr int REFLECTION_WIDTH = 0;        // columns of reflectionData
constexpr int REFLECTION_POSITION = 1;
constexpr int REFLECTION_INTENSITY = 2;
constexpr int REFLECTION_MIXING = 3;
constexpr int REFLECTION_WIDTH_RIGHT = 4;
constexpr int REFLECTION_MIXING_RIGHT = 5;
constexpr int REFLECTION_ORIENTATION = 6;

struct ReflectionList {
    std::array<std::int32_t, MAX_REFLECTIONS> reflectionCode{};
    Table<MAX_REFLECTIONS, 7> reflectionData{};
    std::array<int, MAX_REFLECTIONS> reflectionMultiplicity{};
    std::array<int, MAX_PHASES> phaseReflectionCount{};
    std::array<float, MAX_REFLECTIONS> reflectionFSquared{};
    std::array<float, MAX_REFLECTIONS> reflectionPhaseAngle{};
    std::array<float, MAX_REFLECTIONS> reflectionObsSum{};
    std::array<float, MAX_REFLECTIONS> reflectionVarSum{};
    std::array<float, MAX_REFLECTIONS> reflectionProfileSum{};
};

// What the windows of a refinement follow the refined widths and positions
// with (assignment.hpp, reflections.hpp). The range extension: the range end
// and the number of excluded regions before it (extended: the first phase's
// extension has been made). For each phase, the range end its extension set
// (extensionEnd) and the two-theta up to which its reflections were
// generated (generatedTo); the reflections past its
// extension up to there, the reserve (a refinement of more than one cycle
// generates them for the widths to grow into), with each one's position
// before the stacking-fault shift, which the range is tested with; they join
// the list at the assignment, behind the others. Per list entry, the
// geometry the windows were last set from: where its peak base begins and
// ends, in points (windowLow, windowHigh), and whether it has a window
// (active: its position lies within its phase's extension), and the
// intensity factor its reflectionData column 3 was last worked out with
// (intensityFactor); empty when the windows were not set by
// AssignReflections (they then stay as they are).
// boundSaid and reachSaid: the run has said that the windows were kept
// within the 1024-reflection bound, or that the widths reach past the
// reflections generated.
struct WindowBasis {
    bool extended = false;
    float rangeEndBefore = 0;
    int regionsBefore = 0;
    std::array<float, MAX_PHASES> extensionEnd{};
    std::array<float, MAX_PHASES> generatedTo{};
    std::vector<std::int32_t> reserveCode;
    std::vector<std::array<float, 7>> reserveData;
    std::vector<int> reserveMultiplicity;
    std::vector<float> reserveRangePosition;
    std::vector<float> windowLow, windowHigh, intensityFactor;
    std::vector<char> active;
    bool boundSaid = false;
    bool reachSaid = false;
};

// LIMP records: limitList[0] the count, [1..50] the signed parameter numbers.
// Axial ratios at their lower bound 0 (HoldParameterAtZero), by code - 1:
// stoppedAtZero, this cycle's shifts stopped or held the code at 0 (and the
// listing said so); heldAtZero, the code is held there since an earlier
// cycle: every cycle decouples it, as it does a parameter stopped at a
// limit, until a shift would take it above its e.s.d. (the next cycle turns
// stopped into held); fixedAtZero, the code's ratios are fixed at 0 for the
// rest of the run (the normal equations could not be solved with them).
struct ParameterLimits {
    std::array<float, MAX_PARAMETER_LIMITS> limitValue{};   // [entry - 1]
    std::array<int, MAX_PARAMETER_LIMITS + 1> limitList{};
    std::array<bool, MAX_REFINED_PARAMETERS> stoppedAtZero{};
    std::array<bool, MAX_REFINED_PARAMETERS> heldAtZero{};
    std::array<bool, MAX_REFINED_PARAMETERS> fixedAtZero{};
};

// Per-cycle state.
struct RefinementStatistics {
    int firstReflection = 0;
    int lastReflection = 0;
    float currentTwoTheta = 0;
    int observationCount = 0;
    float maxShiftOverEsd = 0;
    float averageShiftOverEsd = 0;
    float sumAbsDifference = 0;
    float sumWeightedDifferenceSquared = 0;
    float sumObserved = 0;
    float sumWeightedObservedSquared = 0;
    float sumObservedMinusBackground = 0;
    float rp = 0;
    float rwp = 0;
    float rpNoBackground = 0;
    float durbinWatson = 0;
    float weightedDurbinWatson = 0;
    float chi2 = 0;
    float restraintSumAbsDifference = 0;
    float restraintSumWeightedDifferenceSquared = 0;
    float restraintSumTarget = 0;
    float restraintSumWeightedTargetSquared = 0;
};

// The distance restraints.
struct RestraintTable {
    int restraintCount = 0;
    int restraintCodeLimit = 0;
    Table<MAX_PHASES, 6> restraintMetric{};
    std::array<int, MAX_PHASES> cumulativeAtomCount{};
    IntTable<MAX_RESTRAINTS, 7> restraintAtoms{};
    std::array<float, MAX_RESTRAINTS> restraintDistance1{};
    std::array<float, MAX_RESTRAINTS> restraintWeight1{};
    std::array<float, MAX_RESTRAINTS> restraintDistance2{};
    std::array<float, MAX_RESTRAINTS> restraintWeight2{};
    Table<MAX_RESTRAINTS, 12> restraintRow{};
};

// The engine's one instance of each block.
EngineFiles& engineFiles();
EngineJob& engineJob();
PatternArrays& patternArrays();
NormalEquations& normalEquations();
ProfileWork& profileWork();
InstrumentSettings& instrumentSettings();
GlobalParameters& globalParameters();
PhaseStructure& phaseStructure();
AtomTable& atomTable();
ScatteringTables& scatteringTables();
SymmetryData& symmetryData();
ReflectionList& reflectionList();
ParameterLimits& parameterLimits();
WindowBasis& windowBasis();
RefinementStatistics& refinementStatistics();
RestraintTable& restraintTable();

// The first atom (0-based) of phase p (0-based): the atoms of a phase follow
// those of the phases before it.
int FirstAtomOfPhase(int phase);

// Gives the point arrays their 20000 entries when they have none yet.
void AllocatePointArrays();
// Gives normalMatrix and derivativeWork their rows when they have none.
void AllocateWorkMatrices();
void ReleaseWorkMatrices();

// Writes one line to the run's listing (the file on listFileSlot); nothing
// when no listing is open.
void WriteListingLine(std::string_view text);

// What a failed run says in the log besides "Refinement interupted": the
// complaints its failing steps wrote to the listing, and the file a pattern
// reader's "Error opening" box stands for. Reset with the engine's blocks.
constexpr size_t MAX_FAILURE_LINES = 4;   // the last ones are kept
struct RunFailure {
    std::vector<std::string> lines;
    std::string triedPath;   // absolute
    std::string triedReason;
    // The first value the run's rewrite of the parameter records or its
    // result records could not write so that it reads back
    // (fixed::LostValueText); the run ends with it.
    std::string unwritable;
};
RunFailure& runFailure();

// Notes the first value of a record line that does not read back; the line
// is written as it is (the run then ends before its result is used).
void NoteUnwritableValue(const fixed::RecordText& record);
// False, after the listing and log line that names the record and its value
// (" BKGR: -12345678 does not fit its 10 columns; the run ends, the
// parameter file is not updated"), when a value was noted.
bool RecordsReadBack(int& error);

// A failing step's complaint: a listing line that the log of the failed run
// repeats.
void WriteFailureLine(std::string_view text);

// Resets every block for a new project. Left as they are: chebyshevStart,
// chebyshevEnd, crystallinityLimits, laueClass, atomFlags, the file slots and
// engineDebug. celluloseOrientation is reset as well, so a project without an
// ASYM record never inherits an earlier project's value.
void ZeroEngineData();

}  // namespace korvane::engine
