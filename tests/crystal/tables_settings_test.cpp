// The settings of the International Tables as the CIF import reads them,
// against gemmi (tests/reference/space_group_settings.txt, written by
// make_space_group_settings.py): the operators the program builds for each
// setting's symbol are gemmi's, as they stand or seen from the origin of the
// shift table; the e-glide symbols read as the older ones; the Hall symbols
// find their settings.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "crystal/space_group_operators.hpp"
#include "crystal/space_group_parser.hpp"
#include "crystal/symbol_settings.hpp"
#include "crystal/tables_settings.hpp"
#include "operator_sets.hpp"

using namespace korvane::crystal;

namespace {

struct Reference {
    std::string name, hall;
    std::set<std::string> ops;   // nine rotation entries, three translations in 24ths
};

std::vector<Reference> ReadReference() {
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/../reference/space_group_settings.txt");
    std::vector<Reference> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string part; std::getline(ss, part, '|');) f.push_back(part);
        Reference r{f[0], f[1], {}};
        std::stringstream ops(f[2]);
        for (std::string op; std::getline(ops, op, ';');) r.ops.insert(op);
        out.push_back(r);
    }
    return out;
}

// The program's operators for a symbol as a CIF file gives it, seen from the
// Tables' origin when a shift is given (x(Tables) = x(program) - shift).
std::set<std::string> ProgramSet(const std::string& name, const std::array<float, 3>& shift) {
    const SpaceGroupParse parse = ParseSpaceGroup(StoreFileSymbol(name).symbol);
    int count = 0;
    OperatorList ops{};
    PositionSet positions;
    if (parse.error != PARSE_OK || BuildOperatorList(parse.generatorCodes, positions, count, ops) != 0) return {};
    return korvane::crystal::testing::OperatorSet(count, ops, shift);
}

}  // namespace

// Every setting (530 of the Tables, and C 4 2 21 and C -4 2 b, whose 21 axis
// and b glide the general rules lost) gives gemmi's operators, after the shift
// of the table where it has one; the settings without a shift need none.
TEST(TablesSettings, ProgramOperatorsAreGemmisAfterTheTableShift) {
    const std::vector<Reference> reference = ReadReference();
    ASSERT_EQ(reference.size(), 532u);
    EXPECT_EQ(InternationalTablesSettings().size(), 530u);
    int shifted = 0;
    for (const Reference& r : reference) {
        SCOPED_TRACE(r.name);
        const std::optional<std::array<float, 3>> shift = TablesOriginShift(r.name);
        shifted += shift.has_value();
        EXPECT_EQ(ProgramSet(r.name, shift.value_or(std::array<float, 3>{})), r.ops);
    }
    EXPECT_EQ(shifted, 51);
    // The settings named in the issue of the shift, at the origin the Tables give.
    for (const char* name : {"P 21 2 2", "P 2 21 2", "P 21 2 21", "A 21 2 2", "B 2 21 2", "A m m a", "A m a m",
                             "A c a m", "A c m m", "A b m a", "B b m m", "B m m b", "B b c m", "B m c m", "C c m b",
                             "I m c b", "I c m m", "I m c m"})
        EXPECT_TRUE(TablesOriginShift(name).has_value()) << name;
    EXPECT_FALSE(TablesOriginShift("P 21 21 2").has_value());
}

// The e-glide symbols of every setting read as the older symbols gemmi gives
// them; the stored symbol builds the operators of that setting.
TEST(TablesSettings, DoubleGlideSymbolsReadAsTheOlderOnes) {
    std::map<std::string, std::set<std::string>> ops;
    for (const Reference& r : ReadReference()) ops[r.name] = r.ops;
    struct Case {
        const char* eSymbol;
        const char* setting;   // the Tables setting it names
    } cases[] = {
        {"B m e b", "B m a b"}, {"Bmeb", "B m a b"},     {"C m c e", "C m c a"}, {"A e m 2", "A b m 2"},
        {"Aem2", "A b m 2"},    {"A e a 2", "A b a 2"},  {"C m m e", "C m m a"}, {"C c c e:2", "C c c a:2"},
        {"C c c e :1", "C c c a:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eSymbol);
        const std::string name = c.setting;
        EXPECT_EQ(ProgramSet(c.eSymbol, TablesOriginShift(name).value_or(std::array<float, 3>{})), ops.at(name));
    }
    EXPECT_EQ(ReplaceDoubleGlideSymbol("b m e b"), "B m a b");
    EXPECT_EQ(ReplaceDoubleGlideSymbol("P n m a"), "P n m a");
    EXPECT_EQ(StoreFileSymbol("B m e b").symbol, "B M A B");
}

// Each Hall symbol finds its own setting, however it is spaced and cased; the
// stored symbol and suffix of a setting find it back.
TEST(TablesSettings, HallSymbolsAndStoredSymbolsFindTheirSettings) {
    for (const TablesSetting& s : InternationalTablesSettings()) {
        SCOPED_TRACE(std::string(s.name));
        const TablesSetting* byHall = FindSettingByHall(s.hall);   // settings of the same operators share one
        ASSERT_NE(byHall, nullptr);
        EXPECT_EQ(byHall->hall, s.hall);
        const StoredSymbol stored = StoreFileSymbol(s.name);
        const TablesSetting* bySymbol = FindSettingOfSymbol(stored.symbol, stored.suffix);
        ASSERT_NE(bySymbol, nullptr);
        // Settings whose operators are the same may share a stored symbol.
        EXPECT_EQ(ProgramSet(std::string(bySymbol->name), {}), ProgramSet(std::string(s.name), {}));
    }
    EXPECT_EQ(FindSettingByHall("  -p 2YBC ")->name, "P 1 21/c 1");
    EXPECT_EQ(FindSettingByHall("-P 2xyz"), nullptr);
    EXPECT_TRUE(HasTwoOriginChoices("P M N M"));
    EXPECT_FALSE(HasTwoOriginChoices("P M M A"));
    EXPECT_EQ(StoreFileSymbol("C 2/c 1 1").symbol, "C 2/C 1 1");
    EXPECT_EQ(StoreFileSymbol("R -3 m:R").symbol, "R -3 M R");
    EXPECT_EQ(StoredSymbolOriginShift("P 21  2 21"), (std::array<float, 3>{0, 0, -0.25f}));
    EXPECT_EQ(StoredSymbolOriginShift("P 21 21 21"), std::nullopt);
}
