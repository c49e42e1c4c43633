// CIF files of the export read back by two independent CIF readers, gemmi and
// PyCifRW, through tests/reference/check_cif_export.py: phases of several
// kinds, each checked for its cell, the multiplicities of its sites in the
// space group the readers take from the file, its density, formula, U(ij) and
// geometry; and gemmi reading the settings of the two-origin groups by their
// name alone (tests/reference/check_origin_mark.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "cif_fixture.hpp"
#include "crystal/symbol_settings.hpp"
#include "crystal/tables_settings.hpp"
#include "output/cif_export.hpp"
#include "tests/reference_script.hpp"

namespace korvane {
namespace {

using Lines = std::vector<std::string>;
using cif_test::CifWorkspace;
using cif_test::DataFile;
using cif_test::ReadLines;
using cif_test::Rec;
using cif_test::WriteLines;

// An atom record as the engine writes it: label, set, x, y, z, occupancy, B
// and the site count (the order of the site's symmetry) with three flags.
std::string Atom(const std::string& label, int set, const std::string& xyz, int siteCount,
                 const std::string& occupancyAndB = "1.0 0.5") {
    std::string field = label;
    field.resize(10, ' ');
    return "XYZ       " + field + std::to_string(set) + "  " + xyz + " " + occupancyAndB + "  " +
           std::to_string(siteCount) + "  0  0  0";
}

struct Case {
    const char* name;
    Lines records;
    Lines multiplicities;   // LABEL=N as gemmi must expand them
    std::string shift = {};   // SHIFT=x,y,z of a setting the file holds at the Tables' origin
};

const Case CASES[] = {
    {"anisotropic",
     {Rec("TITL", "Rutile with betas"), Rec("CELL", "4.5937 4.5937 2.9587 90 90 90"),
      Rec("SDCE", "0.0002 0.0002 0.0001 0 0 0"), Rec("SPGR", "P 42/M N M"), Rec("PHNA", "2"),
      Atom("Ti1", 22, "0.0 0.0 0.0", 8), Atom("O1", 8, "0.3048 0.3048 0.0", 4),
      Rec("BETA", "Ti1       0.0040 0.0040 0.0060 0.0005 0.0 0.0"),
      Rec("BETA", "O1        0.0050 0.0050 0.0080 -0.0020 0.0 0.0"),
      Rec("SDBE", "Ti1       0.0002 0.0002 0.0004 0.0001 0.0 0.0"), "END"},
     {"Ti1=2", "O1=4"}},
    {"labels",
     {Rec("CELL", "5.1 6.2 7.3 90 101.5 90"), Rec("SPGR", "P 1 21/C 1"), Rec("PHNA", "3"),
      Rec("DIST", "3.2 3.2 0.0 0.0 2"),
      Atom("O  1", 8, "0.12 0.23 0.34", 1), Atom("Fe 1", 26, "0.41 0.07 0.18", 1),
      Atom("O 12", 8, "0.85 0.40 0.05", 1, "0.5 1.5"), "END"},
     {"O1=4", "Fe1=4", "O12=4"}},
    {"no_angle",
     {Rec("TITL", "Rock salt, no angle within 1 A"), Rec("CELL", "5.64 5.64 5.64 90 90 90"),
      Rec("SPGR", "F M -3 M"), Rec("PHNA", "2"), Rec("DIST", "3.0 1.0 0.0 0.0 2"),
      Atom("Na", 11, "0.0 0.0 0.0", 48), Atom("Cl", 17, "0.5 0.5 0.5", 48), "END"},
     {"Na=4", "Cl=4"}},
    {"trigonal",
     {Rec("JOBT", "0 1 2"), Rec("PHTI", "quartz like"), Rec("PHTI", "trigonal 2d"),
      Rec("PHNA", "2"), Rec("PHNA", "1"), Rec("CELL", "4.913 4.913 5.405 90 90 120"),
      Rec("CELL", "3.2 3.2 5.1 90 90 120"), Rec("SPGR", "P 32 2 1"), Rec("SPGR", "P -3 M 1"),
      Atom("Si", 14, "0.4697 0.0 0.66667", 2), Atom("O", 8, "0.4135 0.2669 0.78543", 1),
      Atom("Zn", 30, "0.33333 0.66667 0.25", 6), "END"},
     {"Si=3", "O=6", "Zn=2"}},
    {"reserved_labels",   // labels CIF would not read bare: quoted the same in every loop; a deuterium
     {Rec("CELL", "5.1 6.2 7.3 90 101.5 90"), Rec("SPGR", "P 1 21/C 1"), Rec("PHNA", "5"),
      Rec("DIST", "3.2 3.2 0.0 0.0 2"), Atom("_O1", 8, "0.12 0.23 0.34", 1), Atom("#C1", 6, "0.31 0.17 0.28", 1),
      Atom("'Zn", 30, "0.85 0.40 0.05", 1), Atom("?", 8, "0.30 0.45 0.10", 1), Atom("D1", 100, "0.63 0.05 0.41", 1),
      Rec("BETA", "_O1       0.0050 0.0040 0.0030 0.0 0.0 0.0"), Rec("BETA", "#C1       0.0050 0.0040 0.0030 0.0 0.0 0.0"),
      "END"},
     {"_O1=4", "#C1=4", "'Zn=4", "?=4", "D1=4"}},
    {"tables_origin",   // P 21 2 21 is built 1/4 along c from the Tables' origin
     {Rec("CELL", "5.1 6.2 7.3 90 90 90"), Rec("SPGR", "P 21 2 21"), Rec("PHNA", "2"),
      Atom("Ca1", 20, "0.12 0.23 0.34", 1), Atom("O1", 8, "0.0 0.31 0.25", 2), "END"},
     {"Ca1=4", "O1=2"},
     "SHIFT=0,0,-0.25"},
    {"silicon",
     {Rec("TITL", "Silicon, origin at -3m"), Rec("CELL", "5.4309 5.4309 5.4309 90 90 90"),
      Rec("SPGR", "F D -3 M"), Rec("PHNA", "1"), Atom("Si", 14, "0.125 0.125 0.125", 24), "END"},
     {"Si=8"}},
};

TEST(CifReaders, EveryKindOfPhaseReadsBackWithGemmiAndPyCifRW) {
    CifWorkspace ws;
    for (const Case& c : CASES) {
        const std::string records = std::string(c.name) + ".par", cif = std::string(c.name) + ".cif";
        WriteLines(records, c.records);
        ASSERT_EQ(kv_cif(records, cif), 0) << c.name;
        Lines arguments = {cif, records};
        if (!c.shift.empty()) arguments.push_back(c.shift);
        arguments.insert(arguments.end(), c.multiplicities.begin(), c.multiplicities.end());
        const test::ScriptRun run = test::RunReferenceScript("check_cif_export.py", arguments);
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.output;
    }
    EXPECT_EQ(ws.Log().size(), std::size(CASES));   // "CIF file written: <name>" each
    // The phase with no angle within its limits has no angle loop at all.
    EXPECT_EQ(cif_test::FindLine(ReadLines("no_angle.cif"), "_geom_angle"), -1);
    EXPECT_GE(cif_test::FindLine(ReadLines("no_angle.cif"), "_geom_bond_distance"), 0);

    const std::string fixture = DataFile("cif_two_phases.par").string();
    ASSERT_EQ(kv_cif(fixture, "two.cif"), 0);
    const test::ScriptRun run = test::RunReferenceScript(
        "check_cif_export.py", {"two.cif", fixture, "Ti1=2", "O1=4", "Zn1=4", "S1=4", "O12=4"});
    EXPECT_EQ(run.status, 0) << run.output;
}

// The title as typed, whatever it holds, between the quotes or in the text
// field its content allows, and the points of the measured grid: both
// readers read them as the records give them.
TEST(CifReaders, AnyTitleAndThePointCountReadBack) {
    CifWorkspace ws;
    const std::string titles[] = {
        "SiC + Zn, Cu K-alpha1, 20-100 degrees",   // commas and runs of blanks kept
        "quartz   from   the   beamline",
        "Quartz's second run",                     // an apostrophe: double quotes
        "a 'quoted' word and a \"double\" one",    // both: a text field
        "\"dq\" only",
        "it's \"both\" at the ends'",
        "; begins with a semicolon",
        ";' and a quote",
        "_looks_like_a_name",
        "data_not_a_block",
        "loop_",
        "#not a comment",
        "?",
        ".",
        "1 2 3.5",                                  // numbers are not joined
        "Caf\xC3\xA9 au lait",                      // ASCII only: one "?" a character
        "",
    };
    int n = 0;
    for (const std::string& title : titles) {
        SCOPED_TRACE(title);
        const std::string records = "t" + std::to_string(++n) + ".par", cif = "t" + std::to_string(n) + ".cif";
        // A measured grid of 20 to 100 degrees in steps of 0.02 (4001 points),
        // then one of 5 to 6.5 in steps of 0.5 (4), then none.
        Lines project = {Rec("TITL", title), Rec("CELL", "5.0 5.0 5.0 90 90 90"), Rec("SPGR", "P 1"), Rec("PHNA", "1"),
                         Atom("Si1", 14, "0.1 0.2 0.3", 1)};
        if (n % 3 == 1) project.push_back(Rec("CIF2", "  20.00000 100.00000   0.02000  20.00000 100.00000   0.02000"));
        if (n % 3 == 2) project.push_back(Rec("CIF2", "   5.00000   6.50000   0.50000   5.00000   6.50000   0.50000"));
        project.push_back("END");
        WriteLines(records, project);
        ASSERT_EQ(kv_cif(records, cif), 0);
        const test::ScriptRun run = test::RunReferenceScript("check_cif_export.py", {cif, records, "Si1=1"});
        EXPECT_EQ(run.status, 0) << run.output;
    }
    EXPECT_EQ(cif_test::LineStarting(ReadLines("t1.cif"), "_pd_meas_number_of_points"),
              "_pd_meas_number_of_points          4001");
    EXPECT_EQ(cif_test::LineStarting(ReadLines("t2.cif"), "_pd_meas_number_of_points"),
              "_pd_meas_number_of_points             4");
    EXPECT_EQ(cif_test::LineStarting(ReadLines("t3.cif"), "_pd_meas_number_of_points"),
              "_pd_meas_number_of_points         ?");
    // The title with both quotes stands in a text field.
    const Lines both = ReadLines("t4.cif");
    const int title = cif_test::FindLine(both, "_publ_section_title");
    ASSERT_GE(title, 0);
    EXPECT_EQ(Lines(both.begin() + title + 1, both.begin() + title + 3),
              (Lines{";a 'quoted' word and a \"double\" one", ";"}));
}

// Every setting of the groups with two origin choices (P n c b and C c c b as
// well as P n n n) is written in origin choice 2 with its mark: a reader that
// goes by _space_group_name_H-M_alt alone builds the cell the operators give
// (tests/reference/check_origin_mark.py).
TEST(CifReaders, TwoOriginSettingsReadByTheirNameAlone) {
    CifWorkspace ws;
    std::set<std::string> symbols;
    Lines arguments;
    for (const crystal::TablesSetting& s : crystal::InternationalTablesSettings()) {
        const std::string_view mark = crystal::SettingMark(s.name);
        if (mark != "1" && mark != "2") continue;
        const std::string symbol = crystal::StoreFileSymbol(s.name).symbol;
        if (!symbols.insert(symbol).second) continue;
        // Cells large enough that gemmi merges no two images of the atom.
        const bool cubic = symbol.find(" 3") != std::string::npos, tetragonal = symbol.find(" 4") != std::string::npos;
        const std::string cell = cubic        ? "21.3 21.3 21.3 90 90 90"
                                 : tetragonal ? "14.2 14.2 19.1 90 90 90"
                                              : "11.1 13.2 15.3 90 90 90";
        std::string name = symbol;
        std::replace(name.begin(), name.end(), ' ', '_');
        std::replace(name.begin(), name.end(), '/', '-');
        WriteLines(name + ".par", {Rec("CELL", cell), Rec("SPGR", symbol), Rec("PHNA", "1"),
                                   Atom("Ca1", 20, "0.0371 0.1093 0.1842", 1), "END"});
        ASSERT_EQ(kv_cif(name + ".par", name + ".cif"), 0) << symbol;
        arguments.push_back(name + ".cif");
    }
    EXPECT_EQ(symbols.size(), 33u);   // the 24 standard symbols and 9 other settings
    const test::ScriptRun run = test::RunReferenceScript("check_origin_mark.py", arguments);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("P n c b :2 read as P n c b:2"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace korvane
