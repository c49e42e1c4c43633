// The crystallographic content of the open project in memory: the phases,
// the atoms of all phases in one sequence and the distance restraints, with
// the reader and writer of their records (PHTI ... CPKS, XYZ, BETA, CXYZ,
// CBET, WRES, CRES, LRES) in the working copy.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/job_controls.hpp"
#include "app/base/parameter_layouts.hpp"
#include "app/base/phase_vectors.hpp"
#include "app/base/phase_widths.hpp"
#include "app/base/record_fields.hpp"   // MAX_ATOM_TYPE
#include "app/base/record_lines.hpp"
#include "crystal/symbol_record.hpp"
#include "editors/record_values.hpp"

namespace korvane {

constexpr int MAX_ATOMS = 500;          // atoms of all phases together
constexpr int MAX_RESTRAINTS = 500;
constexpr int ATOM_VALUES = 11;         // x, y, z, occupancy, B, six anisotropic terms
constexpr int ATOM_ANISO_FIRST = 5;     // index of beta11 in atomValues
constexpr int RESTRAINT_SLOTS = 7;      // the central atom and six ligands
constexpr int LABEL_LENGTH = 4;
constexpr int PHASE_TITLE_LENGTH = 60;
constexpr int SPACE_GROUP_LENGTH = 20;

// One phase; reals are single precision, the defaults are those of a phase
// without records.
struct ModelPhase {
    std::string phaseTitle = "untitled";                  // PHTI, 60 characters
    int phaseAtomCount = 1;                               // PHNA 1
    // The vectors as a run takes them (CompletePhaseVectors): three zeros
    // read are vector 1 (0, 0, 1), vector 2 (0, 1, 0) and, for the Voigt
    // vector, vector 1.
    std::array<float, 6> orientationVectors{0, 0, 1, 0, 1, 0};   // PHNA 2-4 and 8-10
    std::array<float, 3> voigtVector{0, 0, 1};            // PHNA 5-7
    // PHNA 2-10 as the record held them; none without a record read. A
    // vector left as it was read is written back so (PhnaVectorValues).
    std::optional<std::array<float, PHNA_VECTOR_VALUES>> vectorsRead;
    int phaseMult = 0;                                    // PHMW 1-4, as the refinement wrote them
    float formulaWeight = 0.0f;
    float absorptionCoefficient = 0.0f;                   // 1/cm
    float electronCount = 0.0f;
    // SPGR: the symbol, which the phase dialog shows and edits (the record's
    // words up to its note, as typed), and everything the record holds after
    // it, as the file holds it (blanks, the words of a note, a note after
    // "!"), written back after the symbol (SpaceGroupRecordData).
    std::string spaceGroup = "P 1";
    std::string spaceGroupNote;
    float scaleFactor = 0.001f, overallB = 0.0f;          // SCAL
    float scaleCodeword = 0.0f, overallBCodeword = 0.0f;  // CSCA
    float orientationParameter1 = 1.0f;                   // ASYM 1-3
    float asymmetryCorrection = 0.0f;
    float orientationParameter2 = 1.0f;
    int orientationKind = 0;                              // ASYM 4 of a later phase, as a run wrote it
    float orientationParameter1Codeword = 0.0f;           // CASY 1-3
    float asymmetryCodeword = 0.0f;
    float orientationParameter2Codeword = 0.0f;
    std::array<float, 6> cell{10, 10, 10, 90, 90, 90};    // Angstrom, degrees
    std::array<float, 6> cellCodewords{};
    std::array<float, 6> cellEsds{};                      // set by the CIF import only
    // u, v, w, right u, right v, right w (HWTH), strain, size (STSZ)
    std::array<float, 8> halfWidths{0, 0, MISSING_HWTH_W, 0, 0, 0, 0, 0};
    std::array<float, 8> halfWidthCodewords{};            // CHWT, CSTS
    std::array<float, 6> peakShapes{0.5f, 0, 0, 0, 0, 0}; // g1, g2, g3, right g1..g3
    std::array<float, 6> peakShapeCodewords{};            // CPKS
};

// One atom; atomFlags are the site-symmetry count and the special-position
// codes of x, y and z (0 free, 1 fixed, 2-5 coupled with +1, +2, -1, -2).
struct ModelAtom {
    std::string atomLabel = "H";                          // 4 characters
    int atomType = 1;                                     // scattering set 1..100
    std::array<float, ATOM_VALUES> atomValues{0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0};
    std::array<float, ATOM_VALUES> atomCodewords{};
    std::array<int, 4> atomFlags{1, 0, 0, 0};
    std::array<float, ATOM_VALUES> atomEsds{};            // set by the CIF import only
};

// One restraint: slot 0 the central atom (code 0), slots 1-6 the ligands
// (blank label and code 0 where there is none).
struct ModelRestraint {
    std::array<std::string, RESTRAINT_SLOTS> restraintLabels{};
    std::array<int, RESTRAINT_SLOTS> restraintCodes{};
    float restraintWeights = 0.0f;                        // 1/sigma**2
    float restraintDistances = 0.0f;                      // ideal distance, Angstrom
};

struct ProjectModel {
    std::array<ModelPhase, MAX_PHASES> phases{};
    std::array<ModelAtom, MAX_ATOMS> atoms{};             // phase after phase
    // Atom records after those the phase atom counts take: not shown, written
    // back after the counted atoms in file order.
    std::vector<ModelAtom> uncountedAtoms;
    // BETA, CXYZ and CBET lines after those of the atoms read (codewords an
    // earlier run left behind, say): kept as they stand, written after the
    // atoms' own, so that no atom added later takes them.
    std::vector<std::string> unmatchedValueLines;      // BETA
    std::vector<std::string> unmatchedCodewordLines;   // CXYZ, CBET
    // Records of the phase keys (PHTI ... CPKS) beyond those of the phases
    // JOBT counts (left when the count was lowered): kept as they stand,
    // key by key in file order, written after the records of the counted
    // phases so that they stay beyond them.
    std::vector<std::string> uncountedPhaseLines;
    std::array<ModelRestraint, MAX_RESTRAINTS> restraints{};
    // CRES and LRES lines beyond the complete pairs (a CRES without an LRES
    // after it, LRES records beyond the CRES records): not shown, kept as the
    // working copy holds them and written after the pairs.
    std::vector<std::string> unpairedRestraintLines;
    int totalAtomCount = 0;
    int restraintCount = 0;
    int restraintCountRead = 0;                           // the pairs the working copy held
    float restraintWeightOverall = 0.0f;                  // WRES
    int orientationKindFlag = 0;                          // flag of the first phase's ASYM
    int originChoiceIndex = 0;                            // 0 or 1..24
    std::array<float, 3> originShift{};
    // Set by the phase dialog when its OK changed the number or order of the
    // phase's atoms: the e.s.d. records of the last run no longer pair with them.
    bool atomSequenceChanged = false;
};

ProjectModel& projectModel();   // the program's one instance

// Index (from 0) of the first atom of phase p (1..10) in the atom sequence:
// the sum of the atom counts of phases 1..p-1.
int FirstAtomOfPhase(int p);

// Fills the model, the JOBT items of the job controls and rawDataPresent from
// the working copy loaded into the record store, starting from an empty
// model; missing records take their defaults, short ones read their missing
// values as 0. False, after a box, when a record cannot be read, JOBT
// counts more than 10 phases or the working copy holds more than 500
// restraints: the command then shows and writes nothing.
bool ReadProjectModel();

// Reads WRES and the CRES/LRES pairs from the record store into the model
// (the restraints of ReadProjectModel, also used by the controls editor).
// False, after the box, when one cannot be read.
bool ReadRestraintRecords();

// The three passes over the phase records of phases 1..count (at most 10)
// in the record store: PHTI to SPGR, the codewords CSCA to CSTS, the values
// SCAL to STSZ with the orientation kind of each ASYM (the first phase's as
// the flag); the records of those keys left after them become
// uncountedPhaseLines, with a log line. False, after the box, when one
// cannot be read.
bool ReadPhasePasses(int count);

// The uncounted phase lines of the keys given, in the order the model holds
// them (for a command that writes only some of the phase keys).
std::vector<std::string> UncountedPhaseLines(std::initializer_list<std::string_view> keys);

// False, after the box "Error" / "More than 10 phases in the project file",
// when the job controls count more phases than the model holds.
bool CheckPhaseCount();

// Who reads the atom records: the phase editor (one default atom when there
// is no XYZ record at all) or the phase commands (no atom without records).
// Both read each XYZ record as every reader does (ParseAtomRecord: label,
// type, five values, four flags); one it cannot read is reported as every
// unreadable record is (app/base/record_reads.hpp).
enum class AtomLayout { Editor, PhaseCommands };

// Reads the atom records in file order (each XYZ with the BETA, CXYZ and CBET
// that follow it) and gives them to phases 1..phaseCount by their atom
// counts. Records beyond the counts become uncountedAtoms; BETA, CXYZ and
// CBET records beyond the XYZ records are kept as unmatched lines; each case
// gives a log line. False, after a box, when a record cannot be read, or a
// count is negative or the counts add up to more atoms than there are
// records (giving them out would pass atoms to another phase or lower a
// count): the command then shows and writes nothing.
bool ReadAtomRecords(AtomLayout layout);

// Where PHMW stands when the phase records are written: among the keyword
// and codeword records, or among the values.
enum class WeightsPlace { WithKeywords, WithValues };

// The records of phases 1..phaseCount except skipPhase (0 skips none), in
// two batches: the keyword and codeword records (PHTI ... CPKS, CXYZ, CBET)
// and the values (SCAL ... PKSH, XYZ, BETA); the uncounted atoms follow the
// atoms of the last phase, the unmatched lines follow them, and the
// uncounted phase lines of the batch's keys come last. The first
// ASYM written carries the orientation kind flag, a later one the kind a run
// wrote for its phase when that is not 0. A blank title, symbol or
// atom label would leave its record out and shift the records after it to
// the wrong phase or atom: it is written (and kept in the model) as
// "untitled", "P 1" or "X", with a log line for a title or symbol.
// Every value is written with a blank before it; a value too wide for its
// field even without decimals is named by the batch's Refusal, and the
// caller writes nothing then.
// With held, the lines replace the records of that file (see RecordLines).
RecordLines PhaseKeywordBatch(int skipPhase, WeightsPlace weights, HeldRecords* held = nullptr);
RecordLines PhaseValueBatch(int skipPhase, WeightsPlace weights, HeldRecords* held = nullptr);

// The data of an SPGR record (from column 11, as the file holds it, a note
// after "!" included) into the phase's symbol and note: the symbol is what
// every reader reads as the symbol with its mark (ReadSymbolRecord), the note
// the rest; a record no reader takes keeps its 20 columns as the symbol.
void SetSpaceGroupRecord(ModelPhase& phase, std::string_view data);
// The phase's next SPGR record in the record store into its symbol and
// note; false when there is none left.
bool NextSpaceGroupRecord(ModelPhase& phase);
// The data of the phase's SPGR record: the symbol and the note after it.
std::string SpaceGroupRecordData(const ModelPhase& phase);
// SPGR data as the record lookup hands them out (a note after "!" left out,
// a tab read as a blank), and as every reader then reads them.
std::string HandedOutSpaceGroupData(std::string_view data);
crystal::SymbolRecord ReadSpaceGroupData(std::string_view data);

// The nine vector values of the phase's PHNA record as written: the vectors
// of the phase, those still as they were read (and shown) written as the
// record held them (RecordedPhaseVectors), so that three zeros read stay
// three zeros; a vector changed as it stands.
std::array<float, PHNA_VECTOR_VALUES> PhnaVectorValues(const ModelPhase& phase);

// The layouts of the phase and atom records the phase editor and the phase
// commands write (the restraint records aside); those of the records a run
// rewrites are the run's own.
namespace phase_layouts {
inline constexpr std::string_view PHNA = "('PHNA      ',I5,9F5.1)";
inline constexpr std::string_view PHMW = parameter_layouts::PHMW;
inline constexpr std::string_view SCAL = parameter_layouts::SCAL;
inline constexpr std::string_view CSCA = "('CSCA      ',2F10.3)";
inline constexpr std::string_view CELL = parameter_layouts::CELL;
inline constexpr std::string_view CCEL = "('CCEL      ',6F10.3)";
inline constexpr std::string_view ASYM = parameter_layouts::ASYM_VALUES;
inline constexpr std::string_view ASYM_FLAG = parameter_layouts::ASYM;
inline constexpr std::string_view CASY = "('CASY      ',3F10.3)";
inline constexpr std::string_view HWTH = parameter_layouts::HWTH6;
inline constexpr std::string_view CHWT = "('CHWT      ',6F10.3)";
inline constexpr std::string_view STSZ = parameter_layouts::STSZ;
inline constexpr std::string_view CSTS = "('CSTS      ',2F10.3)";
inline constexpr std::string_view PKSH = parameter_layouts::PKSH6;
inline constexpr std::string_view CPKS = "('CPKS      ',6F10.3)";
inline constexpr std::string_view XYZ = parameter_layouts::XYZ;
inline constexpr std::string_view BETA = parameter_layouts::BETA;
inline constexpr std::string_view CXYZ = "('CXYZ ',A4,1X,5F10.3)";
inline constexpr std::string_view CBET = "('CBET ',A4,1X,6F10.3)";
}  // namespace phase_layouts

// Writes JOBT and the records of all phases, atoms and restraints into the
// working copy in three batches, all or none; removes the e.s.d. records of
// the last run when the atom sequence changed. The restraint records are
// written when the model holds restraints, deleted (all but the unpaired
// lines, which are kept) when the restraints read were all taken out, and
// left as they stand when there were none and are none. False when the
// record store refused a write (the working copy is then as it was).
bool WriteProjectModel();

}  // namespace korvane
