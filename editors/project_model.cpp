// The project model's one instance and the reading and writing of the phase,
// atom and restraint records. Records of one key per phase are matched to the
// phases by position, per-atom records to the atom sequence.
#include "editors/project_model.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_lines.hpp"
#include "app/base/messages.hpp"
#include "app/base/phase_weights.hpp"
#include "app/base/record_store.hpp"
#include "app/base/record_writes.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "editors/record_values.hpp"

namespace korvane {
namespace {

constexpr int MAX_BATCH_LINES = 5000;

constexpr const char* WRES_LAYOUT = "('WRES      ',F10.2)";
// The distance before the weight, as the refinement reads them; the weight
// as a whole number with its point ("2500.") or with the decimals it has.
constexpr const char* CRES_LAYOUT = "('CRES      ',A4,6X,F10.3,F10.0)";
constexpr const char* LRES_LAYOUT = "('LRES      ',6(A4,I6,1X))";
constexpr const char* LRES_READ_LAYOUT = "(6(A4,I6,1X))";

// JOBT items when the record is missing.
constexpr std::array<int, JOBT_ITEMS> JOBT_DEFAULTS = JOBT_ITEMS_WITHOUT_RECORD;

std::string fitted(std::string_view text, size_t length) {
    std::string field(text.substr(0, std::min(text.size(), length)));
    field.resize(length, ' ');
    return field;
}

// The next record of key into values; a missing record gives the defaults.
// False when the record cannot be read.
template <size_t N>
bool readOrDefault(std::string_view key, std::array<float, N>& values, const std::array<float, N>& defaults) {
    const RecordRead r = NextRealRecord(key, values);
    if (r == RecordRead::Missing) values = defaults;
    return r != RecordRead::Unreadable;
}

int phaseLimit() { return std::clamp(jobControls().phaseCount, 0, MAX_PHASES); }

bool readFirstPass(ModelPhase& phase) {
    const ModelPhase defaults;
    std::string data;
    phase.phaseTitle = NextRecord("PHTI", data) ? Trimmed(data.substr(0, PHASE_TITLE_LENGTH)) : defaults.phaseTitle;

    std::array<float, 10> phna{};   // the count: a whole number (the lookup refuses a fraction)
    const RecordRead r = NextRealRecord("PHNA", phna);
    if (r == RecordRead::Unreadable) return false;
    if (r == RecordRead::Read) {
        phase.phaseAtomCount = static_cast<int>(std::lround(phna[0]));
        std::array<float, PHNA_VECTOR_VALUES> read{};
        std::copy(phna.begin() + 1, phna.end(), read.begin());
        phase.vectorsRead = read;
        // The vectors the run takes from the record.
        CompletePhaseVectors(std::span(read).subspan<0, 3>(), std::span(read).subspan<3, 3>(),
                             std::span(read).subspan<6, 3>());
        std::copy(read.begin(), read.begin() + 3, phase.orientationVectors.begin());
        std::copy(read.begin() + 3, read.begin() + 6, phase.voigtVector.begin());
        std::copy(read.begin() + 6, read.end(), phase.orientationVectors.begin() + 3);
    } else {
        phase.phaseAtomCount = defaults.phaseAtomCount;
        phase.orientationVectors = defaults.orientationVectors;
        phase.voigtVector = defaults.voigtVector;
        phase.vectorsRead.reset();
    }

    // PHMW as written, to be written back so; zeros without a record.
    PhaseWeights phmw;
    if (ReadPhaseWeights(phmw) == RecordRead::Unreadable) return false;
    phase.phaseMult = phmw.operatorCount;
    phase.formulaWeight = phmw.cellMass;
    phase.absorptionCoefficient = phmw.absorption;
    phase.electronCount = phmw.f000;

    if (!NextSpaceGroupRecord(phase)) {
        phase.spaceGroup = defaults.spaceGroup;
        phase.spaceGroupNote.clear();
    }
    return true;
}

bool readSecondPass(ModelPhase& phase) {
    std::array<float, 2> csca{};
    std::array<float, 3> casy{};
    std::array<float, 6> chwt{};
    std::array<float, 2> csts{};
    if (!readOrDefault("CSCA", csca, {}) || !readOrDefault("CASY", casy, {}) ||
        !readOrDefault("CCEL", phase.cellCodewords, {}) || !readOrDefault("CPKS", phase.peakShapeCodewords, {}) ||
        !readOrDefault("CHWT", chwt, {}) || !readOrDefault("CSTS", csts, {}))
        return false;
    phase.scaleCodeword = csca[0];
    phase.overallBCodeword = csca[1];
    phase.orientationParameter1Codeword = casy[0];
    phase.asymmetryCodeword = casy[1];
    phase.orientationParameter2Codeword = casy[2];
    std::copy(chwt.begin(), chwt.end(), phase.halfWidthCodewords.begin());
    phase.halfWidthCodewords[6] = csts[0];
    phase.halfWidthCodewords[7] = csts[1];
    return true;
}

bool readThirdPass(ModelPhase& phase, bool first) {
    const ModelPhase defaults;
    std::array<float, 2> scal{};
    if (!readOrDefault("SCAL", scal, {defaults.scaleFactor, defaults.overallB})) return false;
    phase.scaleFactor = scal[0];
    phase.overallB = scal[1];

    // ASYM: the three values, and for the first phase the flag after them.
    std::array<float, 4> asym{};
    const RecordRead r = NextRealRecord("ASYM", asym);
    if (r == RecordRead::Unreadable) return false;
    if (r == RecordRead::Missing)
        asym = {defaults.orientationParameter1, defaults.asymmetryCorrection, defaults.orientationParameter2, 0};
    phase.orientationParameter1 = asym[0];
    phase.asymmetryCorrection = asym[1];
    phase.orientationParameter2 = asym[2];
    phase.orientationKind = static_cast<int>(std::lround(asym[3]));
    if (first) projectModel().orientationKindFlag = phase.orientationKind;

    const RecordRead cell = ReadCellRecord(phase.cell);   // a missing or zero angle is 90 degrees
    if (cell == RecordRead::Unreadable) return false;
    if (cell == RecordRead::Missing) phase.cell = defaults.cell;
    std::array<float, 6> hwth{};
    std::array<float, 2> stsz{};
    if (!readOrDefault("PKSH", phase.peakShapes, defaults.peakShapes) ||
        !readOrDefault("HWTH", hwth, MissingHalfWidths(jobControls().profileCode)) || !readOrDefault("STSZ", stsz, {}))
        return false;
    std::copy(hwth.begin(), hwth.end(), phase.halfWidths.begin());
    phase.halfWidths[6] = stsz[0];
    phase.halfWidths[7] = stsz[1];
    return true;
}

// The phase keys by the batch that writes them; PHMW goes with either.
constexpr std::array<std::string_view, 9> PHASE_KEYWORD_KEYS = {"PHTI", "PHNA", "SPGR", "CSCA", "CCEL",
                                                                "CASY", "CHWT", "CSTS", "CPKS"};
constexpr std::array<std::string_view, 6> PHASE_VALUE_KEYS = {"SCAL", "CELL", "ASYM", "HWTH", "STSZ", "PKSH"};

// The records of the phase keys left after the passes over `counted`
// phases, as the working copy holds them, into the model, with a log line.
void keepUncountedPhaseLines(int counted) {
    std::vector<std::string>& kept = projectModel().uncountedPhaseLines;
    kept.clear();
    std::string line;
    for (std::string_view key : PHASE_KEYWORD_KEYS)
        while (FindRecordLine(key, line) == 1) kept.push_back(line);
    for (std::string_view key : PHASE_VALUE_KEYS)
        while (FindRecordLine(key, line) == 1) kept.push_back(line);
    while (FindRecordLine("PHMW", line) == 1) kept.push_back(line);
    if (kept.empty()) return;
    WriteLogLine(std::to_string(kept.size()) + (kept.size() == 1 ? " record" : " records") +
                 " of phases beyond the " + std::to_string(counted) + " that JOBT counts " +
                 (kept.size() == 1 ? "is" : "are") + " kept, not shown");
}

// XYZ data as every reader takes them (ParseAtomRecord): the label, the
// type, five values and the four flags.
bool readAtomPosition(const std::string& data, ModelAtom& atom) {
    AtomRecord record;
    if (!ParseAtomRecord(data, record)) return false;
    atom.atomLabel = Trimmed(record.label);
    atom.atomType = record.type;
    atom.atomValues = {record.x, record.y, record.z, record.occupancy, record.b, 0, 0, 0, 0, 0, 0};
    atom.atomFlags = record.flags;
    return true;
}

// The BETA, CXYZ and CBET records that follow an atom's XYZ record; missing
// ones give zeros.
bool readAtomTail(ModelAtom& atom) {
    std::array<float, 6> betas{};
    std::array<float, 5> cxyz{};
    std::array<float, 6> cbet{};
    if (!readOrDefault("BETA", betas, {}) || !readOrDefault("CXYZ", cxyz, {}) || !readOrDefault("CBET", cbet, {}))
        return false;
    std::copy(betas.begin(), betas.end(), atom.atomValues.begin() + ATOM_ANISO_FIRST);
    std::copy(cxyz.begin(), cxyz.end(), atom.atomCodewords.begin());
    std::copy(cbet.begin(), cbet.end(), atom.atomCodewords.begin() + ATOM_ANISO_FIRST);
    return true;
}

// Gives the `read` atoms in the sequence to the phases by their counts;
// atoms beyond the counts are kept, not shown. False, after the box naming
// the counts, when a count is negative or the phases count more atoms than
// there are: giving them out by the counts would pass atoms to another phase
// for good, or lower a count.
bool assignAtomsToPhases(int read) {
    ProjectModel& model = projectModel();
    long long counted = 0;
    std::string sum;
    for (int p = 1; p <= phaseLimit(); ++p) {
        const int count = model.phases[p - 1].phaseAtomCount;
        if (count < 0) {
            ShowMessage("Error", "The PHNA record of phase " + std::to_string(p) + " counts " + std::to_string(count) +
                                     " atoms: nothing is written, mend the count with Edit all");
            return false;
        }
        counted += count;
        sum += (sum.empty() ? "" : " + ") + std::to_string(count);
    }
    if (counted > read) {
        ShowMessage("Error", std::string(phaseLimit() == 1 ? "The PHNA record counts " : "The PHNA records count ") +
                                 std::to_string(counted) + (counted == 1 ? " atom" : " atoms") +
                                 (phaseLimit() > 1 ? " (" + sum + ")" : "") + " but the working copy holds " +
                                 std::to_string(read) + (read == 1 ? " atom record" : " atom records") +
                                 " (XYZ): nothing is written, mend the counts or the records with Edit all");
        return false;
    }
    const int next = int(counted);
    model.totalAtomCount = next;
    model.uncountedAtoms.assign(model.atoms.begin() + next, model.atoms.begin() + read);
    for (int i = next; i < read; ++i) model.atoms[size_t(i)] = ModelAtom{};
    if (!model.uncountedAtoms.empty())
        WriteLogLine(fixed::formatLine("(I4,' atom records beyond the phase atom counts are kept, not shown')",
                                       int(model.uncountedAtoms.size())));
    return true;
}

// The BETA, CXYZ and CBET lines that no XYZ record took, as the working copy
// holds them (the key in upper case), into the model, with a log line.
void keepUnmatchedAtomLines() {
    ProjectModel& model = projectModel();
    model.unmatchedValueLines.clear();
    model.unmatchedCodewordLines.clear();
    std::map<std::string, int> counts;
    for (const std::string& stored : recordStore().lines) {
        std::string line = Trimmed(stored);
        UpperCaseKey(line);
        const std::string key = fitted(line, 4);
        if (key.compare(0, 3, "END") == 0) break;
        if (key != "BETA" && key != "CXYZ" && key != "CBET") continue;
        (key == "BETA" ? model.unmatchedValueLines : model.unmatchedCodewordLines).push_back(line);
        ++counts[key];
    }
    if (counts.empty()) return;
    std::string held;
    for (const auto& [key, n] : counts)
        held += (held.empty() ? "" : ", ") + std::to_string(n) + " " + key;
    WriteLogLine(held + " records beyond the atom records (XYZ) are kept, not shown");
}

// The CRES and LRES lines left after the pairs, as the working copy holds
// them, into the model, with a log line.
void keepUnpairedRestraintLines() {
    std::vector<std::string>& kept = projectModel().unpairedRestraintLines;
    std::string line;
    int cres = 0, lres = 0;
    for (; FindRecordLine("CRES", line) == 1; ++cres) kept.push_back(line);
    for (; FindRecordLine("LRES", line) == 1; ++lres) kept.push_back(line);
    if (cres + lres == 0) return;
    std::string held;
    if (cres > 0) held = std::to_string(cres) + " CRES";
    if (lres > 0) held += (held.empty() ? "" : ", ") + std::to_string(lres) + " LRES";
    WriteLogLine(held + (cres + lres == 1 ? " record" : " records") + " without a pair (CRES, then LRES) " +
                 (cres + lres == 1 ? "is" : "are") + " kept, not shown");
}

bool readRestraintRecords() {
    ProjectModel& model = projectModel();
    std::array<float, 1> wres{};
    if (!readOrDefault("WRES", wres, {0})) return false;
    model.restraintWeightOverall = wres[0];
    model.restraintCount = MAX_RESTRAINTS;
    model.unpairedRestraintLines.clear();
    int weightFirst = 0;
    for (int r = 0; r < MAX_RESTRAINTS && model.restraintCount == MAX_RESTRAINTS; ++r) {
        if (CountRecords("CRES") == 0 || CountRecords("LRES") == 0) {   // no pair left
            model.restraintCount = r;
            break;
        }
        ModelRestraint& line = model.restraints[r];
        RestraintRecord record;
        const RecordRead cres =
            ReadRecordWith("CRES", [&](const std::string& data) { return ParseRestraintRecord(data, record); });
        if (cres == RecordRead::Unreadable) return false;
        if (cres == RecordRead::Missing) {
            model.restraintCount = r;
            break;
        }
        weightFirst += record.weightFirst ? 1 : 0;
        line.restraintLabels[0] = Trimmed(record.label);
        line.restraintCodes[0] = 0;
        line.restraintDistances = record.distance;
        line.restraintWeights = record.weight;
        std::array<std::string, 6> labels;
        std::array<int, 6> codes{};
        const RecordRead lres = ReadRecordWith("LRES", [&](const std::string& data) {
            return fixed::read(data, LRES_READ_LAYOUT, labels[0], codes[0], labels[1], codes[1], labels[2], codes[2],
                               labels[3], codes[3], labels[4], codes[4], labels[5], codes[5]) == fixed::READ_OK;
        });
        if (lres == RecordRead::Unreadable) return false;
        if (lres == RecordRead::Missing) {
            model.restraintCount = r;
            break;
        }
        for (int k = 0; k < 6; ++k) {
            line.restraintLabels[k + 1] = Trimmed(labels[k]);
            line.restraintCodes[k + 1] = codes[k];
        }
    }
    model.restraintCountRead = model.restraintCount;
    if (model.restraintCount < MAX_RESTRAINTS) keepUnpairedRestraintLines();
    if (weightFirst > 0)
        WriteLogLine(std::to_string(weightFirst) +
                     (weightFirst == 1 ? " restraint record (CRES) holds" : " restraint records (CRES) hold") +
                     " the weight before the distance, as earlier versions wrote them: read in that order");
    return true;
}

// After the restraints were read: false, after the box "Error" / "More than
// 500 restraints in the project file", when a CRES record follows the 500
// the model holds, since writing the model back would drop it.
bool checkRestraintCount() {
    std::string data;
    if (projectModel().restraintCount < MAX_RESTRAINTS || !NextRecord("CRES", data)) return true;
    ShowMessage("Error", "More than " + std::to_string(MAX_RESTRAINTS) + " restraints in the project file");
    return false;
}

// The batch as the store takes it: at most MAX_BATCH_LINES lines.
std::vector<std::string> batchLines(std::vector<std::string> lines) {
    if (lines.size() > size_t(MAX_BATCH_LINES)) lines.resize(MAX_BATCH_LINES);
    return lines;
}

void addWeightsLine(RecordLines& lines, const ModelPhase& ph) {
    lines.Add(phase_layouts::PHMW, ph.phaseMult, ph.formulaWeight, ph.absorptionCoefficient, ph.electronCount);
}

// The atoms of phase p as index range [first, last).
std::pair<int, int> atomRange(int p) {
    const int first = std::min(FirstAtomOfPhase(p), MAX_ATOMS);
    const int last = std::clamp(first + projectModel().phases[p - 1].phaseAtomCount, first, MAX_ATOMS);
    return {first, last};
}

// A blank text would leave its record out (the store skips records whose
// columns 11-20 are blank), so later records of the key would pair with the
// wrong phase or restraint: the reader's default is written instead.
void fillBlank(std::string& text, std::string_view replacement, std::string_view what) {
    if (!Trimmed(text).empty()) return;
    text = replacement;
    WriteLogLine(std::string(what) + " is blank and is written as \"" + std::string(replacement) + "\"");
}

std::string phaseLabel(int p) { return "Phase " + std::to_string(p) + ": the "; }

RecordLines restraintBatch(HeldRecords& held) {
    ProjectModel& model = projectModel();
    RecordLines lines(&held);
    lines.AddKeepingDigits(WRES_LAYOUT, model.restraintWeightOverall);
    for (int r = 0; r < std::clamp(model.restraintCount, 0, MAX_RESTRAINTS); ++r) {
        ModelRestraint& line = model.restraints[r];
        fillBlank(line.restraintLabels[0], "X", "Restraint " + std::to_string(r + 1) + ": the central atom label");
        const std::string label = fitted(line.restraintLabels[0], LABEL_LENGTH);
        lines.AddValues(CRES_LAYOUT, {std::string_view(label), double(line.restraintDistances), double(line.restraintWeights)},
                        {fixed::Decimals::LeadingBlank, fixed::Decimals::LeadingBlank, fixed::Decimals::KeepDigits});
        std::vector<fixed::Value> values;
        std::array<std::string, 6> labels;
        for (int k = 0; k < 6; ++k) labels[k] = fitted(line.restraintLabels[k + 1], LABEL_LENGTH);
        for (int k = 0; k < 6; ++k) {
            values.emplace_back(std::string_view(labels[k]));
            values.emplace_back(static_cast<long long>(line.restraintCodes[k + 1]));
        }
        lines.AddLine(fixed::detail::Join(fixed::FormatValues(LRES_LAYOUT, values), false));
    }
    for (const std::string& kept : model.unpairedRestraintLines) lines.AddLine(kept);
    return lines;
}

// The records of phase p in held, which a batch that leaves the phase out
// passes over so that the later phases meet their own: its records of the
// phase keys (PHMW only with weights), and of the atom keys once per atom.
void passHeldRecords(HeldRecords* held, int p, std::initializer_list<std::string_view> keys,
                     std::initializer_list<std::string_view> atomKeys, bool weights) {
    if (!held) return;
    for (std::string_view key : keys)
        if (key != "PHMW" || weights) held->Next(key);
    auto [first, last] = atomRange(p);
    for (int i = first; i < last; ++i)
        for (std::string_view key : atomKeys) held->Next(key);
}

// The uncounted phase lines of keys (and of PHMW with weights).
template <size_t N>
void appendUncountedPhaseLines(RecordLines& lines, const std::array<std::string_view, N>& keys, bool weights) {
    for (const std::string& line : projectModel().uncountedPhaseLines) {
        const std::string_view key = std::string_view(line).substr(0, 4);
        if ((weights && key == "PHMW") || std::find(keys.begin(), keys.end(), key) != keys.end()) lines.AddLine(line);
    }
}

void appendCodewordLines(RecordLines& lines, const ModelAtom& a) {
    const std::string label = fitted(a.atomLabel, LABEL_LENGTH);
    lines.Add(phase_layouts::CXYZ, label, std::span(a.atomCodewords).first(5));
    lines.Add(phase_layouts::CBET, label, std::span(a.atomCodewords).last(6));
}

void appendPositionLines(RecordLines& lines, ModelAtom& a) {
    if (Trimmed(a.atomLabel).empty()) a.atomLabel = 'X';
    const std::string label = fitted(a.atomLabel, LABEL_LENGTH);
    lines.Add(phase_layouts::XYZ, label, a.atomType, std::span(a.atomValues).first(5), a.atomFlags);
    lines.AddKeepingDigits(phase_layouts::BETA, label, std::span(a.atomValues).last(6));
}

// The restraint records: batch (WRES, the pairs, the unpaired lines) when
// the model holds restraints; when the restraints read were all taken out,
// WRES, CRES and LRES go and the unpaired lines are appended; with none read
// and none made, the records stand as they are (a WRES, a CRES without its
// LRES). False when the store refused a write.
bool writeRestraints(RecordWrites& writes, const RecordLines& batch) {
    const ProjectModel& model = projectModel();
    if (model.restraintCount > 0) return writes.Batch(batchLines(batch.Lines()));
    if (model.restraintCountRead <= 0) return true;
    return writes.Delete("WRES") && writes.Delete("LRES") && writes.Delete("CRES") &&
           writes.Batch(model.unpairedRestraintLines);
}

}  // namespace

std::string HandedOutSpaceGroupData(std::string_view data) {
    return Trimmed(HandedOutRecord(RecordLine("SPGR", data)));
}

crystal::SymbolRecord ReadSpaceGroupData(std::string_view data) {
    return crystal::ReadSymbolRecord(HandedOutSpaceGroupData(data));
}

void SetSpaceGroupRecord(ModelPhase& phase, std::string_view data) {
    const crystal::SymbolRecord r = ReadSpaceGroupData(data);
    // The symbol's columns as the lookup hands them out (a tab read as a
    // blank); the rest as it stands.
    std::string symbol = HandedOutSpaceGroupData(data);
    symbol.resize(SPACE_GROUP_LENGTH, ' ');
    symbol = r.status == crystal::SymbolRecordStatus::Read ? symbol.substr(0, r.typed.size()) : Trimmed(symbol);
    phase.spaceGroup = symbol;
    phase.spaceGroupNote = symbol.size() < data.size() ? Trimmed(data.substr(symbol.size())) : std::string();
}

bool NextSpaceGroupRecord(ModelPhase& phase) {
    std::string line;
    if (FindRecordLine("SPGR", line) != 1) return false;
    SetSpaceGroupRecord(phase, line.size() > 10 ? std::string_view(line).substr(10) : std::string_view());
    return true;
}

std::string SpaceGroupRecordData(const ModelPhase& phase) { return phase.spaceGroup + phase.spaceGroupNote; }

std::array<float, PHNA_VECTOR_VALUES> PhnaVectorValues(const ModelPhase& phase) {
    std::array<float, PHNA_VECTOR_VALUES> given{};
    const auto& v = phase.orientationVectors;
    std::copy(v.begin(), v.begin() + 3, given.begin());
    std::copy(phase.voigtVector.begin(), phase.voigtVector.end(), given.begin() + 3);
    std::copy(v.begin() + 3, v.end(), given.begin() + 6);
    return phase.vectorsRead ? RecordedPhaseVectors(given, *phase.vectorsRead) : given;
}

ProjectModel& projectModel() {
    static ProjectModel model;
    return model;
}

int FirstAtomOfPhase(int p) {
    int first = 0;
    for (int q = 1; q < std::min(p, MAX_PHASES + 1); ++q) first += std::max(projectModel().phases[q - 1].phaseAtomCount, 0);
    return first;
}

bool CheckPhaseCount() {
    if (jobControls().phaseCount <= MAX_PHASES) return true;
    ShowMessage("Error", "More than 10 phases in the project file");
    return false;
}

bool ReadPhasePasses(int count) {
    ProjectModel& model = projectModel();
    const int n = std::clamp(count, 0, MAX_PHASES);
    for (int p = 0; p < n; ++p)
        if (!readFirstPass(model.phases[p])) return false;
    for (int p = 0; p < n; ++p)
        if (!readSecondPass(model.phases[p])) return false;
    for (int p = 0; p < n; ++p)
        if (!readThirdPass(model.phases[p], p == 0)) return false;
    keepUncountedPhaseLines(n);
    return true;
}

std::vector<std::string> UncountedPhaseLines(std::initializer_list<std::string_view> keys) {
    std::vector<std::string> lines;
    for (const std::string& line : projectModel().uncountedPhaseLines)
        if (std::find(keys.begin(), keys.end(), std::string_view(line).substr(0, 4)) != keys.end())
            lines.push_back(line);
    return lines;
}

bool ReadAtomRecords(AtomLayout layout) {
    ProjectModel& model = projectModel();
    std::string data;
    int read = 0;
    for (; read < MAX_ATOMS; ++read) {
        ModelAtom& atom = model.atoms[size_t(read)];
        atom = ModelAtom{};
        const RecordRead r =
            ReadRecordWith("XYZ", [&](const std::string& data) { return readAtomPosition(data, atom); });
        if (r == RecordRead::Unreadable) return false;
        // Without any XYZ record the phase editor shows one default atom.
        if (r == RecordRead::Missing && (read > 0 || layout == AtomLayout::PhaseCommands)) break;
        if (!readAtomTail(atom)) return false;
    }
    if (!assignAtomsToPhases(read)) return false;
    keepUnmatchedAtomLines();
    return true;
}

bool ReadRestraintRecords() { return readRestraintRecords(); }

RecordLines PhaseKeywordBatch(int skipPhase, WeightsPlace weights, HeldRecords* held) {
    namespace layout = phase_layouts;
    ProjectModel& model = projectModel();
    RecordLines lines(held);
    for (int p = 1; p <= phaseLimit(); ++p) {
        if (p == skipPhase) {
            passHeldRecords(held, p, {"PHTI", "PHNA", "PHMW", "SPGR", "CSCA", "CCEL", "CASY", "CHWT", "CSTS", "CPKS"},
                            {"CXYZ", "CBET"}, weights == WeightsPlace::WithKeywords);
            continue;
        }
        ModelPhase& ph = model.phases[p - 1];
        const auto v = PhnaVectorValues(ph);
        const auto& c = ph.halfWidthCodewords;
        fillBlank(ph.phaseTitle, ModelPhase{}.phaseTitle, phaseLabel(p) + "title");
        fillBlank(ph.spaceGroup, ModelPhase{}.spaceGroup, phaseLabel(p) + "space-group symbol");
        lines.AddLine(RecordLine("PHTI", Trimmed(ph.phaseTitle)));
        lines.Add(layout::PHNA, ph.phaseAtomCount, v);
        if (weights == WeightsPlace::WithKeywords) addWeightsLine(lines, ph);
        lines.AddLine(RecordLine("SPGR", Trimmed(SpaceGroupRecordData(ph))));
        lines.Add(layout::CSCA, ph.scaleCodeword, ph.overallBCodeword);
        lines.Add(layout::CCEL, ph.cellCodewords);
        lines.Add(layout::CASY, ph.orientationParameter1Codeword, ph.asymmetryCodeword,
                  ph.orientationParameter2Codeword);
        lines.Add(layout::CHWT, std::span(c).first(6));
        lines.Add(layout::CSTS, c[6], c[7]);
        lines.Add(layout::CPKS, ph.peakShapeCodewords);
        auto [first, last] = atomRange(p);
        for (int i = first; i < last; ++i) appendCodewordLines(lines, model.atoms[i]);
    }
    for (const ModelAtom& a : model.uncountedAtoms) appendCodewordLines(lines, a);
    for (const std::string& line : model.unmatchedCodewordLines) lines.AddLine(line);
    appendUncountedPhaseLines(lines, PHASE_KEYWORD_KEYS, weights == WeightsPlace::WithKeywords);
    return lines;
}

RecordLines PhaseValueBatch(int skipPhase, WeightsPlace weights, HeldRecords* held) {
    namespace layout = phase_layouts;
    ProjectModel& model = projectModel();
    RecordLines lines(held);
    bool firstWritten = true;
    for (int p = 1; p <= phaseLimit(); ++p) {
        if (p == skipPhase) {
            passHeldRecords(held, p, {"SCAL", "CELL", "PHMW", "ASYM", "HWTH", "STSZ", "PKSH"}, {"XYZ", "BETA"},
                            weights == WeightsPlace::WithValues);
            continue;
        }
        const ModelPhase& ph = model.phases[p - 1];
        lines.Add(layout::SCAL, ph.scaleFactor, ph.overallB);
        lines.Add(layout::CELL, ph.cell);
        if (weights == WeightsPlace::WithValues) addWeightsLine(lines, ph);
        if (firstWritten || ph.orientationKind != 0)
            lines.Add(layout::ASYM_FLAG, ph.orientationParameter1, ph.asymmetryCorrection, ph.orientationParameter2,
                      firstWritten ? model.orientationKindFlag : ph.orientationKind);
        else
            lines.Add(layout::ASYM, ph.orientationParameter1, ph.asymmetryCorrection, ph.orientationParameter2);
        firstWritten = false;
        lines.AddKeepingDigits(layout::HWTH, std::span(ph.halfWidths).first(6));
        lines.AddKeepingDigits(layout::STSZ, ph.halfWidths[6], ph.halfWidths[7]);
        lines.Add(layout::PKSH, ph.peakShapes);
        auto [first, last] = atomRange(p);
        for (int i = first; i < last; ++i) appendPositionLines(lines, model.atoms[i]);
    }
    for (ModelAtom& a : model.uncountedAtoms) appendPositionLines(lines, a);
    for (const std::string& line : model.unmatchedValueLines) lines.AddLine(line);
    appendUncountedPhaseLines(lines, PHASE_VALUE_KEYS, weights == WeightsPlace::WithValues);
    return lines;
}

bool ReadProjectModel() {
    projectModel() = ProjectModel{};
    std::string data;
    projectFiles().rawDataPresent = NextRecord("PWDT", data) ? 1 : 0;
    return ReadJobRecord(JOBT_DEFAULTS) && CheckPhaseCount() && ReadPhasePasses(phaseLimit()) &&
           ReadAtomRecords(AtomLayout::Editor) && readRestraintRecords() && checkRestraintCount();
}

bool WriteProjectModel() {
    const std::string path = Trimmed(projectFiles().workingCopyFile);
    HeldRecords held(path);
    const RecordLines keywords = PhaseKeywordBatch(0, WeightsPlace::WithValues, &held);
    const RecordLines values = PhaseValueBatch(0, WeightsPlace::WithValues, &held);
    const RecordLines restraints = projectModel().restraintCount > 0 ? restraintBatch(held) : RecordLines();
    for (const RecordLines* batch : {&keywords, &values, &restraints}) {
        if (batch->ReadsBack()) continue;
        ShowMessage("Error", batch->Refusal() + "; nothing is written");
        return false;
    }
    RecordWrites writes(path);
    std::vector<std::string> first = {JobRecordLine(jobControls())};
    first.insert(first.end(), keywords.Lines().begin(), keywords.Lines().end());
    if (!writes.Batch(batchLines(first)) || !writes.Batch(batchLines(values.Lines())))
        return false;
    if (!writeRestraints(writes, restraints)) return false;
    for (const RecordLines* batch : {&keywords, &values, &restraints}) batch->LogNotes();
    return !projectModel().atomSequenceChanged || RemoveRunResultRecords(writes);
}

}  // namespace korvane
