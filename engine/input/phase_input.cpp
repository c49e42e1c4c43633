/*
 * Reads every phase of the job into the shared phase tables and slots. ReadPhases walks the phases
 * in order and keeps a running first atom entry. For each phase, ReadPhaseRecords reads the title,
 * PHNA, SPGR, the atoms and the slot records, lists the initial parameters and turns the cell into
 * metric terms. Refinement jobs then code the atoms and slots, and every phase ends with
 * FinishPhase. The steps are chained with &&, so the first failure skips the rest and stops the
 * loop with errorFlag set.
 */
#include "engine/input/phase_input.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "app/base/phase_vectors.hpp"
#include "app/base/phase_widths.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/text_routines.hpp"
#include "crystal/symbol_record.hpp"
#include "engine/input/atom_input.hpp"
#include "engine/input/engine_input.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/input_end.hpp"
#include "engine/metric.hpp"
#include "engine/input/phase_coding.hpp"
#include "engine/space_group.hpp"
#include "engine/input/record_layouts.hpp"

namespace korvane::engine {
namespace {

// The listing prints the title with A70, so at most this many characters of it are kept before
// padding.
constexpr int PHASE_TITLE_LISTED = 70;

// Cuts text to listed characters, then blank-pads or truncates it to length. For example, "Quartz"
// with listed 70 becomes "Quartz" followed by blanks up to length.
std::string Padded(std::string_view text, size_t listed, size_t length) {
    std::string s(text.substr(0, std::min(text.size(), listed)));
    s.resize(length, ' ');
    return s;
}

// The span aliases phaseValue[p], so writes through it change the phase table directly.
std::span<float> Slots(int p, int firstSlot, int count) {
    return {phaseStructure().phaseValue[p].data() + firstSlot, static_cast<size_t>(count)};
}

void ReadTitle(int p) {
    PhaseStructure& ph = phaseStructure();
    std::string text;
    // A missing PHTI is not a failure; the phase gets a default title.
    if (!FindRecord("PHTI", text)) text = "Untitled phase";
    ph.phaseTitle[p] = Padded(text, PHASE_TITLE_LISTED, TITLE_LENGTH);
    WriteListing("(/' #### PHASE ',I2,2X,A70)", p + 1, ph.phaseTitle[p]);
}

// PHNA: the atom count and the three vectors with their defaults. A count
// that is negative or takes the atoms of all phases past the table is refused.
bool ReadAtomCountAndVectors(int p, int first) {
    PhaseStructure& ph = phaseStructure();
    auto& vectors = ph.orientationVectors[p];
    auto& anisotropy = ph.halfWidthAnisotropy[p];
    std::span<float> firstVector(vectors.data(), 3), secondVector(vectors.data() + 3, 3);
    const RecordResult r =
        ReadRecord("PHNA", reads::PHNA, ph.atomCount[p], firstVector, anisotropy, secondVector);
    // Only a missing record gets a failure line here; any result other than Read also ends the
    // phase.
    if (r == RecordResult::Missing) WriteFailure("(A)", "PHNA record missing");
    if (r != RecordResult::Read) return false;
    // The phase's atoms go at entries first onward, so first + count must stay within MAX_ATOMS.
    // For example, first 10 with 5 atoms needs MAX_ATOMS of at least 15.
    if (ph.atomCount[p] < 0 || first + ph.atomCount[p] > MAX_ATOMS) {
        WriteFailure("(' *** Phase ',I2,' declares',I6,' atoms: the phases hold at most',I4)",
                     p + 1, ph.atomCount[p], MAX_ATOMS);
        return false;
    }
    // The vectors are completed after the read and before the listing, so the listing shows the
    // completed values.
    CompletePhaseVectors(firstVector.first<3>(), std::span<float, 3>(anisotropy.data(), 3), secondVector.first<3>());
    WriteListing("(' NUMBER OF ATOMS              = ',I4)", ph.atomCount[p]);
    WriteListing("(' PREFERRED ORIENTATION VECTORS= ',6F8.4)", vectors);
    WriteListing("(' HALFWIDTH ANISOTROPY VECTOR  = ',3F8.4)", anisotropy);
    return true;
}

// SPGR as every reader reads it (ReadSymbolRecord): a compact symbol spaced,
// a mark, a note; the listing says how, when it was not read as typed. A
// record no reader takes stops the run: one that names a mark or a word it
// refuses at once, a symbol that reads as no group after the interpreter's
// own lines (when it rejects the symbol, at the metric, as ever).
bool ReadSpaceGroup(int p) {
    PhaseStructure& ph = phaseStructure();
    std::string text;
    if (!FindRecord("SPGR", text)) {
        WriteFailure("(A)", " SPGR record missing");
        return false;
    }
    const crystal::SymbolRecord record = crystal::ReadSymbolRecord(text);
    // The line is built before the status test because both the Refused and the Unreadable paths
    // write it.
    const std::string refusal = " " + UnreadableRecordLine("SPGR", text) + ": " + record.refusal;
    if (record.status == crystal::SymbolRecordStatus::Refused) {
        WriteFailure("(A)", refusal);
        return false;
    }
    if (const std::string how = crystal::SymbolReadingText(record); !how.empty()) WriteListing("(A)", " " + how);
    std::string symbol = record.symbol;
    ph.spaceGroupSymbol[p] = symbol;
    // The stored symbol was taken before this call, so spaceGroupSymbol keeps the form as read
    // rather than the normalised one.
    InterpretSpaceGroup(symbol);   // a copy: the interpretation normalises it
    // This must follow the interpretation, which sets currentLaueClass.
    ph.laueClass[p] = symmetryData().currentLaueClass;
    // An Unreadable record stops the run only when the interpretation leaves uniqueAxis other than
    // 4; otherwise the phase goes on with the interpreted group.
    if (record.status == crystal::SymbolRecordStatus::Unreadable && symmetryData().uniqueAxis != 4) {
        WriteFailure("(A)", refusal);
        return false;
    }
    return true;
}

// SCAL, HWTH, STSZ, CELL, ASYM and PKSH with their defaults and the
// corrections of the profile function.
bool ReadPhaseSlots(int p) {
    PhaseStructure& ph = phaseStructure();
    auto& s = ph.phaseValue[p];
    const int profile = engineJob().profileFunction;

    // Defaults are set before the optional read, so an absent SCAL leaves scale 1 and overall B 0.
    s[PHASE_SCALE] = 1;
    s[PHASE_OVERALL_B] = 0;
    if (!ReadOptionalRecord("SCAL", reads::SCAL, s[PHASE_SCALE], s[PHASE_OVERALL_B])) return false;

    std::span<float> widths = Slots(p, PHASE_U, 3), rightWidths = Slots(p, PHASE_RIGHT_U, 3);
    // The six defaults split into three left widths and three right widths.
    const std::array<float, 6> missing = MissingHalfWidths(profile);
    std::copy(missing.begin(), missing.begin() + 3, widths.begin());
    std::copy(missing.begin() + 3, missing.end(), rightWidths.begin());
    if (!ReadOptionalRecord("HWTH", reads::HWTH, widths, rightWidths)) return false;
    // Right-side widths survive only for profile 6, the only profile that lists left and right
    // sides.
    if (profile != 6) std::fill(rightWidths.begin(), rightWidths.end(), 0.f);

    s[PHASE_FAULT_PROBABILITY] = s[PHASE_SIZE] = 0;
    if (!ReadOptionalRecord("STSZ", reads::STSZ, s[PHASE_FAULT_PROBABILITY], s[PHASE_SIZE]))
        return false;

    // CELL as every reader takes it (ParseCellRecord): a zero angle is 90
    // degrees, a seventh value after a first below 2.5 leaves that first out.
    std::string text;
    if (!FindRecord("CELL", text)) {
        WriteRecordMissing("CELL");
        return false;
    }
    std::array<float, 6> read{};
    float leading = 0;
    if (!ParseCellRecord(text, read, leading)) {
        WriteReadError("CELL", text);
        return false;
    }
    std::span<float> cell = Slots(p, PHASE_METRIC_FIRST, 6);
    // inputCell keeps the cell as read, because TurnCellIntoMetric later overwrites these slots
    // with metric terms.
    std::copy(read.begin(), read.end(), cell.begin());
    std::copy(cell.begin(), cell.end(), ph.inputCell[p].begin());

    s[PHASE_ORIENTATION_1] = 1;
    s[PHASE_ASYMMETRY] = 0;
    s[PHASE_ORIENTATION_2] = 1;
    int kind = 0;
    const RecordResult asym = ReadRecord("ASYM", reads::ASYM, s[PHASE_ORIENTATION_1],
                                         s[PHASE_ASYMMETRY], s[PHASE_ORIENTATION_2], kind);
    // ASYM is optional: a missing record keeps the defaults, and only a failed read stops.
    if (asym == RecordResult::Failed) return false;
    // celluloseOrientation is one value for all phases, so once a phase sets it to 1, later phases
    // also list the cellulose line unless their own ASYM resets it.
    if (asym == RecordResult::Read) ph.celluloseOrientation = ph.orientationKind[p] = kind;
    if (ph.celluloseOrientation == 1) WriteListing("(/a)", "Cellulose type preferred orientation");
    // A value of 0.01 or less, including a blank read as zero, becomes 1.
    if (s[PHASE_ORIENTATION_1] <= 0.01f) s[PHASE_ORIENTATION_1] = 1;
    if (s[PHASE_ORIENTATION_2] <= 0.01f) s[PHASE_ORIENTATION_2] = 1;
    if (profile == 6 || profile == 7) s[PHASE_ASYMMETRY] = 0;

    std::span<float> shape = Slots(p, PHASE_SHAPE_FIRST, 3);
    std::span<float> rightShape = Slots(p, PHASE_RIGHT_SHAPE_FIRST, 3);
    // Each span is a copy, but both view the same table, so these defaults (0.5, 0, 0) land in the
    // phase slots.
    for (auto span : {shape, rightShape}) {
        span[0] = 0.5f;
        span[1] = span[2] = 0;
    }
    if (!ReadOptionalRecord("PKSH", reads::PKSH, shape, rightShape)) return false;
    // As with the widths, the right-side shape is kept only for profile 6.
    if (profile != 6) std::fill(rightShape.begin(), rightShape.end(), 0.f);
    return true;
}

void WriteWidthLines(int p) {
    const int profile = engineJob().profileFunction;
    auto slots = [p](int first, int count) { return Slots(p, first, count); };
    // The profile selects which slots are listed. Profiles 3 and 5 list only two shape slots as
    // Lorentzian, and any unlisted profile writes no width lines.
    switch (profile) {
    case 1: case 4: case 7:
        // The trailing $ keeps the line open, so the values of the next write follow the label on
        // the same line.
        WriteListing("(' HALF-WIDTH PARAMETERS            =',$)");
        WriteListing("(3F9.5)", slots(PHASE_U, 3));
        WriteListing("(' STRAIN AND SIZE PARAMETERS       =',$)");
        WriteListing("(2F9.5)", slots(PHASE_FAULT_PROBABILITY, 2));
        WriteListing("(' PSEUDO-VOIGT PEAK SHAPE          =',$)");
        WriteListing("(3F9.5)", slots(PHASE_SHAPE_FIRST, 3));
        break;
    case 2:
        WriteListing("(' HALF-WIDTH PARAMETERS            =',$)");
        WriteListing("(3F9.5)", slots(PHASE_U, 3));
        WriteListing("(' PEARSON VII PEAK SHAPE           =',$)");
        WriteListing("(3F9.5)", slots(PHASE_SHAPE_FIRST, 3));
        break;
    case 3: case 5:
        WriteListing("(' VOIGT PEAK WIDTH/SHAPE : ')");
        WriteListing("(' GAUSSIAN HALF-WIDTH PARAMETERS   =',$)");
        WriteListing("(3F9.5)", slots(PHASE_U, 3));
        WriteListing("(' LORENTZIAN PARAMETERS            =',$)");
        WriteListing("(2F9.5)", slots(PHASE_SHAPE_FIRST, 2));
        break;
    case 6:
        WriteListing("('  LEFT SIDE HALF-WIDTH PARAMETERS =',$)");
        WriteListing("(3F9.5)", slots(PHASE_U, 3));
        WriteListing("(' RIGHT SIDE HALF-WIDTH PARAMETERS =',$)");
        WriteListing("(3F9.5)", slots(PHASE_RIGHT_U, 3));
        WriteListing("('  LEFT SIDE PEAK SHAPE PARAMETERS =',$)");
        WriteListing("(3F9.5)", slots(PHASE_SHAPE_FIRST, 3));
        WriteListing("(' RIGHT SIDE PEAK SHAPE PARAMETERS =',$)");
        WriteListing("(3F9.5)", slots(PHASE_RIGHT_SHAPE_FIRST, 3));
        break;
    default:
        break;
    }
}

void WritePhaseParameters(int p) {
    const auto& s = phaseStructure().phaseValue[p];
    WriteListing("(/' OVERALL SCALE FACTOR             =',$)");
    WriteListing("(F10.7)", s[PHASE_SCALE]);
    WriteListing("( ' OVERALL TEMP. FACTOR             =',$)");
    WriteListing("(F9.4)", s[PHASE_OVERALL_B]);
    WriteListing("( ' DIRECT CELL PARAMETERS           =',$)");
    // The six cell values are listed as two rows of three, the second row indented 35 columns
    // under the first values.
    WriteListing("(3F9.4/35X,3F9.4)", Slots(p, PHASE_METRIC_FIRST, 6));
    WriteListing("( ' PREFERRED ORIENTATION PARAMETER  =',$)");
    WriteListing("(F9.4)", s[PHASE_ORIENTATION_1]);
    WriteListing("( ' PREFERRED ORIENTATION PARAMETER  =',$)");
    WriteListing("(F9.4)", s[PHASE_ORIENTATION_2]);
    WriteListing("( ' ASYMMETRY PARAMETER              =',$)");
    WriteListing("(F9.4)", s[PHASE_ASYMMETRY]);
    WriteWidthLines(p);
}

// Step 13: the constrained cell's reciprocal metric becomes slots 6 to 11.
bool TurnCellIntoMetric(int p) {
    PhaseStructure& ph = phaseStructure();
    std::span<float> cell = Slots(p, PHASE_METRIC_FIRST, 6);
    // ComputeMetricTensors works on the shared currentCell, so the phase's cell must be copied
    // there first. On error the slots still hold the cell.
    std::copy(cell.begin(), cell.end(), ph.currentCell.begin());
    int error = 0;
    ComputeMetricTensors(error);
    if (error != 0) return false;
    // directCell is stored only after the metric was computed successfully.
    std::copy(cell.begin(), cell.end(), ph.directCell[p].begin());
    const auto& g = ph.currentMetric;
    // The diagonal comes first, then the off-diagonal terms: g11, g22, g33, g23, g13, g12 become A
    // to F.
    const float terms[6] = {g[0][0], g[1][1], g[2][2], g[1][2], g[0][2], g[0][1]};
    std::copy(std::begin(terms), std::end(terms), cell.begin());
    return true;
}

}  // namespace

// The comma expression lists the initial parameters only after all slots are read, and before the
// cell slots become metric terms.
bool ReadPhaseRecords(int p, int first) {
    ReadTitle(p);
    return ReadAtomCountAndVectors(p, first) && ReadSpaceGroup(p) && ReadPhaseAtoms(p, first) &&
           ReadPhaseSlots(p) && (WritePhaseParameters(p), TurnCellIntoMetric(p));
}

void ReadPhases(int& errorFlag) {
    const EngineJob& job = engineJob();
    const bool refine = job.jobType == 1 || job.jobType == 2;
    // All reflection counts are reset before any phase is read.
    reflectionList().phaseReflectionCount.fill(0);
    int first = 0;
    for (int p = 0; p < job.phaseCount; ++p) {
        // Coding runs only for refinement jobs (job types 1 and 2); FinishPhase runs for every
        // phase that got this far.
        const bool ok = ReadPhaseRecords(p, first) &&
                        (!refine || (CodePhaseAtoms(p, first) && CodePhaseSlots(p))) &&
                        FinishPhase(p);
        if (!ok) {
            // The loop stops at the first failing phase, so later phases are never read.
            errorFlag = 1;
            return;
        }
        // The next phase's atoms follow this one's; for example, a first phase of 4 atoms puts the
        // second phase's atoms from entry 4.
        first += phaseStructure().atomCount[p];
    }
}

}  // namespace korvane::engine
