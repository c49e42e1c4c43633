// The phase and atom records as Add phase and Delete phase read and write them.
#include "phases/phase_records.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "app/base/fixed_format.hpp"
#include "app/base/job_controls.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "editors/project_model.hpp"
#include "editors/record_values.hpp"

namespace korvane {
namespace {

constexpr const char* JOBT_LAYOUT = "('JOBT      ',8I5)";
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

constexpr std::array<int, JOBT_ITEMS> JOBT_DEFAULTS = {0, 1, 1, -1, 0, 1, 0, 1};
constexpr int LABEL_FIELD = 10;   // the label field of XYZ and BETA data

std::string label4(const std::string& label) {
    std::string field = label.substr(0, std::min<size_t>(label.size(), LABEL_LENGTH));
    field.resize(LABEL_LENGTH, ' ');
    return field;
}

template <size_t N>
void readValues(std::string_view key, std::array<float, N>& values, const std::array<float, N>& defaults) {
    std::string data;
    std::array<float, N> read{};
    values = NextRecord(key, data) && ReadRealValues(data, read) ? read : defaults;
}

bool readJobControls() {
    JobControls& j = jobControls();
    std::array<int, JOBT_ITEMS> items = JOBT_DEFAULTS;
    std::string data;
    if (NextRecord("JOBT", data) && !ReadIntegerValues(data, items)) {
        ShowMessage("Error", "Error reading JOBT record");
        return false;
    }
    j.jobCode = items[0];
    j.profileCode = items[1];
    j.phaseCount = items[2];
    j.backgroundType = items[3];
    j.excludedRegionCount = items[4];
    j.scatteringSetCount = items[5];
    j.weightingType = items[6];
    j.refineEvery = items[7];
    if (j.phaseCount > MAX_PHASES) {
        ShowMessage("Error", "More than 10 phases in the project file");
        return false;
    }
    return true;
}

void fixZeroVector(std::span<float> v, std::array<float, 3> replacement) {
    if (v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f) std::copy(replacement.begin(), replacement.end(), v.begin());
}

void readFirstPass(ModelPhase& phase) {
    std::string data;
    phase.phaseTitle = NextRecord("PHTI", data) ? Trimmed(data.substr(0, PHASE_TITLE_LENGTH)) : "untitled";
    std::array<float, 10> phna{};
    if (NextRecord("PHNA", data) && ReadRealValues(data, phna)) {
        phase.phaseAtomCount = static_cast<int>(std::lround(phna[0]));
        std::copy(phna.begin() + 1, phna.begin() + 4, phase.orientationVectors.begin());
        std::copy(phna.begin() + 4, phna.begin() + 7, phase.voigtVector.begin());
        std::copy(phna.begin() + 7, phna.end(), phase.orientationVectors.begin() + 3);
    } else {
        phase.phaseAtomCount = 1;
        phase.orientationVectors = {0, 0, 1, 0, 1, 0};
        phase.voigtVector = {0, 0, 1};
    }
    fixZeroVector(std::span(phase.orientationVectors).first(3), {0, 0, 1});
    fixZeroVector(std::span(phase.orientationVectors).last(3), {0, 1, 0});
    fixZeroVector(phase.voigtVector, {0, 0, 1});
    std::array<float, 4> phmw{};
    readValues("PHMW", phmw, {0, 0, 0, 0});
    phase.phaseMult = static_cast<int>(std::lround(phmw[0]));
    phase.formulaWeight = phmw[1];
    phase.absorptionCoefficient = phmw[2];
    phase.electronCount = phmw[3];
    phase.spaceGroup = NextRecord("SPGR", data) ? Trimmed(data.substr(0, SPACE_GROUP_LENGTH)) : "P 1";
}

void readSecondPass(ModelPhase& phase) {
    std::array<float, 2> csca{};
    readValues("CSCA", csca, {});
    phase.scaleCodeword = csca[0];
    phase.overallBCodeword = csca[1];
    std::array<float, 3> casy{};
    readValues("CASY", casy, {});
    phase.orientationParameter1Codeword = casy[0];
    phase.asymmetryCodeword = casy[1];
    phase.orientationParameter2Codeword = casy[2];
    readValues("CCEL", phase.cellCodewords, {});
    readValues("CPKS", phase.peakShapeCodewords, {});
    std::array<float, 6> chwt{};
    readValues("CHWT", chwt, {});
    std::copy(chwt.begin(), chwt.end(), phase.halfWidthCodewords.begin());
    std::array<float, 2> csts{};
    readValues("CSTS", csts, {});
    phase.halfWidthCodewords[6] = csts[0];
    phase.halfWidthCodewords[7] = csts[1];
}

void readThirdPass(ModelPhase& phase, bool first) {
    std::array<float, 2> scal{};
    readValues("SCAL", scal, {0.001f, 0.0f});
    phase.scaleFactor = scal[0];
    phase.overallB = scal[1];
    std::string data;
    const bool asymFound = NextRecord("ASYM", data);
    std::array<float, 3> asym{};
    if (!asymFound || !ReadRealValues(data, asym)) asym = {1.0f, 0.0f, 1.0f};
    phase.orientationParameter1 = asym[0];
    phase.asymmetryCorrection = asym[1];
    phase.orientationParameter2 = asym[2];
    if (first) {
        std::array<float, 4> withFlag{};
        projectModel().orientationKindFlag =
            asymFound && ReadRealValues(data, withFlag) ? static_cast<int>(std::lround(withFlag[3])) : 0;
    }
    readValues("CELL", phase.cell, {10, 10, 10, 90, 90, 90});
    readValues("PKSH", phase.peakShapes, {0.5f, 0, 0, 0, 0, 0});
    std::array<float, 6> hwth{};
    readValues("HWTH", hwth, {0, 0, 0.02f, 0, 0, 0});
    std::copy(hwth.begin(), hwth.end(), phase.halfWidths.begin());
    std::array<float, 2> stsz{};
    readValues("STSZ", stsz, {});
    phase.halfWidths[6] = stsz[0];
    phase.halfWidths[7] = stsz[1];
}

// Atoms in file order; false when an XYZ record cannot be read.
bool readAtoms() {
    ProjectModel& model = projectModel();
    model.totalAtomCount = 0;
    std::string data;
    for (int i = 0; i < MAX_ATOMS; ++i) {
        if (!NextRecord("XYZ", data)) return true;
        AtomRecord record;
        ParseAtomRecord(data, record);
        if (record.type < 0) return false;
        ModelAtom& atom = model.atoms[i];
        atom = ModelAtom{};
        atom.atomLabel = Trimmed(record.label);
        atom.atomType = record.type;
        atom.atomValues[0] = record.x;
        atom.atomValues[1] = record.y;
        atom.atomValues[2] = record.z;
        atom.atomValues[3] = record.occupancy;
        atom.atomValues[4] = record.b;
        std::array<float, 10> numbers{};   // type, five values, four flags
        ReadRealValues(data.size() > LABEL_FIELD ? data.substr(LABEL_FIELD) : "", numbers);
        for (int k = 0; k < 4; ++k) atom.atomFlags[k] = static_cast<int>(std::lround(numbers[6 + k]));
        std::array<float, 6> betas{};
        if (!NextRecord("BETA", data) ||
            !ReadRealValues(data.size() > LABEL_FIELD ? data.substr(LABEL_FIELD) : "", betas))
            betas = {};
        std::copy(betas.begin(), betas.end(), atom.atomValues.begin() + ATOM_ANISO_FIRST);
        std::array<float, 5> cxyz{};
        readValues("CXYZ", cxyz, {});
        std::copy(cxyz.begin(), cxyz.end(), atom.atomCodewords.begin());
        std::array<float, 6> cbet{};
        readValues("CBET", cbet, {});
        std::copy(cbet.begin(), cbet.end(), atom.atomCodewords.begin() + ATOM_ANISO_FIRST);
        model.totalAtomCount = i + 1;
    }
    return true;
}

// The atoms of phase p as index range [first, last) within the table.
std::pair<int, int> atomRange(int p) {
    const int first = std::min(FirstAtomOfPhase(p), MAX_ATOMS);
    const int last = std::clamp(first + projectModel().phases[p - 1].phaseAtomCount, first, MAX_ATOMS);
    return {first, last};
}

}  // namespace

bool ReadPhaseRecords() {
    if (!readJobControls()) return false;
    ProjectModel& model = projectModel();
    const int count = std::max(jobControls().phaseCount, 0);
    for (int p = 0; p < count; ++p) readFirstPass(model.phases[p]);
    for (int p = 0; p < count; ++p) readSecondPass(model.phases[p]);
    for (int p = 0; p < count; ++p) readThirdPass(model.phases[p], p == 0);
    return readAtoms();
}

std::string FormatJobControlsRecord() {
    const JobControls& j = jobControls();
    return fixed::formatLine(JOBT_LAYOUT, j.jobCode, j.profileCode, j.phaseCount, j.backgroundType,
                             j.excludedRegionCount, j.scatteringSetCount, j.weightingType, j.refineEvery);
}

std::vector<std::string> FormatPhaseBatchOne(int skipPhase) {
    const ProjectModel& model = projectModel();
    std::vector<std::string> lines;
    for (int p = 1; p <= std::min(jobControls().phaseCount, MAX_PHASES); ++p) {
        if (p == skipPhase) continue;
        const ModelPhase& ph = model.phases[p - 1];
        const auto& v = ph.orientationVectors;
        const auto& c = ph.halfWidthCodewords;
        lines.push_back(RecordLine("PHTI", Trimmed(ph.phaseTitle)));
        lines.push_back(fixed::formatLine(PHNA_LAYOUT, ph.phaseAtomCount, std::span(v).first(3), ph.voigtVector,
                                          std::span(v).last(3)));
        lines.push_back(fixed::formatLine(PHMW_LAYOUT, ph.phaseMult, ph.formulaWeight, ph.absorptionCoefficient,
                                          ph.electronCount));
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
            lines.push_back(fixed::formatLine(CXYZ_LAYOUT, label4(a.atomLabel), std::span(a.atomCodewords).first(5)));
            lines.push_back(fixed::formatLine(CBET_LAYOUT, label4(a.atomLabel), std::span(a.atomCodewords).last(6)));
        }
    }
    return lines;
}

