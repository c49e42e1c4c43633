// Engine test fixture.
#include "engine_fixture.hpp"

#include <cctype>
#include <cmath>

#include "app/base/file_slots.hpp"
#include "engine/engine_state.hpp"
#include "engine/metric.hpp"
#include "engine/phase_operators.hpp"
#include "engine/reflections.hpp"
#include "engine/space_group.hpp"

namespace korvane::engine::testing {

// The file is opened as "SCRATCH" under the name "listing", and OpenFileOnFreeUnit fills slot_
// with the slot it picked. Only a return of 1 makes that slot the engine's listing slot; on any
// other result listFileSlot keeps its previous value.
ListingCapture::ListingCapture() {
    if (OpenFileOnFreeUnit(slot_, "listing", "SCRATCH") == 1)
        engineFiles().listFileSlot = slot_;
}

// A slot_ of 0 means nothing was opened, so only a positive slot is closed. listFileSlot is set to
// 0 in every case, so later engine output is not sent to a slot that has been closed.
ListingCapture::~ListingCapture() {
    if (slot_ > 0)
        CloseSlot(slot_);
    engineFiles().listFileSlot = 0;
}

// The whole listing is read again from the top on each call. The flush puts buffered writes into
// the file before reading, and the rewind is needed because the engine's writes leave the position
// at the end.
std::vector<std::string> ListingCapture::Lines() const {
    std::vector<std::string> lines;
    SlotStream(slot_).flush();
    RewindSlot(slot_);
    std::string line;
    while (ReadSlotLine(slot_, line))
        lines.push_back(line);
    return lines;
}

// Calls Lines, so it sees everything written up to now. Lines are compared whole, with no
// trimming, so trailing blanks must match.
bool ListingCapture::Contains(const std::string& text) const {
    for (const std::string& line : Lines())
        if (line == text)
            return true;
    return false;
}

// The point arrays and work matrices are allocated before the data is zeroed, so the zeroing has
// storage to clear. The listing slot is saved and put back, so a ListingCapture opened before the
// reset still receives the output.
void ResetEngine() {
    AllocatePointArrays();
    AllocateWorkMatrices();
    const int listSlot = engineFiles().listFileSlot;
    ZeroEngineData();
    engineFiles().listFileSlot = listSlot;
}

// The reset comes first; otherwise it would wipe the settings written below.
void StartRun(const RunSetup& run) {
    ResetEngine();

    EngineJob& job = engineJob();
    job.jobType = run.jobType;
    job.profileFunction = run.profileFunction;
    // These are fixed for every run: one cycle, print control 25 (a table capped at 25 listed
    // reflections) and a correlation limit of 90 %.
    job.maxCycles = 1;
    job.printControl = 25;
    job.correlationLimit = 90;

    InstrumentSettings& s = instrumentSettings();
    s.rangeStart = run.rangeStart;
    s.rangeStep = run.rangeStep;
    s.rangeEnd = run.rangeEnd;
    s.wavelength = run.wavelength;
    // A second wavelength of 0 copies the first, so {1.5406, 0} becomes {1.5406, 1.5406}.
    if (s.wavelength[1] == 0.f)
        s.wavelength[1] = s.wavelength[0];
    s.wavelengthWeight = {1.f, 1.f};
    s.peakBase = run.peakBase;
    s.asymmetryLimitAngle = run.asymmetryLimitAngle;
    s.diagonalDamping = 1.f;
    // The Chebyshev range covers the whole run range.
    s.chebyshevStart = run.rangeStart;
    s.chebyshevEnd = run.rangeEnd;
    job.excludedRegionCount = static_cast<int>(run.excludedRegions.size());
    for (size_t e = 0; e < run.excludedRegions.size(); ++e) {
        s.excludedFrom[e] = run.excludedRegions[e][0];
        s.excludedTo[e] = run.excludedRegions[e][1];
    }
    // The wavelength global mirrors the first wavelength.
    globalParameters().globalValue[GLOBAL_WAVELENGTH] = s.wavelength[0];

    PatternArrays& p = patternArrays();
    p.dataStart = run.rangeStart;
    p.dataStep = run.rangeStep;
    p.dataEnd = run.rangeEnd;
    // Rounds (end - start) / step + 1 by adding 0.5 and truncating, capped at MAX_POINTS. With the
    // defaults, 110 / 0.02 + 1.5 = 5501.5 gives 5501 points; 20 to 60 at step 0.02 gives 2001.
    p.pointCount = std::min(MAX_POINTS, static_cast<int>((run.rangeEnd - run.rangeStart) / run.rangeStep + 1.5f));
    // The grid is laid over the full table, so entries past pointCount still hold grid angles.
    // Only points inside the count get 100 observed counts; all others get 0.
    for (int i = 0; i < MAX_POINTS; ++i) {
        p.twoTheta[i] = run.rangeStart + i * run.rangeStep;
        p.pointWidth[i] = run.rangeStep;
        p.yObs[i] = i < p.pointCount ? 100.f : 0.f;
        p.weight[i] = 0.01f;
    }
}

int AddPhase(const PhaseSetup& setup, int& phase) {
    EngineJob& job = engineJob();
    // Phases are numbered from 1 in call order, and p is the 0-based index. When an error return
    // comes later, the count has already been raised.
    phase = ++job.phaseCount;
    PhaseStructure& ph = phaseStructure();
    const int p = phase - 1;

    std::string symbol = setup.symbol;
    // The symbol is padded or cut to 20 characters and then upper-cased, so "F m 3 m" is stored as
    // "F M 3 M" followed by 13 blanks.
    symbol.resize(20, ' ');
    for (char& c : symbol)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ph.spaceGroupSymbol[p] = symbol;
    // InterpretSpaceGroup gets its own copy, so whatever it does to its argument leaves the stored
    // symbol unchanged. The Laue class is read after it runs.
    std::string copy = symbol;
    InterpretSpaceGroup(copy);
    ph.laueClass[p] = symmetryData().currentLaueClass;

    // ComputeMetricTensors works from currentCell. If it fails, the method returns before any
    // phase slot, reflection or operator is written.
    ph.currentCell = setup.cell;
    ph.inputCell[p] = setup.cell;
    int error = 0;
    ComputeMetricTensors(error);
    if (error != 0)
        return error;
    ph.directCell[p] = ph.currentCell;
    auto& slots = ph.phaseValue[p];
    const auto& g = ph.currentMetric;
    // The metric is stored as g11, g22, g33, g23, g13, g12.
    const float metric[6] = {g[0][0], g[1][1], g[2][2], g[1][2], g[0][2], g[0][1]};
    for (int i = 0; i < 6; ++i)
        slots[PHASE_METRIC_FIRST + i] = metric[i];
    slots[PHASE_SCALE] = 1.f;
    slots[PHASE_ORIENTATION_1] = 1.f;
    slots[PHASE_ORIENTATION_2] = 1.f;
    for (int i = 0; i < 3; ++i) {
        slots[PHASE_U + i] = setup.uvw[i];
        slots[PHASE_SHAPE_FIRST + i] = setup.shape[i];
        slots[PHASE_RIGHT_U + i] = setup.rightUvw[i];
        slots[PHASE_RIGHT_SHAPE_FIRST + i] = setup.rightShape[i];
    }
    slots[PHASE_FAULT_PROBABILITY] = setup.strainSize[0];
    slots[PHASE_SIZE] = setup.strainSize[1];

    // An all-zero first orientation vector becomes (0, 0, 1), an all-zero
    // second (0, 1, 0), an all-zero anisotropy vector the first orientation.
    auto zero = [](const float* v) { return v[0] == 0.f && v[1] == 0.f && v[2] == 0.f; };
    auto& vectors = ph.orientationVectors[p];
    for (int i = 0; i < 6; ++i)
        vectors[i] = setup.orientationVectors[i];
    if (zero(&vectors[0])) vectors[2] = 1.f;
    if (zero(&vectors[3])) vectors[4] = 1.f;
    ph.halfWidthAnisotropy[p] = setup.halfWidthAnisotropy;
    // This runs after the default above, so when both are all zero the anisotropy vector becomes
    // (0, 0, 1).
    if (zero(ph.halfWidthAnisotropy[p].data()))
        for (int i = 0; i < 3; ++i)
            ph.halfWidthAnisotropy[p][i] = vectors[i];

    InstrumentSettings& s = instrumentSettings();
    // The current phase's six half-width and six shape values are copied, position by position,
    // from these fixed slot indices into the instrument's current arrays before reflections are
    // generated.
    const int halfWidthSlots[6] = {2, 3, 4, 17, 18, 19};
    const int shapeSlots[6] = {14, 15, 16, 20, 21, 22};
    for (int i = 0; i < 6; ++i) {
        s.currentHalfWidth[i] = slots[halfWidthSlots[i]];
        s.currentPeakShape[i] = slots[shapeSlots[i]];
    }
    s.currentStrainSize = {slots[PHASE_FAULT_PROBABILITY], slots[PHASE_SIZE]};

    const auto& globals = globalParameters().globalValue;
    // The first three global values are passed. Each step stops on its error, and the operators
    // are generated only after the reflections succeed.
    GenerateReflections(phase, {globals[0], globals[1], globals[2]}, error);
    if (error != 0)
        return error;
    GeneratePhaseOperators(phase, error);
    return error;
}

}  // namespace korvane::engine::testing
