// An SPGR record as every reader reads it (ReadSymbolRecord): compact and
// part-spaced symbols, full symbols, subscripts and e-glide names read as the
// groups gemmi names for them (tests/reference/space_group_records.txt,
// space_group_settings.txt, symbol_forms.txt); words after a symbol are its
// note; origin and axes marks read or refused; and every form that read as
// its group reads as it always has.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/space_group_parser.hpp"
#include "crystal/symbol_record.hpp"
#include "crystal/symbol_settings.hpp"
#include "crystal/tables_settings.hpp"
#include "kit/headless.hpp"
#include "operator_sets.hpp"

using namespace korvane::crystal;

namespace {

using Status = SymbolRecordStatus;
constexpr const char* NOT_APART = "its parts cannot be told apart: type the symbol with a blank between its parts";

std::string Trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

using korvane::crystal::testing::OperatorSet;
using korvane::crystal::testing::ReferenceSet;

// The rows of a table file, each its fields between '|'; blank lines and
// comments ('#') left out.
std::vector<std::vector<std::string>> TableRows(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream ss(line);
        for (std::string field; std::getline(ss, field, '|');) fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

std::vector<std::vector<std::string>> ReferenceRows(const std::string& file) {
    return TableRows(std::string(KORVANE_TEST_DATA) + "/../reference/" + file);
}

// How the interpreter has always read a record: its 20 columns upper-cased,
// parsed, and its generators closed (the run's reading before the record was
// read as a whole). False when the parse is rejected or gives no group.
bool InterpreterReading(const std::string& data, int& count, OperatorList& ops) {
    std::string upper = data.substr(0, std::min<size_t>(data.size(), SYMBOL_LENGTH));
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    const SpaceGroupParse parse = ParseSpaceGroup(PadSymbol(upper));
    PositionSet positions;
    count = 0;
    return parse.error != PARSE_REJECTED && BuildOperatorList(parse.generatorCodes, positions, count, ops) == 0 &&
           count >= 1;
}

}  // namespace

// The forms of the issue, worked out by hand: how each reads, what it keeps
// as its note and mark, and the name the CIF writes of it.
TEST(SymbolRecord, ReadsSpacedMarkedOrAsTypedWithItsNote) {
    struct Case {
        const char* typed;
        Status status;
        const char* symbol;   // the interpreter's symbol, trailing blanks removed
        const char* note;
        const char* mark;
        const char* name;     // the CIF's H-M name
        bool spaced;
    } cases[] = {
        // compact and part-spaced symbols, spaced as the CIF import spaces them
        {"F-43m", Status::Read, "F -4 3 M", "", "", "F-43m", true},
        {"Fm-3m", Status::Read, "F M 3 M", "", "", "Fm-3m", true},
        {"fm3m", Status::Read, "F M 3 M", "", "", "fm3m", true},
        {"P63/mmc", Status::Read, "P 63/M M C", "", "", "P63/mmc", true},
        {"Pnma", Status::Read, "P N M A", "", "", "Pnma", true},
        {"R-3c", Status::Read, "R -3 C", "", "", "R-3c", true},
        {"P21/c", Status::Read, "P 21/C", "", "", "P21/c", true},
        {"I41/amd", Status::Read, "I 41/A M D", "", "", "I41/amd", true},
        {"F -43m", Status::Read, "F -4 3 M", "", "", "F-43m", true},
        {"F-4 3 m", Status::Read, "F -4 3 M", "", "", "F-43m", true},
        {"F m -3m", Status::Read, "F M 3 M", "", "", "Fm-3m", true},
        {"Ia-3d", Status::Read, "I A 3 D", "", "", "Ia-3d", true},
        // letters of a setting of the program's table read as that setting,
        // as the CIF import reads them (the spacing reads "C4221" as C 42 2 1)
        {"C4221", Status::Read, "C 4 2 21", "", "", "C4221", true},
        {"P2/m11", Status::Read, "P 2/M 1 1", "", "", "P2/m11", true},
        {"P2111", Status::Read, "P 21 1 1", "", "", "P2111", true},
        // words after the symbol: a note
        {"F -4 3 M  cubic SiC", Status::Read, "F -4 3 M", "cubic SiC", "", "F-43M", false},
        {"F -4 3 M # cubic", Status::Read, "F -4 3 M", "# cubic", "", "F-43M", false},
        {"P 21/C  monoclinic", Status::Read, "P 21/C", "monoclinic", "", "P21/C", false},
        {"Fm-3m Ca", Status::Read, "F M 3 M", "Ca", "", "Fm-3m", true},
        {"P 21/C 1 1 1", Status::Read, "P 21/C 1 1", "1", "", "P21/C11", false},
        {"R -3 M  rhombohedral", Status::Refused, "R -3 M", "rhombohedral", "", "R-3M", false},
        {"R -3 M # hexagonal", Status::Refused, "R -3 M", "# hexagonal", "", "R-3M", false},
        {"R 3 c {rhombohedral}", Status::Refused, "R 3 C", "{rhombohedral}", "", "R3c", false},
        {"R 3 C  trigonal", Status::Read, "R 3 C", "trigonal", "", "R3C", false},
        // origin and axes marks
        {"Fd-3m:1", Status::Refused, "F D 3 M", "", "1", "Fd-3m:1", true},
        {"F D 3 M :1", Status::Refused, "F D 3 M", "", "1", "FD3M:1", false},
        {"Fd-3m:2", Status::Read, "F D 3 M", "", "2", "Fd-3m:2", true},
        {"F d -3 m : 2", Status::Read, "F D -3 M", "", "2", "Fd-3m:2", false},
        {"I41/amd:2", Status::Read, "I 41/A M D", "", "2", "I41/amd:2", true},
        {"R-3m:H", Status::Read, "R -3 M", "", "H", "R-3m:H", true},
        {"R-3m:R", Status::Read, "R -3 M R", "", "R", "R-3m:R", true},
        {"R-3mR", Status::Read, "R -3 M R", "", "R", "R-3mR", true},
        {"R -3 M :R", Status::Read, "R -3 M R", "", "R", "R-3M:R", false},
        {"P21/c:1", Status::Refused, "P 21/C", "", "1", "P21/c:1", true},
        {"P6/mmm:R", Status::Refused, "P 6/M M M", "", "R", "P6/mmm:R", true},
        {"Pnma:3", Status::Refused, "P N M A", "", "3", "Pnma:3", true},
        // read as the interpreter has always read them
        {"C -1", Status::Read, "C -1", "", "", "C-1", false},
        {"I -1", Status::Read, "I -1", "", "", "I-1", false},
        {"F 2/M", Status::Read, "F 2/M", "", "", "F2/M", false},
        {"C 4/M", Status::Read, "C 4/M", "", "", "C4/M", false},
        {"F M -3 M", Status::Read, "F M -3 M", "", "", "FM-3M", false},
        {"P 2 1 1", Status::Read, "P 2 1 1", "", "", "P211", false},
        {"C 4 2 21", Status::Read, "C 4 2 21", "", "", "C4221", false},
        {" P 21/C", Status::Read, " P 21/C", "", "", "P21/C", false},
        {"R -3 M R", Status::Read, "R -3 M R", "", "R", "R-3MR", false},
        {"R -3 M R  rhombohedral", Status::Read, "R -3 M R", "rhombohedr", "R", "R-3MR", false},
        {"R -3 M H  hexagonal axes", Status::Read, "R -3 M H", "hexagonal", "H", "R-3MH", false},
        {"F M 3 M  Ce", Status::Read, "F M 3 M", "Ce", "", "FM3M", false},
        // symbols that read as no group
        {"Q 9 9", Status::Unreadable, "Q 9 9", "", "", "Q99", false},
        {"Q99", Status::Unreadable, "Q99", "", "", "Q99", false},
        {"Pnmx", Status::Unreadable, "PNMX", "", "", "Pnmx", false},
        {"P 21/C  MN", Status::Unreadable, "P 21/C  MN", "", "", "P21/CMN", false},
        {"P 21/C?", Status::Unreadable, "P", "21/C?", "", "P", false},
        {"P4/nmmm", Status::Unreadable, "P4/NMMM", "", "", "P4/nmmm", false},
        {"P 4/n mmm", Status::Unreadable, "P 4/N MMM", "", "", "P4/nmmm", false},
        // e-glide names read as the older symbol of the setting
        {"Cmce", Status::Read, "C M C A", "", "", "Cmce", true},
        {"", Status::Unreadable, "", "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.typed + "]");
        const SymbolRecord r = ReadSymbolRecord(c.typed);
        EXPECT_EQ(r.status, c.status) << r.refusal;
        EXPECT_EQ(r.symbol.size(), size_t(SYMBOL_LENGTH));
        EXPECT_EQ(Trimmed(r.symbol), c.symbol);
        EXPECT_EQ(r.note, c.note);
        EXPECT_EQ(r.mark, c.mark);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.spaced, c.spaced);
        EXPECT_EQ(r.refusal.empty(), c.status == Status::Read);
        EXPECT_EQ(r.operatorCount > 0, c.status != Status::Unreadable);
    }
    EXPECT_EQ(ReadSymbolRecord("Fd-3m:1").refusal, "the program builds F D 3 M at origin choice 2 only, not 1");
    EXPECT_EQ(ReadSymbolRecord("Q 9 9").refusal, "the symbol reads as no space group");
    EXPECT_EQ(ReadSymbolRecord("R -3 M  rhombohedral").refusal,
              "the word after a rhombohedral symbol may be meant as its axes mark: type R (rhombohedral axes) or H "
              "(hexagonal axes) after the symbol, and a note after \"!\"");
}

