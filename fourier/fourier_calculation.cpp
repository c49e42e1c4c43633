// The Fourier calculation command, its driver, the header data and the
// expansion of the reflections by symmetry.
#include "fourier/fourier_calculation.hpp"

#include <cmath>
#include <set>

#include "app/base/cell_geometry.hpp"
#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/output_read.hpp"
#include "app/base/output_write.hpp"
#include "app/base/phase_counts.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "crystal/space_group_operators.hpp"
#include "crystal/space_group_parser.hpp"
#include "crystal/symbol_record.hpp"
#include "fourier/fourier_options.hpp"
#include "fourier/fourier_peaks.hpp"
#include "fourier/fourier_summation.hpp"
#include "fourier/fourier_support.hpp"

namespace korvane {
namespace {

constexpr int TITLE_LENGTH = 12;
constexpr int TITLE_WRITTEN = 10;
constexpr float TWO_THETA_FALL = 0.1f;
constexpr int SCAN_LEVEL_LIMIT = 1000;

// The calculation's f000 for a missing or unreadable FORD record.
constexpr float CALCULATION_DEFAULT_F000 = 2000.0f;

struct PhaseRow {
    float cosine, sine;
};
// n x 30 degrees for n = 0..11; the odd n share the rows of their even neighbours.
constexpr std::array<PhaseRow, 12> TWELFTHS = {{
    {1.0f, 0.0f},        {0.5f, 0.866025f},   {0.5f, 0.866025f},   {0.0f, 1.0f},
    {-0.5f, 0.866025f},  {-0.5f, 0.866025f},  {-1.0f, 0.0f},       {-0.5f, -0.866025f},
    {-0.5f, -0.866025f}, {0.0f, -1.0f},       {0.5f, -0.866025f},  {0.5f, -0.866025f},
}};

// Rewrites the upper-left 2 x 2 block of a hexagonal rotation so that it
// transforms reflection indices (the inverse transpose of the rotation).
void adjustHexagonalBlock(std::array<std::array<int, 3>, 3>& r) {
    int& a = r[0][0];
    int& b = r[0][1];
    int& c = r[1][0];
    int& d = r[1][1];
    bool change = (a + b == 0 && a != 0) || (a + b != 0 && c + d == 0 && c != 0);
    if (!change) return;
    if (a + d == 0)
        std::swap(b, c);
    else
        std::swap(a, d);
}

// The operators of the SPGR record as every reader reads it (the run's);
// false (reported, naming SPGR) when the record does not read.
bool readOperators(FourierCalcData& f, const std::string& data) {
    const crystal::SymbolRecord record = crystal::ReadSymbolRecord(data);
    if (record.status != crystal::SymbolRecordStatus::Read) {
        NoteUnreadableRecord("SPGR", data, record.refusal);
        return false;
    }
    const int count = record.operatorCount;
    const crystal::OperatorList& operators = record.operators;
    f.operatorCount = std::min(count, MAX_FOURIER_OPERATORS);
    for (int m = 0; m < f.operatorCount; ++m) {
        const crystal::Operator& op = operators[m];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                f.operatorRotation[m][i][j] = static_cast<int>(std::lround(op[i * 4 + j]));
            f.operatorTranslation[m][i] = static_cast<int>(12.0f * op[i * 4 + 3] + 0.1f);
        }
        adjustHexagonalBlock(f.operatorRotation[m]);
    }
    return true;
}

// False when FORD or FLIM cannot be read (reported).
bool readOptions(FourierCalcData& f) {
    if (!ReadFourierOptionRecords(f, CALCULATION_DEFAULT_F000)) return false;
    auto clampLevel = [](int& level) {
        if (level < 0 || level >= SCAN_LEVEL_LIMIT) level = 0;
    };
    clampLevel(f.positiveScanLevel);
    clampLevel(f.negativeScanLevel);
    return true;
}

// The coefficient (A, B) of one reflection line by synthesis type.
void formCoefficient(int type, const std::array<float, 7>& r, float& a, float& b) {
    const float fobs = std::sqrt(std::fabs(r[0]) + 1e-15f);
    const float fcalc = std::sqrt(r[3] + 1e-15f);
    const float phi = r[4];
    a = b = 0.0f;
    switch (type) {
        case 2: a = r[0]; break;
        case 3: a = r[3]; break;
        case 4: a = fobs * std::cos(phi); b = fobs * std::sin(phi); break;
        case 5: a = fcalc * std::cos(phi); b = fcalc * std::sin(phi); break;
        case 6: a = (fobs - fcalc) * std::cos(phi); b = (fobs - fcalc) * std::sin(phi); break;
        default: break;
    }
}

// The indices stored so far in one calculation. Each index is summed once:
// an entry whose index an earlier entry gave is dropped, whether that came
// from the same input line (a symmetry image falling on another) or from an
// earlier line (the reflection file of a -3 phase lists each hk0 set as two
// lines that expand onto the same indices).
using StoredIndices = std::set<std::array<int, 3>>;

// Expands one coefficient by the operators into the list; false when the
// list is full ("Too many expanded reflections" already logged).
bool expand(FourierCalcData& f, StoredIndices& stored, int h, int k, int l, float a, float b, float scale) {
    const bool patterson = f.synthesisType == 2 || f.synthesisType == 3;
    for (int m = 0; m < f.operatorCount; ++m) {                                    // 5
        const auto& n = f.operatorRotation[m];
        int h2 = n[0][0] * h + n[0][1] * k + n[0][2] * l;
        int k2 = n[1][0] * h + n[1][1] * k + n[1][2] * l;
        int l2 = n[2][0] * h + n[2][1] * k + n[2][2] * l;
        const auto& t = f.operatorTranslation[m];                                  // 6
        int shift = t[0] * h2 + t[1] * k2 + t[2] * l2;
        float c = 0, s = 0;
        PhaseFactorTwelfths(c, s, shift);
        float a2 = a, b2 = 0.0f;
        if (!patterson) {
            a2 = c * a - s * b;
            b2 = s * a + c * b;
        }
        if (h2 < 0 || (h2 == 0 && k2 < 0) || (h2 == 0 && k2 == 0 && l2 < 0)) {  // 7
            h2 = -h2;
            k2 = -k2;
            l2 = -l2;
            b2 = -b2;
        }
        if (!stored.insert({h2, k2, l2}).second) continue;                        // 8
        if (f.expandedCount >= MAX_EXPANDED_REFLECTIONS) {                        // 9
            WriteLogLine("Too many expanded reflections");
            return false;
        }
        const int i = f.expandedCount++;
        f.expandedH[i] = h2;
        f.expandedK[i] = k2;
        f.expandedL[i] = l2;
        f.coefficientA[i] = scale * a2;
        f.coefficientB[i] = scale * b2;
        f.hMax = std::max(f.hMax, h2);
        f.hMin = std::min(f.hMin, h2);
        f.kMax = std::max(f.kMax, k2);
        f.kMin = std::min(f.kMin, k2);
        f.lMax = std::max(f.lMax, l2);
        f.lMin = std::min(f.lMin, l2);
    }
    return true;
}

// Whether the reflection file belongs to phase 1's current cell: each line
// of phase 1 gives its sin(theta)/lambda, which must lie within a few per
// cent of 1 / 2d(hkl) of the cell (the margin covers a refinement's last
// shifts and a zero-point offset). A file written before the phases were
// reordered or phase 1 deleted holds another phase's lines there.
class PhaseOneCheck {
public:
    explicit PhaseOneCheck(const FourierCalcData& f) {
        const std::array<float, 6> cell = {f.cellA, f.cellB, f.cellC, std::acos(f.cosAlpha) * DEGREES_PER_RADIAN,
                                           std::acos(f.cosBeta) * DEGREES_PER_RADIAN,
                                           std::acos(f.cosGamma) * DEGREES_PER_RADIAN};
        ComputeReciprocalMetric(cell, metric_);
    }
    // Notes a line that has been read, with its phase number.
    void Read(const std::array<int, 4>& n, const std::array<float, 7>& r) {
        phases_.insert(n[3]);
        if (n[3] != 1) return;
        ++phaseOneLines_;
        const float expected = ComputeDStar(metric_, n[0], n[1], n[2]) / 2.0f;
        if (std::fabs(r[2] - expected) > RELATIVE_MARGIN * expected + ABSOLUTE_MARGIN) ++misfits_;
    }
    // Notes the line that ended the reading.
    void Ended(const std::array<int, 4>& n) {
        if (n[0] != END_OF_REFLECTIONS && n[3] != 1) otherPhaseSeen_ = true;
    }
    // True when the lines are not phase 1's: none of phase 1 where others
    // are, or most of them off the cell.
    bool OtherPhases() const {
        if (phaseOneLines_ == 0) return otherPhaseSeen_ || !phases_.empty();
        return 2 * misfits_ > phaseOneLines_;
    }
    int PhaseCount() const { return static_cast<int>(phases_.size()); }

private:
    static constexpr float RELATIVE_MARGIN = 0.03f;
    static constexpr float ABSOLUTE_MARGIN = 0.002f;   // 1/Angstrom
    std::array<float, 6> metric_{};
    std::set<int> phases_;
    int phaseOneLines_ = 0, misfits_ = 0;
    bool otherPhaseSeen_ = false;
};

void allocateReflectionArrays(FourierCalcData& f) {
    if (f.coefficientA.size() == MAX_EXPANDED_REFLECTIONS) return;
    f.coefficientA.assign(MAX_EXPANDED_REFLECTIONS, 0.0f);
    f.coefficientB.assign(MAX_EXPANDED_REFLECTIONS, 0.0f);
    f.expandedH.assign(MAX_EXPANDED_REFLECTIONS, 0);
    f.expandedK.assign(MAX_EXPANDED_REFLECTIONS, 0);
    f.expandedL.assign(MAX_EXPANDED_REFLECTIONS, 0);
}

void releaseReflectionArrays(FourierCalcData& f) {
    f.coefficientA = {};
    f.coefficientB = {};
    f.expandedH = {};
    f.expandedK = {};
    f.expandedL = {};
}

}  // namespace

