// Fuzz target: a space-group symbol through the parser and the library's
// operator generation.
#include <string>

#include "crystal/space_group_operators.hpp"
#include "crystal/space_group_parser.hpp"

using namespace korvane::crystal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string symbol(reinterpret_cast<const char*>(data), size);
    ParseSpaceGroup(symbol);
    std::string padded = PadSymbol(symbol);
    int count = 0;
    static OperatorList operators;
    GenerateSpaceGroupOperators(padded, count, operators);
    for (int k = 0; k < count && k < MAX_OPERATORS; ++k) FormatSymmCard(operators[size_t(k)]);
    return 0;
}
