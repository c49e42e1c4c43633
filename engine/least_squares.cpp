// Least-squares cycles; see least_squares.hpp.
#include "engine/least_squares.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "engine/agreement.hpp"
#include "engine/assignment.hpp"
#include "engine/axial_divergence.hpp"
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
// Two axial ratios refined on parameters of their own act on the profile
// alike while the smaller is below a few per cent of the other (6.8 % at the
// 6-point rule): no node of the quadrature then lies between 2phi_min and
// the inflection, every node's weight depends on the sum alone and the two
// columns are equal. A ratio at 0 beside the other sits on a flat of the
// profile that no derivative sees, and near it the two shifts are large and
// opposite. While the sum carries the shape (CARRIED_SUM or more) the
// smaller ratio therefore keeps SHARE_EDGE of the sum at least. Below
// CARRIED_SUM the sum itself is near zero (at 10 degrees two-theta the rays
// reach a peak from less than 0.02 degrees below it): a ratio stops, is held
// and is fixed at zero.
constexpr float CARRIED_SUM = 0.01f;
constexpr float SHARE_EDGE = 0.1f;
// A ratio held on the edge is fixed at zero once the run has settled there:
// every shift within its e.s.d. (SETTLED_SHIFT), so that the solutions that
// could have released it saw the data, not the way to them. Waiting for
// convergence instead would converge twice, held and then without it.
constexpr float SETTLED_SHIFT = 1.0f;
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

bool Carried(const std::array<float, 2>& v) { return v[0] + v[1] >= CARRIED_SUM; }

// The smaller ratio's value on the edge of its share beside the other's.
float EdgeValue(float other) { return SHARE_EDGE / (1.0f - SHARE_EDGE) * other; }

// Of two values that carry the shape, the smaller (0 or 1) when it lies
// below the edge; -1 otherwise.
int SmallerBelowEdge(const std::array<float, 2>& v) {
    if (!Carried(v)) return -1;
    const int k = v[1] < v[0] ? 1 : 0;
    return v[k] < SHARE_EDGE * (v[0] + v[1]) ? k : -1;
}

void ListHeldAtEdge(int code) {
    WriteListingLine(fixed::formatLine("(' Held at a tenth of the sum of the ratios  ',A20)", GetParameterLabel(code)));
}

// The ratios' values after the shifts of rightHandSide (a ratio held at zero
// does not move, none goes below zero).
std::array<float, 2> ShiftedRatios(const RatioPair& pair) {
    std::array<float, 2> v{};
    for (int k = 0; k < 2; ++k) {
        const int c = pair.code[k] - 1;
        const float shift = normalEquations().rightHandSide[c] * pair.factor[k];
        v[k] = parameterLimits().heldAtZero[c] ? pair.value[k] : std::max(pair.value[k] + shift, 0.0f);
    }
    return v;
}

// Before the first cycle: the smaller of two ratios that carry the shape,
// below the edge, starts on it, held there.
void StartSmallerRatioOnEdge(int n) {
    RatioPair pair;
    if (!RefinedRatioPair(n, pair)) return;
    const int k = SmallerBelowEdge(pair.value);
    if (k < 0) return;
    globalParameters().globalValue[GLOBAL_AXIAL_RATIO_1 + k] = EdgeValue(pair.value[1 - k]);
    parameterLimits().heldAtEdge[pair.code[k] - 1] = true;
    ListHeldAtEdge(pair.code[k]);
}