FourierCalcData& fourierCalcData() {
    static FourierCalcData data;
    return data;
}

void PhaseFactorTwelfths(float& cosine, float& sine, int& n) {
    while (n < 0) n += 12;
    while (n > 11) n -= 12;
    cosine = TWELFTHS[n].cosine;
    sine = TWELFTHS[n].sine;
}

void ReadFourierHeader(int& status) {
    FourierCalcData& f = fourierCalcData();
    status = 0;                                                                     // 1
    std::array<float, 6> cell{};
    const RecordRead cellRead = ReadCellRecord(cell);                               // 2
    if (cellRead == RecordRead::Missing) WriteLogLine("CELL record missing. Program terminated");
    if (cellRead != RecordRead::Read) {
        status = 1;
        return;
    }
    f.cellA = cell[0];
    f.cellB = cell[1];
    f.cellC = cell[2];
    f.cosAlpha = std::cos(cell[3] / DEGREES_PER_RADIAN);
    f.cosBeta = std::cos(cell[4] / DEGREES_PER_RADIAN);
    f.cosGamma = std::cos(cell[5] / DEGREES_PER_RADIAN);
    f.cellVolume = f.cellA * f.cellB * f.cellC *
                   std::sqrt(1.0f + 2.0f * f.cosAlpha * f.cosBeta * f.cosGamma - f.cosAlpha * f.cosAlpha -
                             f.cosBeta * f.cosBeta - f.cosGamma * f.cosGamma);
    if (!(f.cellVolume > 0.0f) || !std::isfinite(f.cellVolume)) {
        WriteLogLine("CELL record gives no cell volume. Program terminated");
        status = 1;
        return;
    }
    f.extraHeaderLines = 0;                                                         // 3
    auto symbol = fourier::NextRecordData("SPGR");                                  // 4
    if (!symbol) {
        WriteLogLine("Symmetry information missing. Program terminated");
        status = 1;
        return;
    }
    if (!readOperators(f, *symbol)) {                                              // 4, 5
        status = 1;
        return;
    }
    if (!readOptions(f)) {                                                          // 6, 7
        status = 1;
        return;
    }
    WriteSlotLine(f.plotUnit, fixed::formatLine("(I5,6F10.5)", f.extraHeaderLines, f.cellA, f.cellB,   // 8
                                                f.cellC, f.cosAlpha, f.cosBeta, f.cosGamma));
    f.mapTitle.assign(TITLE_LENGTH, ' ');                                           // 9
    if (auto title = fourier::NextRecordData("PTIT")) {
        f.mapTitle = title->substr(0, TITLE_LENGTH);
        f.mapTitle.resize(TITLE_LENGTH, ' ');
    }
    WriteSlotLine(f.plotUnit, f.mapTitle.substr(0, TITLE_WRITTEN));
}

