// The project model's one instance and the reading and writing of the phase,
// atom and restraint records. Records of one key per phase are matched to the
// phases by position, per-atom records to the atom sequence.
#include "editors/project_model.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "editors/record_values.hpp"

namespace korvane {
namespace {

constexpr int MAX_BATCH_LINES = 5000;

constexpr const char* PHNA_LAYOUT = "('PHNA      ',I5,9F5.1)";
constexpr const char* PHMW_LAYOUT = "('PHMW      ',I5,3F10.2)";
constexpr const char* SCAL_LAYOUT = "('SCAL      ',E12.4,F10.3)";
constexpr const char* CSCA_LAYOUT = "('CSCA      ',2F10.3)";
constexpr const char* CELL_LAYOUT = "('CELL      ',6F10.5)";
constexpr const char* CCEL_LAYOUT = "('CCEL      ',6F10.3)";
constexpr const char* ASYM_LAYOUT = "('ASYM      ',3F10.5)";
constexpr const char* ASYM_FLAG_LAYOUT = "('ASYM      ',3F10.5,I5)";
constexpr const char* CASY_LAYOUT = "('CASY      ',3F10.3)";
constexpr const char* HWTH_LAYOUT = "('HWTH      ',6F10.5)";
constexpr const char* CHWT_LAYOUT = "('CHWT      ',6F10.3)";
constexpr const char* STSZ_LAYOUT = "('STSZ      ',2F10.5)";
constexpr const char* CSTS_LAYOUT = "('CSTS      ',2F10.3)";
constexpr const char* PKSH_LAYOUT = "('PKSH      ',6F10.5)";
constexpr const char* CPKS_LAYOUT = "('CPKS      ',6F10.3)";
constexpr const char* XYZ_LAYOUT = "('XYZ       ',A4,3X,I3,5F9.5,4I3)";
constexpr const char* BETA_LAYOUT = "('BETA      ',A4,6X,6F9.5)";
constexpr const char* CXYZ_LAYOUT = "('CXYZ ',A4,1X,5F10.3)";
constexpr const char* CBET_LAYOUT = "('CBET ',A4,1X,6F10.3)";
constexpr const char* WRES_LAYOUT = "('WRES      ',F10.2)";
constexpr const char* CRES_LAYOUT = "('CRES      ',A4,6X,F10.0,F10.3)";
constexpr const char* LRES_LAYOUT = "('LRES      ',6(A4,I6,1X))";
constexpr const char* LRES_READ_LAYOUT = "(6(A4,I6,1X))";

// JOBT items when the record is missing.
constexpr std::array<int, JOBT_ITEMS> JOBT_DEFAULTS = {0, 1, 1, -1, 0, 1, 0, 1};

std::string fitted(std::string_view text, size_t length) {
    std::string field(text.substr(0, std::min(text.size(), length)));
    field.resize(length, ' ');
    return field;
}

template <size_t N>
void readOrDefault(std::string_view key, std::array<float, N>& values,
                   const std::array<float, N>& defaults) {
    std::string data;
    std::array<float, N> read{};
    values = NextRecord(key, data) && ReadRealValues(data, read) ? read : defaults;
}

void readJobControls() { ReadJobRecord(JOBT_DEFAULTS); }

int phaseLimit() { return std::clamp(jobControls().phaseCount, 0, MAX_PHASES); }

void fixZeroVector(std::span<float> v, std::array<float, 3> replacement) {
    if (v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f) std::copy(replacement.begin(), replacement.end(), v.begin());
}

void readFirstPass(ModelPhase& phase) {
    const ModelPhase defaults;
    std::string data;
    phase.phaseTitle = NextRecord("PHTI", data) ? Trimmed(data.substr(0, PHASE_TITLE_LENGTH)) : defaults.phaseTitle;

    std::array<float, 10> phna{};   // the count is read as a real and rounded
    if (NextRecord("PHNA", data) && ReadRealValues(data, phna)) {
        phase.phaseAtomCount = static_cast<int>(std::lround(phna[0]));
        std::copy(phna.begin() + 1, phna.begin() + 4, phase.orientationVectors.begin());
        std::copy(phna.begin() + 4, phna.begin() + 7, phase.voigtVector.begin());
        std::copy(phna.begin() + 7, phna.end(), phase.orientationVectors.begin() + 3);
        fixZeroVector(std::span(phase.orientationVectors).first(3), {0, 0, 1});
        fixZeroVector(std::span(phase.orientationVectors).last(3), {0, 1, 0});
        fixZeroVector(phase.voigtVector, {0, 0, 1});
    } else {
        phase.phaseAtomCount = defaults.phaseAtomCount;
        phase.orientationVectors = defaults.orientationVectors;
        phase.voigtVector = defaults.voigtVector;
    }

    std::array<float, 4> phmw{};
    if (NextRecord("PHMW", data) && ReadRealValues(data, phmw)) {
        phase.phaseMult = static_cast<int>(std::lround(phmw[0]));
        phase.formulaWeight = phmw[1];
        phase.absorptionCoefficient = phmw[2];
        phase.electronCount = phmw[3];
    } else {
        phase.phaseMult = 0;
        phase.formulaWeight = phase.absorptionCoefficient = phase.electronCount = 0.0f;
    }

    phase.spaceGroup = NextRecord("SPGR", data) ? Trimmed(data.substr(0, SPACE_GROUP_LENGTH)) : defaults.spaceGroup;
}

void readSecondPass(ModelPhase& phase) {
    std::array<float, 2> csca{};
    readOrDefault("CSCA", csca, {0, 0});
    phase.scaleCodeword = csca[0];
    phase.overallBCodeword = csca[1];
    std::array<float, 3> casy{};
    readOrDefault("CASY", casy, {0, 0, 0});
    phase.orientationParameter1Codeword = casy[0];
    phase.asymmetryCodeword = casy[1];
    phase.orientationParameter2Codeword = casy[2];
    readOrDefault("CCEL", phase.cellCodewords, {});
    readOrDefault("CPKS", phase.peakShapeCodewords, {});
    std::array<float, 6> chwt{};
    readOrDefault("CHWT", chwt, {});
    std::copy(chwt.begin(), chwt.end(), phase.halfWidthCodewords.begin());
    std::array<float, 2> csts{};
    readOrDefault("CSTS", csts, {0, 0});
    phase.halfWidthCodewords[6] = csts[0];
    phase.halfWidthCodewords[7] = csts[1];
}

void readThirdPass(ModelPhase& phase, bool first) {
    const ModelPhase defaults;
    std::array<float, 2> scal{};
    readOrDefault("SCAL", scal, {defaults.scaleFactor, defaults.overallB});
    phase.scaleFactor = scal[0];
    phase.overallB = scal[1];

    std::string data;
    std::array<float, 3> asym{defaults.orientationParameter1, defaults.asymmetryCorrection,
                              defaults.orientationParameter2};
    const bool asymFound = NextRecord("ASYM", data);
    if (!asymFound || !ReadRealValues(data, asym))
        asym = {defaults.orientationParameter1, defaults.asymmetryCorrection, defaults.orientationParameter2};
    phase.orientationParameter1 = asym[0];
    phase.asymmetryCorrection = asym[1];
    phase.orientationParameter2 = asym[2];
    if (first) {
        std::array<float, 4> withFlag{};
        projectModel().orientationKindFlag =
            asymFound && ReadRealValues(data, withFlag) ? static_cast<int>(std::lround(withFlag[3])) : 0;
    }

    readOrDefault("CELL", phase.cell, defaults.cell);
    readOrDefault("PKSH", phase.peakShapes, defaults.peakShapes);
    std::array<float, 6> hwth{};
    readOrDefault("HWTH", hwth, {0, 0, 0.02f, 0, 0, 0});
    std::copy(hwth.begin(), hwth.end(), phase.halfWidths.begin());
    std::array<float, 2> stsz{};
    readOrDefault("STSZ", stsz, {0, 0});
    phase.halfWidths[6] = stsz[0];
    phase.halfWidths[7] = stsz[1];
}

// XYZ data: the label field of 10 columns, then type, five values and four flags.
void readAtomPosition(const std::string& data, ModelAtom& atom) {
    atom.atomLabel = Trimmed(data.substr(0, LABEL_LENGTH));
    std::array<float, 10> values{};
    std::string rest = data.size() > 10 ? data.substr(10) : std::string();
    ReadRealValues(rest, values);   // an unreadable record keeps what was read
    atom.atomType = std::clamp(static_cast<int>(std::lround(values[0])), 1, MAX_ATOM_TYPE);
    std::copy(values.begin() + 1, values.begin() + 6, atom.atomValues.begin());
    for (int k = 0; k < 4; ++k) atom.atomFlags[k] = static_cast<int>(std::lround(values[6 + k]));
}

void readAtoms() {
    ProjectModel& model = projectModel();
    std::string data;
    model.totalAtomCount = MAX_ATOMS;
    for (int i = 0; i < MAX_ATOMS; ++i) {
        ModelAtom& atom = model.atoms[i];
        if (NextRecord("XYZ", data)) {
            readAtomPosition(data, atom);
        } else if (i == 0) {
            const ModelAtom defaults;
            atom.atomLabel = defaults.atomLabel;
            atom.atomType = defaults.atomType;
            std::copy(defaults.atomValues.begin(), defaults.atomValues.begin() + 5, atom.atomValues.begin());
            atom.atomFlags = defaults.atomFlags;
        } else {
            model.totalAtomCount = i;
            return;
        }
        ReadAtomTailRecords(atom);
    }
}

void readRestraintRecords() {
    ProjectModel& model = projectModel();
    std::string data;
    std::array<float, 1> wres{};
    readOrDefault("WRES", wres, {0});
    model.restraintWeightOverall = wres[0];
    model.restraintCount = MAX_RESTRAINTS;
    for (int r = 0; r < MAX_RESTRAINTS; ++r) {
        ModelRestraint& line = model.restraints[r];
        if (!NextRecord("CRES", data)) {
            model.restraintCount = r;
            return;
        }
        line.restraintLabels[0] = Trimmed(data.substr(0, LABEL_LENGTH));
        line.restraintCodes[0] = 0;
        std::array<float, 2> values{};
        ReadRealValues(data.substr(10), values);
        line.restraintWeights = values[0];
        line.restraintDistances = values[1];
        if (!NextRecord("LRES", data)) {
            model.restraintCount = r;
            return;
        }
        std::array<std::string, 6> labels;
        std::array<int, 6> codes{};
        fixed::read(data, LRES_READ_LAYOUT, labels[0], codes[0], labels[1], codes[1], labels[2], codes[2],
                    labels[3], codes[3], labels[4], codes[4], labels[5], codes[5]);
        for (int k = 0; k < 6; ++k) {
            line.restraintLabels[k + 1] = Trimmed(labels[k]);
            line.restraintCodes[k + 1] = codes[k];
        }
    }
}

std::string weightsLine(const ModelPhase& ph) {
    return fixed::formatLine(PHMW_LAYOUT, ph.phaseMult, ph.formulaWeight, ph.absorptionCoefficient, ph.electronCount);
}

// The atoms of phase p as index range [first, last).
std::pair<int, int> atomRange(int p) {
    const int first = std::min(FirstAtomOfPhase(p), MAX_ATOMS);
    const int last = std::clamp(first + projectModel().phases[p - 1].phaseAtomCount, first, MAX_ATOMS);
    return {first, last};
}

std::vector<std::string> restraintBatch() {
    const ProjectModel& model = projectModel();
    std::vector<std::string> lines;
    lines.push_back(fixed::formatLine(WRES_LAYOUT, model.restraintWeightOverall));
    for (int r = 0; r < std::clamp(model.restraintCount, 0, MAX_RESTRAINTS); ++r) {
        const ModelRestraint& line = model.restraints[r];
        lines.push_back(fixed::formatLine(CRES_LAYOUT, fitted(line.restraintLabels[0], LABEL_LENGTH),
                                          line.restraintWeights, line.restraintDistances));
        std::vector<fixed::Value> values;
        std::array<std::string, 6> labels;
        for (int k = 0; k < 6; ++k) labels[k] = fitted(line.restraintLabels[k + 1], LABEL_LENGTH);
        for (int k = 0; k < 6; ++k) {
            values.emplace_back(std::string_view(labels[k]));
            values.emplace_back(static_cast<long long>(line.restraintCodes[k + 1]));
        }
        lines.push_back(fixed::detail::Join(fixed::FormatValues(LRES_LAYOUT, values), false));
    }
    return lines;
}

// The batch as the store takes it: at most MAX_BATCH_LINES lines.
void writeBatch(const std::string& path, std::vector<std::string> lines) {
    if (lines.size() > size_t(MAX_BATCH_LINES)) lines.resize(MAX_BATCH_LINES);
    WriteRecordBatch(path, lines);
}

}  // namespace

ProjectModel& projectModel() {
    static ProjectModel model;
    return model;
}

int FirstAtomOfPhase(int p) {
    int first = 0;
    for (int q = 1; q < std::min(p, MAX_PHASES + 1); ++q) first += std::max(projectModel().phases[q - 1].phaseAtomCount, 0);
    return first;
}

void ReadPhasePasses(int count) {
    ProjectModel& model = projectModel();
    const int n = std::clamp(count, 0, MAX_PHASES);
    for (int p = 0; p < n; ++p) readFirstPass(model.phases[p]);
    for (int p = 0; p < n; ++p) readSecondPass(model.phases[p]);
    for (int p = 0; p < n; ++p) readThirdPass(model.phases[p], p == 0);
}

bool ReadAtomPositionRecord(const std::string& data, ModelAtom& atom) {
    AtomRecord record;
    ParseAtomRecord(data, record);
    if (record.type < 0) return false;
    atom.atomLabel = Trimmed(record.label);
    atom.atomType = record.type;
    atom.atomValues = {record.x, record.y, record.z, record.occupancy, record.b, 0, 0, 0, 0, 0, 0};
    std::array<float, 10> numbers{};   // type, five values, four flags
    ReadRealValues(data.size() > 10 ? data.substr(10) : "", numbers);
    for (int k = 0; k < 4; ++k) atom.atomFlags[k] = static_cast<int>(std::lround(numbers[6 + k]));
    return true;
}

void ReadAtomTailRecords(ModelAtom& atom) {
    std::string data;
    std::array<float, 6> betas{};
    if (!NextRecord("BETA", data) || !ReadRealValues(data.size() > 10 ? data.substr(10) : "", betas))
        betas = {};
    std::copy(betas.begin(), betas.end(), atom.atomValues.begin() + ATOM_ANISO_FIRST);
    std::array<float, 5> cxyz{};
    readOrDefault("CXYZ", cxyz, {});
    std::copy(cxyz.begin(), cxyz.end(), atom.atomCodewords.begin());
    std::array<float, 6> cbet{};
    readOrDefault("CBET", cbet, {});
    std::copy(cbet.begin(), cbet.end(), atom.atomCodewords.begin() + ATOM_ANISO_FIRST);
}

std::vector<std::string> PhaseKeywordBatch(int skipPhase, WeightsPlace weights) {
    const ProjectModel& model = projectModel();
    std::vector<std::string> lines;
    for (int p = 1; p <= phaseLimit(); ++p) {
        if (p == skipPhase) continue;
        const ModelPhase& ph = model.phases[p - 1];
        const auto& v = ph.orientationVectors;
        const auto& c = ph.halfWidthCodewords;
        lines.push_back(RecordLine("PHTI", Trimmed(ph.phaseTitle)));
        lines.push_back(fixed::formatLine(PHNA_LAYOUT, ph.phaseAtomCount, std::span(v).first(3), ph.voigtVector,
                                          std::span(v).last(3)));
        if (weights == WeightsPlace::WithKeywords) lines.push_back(weightsLine(ph));
        lines.push_back(RecordLine("SPGR", Trimmed(ph.spaceGroup)));
        lines.push_back(fixed::formatLine(CSCA_LAYOUT, ph.scaleCodeword, ph.overallBCodeword));
        lines.push_back(fixed::formatLine(CCEL_LAYOUT, ph.cellCodewords));
        lines.push_back(fixed::formatLine(CASY_LAYOUT, ph.orientationParameter1Codeword, ph.asymmetryCodeword,
                                          ph.orientationParameter2Codeword));
        lines.push_back(fixed::formatLine(CHWT_LAYOUT, std::span(c).first(6)));
        lines.push_back(fixed::formatLine(CSTS_LAYOUT, c[6], c[7]));
        lines.push_back(fixed::formatLine(CPKS_LAYOUT, ph.peakShapeCodewords));
        auto [first, last] = atomRange(p);
        for (int i = first; i < last; ++i) {
            const ModelAtom& a = model.atoms[i];
            const std::string label = fitted(a.atomLabel, LABEL_LENGTH);
            lines.push_back(fixed::formatLine(CXYZ_LAYOUT, label, std::span(a.atomCodewords).first(5)));
            lines.push_back(fixed::formatLine(CBET_LAYOUT, label, std::span(a.atomCodewords).last(6)));
        }
    }
    return lines;
}

std::vector<std::string> PhaseValueBatch(int skipPhase, WeightsPlace weights) {
    ProjectModel& model = projectModel();
    std::vector<std::string> lines;
    bool firstWritten = true;
    for (int p = 1; p <= phaseLimit(); ++p) {
        if (p == skipPhase) continue;
        const ModelPhase& ph = model.phases[p - 1];
        lines.push_back(fixed::formatLine(SCAL_LAYOUT, ph.scaleFactor, ph.overallB));
        lines.push_back(fixed::formatLine(CELL_LAYOUT, ph.cell));
        if (weights == WeightsPlace::WithValues) lines.push_back(weightsLine(ph));
        if (firstWritten)
            lines.push_back(fixed::formatLine(ASYM_FLAG_LAYOUT, ph.orientationParameter1, ph.asymmetryCorrection,
                                              ph.orientationParameter2, model.orientationKindFlag));
        else
            lines.push_back(fixed::formatLine(ASYM_LAYOUT, ph.orientationParameter1, ph.asymmetryCorrection,
                                              ph.orientationParameter2));
        firstWritten = false;
        lines.push_back(fixed::formatLine(HWTH_LAYOUT, std::span(ph.halfWidths).first(6)));
        lines.push_back(fixed::formatLine(STSZ_LAYOUT, ph.halfWidths[6], ph.halfWidths[7]));
        lines.push_back(fixed::formatLine(PKSH_LAYOUT, ph.peakShapes));
        auto [first, last] = atomRange(p);
        for (int i = first; i < last; ++i) {
            ModelAtom& a = model.atoms[i];
            if (Trimmed(a.atomLabel).empty()) a.atomLabel = 'X';
            const std::string label = fitted(a.atomLabel, LABEL_LENGTH);
            lines.push_back(fixed::formatLine(XYZ_LAYOUT, label, a.atomType, std::span(a.atomValues).first(5),
                                              a.atomFlags));
            lines.push_back(fixed::formatLine(BETA_LAYOUT, label, std::span(a.atomValues).last(6)));
        }
    }
    return lines;
}

void ReadProjectModel() {
    std::string data;
    projectFiles().rawDataPresent = NextRecord("PWDT", data) ? 1 : 0;
    readJobControls();
    ReadPhasePasses(phaseLimit());
    readAtoms();
    readRestraintRecords();
}

void WriteProjectModel() {
    const std::string path = Trimmed(projectFiles().workingCopyFile);
    std::vector<std::string> first = {JobRecordLine(jobControls())};
    std::vector<std::string> keywords = PhaseKeywordBatch(0, WeightsPlace::WithValues);
    first.insert(first.end(), keywords.begin(), keywords.end());
    writeBatch(path, first);
    writeBatch(path, PhaseValueBatch(0, WeightsPlace::WithValues));
    if (projectModel().restraintCount <= 0) {
        DeleteRecords(path, "WRES");
        DeleteRecords(path, "LRES");
        DeleteRecords(path, "CRES");
    } else {
        writeBatch(path, restraintBatch());
    }
}

void ReadRestraintRecords() { readRestraintRecords(); }

}  // namespace korvane