std::vector<std::string> FormatPhaseBatchTwo(int skipPhase) {
    ProjectModel& model = projectModel();
    std::vector<std::string> lines;
    bool firstWritten = true;
    for (int p = 1; p <= std::min(jobControls().phaseCount, MAX_PHASES); ++p) {
        if (p == skipPhase) continue;
        const ModelPhase& ph = model.phases[p - 1];
        lines.push_back(fixed::formatLine(SCAL_LAYOUT, ph.scaleFactor, ph.overallB));
        lines.push_back(fixed::formatLine(CELL_LAYOUT, ph.cell));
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
            if (Trimmed(a.atomLabel).empty()) a.atomLabel = std::string(1, 'X');
            lines.push_back(fixed::formatLine(XYZ_LAYOUT, label4(a.atomLabel), a.atomType,
                                              std::span(a.atomValues).first(5), a.atomFlags));
            lines.push_back(fixed::formatLine(BETA_LAYOUT, label4(a.atomLabel), std::span(a.atomValues).last(6)));
        }
    }
    return lines;
}

void WriteBatchToWorkingCopy(const std::vector<std::string>& lines) {
    const std::string path(TrimRight(projectFiles().workingCopyFile));
    if (ReplaceRecords(path, lines) < 1) jAddRec(path, lines);
}

}  // namespace korvane
