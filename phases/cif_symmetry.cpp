// Operator sets compared as rotations with translations in 24ths of the edges.
#include "phases/cif_symmetry.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "crystal/symbol_settings.hpp"
#include "crystal/tables_settings.hpp"

namespace korvane {
namespace {

constexpr int TRANSLATION_STEPS = 24;   // every space-group translation is a multiple of 1/24
// Origin shifts are tried in 24ths of the edges: the thirds and sixths of
// trigonal and hexagonal origins as well as the eighths of the cubic ones.
constexpr int SHIFT_STEP = 1;
constexpr int SHIFT_STEPS = TRANSLATION_STEPS / SHIFT_STEP;

using OperatorKey = std::array<int, 12>;   // nine rotation entries, three translations in 24ths
using Rotation = std::array<int, 9>;
using Translation = std::array<float, 3>;

int Wrapped(float t) {
    const int steps = static_cast<int>(std::lround(t * TRANSLATION_STEPS)) % TRANSLATION_STEPS;
    return steps < 0 ? steps + TRANSLATION_STEPS : steps;
}

// The operator seen from an origin moved so that coordinates become x + s:
// its translation becomes t + s - R s; a centring vector c is added to it.
OperatorKey Key(const crystal::Operator& op, const Translation& s, const Translation& c) {
    OperatorKey key{};
    for (int i = 0; i < 3; ++i) {
        float t = op[4 * i + 3] + s[i] + c[i];
        for (int j = 0; j < 3; ++j) {
            key[3 * i + j] = static_cast<int>(std::lround(op[4 * i + j]));
            t -= op[4 * i + j] * s[j];
        }
        key[9 + i] = Wrapped(t);
    }
    return key;
}

bool IsTranslation(const crystal::Operator& op) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::lround(op[4 * i + j]) != (i == j ? 1 : 0)) return false;
    return true;
}

std::set<Rotation> Rotations(const std::vector<crystal::Operator>& ops) {
    std::set<Rotation> out;
    for (const crystal::Operator& op : ops) {
        Rotation r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[3 * i + j] = static_cast<int>(std::lround(op[4 * i + j]));
        out.insert(r);
    }
    return out;
}

// The program's side of a comparison, built once per symbol.
struct ProgramSide {
    std::vector<crystal::Operator> ops;
    std::vector<Translation> centrings;
    std::set<OperatorKey> keys;
    std::set<Rotation> rotations;
};

ProgramSide SideOf(std::string_view symbol) {
    ProgramSide side;
    side.ops = ProgramOperators(symbol);
    for (const crystal::Operator& op : side.ops)
        if (IsTranslation(op)) side.centrings.push_back({op[3], op[7], op[11]});
    for (const crystal::Operator& op : side.ops) side.keys.insert(Key(op, {}, {}));
    side.rotations = Rotations(side.ops);
    return side;
}

// True when the file's operators, completed by the centrings (when
// `complete`) and seen from the origin moved by s, are exactly the program's set.
bool EqualAfterShift(const std::vector<crystal::Operator>& file, const ProgramSide& side, const Translation& s,
                     bool complete = true) {
    static const std::vector<Translation> none = {Translation{}};
    std::set<OperatorKey> keys;
    for (const crystal::Operator& op : file)
        for (const Translation& c : complete ? side.centrings : none) {
            const OperatorKey key = Key(op, s, c);
            if (!side.keys.count(key)) return false;
            keys.insert(key);
        }
    return keys.size() == side.keys.size();
}

// Every shift in steps of SHIFT_STEP 24ths with components in (-1/2, 1/2],
// the smallest first.
const std::vector<Translation>& GridShifts() {
    static const std::vector<Translation> shifts = [] {
        std::vector<std::array<int, 3>> steps;
        constexpr int low = -(SHIFT_STEPS / 2 - 1), high = SHIFT_STEPS / 2;
        for (int x = low; x <= high; ++x)
            for (int y = low; y <= high; ++y)
                for (int z = low; z <= high; ++z)
                    if (x || y || z) steps.push_back({x, y, z});
        auto size = [](const std::array<int, 3>& s) { return std::abs(s[0]) + std::abs(s[1]) + std::abs(s[2]); };
        std::stable_sort(steps.begin(), steps.end(), [&](const auto& a, const auto& b) { return size(a) < size(b); });
        std::vector<Translation> out;
        for (const auto& s : steps)
            out.push_back({s[0] * float(SHIFT_STEP) / TRANSLATION_STEPS, s[1] * float(SHIFT_STEP) / TRANSLATION_STEPS,
                           s[2] * float(SHIFT_STEP) / TRANSLATION_STEPS});
        return out;
    }();
    return shifts;
}

// For a match seen from the origin moved by s: how many of the file's
// operators differ as they stand, and whether they are the group's whole list.
void CountListed(const std::vector<crystal::Operator>& file, const ProgramSide& side, const Translation& s,
                 SymmetryComparison& result) {
    std::set<OperatorKey> keys;
    for (const crystal::Operator& op : file) keys.insert(Key(op, s, {}));
    result.distinctOperators = int(keys.size());
    result.wholeList = keys.size() == side.keys.size() && file.size() == keys.size();
}