void ReadFourierReflections(int& status) {
    FourierCalcData& f = fourierCalcData();
    allocateReflectionArrays(f);                                                    // 1
    status = 0;
    f.expandedCount = 0;
    int readCount = 0;
    const float scale = 2.0f / f.cellVolume;
    f.hMax = f.hMin = f.kMax = f.kMin = f.lMax = f.lMin = 0;
    float previousTwoTheta = 0.0f;
    const int type = f.synthesisType;
    const bool knownType = type >= 2 && type <= 6;
    StoredIndices stored;

    auto inWindow = [&](float stl) {
        return !(stl > f.maxSinThetaOverLambda || stl < f.minSinThetaOverLambda);
    };
    if (f.f000 != 0.0f && type >= 2 && type <= 5) {                                // 2
        const float half = f.f000 / 2.0f;
        const float a = (type >= 4) ? half : 2.0f * half * half;
        if (inWindow(0.0f) && !expand(f, stored, 0, 0, 0, a, 0.0f, scale)) {
            status = 1;
            return;
        }
    }
    PhaseOneCheck check(f);
    while (knownType) {                                                             // 3
        std::array<int, 4> n{};
        std::array<float, 7> r{};
        ReadReflectionLine(f.fourierUnit, n, r);
        if (n[0] == END_OF_REFLECTIONS) break;
        if (type >= 3) {
            if (r[6] < previousTwoTheta - TWO_THETA_FALL || n[3] > 1) {
                check.Ended(n);
                break;
            }
            previousTwoTheta = r[6];
        }
        ++readCount;
        check.Read(n, r);
        if (r[1] <= 0.0f || r[0] < f.sigmaCutoff * r[1]) continue;                 // 4
        float a = 0, b = 0;
        formCoefficient(type, r, a, b);
        if (a == 0.0f && b == 0.0f) continue;
        if (!inWindow(r[2])) continue;
        if (!expand(f, stored, n[0], n[1], n[2], a, b, scale)) {                            // 5-9
            status = 1;
            return;
        }
    }
    if (check.OtherPhases()) {
        status = FOURIER_OTHER_PHASES;
        return;
    }
    if (f.expandedCount == 0) {                                                     // 10
        WriteLogLine("No expanded reflections");
        status = 1;
        return;
    }
    WriteLogLine(fixed::formatLine("(I6,' reflections read')", readCount));
    WriteLogLine(fixed::formatLine("(I6,' expanded reflections')", f.expandedCount));
    // The observed Patterson reads every phase's lines, each in phase 1's cell.
    if (type == 2 && check.PhaseCount() > 1)
        WriteLogLine("The map holds the reflections of all " + std::to_string(check.PhaseCount()) +
                     " phases, indexed in phase 1's cell");
}