// What the run's listing says of a record not read as typed, and what the
// outputs that print the symbol show.
TEST(SymbolRecord, SaysHowItWasRead) {
    struct Case {
        const char* typed;
        const char* text;
        const char* shown;
    } cases[] = {
        {"F-43m", "SPGR F-43m is read as F -4 3 M", "F -4 3 M"},
        {"F -4 3 M  cubic SiC", "SPGR F -4 3 M: the words after the symbol are a note: cubic SiC", "F -4 3 M"},
        {"Fm-3m Ca", "SPGR Fm-3m is read as F M 3 M; the words after it are a note: Ca", "F M 3 M"},
        {"Fd-3m:2", "SPGR Fd-3m:2 is read as F D 3 M, origin choice 2", "F D 3 M :2"},
        {"F D 3 M :2", "SPGR F D 3 M :2 is read as F D 3 M, origin choice 2", "F D 3 M :2"},
        {"R-3m:H", "SPGR R-3m:H is read as R -3 M, hexagonal axes", "R -3 M"},
        {"R-3m:R", "SPGR R-3m:R is read as R -3 M R, rhombohedral axes", "R -3 M R"},
        {"F m -3 m", "", "F m -3 m"},
        {"R -3 M R", "", "R -3 M R"},
    };
    for (const Case& c : cases) {
        const SymbolRecord r = ReadSymbolRecord(c.typed);
        EXPECT_EQ(SymbolReadingText(r), c.text) << c.typed;
        EXPECT_EQ(r.shown, c.shown) << c.typed;
    }
    EXPECT_EQ(SymbolOfRecord("Fm-3m  rock salt"), "F M 3 M");
    EXPECT_EQ(SymbolOfRecord("Q 9 9"), "Q 9 9");
}