// `rotations` are those of the file's operators.
SymmetryComparison Compare(const std::vector<crystal::Operator>& file, const std::set<Rotation>& rotations,
                           const ProgramSide& side, const std::vector<Translation>& preferred, bool shifts,
                           bool complete = true, bool grid = true) {
    SymmetryComparison result;
    if (rotations != side.rotations) return result;
    if (EqualAfterShift(file, side, {}, complete)) {
        result.agreement = OperatorAgreement::Same;
        CountListed(file, side, {}, result);
        return result;
    }
    if (!shifts) return result;
    static const std::vector<Translation> noShifts;
    for (const auto* list : {&preferred, grid ? &GridShifts() : &noShifts})
        for (const Translation& s : *list)
            if (EqualAfterShift(file, side, s, complete)) {
                result.agreement = OperatorAgreement::Shifted;
                result.originShift = s;
                CountListed(file, side, s, result);
                return result;
            }
    return result;
}

}  // namespace

std::vector<crystal::Operator> ProgramOperators(std::string_view symbol) {
    std::vector<crystal::Operator> ops = crystal::SymbolOperators(symbol);
    if (ops.empty()) ops.push_back(crystal::Operator{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    return ops;
}

SymmetryComparison CompareFileOperators(const std::vector<crystal::Operator>& fileOperators,
                                        std::string_view symbol, const std::vector<Translation>& preferred,
                                        bool grid) {
    return Compare(fileOperators, Rotations(fileOperators), SideOf(symbol), preferred, true, true, grid);
}

bool LooksLikePrimitiveCell(const std::vector<crystal::Operator>& fileOperators, std::string_view symbol,
                            const std::vector<std::string>& settings) {
    const std::string_view centred = "ABCFI";
    if (symbol.empty() || centred.find(symbol[0]) == std::string_view::npos) return false;
    std::set<OperatorKey> distinct;
    for (const crystal::Operator& op : fileOperators) {
        const OperatorKey key = Key(op, {}, {});
        if (IsTranslation(op) && (key[9] || key[10] || key[11])) return false;
        distinct.insert(key);
    }
    const ProgramSide side = SideOf(symbol);
    if (side.centrings.size() < 2 || distinct.size() * side.centrings.size() != side.ops.size()) return false;
    const std::set<Rotation> rotations = Rotations(fileOperators);
    return std::none_of(settings.begin(), settings.end(),
                        [&](const std::string& s) { return SideOf(s).rotations == rotations; });
}

int SiteMultiplicity(const std::vector<crystal::Operator>& operators, const std::array<float, 3>& position) {
    constexpr float SAME_SITE = 1e-3f;
    std::vector<Translation> images;
    for (const crystal::Operator& op : operators) {
        Translation image{};
        for (int i = 0; i < 3; ++i) {
            float x = op[4 * i + 3];
            for (int j = 0; j < 3; ++j) x += op[4 * i + j] * position[j];
            image[i] = x - std::floor(x);
        }
        const bool seen = std::any_of(images.begin(), images.end(), [&](const Translation& other) {
            for (int i = 0; i < 3; ++i) {
                const float d = std::fabs(image[i] - other[i]);
                if (std::min(d, 1.0f - d) > SAME_SITE) return false;
            }
            return true;
        });
        if (!seen) images.push_back(image);
    }
    return int(images.size());
}

std::vector<crystal::Operator> CombineWithCentrings(const std::vector<crystal::Operator>& operators,
                                                    const std::vector<crystal::Operator>& centrings) {
    std::vector<crystal::Operator> out;
    std::set<OperatorKey> seen;
    for (const crystal::Operator& op : operators)
        for (const crystal::Operator& c : centrings) {
            crystal::Operator product{};
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 4; ++j)
                    for (int k = 0; k < 3; ++k) product[4 * i + j] += c[4 * i + k] * op[4 * k + j];
                product[4 * i + 3] += c[4 * i + 3];
            }
            if (seen.insert(Key(product, {}, {})).second) out.push_back(product);
        }
    return out;
}

std::optional<FoundSetting> FindSettingOfOperators(const std::vector<crystal::Operator>& fileOperators) {
    struct Candidate {
        FoundSetting setting;
        ProgramSide side;
    };
    static const std::vector<Candidate> candidates = [] {
        std::vector<Candidate> out;
        for (const crystal::TablesSetting& s : crystal::InternationalTablesSettings()) {
            const std::string symbol = crystal::StoreFileSymbol(s.name).symbol;
            out.push_back({{std::string(s.name), symbol, &s}, SideOf(symbol)});
        }
        return out;
    }();
    // The file's list as the whole group first; a list of the operators
    // without the centring translations only when no group is the list itself.
    const std::set<Rotation> rotations = Rotations(fileOperators);
    for (bool complete : {false, true})
        for (bool shifts : {false, true})
            for (const Candidate& c : candidates)
                if (Compare(fileOperators, rotations, c.side, {}, shifts, complete).agreement !=
                    OperatorAgreement::Different)
                    return c.setting;
    return std::nullopt;
}

}  // namespace korvane
