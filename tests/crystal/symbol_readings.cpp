// For tests/crystal/data/symbol_readings_before.txt: how the program reads
// each form of an SPGR record that must keep its reading. Arguments: the
// forms (tests/reference/symbol_record_forms.txt, "typed|setting"), the
// settings' operators (tests/reference/space_group_settings.txt) and the
// written forms of tests/reference/symbol_forms.txt, whose full symbols
// ("full|typed|setting|operators") join the forms. Prints "typed|kept|count|hash"
// for every form the program reads as the setting gemmi names (at the
// program's origin or the Tables'), or reads at all where the table names
// none: kept is "order" (the operators in their order) for the forms, "set"
// (in any order) for the full symbols; hash is OperatorsHash of them.
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/symbol_record.hpp"
#include "crystal/tables_settings.hpp"
#include "operator_sets.hpp"

using namespace korvane::crystal;

namespace {

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '|');) fields.push_back(field);
    while (fields.size() < 4) fields.emplace_back();
    return fields;
}

void Print(const std::string& typed, const std::string& setting, const std::set<std::string>& expected, bool inOrder) {
    const SymbolRecord r = ReadSymbolRecord(typed);
    if (r.status != SymbolRecordStatus::Read) return;
    if (!setting.empty()) {
        const auto shift = TablesOriginShift(setting).value_or(std::array<float, 3>{});
        if (testing::OperatorSet(r.operatorCount, r.operators, shift) != expected &&
            testing::OperatorSet(r.operatorCount, r.operators) != expected)
            return;
    }
    std::cout << typed << "|" << (inOrder ? "order" : "set") << "|" << r.operatorCount << "|"
              << testing::OperatorsHash(r.operatorCount, r.operators, inOrder) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: symbol_readings forms settings written-forms\n";
        return 2;
    }
    std::map<std::string, std::set<std::string>> settings;
    std::ifstream settingsFile(argv[2]);
    for (std::string line; std::getline(settingsFile, line);)
        if (!line.empty() && line[0] != '#') settings[Fields(line)[0]] = testing::ReferenceSet(Fields(line)[2]);
    std::ifstream forms(argv[1]);
    for (std::string line; std::getline(forms, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = Fields(line);
        if (!f[1].empty() && !settings.count(f[1])) continue;   // a setting the program's table lacks
        Print(f[0], f[1], f[1].empty() ? std::set<std::string>{} : settings[f[1]], true);
    }
    std::ifstream written(argv[3]);
    for (std::string line; std::getline(written, line);) {
        const std::vector<std::string> f = Fields(line);
        if (f[0] == "full") Print(f[1], f[2], testing::ReferenceSet(f[3]), false);
    }
}
