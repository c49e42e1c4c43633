// Operators written as comparable texts, for the tests that hold the
// program's operators against gemmi's (and the reference tables' fields of
// them read back), and a hash of a list of them for the tables that keep how
// the program read a symbol.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/space_group_operators.hpp"
#include "crystal/tables_settings.hpp"

namespace korvane::crystal::testing {

// One operator as its nine rotation entries and its three translations in
// 24ths: "-1 0 0 0 1 0 0 0 -1 0 12 12".
inline std::string OperatorText(const Operator& op) {
    std::string text;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) text += std::to_string(std::lround(op[4 * r + c])) + " ";
    for (int r = 0; r < 3; ++r)
        text += std::to_string((std::lround(op[4 * r + 3] * 24.0f) % 24 + 24) % 24) + (r < 2 ? " " : "");
    return text;
}

// The first count operators, seen from the Tables' origin when a shift is
// given (x(Tables) = x(program) - shift), as texts.
inline std::set<std::string> OperatorSet(int count, const OperatorList& ops, const std::array<float, 3>& shift = {}) {
    std::set<std::string> out;
    for (int i = 0; i < count; ++i) out.insert(OperatorText(AtTablesOrigin(ops[size_t(i)], shift)));
    return out;
}

// A reference table's field of operators ("text;text;..."), as texts.
inline std::set<std::string> ReferenceSet(const std::string& field) {
    std::set<std::string> ops;
    std::stringstream in(field);
    for (std::string op; std::getline(in, op, ';');) ops.insert(op);
    return ops;
}

// A 64-bit FNV-1a hash, in hexadecimal, of the first count operators' texts
// in their order (`inOrder`) or sorted: a list of operators kept in a table
// without writing it out.
inline std::string OperatorsHash(int count, const OperatorList& ops, bool inOrder) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) texts.push_back(OperatorText(ops[size_t(i)]));
    if (!inOrder) std::sort(texts.begin(), texts.end());
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::string& text : texts)
        for (char c : text + ";") {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

}  // namespace korvane::crystal::testing
