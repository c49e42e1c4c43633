// Operator sets compared as rotations with translations in 24ths of the edges.
#include "phases/cif_symmetry.hpp"

#include <cctype>
#include <cmath>
#include <set>
#include <string>

#include "crystal/space_group_parser.hpp"
#include "editors/origin_change.hpp"

namespace korvane {
namespace {

constexpr int TRANSLATION_STEPS = 24;   // every space-group translation is a multiple of 1/24

using OperatorKey = std::array<int, 12>;   // nine rotation entries, three translations in 24ths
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

std::set<OperatorKey> KeySet(const std::vector<crystal::Operator>& ops, const Translation& shift,
                             const std::vector<Translation>& centrings) {
    std::set<OperatorKey> keys;
    for (const crystal::Operator& op : ops)
        for (const Translation& c : centrings) keys.insert(Key(op, shift, c));
    return keys;
}

}  // namespace

std::vector<crystal::Operator> ProgramOperators(std::string_view symbol) {
    std::string text(symbol);
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    crystal::SpaceGroupParse parse = crystal::ParseSpaceGroup(text);
    int count = 0;
    crystal::OperatorList ops{};
    crystal::PositionSet positions;
    if (parse.error != crystal::PARSE_OK ||
        crystal::BuildOperatorList(parse.generatorCodes, positions, count, ops) != 0 || count < 1)
        return {crystal::Operator{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
    return {ops.begin(), ops.begin() + count};
}

SymmetryComparison CompareFileOperators(const std::vector<crystal::Operator>& fileOperators,
                                        std::string_view symbol) {
    const std::vector<crystal::Operator> program = ProgramOperators(symbol);
    std::vector<Translation> centrings;
    for (const crystal::Operator& op : program)
        if (IsTranslation(op)) centrings.push_back({op[3], op[7], op[11]});
    const Translation none{};
    const std::set<OperatorKey> target = KeySet(program, none, {none});
    SymmetryComparison result;
    if (KeySet(fileOperators, none, centrings) == target) {
        result.agreement = OperatorAgreement::Same;
        return result;
    }
    const int index = GetOriginChoiceIndex(symbol);
    if (index < 1) return result;
    const Translation shift = GetOriginShift(index);
    if (KeySet(fileOperators, shift, centrings) == target) {
        result.agreement = OperatorAgreement::OriginChoiceOne;
        result.originShift = shift;
    }
    return result;
}

}  // namespace korvane