// A table of compact and part-spaced symbols, one or more for each crystal
// system, with full symbols, subscripts and e-glide names: each builds the
// operators of the group gemmi names for it.
TEST(SymbolRecord, CompactSymbolsReadAsTheGroupGemmiNames) {
    const auto rows = ReferenceRows("space_group_records.txt");
    ASSERT_EQ(rows.size(), 33u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0] + " as " + row[1]);
        const SymbolRecord r = ReadSymbolRecord(row[0]);
        ASSERT_EQ(r.status, Status::Read) << r.refusal;
        EXPECT_EQ(OperatorSet(r.operatorCount, r.operators), ReferenceSet(row[7]));
        EXPECT_EQ(static_cast<int>(ParseSpaceGroup(r.symbol).laueClass), std::stoi(row[5]));
    }
}

// Every setting of the Tables, typed as its name, its compact name and in
// lower case, reads as that setting (gemmi's operators, seen from the
// Tables' origin where the program builds it at another) or is refused for
// a mark of an origin the program does not build.
TEST(SymbolRecord, EveryTablesSettingReadsAsTheGroupItNamesOrIsRefused) {
    const auto rows = ReferenceRows("space_group_settings.txt");
    ASSERT_EQ(rows.size(), 532u);
    int read = 0, marksRefused = 0, unspaced = 0;
    for (const auto& row : rows) {
        const std::string& name = row[0];
        const std::set<std::string> expected = ReferenceSet(row[2]);
        const auto shift = TablesOriginShift(name).value_or(std::array<float, 3>{});
        std::string lower = name;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string& form : {name, CompactSymbol(name), lower}) {
            SCOPED_TRACE(name + " typed " + form);
            const SymbolRecord r = ReadSymbolRecord(form);
            if (r.status == Status::Read) {
                ++read;
                EXPECT_EQ(OperatorSet(r.operatorCount, r.operators, shift), expected);
            } else if (r.mark == "1" || r.mark == "2") {
                ++marksRefused;
                EXPECT_EQ(r.status, Status::Refused) << r.refusal;
            } else {
                ++unspaced;
                EXPECT_EQ(r.refusal, NOT_APART);
                EXPECT_EQ(form, CompactSymbol(name));
            }
        }
    }
    EXPECT_GT(read, 1490);
    EXPECT_LE(marksRefused, 100);
    EXPECT_EQ(unspaced, 0);
}

