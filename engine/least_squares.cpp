// Least-squares cycles; see least_squares.hpp.
#include "engine/least_squares.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "engine/agreement.hpp"
#include "engine/assignment.hpp"
#include "engine/axial_divergence.hpp"
#include "engine/cell_esds.hpp"
#include "engine/cycle_output.hpp"
#include "engine/engine_state.hpp"
#include "engine/metric.hpp"
#include "engine/parameter_names.hpp"
#include "engine/point_blocks.hpp"
#include "engine/point_profile.hpp"
#include "engine/restraints.hpp"
#include "engine/structure_factor.hpp"
#include "engine/window_layout.hpp"

namespace korvane::engine {
namespace {

constexpr int LIMIT_MARK = 1000;       // limit reached in this cycle
constexpr int TESTED_MARK = 2000;      // limit tested but not reached
constexpr int LOG_LINE_LENGTH = 100;
// A pivot of the inversion at most this (times the order) is taken as 0:
// every row is scaled to a largest element of 1, so the matrix is singular
// to the precision of double. A singular matrix rarely leaves an exact 0
// (with fused multiply-adds the cancellation of equal rows leaves their
// rounding).
constexpr double SINGULAR_PIVOT = 1e-14;
// An axial ratio below this counts as 0: its profile is that of 0 to the
// precision of the pattern, and a starting value of 0 may carry the trial
// shift (1e-20) of the input's limits.
constexpr float RATIO_AT_ZERO = 1e-6f;
// Two axial ratios refined on parameters of their own (SolvePairWithinBounds)
// are stepped in their sum s and the smaller one's share of it. A step keeps
// the sum within [s (1 - b), s (1 + PAIR_SUM_GROWTH b)] and moves the share
// by at most b' times its distance from the nearer end (0 or 1/2): always
// near an end (a share below NEAR_ZERO_SHARE or within NEAR_EQUAL_SHARE of
// 1/2, before or after the step), elsewhere only once the share's moves have
// turned back (b' below PAIR_BOUND). Between those shares (the smaller ratio
// between a seventh and seven ninths of the larger) the data tell the two
// ratios apart, and a step of the share is taken as solved.
constexpr double NEAR_ZERO_SHARE = 0.125;
constexpr double NEAR_EQUAL_SHARE = 0.0625;
constexpr double PAIR_BOUND = 0.5;
constexpr double PAIR_SUM_GROWTH = 4.0;
// A bound is multiplied by BOUND_SHRINK when the pair's move reverses the
// last one while the fit settles, by BOUND_GROWTH (up to PAIR_BOUND) when it
// does not.
constexpr double BOUND_SHRINK = 0.5;
constexpr double BOUND_GROWTH = 1.25;
// The fit settles once a cycle's weighted squared differences are no more
// than this share below the last cycle's, and no more than this share above
// them; until then the split waits.
constexpr float SETTLING_FALL = 0.02f;
// A fit is worse than the last one once its weighted squared differences
// exceed the last cycle's by this share: at a fit they wander by less with
// the last small shifts and the rounding of their single-precision sums.
constexpr float WORSE_FIT = 1e-4f;
// A pair that starts with the smaller ratio at 0 or the two equal (where the
// split has no derivative) starts this share of the sum off that end.
constexpr double START_OFF_END = 0.02;
// A run that ends at an Rwp more than this times the lowest of its cycles
// says so: the convergence test sees the shifts, not the fit.
constexpr float WORSE_END = 1.2f;
constexpr const char* WINDOWS_MOVED = " Reflection windows moved with the refined widths and positions: one more cycle";
constexpr const char* SINGULAR_MATRIX = " Singular normal matrix: the refined parameters are not independent";

void DebugLine(const char* text) {
    if (engineJob().engineDebug) WriteListingLine(text);
}

int Sign(float v) { return v >= 0 ? 1 : -1; }

// Step 4: the calculated background from the refined coefficients.
void ComputeBackground() {
    PatternArrays& pattern = patternArrays();
    const auto& value = globalParameters().globalValue;
    int terms = 0;   // up to the last coefficient that is not 0
    for (int k = 0; k < MAX_BACKGROUND_TERMS; ++k)
        if (value[GLOBAL_BACKGROUND_FIRST + k] != 0) terms = k + 1;
    std::array<float, MAX_BACKGROUND_TERMS> basis{};
    for (int i = 0; i < pattern.pointCount; ++i) {
        refinementStatistics().currentTwoTheta = pattern.twoTheta[i];
        pattern.backgroundCalc[i] = 0;
        if (pattern.reflectionWindow[i] == EXCLUDED_WINDOW) continue;
        ComputeBackgroundBasis(basis, pattern.twoTheta[i], terms);
        float sum = 0;
        for (int k = 0; k < terms; ++k) sum += value[GLOBAL_BACKGROUND_FIRST + k] * basis[k];
        pattern.backgroundCalc[i] = sum + value[GLOBAL_BACKGROUND_SCALE] * pattern.backgroundObs[i];
    }
}

// Steps 3 and 5: clear the sums and calculate every point that takes part.
void CalculatePattern(int n, int& error) {
    NormalEquations& normal = normalEquations();
    ReflectionList& reflections = reflectionList();
    RefinementStatistics& st = refinementStatistics();
    const PatternArrays& pattern = patternArrays();
    const EngineJob& job = engineJob();

    std::fill(normal.rightHandSide.begin(), normal.rightHandSide.begin() + n, 0.0f);
    for (int i = 0; i < n; ++i) std::fill(normal.normalMatrix[i].begin(), normal.normalMatrix[i].begin() + n, 0.0f);
    reflections.reflectionObsSum.fill(0);
    reflections.reflectionVarSum.fill(0);
    reflections.reflectionProfileSum.fill(0);
    st.observationCount = 0;
    int next = 1;

    if (job.backgroundType < 1) ComputeBackground();

    PointBlocks blocks;      // the points' rows enter the normal matrix block by block
    ReflectionPass pass;     // and each reflection is laid out for them once
    for (int i = 0; i < pattern.pointCount; ++i) {
        st.currentTwoTheta = pattern.twoTheta[i];
        const int window = pattern.reflectionWindow[i];
        if (window == EXCLUDED_WINDOW || (window == 0 && job.backgroundType > 0)) continue;
        st.firstReflection = window % 8000;
        st.lastReflection = (window / 8000) % 8000;
        ++st.observationCount;
        for (int r = next; r <= st.lastReflection; ++r) ComputeStructureFactor(r);
        next = std::max(st.lastReflection + 1, next);
        if (pattern.weight[i] > 0 || job.jobType > 2) {
            ComputePointProfile(i + 1, error);
            if (error) {
                error = 1;
                return;
            }
        }
    }
}

// Step 10: every parameter without a derivative is listed; true when any.
bool ListZeroDerivatives(int n) {
    const auto& matrix = normalEquations().normalMatrix;
    bool any = false;
    for (int i = 0; i < n; ++i)
        if (matrix[i][i] == 0.0f) {
            WriteFailureLine(fixed::formatLine("(' Zero derivative for  ',A20)", GetParameterLabel(i + 1)));
            any = true;
        }
    return any;
}

// The parameters (1-based) whose equation holds a value that is not finite.
std::vector<int> NonFiniteEquations(int n) {
    const NormalEquations& normal = normalEquations();
    std::vector<int> rows;
    for (int i = 0; i < n; ++i) {
        bool finite = std::isfinite(normal.rightHandSide[i]);
        for (int j = 0; j < n && finite; ++j) finite = std::isfinite(normal.normalMatrix[i][j]);
        if (!finite) rows.push_back(i + 1);
    }
    return rows;
}

// Row and column p (1-based) of the normal matrix cleared but the diagonal.
void Decouple(int p, int n) {
    auto& matrix = normalEquations().normalMatrix;
    if (p < 1 || p > n) return;
    for (int j = 0; j < n; ++j)
        if (j != p - 1) matrix[p - 1][j] = matrix[j][p - 1] = 0.0f;
}

// The two axial ratios refined on parameters of their own, neither fixed at
// zero: their codes, codeword multipliers and values (ratio 1, ratio 2).
struct RatioPair {
    std::array<int, 2> code{};
    std::array<float, 2> factor{}, value{};
};

bool RefinedRatioPair(int n, RatioPair& pair) {
    const GlobalParameters& global = globalParameters();
    for (int k = 0; k < 2; ++k) {
        const int slot = GLOBAL_AXIAL_RATIO_1 + k;
        pair.code[k] = global.globalCode[slot];
        pair.factor[k] = global.globalCodeword[slot];
        pair.value[k] = global.globalValue[slot];
        if (pair.code[k] < 1 || pair.code[k] > n || parameterLimits().fixedAtZero[pair.code[k] - 1] ||
            pair.factor[k] == 0.0f)
            return false;
    }
    return pair.code[0] != pair.code[1];
}

// Step 11: decouple parameters clipped in the previous cycle, remove marks;
// decouple the axial ratios held at zero as well, for as long as they are.
void ReleaseLimitMarks(int n) {
    ParameterLimits& limits = parameterLimits();
    for (int c = 1; c <= limits.limitList[0]; ++c) {
        const int e = limits.limitList[c] - LIMIT_MARK;
        if (std::abs(e) <= MAX_REFINED_PARAMETERS) {
            if (e != 0) Decouple(normalEquations().refinedParameterCode[std::abs(e) - 1], n);
            limits.limitList[c] = e;
        } else if (e > MAX_REFINED_PARAMETERS) {
            limits.limitList[c] -= TESTED_MARK;
        }
    }
    for (int code = 1; code <= n; ++code) {
        if (limits.stoppedAtZero[code - 1]) limits.heldAtZero[code - 1] = true;
        limits.stoppedAtZero[code - 1] = false;
        if (limits.heldAtZero[code - 1]) Decouple(code, n);
    }
}

// A code whose axial ratios are fixed at zero takes no part in the
// solution: decoupled, and with an equation of its own that can be solved
// (its shift is not applied).
void SetAsideFixedRatio(int code, int n) {
    NormalEquations& normal = normalEquations();
    Decouple(code, n);
    float& diagonal = normal.normalMatrix[code - 1][code - 1];
    if (!std::isfinite(diagonal) || diagonal <= 0.0f) diagonal = 1.0f;
    if (!std::isfinite(normal.rightHandSide[code - 1])) normal.rightHandSide[code - 1] = 0.0f;
}

void SetAsideFixedRatios(int n) {
    for (int code = 1; code <= n; ++code)
        if (parameterLimits().fixedAtZero[code - 1]) SetAsideFixedRatio(code, n);
}

// The codes of the refined axial ratios to fix at zero when the normal
// equations cannot be solved: that of the smaller ratio, or of both when both
// are 0. Near zero the two ratios act on the profile alike: while no node of
// the quadrature lies below the inflection their columns are equal.
std::vector<int> AxialRatiosToFix(int n) {
    const GlobalParameters& global = globalParameters();
    struct Ratio {
        int code;
        float value;
    };
    std::vector<Ratio> refined;
    for (int slot : {GLOBAL_AXIAL_RATIO_1, GLOBAL_AXIAL_RATIO_2}) {
        const int code = global.globalCode[slot];
        if (code >= 1 && code <= n && !parameterLimits().fixedAtZero[code - 1])
            refined.push_back({code, global.globalValue[slot]});
    }
    if (refined.size() == 2 && refined[0].code != refined[1].code) {
        if (refined[0].value < RATIO_AT_ZERO && refined[1].value < RATIO_AT_ZERO)
            return {refined[0].code, refined[1].code};
        return {refined[1].value <= refined[0].value ? refined[1].code : refined[0].code};
    }
    if (refined.empty()) return {};
    return {refined[0].code};
}

// The rows and columns 1..n of the normal matrix and the right-hand side.
struct SavedEquations {
    std::vector<float> matrix, rhs;
};

SavedEquations SaveEquations(int n) {
    const NormalEquations& normal = normalEquations();
    SavedEquations saved;
    for (int i = 0; i < n; ++i)
        saved.matrix.insert(saved.matrix.end(), normal.normalMatrix[i].begin(), normal.normalMatrix[i].begin() + n);
    saved.rhs.assign(normal.rightHandSide.begin(), normal.rightHandSide.begin() + n);
    return saved;
}

void RestoreMatrix(const SavedEquations& saved, int n) {
    NormalEquations& normal = normalEquations();
    for (int i = 0; i < n; ++i)
        std::copy_n(saved.matrix.begin() + static_cast<long>(i) * n, n, normal.normalMatrix[i].begin());
}

void RestoreEquations(const SavedEquations& saved, int n) {
    RestoreMatrix(saved, n);
    std::copy(saved.rhs.begin(), saved.rhs.end(), normalEquations().rightHandSide.begin());
}

// Steps 18 and 19: the largest and average shift/e.s.d. and the log line.
void ReportLargestShift(int n) {
    const NormalEquations& normal = normalEquations();
    RefinementStatistics& st = refinementStatistics();
    st.maxShiftOverEsd = 0;
    int largest = 0;
    float sum = 0;
    for (int i = 0; i < n; ++i) {
        // A shift below the resolution of every value it moves counts as none.
        const float r = normal.shiftBelowResolution[i]
                            ? 0.0f
                            : normal.rightHandSide[i] / std::sqrt(std::abs(normal.normalMatrix[i][i]));
        sum += std::abs(r);
        if (std::abs(r) > std::abs(st.maxShiftOverEsd)) {
            st.maxShiftOverEsd = r;
            largest = i + 1;
        }
    }
    st.averageShiftOverEsd = n > 0 ? sum / static_cast<float>(n) : 0.0f;
    std::string line = fixed::formatLine("(' Max. shift/e.s.d.:',E12.4,' (',A20,' )  Average: ',E12.4)",
                                         st.maxShiftOverEsd, GetParameterLabel(largest),
                                         st.averageShiftOverEsd);
    line.resize(LOG_LINE_LENGTH, ' ');
    WriteLogLine(line);
}

int Stop(int& error, const std::string& line) {
    WriteFailureLine(line);
    error = 1;
    return error;
}

// A failure that names its parameter, in the listing and the log.
void StopNaming(int& error, std::string_view layout, int code) {
    const std::string line = fixed::formatLine(layout, GetParameterLabel(code));
    Stop(error, line);
    WriteLogLine(line);
}

// The smaller ratio's code s is tied to the larger's code l by the affine
// relation x_s = k x_l + c of their shifts (least-squares shifts, before the
// relaxation factor), so that the solution for l and every other parameter
// knows how s follows: the right-hand side takes c times column s off, row
// and column l take k times those of s, and s is decoupled. After the
// inversion (TakeTiedRatio) s's row and column of the inverse are k times
// l's; its shift is k times l's plus c.
struct RatioTie {
    int tied = 0, other = 0;   // codes, 1-based; 0: none
    float factor = 0.0f;
};

void TieRatio(const RatioTie& tie, int n) {
    auto& matrix = normalEquations().normalMatrix;
    auto& rhs = normalEquations().rightHandSide;
    const int h = tie.tied - 1, o = tie.other - 1;
    const float k = tie.factor;
    matrix[o][o] += 2.0f * k * matrix[o][h] + k * k * matrix[h][h];
    for (int j = 0; j < n; ++j)
        if (j != o && j != h) matrix[o][j] = matrix[j][o] = matrix[o][j] + k * matrix[h][j];
    rhs[o] += k * rhs[h];
    Decouple(tie.tied, n);
}

void TakeTiedRatio(const RatioTie& tie, int n) {
    auto& matrix = normalEquations().normalMatrix;
    const int h = tie.tied - 1, o = tie.other - 1;
    const float k = tie.factor;
    for (int j = 0; j < n; ++j)
        if (j != h) matrix[h][j] = matrix[j][h] = k * matrix[o][j];
    matrix[h][h] = k * k * matrix[o][o];
}

// The profile is symmetric in the two ratios, and at both ends of the share
// (one ratio at 0, the two equal) it changes with the square of the distance
// from the end: a linear step from near an end goes about twice as far as
// the data ask, past the end or onto the flat near 0 where the quadrature no
// longer tells the two apart; and far from the fit the split takes up the
// misfit of parameters that have not yet settled. The bounds of the pair's
// steps over a run, and what the last cycle saw:
struct PairSteps {
    double sumBound = PAIR_BOUND, shareBound = PAIR_BOUND;
    double lastSumMove = 0, lastShareMove = 0;
    float lastSquares = 0;      // the weighted squared differences of the last cycle; 0: none yet
    bool bounded = false;       // the last cycle's step was not the solution's
    bool holdsOpen = false;     // this cycle cannot end the run
};

// Whether the fit settles: a cycle's weighted squared differences neither
// fell by more than SETTLING_FALL from the last cycle's (the fit still falls
// fast) nor rose by more (the last step made it worse, as a step far from
// the fit may: then the split is no better known than before). A rise
// within the rounding of the sums is no rise.
bool Settling(float squares, float lastSquares) {
    return lastSquares > 0 && lastSquares <= squares * (1 + SETTLING_FALL) &&
           squares <= lastSquares * (1 + SETTLING_FALL);
}

// The smaller of two values (0 or 1; 0 when they are equal).
int Smaller(const std::array<float, 2>& v) { return v[1] < v[0] ? 1 : 0; }

// The pair's values after the shifts of rightHandSide (relaxed, before any
// other rule of the shift step).
std::array<double, 2> ShiftedPair(const RatioPair& pair) {
    std::array<double, 2> w{};
    for (int k = 0; k < 2; ++k)
        w[k] = static_cast<double>(pair.value[k]) +
               static_cast<double>(normalEquations().rightHandSide[pair.code[k] - 1]) * pair.factor[k];
    return w;
}

// The share of ratio s in the values w (the share as it stands, given as
// share, when their sum is not above 0).
double ShareOf(const std::array<double, 2>& w, int s, double share) {
    const double sum = w[0] + w[1];
    return sum > 0 ? w[s] / sum : share;
}

// A share of the smaller ratio near an end: near 0, or near 1/2 (the two
// ratios nearly equal), or past it.
bool NearAnEnd(double share) { return share < NEAR_ZERO_SHARE || share > 0.5 - NEAR_EQUAL_SHARE; }

// Brings the values w that a step would give the pair into its bounds (the
// smaller ratio s of the pair as it stands); true when it did.
bool BoundPairStep(const RatioPair& pair, int s, const PairSteps& steps, std::array<double, 2>& w) {
    const double sum = static_cast<double>(pair.value[0]) + pair.value[1];
    const double share = pair.value[s] / sum, reach = steps.shareBound * std::min(share, 0.5 - share);
    const double low = sum * (1 - steps.sumBound), high = sum * (1 + PAIR_SUM_GROWTH * steps.sumBound);
    double newSum = w[0] + w[1], newShare = ShareOf(w, s, share);
    // The rounding of the values does not count as a step past a bound.
    constexpr double SLACK = 1e-9;
    bool bounded = false;
    if (newSum < low * (1 - SLACK) || newSum > high * (1 + SLACK)) {
        newSum = std::clamp(newSum, low, high);
        bounded = true;
    }
    const bool shareBounded = NearAnEnd(share) || NearAnEnd(newShare) || steps.shareBound < PAIR_BOUND;
    if (shareBounded && (newShare < (share - reach) * (1 - SLACK) || newShare > (share + reach) * (1 + SLACK))) {
        newShare = std::clamp(newShare, share - reach, share + reach);
        bounded = true;
    }
    if (bounded) {
        w[s] = newSum * newShare;
        w[1 - s] = newSum * (1 - newShare);
    }
    return bounded;
}

// After a cycle's step to w while the fit settles: a bound halves when the
// move of its quantity reverses the last move, and grows back otherwise.
void FollowPairMoves(const RatioPair& pair, const std::array<double, 2>& w, PairSteps& steps) {
    const int s = Smaller(pair.value);
    const double sum = static_cast<double>(pair.value[0]) + pair.value[1], newSum = w[0] + w[1];
    if (!(sum > 0) || !(newSum > 0)) return;
    auto follow = [](double move, double& last, double& bound) {
        if (move * last < 0)
            bound *= BOUND_SHRINK;
        else if (move != 0)
            bound = std::min(bound * BOUND_GROWTH, PAIR_BOUND);
        if (move != 0) last = move;
    };
    follow(newSum - sum, steps.lastSumMove, steps.sumBound);
    follow(w[s] / newSum - pair.value[s] / sum, steps.lastShareMove, steps.shareBound);
}

// The saved equations solved with the pair's (relaxed) values after the
// step given as w: every other parameter reckons with them. 0, or the
// parameter where the inversion failed.
int SolveWithPairGiven(const SavedEquations& saved, const RatioPair& pair, const std::array<double, 2>& w, int n) {
    RestoreEquations(saved, n);
    NormalEquations& normal = normalEquations();
    auto& matrix = normal.normalMatrix;
    auto& rhs = normal.rightHandSide;
    std::array<double, 2> shift{}, unrelaxed{};
    std::array<int, 2> c{};
    for (int k = 0; k < 2; ++k) {
        c[k] = pair.code[k] - 1;
        shift[k] = (w[k] - pair.value[k]) / pair.factor[k];
        const float relaxation = normal.relaxationFactor[c[k]];
        unrelaxed[k] = relaxation != 0 ? shift[k] / relaxation : 0.0;
    }
    for (int i = 0; i < n; ++i)
        if (i != c[0] && i != c[1])
            rhs[i] = static_cast<float>(rhs[i] - matrix[i][c[0]] * unrelaxed[0] - matrix[i][c[1]] * unrelaxed[1]);
    for (int k = 0; k < 2; ++k) {
        Decouple(c[k] + 1, n);
        rhs[c[k]] = static_cast<float>(matrix[c[k]][c[k]] * unrelaxed[k]);
    }
    const int failed = InvertNormalMatrix(n);
    if (failed == 0)
        for (int k = 0; k < 2; ++k) rhs[c[k]] = static_cast<float>(shift[k]);
    return failed;
}

// The saved equations solved with the pair tied so that, after the
// (relaxed) shifts, the smaller ratio s keeps the given share of the sum.
// 0, or the parameter where the inversion failed.
int SolveAtShare(const SavedEquations& saved, const RatioPair& pair, int s, double share, int n) {
    RestoreEquations(saved, n);
    NormalEquations& normal = normalEquations();
    const int l = 1 - s, cs = pair.code[s] - 1, cl = pair.code[l] - 1;
    // v_s + f_s x_s = kappa (v_l + f_l x_l)
    const double kappa = share / (1 - share);
    const double k = kappa * pair.factor[l] / pair.factor[s];
    const double c = (kappa * pair.value[l] - pair.value[s]) / pair.factor[s];
    const float relaxation = normal.relaxationFactor[cl] != 0 ? normal.relaxationFactor[cl] : 1.0f;
    for (int i = 0; i < n; ++i)
        normal.rightHandSide[i] =
            static_cast<float>(normal.rightHandSide[i] - c / relaxation * normal.normalMatrix[i][cs]);
    const RatioTie tie{cs + 1, cl + 1, static_cast<float>(k)};
    TieRatio(tie, n);
    if (!NonFiniteEquations(n).empty()) return cs + 1;
    const int failed = InvertNormalMatrix(n);
    if (failed != 0) return failed;
    TakeTiedRatio(tie, n);
    normal.rightHandSide[cs] = static_cast<float>(k * normal.rightHandSide[cl] + c);
    return 0;
}

// The least radicand U tan^2 + V tan + W over the pattern's range of each
// phase's width (either side of profile 6) that a refined U, V or W moves,
// before (at) and after (after) the shifts of rightHandSide (relaxed), times
// share: where the radicand is 0 or below the width is held at its least and
// moves with none of them.
struct WidthRadicand {
    double at = 0, after = 0;
};

std::vector<WidthRadicand> LeastWidthRadicands(int n, double share) {
    const InstrumentSettings& settings = instrumentSettings();
    const PhaseStructure& phases = phaseStructure();
    const auto& rhs = normalEquations().rightHandSide;
    const double tanLow = std::tan(std::max(settings.rangeStart, 0.0f) * std::numbers::pi / 360);
    const double tanHigh = std::tan(std::min(settings.rangeEnd, 179.0f) * std::numbers::pi / 360);
    auto least = [&](const std::array<double, 3>& uvw) {
        auto radicand = [&](double t) { return (uvw[0] * t + uvw[1]) * t + uvw[2]; };
        double value = std::min(radicand(tanLow), radicand(tanHigh));
        if (uvw[0] > 0) {
            const double vertex = -uvw[1] / (2 * uvw[0]);
            if (vertex > tanLow && vertex < tanHigh) value = std::min(value, radicand(vertex));
        }
        return value;
    };
    const int phaseCount = std::clamp(engineJob().phaseCount, 0, MAX_PHASES);
    const bool split = engineJob().profileFunction == 6;
    std::vector<WidthRadicand> sides;
    for (int p = 0; p < phaseCount; ++p)
        for (int first : {PHASE_U, PHASE_RIGHT_U}) {
            if (first == PHASE_RIGHT_U && !split) continue;
            std::array<double, 3> before{}, after{};
            bool shifted = false;
            for (int k = 0; k < 3; ++k) {
                const int code = phases.phaseCode[p][first + k];
                before[k] = after[k] = phases.phaseValue[p][first + k];
                if (code >= 1 && code <= n) {
                    after[k] += share * static_cast<double>(rhs[code - 1]) * phases.phaseCodeword[p][first + k];
                    shifted = true;
                }
            }
            if (shifted) sides.push_back({least(before), least(after)});
        }
    return sides;
}

// Whether the shifts of rightHandSide take a width to zero somewhere in the
// pattern's range (LeastWidthRadicands).
bool ShiftsTakeAWidthToZero(int n) {
    for (const WidthRadicand& side : LeastWidthRadicands(n, 1.0))
        if (side.after <= 0) return true;
    return false;
}

// A width may fall by at most this share of its square in a cycle whose
// shifts would take it to zero.
constexpr double WIDTH_FALL = 0.5;
constexpr int SHORTENING_STEPS = 40;
// Shifts that take a width towards zero in more cycles in a row than this
// are those of a pattern that has the width at zero (another term, the size
// say, takes up all of it): they are no longer shortened, the width is held
// at its least, and the next cycle names the parameters that no longer move
// it.
constexpr int MOST_SHORTENED_IN_A_ROW = 3;

// When the cycle's shifts would take a width that is above zero everywhere
// in the range to zero somewhere (where it would stop moving with U, V and
// W, and the next cycle could not solve for them), every shift is to be
// shortened alike to the longest share of itself that leaves each such
// width's least square at no less than 1 - WIDTH_FALL of what it is (the
// least square of a width is concave in the share, so such shares form one
// interval from 0). Returns that share, 1 when nothing is to be shortened.
double ShareKeepingTheWidths(int n) {
    auto keeps = [n](double share) {
        for (const WidthRadicand& side : LeastWidthRadicands(n, share))
            if (side.at > 0 && side.after < (1 - WIDTH_FALL) * side.at) return false;
        return true;
    };
    bool takes = false;
    for (const WidthRadicand& side : LeastWidthRadicands(n, 1.0))
        takes = takes || (side.at > 0 && side.after <= 0);
    if (!takes) return 1.0;
    double low = 0.0, high = 1.0;
    for (int step = 0; step < SHORTENING_STEPS; ++step) {
        const double mid = 0.5 * (low + high);
        (keeps(mid) ? low : high) = mid;
    }
    return low;
}

// The least eigenvalue of the reciprocal metric (LeastMetricEigenvalue) of
// each phase whose metric coefficients a refined code moves, before (at) and
// after (after) the shifts of rightHandSide (relaxed), times share: above
// zero while the coefficients are a cell.
struct MetricLeast {
    int phase = 0;   // 1-based
    double at = 0, after = 0;
};

std::vector<MetricLeast> LeastMetricEigenvalues(int n, double share) {
    const PhaseStructure& phases = phaseStructure();
    const auto& rhs = normalEquations().rightHandSide;
    const int phaseCount = std::clamp(engineJob().phaseCount, 0, MAX_PHASES);
    std::vector<MetricLeast> metrics;
    for (int p = 0; p < phaseCount; ++p) {
        std::array<double, 6> before{}, after{};
        bool shifted = false;
        for (int k = 0; k < 6; ++k) {
            const int slot = PHASE_METRIC_FIRST + k, code = phases.phaseCode[p][slot];
            before[k] = after[k] = phases.phaseValue[p][slot];
            if (code >= 1 && code <= n) {
                after[k] += share * static_cast<double>(rhs[code - 1]) * phases.phaseCodeword[p][slot];
                shifted = true;
            }
        }
        if (shifted) metrics.push_back({p + 1, LeastMetricEigenvalue(before), LeastMetricEigenvalue(after)});
    }
    return metrics;
}

// A cell's least eigenvalue may fall by at most this share of itself in a
// cycle whose shifts would take it to none, as a width's square does.
constexpr double CELL_FALL = WIDTH_FALL;

// How far a cycle's shifts are shortened, and why: to keep the cell of
// cellPhase (1-based), or a peak width when cellPhase is 0.
struct Shortening {
    double share = 1.0;   // 1: not shortened
    int cellPhase = 0;
    bool startsAsNone = false;   // share 0: the cell is none before the shifts
};

// When the cycle's shifts would take the cell of a phase to none (the least
// eigenvalue of its reciprocal metric to zero or below: the coefficients
// would describe no cell, and the cycle would have no edges to write), every
// shift is to be shortened alike to the longest share of itself that leaves
// each such least eigenvalue at no less than 1 - CELL_FALL of what it is
// (concave in the share, as a width's least square is). Returns that share
// with the first phase whose cell sets it, share 1 when nothing is to be
// shortened, and share 0 when a cell the shifts would take to none is none
// before them too, so that no share of them keeps a cell.
Shortening ShareKeepingTheCells(int n) {
    const std::vector<MetricLeast> full = LeastMetricEigenvalues(n, 1.0);
    int takes = 0;
    for (const MetricLeast& metric : full) {
        if (metric.after > 0) continue;
        if (!(metric.at > 0)) return {0.0, metric.phase, true};
        if (takes == 0) takes = metric.phase;
    }
    if (takes == 0) return {};
    // The phase whose cell stops the share first: the one that fails at the
    // share just above it.
    int phase = takes;
    auto keeps = [n, &phase](double share) {
        for (const MetricLeast& metric : LeastMetricEigenvalues(n, share))
            if (metric.at > 0 && !(metric.after >= (1 - CELL_FALL) * metric.at)) {
                phase = metric.phase;
                return false;
            }
        return true;
    };
    double low = 0.0, high = 1.0;
    for (int step = 0; step < SHORTENING_STEPS; ++step) {
        const double mid = 0.5 * (low + high);
        (keeps(mid) ? low : high) = mid;
    }
    return {low, phase};
}

// Whether every phase whose metric a refined or tied code moves has a cell
// after the shifts of rightHandSide as the cycle's output adds them (in
// single precision): false, with the phase (1-based) and whether its cell is
// none before the shifts too (a tie's master times a multiplier that makes
// none, say), when one of them has none.
bool CellsAfterTheShifts(int n, int& phase, bool& startsAsNone) {
    const PhaseStructure& phases = phaseStructure();
    const auto& rhs = normalEquations().rightHandSide;
    const int phaseCount = std::clamp(engineJob().phaseCount, 0, MAX_PHASES);
    for (int p = 0; p < phaseCount; ++p) {
        CellVector metric{};
        std::array<double, 6> before{}, after{};
        bool moved = false;
        for (int k = 0; k < 6; ++k) {
            const int slot = PHASE_METRIC_FIRST + k, code = phases.phaseCode[p][slot];
            metric[k] = phases.phaseValue[p][slot];
            before[k] = metric[k];
            if (code >= 1 && code <= n) metric[k] += rhs[code - 1] * phases.phaseCodeword[p][slot];
            moved = moved || code >= 1;
            after[k] = metric[k];
        }
        if (moved && !(LeastMetricEigenvalue(after) > 0 && GivesACell(metric, phases.laueClass[p]))) {
            phase = p + 1;
            startsAsNone = !(LeastMetricEigenvalue(before) > 0);
            return false;
        }
    }
    return true;
}

// The end of a run whose cycle's shifts would take the cell of phase
// (1-based) to none while no share of them keeps it (none before them
// either: startsAsNone), before any record is rewritten with them.
void StopKeepingNoCell(int& error, int cycle, int phase, bool startsAsNone) {
    const std::string cell = "the cell of phase " + std::to_string(phase);
    const std::string line =
        startsAsNone
            ? fixed::formatLine("(' Shifts of cycle',I4,' would leave ',A,' no cell, and it is none before them')",
                                cycle, cell)
            : fixed::formatLine("(' Shifts of cycle',I4,' would take ',A,' to none, and no share of them keeps it')",
                                cycle, cell);
    Stop(error, line + "; the run ends, the parameter file is not updated");
}

// Why a cycle's shifts were shortened, for the lines that say so.
std::string ShorteningReason(const Shortening& shortening) {
    return shortening.cellPhase == 0 ? std::string("take a peak width to zero")
                                     : "take the cell of phase " + std::to_string(shortening.cellPhase) + " to none";
}

// The first cycle's plain solution, the pair's step brought within its
// bounds and every other parameter shifted as the plain solution has it
// (true), when it takes no peak width to zero and moves neither ratio by
// more than their sum (a step the linear model of the split can stand for);
// false otherwise, the equations then to be solved again.
bool TakePlainStepWithinBounds(int n, const RatioPair& pair, PairSteps& steps, const SavedEquations& saved) {
    RestoreEquations(saved, n);
    if (InvertNormalMatrix(n) != 0 || ShiftsTakeAWidthToZero(n)) return false;
    std::array<double, 2> w = ShiftedPair(pair);
    const double sum = static_cast<double>(pair.value[0]) + pair.value[1];
    for (int k = 0; k < 2; ++k)
        if (std::abs(w[k] - pair.value[k]) > sum) return false;
    steps.bounded = BoundPairStep(pair, Smaller(pair.value), steps, w);
    steps.holdsOpen = steps.bounded;
    for (int k = 0; k < 2; ++k)
        normalEquations().rightHandSide[pair.code[k] - 1] =
            static_cast<float>((w[k] - pair.value[k]) / pair.factor[k]);
    return true;
}

// The pair's cycle solved as SolvePairWithinBounds says: until the fit
// settles the split waits.
bool SolvePairStep(int n, const RatioPair& pair, PairSteps& steps, bool settling, const SavedEquations& saved) {
    const double sum = static_cast<double>(pair.value[0]) + pair.value[1];
    const int s = Smaller(pair.value);
    RestoreEquations(saved, n);
    const bool plain = InvertNormalMatrix(n) == 0;
    double share = pair.value[s] / sum;
    SavedEquations inverse;
    if (plain) {
        std::array<double, 2> w = ShiftedPair(pair);
        const bool nearEnd = NearAnEnd(share) || NearAnEnd(ShareOf(w, s, share));
        bool bounded = BoundPairStep(pair, s, steps, w);
        if (!settling && (bounded || nearEnd)) {
            steps.holdsOpen = true;
            const double newSum = w[0] + w[1];
            w[s] = newSum * share;
            w[1 - s] = newSum * (1 - share);
            bounded = true;
        }
        if (!bounded) {
            if (settling) FollowPairMoves(pair, w, steps);
            return true;
        }
        steps.bounded = true;
        share = w[s] / (w[0] + w[1]);
        inverse = SaveEquations(n);
    }
    if (SolveAtShare(saved, pair, s, share, n) != 0) {
        RestoreEquations(saved, n);
        return false;
    }
    std::array<double, 2> w = ShiftedPair(pair);
    if (BoundPairStep(pair, s, steps, w)) {
        const SavedEquations tied = SaveEquations(n);
        if (SolveWithPairGiven(saved, pair, w, n) != 0) {
            RestoreEquations(saved, n);
            return false;
        }
        if (!plain) RestoreMatrix(tied, n);
    }
    if (plain) RestoreMatrix(inverse, n);
    if (settling) FollowPairMoves(pair, w, steps);
    return true;
}

// Solves the equations of a cycle with two ratios on parameters of their
// own, neither held at zero, whose sum is above 0 (true; false, with the
// equations as they were, when there is no such pair or they cannot be
// solved). The plain solution stands when it keeps the pair within its
// bounds. Otherwise the equations are solved again with the pair tied at
// the share on the bound, so that the sum and every other parameter reckon
// with the split taken, and when the sum still passes its bound, once more
// with both ratios' values given there. Until the fit settles (Settling: in
// the first cycle, while it still falls by more than SETTLING_FALL a cycle,
// and after a cycle that made it worse by more) the split waits: a step
// near an end, or one that passes a bound, keeps the share where it is.
// In the first cycle, with no fit yet to go by, a wait whose solution takes
// a peak width to zero somewhere in the range (the widths taking up the
// misfit the split would have) gives way to the plain solution with the
// pair's step within its bounds, when that takes no width to zero and moves
// neither ratio by more than their sum (TakePlainStepWithinBounds). Neither
// a cycle that waits or bounds the step nor one that finds the fit worse
// than before the last bounded step ends the run. The e.s.d.s are those of
// the plain solution whenever the equations can be inverted as they are;
// when they cannot, the pair moves at its share.
bool SolvePairWithinBounds(int n, PairSteps& steps) {
    steps.holdsOpen = false;
    RatioPair pair;
    if (!RefinedRatioPair(n, pair)) return false;
    for (int k = 0; k < 2; ++k)
        if (parameterLimits().heldAtZero[pair.code[k] - 1]) return false;
    const double sum = static_cast<double>(pair.value[0]) + pair.value[1];
    if (!(sum > 0)) return false;
    const float squares = WeightedSquaredDifferences();
    const bool settling = Settling(squares, steps.lastSquares);
    const bool firstCycle = !(steps.lastSquares > 0);
    // A fit worse than before the last bounded step is no place to end.
    const bool worse = steps.bounded && squares > steps.lastSquares * (1 + WORSE_FIT);
    steps.bounded = false;
    steps.lastSquares = squares;

    const SavedEquations saved = SaveEquations(n);
    const PairSteps before = steps;
    if (!SolvePairStep(n, pair, steps, settling, saved)) return false;
    const bool waited = steps.holdsOpen;
    if (firstCycle && waited && ShiftsTakeAWidthToZero(n)) {
        PairSteps plainSteps = before;
        if (TakePlainStepWithinBounds(n, pair, plainSteps, saved)) {
            steps = plainSteps;
        } else {   // the waiting solution again: the plain step took the equations
            steps = before;
            if (!SolvePairStep(n, pair, steps, settling, saved)) return false;
        }
    }
    steps.holdsOpen = steps.holdsOpen || worse;
    return true;
}

// Before the first cycle: a pair that starts where the split has no
// derivative (the smaller ratio at 0, or the two equal) starts a little off
// that end; one that starts near an end stays where it is.
void StartPairOffTheEnds(int n) {
    RatioPair pair;
    if (!RefinedRatioPair(n, pair)) return;
    const double sum = static_cast<double>(pair.value[0]) + pair.value[1];
    if (!(sum > 0)) return;
    const int s = Smaller(pair.value);
    // A share near an end but off it has a derivative: the pair starts
    // there (where the run it came from may have ended).
    if (pair.value[s] >= RATIO_AT_ZERO && pair.value[s] != pair.value[1 - s]) return;
    const double share = std::clamp(pair.value[s] / sum, START_OFF_END, 0.5 - START_OFF_END);
    if (share == pair.value[s] / sum) return;
    GlobalParameters& global = globalParameters();
    global.globalValue[GLOBAL_AXIAL_RATIO_1 + s] = static_cast<float>(sum * share);
    global.globalValue[GLOBAL_AXIAL_RATIO_1 + 1 - s] = static_cast<float>(sum * (1 - share));
}

// Steps 11 and 12: the parameters at a limit or held at zero decoupled, the
// equations inverted; two ratios on parameters of their own within the
// bounds of their step (SolvePairWithinBounds). When the equations hold
// values that are not finite, or cannot be inverted, while an axial ratio
// is refined, the smaller ratio (both when both are 0) is decoupled and the
// same equations are inverted again; it is then fixed at zero for the rest
// of the run, named in the listing and the log. When that fails too, the
// first failure ends the run.
bool SolveNormalEquations(int n, PairSteps& pairSteps, int& error) {
    const std::vector<int> nonFinite = NonFiniteEquations(n);
    ReleaseLimitMarks(n);
    if (nonFinite.empty() && SolvePairWithinBounds(n, pairSteps)) return true;
    const std::vector<int> ratios = AxialRatiosToFix(n);
    int failed = 0;
    if (nonFinite.empty()) {
        const SavedEquations saved = ratios.empty() ? SavedEquations{} : SaveEquations(n);
        failed = InvertNormalMatrix(n);
        if (failed == 0) return true;
        if (!ratios.empty()) RestoreEquations(saved, n);
    }
    if (!ratios.empty()) {
        for (int code : ratios) SetAsideFixedRatio(code, n);
        if (NonFiniteEquations(n).empty() && InvertNormalMatrix(n) == 0) {
            for (int code : ratios) {
                parameterLimits().fixedAtZero[code - 1] = true;
                parameterLimits().heldAtZero[code - 1] = false;
                parameterLimits().stoppedAtZero[code - 1] = false;
                const std::string line =
                    fixed::formatLine("(' Fixed at zero for the rest of the run  ',A20)", GetParameterLabel(code));
                WriteListingLine(line);
                WriteLogLine(line);
            }
            return true;
        }
    }
    for (int code : nonFinite)
        StopNaming(error, "(' Normal equations hold values that are not finite for  ',A20)", code);
    if (nonFinite.empty()) {
        Stop(error, SINGULAR_MATRIX);
        WriteLogLine(SINGULAR_MATRIX);
        StopNaming(error, "(' Pivot failed for  ',A20)", failed);
    }
    return false;
}

// The label of a parameter without its blanks.
std::string ShortLabel(int code) {
    const std::string label = GetParameterLabel(code);
    const size_t first = label.find_first_not_of(' ');
    return first == std::string::npos ? "" : label.substr(first, label.find_last_not_of(' ') - first + 1);
}

// At the end of the cycles: a refined ratio at exactly zero beside a refined
// ratio that is not says so, in the listing and the log.
void ReportRatioAtZero(int n) {
    const GlobalParameters& global = globalParameters();
    for (int k = 0; k < 2; ++k) {
        const int slot = GLOBAL_AXIAL_RATIO_1 + k, other = GLOBAL_AXIAL_RATIO_1 + 1 - k;
        const int code = global.globalCode[slot], otherCode = global.globalCode[other];
        if (code < 1 || code > n || otherCode < 1 || otherCode > n) return;
        if (global.globalValue[slot] != 0.0f || global.globalValue[other] == 0.0f) continue;
        const std::string line = " " + ShortLabel(code) + " ends at zero beside " + ShortLabel(otherCode) +
                                 ": the two axial-divergence ratios could not be told apart there; refine them"
                                 " from another start, at a smaller relaxation or on one parameter";
        WriteListingLine(line);
        WriteLogLine(line);
    }
}

// The lowest Rwp of a run's cycles and its cycle.
struct LowestFit {
    float rwp = std::numeric_limits<float>::infinity();
    int cycle = 0;
};

// At the end of a run that refined, converged or not: an Rwp more than
// WORSE_END times the lowest of its cycles says so, in the listing and the
// log.
void ReportWorseEnd(const LowestFit& lowest, bool converged) {
    const float rwp = refinementStatistics().rwp;
    if (!(rwp > WORSE_END * lowest.rwp)) return;
    const std::string line = fixed::formatLine(
        "(A,' at Rwp =',F7.2,' %, more than',F4.1,' times the',F7.2,' % of cycle',I4,"
        "': a fit the run passed was better; check the result before using it')",
        converged ? " Converged" : " Ended", rwp, WORSE_END, lowest.rwp, lowest.cycle);
    WriteListingLine(line);
    WriteLogLine(line);
}

// At the end of a run that stopped at its cycle count without meeting the
// convergence limit (a limit of 0 or below never stops a run early, and says
// nothing): why, in the listing and the log. Its result is written as that
// of any run; the line tells it apart from a converged one. After a last
// cycle whose shifts were shortened (last.share below 1) its largest shift
// is a shortened one, which says nothing of the limit: the line says how far
// they were shortened, and why, instead. The limit is met by the size of the
// largest shift/e.s.d., whatever its sign, so the line states that size.
void ReportNotConverged(int cycles, const PairSteps& pairSteps, const Shortening& last) {
    const EngineJob& job = engineJob();
    if (!(job.convergenceLimit > 0.0f)) return;
    const float largest = std::abs(refinementStatistics().maxShiftOverEsd);
    const std::string line =
        last.share < 1.0
            ? fixed::formatLine("(' Not converged in',I4,' cycles: the shifts of the last cycle were shortened to',"
                                "F7.4,' of their length, as they would ',A)",
                                cycles, static_cast<float>(last.share), ShorteningReason(last))
        : largest < job.convergenceLimit && pairSteps.holdsOpen
            ? fixed::formatLine("(' Not converged in',I4,' cycles: the last step of the two axial-divergence"
                                " ratios was held back, their split had not settled')",
                                cycles)
            : fixed::formatLine("(' Not converged in',I4,' cycles: the largest shift/e.s.d. of the last cycle,',"
                                "E12.4,', is not below the EPS-VALUE',F10.4)",
                                cycles, largest, job.convergenceLimit);
    WriteListingLine(line);
    WriteLogLine(line);
}

}  // namespace

// The axial ratios' shifts of the cycle, before they are applied. A code
// held at zero is released when its shift would take its ratio above its
// e.s.d. Near zero the profile changes with the square of the sum s of the
// ratios (the range P - 2phi_min grows with s^2), so a forward quotient of
// step h measures (2 s + h) times the curvature: an increase D of the sum
// solved from it would reach s^2 + (2 s + h) D on that curve, not
// (s + D)^2. A larger increase than that is shortened to it (the ratios'
// shifts scaled alike): from s = 0 to sqrt(h D), where the linear step
// would be the square of the wanted sum over h. (Near zero the two ratios'
// derivatives are nearly equal, and their shifts large and opposite: the one
// that stops at zero leaves the other's to the sum.)
void PrepareAxialRatioShifts(int n) {
    const GlobalParameters& global = globalParameters();
    NormalEquations& normal = normalEquations();
    ParameterLimits& limits = parameterLimits();
    constexpr int RATIOS[] = {GLOBAL_AXIAL_RATIO_1, GLOBAL_AXIAL_RATIO_2};
    auto refined = [&](int code) { return code >= 1 && code <= n && !limits.fixedAtZero[code - 1]; };
    for (int slot : RATIOS) {
        const int code = global.globalCode[slot];
        if (!refined(code) || !limits.heldAtZero[code - 1]) continue;
        const float f = global.globalCodeword[slot];
        const float esd = std::sqrt(std::abs(normal.normalMatrix[code - 1][code - 1])) * std::abs(f);
        if (global.globalValue[slot] + normal.rightHandSide[code - 1] * f > esd) limits.heldAtZero[code - 1] = false;
    }
    double sum = 0.0, increase = 0.0;
    std::vector<int> codes;
    for (int slot : RATIOS) {
        sum += global.globalValue[slot];
        const int code = global.globalCode[slot];
        if (!refined(code) || limits.heldAtZero[code - 1]) continue;
        // A ratio stops at zero: a larger decrease takes nothing off the sum.
        increase += std::max(static_cast<double>(normal.rightHandSide[code - 1]) * global.globalCodeword[slot],
                             -static_cast<double>(global.globalValue[slot]));
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
    if (increase > 0.0 && sum >= 0.0) {
        const double reached = std::sqrt(sum * sum + (2.0 * sum + AXIAL_STEP) * increase) - sum;
        if (reached < increase) {
            const float scale = static_cast<float>(reached / increase);
            for (int code : codes) normal.rightHandSide[code - 1] *= scale;
        }
    }
}

float DampOscillation(float d, float q) {
    if (Sign(d) != Sign(q) && 0.8f * std::abs(q) <= std::abs(d) && std::abs(d) <= 1.2f * std::abs(q))
        return 0.5f * d;
    return d;
}

void RunLeastSquaresCycles(int& error) {
    error = 0;
    const EngineJob& job = engineJob();
    const int maxCycles = job.maxCycles;
    if (maxCycles <= 0) return;
    const int n = std::clamp(job.refinedCount, 0, MAX_REFINED_PARAMETERS);
    AllocateWorkMatrices();   // normally done by the run driver
    NormalEquations& normal = normalEquations();
    RefinementStatistics& st = refinementStatistics();
    std::array<float, MAX_REFINED_PARAMETERS> previousShift{};
    parameterLimits().stoppedAtZero.fill(false);
    parameterLimits().heldAtZero.fill(false);
    parameterLimits().fixedAtZero.fill(false);
    PairSteps pairSteps;
    StartPairOffTheEnds(n);
    LowestFit lowest;
    bool converged = false;
    int widthsKeptInARow = 0;   // cycles in a row whose shifts would take a width to zero
    Shortening last;            // of the last cycle's shifts

    for (int cycle = 1;; ++cycle) {
        DebugLine(" L.S. cycles started");
        if (job.jobType < 3) BuildRestraintPairs();
        CalculatePattern(n, error);
        if (error) return;
        if (job.jobType > 2) return;
        DebugLine(" Matrix calculations done");
        AddRestraintEquations();

        const float damping = instrumentSettings().diagonalDamping;
        for (int i = 0; i < n; ++i) {
            normal.normalMatrix[i][i] *= damping;
            for (int j = i; j < n; ++j) normal.normalMatrix[j][i] = normal.normalMatrix[i][j];
        }
        SetAsideFixedRatios(n);
        if (ListZeroDerivatives(n)) {
            error = 1;
            return;
        }
        if (st.observationCount <= n) {
            Stop(error, fixed::formatLine("(' Too few observations:',I8,' for',I4,' refined parameters')",
                                          st.observationCount, n));
            return;
        }
        if (!SolveNormalEquations(n, pairSteps, error)) return;
        ComputeAgreementFactors();
        if (st.rwp < lowest.rwp) lowest = {st.rwp, cycle};

        const float s = st.sumWeightedDifferenceSquared / static_cast<float>(st.observationCount - n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) normal.normalMatrix[i][j] *= s;
        DebugLine(" Matrix inversion done");

        for (int i = 0; i < n; ++i) {
            const float d = DampOscillation(normal.rightHandSide[i], previousShift[i]);
            normal.rightHandSide[i] = d;
            previousShift[i] = d;
            if (!std::isfinite(d) || !std::isfinite(normal.normalMatrix[i][i])) {
                Stop(error, fixed::formatLine("(' Shift not finite for  ',A20)", GetParameterLabel(i + 1)));
                return;
            }
        }

        PrepareAxialRatioShifts(n);
        const double widthShare = widthsKeptInARow < MOST_SHORTENED_IN_A_ROW ? ShareKeepingTheWidths(n) : 1.0;
        widthsKeptInARow = widthShare < 1.0 ? widthsKeptInARow + 1 : 0;
        const Shortening cells = ShareKeepingTheCells(n);
        if (cells.share <= 0.0) {
            StopKeepingNoCell(error, cycle, cells.cellPhase, cells.startsAsNone);
            return;
        }
        // The shorter share keeps the other's widths or cells as well (each
        // keeps every share below its own).
        last = cells.share < widthShare ? cells : Shortening{widthShare, 0};
        const double share = last.share;
        if (share < 1.0) {
            for (int i = 0; i < n; ++i) {
                normal.rightHandSide[i] = static_cast<float>(normal.rightHandSide[i] * share);
                previousShift[i] = normal.rightHandSide[i];
            }
            WriteListingLine(fixed::formatLine("(' Shifts of cycle',I4,' shortened to',F7.4,' of their length:"
                                               " they would ',A)",
                                               cycle, static_cast<float>(share), ShorteningReason(last)));
        }
        int nonePhase = 0;
        bool noneBefore = false;
        if (!CellsAfterTheShifts(n, nonePhase, noneBefore)) {
            StopKeepingNoCell(error, cycle, nonePhase, noneBefore);
            return;
        }
        ApplyShiftsAndWriteCycle(cycle);
        if (!RecordsReadBack(error)) return;
        ReportLargestShift(n);
        // The windows follow the shifts before the next cycle: the run ends
        // converged only on the windows its values give (set exactly after a
        // cycle that meets the limit), and not in a cycle whose split of two
        // ratios waited for the fit or whose shifts were shortened.
        converged = std::abs(st.maxShiftOverEsd) < job.convergenceLimit && !pairSteps.holdsOpen && share == 1.0;
        const bool moved = cycle < maxCycles && FollowReflectionWindows(cycle, converged);
        if (converged && !moved) break;
        if (converged) {
            WriteListingLine(WINDOWS_MOVED);
            WriteLogLine(WINDOWS_MOVED);
        }
        DebugLine(" Shifts applied");
        if (cycle == maxCycles) break;
    }
    ReportRatioAtZero(n);
    if (!converged) ReportNotConverged(maxCycles, pairSteps, last);
    ReportWorseEnd(lowest, converged);
}

int InvertNormalMatrix(int n) {
    NormalEquations& normal = normalEquations();
    auto& matrix = normal.normalMatrix;
    auto& rhs = normal.rightHandSide;
    if (n <= 0) return 0;
    if (n == 1) {
        if (matrix[0][0] == 0.0f) return 1;
        matrix[0][0] = 1.0f / matrix[0][0];
        rhs[0] *= matrix[0][0] * normal.relaxationFactor[0];
        return std::isfinite(matrix[0][0]) && std::isfinite(rhs[0]) ? 0 : 1;
    }

    const size_t size = static_cast<size_t>(n);
    std::vector<double> a(size * size);
    std::vector<double> b(size), scale(size);
    std::vector<int> perm(size);
    auto at = [&](int i, int j) -> double& { return a[static_cast<size_t>(i) * size + static_cast<size_t>(j)]; };
    for (int i = 0; i < n; ++i) {
        double largest = 0;
        for (int j = 0; j < n; ++j) {
            at(i, j) = matrix[i][j];
            largest = std::max(largest, std::abs(at(i, j)));
        }
        if (largest == 0) return i + 1;
        scale[i] = largest;
        b[i] = rhs[i] / largest;
        for (int j = 0; j < n; ++j) at(i, j) /= largest;
        perm[i] = i;
    }

    for (int i = 0; i < n; ++i) {
        if (i != n - 1) {
            int best = i;
            for (int k = i + 1; k < n; ++k)
                if (std::abs(at(perm[k], i)) > std::abs(at(perm[best], i))) best = k;
            std::swap(perm[i], perm[best]);
        }
        const int p = perm[i];
        // Column i has nothing left that the earlier parameters did not take:
        // parameter i depends on them.
        if (std::abs(at(p, i)) <= SINGULAR_PIVOT * n) return i + 1;
        const double pivot = 1.0 / at(p, i);
        // The rows' loops run over every column, column i included, and
        // column i is set afterwards, so that they vectorise.
        double* row = &at(p, 0);
        b[p] *= pivot;
        for (int j = 0; j < n; ++j) row[j] *= pivot;
        row[i] = pivot;
        for (int q = 0; q < n; ++q) {
            if (q == p) continue;
            double* other = &at(q, 0);
            const double f = other[i];
            if (f == 0) continue;
            b[q] -= f * b[p];
            for (int j = 0; j < n; ++j) other[j] -= f * row[j];
            other[i] = -f * pivot;
        }
    }

    // Row perm[i] now gives parameter i in terms of the scaled right-hand
    // sides of the equations perm[j]: inverse(i, perm[j]) = a(perm[i], j) / s(perm[j]).
    int failed = 0;   // the first parameter whose row of the inverse is unusable
    for (int i = 0; i < n; ++i) {
        rhs[i] = static_cast<float>(b[perm[i]] * normal.relaxationFactor[i]);
        bool finite = std::isfinite(rhs[i]);
        for (int j = 0; j < n; ++j) {
            matrix[i][perm[j]] = static_cast<float>(at(perm[i], j) / scale[perm[j]]);
            finite = finite && std::isfinite(matrix[i][perm[j]]);
        }
        if (!finite && failed == 0) failed = i + 1;
    }
    // The inverse of a positive-definite matrix has a positive diagonal; a
    // rank-deficient one rounded to single precision may not.
    for (int i = 0; i < n && failed == 0; ++i)
        if (!(matrix[i][i] > 0)) failed = i + 1;
    for (int i = n; i < MAX_REFINED_PARAMETERS; ++i)
        std::fill(matrix[i].begin() + n, matrix[i].begin() + MAX_REFINED_PARAMETERS, 0.0f);
    return failed;
}

void ClipParameterAtLimit(int code, float& shift, float& lsShift, float value) {
    ParameterLimits& limits = parameterLimits();
    const auto& refinedCode = normalEquations().refinedParameterCode;
    for (int c = 1; c <= limits.limitList[0] && c <= MAX_PARAMETER_LIMITS; ++c) {
        const int L = std::abs(limits.limitList[c]);
        if (L < 1 || L > MAX_REFINED_PARAMETERS || refinedCode[L - 1] != code) continue;
        const float ratio = lsShift != 0 ? shift / lsShift : 1.0f;
        const float limit = limits.limitValue[c - 1];
        const bool lower = limits.limitList[c] < 0;
        if ((lower && limit >= value + shift) || (!lower && limit <= value + shift)) {
            shift = limit - value;
            if (ratio != 0) lsShift = shift / ratio;
            limits.limitList[c] += LIMIT_MARK;
            return;
        }
        limits.limitList[c] += TESTED_MARK;
    }
}

void HoldParameterAtZero(int code, float& shift, float& lsShift, float value) {
    ParameterLimits& limits = parameterLimits();
    const bool coded = code >= 1 && code <= MAX_REFINED_PARAMETERS;
    // The shift becomes wanted, the least-squares shift in proportion.
    auto shiftBy = [&](float wanted) {
        const float ratio = lsShift != 0 ? shift / lsShift : 1.0f;
        shift = wanted;
        if (ratio != 0) lsShift = shift / ratio;
    };
    if (coded && limits.fixedAtZero[code - 1]) {
        shiftBy(-value);
        return;
    }
    float wanted = 0.0f;   // held: the shift is not applied
    if (!(coded && limits.heldAtZero[code - 1])) {
        if (!(value + shift < 0.0f)) return;
        wanted = -value;
    }
    shiftBy(wanted);
    // Listed once a cycle, at the code's first slot.
    if (coded && limits.stoppedAtZero[code - 1]) return;
    if (coded) limits.stoppedAtZero[code - 1] = true;
    WriteListingLine(fixed::formatLine("(' Shift stopped at zero for  ',A20)", GetParameterLabel(code)));
}

}  // namespace korvane::engine