// The map and peak files are written as new versions beside the previous
// ones and put in place only when both were written whole: a calculation
// that fails anywhere keeps both previous files as they were. What stands at
// their names is looked at before anything is read, and held until both are
// in place.
int RunFourier(std::string_view projectFile, std::string_view fourierFile) {
    FourierCalcData& f = fourierCalcData();
    // The open project's map and peak files, where the map display and the
    // peak commands find them, whatever the working copy is named.
    const std::string plotName = OpenProjectOutputName(CommandOutput::FourierMap);  // 2
    const std::string peakName = OpenProjectOutputName(CommandOutput::FourierPeaks);
    CommandOutputFile plot(CommandOutput::FourierMap, plotName);
    if (plot.Refused()) return 1;
    CommandOutputFile peaks(CommandOutput::FourierPeaks, peakName);
    if (peaks.Refused()) return 1;
    if (LoadProjectRecords(TrimRight(projectFile)) < 1) {                           // 1
        WriteLogLine("Error opening  project file");
        return 1;
    }
    if (!PhaseRecordsMatchCount("no map is written")) {   // phase 1's records are not told apart
        FreeProjectRecords();
        return 1;
    }

    if (!plot.Open()) {                                                             // 3
        FreeProjectRecords();
        WriteLogLine("Error opening Fourier plot file");
        return 1;
    }
    f.plotUnit = plot.Slot();
    int status = 0;
    ReadFourierHeader(status);                                                      // 4
    FreeProjectRecords();
    if (status != 0) return 1;
    {
        std::string why;
        const OutputOpened opened = OpenOutputToRead(ReadOutput::ReflectionFile, fourierFile, f.fourierUnit, why);
        if (opened == OutputOpened::OtherKind) {   // no map of it: the files at their names stay
            ShowMessage("Error", why);
            WriteLogLine(why);
            return 1;
        }
        if (opened != OutputOpened::Opened) {                                       // 5
            WriteLogLine("Error opening Fourier file");
            return 1;
        }
        SlotGuard reflections(f.fourierUnit);
        ReadFourierReflections(status);                                             // 6
    }
    if (status == FOURIER_OTHER_PHASES) {
        const std::string why = "The reflection file " + std::string(TrimRight(fourierFile)) +
                                " was written for other phases: run the project first";
        ShowMessage("Error", why);
        WriteLogLine(why);
    }
    if (status != 0) return 1;
    SumFourierMap(status);                                                          // 7
    if (status != 0) return 1;
    if (!peaks.Open()) {                                                            // 8
        WriteLogLine("Error opening Fourier peak file");
        return 1;
    }
    f.peakUnit = peaks.Slot();   // the peak file starts empty: without a search it stays so
    if (f.positiveScanLevel >= 1 || f.negativeScanLevel >= 1) SearchFourierPeaks();   // 9
    releaseReflectionArrays(f);                                                     // 10
    // Both whole before either is put in place (a file not written whole:
    // the log says why), and then both or neither.
    if (!plot.Finish() || !peaks.Finish()) return 1;
    return peaks.PutInPlaceWith(plot) ? 0 : 1;
}

void StartFourierCalculation() {
    WriteLogLine("Starting Fourier calculation");
    const ProjectFiles& files = projectFiles();
    if (RunFourier(TrimRight(files.workingCopyFile), TrimRight(files.fourierFile)) != 0)
        WriteLogLine("Fourier calculation interupted");
}

}  // namespace korvane
