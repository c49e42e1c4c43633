// Codewords and their numbering: the decoding table, the capacity and the
// codewords that name no parameter, start values clipped by the limits, reset
// parameters, the atom rules (occupancy ties, special positions, blocks) and
// the phase switches with the cell ties of every Laue class.
#include "engine/input/codewords.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "app/base/text_routines.hpp"
#include "engine_fixture.hpp"
#include "phase_support.hpp"

namespace korvane::engine::testing {
namespace {

// Each codeword splits into a shared number (the tens part) and a signed multiplier (the rest).
// Sequential codes go to shared numbers in the order they are first met. Here shared 1 gets code
// 1. Each bare 1.0 gets a fresh code (2, then 3). Shared 2 gets code 4, even with multiplier 0,
// and shared 400 gets code 5. 5011 and 9005 come back as 501 and 900 and add nothing to the count.
TEST(Codewords, DecodingSharesNumbersInOrderOfFirstUse) {
    ListingCapture listing;
    ZeroEngineData();
    struct Case {
        float codeword;
        int code;
        float multiplier;
    } cases[] = {
        {11.0f, 1, 1.0f},   {-11.0f, 1, -1.0f}, {1.0f, 2, 1.0f},   {1.0f, 3, 1.0f},
        {21.5f, 4, 1.5f},   {20.0f, 4, 0.0f},   {0.0f, 0, 0.0f},   {-20.5f, 4, -0.5f},
        {5011.0f, 501, 1.0f}, {9005.0f, 900, 5.0f}, {4000.0f, 5, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codeword);
        float codeword = c.codeword, value = 0.3f;
        int code = -1;
        ASSERT_TRUE(NumberCodeword(codeword, code, value, RelaxGroup::Other, true, "CXYZ"));
        EXPECT_EQ(code, c.code);
        EXPECT_FLOAT_EQ(codeword, c.multiplier);
        EXPECT_FLOAT_EQ(value, 0.3f);   // no limits: the value is not touched
    }
    // Five codes were handed out: shared 1, the two bare 1.0 codewords, shared 2 and shared 400.
    // The codewords 0, 5011 and 9005 add none.
    EXPECT_EQ(engineJob().refinedCount, 5);
    // refinedParameterCode is indexed by shared number minus one, so slot 1 holds the code that
    // shared number 2 received.
    EXPECT_EQ(normalEquations().refinedParameterCode[2 - 1], 4);
}

// Refused cases: bare codewords other than 1.0, numbers past 400 (4015, 9011), 5000, and values
// too large for an int. Each must leave a message naming the record and take no count.
TEST(Codewords, CodewordsThatNameNoParameterAreRefused) {
    // The last three lie beyond every int: refused before any conversion.
    for (float codeword : {2.0f, -1.0f, 0.5f, 4015.0f, 9011.0f, 5000.0f, 3.0e10f, -1.0e20f, HUGE_VALF}) {
        SCOPED_TRACE(codeword);
        ListingCapture listing;
        ZeroEngineData();
        // Every run starts from zeroed data, so a refused codeword has no earlier numbering to
        // fall back on.
        float c = codeword, value = 0;
        int code = 0;
        EXPECT_FALSE(NumberCodeword(c, code, value, RelaxGroup::Atomic, true, "CCEL"));
        ASSERT_FALSE(listing.Lines().empty());
        EXPECT_NE(listing.Lines().back().find("of the record CCEL names no parameter"),
                  std::string::npos);
        EXPECT_EQ(engineJob().refinedCount, 0);
    }

    // Fills all MAX_REFINED_PARAMETERS codes with bare 1.0 codewords, each of which takes a new
    // code.
    ListingCapture listing;
    ZeroEngineData();
    for (int k = 0; k < MAX_REFINED_PARAMETERS; ++k) {
        float c = 1.0f, value = 0;
        int code = 0;
        ASSERT_TRUE(NumberCodeword(c, code, value, RelaxGroup::Atomic, true, "CBKG"));
    }
    float c = 4011.0f, value = 0;   // shared number 401... is no number; 3991 is
    int code = 0;
    // Shared number 399 has not been met yet, so it would need a 401st code and is refused with
    // the overflow message.
    c = 3991.0f;
    EXPECT_FALSE(NumberCodeword(c, code, value, RelaxGroup::Atomic, true, "CBKG"));
    EXPECT_EQ(TrimRight(listing.Lines().back()),
              " *** More than 400 refined parameters at the record CBKG");
    // The refused codeword must not raise the count past the capacity.
    EXPECT_EQ(engineJob().refinedCount, MAX_REFINED_PARAMETERS);
}

// A bad codeword in any of the coding records must stop the phase input with the error flag set
// and its message as the last listing line.
TEST(Codewords, ABadCodewordEndsTheInputStep) {
    struct Case {
        std::string records, lastLine;
    } cases[] = {
        {Rec("CXYZ", "0 2.0"), " *** Codeword         2.00 of the record CXYZ names no parameter"},
        {Rec("CHWT", "0 0 4015"), " *** Codeword      4015.00 of the record CHWT names no parameter"},
        {Rec("CZET", "9100"), " *** Codeword      9100.00 of the record CZET names no parameter"},
        {Rec("CBKG", "0 -1"), " *** Codeword        -1.00 of the record CBKG names no parameter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        RunScene scene;
        // The phase before the bad record is complete and valid, so only the appended codeword
        // record can cause the failure.
        InputResult r = RunPhaseInput(scene, ControlRecords() + Rec("PHNA", "1") + Rec("SPGR", "P 1") +
                                                 Rec("CELL", "3 4 5 90 90 90") +
                                                 Rec("XYZ", "A1      6 0 0 0 1 0.5 1 0 0 0") + c.records);
        EXPECT_EQ(r.errorFlag, 1);
        EXPECT_EQ(TrimRight(r.LastLine()), c.lastLine);
        EXPECT_NE(scene.LogLines().back().find("jobtype"), std::string::npos);   // no count line
    }
}

// Records of a one-phase refinement with profile function 1 and two atoms.
std::string TwoAtomProject(const std::string& extra, const std::string& atom1 = "0.6 0.2 0.3 1.0 0.5 1 0 0 0",
                           const std::string& atom2 = "0.1 0.2 0.3 1.0 0.5 1 0 0 0") {
    // Each atom string gives x, y, z, occupancy, B, site divisor and the three special-position
    // flags, in that order. The tests reach atom 1's x as 0.6 and atom 2's x as 0.1 through it.
    return ControlRecords() + Rec("PHNA", "2") + Rec("SPGR", "P 1") + Rec("CELL", "3 4 5 80 85 95") +
           Rec("XYZ", "A1      6 " + atom1) + Rec("XYZ", "A2      8 " + atom2) + extra;
}

// LIMP gives a signed shared number (positive sets an upper bound, negative a lower bound) and the
// bound. After numbering, any start value on that number lying outside its bound is moved onto it.
TEST(Codewords, StartValuesAreClippedOntoTheirLimits) {
    struct Case {
        std::string records;
        float x1, x2;
        // Defaults to the same atom 2 that TwoAtomProject uses, unless a case sets its own.
        std::string atom2 = "0.1 0.2 0.3 1.0 0.5 1 0 0 0";
    } cases[] = {
        {Rec("LIMP", "4 0.5") + Rec("CXYZ", "41"), 0.5f, 0.1f},      // upper bound 0.5 of number 4
        {Rec("LIMP", "-4 0.7") + Rec("CXYZ", "41"), 0.7f, 0.1f},     // lower bound
        {Rec("LIMP", "4 0.5") + Rec("CXYZ", "1.0"), 0.6f, 0.1f},     // 1.0 has no shared number
        {Rec("LIMP", "4 0.7") + Rec("CXYZ", "41"), 0.6f, 0.1f},      // within its bound
        {Rec("CXYZ", "41"), 0.6f, 0.1f},                              // no limits at all
        {Rec("LIMP", "4 0.5") + Rec("CXYZ", "-42"), 0.5f, 0.1f},     // whatever the multiplier
        // Both x on number 4: the clip of the first moves the second by the
        // same shift times its own multiplier, and the tie holds.
        {Rec("LIMP", "4 0.5") + Rec("CXYZ", "41") + Rec("CXYZ", "41"), 0.5f, 0.5f, "0.6 0.2 0.3 1.0 0.5 1 0 0 0"},
        {Rec("LIMP", "4 0.5") + Rec("CXYZ", "41") + Rec("CXYZ", "-42"), 0.5f, 0.3f},   // 0.1 - 2 x -0.1
        // A slot of another number keeps its negligible trial shift.
        {Rec("LIMP", "4 0.5") + Rec("CXYZ", "41") + Rec("CXYZ", "51"), 0.5f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        RunScene scene;
        // Atom 1 is fixed at x = 0.6 so that each clip to 0.5 is a shift of -0.1.
        InputResult r = RunPhaseInput(scene, TwoAtomProject(c.records, "0.6 0.2 0.3 1.0 0.5 1 0 0 0", c.atom2));
        ASSERT_EQ(r.errorFlag, 0);
        EXPECT_FLOAT_EQ(atomTable().atomValue[0][ATOM_X], c.x1);
        // Atom 2's x comes from adding a shift, so a float tolerance is used rather than exact
        // equality.
        EXPECT_NEAR(atomTable().atomValue[1][ATOM_X], c.x2, 1e-6);
    }

    // A quantity numbered before the clip and not tested itself (a cell
    // term of phase 1) moves with the clipped quantity of phase 2.
    RunScene scene;
    // Phase 1 has a = 2, so its first metric term starts at 1/2^2 = 0.25. CCEL 42 puts it on
    // number 4 with multiplier 2.
    InputResult r = RunPhaseInput(
        scene, ControlRecords("0 1 2 0 0 0 1 1") + Rec("LIMP", "4 0.5") + Rec("PHNA", "0") + Rec("SPGR", "P 1") +
                   Rec("CELL", "2 4 5 90 90 90") + Rec("CCEL", "42") + Rec("PHNA", "1") + Rec("SPGR", "P 1") +
                   Rec("CELL", "3 4 5 90 90 90") + Rec("XYZ", "A1      6 0.6 0 0 1 0.5 1 0 0 0") +
                   Rec("CXYZ", "41"));
    // Phase 2's atom x of 0.6 on number 4 is clipped to 0.5, a shift of -0.1. Phase 1's term then
    // moves by 2 x -0.1.
    ASSERT_EQ(r.errorFlag, 0);
    EXPECT_FLOAT_EQ(atomTable().atomValue[0][ATOM_X], 0.5f);
    EXPECT_NEAR(phaseStructure().phaseValue[0][PHASE_METRIC_FIRST], 0.25 + 2 * -0.1, 1e-6);   // 1/a^2 - 0.2
}

// A codeword of 5000 or above makes its quantity follow another number. Once input ends, the
// quantity's value is that number's value times the multiplier.
TEST(Codewords, ResetParametersFollowTheirParameterAfterTheStep) {
    RunScene scene;
    // Atom 2's x follows atom 1's x; its B follows number 7, which phase 2
    // introduces only later.
    const std::string phase2 = Rec("PHNA", "0") + Rec("SPGR", "P 1") + Rec("CELL", "3 4 5 90 90 90") +
                               Rec("CSCA", "0 0") + Rec("CSCA", "71");
    // Atom 2's x is typed as 0.9, but 5012 makes it follow number 1 with multiplier 2, so the 0.9
    // is replaced.
    InputResult r = RunPhaseInput(
        scene, ControlRecords("0 1 2 0 0 0 1 1") + Rec("PHNA", "2") + Rec("SPGR", "P 1") +
                   Rec("CELL", "3 4 5 90 90 90") + Rec("XYZ", "A1      6 0.25 0 0 1 0.5 1 0 0 0") +
                   Rec("XYZ", "A2      6 0.9 0 0 1 0.5 1 0 0 0") + Rec("CXYZ", "11") +
                   Rec("CXYZ", "5012 0 0 0 5070.5") + phase2 + Rec("SCAL", "1") + Rec("SCAL", "3.0"));
    ASSERT_EQ(r.errorFlag, 0);
    const AtomTable& t = atomTable();
    // Number 1 received code 1, so the reset code is 1 plus the offset.
    EXPECT_EQ(t.atomCode[1][ATOM_X], 1 + RESET_CODE_OFFSET);
    EXPECT_FLOAT_EQ(t.atomValue[1][ATOM_X], 0.5f);   // 2 x 0.25
    // Number 7 is the second number to be met (after 1), so it gets code 2 and the reset code is 2
    // plus the offset. This resolves even though phase 2 introduces number 7 after the reset
    // record.
    EXPECT_EQ(t.atomCode[1][ATOM_B], 2 + RESET_CODE_OFFSET);
    EXPECT_FLOAT_EQ(t.atomValue[1][ATOM_B], 1.5f);   // 0.5 x phase 2's scale

    // A reset of a number that nothing refines ends the step.
    InputResult orphan = RunPhaseInput(scene, TwoAtomProject(Rec("CXYZ", "5031")));
    EXPECT_EQ(orphan.errorFlag, 1);
    EXPECT_EQ(TrimRight(orphan.LastLine()),
              " *** Reset parameter  503 follows parameter   3 that nothing refines");
}

// The XYZ flags couple coordinates on special positions. A coupled coordinate takes its partner's
// code and a multiplier derived from the flags, whatever codeword was typed for it.
TEST(Codewords, SpecialPositionsCoupleCoordinates) {
    struct Case {
        const char* flags;   // divisor and the flags of x, y, z
        const char* cxyz;
        std::array<int, 3> codes;
        std::array<float, 3> multipliers;
    } cases[] = {
        {"2 2 2 0", "11 0 31", {1, 1, 2}, {1, 1, 1}},
        {"4 2 4 3", "11 21 31", {1, 1, 1}, {1, -1, 2}},
        {"2 0 2 2", "11 21 31", {1, 2, 2}, {1, 1, 1}},     // y stays, z follows y
        {"1 2 2 2", "11 21 31", {1, 2, 3}, {1, 1, 1}},     // divisor 1: no coupling
        {"2 2 5 5", "0 21 31", {0, 0, 0}, {0, -2, -2}},    // a fixed partner fixes them
    };
    // Each case runs in a fresh scene, so code numbering always starts at 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        RunScene scene;
        InputResult r = RunPhaseInput(
            scene, ControlRecords() + Rec("PHNA", "1") + Rec("SPGR", "P 1") + Rec("CELL", "3 4 5 90 90 90") +
                       Rec("XYZ", std::string("A1      6 0.1 0.1 0.2 1 0.5 ") + c.flags) +
                       Rec("CXYZ", c.cxyz));
        ASSERT_EQ(r.errorFlag, 0);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(atomTable().atomCode[0][j], c.codes[j]) << j;
            EXPECT_FLOAT_EQ(atomTable().atomCodeword[0][j], c.multipliers[j]) << j;
        }
    }
}

// Occupancies on the same shared number are tied across atoms with different site divisors. Typed
// -21 on a divisor-2 atom is stored as -0.5 against atom A's 1.0.
TEST(Codewords, OccupanciesTiedAcrossSiteDivisors) {
    RunScene scene;
    // The debug switch makes the numbering write its multiplicity and coupling check lines into
    // the listing.
    engineJob().engineDebug = 1;
    // A (divisor 1) 21, B (divisor 2) -21; C's occupancy uses number 1,
    // which x of A introduced, and gets multiplier 0.
    InputResult r = RunPhaseInput(
        scene, ControlRecords() + Rec("PHNA", "3") + Rec("SPGR", "P 1") + Rec("CELL", "3 4 5 90 90 90") +
                   Rec("XYZ", "A       6 0.1 0.1 0.2 1 0.5 1 0 0 0") +
                   Rec("XYZ", "B       6 0.3 0.1 0.2 1 0.5 2 0 0 0") +
                   Rec("XYZ", "C       6 0.5 0.1 0.2 1 0.5 1 0 0 0") + Rec("CXYZ", "11 0 0 21") +
                   Rec("CXYZ", "0 0 0 -21") + Rec("CXYZ", "0 0 0 11"));
    // The switch is cleared before any assertion can return early, so later tests do not see debug
    // output.
    engineJob().engineDebug = 0;
    ASSERT_EQ(r.errorFlag, 0);
    const AtomTable& t = atomTable();
    EXPECT_FLOAT_EQ(t.atomCodeword[0][ATOM_OCCUPANCY], 1.0f);
    EXPECT_FLOAT_EQ(t.atomCodeword[1][ATOM_OCCUPANCY], -0.5f);
    EXPECT_EQ(t.atomCode[1][ATOM_OCCUPANCY], t.atomCode[0][ATOM_OCCUPANCY]);
    EXPECT_FLOAT_EQ(t.atomCodeword[2][ATOM_OCCUPANCY], 0.0f);
    EXPECT_EQ(t.atomCode[2][ATOM_OCCUPANCY], 1);
    // The first multiplicity check line must follow a blank line.
    auto check1 = std::find(r.listing.begin(), r.listing.end(), "Multiplicity check 1     1    2    2      1.00");
    ASSERT_NE(check1, r.listing.end());
    EXPECT_EQ(*(check1 - 1), "");
    EXPECT_TRUE(r.Contains("Multiplicity check 2     2    2      1.00     -0.50"));
    EXPECT_TRUE(r.Contains("Coupling check     2    0    0    0"));
    EXPECT_TRUE(r.Contains(" laueflag =  0"));
}

// BLOK "5 0.2 3" blocks number 5 when the value met first on number 3 is below 0.2. The relaxation
// fields of the control record switch whole groups of atom codewords off.
TEST(Codewords, BlockRulesAndRelaxationSwitches) {
    struct Case {
        std::string relx, blok, cxyz1, cxyz2;
        // Order follows the listing columns (x y z B G), not the CXYZ order (x y z occupancy B).
        std::array<float, 5> codewords1;   // x y z B G of atom 1 after the switches
        std::vector<std::string> lines;
    } cases[] = {
        // number 3 (atom 1's occupancy, 0.1) is below 0.2: number 5 is blocked
        {"10 0.1 1 1 1 1 10 0.02 100", "5 0.2 3", "51 0 0 31 52", "0 52",
         {0, 0, 0, 0, 31},
         {"*** Parameter    3 below  0.2000 ***", "    Parameter    5 blocked",
          "    Parameter    5 blocked", "    Parameter    5 blocked"}},
        // the first codeword of number 3 is atom 1's x (0.6): nothing blocked
        {"10 0.1 1 1 1 1 10 0.02 100", "5 0.2 3", "31 0 0 0 51", "0 0 0 31",
         {31, 0, 0, 51, 0}, {}},
        // atomic factor 0: positions and occupancy fixed, B coded
        {"10 0.1 0 1 1 1 10 0.02 100", "", "11 21 31 41 51", "", {0, 0, 0, 0, 0}, {}},
        // thermal factor 0: B fixed, positions coded
        {"10 0.1 1 0 1 1 10 0.02 100", "", "11 21 31 41 51", "", {11, 21, 31, 0, 41}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relx + "|" + c.blok);
        RunScene scene;
        std::string extra = Rec("CXYZ", c.cxyz1);
        if (!c.cxyz2.empty()) extra += Rec("CXYZ", c.cxyz2);
        if (!c.blok.empty()) extra += Rec("BLOK", c.blok);
        // The case's own control records (with its relaxation fields) replace the default ones.
        // Cutting off the length of the default ControlRecords() leaves just the phase and atom
        // records.
        const std::string records =
            ControlRecords("0 1 1 0 0 0 1 1", c.relx) +
            TwoAtomProject(extra, "0.6 0.2 0.3 0.1 0.5 1 0 0 0").substr(ControlRecords().size());
        InputResult r = RunPhaseInput(scene, records);
        ASSERT_EQ(r.errorFlag, 0);
        // The coding listing shows the codewords after the switches.
        auto heading = std::find(r.listing.begin(), r.listing.end(), " ATOM            X         Y         Z         B         G");
        ASSERT_NE(heading, r.listing.end());
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(*(heading + 1 + i), c.lines[i]);
        // Builds the expected atom row: a blank, the four-character name, four blanks, then five
        // codewords each ten wide with two decimals.
        const std::string atomLine = fixed::formatLine("(1X,A4,4X,5F10.2)", "A1  ", c.codewords1);
        EXPECT_EQ(*(heading + 1 + c.lines.size()), atomLine);
    }
}

// CCEL gives each of the six metric terms a distinct number. The Laue class then ties the terms
// (same code) or fixes them (code 0), and each coded term keeps multiplier 1.
TEST(Codewords, CellTermsTiedByTheLaueClass) {
    struct Case {
        const char* symbol;
        const char* cell;
        std::array<int, 6> codes;
    } cases[] = {
        {"F m -3 m", "5 5 5 90 90 90", {1, 1, 1, 0, 0, 0}},
        {"P 4/m m m", "4 4 6 90 90 90", {1, 1, 2, 0, 0, 0}},
        {"P 63/m m c", "3 3 5 90 90 120", {1, 1, 2, 0, 0, 1}},
        {"P -3 m 1", "3 3 5 90 90 120", {1, 1, 2, 0, 0, 1}},
        {"R -3 m", "3 3 15 90 90 120", {1, 1, 2, 0, 0, 1}},
        {"R -3 m R", "5 5 5 70 70 70", {1, 1, 1, 2, 2, 2}},
        {"P m m m", "3 4 5 90 90 90", {1, 2, 3, 0, 0, 0}},
        {"P 1 21/c 1", "3 4 5 90 100 90", {1, 2, 3, 0, 4, 0}},
        {"P 1 1 21/b", "3 4 5 90 90 100", {1, 2, 3, 0, 0, 4}},
        {"P -1", "3 4 5 80 85 95", {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        RunScene scene;
        // Each case is a fresh scene, so codes count from 1 again.
        InputResult r = RunPhaseInput(scene, ControlRecords() + Rec("PHNA", "0") + Rec("SPGR", c.symbol) +
                                                 Rec("CELL", c.cell) + Rec("CCEL", "11 21 31 41 51 61"));
        ASSERT_EQ(r.errorFlag, 0) << r.LastLine();
        const auto& code = phaseStructure().phaseCode[0];
        const auto& codeword = phaseStructure().phaseCodeword[0];
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(code[PHASE_METRIC_FIRST + k], c.codes[k]) << k;
            EXPECT_FLOAT_EQ(codeword[PHASE_METRIC_FIRST + k], c.codes[k] ? 1.f : 0.f) << k;
        }
    }

    // A cubic phase whose a is not refined leaves the edges fixed; a refined
    // wavelength switches the cell codewords off.
    for (const std::string& extra : {Rec("CCEL", "0 21 31"), Rec("CCEL", "11") + Rec("CWAV", "21") + Rec("WAVE", "1.5406")}) {
        RunScene scene;
        InputResult r = RunPhaseInput(scene, ControlRecords() + Rec("PHNA", "0") + Rec("SPGR", "F m -3 m") +
                                                 Rec("CELL", "5 5 5 90 90 90") + extra);
        ASSERT_EQ(r.errorFlag, 0) << r.LastLine();
        for (int k = 0; k < 6; ++k) EXPECT_EQ(phaseStructure().phaseCode[0][PHASE_METRIC_FIRST + k], 0);
    }
}

// The profile function and the relaxation fields switch single phase slots on or off. Each listed
// slot carries the codeword that was typed for it.
TEST(Codewords, PhaseSlotSwitches) {
    struct Case {
        int profile;
        std::string relx, records;
        std::vector<std::pair<int, float>> codewords;   // slot (0-based), codeword before numbering
    } cases[] = {
        {7, "10 0.1 1 1 1 1 10 0.02 100", Rec("CASY", "0 31 0"), {{PHASE_ASYMMETRY, 0}}},
        {1, "10 0.1 1 1 1 1 10 0.02 100", Rec("CASY", "11 31 21"),
         {{PHASE_ORIENTATION_1, 11}, {PHASE_ASYMMETRY, 31}, {PHASE_ORIENTATION_2, 21}}},
        {1, "10 0.1 1 1 1 1 10 0.02 100",
         Rec("CHWT", "11 21 31 41 51 61") + Rec("CPKS", "71 81 91 101 111 121"),
         {{PHASE_RIGHT_U, 41}, {PHASE_RIGHT_U + 2, 61}, {PHASE_RIGHT_SHAPE_FIRST, 0},
          {PHASE_SHAPE_FIRST + 2, 91}}},
        {6, "10 0.1 1 1 1 1 10 0.02 100", Rec("CPKS", "71 81 91 101 111 121"),
         {{PHASE_RIGHT_SHAPE_FIRST, 101}}},
        {1, "10 0.1 1 1 1 0 10 0.02 100", Rec("CSCA", "11 21"), {{PHASE_SCALE, 0}, {PHASE_OVERALL_B, 21}}},
        {1, "10 0.1 1 1 0 1 10 0.02 100", Rec("CSTS", "11 21") + Rec("CHWT", "31"),
         {{PHASE_FAULT_PROBABILITY, 0}, {PHASE_U, 0}}},
        {1, "10 0.1 1 1 1 1 10 0.02 100", Rec("CSTS", "11 21 31 41 51 61"),
         {{PHASE_FAULT_PROBABILITY, 11}, {PHASE_SIZE, 21}, {PHASE_SIZE + 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        RunScene scene;
        // A listing line of each codeword block row shows what the numbering met.
        InputResult r = RunPhaseInput(
            scene, ControlRecords("0 " + std::to_string(c.profile) + " 1 0 0 0 1 1", c.relx) + Rec("PHNA", "0") +
                       Rec("SPGR", "P -1") + Rec("CELL", "3 4 5 80 85 95") + c.records);
        ASSERT_EQ(r.errorFlag, 0);
        // Only slots expected to stay coded have a typed value other than 0. These must get a
        // code, a multiplier of 1, and the refinedParameterCode entry of their shared number.
        for (const auto& [slot, typed] : c.codewords) {
            const float multiplier = phaseStructure().phaseCodeword[0][slot];
            const int code = phaseStructure().phaseCode[0][slot];
            EXPECT_EQ(code != 0, typed != 0) << slot;
            if (typed != 0) {
                // Typed 31 is shared number 3, read from index 2.
                EXPECT_EQ(normalEquations().refinedParameterCode[int(typed) / 10 - 1], code);
            }
            EXPECT_FLOAT_EQ(multiplier, typed != 0 ? 1.f : 0.f) << slot;
        }
    }
}

// The coding block of a phase, worked out by hand from the listing layouts.
TEST(Codewords, CodingListing) {
    RunScene scene;
    // The cubic phase ties the cell, so only the first cell codeword (81) shows. Na's line shows
    // the codewords as typed: 5011 under G and -41.5 under B.
    InputResult r = RunPhaseInput(
        scene, ControlRecords() + Rec("PHNA", "2") + Rec("SPGR", "F m -3 m") + Rec("CELL", "5 5 5 90 90 90") +
                   Rec("XYZ", "Na     11 0 0 0 1 0.5 48 0 0 0") + Rec("XYZ", "Cl     17 0.5 0.5 0.5 1 0.5 48 0 0 0") +
                   Rec("CXYZ", "11 21 31 5011 -41.5") + Rec("CBET", "0 0 0 0 0 61") +
                   Rec("CSCA", "71") + Rec("CCEL", "81 91 101 111 121 131") + Rec("CHWT", "141 151 161") +
                   Rec("CPKS", "171"));
    ASSERT_EQ(r.errorFlag, 0);
    // The block is found by its heading and then compared line by line. The comparison ends at the
    // form-factor heading that follows it.
    auto start = std::find(r.listing.begin(), r.listing.end(), " ***CODING OF VARIABLES***");
    ASSERT_NE(start, r.listing.end());
    const std::vector<std::string> expected = {
        " ***CODING OF VARIABLES***",
        "",
        " ATOM            X         Y         Z         B         G",
        " Na           11.00     21.00     31.00    -41.50   5011.00",
        " Cl            0.00      0.00      0.00      0.00      0.00",
        "",
        " ATOM           B11       B22       B33       B12       B13       B23",
        " Na            0.00      0.00      0.00      0.00      0.00     61.00",
        " Cl            0.00      0.00      0.00      0.00      0.00      0.00",
        "",
        " OVERALL SCALE FACTOR            =   71.00",
        " OVERALL TEMP. FACTOR            =    0.00",
        " HALFWIDTH PARAMETERS            =  141.00  151.00  161.00",
        " UNIT CELL PARAMETERS            =   81.00    0.00    0.00",
        "                                      0.00    0.00    0.00",
        " PREFERRED ORIENTATION PARAMETER =    0.00",
        " PREFERRED ORIENTATION PARAMETER =    0.00",
        " ASYMMETRY PARAMETER             =    0.00",
        " PEAK SHAPE PARAMETERS           =  171.00    0.00    0.00",
        " STRAIN PARAMETER                =    0.00",
        " SIZE PARAMETER                  =    0.00",
        "",
        " X-RAY FORM FACTORS",
    };
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(*(start + i), expected[i]) << i;
}

}  // namespace
}  // namespace korvane::engine::testing
