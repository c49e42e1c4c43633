// Operators written as comparable texts, for the tests that hold the
// program's operators against gemmi's.
#pragma once
#include <array>
#include <cmath>
#include <set>
#include <string>

#include "crystal/space_group_operators.hpp"
#include "crystal/tables_settings.hpp"

namespace korvane::crystal::testing {

// The first count operators, seen from the Tables' origin when a shift is
// given (x(Tables) = x(program) - shift), each as its nine rotation entries
// and its three translations in 24ths.
inline std::set<std::string> OperatorSet(int count, const OperatorList& ops, const std::array<float, 3>& shift = {}) {
    std::set<std::string> out;
    for (int i = 0; i < count; ++i) {
        const Operator op = AtTablesOrigin(ops[size_t(i)], shift);
        std::string text;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) text += std::to_string(std::lround(op[4 * r + c])) + " ";
        for (int r = 0; r < 3; ++r)
            text += std::to_string((std::lround(op[4 * r + 3] * 24.0f) % 24 + 24) % 24) + (r < 2 ? " " : "");
        out.insert(text);
    }
    return out;
}

}  // namespace korvane::crystal::testing