// Old against new: every symbol the interpreter reads as typed - the stored
// symbol of every setting of the program's table, the Tables' names, the
// symbols of the CIF corpus, the example's and the regression sets' - builds
// the very operators, in the very order, it built when the interpreter read
// the record's 20 columns alone. Only a compact symbol spaced, a mark after a
// colon and words that became a note read otherwise.
TEST(SymbolRecord, SymbolsTheInterpreterReadsAsTypedReadAsBefore) {
    std::vector<std::string> forms = {"F -4 3 M", "P 63/M M C", "F D 3 M", "P 21/C", "R -3 C", "P B N M",
                                      "F M 3 M", "P -1", "C -1", "I -1", "F 2/M", "C 4/M", "R -3 M R",
                                      "R -3 M R  rhombohedral", "R -3 M H  hexagonal axes", "F M 3 M  Ce",
                                      "p 21/c", "P  21/C", " F M -3 M", "P 1 21/C 1", "R 3 H", "R 3 R"};
    for (const auto& row : ReferenceRows("space_group_settings.txt")) {
        forms.push_back(StoreFileSymbol(row[0]).symbol);
        forms.push_back(row[0]);
        std::string upper = row[0];
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        forms.push_back(upper);
    }
    // The corpus' symbols as its files write them (scripts/fetch-cif-corpus).
    const std::filesystem::path corpus = std::string(KORVANE_SOURCE_DIR) + "/tests/phases/cif-corpus";
    int corpusSymbols = 0;
    if (std::filesystem::exists(corpus)) {
        const std::regex item(R"(^\s*_(symmetry_space_group_name_H-M|space_group_name_H-M_alt)\s+(['"])(.*)\2\s*$)");
        std::set<std::string> seen;
        for (const auto& e : std::filesystem::recursive_directory_iterator(corpus)) {
            if (e.path().extension() != ".cif") continue;
            std::ifstream in(e.path());
            std::smatch m;
            for (std::string line; std::getline(in, line);)
                if (std::regex_match(line, m, item) && seen.insert(m[3]).second) forms.push_back(m[3]);
        }
        corpusSymbols = int(seen.size());
    }
    int same = 0, otherwise = 0;
    for (const std::string& form : forms) {
        SCOPED_TRACE("[" + form + "]");
        int count = 0;
        OperatorList before{};
        const bool wasRead = InterpreterReading(form, count, before);
        const SymbolRecord r = ReadSymbolRecord(form);
        const bool apart = r.refusal != NOT_APART;
        const bool asTyped =
            !r.spaced && !r.asNamed && r.note.empty() && r.name.find(':') == std::string::npos && apart;
        if (!asTyped) {
            ++otherwise;
            continue;
        }
        EXPECT_EQ(r.status == Status::Read, wasRead) << r.refusal;
        if (!wasRead || r.status != Status::Read) continue;
        ++same;
        ASSERT_EQ(r.operatorCount, count);
        for (int i = 0; i < count; ++i) EXPECT_EQ(r.operators[size_t(i)], before[size_t(i)]) << "operator " << i + 1;
    }
    EXPECT_GT(same, 1550);
    if (corpusSymbols > 0) {
        EXPECT_GT(corpusSymbols, 100);
    }
    EXPECT_LT(otherwise, 400);
}

