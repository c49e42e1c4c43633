// The CIF writer's global block and phase blocks on small record files:
// layouts, defaults of missing records, the conversions of displacement
// parameters, and the failures that stop the export.
#include <gtest/gtest.h>

#include "app/base/shell_state.hpp"
#include "cif_fixture.hpp"
#include "output/cif_export.hpp"

namespace korvane {
namespace {

using Lines = std::vector<std::string>;
using cif_test::CifWorkspace;
using cif_test::DataFile;
using cif_test::FindLine;
using cif_test::LineStarting;
using cif_test::ReadLines;
using cif_test::Rec;
using cif_test::WriteLines;

// Every expected line must be present, in this order.
void ExpectInOrder(const Lines& lines, const Lines& expected) {
    int at = 0;
    for (const std::string& e : expected) {
        int found = FindLine(lines, e, at);
        EXPECT_GE(found, 0) << "missing after line " << at << ": [" << e << "]";
        if (found >= 0) at = found + 1;
    }
}

Lines ExportFixture(CifWorkspace& ws) {
    EXPECT_EQ(kv_cif(DataFile("cif_two_phases.par").string(), "%two.cif"), 0);
    EXPECT_EQ(ws.Log(), Lines{"CIF file written: %two.cif"});
    return ReadLines("%two.cif");
}

TEST(CifExport, GlobalBlockFromTheRecords) {
    CifWorkspace ws;
    Lines lines = ExportFixture(ws);
    ASSERT_GT(lines.size(), 100u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4),
              (Lines{"data_global", "", "_publ_section_title    'Rutile   test  pattern'", ""}));   // as typed
    ExpectInOrder(lines, {
        "   _atom_type_scat_source", "",
        "_pd_spec_size_axial               10.000",
        "_pd_spec_mount_mode           'transmission' ",
        "_pd_spec_shape                'flat_sheet'   ",
        "_diffrn_ambient_temperature        295",
        "_diffrn_radiation_monochromator   'none'         ",
        "_pd_instr_location                ", ";", " ? ", ";", "",
        "_pd_meas_number_of_points          4501",   // 10 to 100 in steps of 0.02, both ends
        "_pd_meas_2theta_range_max            100.000",
        "_pd_proc_ls_profile_function    'pseudo-Voigt'        ",
        "_pd_proc_ls_background_function 'Chebyshev'    ",
        "_pd_proc_ls_prof_R_factor         0.0523",
        "_pd_proc_ls_prof_wR_factor        0.0710",
        "_pd_proc_ls_prof_wR_expected      0.0546",   // 0.071 / sqrt(1.69)
        "_pd_proc_2theta_range_min             10.050",
        "     _pd_proc_wavelength            1.540560  1.544390",
        "_pd_calibration_special_details",
        "_refine_ls_number_parameters         12",
        "_refine_ls_number_restraints          2",
        "_refine_ls_goodness_of_fit_all       1.30",
        "_refine_ls_shift/su_max            0.2500",   // |-0.25|
        "_computing_data_reduction       'KORMIXA, local program'",
        "_computing_publication_material 'KORVAN, local Rietveld program'",
        "", "", "data_RutileTiO2", ""});
}

TEST(CifExport, GlobalBlockDefaultsWithoutRecords) {
    CifWorkspace ws;
    WriteLines("bare.par", {Rec("CELL", "5.0 5.0 5.0 90 90 90"), Rec("SPGR", "P 1"), "END"});
    ASSERT_EQ(kv_cif("bare.par", "%bare.cif"), 0);
    Lines lines = ReadLines("%bare.cif");
    EXPECT_EQ(lines[2], "_publ_section_title    'Untitled'");
    // Without CNOM records (never refined) there is no atom-type loop at all.
    EXPECT_EQ(FindLine(lines, "   _atom_type_symbol"), -1);
    ASSERT_GT(lines.size(), 14u);
    EXPECT_EQ(Lines(lines.begin() + 10, lines.begin() + 15),
              (Lines{";", "", "", "", "_pd_spec_size_axial               10.000"}));
    ExpectInOrder(lines, {
        "_pd_spec_size_thick                0.100",
        "_diffrn_ambient_temperature        295",
        "_pd_meas_number_of_points         ?",   // no run gave a pattern
        "_pd_meas_2theta_range_min              0.000",
        "_pd_meas_2theta_range_inc              1.000",
        "_pd_proc_ls_profile_function    'pseudo-Voigt'        ",
        "_pd_proc_ls_background_function 'Chebyshev'    ",
        "_pd_proc_ls_prof_R_factor         0.0000",
        "_pd_proc_ls_prof_wR_factor        0.0000",
        "     _pd_proc_wavelength            1.540510  1.540510",
        "_refine_ls_goodness_of_fit_all       0.00",
        "data_1"});
    EXPECT_EQ(LineStarting(lines, "_pd_proc_ls_prof_wR_expected"), "");
    EXPECT_EQ(FindLine(lines, "data_2"), -1);   // one phase without JOBT
}

TEST(CifExport, AtomTypesSpecimenCodesAndJobItems) {
    CifWorkspace ws;
    Lines project = {Rec("JOBT", "0,2,1,0,0,2,0,1"), Rec("SAMP", "293.6 0 3 7 0 2.5 3.5 0.25"),
                     Rec("RVAL", "10,100,20,5.0,6.0,0.0,2.0,0.0,1")};
    for (int k = 0; k < 21; ++k) project.push_back("CNOM      Fe        -1.1336    3.1974");
    project[3] = "CNOM      O         0.0492    0.0322";
    project[5] = "CNOM      Gd       -12.5000   11.0000";   // f' fills its field
    for (const char* r : {"CELL      5.0 5.0 5.0 90 90 90", "SPGR      P 1", "PHNA      2",
                          "XYZ       Fe1        1  0.1 0.2 0.3 1.0 1.0",
                          "XYZ       O1         2  0.4 0.5 0.6 1.0 1.0", "END"})
        project.push_back(r);
    WriteLines("types.par", project);
    ASSERT_EQ(kv_cif("types.par", "%types.cif"), 0);
    Lines lines = ReadLines("%types.cif");
    const std::string source = " 'International Tables for Crystallography (Vol. IV)'";
    int first = FindLine(lines, "   O  O   0.0492  0.0322" + source);
    ASSERT_GT(first, 0);
    for (int k = 1; k < 20; ++k)
        if (k != 2) { EXPECT_EQ(lines[size_t(first + k)], "   Fe Fe -1.1336  3.1974" + source); }
    EXPECT_EQ(lines[size_t(first + 2)], "   Gd Gd -12.5000 11.0000" + source);   // a blank between fields
    EXPECT_EQ(lines[size_t(first + 20)], "");   // the 21st CNOM gives no row
    ExpectInOrder(lines, {
        "_pd_spec_size_axial                2.500",
        "_pd_spec_mount_mode           'transmission' ",   // code 7 clamps to 2
        "_pd_spec_shape                'flat_sheet'   ",   // code 0 clamps to 1
        "_diffrn_ambient_temperature        294",
        "_diffrn_radiation_monochromator   'graphite'     ",
        "_pd_proc_ls_profile_function    'Pearson VII'         ",
        "_pd_proc_ls_background_function 'Polynomial'   ",
        "_refine_ls_number_restraints          1",
        "_cell_measurement_temperature       293.60"});
    EXPECT_EQ(LineStarting(lines, "_pd_proc_ls_prof_wR_expected"), "");   // chi^2 = 0
    // With scattering sets the type symbols come from the CNOM records.
    ExpectInOrder(lines, {"Fe1   .1000  .2000  .3000  1.000  .013 Uiso  O ",
                          "O1    .4000  .5000  .6000  1.000  .013 Uiso  Fe"});
}

TEST(CifExport, PhaseBlocksOfTheFixture) {
    CifWorkspace ws;
    Lines lines = ExportFixture(ws);
    // Phase 1, tetragonal with cell esds, U values from betas. The formula is
    // the cell content: occupancy / site count x 16 operators for each atom.
    ExpectInOrder(lines, {
        "data_RutileTiO2", "",
        "_chemical_name_systematic", ";", "?", ";", "",
        "_chemical_formula_sum           'O4 Ti2'",
        "_chemical_formula_weight            159.73", "", "",
        "_symmetry_cell_setting            'Tetragonal'",
        "_symmetry_space_group_name_H-M    'P42/mnm'",
        "_space_group_name_H-M_alt         'P 42/m n m'",
        "_symmetry_int_tables_number       ?", "_symmetry_space_group_name_Hall   ?", "",
        "loop_", " _symmetry_equiv_pos_as_xyz", "  'x,y,z'"});
    const int ops = FindLine(lines, " _symmetry_equiv_pos_as_xyz");
    EXPECT_EQ(lines[size_t(ops + 17)], "");   // the 16 operators of the group
    ExpectInOrder(lines, {
        "_cell_length_a                        4.5937(2)",
        "_cell_length_c                        2.95870(10)",
        "_cell_angle_gamma                     90.00000",
        "_cell_volume                          62.435(8)",   // V (2 x 0.0002/4.5937 + 0.0001/2.9587)
        "_cell_formula_units_Z                 1",             // the formula is the cell content
        "_cell_measurement_temperature       295.00",
        "_exptl_crystal_density_meas      ?",                // ASYM 1.0: no orientation text
        "_exptl_crystal_density_diffrn      4.248",          // 159.732 / (62.4347 x 0.6023)
        "_exptl_crystal_F_000                76.0",
        "_exptl_absorpt_coefficient_mu     126.44",
        "_exptl_absorpt_correction_T_min  0.820",
        "", "", "loop_",
        "     _atom_site_label         ", "     _atom_site_fract_x       ",
        "     _atom_site_U_iso_or_equiv", "     _atom_site_type_symbol   ",
        "Ti1   .0000  .0000  .0000  1.000  .005 Uiso  Ti",   // 0.4 / 8 pi^2
        "O1    .3048(3)  .3048(3)  .0000  1.000  .005 Uani  O ",
        " ", " ", " ", "", "loop_", "     _atom_site_aniso_label       ",
        "     _atom_site_aniso_U_23        ",
        // U11 = 0.005 a^2 / 2 pi^2, U33 = 0.008 c^2 / 2 pi^2, U12 = -0.002 a^2 / 2 pi^2
        "O1      .0053(2) .0053(2) .00355(18) -.00214(11) .0000 .0000 ",
        " ", " ", " ",
        // Phase 2: monoclinic, preferred orientation, atom types from atomic numbers.
        "", "data_Monoclinictest", "",
        "_symmetry_cell_setting            'Monoclinic'",
        "_symmetry_space_group_name_H-M    'P121/c1'",
        "_space_group_name_H-M_alt         'P 1 21/c 1'",
        "  'x,y,z'", "  '-x,y+1/2,-z+1/2'", "  'x,-y+1/2,z+1/2'", "  '-x,-y,-z'", "",
        "_cell_angle_beta                      101.500(2)",
        "_cell_formula_units_Z                 1",
        "", "_pd_proc_ls_pref_orient_corr", ";",
        "I~corr~ = I~obs~/[P^2^cos^2^\\a + P^-1^sin^2^\\a]^3/2^"});
    ExpectInOrder(lines, {
        "data_Monoclinictest",
        "Zn1   .1200(2)  .2300(3)  .3400(2)  1.000  .014 Uiso  Zn",
        "S1    .4100(4)  .0700(5)  .1800(3)  1.000  .0114(5) Uiso  S ",
        "O12   .8500(10)  .4000(10)  .0500(10)  .500(10)  .0190(13) Uiso  O ",
        " ", " ", " ", "", "#  * PHASE NO.  2: Monoclinic  test *", "", "loop_",
        "_geom_angle_atom_site_label_1"});
    // Each phase's geometry stands in its own block, after its atoms.
    ExpectInOrder(lines, {"data_RutileTiO2", "O1      .0053(2) .0053(2) .00355(18) -.00214(11) .0000 .0000 ",
                          "#  * PHASE NO.  1: Rutile  TiO2 *", "_geom_bond_distance",
                          "data_Monoclinictest", "#  * PHASE NO.  2: Monoclinic  test *",
                          "_geom_bond_distance"});
}

TEST(CifExport, PhaseBlockDefaultsLabelsAndDisplacements) {
    CifWorkspace ws;
    WriteLines("edge.par", {
        Rec("JOBT", "0 1 2"), Rec("PHTI", "Iron   oxide"), Rec("PHNA", "4"), Rec("PHNA", "1"),
        Rec("CELL", "5.0 5.0 5.0 90 90 90"), Rec("CELL", "3.0 3.0 3.0 90 90 90"),
        Rec("SPGR", "P 1"), Rec("SPGR", "P -1"), Rec("ASYM", "0.999"),
        "XYZ       O  1      8  0.1 0.1 0.1 1.0 0.0",
        "XYZ       Fe 1     26  0.2 0.2 0.2 1.0 1.0",
        "XYZ       O 12      8  0.3 0.3 0.3 1.0 0.0",
        "XYZ       Cu1      29  0.4 0.4 0.4 1.0 0.0",
        "XYZ       Na1      11  0.5 0.5 0.5 1.0 0.0",
        Rec("BETA", "O  1      0.01 0.01 0.01 0 0 0"), Rec("BETA", "Fe 1      0 0 0 0 0 0"),
        Rec("BETA", "O 12      0.0 0.02 0.0 0 0 0"), Rec("BETA", "Cu1       0.02 0.0 0.0 0 0 0"),
        "END"});
    ASSERT_EQ(kv_cif("edge.par", "%edge.cif"), 0);
    Lines lines = ReadLines("%edge.cif");
    ExpectInOrder(lines, {
        "data_Ironoxide",
        "_chemical_formula_sum           'Cu Fe O2'",     // no PHMW: from the atoms, in P 1
        "  'x,y,z'", "",                                 // one operator
        "_cell_length_a                        5.00000",  // no SDCE
        "_cell_volume                          125.000",
        "_cell_formula_units_Z                 1",
        "", "_pd_proc_ls_pref_orient_corr",               // ASYM 0.999
        "_exptl_crystal_F_000             ?",              // not known without PHMW
        "_exptl_absorpt_coefficient_mu    ?",
        // B = 4/3 (0.01 x 25 x 3) = 1.0 for the cubic betas; U = 1.0 / 8 pi^2
        "O1    .1000  .1000  .1000  1.000  .013 Uani  O ",
        "Fe1   .2000  .2000  .2000  1.000  .013 Uiso  Fe",
        "O12   .3000  .3000  .3000  1.000  .000 Uiso  O ",
        "Cu1   .4000  .4000  .4000  1.000  .000 Uiso  Cu",
        " ", " ", " ", "", "loop_",
        // U = beta / (2 pi^2 a*^2) = 0.01 / (19.739178 x 0.04) = 0.012665, whatever TABL says
        "O1      .0127 .0127 .0127 .0000 .0000 .0000 ",
        "O12     .0000 .0253 .0000 .0000 .0000 .0000 ",    // beta11 = 0: Uiso, yet listed
        " ", " ", " ",
        "data_2"});
    EXPECT_EQ(LineStarting(lines, "Cu1     "), "");   // beta22 = beta33 = 0: not listed
    EXPECT_EQ(LineStarting(lines, "Na1"), "Na1   .5000  .5000  .5000  1.000  .000 Uiso  Na");
    EXPECT_EQ(ws.Log(), (Lines{"CIF file written: %edge.cif"}));
}

// A PHMW whose cell mass is 0 (the phase editor writes one for a phase that
// had none; a run for atoms of no known element) holds no run's sums: the
// block is that of a phase without PHMW, formula weight and density from the
// atoms, F(000) and mu unknown; never a density of 0. A PHMW with a mass
// gives its sums. One Cu in P 1, a = 5: 63.546 / (125 x 0.6023) = 0.844.
TEST(CifExport, APhmwWithoutMassIsNoPhmw) {
    struct Case {
        const char* phmw;   // nullptr: no record
        Lines expected;
    } cases[] = {
        {nullptr,
         {"_chemical_formula_weight             63.55", "_exptl_crystal_density_diffrn      0.844",
          "_exptl_crystal_F_000             ?", "_exptl_absorpt_coefficient_mu    ?"}},
        {"    0     0.000     0.000     0.000",
         {"_chemical_formula_weight             63.55", "_exptl_crystal_density_diffrn      0.844",
          "_exptl_crystal_F_000             ?", "_exptl_absorpt_coefficient_mu    ?"}},
        {"    1     0.000    12.500    29.000",   // a run's, for atoms of no known element
         {"_chemical_formula_weight             63.55", "_exptl_crystal_density_diffrn      0.844",
          "_exptl_crystal_F_000             ?", "_exptl_absorpt_coefficient_mu    ?"}},
        // 75.2875 x 0.6023... : 150.58 / 75.2875 = 2.000; mu 12.5 / 10
        {"    1   150.580    12.500    29.000",
         {"_chemical_formula_weight            150.58", "_exptl_crystal_density_diffrn      2.000",
          "_exptl_crystal_F_000                29.0", "_exptl_absorpt_coefficient_mu       1.25"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phmw ? c.phmw : "no PHMW");
        CifWorkspace ws;
        Lines records = {Rec("JOBT", "0 1 1"), Rec("PHTI", "copper"), Rec("PHNA", "1")};
        if (c.phmw) records.push_back(Rec("PHMW", c.phmw));
        for (const std::string& r : {Rec("SPGR", "P 1"), Rec("CELL", "5.0 5.0 5.0 90 90 90"),
                                     std::string("XYZ       Cu1      29  0.1 0.2 0.3 1.0 0.5"), std::string("END")})
            records.push_back(r);
        WriteLines("cu.par", records);
        ASSERT_EQ(kv_cif("cu.par", "%cu.cif"), 0);
        const Lines lines = ReadLines("%cu.cif");
        ExpectInOrder(lines, {"_chemical_formula_sum           'Cu'"});
        ExpectInOrder(lines, c.expected);
    }
}

TEST(CifExport, StartCifOpensTheEditorOrReportsTheFailure) {
    CifWorkspace ws;
    projectFiles().baseName = "quartz  ";
    projectFiles().workingCopyFile = "%quartz.par";
    preferences().editorPath = "myeditor";
    WriteLines("%quartz.par", {Rec("CELL", "5.0 5.0 5.0 90 90 90"), Rec("SPGR", "P 1"), "END"});
    StartCif();
    EXPECT_EQ(ws.kit.startedPrograms, (std::vector<Lines>{{"myeditor", "%quartz.cif"}}));
    // No PHNA: the phase takes the XYZ records left, here none.
    EXPECT_EQ(ws.Log(), (Lines{"Starting CIF", "    0 XYZ records read", "CIF file written: %quartz.cif"}));
    const std::string good = cif_test::ReadText("%quartz.cif");

    // A phase without CELL stops the export after its output began: the good
    // CIF stays byte for byte, no editor.
    WriteLines("%quartz.par", {Rec("JOBT", "0 1 2"), Rec("CELL", "5.0 5.0 5.0 90 90 90"), Rec("SPGR", "P 1"),
                               Rec("SPGR", "P 1"), "END"});
    StartCif();
    EXPECT_EQ(ws.kit.startedPrograms.size(), 1u);
    const Lines log = ws.Log();
    EXPECT_EQ(Lines(log.begin() + 3, log.end()),
              (Lines{"Starting CIF", "    0 XYZ records read", " CELL record missing. Program terminated",
                     "CIF file not written: %quartz.cif is left as it was", "Error in CIF"}));
    EXPECT_EQ(cif_test::ReadText("%quartz.cif"), good);

    // Without SPGR, and without a readable project.
    WriteLines("%quartz.par", {Rec("CELL", "5.0 5.0 5.0 90 90 90"), "END"});
    EXPECT_EQ(kv_cif("%quartz.par", "%quartz.cif"), 1);
    EXPECT_EQ(ws.Log().end()[-2], " SPGR record missing. Program terminated");
    EXPECT_EQ(cif_test::ReadText("%quartz.cif"), good);
    EXPECT_EQ(kv_cif("absent.par", "%absent.cif"), 1);
    EXPECT_EQ(ws.Log().back(), " Error opening parfile");   // the log drops trailing blanks
    EXPECT_FALSE(cif_test::fs::exists("%absent.cif"));
}

TEST(CifExport, PhaseCountZeroGoesStraightToTheGeometry) {
    CifWorkspace ws;
    WriteLines("zero.par", {Rec("JOBT", "0 1 0"), Rec("CELL", "2.9 10 10 90 90 90"), Rec("SPGR", "P 1"),
                            "XYZ       X1         6  0.0 0.0 0.0 1.0 1.0", "END"});
    ASSERT_EQ(kv_cif("zero.par", "%zero.cif"), 0);
    Lines lines = ReadLines("%zero.cif");
    const int end = FindLine(lines, "_computing_publication_material 'KORVAN, local Rietveld program'");
    ASSERT_GT(end, 0);
    EXPECT_EQ(Lines(lines.begin() + end + 1, lines.begin() + end + 4), (Lines{"", "", "loop_"}));
    EXPECT_EQ(lines[size_t(end + 4)], "_geom_bond_atom_site_label_1");   // no angle within 2 A
}

TEST(CifExport, BlockNamesAndTextsThatReadersAccept) {
    CifWorkspace ws;
    const std::string longTitle(80, 'x');
    Lines project = {Rec("TITL", "Caf\xC3\xA9 cr\xC3\xA8me"), Rec("JOBT", "0 1 5")};
    for (const std::string& title : {std::string("global"), std::string("   "), std::string("Quartz"),
                                     std::string("qu artz"), longTitle})
        project.push_back(Rec("PHTI", title));
    for (int p = 0; p < 5; ++p) {
        project.push_back(Rec("CELL", "5 5 5 90 90 90"));
        project.push_back(Rec("SPGR", "P 1"));
        project.push_back(Rec("PHNA", "0"));
    }
    project.push_back("END");
    WriteLines("names.par", project);
    ASSERT_EQ(kv_cif("names.par", "%names.cif"), 0);
    Lines lines = ReadLines("%names.cif");
    EXPECT_EQ(lines[2], "_publ_section_title    'Caf? cr?me'");   // ASCII only, one "?" a character
    Lines blocks;
    for (const std::string& l : lines)
        if (l.rfind("data_", 0) == 0) blocks.push_back(l);
    // "global" is the global block's, a blank title gives the phase number,
    // names differing in case are the same name, and a name has at most 75 characters.
    EXPECT_EQ(blocks, (Lines{"data_global", "data_global_1", "data_2", "data_Quartz", "data_quartz_4",
                             "data_" + std::string(75, 'x')}));
    EXPECT_GE(FindLine(lines, "#  * PHASE NO.  5: " + longTitle.substr(0, 60) + " *"), 0);
}

TEST(CifExport, ACellThatCannotBeStopsTheExport) {
    CifWorkspace ws;
    projectFiles().baseName = "bad";
    projectFiles().workingCopyFile = "%bad.par";
    for (const char* cell : {"5 5 5 30 30 170", "0 5 5 90 90 90"}) {
        WriteLines("%bad.par", {Rec("CELL", cell), Rec("SPGR", "P 1"), "END"});
        ws.kit.startedPrograms.clear();
        StartCif();
        EXPECT_EQ(ws.Log().end()[-3], " Impossible cell (volume not positive). Program terminated") << cell;
        EXPECT_EQ(ws.Log().end()[-2], "CIF file not written: %bad.cif is left as it was") << cell;
        EXPECT_EQ(ws.Log().back(), "Error in CIF");
        EXPECT_TRUE(ws.kit.startedPrograms.empty());
    }
}

}  // namespace
}  // namespace korvane
