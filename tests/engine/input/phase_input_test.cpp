// The phase records, the atom records and the initial-parameter listing of a
// phase, read through the whole input step.
#include "engine/input/phase_input.hpp"

#include <gtest/gtest.h>

#include "app/base/text_routines.hpp"
#include "phase_support.hpp"

namespace korvane::engine::testing {
namespace {

// Wraps the data in an XYZ record. The columns are label, scattering type, x, y, z, occupancy, B,
// occupancy divisor and three more integers; the listings below show G as occupancy over the
// divisor.
std::string Atom(const std::string& data) { return Rec("XYZ", data); }

// A cubic one-atom phase after the given phase records.
std::string CubicPhase(const std::string& extra = "", const std::string& phna = "1") {
    // PHNA 1 matches the single Fe atom, whose divisor 48 gives G = 1/48. The extra records come
    // after the atom, so they still belong to this phase.
    return Rec("PHNA", phna) + Rec("SPGR", "P m -3 m") + Rec("CELL", "4.0 4.0 4.0 90 90 90") +
           Atom("Fe     26 0 0 0 1 0.4 48 0 0 0") + extra;
}

// The vectors as listed (the reflection generation later reduces them to the
// Laue class's own part of reciprocal space).
TEST(PhaseInput, AtomCountAndVectorsWithTheirDefaults) {
    // Each case pairs PHNA data with the vectors the listing must show. The first real is the atom
    // count. Reals 2-3 give the first orientation vector, 4-6 the anisotropy vector and 7-9 the
    // second orientation vector. An all-zero or missing first vector lists as 0 0 1. A missing
    // anisotropy vector takes the first vector, so "1 1 0 0" lists 1 0 0 for both. Commas separate
    // values as blanks do.
    struct Case {
        const char* phna;
        const char* vectors;
        const char* anisotropy;
    } cases[] = {
        {"1", "0.0000  0.0000  1.0000  0.0000  1.0000  0.0000", "0.0000  0.0000  1.0000"},
        {"1 1 0 0", "1.0000  0.0000  0.0000  0.0000  1.0000  0.0000", "1.0000  0.0000  0.0000"},
        // reals 4-6 are the anisotropy vector, 7-9 the second orientation vector
        {"1 0 0 0 0 1 0 0 0 1", "0.0000  0.0000  1.0000  0.0000  0.0000  1.0000",
         "0.0000  1.0000  0.0000"},
        {"1,1,1,0,2,0,0,3,0,0", "1.0000  1.0000  0.0000  3.0000  0.0000  0.0000",
         "2.0000  0.0000  0.0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phna);
        RunScene scene;
        InputResult r = RunPhaseInput(scene, ControlRecords() + CubicPhase("", c.phna));
        ASSERT_EQ(r.errorFlag, 0);
        EXPECT_EQ(phaseStructure().atomCount[0], 1);
        // Contains compares whole listing lines, so the column spacing in these texts must match
        // exactly.
        EXPECT_TRUE(r.Contains(" NUMBER OF ATOMS              =    1"));
        EXPECT_TRUE(r.Contains(std::string(" PREFERRED ORIENTATION VECTORS=   ") + c.vectors));
        EXPECT_TRUE(r.Contains(std::string(" HALFWIDTH ANISOTROPY VECTOR  =   ") + c.anisotropy));
    }
}

TEST(PhaseInput, FailuresEndTheStepWithTheirLine) {
    const std::string cell = Rec("CELL", "4 4 4 90 90 90");
    const std::string atom = Atom("Fe     26 0 0 0 1 0.4 48 0 0 0");
    // The first four cases leave out one required record in reading order: PHNA, SPGR, CELL, and
    // XYZ when PHNA declares an atom. The rest give a SCAL number the reader refuses, or an atom
    // count outside 0 to 500.
    struct Case {
        std::string records, lastLine;
    } cases[] = {
        {Rec("SPGR", "P 1") + cell, "PHNA record missing"},
        {Rec("PHNA", "0") + cell, " SPGR record missing"},
        {Rec("PHNA", "0") + Rec("SPGR", "P 1"), " CELL record missing"},
        {Rec("PHNA", "1") + Rec("SPGR", "P 1") + cell, " XYZ record missing"},
        {Rec("PHNA", "0") + Rec("SPGR", "P 1") + cell + Rec("SCAL", "1.0x"),
         " Error reading SCAL record: 1.0x"},
        {Rec("PHNA", "-1") + Rec("SPGR", "P 1") + cell,
         " *** Phase  1 declares    -1 atoms: the phases hold at most 500"},
        {Rec("PHNA", "501") + Rec("SPGR", "P 1") + cell,
         " *** Phase  1 declares   501 atoms: the phases hold at most 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastLine);
        RunScene scene;
        InputResult r = RunPhaseInput(scene, ControlRecords() + c.records);
        EXPECT_EQ(r.errorFlag, 1);
        // Listing lines may carry trailing blanks, so both sides are compared without them.
        EXPECT_EQ(TrimRight(r.LastLine()), c.lastLine);
    }

    // The sum over the phases counts: 1 + 500 atoms do not fit.
    RunScene scene;
    // The limit holds for the running total: phase 1's one atom plus phase 2's 500 is 501. The
    // message names phase 2 and its own count.
    InputResult r = RunPhaseInput(scene, ControlRecords("0 1 2 0 0 0 1 1") + CubicPhase() +
                                             Rec("PHNA", "500") + Rec("SPGR", "P 1") + cell);
    EXPECT_EQ(r.errorFlag, 1);
    EXPECT_EQ(TrimRight(r.LastLine()),
              " *** Phase  2 declares   500 atoms: the phases hold at most 500");
}

// Atom records typed by hand: a BETA or BISO record with fewer blanks after
// the label than its columns have is read as typed; "Fe 26" in an XYZ record
// is the label "Fe 2" with the type 6, as the record's text gives it; a value
// run into its label, a comma typed into it or a type below 1 ends the step
// naming the record and giving its data.
TEST(PhaseInput, HandTypedAtomRecordsReadAsTypedOrRefused) {
    // The phase header declares one atom, so each case supplies exactly one XYZ record plus any
    // BETA or BISO for it.
    const std::string phase = Rec("PHNA", "1") + Rec("SPGR", "P m -3 m") + Rec("CELL", "4 4 4 90 90 90");
    // The refusal lines echo the record's data with the label padded to ten columns and the values
    // joined by commas. B stays at the XYZ value unless BISO replaces it, and a negative BISO is
    // taken as given.
    struct Case {
        std::string atom;
        const char* name;
        int type;
        float b, beta11, beta22;
        const char* refusal;   // the last listing line, or "" when read
    } cases[] = {
        {Atom("Fe     26 0 0 0 1 0.4") + Rec("BETA", "Fe  0.0012345 0.002 0 0 0 0"), "Fe  ", 26, 0.4f, 0.0012345f,
         0.002f, ""},
        {Atom("Fe     26 0 0 0 1 0.4") + Rec("BISO", "Fe -0.5"), "Fe  ", 26, -0.5f, 0, 0, ""},
        {Atom("Fe     26 0 0 0 1 0.4") + Rec("BETA", "Fe          0.001     0.002"), "Fe  ", 26, 0.4f, 0.001f,
         0.002f, ""},
        {Atom("Fe 26 0 0 0 1 0.4"), "Fe 2", 6, 0.4f, 0, 0, ""},
        {Atom("Fe     26 0 0 0 1 0.4") + Rec("BETA", "Fe0.00123456 0.002"), "", 0, 0, 0, 0,
         " Error reading BETA record: Fe0.00123456 0.002"},
        // a comma typed in the label ends it: one value more than the record has
        {Atom("Fe,1   26 0 0 0 1 1 24 0 0 0"), "", 0, 0, 0, 0,
         " Error reading XYZ record: Fe        1,26,0,0,0,1,1,24,0,0,0"},
        // a type below 1 is no scattering set: never read as hydrogen
        {Atom("Fe      0 0 0 0 1 0.4"), "", 0, 0, 0, 0, " Error reading XYZ record: Fe        0,0,0,0,1,0.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atom);
        RunScene scene;
        InputResult r = RunPhaseInput(scene, ControlRecords() + phase + c.atom);
        // A non-empty refusal means the step must end on that line. The table checks are skipped
        // because no atom was stored.
        if (*c.refusal) {
            EXPECT_EQ(r.errorFlag, 1);
            EXPECT_EQ(TrimRight(r.LastLine()), c.refusal);
            continue;
        }
        ASSERT_EQ(r.errorFlag, 0);
        const AtomTable& t = atomTable();
        EXPECT_EQ(t.atomName[0], c.name);
        EXPECT_EQ(t.atomScatteringSet[0], c.type);
        EXPECT_FLOAT_EQ(t.atomValue[0][ATOM_B], c.b);
        EXPECT_FLOAT_EQ(t.atomValue[0][ATOM_BETA_FIRST], c.beta11);
        EXPECT_FLOAT_EQ(t.atomValue[0][ATOM_BETA_FIRST + 1], c.beta22);
    }
}

// The profile function decides which corrections stay. Profile 1 keeps the ASYM value 0.5 and
// drops the right-side values. Profile 6 keeps the right-side width (sixth HWTH real, 0.07) and
// shape (fourth PKSH real, 0.8) with zero asymmetry. Profile 7 keeps none.
TEST(PhaseInput, SlotDefaultsAndProfileCorrections) {
    struct Case {
        int profile;
        float asymmetry, rightWidth, rightShape;
    } cases[] = {{1, 0.5f, 0, 0}, {6, 0, 0.07f, 0.8f}, {7, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        RunScene scene;
        // The second JOBT item is the profile function and the third is the phase count, so both
        // phases are read.
        const std::string jobt = "0 " + std::to_string(c.profile) + " 2 0 0 0 1 1";
        const std::string phase1 = Rec("PHTI", "first") + Rec("PHNA", "0") + Rec("SPGR", "f m -3 m") +
                                   Rec("SCAL", "0.25 1.5") + Rec("HWTH", "0.1 -0.2 0.3 0.05 0.06 0.07") +
                                   Rec("CELL", "5.4 5.5 5.6 90 90 90") + Rec("ASYM", "0.0 0.5 0.005") +
                                   Rec("PKSH", "0.6 0.01 0.02 0.8 0 0");
        // Phase 2 has only the required records, so every other slot shows its default.
        const std::string phase2 = Rec("PHNA", "0") + Rec("SPGR", "P 1") + Rec("CELL", "3 4 5 80 85 95");
        InputResult r = RunPhaseInput(scene, ControlRecords(jobt) + phase1 + phase2);
        ASSERT_EQ(r.errorFlag, 0);
        const PhaseStructure& ph = phaseStructure();
        const auto& s1 = ph.phaseValue[0];
        const auto& s2 = ph.phaseValue[1];
        // The symbol is stored upper-cased and padded to 20 characters.
        EXPECT_EQ(ph.spaceGroupSymbol[0], "F M -3 M            ");
        EXPECT_EQ(ph.laueClass[0], 14);
        EXPECT_EQ(TrimRight(ph.phaseTitle[1]), "Untitled phase");
        EXPECT_FLOAT_EQ(s1[PHASE_SCALE], 0.25f);
        EXPECT_FLOAT_EQ(s2[PHASE_SCALE], 1.0f);   // phase 2 has no SCAL of its own
        // With no HWTH, W (the third width term) defaults to 0.03 and the first shape term to 0.5.
        EXPECT_FLOAT_EQ(s2[PHASE_U + 2], 0.03f);
        EXPECT_FLOAT_EQ(s2[PHASE_SHAPE_FIRST], 0.5f);
        EXPECT_FLOAT_EQ(s1[PHASE_ORIENTATION_1], 1.0f);
        EXPECT_FLOAT_EQ(s1[PHASE_ORIENTATION_2], 1.0f);
        EXPECT_FLOAT_EQ(s1[PHASE_ASYMMETRY], c.asymmetry);
        EXPECT_FLOAT_EQ(s1[PHASE_RIGHT_U + 2], c.rightWidth);
        EXPECT_FLOAT_EQ(s1[PHASE_RIGHT_SHAPE_FIRST], c.rightShape);
        // The cubic class makes all three edges 5.4 before the metric is taken.
        const float a2 = 1.0f / (5.4f * 5.4f);
        // The diagonal metric terms are 1/a^2 = 1/29.16, about 0.034294. The cell angles are 90
        // degrees, so the three cross terms are zero.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(s1[PHASE_METRIC_FIRST + k], a2, 1e-7f);
        for (int k = 3; k < 6; ++k) EXPECT_NEAR(s1[PHASE_METRIC_FIRST + k], 0.f, 1e-7f);
        // The typed cell is kept and listed unchanged; only the metric uses the cubic edges.
        EXPECT_FLOAT_EQ(ph.inputCell[0][1], 5.5f);
        EXPECT_TRUE(r.Contains(" DIRECT CELL PARAMETERS           =   5.4000   5.5000   5.6000"));
    }
}

TEST(PhaseInput, CelluloseLineFollowsTheRunWideValue) {
    const std::string phase = Rec("PHNA", "0") + Rec("SPGR", "P 1") + Rec("CELL", "3 4 5 90 90 90");
    // In both cases phase 1's orientation kind ends as 1. Case 1's ASYM has fourth real 1, and the
    // line is listed twice with final value 1. Case 2 reads a second ASYM with 0, and the line is
    // listed once with final value 0.
    struct Case {
        std::string asym;
        long lines;
        int finalValue;
    } cases[] = {
        // phase 2 has no ASYM of its own and inherits the value of phase 1
        {Rec("ASYM", "1 0 1 1"), 2, 1},
        {Rec("ASYM", "1 0 1 1") + Rec("ASYM", "1 0 1 0"), 1, 0},
    };
    for (const Case& c : cases) {
        RunScene scene;
        InputResult r = RunPhaseInput(scene, ControlRecords("0 1 2 0 0 0 1 1") + phase + phase + c.asym);
        ASSERT_EQ(r.errorFlag, 0);
        // Exact whole-line matches are counted, one for each phase that lists the line.
        EXPECT_EQ(std::count(r.listing.begin(), r.listing.end(), "Cellulose type preferred orientation"),
                  c.lines);
        EXPECT_EQ(phaseStructure().celluloseOrientation, c.finalValue);
        EXPECT_EQ(phaseStructure().orientationKind[0], 1);
    }
}

// Phase 1 declares two atoms but is followed by three XYZ records. BISO and BETA records are
// matched to atoms by their order, not by their labels, and whatever is left over goes to the next
// phase.
TEST(PhaseInput, AtomRecordsPairByOrder) {
    RunScene scene;
    const std::string records =
        ControlRecords("0 1 2 0 0 0 1 1") + Rec("PHNA", "2") + Rec("SPGR", "P 1") +
        Rec("CELL", "3 4 5 90 90 90") +
        Atom("O12     1 0.1 0.2 0.3 1.0 0.7 2 9 -1 3") +
        Atom("C     150 0.4 0.5 0.6 1.0 0.8 0 1 2 5") +
        Atom("Zn     30 0.7 0.8 0.9 0.5 0.9 4 0 0 0") +   // taken by phase 2's atom
        Rec("BISO", "O12       1.25") +
        Rec("BETA", "C         0.01 0.02 0.03 0.004 0.005 0.006") +   // taken by atom 1
        Rec("PHNA", "1") + Rec("SPGR", "P 1") + Rec("CELL", "3 4 5 90 90 90");
    InputResult r = RunPhaseInput(scene, records);
    ASSERT_EQ(r.errorFlag, 0);
    const AtomTable& t = atomTable();
    EXPECT_EQ(t.atomName[0], "O12 ");
    EXPECT_EQ(t.atomScatteringSet[0], 1);
    EXPECT_EQ(t.atomScatteringSet[1], 100);    // 150 is clipped to 100
    // The first flag is the occupancy divisor, with 0 stored as 1. The XYZ integers 9 and -1 are
    // stored as 0.
    EXPECT_EQ((std::array<int, 4>{2, 0, 0, 3}), t.atomFlags[0]);
    EXPECT_EQ((std::array<int, 4>{1, 1, 2, 5}), t.atomFlags[1]);
    EXPECT_FLOAT_EQ(t.atomValue[0][ATOM_OCCUPANCY], 0.5f);   // 1.0 over divisor 2
    EXPECT_FLOAT_EQ(t.atomValue[1][ATOM_OCCUPANCY], 1.0f);   // divisor 0 counts as 1
    // Zn's occupancy 0.5 over divisor 4.
    EXPECT_FLOAT_EQ(t.atomValue[2][ATOM_OCCUPANCY], 0.125f);
    EXPECT_FLOAT_EQ(t.atomValue[0][ATOM_B], 1.25f);          // from BISO
    EXPECT_FLOAT_EQ(t.atomValue[1][ATOM_B], 0.8f);
    EXPECT_FLOAT_EQ(t.atomValue[0][ATOM_BETA_FIRST], 0.01f);   // labels are not compared
    EXPECT_FLOAT_EQ(t.atomValue[0][ATOM_BETA_FIRST + 5], 0.006f);
    // The one BETA record went to atom 0, so C keeps zero anisotropic terms.
    EXPECT_FLOAT_EQ(t.atomValue[1][ATOM_BETA_FIRST], 0.f);
    EXPECT_EQ(t.atomName[2], "Zn  ");
    EXPECT_FLOAT_EQ(t.atomValue[2][ATOM_X], 0.7f);
    // Usage is indexed by set number minus one: sets 1, 100 (the clipped 150) and 30 land at 0, 99
    // and 29.
    const auto& usage = inputStepValues().scatteringSetUsage;
    EXPECT_EQ(usage[0], 1);
    EXPECT_EQ(usage[99], 1);
    EXPECT_EQ(usage[29], 1);
}

// The initial-parameter block of a split-profile phase, worked out by hand
// from the listing layouts.
TEST(PhaseInput, InitialParameterListing) {
    // JOBT job type 2 with profile 6 and two phases. Phase 2's CELL, SCAL, HWTH and PKSH come
    // after its atoms. BETA "O1" gives no values, so O1 lists zeros. SCAL's second real is the
    // overall temperature factor.
    RunScene scene;
    const std::string records =
        ControlRecords("2 6 2 0 0 0 1 1") + Rec("PHTI", "first") + Rec("PHNA", "0") +
        Rec("SPGR", "P 1") + Rec("CELL", "3 4 5 90 90 90") + Rec("SCAL", "1") +
        Rec("HWTH", "0 0 0.03 0 0 0.03") + Rec("PKSH", "0.5 0 0 0.5 0 0") + Rec("PHTI", "Quartz") + Rec("PHNA", "2 0 0 1") +
        Rec("SPGR", "P 1") + Atom("Si      14 0.47 0 0 1.0 0.5 4 0 0 0") +
        Atom("O1       8 0.41 0.27 0.12 1.0 1.0 1 0 0 0") +
        Rec("BETA", "Si        0.001 0.002 0.003 0 0 0") + Rec("BETA", "O1") +
        Rec("SCAL", "0.0012345 0.25") + Rec("CELL", "4.9134 4.9134 5.4052 90 90 120") +
        Rec("HWTH", "0.1 -0.05 0.02 0.11 -0.06 0.03") + Rec("PKSH", "0.6 0.01 0 0.7 0.02 0");
    InputResult r = RunPhaseInput(scene, records);
    ASSERT_EQ(r.errorFlag, 0);
    // The header line is found without its trailing blanks, since its padding is not part of the
    // check.
    auto start = std::find_if(r.listing.begin(), r.listing.end(), [](const std::string& line) {
        return TrimRight(line) == " #### PHASE  2  Quartz";
    });
    ASSERT_NE(start, r.listing.end());
    ASSERT_EQ(*(start - 1), "");
    const std::vector<std::string> head = {
        " NUMBER OF ATOMS              =    2",
        " PREFERRED ORIENTATION VECTORS=   0.0000  0.0000  1.0000  0.0000  1.0000  0.0000",
        " HALFWIDTH ANISOTROPY VECTOR  =   0.0000  0.0000  1.0000"};
    // The count and vector lines must follow the header with nothing between.
    for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(*(start + 1 + i), head[i]);
    // The search starts at phase 2's header, so phase 1's block is skipped.
    auto initial = std::find(start, r.listing.end(), " ***INITIAL PARAMETERS***");
    ASSERT_NE(initial, r.listing.end());
    const std::vector<std::string> block = {
        " ***INITIAL PARAMETERS***",
        "",
        " ATOM  NTYP      X         Y         Z         B         G",
        " Si     14   0.47000   0.00000   0.00000   0.50000   0.25000",
        " O1      8   0.41000   0.27000   0.12000   1.00000   1.00000",
        "",
        " ATOM           B11       B22       B33       B12       B13       B23",
        " Si          0.00100   0.00200   0.00300   0.00000   0.00000   0.00000",
        " O1          0.00000   0.00000   0.00000   0.00000   0.00000   0.00000",
        "",
        " OVERALL SCALE FACTOR             = 0.0012345",
        " OVERALL TEMP. FACTOR             =   0.2500",
        " DIRECT CELL PARAMETERS           =   4.9134   4.9134   5.4052",
        "                                     90.0000  90.0000 120.0000",
        " PREFERRED ORIENTATION PARAMETER  =   1.0000",
        " PREFERRED ORIENTATION PARAMETER  =   1.0000",
        " ASYMMETRY PARAMETER              =   0.0000",
        "  LEFT SIDE HALF-WIDTH PARAMETERS =  0.10000 -0.05000  0.02000",
        " RIGHT SIDE HALF-WIDTH PARAMETERS =  0.11000 -0.06000  0.03000",
        "  LEFT SIDE PEAK SHAPE PARAMETERS =  0.60000  0.01000  0.00000",
        " RIGHT SIDE PEAK SHAPE PARAMETERS =  0.70000  0.02000  0.00000",
        ""};
    // The index is printed on failure to show which block line differs.
    for (size_t i = 0; i < block.size(); ++i) EXPECT_EQ(*(initial + i), block[i]) << i;
}

// Profile 3 lists Gaussian and Lorentzian lines but no strain and size line. Profile 2 lists a
// Pearson VII shape line. Profile 8 lists asymmetry but no plain half-width line. The expected
// numbers are the defaults, because the cubic phase has no HWTH or PKSH.
TEST(PhaseInput, WidthLinesFollowTheProfileFunction) {
    struct Case {
        int profile;
        std::vector<std::string> present, absent;
    } cases[] = {
        {3,
         {" VOIGT PEAK WIDTH/SHAPE : ", " GAUSSIAN HALF-WIDTH PARAMETERS   =  0.00000  0.00000  0.03000",
          " LORENTZIAN PARAMETERS            =  0.50000  0.00000"},
         {" STRAIN AND SIZE PARAMETERS       =  0.00000  0.00000"}},
        {2, {" PEARSON VII PEAK SHAPE           =  0.50000  0.00000  0.00000"}, {}},
        {8, {" ASYMMETRY PARAMETER              =   0.0000"},
         {" HALF-WIDTH PARAMETERS            =  0.00000  0.00000  0.03000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        RunScene scene;
        // Job type 2 with one phase and the profile under test.
        const std::string jobt = "2 " + std::to_string(c.profile) + " 1 0 0 0 1 1";
        InputResult r = RunPhaseInput(scene, ControlRecords(jobt) + CubicPhase());
        ASSERT_EQ(r.errorFlag, 0);
        for (const auto& line : c.present) EXPECT_TRUE(r.Contains(line)) << line;
        for (const auto& line : c.absent) EXPECT_FALSE(r.Contains(line)) << line;
    }
}

}  // namespace
}  // namespace korvane::engine::testing
