// The engine's blocks, their reset and the coding of refinable slots.
#include "engine/engine_state.hpp"

#include <algorithm>
#include <cmath>

#include "app/base/file_slots.hpp"

namespace korvane::engine {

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
RefinementStatistics& refinementStatistics() { static RefinementStatistics b; return b; }
RestraintTable& restraintTable() { static RestraintTable b; return b; }

void WriteListingLine(std::string_view text) {
    const int slot = engineFiles().listFileSlot;
    if (slot > 0 && IsSlotOpen(slot))
        WriteSlotLine(slot, text);
}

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

void AllocateWorkMatrices() {
    NormalEquations& n = normalEquations();
    if (n.normalMatrix.empty())
        n.normalMatrix.assign(MAX_REFINED_PARAMETERS, {});
    if (n.derivativeWork.empty())
        n.derivativeWork.assign(MAX_RING_ROWS, {});
}

void ReleaseWorkMatrices() {
    NormalEquations& n = normalEquations();
    n.normalMatrix.clear();
    n.normalMatrix.shrink_to_fit();
    n.derivativeWork.clear();
    n.derivativeWork.shrink_to_fit();
}

namespace {

// Copies a default-built block from static storage (some blocks are too large
// for a temporary on the stack).
template <typename Block>
void ResetBlock(Block& b) {
    static const Block empty{};
    b = empty;
}

template <typename Container>
void ZeroAll(Container& c) {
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

void ZeroNormalEquations(NormalEquations& n) {
    ZeroAll(n.normalMatrix);
    ZeroAll(n.rightHandSide);
    ZeroAll(n.relaxationFactor);
    ZeroAll(n.refinedParameterCode);
    ZeroAll(n.derivativeWork);
    ZeroAll(n.derivativeSlot);
}

// Every scalar and table but the Chebyshev interval and the crystallinity limits.
void ZeroInstrument(InstrumentSettings& s) {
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
    ZeroStatistics(refinementStatistics());
    ResetBlock(restraintTable());
}

void CodeRefinableSlot(float& codeword, int& code, bool globalSlot) {
    EngineJob& job = engineJob();
    NormalEquations& n = normalEquations();
    const float c = codeword;
    code = 0;
    if (c == 0.f)
        return;
    if (c == 1.f) {
        ++job.refinedCount;
        code = job.refinedCount;
        return;
    }
    const float magnitude = std::fabs(c);
    const int number = static_cast<int>(magnitude / 10.f);
    const float multiplier = std::copysign(magnitude - 10.f * static_cast<float>(number), c);
    if (number >= 1 && number <= MAX_REFINED_PARAMETERS) {
        int& lsCode = n.refinedParameterCode[number - 1];
        if (lsCode == 0)
            lsCode = ++job.refinedCount;
        code = lsCode;
        codeword = multiplier;
        return;
    }
    if (number > 500 && !globalSlot) {
        code = number;
        codeword = multiplier;
        return;
    }
    codeword = 0;   // no meaning: the slot stays fixed
}

bool ResolveTiedCode(int& code, float& multiplier) {
    const int master = code - 500;
    int lsCode = 0;
    if (master >= 1 && master <= MAX_REFINED_PARAMETERS)
        lsCode = normalEquations().refinedParameterCode[master - 1];
    if (lsCode == 0) {
        code = 0;
        multiplier = 0;
        return false;
    }
    code = lsCode + 500;
    return true;
}

namespace {

float CouplingMultiplier(int coupling) {
    constexpr std::array<float, 4> multipliers = {1.f, 2.f, -1.f, -2.f};   // codes 2..5
    return coupling >= 2 && coupling <= 5 ? multipliers[coupling - 2] : 0.f;
}

}  // namespace

void CodeAtomSlots(int atom, OccupancyMemory& memory) {
    AtomTable& t = atomTable();
    auto& codewords = t.atomCodeword[atom];
    auto& codes = t.atomCode[atom];
    const auto& flags = t.atomFlags[atom];
    const float divisor = static_cast<float>(std::max(flags[0], 1));
    for (int s = 0; s < ATOM_SLOTS; ++s) {
        const float typed = codewords[s];
        CodeRefinableSlot(codewords[s], codes[s], false);
        const int number = static_cast<int>(std::fabs(typed) / 10.f);
        if (s != ATOM_OCCUPANCY || typed == 1.f || number < 1 || number > MAX_REFINED_PARAMETERS ||
            codes[s] == 0)
            continue;
        const float sign = typed < 0.f ? -1.f : 1.f;
        float& remembered = memory.signedDivisor[number - 1];
        if (remembered == 0.f)
            remembered = sign * divisor;
        else
            codewords[s] = sign * remembered / divisor;
    }
    if (flags[0] > 1 && flags[1] >= 2 && flags[2] >= 2) {
        codes[ATOM_Y] = codes[ATOM_X];
        codewords[ATOM_Y] = CouplingMultiplier(flags[2]);
    }
    if (flags[0] >= 2 && flags[3] >= 2 && (flags[1] >= 2 || flags[2] >= 2)) {
        codes[ATOM_Z] = flags[1] > 1 ? codes[ATOM_X] : codes[ATOM_Y];
        codewords[ATOM_Z] = CouplingMultiplier(flags[3]);
    }
}

}  // namespace korvane::engine