// The ratios' shifts of a cycle for two ratios that carry the shape: the
// smaller stops on the edge of its share and is held there; while held it
// follows the edge, whatever its own equation gives. When the sum falls
// below CARRIED_SUM a ratio held on the edge stops at zero instead, the
// other taking its share, and the hold at zero takes over.
void KeepSmallerRatioOnEdge(int n) {
    RatioPair pair;
    if (!RefinedRatioPair(n, pair)) return;
    ParameterLimits& limits = parameterLimits();
    NormalEquations& normal = normalEquations();
    const std::array<float, 2> v = ShiftedRatios(pair);
    int k = SmallerBelowEdge(v);
    for (int j = 0; j < 2; ++j)
        if (limits.heldAtEdge[pair.code[j] - 1]) k = j;
    for (int j = 0; j < 2; ++j)
        if (j != k) limits.heldAtEdge[pair.code[j] - 1] = false;
    if (k < 0) return;
    const int c = pair.code[k] - 1, o = pair.code[1 - k] - 1;
    if (!Carried(v)) {
        normal.rightHandSide[c] = -pair.value[k] / pair.factor[k];
        normal.rightHandSide[o] = (v[0] + v[1] - pair.value[1 - k]) / pair.factor[1 - k];
        limits.heldAtEdge[c] = false;
        limits.stoppedAtZero[c] = true;
        WriteListingLine(fixed::formatLine("(' Shift stopped at zero for  ',A20)", GetParameterLabel(c + 1)));
        return;
    }
    normal.rightHandSide[c] = (EdgeValue(v[1 - k]) - pair.value[k]) / pair.factor[k];
    limits.heldAtEdge[c] = true;
    limits.heldAtZero[c] = limits.stoppedAtZero[c] = false;
    ListHeldAtEdge(c + 1);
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

// The code of the smaller of two ratios that carry the shape, to hold on the
// edge when the normal equations cannot be solved; 0 when there are none or
// it is held there already.
int SmallerRatioToHold(int n) {
    RatioPair pair;
    if (!RefinedRatioPair(n, pair) || !Carried(pair.value)) return 0;
    const int code = pair.code[pair.value[1] < pair.value[0] ? 1 : 0];
    return parameterLimits().heldAtEdge[code - 1] ? 0 : code;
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

void RestoreEquations(const SavedEquations& saved, int n) {
    NormalEquations& normal = normalEquations();
    for (int i = 0; i < n; ++i)
        std::copy_n(saved.matrix.begin() + static_cast<long>(i) * n, n, normal.normalMatrix[i].begin());
    std::copy(saved.rhs.begin(), saved.rhs.end(), normal.rightHandSide.begin());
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

// A ratio held on the edge moves with the other: its code h is tied to the
// other's code o by x_h = k x_o (k = f_o / (9 f_h), the multipliers f), so
// that the solution for o knows that h follows it. Row and column o take
// k times those of h, h is decoupled; after the inversion (TakeTiedRatio)
// h's shift and its row and column of the inverse are k times o's. A ratio
// that was only decoupled would take a shift that the solution did not
// reckon with (the two columns are nearly equal there), and its e.s.d.
// would be the small one of its own equation: the sum overshoots, and the
// follower's shift/e.s.d. keeps the run from converging.
struct RatioTie {
    int held = 0, other = 0;   // codes, 1-based; 0: none
    float factor = 0.0f;
};

void TieRatio(const RatioTie& tie, int n) {
    auto& matrix = normalEquations().normalMatrix;
    auto& rhs = normalEquations().rightHandSide;
    const int h = tie.held - 1, o = tie.other - 1;
    const float k = tie.factor;
    matrix[o][o] += 2.0f * k * matrix[o][h] + k * k * matrix[h][h];
    for (int j = 0; j < n; ++j)
        if (j != o && j != h) matrix[o][j] = matrix[j][o] = matrix[o][j] + k * matrix[h][j];
    rhs[o] += k * rhs[h];
    Decouple(tie.held, n);
}

void TakeTiedRatio(const RatioTie& tie, int n) {
    auto& matrix = normalEquations().normalMatrix;
    const int h = tie.held - 1, o = tie.other - 1;
    const float k = tie.factor;
    for (int j = 0; j < n; ++j)
        if (j != h) matrix[h][j] = matrix[j][h] = k * matrix[o][j];
    matrix[h][h] = k * k * matrix[o][o];
}

// A ratio held on the edge takes part in the solution once more: when that
// solution takes it above the edge and leaves the other above it too, with
// the sum still carrying the shape, it is released (once in a run) and the
// equations are solved (true). Otherwise it is tied to the other and the
// equations are solved so (true); when they cannot be, they are as they
// were, with the ratio decoupled (false). (A solution that would take the
// other below the edge is one of the large opposite shifts of two nearly
// equal columns.)
bool SolveReleasingRatioOnEdge(int n) {
    RatioPair pair;
    if (!RefinedRatioPair(n, pair)) return false;
    ParameterLimits& limits = parameterLimits();
    int k = -1;
    for (int j = 0; j < 2; ++j)
        if (limits.heldAtEdge[pair.code[j] - 1]) k = j;
    if (k < 0) return false;
    const int c = pair.code[k] - 1;
    const SavedEquations saved = SaveEquations(n);
    if (!limits.releasedFromEdge[c] && InvertNormalMatrix(n) == 0) {
        const std::array<float, 2> v = ShiftedRatios(pair);
        if (Carried(v) && std::min(v[0], v[1]) >= SHARE_EDGE * (v[0] + v[1])) {
            limits.heldAtEdge[c] = false;
            limits.releasedFromEdge[c] = true;
            return true;
        }
    }
    RestoreEquations(saved, n);
    const RatioTie tie{pair.code[k], pair.code[1 - k],
                       pair.factor[1 - k] * SHARE_EDGE / ((1.0f - SHARE_EDGE) * pair.factor[k])};
    TieRatio(tie, n);
    if (NonFiniteEquations(n).empty() && InvertNormalMatrix(n) == 0) {
        TakeTiedRatio(tie, n);
        return true;
    }
    RestoreEquations(saved, n);
    Decouple(c + 1, n);
    return false;
}

// Steps 11 and 12: the parameters at a limit or held at zero decoupled, the
// equations inverted. When they hold values that are not finite, or cannot
// be inverted, while an axial ratio is refined, a ratio is decoupled and the
// same equations are inverted again: the smaller of two that carry the
// shape, which is then held on the edge of its share; otherwise the smaller
// ratio (both when both are 0), which is then fixed at zero for the rest of
// the run, named in the listing and the log. When that fails too, the first
// failure ends the run.
bool SolveNormalEquations(int n, int& error) {
    const std::vector<int> nonFinite = NonFiniteEquations(n);
    ReleaseLimitMarks(n);
    if (nonFinite.empty() && SolveReleasingRatioOnEdge(n)) return true;
    const int held = SmallerRatioToHold(n);
    const std::vector<int> ratios = held != 0 ? std::vector<int>{held} : AxialRatiosToFix(n);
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
            if (held != 0) {
                parameterLimits().heldAtEdge[held - 1] = true;
                return true;
            }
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

// Once the run has settled a ratio held on the edge is fixed at zero for the
// rest of the run, the other taking over the sum (within the flat the profile
// depends on the sum alone): true when one was.
bool FixRatioHeldOnEdge(int n) {
    RatioPair pair;
    if (!RefinedRatioPair(n, pair)) return false;
    for (int k = 0; k < 2; ++k) {
        const int c = pair.code[k] - 1;
        if (!parameterLimits().heldAtEdge[c]) continue;
        parameterLimits().heldAtEdge[c] = false;
        parameterLimits().fixedAtZero[c] = true;
        GlobalParameters& global = globalParameters();
        global.globalValue[GLOBAL_AXIAL_RATIO_1 + 1 - k] += pair.value[k];
        global.globalValue[GLOBAL_AXIAL_RATIO_1 + k] = 0.0f;
        const std::string line =
            fixed::formatLine("(' Fixed at zero for the rest of the run  ',A20)", GetParameterLabel(c + 1));
        WriteListingLine(line);
        WriteLogLine(line);
        return true;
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
// that stops at zero leaves the other's to the sum.) Then the smaller of two
// ratios that carry the shape keeps a tenth of their sum (KeepSmallerRatioOnEdge).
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
    KeepSmallerRatioOnEdge(n);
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
    parameterLimits().heldAtEdge.fill(false);
    parameterLimits().releasedFromEdge.fill(false);
    StartSmallerRatioOnEdge(n);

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
        if (!SolveNormalEquations(n, error)) return;
        ComputeAgreementFactors();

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
        ApplyShiftsAndWriteCycle(cycle);
        if (!RecordsReadBack(error)) return;
        ReportLargestShift(n);
        // A ratio still held on the edge once the run has settled (every
        // shift within its e.s.d., or converged) is fixed at zero, and the
        // cycles go on.
        const float largest = std::abs(st.maxShiftOverEsd);
        const bool fixed = cycle < maxCycles && largest < std::max(SETTLED_SHIFT, job.convergenceLimit) &&
                           FixRatioHeldOnEdge(n);
        // The windows follow the shifts before the next cycle: the run ends
        // converged only on windows its last shifts did not move.
        const bool converged = !fixed && largest < job.convergenceLimit;
        const bool moved = cycle < maxCycles && FollowReflectionWindows(cycle);
        if (converged && !moved) break;
        if (converged) {
            WriteListingLine(WINDOWS_MOVED);
            WriteLogLine(WINDOWS_MOVED);
        }
        DebugLine(" Shifts applied");
        if (cycle == maxCycles) break;
    }
    ReportRatioAtZero(n);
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