// The forms of a symbol other programs and papers write, against gemmi
// (tests/reference/symbol_forms.txt): each full symbol of the Tables typed
// spaced, e-glide names, subscripts written "2_1" and "4(2)", and short
// monoclinic symbols of a b glide, read as the setting gemmi names (at the
// program's origin, as its short symbol reads) and the listing says how;
// the forms that name no group are refused. The interpreter always read
// four full symbols as typed at the Tables' origin; they keep it.
TEST(SymbolRecord, WrittenFormsReadAsTheSettingGemmiNamesOrAreRefused) {
    const auto rows = ReferenceRows("symbol_forms.txt");
    const std::set<std::string> atTablesOrigin = {"A 21/m 2/a 2/m", "B 2/b 21/m 2/m", "B 2/m 21/m 2/b",
                                                  "B 21/m 2/c 21/m"};
    std::map<std::string, int> read, refused;
    for (auto row : rows) {
        row.resize(4);
        const std::string &kind = row[0], &typed = row[1], &setting = row[2];
        SCOPED_TRACE(kind + " [" + typed + "] as " + setting);
        const SymbolRecord r = ReadSymbolRecord(typed);
        if (setting.empty()) {
            ++refused[kind];
            EXPECT_EQ(r.status, Status::Unreadable) << Trimmed(r.symbol);
            EXPECT_FALSE(r.refusal.empty());
            continue;
        }
        ++read[kind];
        EXPECT_EQ(r.status, Status::Read) << r.refusal;
        const auto shift = atTablesOrigin.count(typed) ? std::array<float, 3>{}
                                                       : TablesOriginShift(setting).value_or(std::array<float, 3>{});
        EXPECT_EQ(OperatorSet(r.operatorCount, r.operators, shift), ReferenceSet(row[3]));
        if (kind != "full") {
            EXPECT_NE(SymbolReadingText(r).find(" is read as "), std::string::npos);
        }
    }
    EXPECT_EQ(read["full"], 213);
    EXPECT_EQ(read["e-glide"], 60);
    EXPECT_EQ(read["subscript"], 321);
    EXPECT_EQ(read["unique-c"], 10);
    EXPECT_EQ(refused["unique-c"], 14);
    EXPECT_EQ(refused["none"], 16);
}

