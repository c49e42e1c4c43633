// Time of one least-squares cycle (structure factors, profiles and normal
// equations at every point, inversion, shifts, listing and parameter records)
// for two patterns: three phases on about 10,000 points with 93 refined
// parameters, and one P 1 phase of 95 atoms on about 20,000 points with 397
// parameters (the counter "points" gives the exact number). Each case also
// times its floor: a dense normal matrix of the same shape formed by a plain
// loop over the points, w J[a] J[b] for every pair a <= b in single precision. The counter "ratio" is the time per cycle over the floor.
// Each iteration runs CYCLES_PER_RUN cycles of one run, so that what a run
// does between its cycles is timed too; the time reported per iteration is
// the time per cycle. BM_FollowWindows* time that step alone (the windows
// compared with the peaks of a settled run), to set against the cycle. Run by hand on a Release build:
// build-rel/bench/refinement_cycle_bench (one thread).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "app/base/file_slots.hpp"
#include "crystal/elements.hpp"
#include "engine/assignment.hpp"
#include "engine/engine_state.hpp"
#include "engine/least_squares.hpp"
#include "engine/metric.hpp"
#include "engine/phase_operators.hpp"
#include "engine/reflections.hpp"
#include "engine/space_group.hpp"

namespace korvane::engine {
namespace {

int nextCode = 0;

void Refine(int& code, float& codeword) {
    code = ++nextCode;
    codeword = 1.0f;
    normalEquations().refinedParameterCode[code - 1] = code;
    normalEquations().relaxationFactor[code - 1] = 1.0f;
}

// A Cu K-alpha1/alpha2 pattern of count points from start in steps of step.
void StartRun(float start, float step, int count) {
    AllocatePointArrays();
    AllocateWorkMatrices();
    ZeroEngineData();
    nextCode = 0;
    EngineJob& job = engineJob();
    job.jobType = 3;
    job.profileFunction = 1;
    job.maxCycles = 1;
    job.backgroundType = -1;
    InstrumentSettings& s = instrumentSettings();
    s.rangeStart = start;
    s.rangeStep = step;
    s.rangeEnd = start + step * (count - 1);
    s.wavelength = {1.5406f, 1.5444f};
    s.wavelengthWeight = {1.0f, 0.5f};
    s.peakBase = 10.0f;
    s.diagonalDamping = 1.0f;
    s.chebyshevStart = s.rangeStart;
    s.chebyshevEnd = s.rangeEnd;
    globalParameters().globalValue[GLOBAL_WAVELENGTH] = s.wavelength[0];
    globalParameters().globalValue[GLOBAL_BACKGROUND_FIRST] = 80.0f;
    PatternArrays& p = patternArrays();
    p.dataStart = s.rangeStart;
    p.dataStep = s.rangeStep;
    p.dataEnd = s.rangeEnd;
    p.pointCount = count;
    for (int i = 0; i < p.pointCount; ++i) {
        p.twoTheta[i] = s.rangeStart + i * s.rangeStep;
        p.pointWidth[i] = s.rangeStep;
    }
}

struct AtomSetup {
    int z;                     // element of the scattering set
    std::array<float, 3> xyz;
};

// Symbol, metric, reflections and operators of the next phase, as the input
// step sets them up, and its atoms with x, y, z and B refined (cubic phases:
// B only). With fixFirstAtom the first atom's coordinates stay fixed, as a
// floating origin asks.
void AddPhase(const char* symbolText, const std::array<float, 6>& cell, const std::vector<AtomSetup>& atoms,
              int firstAtom, bool fixFirstAtom = false) {
    EngineJob& job = engineJob();
    const int phase = ++job.phaseCount;
    const int p = phase - 1;
    PhaseStructure& ph = phaseStructure();
    std::string symbol = symbolText;
    symbol.resize(20, ' ');
    ph.spaceGroupSymbol[p] = symbol;
    std::string copy = symbol;
    InterpretSpaceGroup(copy);
    ph.laueClass[p] = symmetryData().currentLaueClass;
    ph.currentCell = cell;
    ph.inputCell[p] = cell;
    ph.directCell[p] = cell;
    int error = 0;
    ComputeMetricTensors(error);
    auto& v = ph.phaseValue[p];
    const auto& g = ph.currentMetric;
    const float metric[6] = {g[0][0], g[1][1], g[2][2], g[1][2], g[0][2], g[0][1]};
    for (int i = 0; i < 6; ++i) v[PHASE_METRIC_FIRST + i] = metric[i];
    v[PHASE_SCALE] = 0.001f;
    v[PHASE_OVERALL_B] = 0.5f;
    v[PHASE_ORIENTATION_1] = v[PHASE_ORIENTATION_2] = 1.0f;
    v[PHASE_U + 2] = 0.004f;
    v[PHASE_SHAPE_FIRST] = 0.4f;
    ph.orientationVectors[p] = {0, 0, 1, 0, 1, 0};
    ph.halfWidthAnisotropy[p] = {0, 0, 1};
    InstrumentSettings& s = instrumentSettings();
    for (int i = 0; i < 3; ++i) {
        s.currentHalfWidth[i] = v[PHASE_U + i];
        s.currentPeakShape[i] = v[PHASE_SHAPE_FIRST + i];
    }
    GenerateReflections(phase, {0.0f, 0.0f, 0.0f}, error);
    GeneratePhaseOperators(phase, error);

    // The atoms' own B refine, so the overall B stays fixed (the two are not independent).
    for (int slot : {PHASE_SCALE, PHASE_U, PHASE_U + 1, PHASE_U + 2, PHASE_SHAPE_FIRST,
                     PHASE_SHAPE_FIRST + 1})
        Refine(ph.phaseCode[p][slot], ph.phaseCodeword[p][slot]);
    // The metric coefficients the Laue class leaves free.
    const bool cubic = cell[0] == cell[1] && cell[1] == cell[2];
    const bool triclinic = cell[3] != 90.0f && cell[5] != 90.0f;
    if (cubic) {
        Refine(ph.phaseCode[p][PHASE_METRIC_FIRST], ph.phaseCodeword[p][PHASE_METRIC_FIRST]);
        for (int i = 1; i < 3; ++i) {
            ph.phaseCode[p][PHASE_METRIC_FIRST + i] = ph.phaseCode[p][PHASE_METRIC_FIRST];
            ph.phaseCodeword[p][PHASE_METRIC_FIRST + i] = 1.0f;
        }
    } else if (triclinic) {
        for (int i = 0; i < 6; ++i) Refine(ph.phaseCode[p][PHASE_METRIC_FIRST + i], ph.phaseCodeword[p][PHASE_METRIC_FIRST + i]);
    } else {
        for (int i : {0, 1, 2, 4}) Refine(ph.phaseCode[p][PHASE_METRIC_FIRST + i], ph.phaseCodeword[p][PHASE_METRIC_FIRST + i]);
    }

    ph.atomCount[p] = static_cast<int>(atoms.size());
    AtomTable& table = atomTable();
    ScatteringTables& sets = scatteringTables();
    const auto& elements = crystal::elementTables();
    for (size_t i = 0; i < atoms.size(); ++i) {
        const int a = firstAtom + static_cast<int>(i);
        const int set = atoms[i].z;   // one scattering set per element number
        for (int k = 0; k < 9; ++k) sets.formFactorCoeff[set - 1][k] = elements.formFactorCoefficients[set - 1][k];
        table.atomName[a] = "A" + std::to_string(i + 1);
        table.atomScatteringSet[a] = set;
        table.atomValue[a] = {atoms[i].xyz[0], atoms[i].xyz[1], atoms[i].xyz[2], 0.6f, 1.0f};
        table.atomFlags[a] = {1, 0, 0, 0};
        // The cubic phases' atoms sit on fixed special positions.
        if (!cubic && !(fixFirstAtom && i == 0))
            for (int s : {ATOM_X, ATOM_Y, ATOM_Z}) Refine(table.atomCode[a][s], table.atomCodeword[a][s]);
        Refine(table.atomCode[a][ATOM_B], table.atomCodeword[a][ATOM_B]);
    }
}

std::vector<AtomSetup> RandomAtoms(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<AtomSetup> atoms;
    for (int i = 0; i < count; ++i) atoms.push_back({i % 2 ? 8 : 14, {u(random), u(random), u(random)}});
    return atoms;
}

// The pattern-wide parameters, then the calculated pattern becomes the
// observed one: the cycles then stay at the solution however often they run.
void FinishPattern() {
    GlobalParameters& g = globalParameters();
    for (int s : {GLOBAL_ZERO_POINT, GLOBAL_DISPLACEMENT}) Refine(g.globalCode[s], g.globalCodeword[s]);
    for (int k = 0; k < 6; ++k)
        Refine(g.globalCode[GLOBAL_BACKGROUND_FIRST + k], g.globalCodeword[GLOBAL_BACKGROUND_FIRST + k]);
    engineJob().refinedCount = nextCode;

    int error = 0;
    AssignReflections(error);
    RunLeastSquaresCycles(error);
    PatternArrays& p = patternArrays();
    for (int i = 0; i < p.pointCount; ++i) {
        float y = p.backgroundCalc[i];
        for (int ph = 0; ph < engineJob().phaseCount; ++ph) y += p.phaseIntensity[i][ph];
        p.yObs[i] = y + 1.0f;
        p.weight[i] = y > 0 ? 1.0f / (y + 1.0f) : 0.0f;
    }
    engineJob().jobType = 1;
    engineJob().convergenceLimit = 0.0f;
}

// Three phases on 10001 points, 93 parameters.
void SetUpThreePhases() {
    StartRun(10.0f, 0.01f, 10001);
    AddPhase("P 21/C", {7.12f, 9.43f, 11.06f, 90.0f, 103.5f, 90.0f}, RandomAtoms(14, 7), 0);
    AddPhase("P M 3 M", {3.905f, 3.905f, 3.905f, 90, 90, 90}, {{38, {0, 0, 0}}, {22, {0.5f, 0.5f, 0.5f}}, {8, {0.5f, 0.5f, 0}}}, 14);
    AddPhase("F M 3 M", {5.64f, 5.64f, 5.64f, 90, 90, 90}, {{11, {0, 0, 0}}, {17, {0.5f, 0.5f, 0.5f}}}, 17);
    FinishPattern();
}

// One P 1 phase of 95 atoms on 19979 points, 397 parameters (the first
// atom's coordinates fixed).
void SetUpLargeStructure() {
    StartRun(5.0f, 0.005f, 19979);
    AddPhase("P 1", {9.52f, 10.21f, 11.34f, 91.3f, 97.2f, 93.1f}, RandomAtoms(95, 11), 0, true);
    FinishPattern();
}

// The floor of one cycle: a dense normal matrix of n parameters over the
// points, every pair a <= b, single-precision rows and accumulators, formed
// by a plain loop. Returns seconds.
double FloorSeconds(int n, int points) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    constexpr int ROWS = 64;   // distinct derivative rows, reused over the points
    std::vector<float> rows(size_t(ROWS) * n), weights(ROWS);
    for (float& v : rows) v = u(random);
    for (float& w : weights) w = 0.5f + 0.5f * u(random);
    std::vector<float> A(size_t(n) * n, 0.0f);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < points; ++i) {
        const float* J = &rows[size_t(i % ROWS) * n];
        const float w = weights[i % ROWS];
        for (int a = 0; a < n; ++a) {
            const float h = w * J[a];
            float* row = &A[size_t(a) * n];
            for (int b = a; b < n; ++b) row[b] += h * J[b];
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(A.data());
    benchmark::ClobberMemory();
    return seconds;
}

// Cycles of one run per iteration (the convergence limit is 0: each runs).
constexpr int CYCLES_PER_RUN = 4;

// The listing and parameter file of a benchmark run, open while it lives.
class RunFiles {
public:
    RunFiles() {
        OpenFileOnFreeUnit(listing_, "listing", "SCRATCH");
        OpenFileOnFreeUnit(parameters_, "parameters", "SCRATCH");
        // The record rewrite after each cycle replaces the block from the first SCAL line.
        WriteSlotLine(parameters_, "TITL      benchmark");
        WriteSlotLine(parameters_, "SCAL      0.001");
        RewindSlot(parameters_);
        engineFiles().listFileSlot = listing_;
        engineFiles().parameterFileSlot = parameters_;
    }
    ~RunFiles() {
        engineFiles().listFileSlot = engineFiles().parameterFileSlot = 0;
        for (int slot : {listing_, parameters_})
            if (slot > 0) CloseSlot(slot);
    }
    RunFiles(const RunFiles&) = delete;
    RunFiles& operator=(const RunFiles&) = delete;

private:
    int listing_ = 0, parameters_ = 0;
};

void RunCycles(benchmark::State& state, void (*setUp)()) {
    setUp();
    engineJob().maxCycles = CYCLES_PER_RUN;
    RunFiles files;
    int error = 0;
    double cycleSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        RunLeastSquaresCycles(error);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds / CYCLES_PER_RUN);
        cycleSeconds += seconds / CYCLES_PER_RUN;
        if (error != 0) state.SkipWithError("the cycle ended the run");
    }
    const int n = engineJob().refinedCount;
    const int points = patternArrays().pointCount;
    double floor = FloorSeconds(n, points);
    for (int k = 0; k < 2; ++k) floor = std::min(floor, FloorSeconds(n, points));
    state.counters["points"] = points;
    state.counters["parameters"] = n;
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["ratio"] = cycleSeconds / double(state.iterations()) / floor;
}

