// The engine's blocks, their reset and the coding of refinable slots.
#include "engine/engine_state.hpp"

#include <algorithm>
#include <cmath>

#include "app/base/file_slots.hpp"

namespace korvane::engine {

// Each accessor returns a function-local static, built on first call and shared by every caller
// until the program ends.
EngineFiles& engineFiles() { static EngineFiles b; return b; }
EngineJob& engineJob() { static EngineJob b; return b; }
PatternArrays& patternArrays() { static PatternArrays b; return b; }
NormalEquations& normalEquations() { static NormalEquations b; return b; }
ProfileWork& profileWork() { static ProfileWork b; return b; }
InstrumentSettings& instrumentSettings() { static InstrumentSettings b; return b; }
GlobalParameters& globalParameters() { static GlobalParameters b; return b; }
PhaseStructure& phaseStructure() { static PhaseStructure b; return b; }
AtomTable& atomTable() { static AtomTable b; return b; }
ScatteringTables& scatteringTables() { static ScatteringTables b; return b; }
SymmetryData& symmetryData() { static SymmetryData b; return b; }
ReflectionList& reflectionList() { static ReflectionList b; return b; }
ParameterLimits& parameterLimits() { static ParameterLimits b; return b; }
WindowBasis& windowBasis() { static WindowBasis b; return b; }
RefinementStatistics& refinementStatistics() { static RefinementStatistics b; return b; }
RestraintTable& restraintTable() { static RestraintTable b; return b; }

RunFailure& runFailure() { static RunFailure b; return b; }

// A slot of 0 or below means no listing, and a slot that is not open is skipped as well; either
// way the text is dropped.
void WriteListingLine(std::string_view text) {
    const int slot = engineFiles().listFileSlot;
    if (slot > 0 && IsSlotOpen(slot))
        WriteSlotLine(slot, text);
}

// The listing receives every line, while runFailure keeps only the last MAX_FAILURE_LINES. With 4
// lines stored, a fifth call erases the oldest before appending.
void WriteFailureLine(std::string_view text) {
    WriteListingLine(text);
    std::vector<std::string>& lines = runFailure().lines;
    if (lines.size() == MAX_FAILURE_LINES) lines.erase(lines.begin());
    lines.emplace_back(text);
}

// A non-empty yObs is taken to mean every array is allocated, so the arrays are sized together
// once, each to MAX_POINTS zeroed entries.
void AllocatePointArrays() {
    PatternArrays& p = patternArrays();
    if (!p.yObs.empty())
        return;
    p.yObs.assign(MAX_POINTS, 0.f);
    p.weight.assign(MAX_POINTS, 0.f);
    p.backgroundObs.assign(MAX_POINTS, 0.f);
    p.twoTheta.assign(MAX_POINTS, 0.f);
    p.pointWidth.assign(MAX_POINTS, 0.f);
    p.reflectionWindow.assign(MAX_POINTS, 0);
    p.backgroundCalc.assign(MAX_POINTS, 0.f);
    p.phaseIntensity.assign(MAX_POINTS, {});
}

// Sums the atom counts of the earlier phases. For example, with counts 3 and 5, phase 2 starts at
// atom 8, and phase 0 starts at 0.
int FirstAtomOfPhase(int phase) {
    int first = 0;
    for (int q = 0; q < phase && q < MAX_PHASES; ++q)
        first += phaseStructure().atomCount[q];
    return first;
}

// Each matrix is sized independently when empty; rows that are already present are neither resized
// nor cleared.
void AllocateWorkMatrices() {
    NormalEquations& n = normalEquations();
    if (n.normalMatrix.empty())
        n.normalMatrix.assign(MAX_REFINED_PARAMETERS, {});
    if (n.derivativeWork.empty())
        n.derivativeWork.assign(MAX_RING_ROWS, {});
    if (n.derivativeExtras.empty())
        n.derivativeExtras.assign(MAX_RING_ROWS, {});
}

// shrink_to_fit follows clear so that the capacity is released as well, not just the contents.
void ReleaseWorkMatrices() {
    NormalEquations& n = normalEquations();
    n.normalMatrix.clear();
    n.normalMatrix.shrink_to_fit();
    n.derivativeWork.clear();
    n.derivativeWork.shrink_to_fit();
    n.derivativeExtras.clear();
    n.derivativeExtras.shrink_to_fit();
}

namespace {

// Copies a default-built block from static storage (some blocks are too large
// for a temporary on the stack).
template <typename Block>
void ResetBlock(Block& b) {
    // One default-built instance per block type lives in static storage, and each reset copies it
    // over the block.
    static const Block empty{};
    b = empty;
}

template <typename Container>
void ZeroAll(Container& c) {
    // Value-initialises each element; nested arrays become all zero. Vectors keep their size.
    std::fill(c.begin(), c.end(), typename Container::value_type{});
}

void ZeroFiles(EngineFiles& f) {
    for (std::string* s : {&f.projectFileName, &f.rawDataFileName, &f.backgroundFileName,
                           &f.weightFileName, &f.parameterFileName, &f.temporaryFileName,
                           &f.listFileName, &f.summaryFileName, &f.fourierFileName})
        s->clear();
}

void ZeroJob(EngineJob& j) {
    j.jobType = 0;
    j.profileFunction = 0;
    j.phaseCount = 0;
    j.printControl = 0;
    j.correlationLimit = 0;
    j.maxCycles = 0;
    j.convergenceLimit = 0;
    j.refinedCount = 0;
    ZeroAll(j.dsplList);
    j.backgroundType = -1;
    j.excludedRegionCount = 0;
    j.scatteringSetCount = 0;
    j.weightingScheme = 0;
    j.jobTitle.clear();
}

// ZeroAll keeps the vectors' sizes, so the storage from AllocatePointArrays survives the reset.
void ZeroPattern(PatternArrays& p) {
    ZeroAll(p.yObs);
    ZeroAll(p.weight);
    ZeroAll(p.backgroundObs);
    ZeroAll(p.twoTheta);
    ZeroAll(p.pointWidth);
    ZeroAll(p.reflectionWindow);
    ZeroAll(p.backgroundCalc);
    ZeroAll(p.phaseIntensity);
    p.pointCount = 0;
    p.dataStart = p.dataStep = p.dataEnd = 0;
}

// When the work matrices were released, their vectors are empty and ZeroAll does nothing to them.
void ZeroNormalEquations(NormalEquations& n) {
    ZeroAll(n.normalMatrix);
    ZeroAll(n.rightHandSide);
    ZeroAll(n.relaxationFactor);
    n.shiftBelowResolution.fill(false);
    ZeroAll(n.refinedParameterCode);
    ZeroAll(n.derivativeWork);
    ZeroAll(n.derivativeExtras);
    ZeroAll(n.derivativeSlot);
}

// Every scalar and table but the Chebyshev interval and the crystallinity limits.
void ZeroInstrument(InstrumentSettings& s) {
    // These values are saved before the reset and written back after it.
    const float start = s.chebyshevStart, end = s.chebyshevEnd;
    const auto limits = s.crystallinityLimits;
    ResetBlock(s);
    s.chebyshevStart = start;
    s.chebyshevEnd = end;
    s.crystallinityLimits = limits;
}

void ZeroPhases(PhaseStructure& p) {
    const auto laue = p.laueClass;
    ResetBlock(p);
    p.laueClass = laue;
}

void ZeroAtoms(AtomTable& a) {
    for (std::string& name : a.atomName)
        name.clear();
    ZeroAll(a.atomScatteringSet);
    ZeroAll(a.atomValue);
    ZeroAll(a.atomCode);
    ZeroAll(a.atomCodeword);
}

void ZeroStatistics(RefinementStatistics& s) {
    const float maxRatio = s.maxShiftOverEsd, meanRatio = s.averageShiftOverEsd;
    ResetBlock(s);
    s.maxShiftOverEsd = maxRatio;
    s.averageShiftOverEsd = meanRatio;
}

}  // namespace

// Only the first unreadable value is recorded; once noted is set, later records are not examined.
void NoteUnwritableValue(const fixed::RecordText& record) {
    std::string& noted = runFailure().unwritable;
    if (!record.ReadsBack() && noted.empty())
        noted = fixed::LostValueText(std::string_view(record.line).substr(0, 4), record);
}

// When a value was noted, this writes the failure line, sets error to 1 and returns false;
// otherwise it leaves error untouched and returns true.
bool RecordsReadBack(int& error) {
    const std::string& noted = runFailure().unwritable;
    if (noted.empty()) return true;
    WriteFailureLine(" " + noted + "; the run ends, the parameter file is not updated");
    error = 1;
    return false;
}

void ZeroEngineData() {
    ZeroFiles(engineFiles());      // names only; the slots stay
    ZeroJob(engineJob());          // engineDebug stays
    ZeroPattern(patternArrays());
    ZeroNormalEquations(normalEquations());
    ResetBlock(profileWork());
    ZeroInstrument(instrumentSettings());
    ResetBlock(globalParameters());
    ZeroPhases(phaseStructure());
    ZeroAtoms(atomTable());        // atomFlags stay
    ResetBlock(scatteringTables());
    ResetBlock(symmetryData());
    ResetBlock(reflectionList());
    ResetBlock(parameterLimits());
    // WindowBasis holds vectors, so it is assigned from a fresh value, which also drops the
    // earlier project's reserve and window entries.
    windowBasis() = WindowBasis{};
    ZeroStatistics(refinementStatistics());
    ResetBlock(restraintTable());
    // Replacing RunFailure clears the failure lines, the tried path and reason, and the noted
    // unwritable value.
    runFailure() = RunFailure{};
}

}  // namespace korvane::engine