// Old against new: every form of a setting of the Tables (compact, spaced,
// in either case, marked, noted), the spaced short symbols users type, the
// regression sets' symbols and the full symbols the program read as their
// group before full symbols were read as named: each reads the very
// operators it read then (tests/crystal/data/symbol_readings_before.txt,
// written once from that program), in their order; a full symbol the same
// operators in any order.
TEST(SymbolRecord, FormsThatReadAsTheirGroupReadAsBefore) {
    int rows = 0;
    for (const auto& f : TableRows(std::string(KORVANE_TEST_DATA) + "/data/symbol_readings_before.txt")) {
        ASSERT_EQ(f.size(), 4u) << f.at(0);
        ++rows;
        SCOPED_TRACE("[" + f[0] + "]");
        const SymbolRecord r = ReadSymbolRecord(f[0]);
        ASSERT_EQ(r.status, Status::Read) << r.refusal;
        EXPECT_EQ(r.operatorCount, std::stoi(f[2]));
        EXPECT_EQ(korvane::crystal::testing::OperatorsHash(r.operatorCount, r.operators, f[1] == "order"), f[3]);
    }
    EXPECT_EQ(rows, 3764);
}

// The new forms worked out by hand: what each reads as, its CIF name, what
// the listing says; and what names no group, refused with its reason.
TEST(SymbolRecord, FullSymbolsSubscriptsAndGlidesReadAsNamed) {
    struct Case {
        const char* typed;
        Status status;
        const char* symbol;   // the interpreter's
        const char* name;     // the CIF's H-M name
        const char* text;     // the listing's line, or the refusal
    } cases[] = {
        {"P 21/m 2/m 2/a", Status::Read, "P M M A", "Pmma", "SPGR P 21/m 2/m 2/a is read as P M M A"},
        {"C 2/m 2/c 21/m", Status::Read, "C M C M", "Cmcm", "SPGR C 2/m 2/c 21/m is read as C M C M"},
        {"P 4/n 21/m 2/m", Status::Read, "P 4/N M M", "P4/nmm", "SPGR P 4/n 21/m 2/m is read as P 4/N M M"},
        {"P -3 2/c 1", Status::Read, "P -3 C 1", "P-3c1", "SPGR P -3 2/c 1 is read as P -3 C 1"},
        {"R -3 2/c", Status::Read, "R -3 C", "R-3c", "SPGR R -3 2/c is read as R -3 C"},
        {"F 4/m -3 2/m", Status::Read, "F M 3 M", "Fm-3m", "SPGR F 4/m -3 2/m is read as F M 3 M"},
        {"P 21/n 21/m 21/a", Status::Read, "P N M A", "Pnma", "SPGR P 21/n 21/m 21/a is read as P N M A"},
        {"P 21/m 2/m 2/a  SiC", Status::Read, "P M M A", "Pmma",
         "SPGR P 21/m 2/m 2/a is read as P M M A; the words after it are a note: SiC"},
        // read as typed, as always: the interpreter reads it as its group
        {"A 21/m 2/a 2/m", Status::Read, "A 21/M 2/A 2/M", "Amam", ""},
        {"P 2/m 2/m 2/m", Status::Read, "P 2/M 2/M 2/M", "Pmmm", ""},
        {"R 32", Status::Read, "R 3 2", "R32", "SPGR R 32 is read as R 3 2"},
        {"P2_1/c", Status::Read, "P 21/C", "P21/c", "SPGR P2_1/c is read as P 21/C"},
        {"P 2_1/c", Status::Read, "P 21/C", "P21/c", "SPGR P 2_1/c is read as P 21/C"},
        {"P4(2)/mnm", Status::Read, "P 42/M N M", "P42/mnm", "SPGR P4(2)/mnm is read as P 42/M N M"},
        {"P2_1/c (No. 14)", Status::Read, "P 21/C", "P21/c",
         "SPGR P2_1/c is read as P 21/C; the words after it are a note: (No. 14)"},
        {"C 2/c  (albite)", Status::Read, "C 2/C", "C2/c",
         "SPGR C 2/c: the words after the symbol are a note: (albite)"},
        {"Cmce", Status::Read, "C M C A", "Cmce", "SPGR Cmce is read as C M C A"},
        {"C m c e", Status::Read, "C M C A", "Cmce", "SPGR C m c e is read as C M C A"},
        {"Ccce", Status::Read, "C C C A", "Ccce", "SPGR Ccce is read as C C C A"},
        {"Ccce:2", Status::Read, "C C C A", "Ccce:2", "SPGR Ccce:2 is read as C C C A, origin choice 2"},
        {"Aea2", Status::Read, "A B A 2", "Aea2", "SPGR Aea2 is read as A B A 2"},
        {"P 21/b", Status::Read, "P 1 1 21/B", "P1121/b", "SPGR P 21/b is read as P 1 1 21/B"},
        {"Pb", Status::Read, "P 1 1 B", "P11b", "SPGR Pb is read as P 1 1 B"},
        {"I 2/b", Status::Read, "I 1 1 2/B", "I112/b", "SPGR I 2/b is read as I 1 1 2/B"},
        // must stay: short symbols of the lattice B read on axis b
        {"B 2/b", Status::Read, "B 2/B", "B2/b", ""},
        {"B b", Status::Read, "B B", "Bb", ""},
        // refused
        {"Ccce:1", Status::Refused, "C C C A", "Ccce:1", "the program builds C C C A at origin choice 2 only, not 1"},
        {"P 1 21/b 1", Status::Unreadable, "P 1 21/B 1", "P121/b1",
         "its glide lies along its unique axis: the symbol names no space group of that axis"},
        {"C 2/b", Status::Unreadable, "C 2/B", "C2/b",
         "its glide lies along its unique axis: the symbol names no space group of that axis"},
        {"P -3 2/n 1", Status::Unreadable, "P -3 2/N 1", "P-3n1",
         "the interpreter reads a centre of symmetry off the origin in it, which the program does not build"},
        {"P21/m2/m2/a", Status::Unreadable, "P21/M2/M2/A", "P21/m2/m2/a", NOT_APART},   // as ever
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.typed + "]");
        const SymbolRecord r = ReadSymbolRecord(c.typed);
        EXPECT_EQ(r.status, c.status) << r.refusal;
        EXPECT_EQ(Trimmed(r.symbol), c.symbol);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(c.status == Status::Read ? SymbolReadingText(r) : r.refusal, c.text);
        EXPECT_EQ(r.operatorCount > 0, c.status != Status::Unreadable);
    }
}