// What a run does between two cycles whose windows stay as they are: the
// windows compared with the peaks after the shifts (FollowReflectionWindows),
// once the pattern's cycles have settled.
void FollowWindows(benchmark::State& state, void (*setUp)()) {
    setUp();
    engineJob().maxCycles = CYCLES_PER_RUN;
    RunFiles files;
    int error = 0;
    RunLeastSquaresCycles(error);
    for (auto _ : state) benchmark::DoNotOptimize(FollowReflectionWindows(1));
    int reflections = 0;
    for (int count : reflectionList().phaseReflectionCount) reflections += count;
    state.counters["reflections"] = reflections;
}

void BM_FollowWindowsThreePhases(benchmark::State& state) { FollowWindows(state, SetUpThreePhases); }
BENCHMARK(BM_FollowWindowsThreePhases)->Unit(benchmark::kMillisecond);

void BM_FollowWindowsLargeStructure(benchmark::State& state) { FollowWindows(state, SetUpLargeStructure); }
BENCHMARK(BM_FollowWindowsLargeStructure)->Unit(benchmark::kMillisecond);

void BM_RefinementCycle(benchmark::State& state) { RunCycles(state, SetUpThreePhases); }
BENCHMARK(BM_RefinementCycle)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_LargeStructureCycle(benchmark::State& state) { RunCycles(state, SetUpLargeStructure); }
BENCHMARK(BM_LargeStructureCycle)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace korvane::engine
