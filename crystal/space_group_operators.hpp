// The complete operator list of a space group from its generator codes, and
// the library's entry point that parses, builds and falls back to "P 1".
#pragma once
#include <array>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/space_group_parser.hpp"

namespace korvane::crystal {

constexpr int MAX_OPERATORS = 192;   // the position set and the operator list
constexpr int OPERATOR_WIDTH = 12;   // R11 R12 R13 t1 R21 R22 R23 t2 R31 R32 R33 t3

using Operator = std::array<float, OPERATOR_WIDTH>;
using OperatorList = std::array<Operator, MAX_OPERATORS>;

// Error of the operator building: the generator list does not give a group
// (an image fell on the seed, more than 192 positions, or a set not closed).
constexpr int BUILD_NOT_A_GROUP = 6;

using GeneratorCodes = std::array<int, MAX_GENERATORS + 1>;   // 0-ended

// Equivalent positions of one general position; slot 1 is the seed.
struct PositionSet {
    int nextPosition = 1;   // number of positions + 1
    std::array<float, MAX_OPERATORS> positionX{}, positionY{}, positionZ{};
};

// The library's symmetry block: the results of the last parse and build.
struct SymlibOperators : PositionSet {
    ParserLaueClass laueClass = ParserLaueClass::None;
    int uniqueAxis = 0;
    GeneratorCodes generatorCodes{};
    int operatorCount = 0;
    OperatorList operators{};
};
SymlibOperators& symlibOperators();   // the library's one instance

// Parses the symbol into symlibOperators(); returns the parser's error code.
int ParseSpaceGroupSymbol(const std::string& symbol);

// Appends the image(s) of position `source` (1-based) under generator g.
void ApplyGenerator(int g, int source);
// Brings the position just appended into the unit cell.
void ReduceNewPosition();
// Builds the position set from the seed; error BUILD_NOT_A_GROUP or 0.
void CloseGeneratorSet(int& error);
// Closes the generator set and reads the positions back as operators; on an
// error the previous operators are left as they were.
void BuildOperatorsFromGenerators(int& error);

// The same building on a position set of the caller's, leaving the library's
// block alone (the engine's operator building uses it). Returns 0, or
// BUILD_NOT_A_GROUP with count and operators unchanged.
int BuildOperatorList(const GeneratorCodes& codes, PositionSet& positions, int& count,
                      OperatorList& operators);

// The operators of a symbol in generation order, without a box or a
// fallback: empty when the parser does not accept the symbol (in any case)
// or its generators give no group.
std::vector<Operator> SymbolOperators(std::string_view symbol);

// An operator as a key that compares exactly: its nine rotation entries and
// its three translations in 24ths of the cell edges, brought into [0, 24).
using OperatorKey = std::array<long, 12>;
OperatorKey KeyOfOperator(const Operator& op);

// The operators as a set of keys: two lists that hold the same operators in
// any order give the same set.
std::set<OperatorKey> OperatorKeys(std::span<const Operator> operators);

// Upper-cases the symbol in place, parses it and builds its operators in
// generation order. A symbol that cannot be read, or whose generators give no
// group, is reported in a box and replaced by "P 1" (the caller keeps it).
void GenerateSpaceGroupOperators(std::string& symbol, int& operatorCount, OperatorList& operators);

// "SYMM      " and the three rows of the operator ("-X,+Y, Z+1/2,").
std::string FormatSymmCard(const Operator& op);

}  // namespace korvane::crystal