// The editors' symmetry: a symbol that reads gives the reading's operators
// and keeps its text (upper-cased); one that does not is reset to "P 1"
// after the library's box.
TEST(SymbolRecord, EditorsResetWhatDoesNotReadAfterTheBox) {
    korvane::kit::HeadlessBackend& kit = korvane::kit::InstallHeadless();
    struct Case {
        const char* typed;
        const char* after;   // the symbol afterwards, trailing blanks removed
        int count;
        const char* box;     // the box's title, or none
    } cases[] = {
        {"F-43m", "F-43M", 96, ""},
        {"f -4 3 m  cubic", "F -4 3 M  CUBIC", 96, ""},
        {"Q 9 9", "P 1", 1, "Spacegroup problems (1)"},
        {"P4/nmmm", "P 1", 1, "Spacegroup problems (1)"},
        {"R-3m:1", "P 1", 1, "Spacegroup problems (1)"},
        {"p 21/m 2/m 2/a", "P 21/M 2/M 2/A", 8, ""},
        {"P2_1/c", "P2_1/C", 4, ""},
        {"P -3 2/n 1", "P 1", 1, "Spacegroup problems (1)"},
        {"P 1 21/b 1", "P 1", 1, "Spacegroup problems (1)"},
    };
    for (const Case& c : cases) {
        kit.boxes.clear();
        std::string symbol = c.typed;
        int count = 0;
        OperatorList ops{};
        GenerateRecordOperators(symbol, count, ops);
        EXPECT_EQ(Trimmed(symbol), c.after) << c.typed;
        EXPECT_EQ(count, c.count) << c.typed;
        if (*c.box) {
            ASSERT_EQ(kit.boxes.size(), 1u) << c.typed;
            EXPECT_EQ(kit.boxes[0].title, c.box);
            EXPECT_EQ(kit.boxes[0].text, "Reset to P 1");
        } else {
            EXPECT_TRUE(kit.boxes.empty()) << c.typed;
        }
    }
}
