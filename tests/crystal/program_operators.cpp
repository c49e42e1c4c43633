// For tests/reference/make_space_group_settings.py: reads one space-group
// symbol a line as a CIF file gives it and prints the operators the program
// builds for the symbol it stores (nine rotation entries and three
// translations in 24ths per operator, sorted, ';' between them), or "unread".
#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "crystal/space_group_operators.hpp"
#include "crystal/space_group_parser.hpp"
#include "crystal/symbol_settings.hpp"

using namespace korvane::crystal;

int main() {
    for (std::string line; std::getline(std::cin, line);) {
        const SpaceGroupParse parse = ParseSpaceGroup(StoreFileSymbol(line).symbol);
        int count = 0;
        OperatorList ops{};
        PositionSet positions;
        if (parse.error != PARSE_OK || BuildOperatorList(parse.generatorCodes, positions, count, ops) != 0 ||
            count < 1) {
            std::cout << "unread\n";
            continue;
        }
        std::vector<std::string> texts;
        for (int i = 0; i < count; ++i) {
            std::string text;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) text += std::to_string(std::lround(ops[i][4 * r + c])) + " ";
            for (int r = 0; r < 3; ++r)
                text += std::to_string(((std::lround(ops[i][4 * r + 3] * 24.0f)) % 24 + 24) % 24) + (r < 2 ? " " : "");
            texts.push_back(text);
        }
        std::sort(texts.begin(), texts.end());
        for (size_t i = 0; i < texts.size(); ++i) std::cout << (i ? ";" : "") << texts[i];
        std::cout << "\n";
    }
}
