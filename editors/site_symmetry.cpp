// Site symmetry: operators that keep a position, counted with the metric of
// the cell, and the coordinate and direction trials that tell fixed, free
// and coupled coordinates apart.
#include "editors/site_symmetry.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>

#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/ui_request.hpp"
#include "crystal/laue_class.hpp"
#include "crystal/space_group_operators.hpp"
#include "crystal/symbol_record.hpp"
#include "editors/project_model.hpp"

namespace korvane {
namespace {

constexpr float CHECK_TOLERANCE = 0.01f;      // squared Angstrom
constexpr float CODES_TOLERANCE = 0.0004f;    // squared Angstrom
constexpr float TRIAL_SHIFT = 0.03f;          // fractional
constexpr float DEGREES_PER_RADIAN = 57.29578f;

// The trial directions in the order the search takes them.
constexpr std::array<std::array<int, 3>, 20> TRIAL_DIRECTIONS = {{
    {1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {1, 1, -1}, {0, 1, 1},
    {1, 0, 1}, {1, 1, 0}, {0, 1, -1}, {1, 0, -1}, {1, -1, 0},
    {1, 2, 0}, {2, 1, 0}, {1, 1, 0}, {1, -1, 0}, {1, 2, 0},
    {2, 1, 0}, {1, 0, 1}, {1, 0, -1}, {0, 1, 1}, {0, -1, -1},
}};

// The operators of a symbol and the metric of a cell.
struct Symmetry {
    int count = 0;
    crystal::OperatorList operators{};
    std::array<float, 3> edges{};
    std::array<float, 3> cosines{};   // alpha, beta, gamma
};

void setMetric(Symmetry& s, const std::array<float, 6>& cell) {
    for (int k = 0; k < 3; ++k) {
        s.edges[k] = cell[k];
        s.cosines[k] = std::cos(cell[3 + k] / DEGREES_PER_RADIAN);
    }
}

// The operators of the symbol as every reader reads it (the SPGR record's
// reading); one that does not read is reset to "P 1" after the library's box.
Symmetry makeSymmetry(std::string& symbol, const std::array<float, 6>& cell) {
    Symmetry s;
    crystal::GenerateRecordOperators(symbol, s.count, s.operators);
    setMetric(s, cell);
    return s;
}

// The operators of a phase's SPGR record as the run reads it, without a
// box; none when no reader takes the record.
std::optional<Symmetry> quietSymmetry(const ModelPhase& phase) {
    const crystal::SymbolRecord r = ReadSpaceGroupData(SpaceGroupRecordData(phase));
    if (r.status != crystal::SymbolRecordStatus::Read) return std::nullopt;
    Symmetry s;
    s.count = r.operatorCount;
    std::copy(r.operators.begin(), r.operators.begin() + r.operatorCount, s.operators.begin());
    setMetric(s, phase.cell);
    return s;
}

float reduced(float v) {
    while (v < 0.0f) v += 1.0f;
    while (v >= 1.0f) v -= 1.0f;
    return v;
}

// Number of operators that map the position onto itself within tolerance.
// The difference between position and image is taken to the nearest lattice
// point, so that a position just inside one face of the cell meets its image
// just inside the opposite face.
int operatorCount(const Symmetry& s, std::array<float, 3> x, float tolerance) {
    for (float& v : x) v = reduced(v);
    int count = 0;
    for (int k = 0; k < s.count; ++k) {
        const crystal::Operator& o = s.operators[k];
        std::array<float, 3> d{};
        for (int r = 0; r < 3; ++r) {
            float image = o[4 * r] * x[0] + o[4 * r + 1] * x[1] + o[4 * r + 2] * x[2] + o[4 * r + 3];
            float difference = x[r] - reduced(image);
            difference -= std::round(difference);
            d[r] = difference * s.edges[r];
        }
        float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + 2 * d[0] * d[1] * s.cosines[2] +
                   2 * d[0] * d[2] * s.cosines[1] + 2 * d[1] * d[2] * s.cosines[0];
        if (d2 < tolerance) ++count;
    }
    return count;
}

void debugLine(const char* label, const std::array<int, 4>& codes, int count, int laue = -1) {
    if (preferences().debugMode == 0) return;
    std::string line = label;
    line += laue >= 0 ? fixed::formatLine("(5I5)", codes[0], codes[1], codes[2], count, laue)
                      : fixed::formatLine("(4I5)", codes[0], codes[1], codes[2], count);
    WriteLogLine(line);
}

// Moves along direction k (from 1), counts, moves back; true when the site
// symmetry is kept.
bool trial(const Symmetry& s, std::array<float, 3>& x, int k, int c0, int& count) {
    const auto& dir = TRIAL_DIRECTIONS[k - 1];
    for (int j = 0; j < 3; ++j) x[j] += TRIAL_SHIFT * float(dir[j]);
    crystal::ReduceToUnitCell(x[0], x[1], x[2]);
    count = operatorCount(s, x, CODES_TOLERANCE);
    for (int j = 0; j < 3; ++j) x[j] -= TRIAL_SHIFT * float(dir[j]);
    crystal::ReduceToUnitCell(x[0], x[1], x[2]);
    return count >= c0;
}

void setCodes(std::array<int, 4>& codes, int k, bool zeroIsFixed) {
    const auto& dir = TRIAL_DIRECTIONS[k - 1];
    for (int j = 0; j < 3; ++j) codes[j] = dir[j] == 0 && zeroIsFixed ? 1 : 11 * dir[j];
}

int translatedCode(int code) {
    switch (code) {
    case 11: return 2;
    case 22: return 3;
    case -11: return 4;
    case -22: return 5;
    default: return code;
    }
}

int laueOf(const std::string& symbol) {
    std::string copy = crystal::SymbolOfRecord(symbol);
    copy.resize(SPACE_GROUP_LENGTH, ' ');
    return static_cast<int>(crystal::GetLaueClass(copy));
}

// The codes of GetSpecialPositionCodes for operators and Laue class at hand.
void specialPositionCodes(const Symmetry& s, int laue, std::array<float, 3>& x, std::array<int, 4>& codes) {
    codes = {0, 0, 0, 1};
    crystal::ReduceToUnitCell(x[0], x[1], x[2]);
    const int c0 = operatorCount(s, x, CODES_TOLERANCE);
    codes[3] = c0;
    debugLine("0flag", codes, c0, laue);
    if (c0 == 1) return;

    int count = c0;
    for (int j = 0; j < 3; ++j) {
        x[j] += TRIAL_SHIFT;
        if (x[j] >= 1.0f) x[j] -= 1.0f;
        if (x[j] < 0.0f) x[j] += 1.0f;
        codes[j] = 0;
        count = operatorCount(s, x, CODES_TOLERANCE);
        if (count < c0) codes[j] = 1;
        x[j] -= TRIAL_SHIFT;
        x[j] = reduced(x[j]);
    }
    debugLine("Aflag", codes, count);
    if (laue <= 11 || laue == 13) {
        codes[3] = c0;
        return;
    }

    if (codes[0] == 1 && codes[1] == 1 && codes[2] == 1) {
        for (int k = 1; k <= 4; ++k) {
            bool kept = trial(s, x, k, c0, count);
            debugLine("B0lag", codes, count);
            if (kept) {
                setCodes(codes, k, false);
                debugLine("Bflag", codes, count);
            }
        }
        for (int k = 5; k <= 12; ++k)
            if (trial(s, x, k, c0, count)) {
                setCodes(codes, k, true);
                debugLine("Cflag", codes, count);
            }
    } else if (codes[0] == 1 && codes[1] == 1) {
        for (int k = 13; k <= 16; ++k)
            if (trial(s, x, k, c0, count)) {
                setCodes(codes, k, false);
                debugLine("Dflag", codes, count);
            }
    } else if (codes[0] == 1 && codes[2] == 1) {
        for (int k = 17; k <= 18; ++k)
            if (trial(s, x, k, c0, count)) {
                setCodes(codes, k, false);
                debugLine("Eflag", codes, count);
            }
    } else if (codes[1] == 1 && codes[2] == 1) {
        for (int k = 19; k <= 20; ++k)
            if (trial(s, x, k, c0, count)) {
                setCodes(codes, k, false);
                debugLine("Fflag", codes, count);
            }
    }
    debugLine("Gflag", codes, count);
    for (int j = 0; j < 3; ++j) codes[j] = translatedCode(codes[j]);
    debugLine("Hflag", codes, count);
    codes[3] = c0;
}

}  // namespace

void CheckPhaseSymmetry() {
    ProjectModel& model = projectModel();
    const int p = std::clamp(uiRequest().editPhaseNumber, 1, MAX_PHASES);
    ModelPhase& phase = model.phases[p - 1];
    std::string symbol = phase.spaceGroup;
    symbol.resize(SPACE_GROUP_LENGTH, ' ');
    Symmetry s = makeSymmetry(symbol, phase.cell);
    phase.spaceGroup = std::string(symbol.substr(0, symbol.find_last_not_of(' ') + 1));
    const int first = FirstAtomOfPhase(p);
    const int last = std::min(first + std::max(phase.phaseAtomCount, 0), MAX_ATOMS);
    for (int i = first; i < last; ++i) {
        ModelAtom& atom = model.atoms[i];
        atom.atomFlags[0] = operatorCount(s, {atom.atomValues[0], atom.atomValues[1], atom.atomValues[2]},
                                          CHECK_TOLERANCE);
    }
}

void GetSpecialPositionCodes(std::array<float, 3>& x, std::array<int, 4>& codes) {
    const int p = std::clamp(uiRequest().editPhaseNumber, 1, MAX_PHASES);
    const ModelPhase& phase = projectModel().phases[p - 1];
    std::string symbol = phase.spaceGroup;
    symbol.resize(SPACE_GROUP_LENGTH, ' ');
    const int laue = laueOf(phase.spaceGroup);
    Symmetry s = makeSymmetry(symbol, phase.cell);
    specialPositionCodes(s, laue, x, codes);
}

void SetSiteFlags(int p, std::span<ModelAtom> atoms) {
    const ModelPhase& phase = projectModel().phases[std::clamp(p, 1, MAX_PHASES) - 1];
    const std::optional<Symmetry> symmetry = quietSymmetry(phase);
    if (!symmetry) return;
    const Symmetry& s = *symmetry;
    const int laue = laueOf(phase.spaceGroup);
    for (ModelAtom& atom : atoms) {
        std::array<float, 3> x = {atom.atomValues[0], atom.atomValues[1], atom.atomValues[2]};
        std::array<int, 4> codes{};
        specialPositionCodes(s, laue, x, codes);
        atom.atomFlags = {operatorCount(s, {atom.atomValues[0], atom.atomValues[1], atom.atomValues[2]},
                                        CHECK_TOLERANCE),
                          codes[0], codes[1], codes[2]};
    }
}

}  // namespace korvane
