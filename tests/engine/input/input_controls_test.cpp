// The control stages of the input step: output controls, wavelengths and
// corrections, cycle controls, excluded regions and scattering sets, global
// parameters, and the calibration records.
#include "engine/input/input_controls.hpp"

#include <gtest/gtest.h>

#include "app/base/text_routines.hpp"
#include "crystal/absorption.hpp"
#include "crystal/elements.hpp"
#include "engine/input/calibration_input.hpp"
#include "run_support.hpp"

namespace korvane::engine::testing {
namespace {

// Job wraps JOBT data. XRAY is job item 0, profile 1 and one phase. With ELAM, RLIM and RELX these
// are the four records a successful step needs, and tests place their own records between or after
// them.
std::string Job(const std::string& jobt) {
    return Rec("JOBT", jobt);
}
const std::string XRAY = Job("    0    1    1");
const std::string ELAM = Rec("ELAM", "1.5406");
const std::string RLIM = Rec("RLIM", "8 0 0 0 0 0 0 0");
const std::string RELX = Rec("RELX", "   10  0.1  1.0  1.0  1.0  1.0     10.0      0.02     100.0");

// Each case gives the records added after the job line and the expected print control, correlation
// limit and DSPL count. Without UTPT these are 25 and 90. "-5 40" keeps -5 but restores 90, "0
// 100" gives 25 and 100, and "12 101" keeps 12 and restores 90. So a print control of 0 means 25,
// and 40 and 101 are refused as correlation limits while 100 is accepted.
TEST(OutputControls, PrintControlCorrelationLimitAndDisplayList) {
    struct Case {
        std::string records;
        int print, correlation, dsplCount;
    } cases[] = {
        {"", 25, 90, 0},
        {Rec("UTPT", "   -5   40"), -5, 90, 0},
        {Rec("UTPT", "    0  100"), 25, 100, 0},
        {Rec("UTPT", "   12  101") + Rec("DSPL", "    3    7    0    9"), 12, 90, 2},
        {Rec("DSPL", ""), 25, 90, 0},
        {Rec("DSPL", "1 2 3 4 5 6 7 8 9 10 11 12 13 14"), 25, 90, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        RunScene scene;
        InputResult r = RunInput(scene, XRAY + c.records + ELAM + RLIM + RELX);
        EXPECT_EQ(r.errorFlag, 0);
        EXPECT_EQ(engineJob().printControl, c.print);
        EXPECT_EQ(engineJob().correlationLimit, c.correlation);
        // dsplList[0] holds how many numbers were taken. "3 7 0 9" gives 2, so the zero ends the
        // list; an empty DSPL gives 0 without error, and fourteen numbers give 14.
        EXPECT_EQ(engineJob().dsplList[0], c.dsplCount);
    }
}

// ELAM lists two wavelengths and their ratio. A single wavelength, or a ratio of 0, makes the
// second wavelength equal the first, with ratio 1. A nonzero CWAV, positive or negative, reads
// WAVE instead and uses its first value for both wavelengths, with ratio 1.
TEST(Wavelengths, TwoComponentsOrOneFromWave) {
    struct Case {
        std::string records;
        float w1, w2, ratio;
        const char* line;
    } cases[] = {
        {Rec("ELAM", "1.5406 1.5444 0.5"), 1.5406f, 1.5444f, 0.5f,
         " WAVELENGTHS                =  1.540600 1.544400  RATIO =  0.5000"},
        {Rec("ELAM", "1.5406"), 1.5406f, 1.5406f, 1.0f,
         " WAVELENGTHS                =  1.540600 1.540600  RATIO =  1.0000"},
        {Rec("ELAM", "1.5406 1.5444 0"), 1.5406f, 1.5406f, 1.0f,
         " WAVELENGTHS                =  1.540600 1.540600  RATIO =  1.0000"},
        // CWAV not 0: WAVE is read, ELAM neither read nor needed.
        {Rec("CWAV", "11") + Rec("WAVE", "0.7093 0.0001") + Rec("ELAM", "1.5406 1.5444 0.5"),
         0.7093f, 0.7093f, 1.0f,
         " WAVELENGTHS                =  0.709300 0.709300  RATIO =  1.0000"},
        {Rec("CWAV", "-11") + Rec("WAVE", "0.7093"), 0.7093f, 0.7093f, 1.0f,
         " WAVELENGTHS                =  0.709300 0.709300  RATIO =  1.0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        RunScene scene;
        InputResult r = RunInput(scene, XRAY + c.records + RLIM + RELX);
        EXPECT_EQ(r.errorFlag, 0);
        const InstrumentSettings& s = instrumentSettings();
        EXPECT_FLOAT_EQ(s.wavelength[0], c.w1);
        EXPECT_FLOAT_EQ(s.wavelength[1], c.w2);
        EXPECT_FLOAT_EQ(s.wavelengthWeight[0], 1.0f);
        EXPECT_FLOAT_EQ(s.wavelengthWeight[1], c.ratio);
        EXPECT_TRUE(r.Contains(c.line));
        // Only a positive codeword refines the wavelength.
        EXPECT_EQ(
            globalParameters().globalCodeword[GLOBAL_WAVELENGTH],
            inputStepValues().wavelengthCodeword > 0 ? inputStepValues().wavelengthCodeword : 0);
    }
}

// Here RLIM has a zero third item, 30 as the fourth and -1.5 as the seventh. No absorption
// correction is listed and its table stays zero; 30 is listed as the angle limit, and -1.5 is
// stored as the divergence footprint. A third item of 0.25 lists the cylinder line and fills the
// table from the cylinder absorption service. With that service set to null, the step ends naming
// it.
TEST(Corrections, AbsorptionTableOnlyForAPositiveMuR) {
    RunScene scene;
    InputResult r = RunInput(scene, XRAY + ELAM + Rec("RLIM", "8 0 0 30 0 0 -1.5 0") + RELX);
    EXPECT_FALSE(r.Contains(" ABSORPTION CORRECTION"));
    EXPECT_EQ(instrumentSettings().absorptionTable[450], 0.0f);
    EXPECT_FLOAT_EQ(inputStepValues().autoDivergenceFootprint, -1.5f);
    EXPECT_TRUE(r.Contains(" ANGLES LESS THAN             30.000 DEGREES "));

    r = RunInput(scene, XRAY + ELAM + Rec("RLIM", "8 0 0.25 0 0 0 0 0") + RELX);
    EXPECT_TRUE(r.Contains(" FOR CYLINDER USING  MU*RS  =  0.25000"));
    EXPECT_FLOAT_EQ(instrumentSettings().absorptionTable[450], 1.25f);

    crystalServices().cylinderAbsorption = nullptr;
    r = RunInput(scene, XRAY + ELAM + Rec("RLIM", "8 0 0.25 0 0 0 0 0") + RELX);
    EXPECT_EQ(r.errorFlag, 1);
    EXPECT_EQ(r.LastLine(), " Not available in this build: cylinder absorption table");
}

// Fifty-one LIMP records "i i.5" are supplied but only fifty are read: limitList[0] counts 50,
// limitList[50] is the 50th parameter, and the 51st record is still found afterwards. The negative
// atomic factor -0.5 in RELX is listed as 0.0000, and the default damping of 1.0 is stored but not
// listed.
TEST(CycleControls, FactorsDampingLimitsAndBlocks) {
    RunScene scene;
    std::string limits;
    for (int i = 1; i <= 51; ++i)
        limits += Rec("LIMP", std::to_string(i) + " " + std::to_string(i) + ".5");
    InputResult r = RunInput(
        scene, XRAY + ELAM + RLIM +
                   Rec("RELX", "   10  0.1 -0.5  1.0  1.0  1.0     10.0      0.02     100.0") +
                   limits + Rec("BLOK", "   31      0.05   41") +
                   Rec("BLOK", "   51       1.5   61"));
    EXPECT_EQ(r.errorFlag, 0);
    EXPECT_TRUE(r.Contains(" FOR ATOMIC PARAMETERS                    =     0.0000"));
    EXPECT_FALSE(r.Contains(" DIAGONAL DAMPING                         =     1.0000"));
    EXPECT_FLOAT_EQ(instrumentSettings().diagonalDamping, 1.0f);
    EXPECT_EQ(parameterLimits().limitList[0], 50);
    EXPECT_EQ(parameterLimits().limitList[50], 50);
    std::string rest;
    EXPECT_EQ(FindRecord("LIMP", rest), 1);  // the 51st stays unread
    const InputStepValues& v = inputStepValues();
    ASSERT_EQ(v.blockRuleCount, 2);
    EXPECT_EQ(v.blockRules[1].blockedParameter, 51);
    EXPECT_FLOAT_EQ(v.blockRules[1].value, 1.5f);
    EXPECT_EQ(v.blockRules[1].conditionParameter, 61);
    const std::string block2 = " BLOCK PARAMETER        51 WHEN PARAMETER  61 IS BELOW   1.5000";
    // at returns the index of the first line that matches after trimming, or the listing size when
    // none does.
    auto at = [&](const std::string& line) {
        for (size_t i = 0; i < r.listing.size(); ++i)
            if (TrimRight(r.listing[i]) == line) return i;
        return r.listing.size();
    };
    // The second block rule is listed right after the first, and since it lies two lines below the
    // last limit line "50 = 50.5000", the first block rule follows that limit line directly.
    EXPECT_EQ(at(block2),
              at(" BLOCK PARAMETER        31 WHEN PARAMETER  41 IS BELOW   0.0500") + 1);
    EXPECT_EQ(at(block2), at("    50                 =    50.5000") + 2);

    // Job item 2 gives a maximum of one cycle and lists the given damping of 2.5. With no LIMP
    // records, the first run's fifty limits are not kept and no limit line is listed.
    r = RunInput(scene, Job("    2    1    1") + ELAM + RLIM + RELX + Rec("DAMP", "2.5"));
    EXPECT_TRUE(r.Contains(" MAXIMUM NUMBER OF CYCLES                =          1"));
    EXPECT_TRUE(r.Contains(" DIAGONAL DAMPING                         =     2.5000"));
    EXPECT_EQ(parameterLimits().limitList[0], 0);
    EXPECT_FALSE(r.Contains(" LIMIT FOR PARAMETER   "));
}

// Two sets are given for an X-ray job. A record whose f' and f'' are both 0 takes the element's
// table terms, as iron does, while nonzero terms in a record stand, as for oxygen. The scattering
// data is indexed with coefficients at 0 to 8, f' at 9 and f'' at 10.
TEST(ScatteringSets, GivenSetsForXRayAndNeutronJobs) {
    RunScene scene;
    const std::string anom =
        Rec("ANOM", "Fe        0         0") + Rec("ANOM", "O         -0.1      0.05");
    InputResult r =
        RunInput(scene, Job("    0    1    1    0    0    2") + ELAM + RLIM + RELX + anom);
    EXPECT_EQ(r.errorFlag, 0);
    const ScatteringTables& t = scatteringTables();
    const auto fe = FakeScatteringData(1.5406f, 26), o = FakeScatteringData(1.5406f, 8);
    for (int k = 0; k < 9; ++k) {
        EXPECT_FLOAT_EQ(t.formFactorCoeff[0][k], fe[k]);
        EXPECT_FLOAT_EQ(t.formFactorCoeff[1][k], o[k]);
    }
    EXPECT_FLOAT_EQ(t.fPrime[0], fe[9]);  // f' 0 in the record: the table's terms
    EXPECT_FLOAT_EQ(t.fDoublePrime[0], fe[10]);
    EXPECT_FLOAT_EQ(t.fPrime[1], -0.1f);  // the record's terms stand
    EXPECT_FLOAT_EQ(t.fDoublePrime[1], 0.05f);
    EXPECT_EQ(t.scatteringName[1], "O   ");

    // Neutron job: no coefficients, f'' 0, the scattering length as f'.
    r = RunInput(scene, Job("    1    1    1    0    0    5") + ELAM + RLIM + RELX +
                            Rec("ANOM", "Fe        0         0") +
                            Rec("ANOM", "Vac       -0.2      0.3"));
    EXPECT_EQ(r.errorFlag, 0);
    // The job asks for five sets but only two ANOM records exist, so the set count follows the two
    // records read.
    EXPECT_EQ(engineJob().scatteringSetCount, 2);
    // For the neutron job iron's zero terms take 0.026 from the element data, while Vac keeps its
    // record's -0.2.
    EXPECT_FLOAT_EQ(t.fPrime[0], 0.026f);
    EXPECT_FLOAT_EQ(t.fPrime[1], -0.2f);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(t.fDoublePrime[s], 0.0f);
        for (int k = 0; k < 9; ++k) EXPECT_EQ(t.formFactorCoeff[s][k], 0.0f);
    }
}

// Without given sets the tables hold every element, with set k as element k + 1. Copper's ANOM
// record replaces f' and f'' at index 28, but its form-factor coefficients still come from the
// element data; oxygen at index 7 keeps its table f'.
TEST(ScatteringSets, EveryElementWhenNoSetsAreGiven) {
    RunScene scene;
    InputResult r =
        RunInput(scene, XRAY + ELAM + RLIM + RELX + Rec("ANOM", "Cu        -2.0      0.5") +
                            Rec("ANOM", "Qq        1.0       1.0"));
    EXPECT_EQ(r.errorFlag, 0);
    const ScatteringTables& t = scatteringTables();
    EXPECT_EQ(t.scatteringName[28], "Cu  ");
    EXPECT_FLOAT_EQ(t.fPrime[28], -2.0f);
    EXPECT_FLOAT_EQ(t.fDoublePrime[28], 0.5f);
    EXPECT_FLOAT_EQ(t.formFactorCoeff[28][8], FakeScatteringData(1.5406f, 29)[8]);
    EXPECT_EQ(t.scatteringName[98], "Ow  ");
    EXPECT_FLOAT_EQ(t.fPrime[7], FakeScatteringData(1.5406f, 8)[9]);
    // The unknown name gives two lines, right after the cycle block.
    std::vector<std::string> anomLines;
    // The unknown name Qq is not an error. It gives one line with the name and one that adds its
    // two terms joined by a comma, and the step still succeeds.
    for (const auto& line : r.listing)
        if (line.find("anom") != std::string::npos) anomLines.emplace_back(TrimRight(line));
    EXPECT_EQ(anomLines, (std::vector<std::string>{" Error reading anomQq",
                                                   " Error reading anomQq        1.0,1.0"}));
    EXPECT_TRUE(r.Contains(" Error reading anomQq"));

    // A record that cannot be read ends the step, naming it, as it stops
    // every other reader of ANOM.
    r = RunInput(scene, XRAY + ELAM + RLIM + RELX + Rec("ANOM", "Cu        bad"));
    EXPECT_EQ(r.errorFlag, 1);
    EXPECT_EQ(TrimRight(r.LastLine()), " Error reading ANOM record: Cu        bad");
}

TEST(ScatteringSets, ElementAndAbsorptionDataOfTheCrystallographicLibrary) {
    RunScene scene;
    // DefaultCrystalServices replaces the scene's services with the crystallographic library. The
    // tables must then equal exactly what crystal::GetScatteringData and ComputeCylinderAbsorption
    // return for the same inputs: element 26 at 1.5406, and a mu*R of 0.5 filling all 901 table
    // entries.
    crystalServices() = DefaultCrystalServices();
    InputResult r = RunInput(scene, XRAY + ELAM + Rec("RLIM", "8 0 0.5 0 0 0 0 0") + RELX);
    EXPECT_EQ(r.errorFlag, 0);
    std::array<float, 11> fe{};
    crystal::GetScatteringData(1.5406f, 26, fe);
    const ScatteringTables& t = scatteringTables();
    EXPECT_EQ(t.scatteringName[25], "Fe  ");
    for (int k = 0; k < 9; ++k) EXPECT_EQ(t.formFactorCoeff[25][k], fe[k]);
    EXPECT_EQ(t.fPrime[25], fe[9]);
    std::array<float, 901> absorption{};
    crystal::ComputeCylinderAbsorption(0.5f, absorption);
    EXPECT_EQ(instrumentSettings().absorptionTable, absorption);

    r = RunInput(scene, Job("    1    1    1    0    0    1") + ELAM + RLIM + RELX +
                            Rec("ANOM", "Fe        0         0"));
    // For the neutron job the set's f' matches what the library returns for element 26 when passed
    // the wavelength -0.1. The nonzero check keeps the comparison from passing on two zeros.
    crystal::GetScatteringData(-0.1f, 26, fe);
    EXPECT_NE(fe[9], 0.0f);
    EXPECT_EQ(t.fPrime[0], fe[9]);
}

// The tables hold 100 sets: a 101st ANOM record stops the step.
TEST(ScatteringSets, MoreThanAHundredSetsStopTheStep) {
    RunScene scene;
    std::string anom;
    for (int i = 0; i < 101; ++i) anom += Rec("ANOM", "Fe        1.0       1.0");
    InputResult r =
        RunInput(scene, Job("    0    1    1    0    0  101") + ELAM + RLIM + RELX + anom);
    EXPECT_EQ(r.errorFlag, 1);
    EXPECT_EQ(r.LastLine(), " Too many scattering sets (at most 100 ANOM records)");

    // Every ANOM record has the same length, so dividing by 101 and multiplying by 100 drops
    // exactly the last one. With 100 records the step succeeds and counts 100 sets, although the
    // job asked for 101.
    anom.resize(anom.size() / 101 * 100);
    r = RunInput(scene, Job("    0    1    1    0    0  101") + ELAM + RLIM + RELX + anom);
    EXPECT_EQ(r.errorFlag, 0);
    EXPECT_EQ(engineJob().scatteringSetCount, 100);
}

// Records typed by hand are read as typed, or the step ends with the line
// " Error reading " and the record's data: an ANOM record with one blank
// after its symbol, background terms with a D exponent; two values apart in
// one field of data the record lookup could not join are refused.
TEST(HandTypedRecords, ScatteringSetsAndBackgroundReadAsTypedOrRefused) {
    RunScene scene;
    const ScatteringTables& t = scatteringTables();
    const GlobalParameters& g = globalParameters();
    // One set is given. "Zn -10.5 2.5", with single blanks, is split into the name and both terms,
    // and the BKGR exponent 1D-3 reads as 0.001.
    InputResult r = RunInput(scene, Job("    0    1    1    0    0    1") + ELAM + RLIM + RELX +
                                        Rec("ANOM", "Zn -10.5 2.5") + Rec("BKGR", "1 2 3 1D-3 0"));
    EXPECT_EQ(r.errorFlag, 0);
    EXPECT_EQ(t.scatteringName[0], "Zn  ");
    EXPECT_FLOAT_EQ(t.fPrime[0], -10.5f);
    EXPECT_FLOAT_EQ(t.fDoublePrime[0], 2.5f);
    // The five BKGR values sit in consecutive slots starting at GLOBAL_BACKGROUND_FIRST.
    const float* background = g.globalValue.data() + GLOBAL_BACKGROUND_FIRST;
    EXPECT_EQ(std::vector<float>(background, background + 5), (std::vector<float>{1, 2, 3, 0.001f, 0}));

    // Without given sets the record replaces the element's terms.
    r = RunInput(scene, XRAY + ELAM + RLIM + RELX + Rec("ANOM", "Zn -10.5 2.5"));
    EXPECT_EQ(r.errorFlag, 0);
    // Zinc is element 30, so without given sets its terms land at index 29.
    EXPECT_FLOAT_EQ(t.fPrime[29], -10.5f);
    EXPECT_FLOAT_EQ(t.fDoublePrime[29], 2.5f);

    // A Q exponent is refused, and the step ends with a line holding the record's data.
    r = RunInput(scene, XRAY + ELAM + RLIM + RELX + Rec("BKGR", "1 2 3 1Q-3 0"));
    EXPECT_EQ(r.errorFlag, 1);
    EXPECT_EQ(TrimRight(r.LastLine()), " Error reading BKGR record: 1 2 3 1Q-3 0");
}

TEST(GlobalParameters, RelaxationFactorsAndProfileSwitchCodewordsOff) {
    RunScene scene;
    // codes holds three CZET and three CAXI codewords, one CBGS codeword, CBKG spread over two
    // records, BKGR over three, and the AXID values. Each CBKG or BKGR record starts five slots
    // after the previous one: 81 and 91 fill background slots 0 and 1 and 101 fills slot 5, while
    // the BKGR values 1 and 2, then 3, then 4 land in slots 0, 1, 5 and 10.
    const std::string codes = Rec("CZET", "11 21 31") + Rec("CAXI", "41 51 61") +
                              Rec("CBGS", "71") + Rec("CBKG", "81 91") + Rec("CBKG", "101") +
                              Rec("BKGR", "1 2") + Rec("BKGR", "3") + Rec("BKGR", "4") +
                              Rec("AXID", "0.1 0.2 0.3");
    const GlobalParameters& g = globalParameters();
    auto relx = [](const char* factors) {
        return Rec("RELX", std::string("   10  0.1") + factors + "     10.0      0.02     100.0");
    };

    // With profile 7 and all four factors at 1.0, the codewords are kept except in the
    // transparency asymmetry slot, which profile 7 leaves at 0. globalCode stays all zero.
    InputResult r = RunInput(
        scene, Job("    0    7    1") + ELAM + RLIM + relx("  1.0  1.0  1.0  1.0") + codes);
    EXPECT_EQ(g.globalCodeword[0], 11.f);
    EXPECT_EQ(g.globalCodeword[GLOBAL_AXIAL_RATIO_2], 51.f);
    EXPECT_EQ(g.globalCodeword[GLOBAL_TRANSPARENCY_ASYMMETRY], 0.f);  // profile 7
    EXPECT_EQ(g.globalCodeword[GLOBAL_BACKGROUND_FIRST + 1], 91.f);
    EXPECT_EQ(g.globalCodeword[GLOBAL_BACKGROUND_FIRST + 5], 101.f);
    EXPECT_EQ(g.globalCodeword[GLOBAL_BACKGROUND_FIRST + 10], 0.f);
    EXPECT_EQ(g.globalValue[GLOBAL_BACKGROUND_FIRST + 10], 4.f);
    EXPECT_EQ(g.globalValue[GLOBAL_BACKGROUND_FIRST + 15], 0.f);
    EXPECT_EQ(g.globalCode, (std::array<int, GLOBAL_SLOTS>{}));
    // The background factor line lists the value 0 with its CBGS codeword 71.
    EXPECT_TRUE(r.Contains(" Background factor will be refined 0.0000000     71.00"));

    // Zeroing the last two relaxation factors turns off the codewords of every zero-point,
    // axial-ratio, transparency, background-scale and background slot checked below. AXID's third
    // value, 0.3, is still stored, and CBKG is still consumed.
    r = RunInput(scene,
                 Job("    0    8    1") + ELAM + RLIM + relx("  1.0  1.0  0.0  0.0") + codes);
    EXPECT_EQ(r.errorFlag, 0);
    for (int s : {0, 1, 2, GLOBAL_AXIAL_RATIO_1, GLOBAL_TRANSPARENCY_ASYMMETRY,
                  GLOBAL_BACKGROUND_SCALE, GLOBAL_BACKGROUND_FIRST, GLOBAL_BACKGROUND_FIRST + 5})
        EXPECT_EQ(g.globalCodeword[s], 0.f) << s;
    EXPECT_EQ(g.globalValue[GLOBAL_TRANSPARENCY_ASYMMETRY], 0.3f);
    EXPECT_TRUE(
        r.Contains(" ZEROPOINT            0.000000        0.00    0.000000        0.00    0.000000 "
                   "       0.00"));
    std::string rest;
    EXPECT_EQ(FindRecord("CBKG", rest), 0);  // consumed all the same

    r = RunInput(scene,
                 Job("    0    8    1") + ELAM + RLIM + relx("  1.0  1.0  1.0  1.0") + codes);
    // With the factors back at 1.0, profile 8 keeps the transparency asymmetry codeword 61 but
    // clears the codeword of the first axial ratio.
    EXPECT_EQ(g.globalCodeword[GLOBAL_TRANSPARENCY_ASYMMETRY], 61.f);  // profile 8
    EXPECT_EQ(g.globalCodeword[GLOBAL_AXIAL_RATIO_1], 0.f);
}

// A CRYS record that cannot be read ends the step naming it, as it stops
// the crystallinity dialog, instead of being taken as no limits.
TEST(GlobalParameters, UnreadableCrystallinityRecordStopsTheRun) {
    RunScene scene;
    InputResult r = RunInput(scene, XRAY + ELAM + RLIM + RELX + Rec("CRYS", "20 thirty 5 6"));
    EXPECT_EQ(r.errorFlag, 1);
    EXPECT_FALSE(r.Contains(" Crystallity calculation limits      20.00      0.00"));
    EXPECT_EQ(TrimRight(r.LastLine()), " Error reading CRYS record: 20 thirty 5 6");
}

TEST(Calibration, PolynomialCoefficientsAndTheirCount) {
    // Each case gives the calibration records, error flag, calibration kind, coefficient count and
    // the listing's last lines. The count is one past the last nonzero coefficient: in the ICLT 2
    // case the ten values hold 2.5 at index 6, so the count is 7 and seven values are listed, five
    // per line. ICLT 1 with only zero coefficients, or with an unreadable POLY record, ends the
    // step with count 0.
    struct Case {
        std::string records;
        int error, kind, count;
        std::vector<std::string> tail;  // the last listing lines
    } cases[] = {
        {"", 0, 0, 0, {}},
        {Rec("ICLT", "0"), 0, 0, 0, {}},
        {Rec("ICLT", "2") + Rec("POLY", "0 0 0 0 0") + Rec("POLY", "0 2.5 0 0 0"),
         0,
         2,
         7,
         {"", " POLYNOMIAL CALIBRATION COEFFICIENTS", "",
          "  0.00000     0.00000     0.00000     0.00000     0.00000", "  0.00000     2.50000"}},
        {Rec("ICLT", "1") + Rec("POLY", "0 0 0 0 0"),
         1,
         1,
         0,
         {"", " POLYNOMIAL CALIBRATION COEFFICIENTS", "", "No polynomial coefficients found"}},
        {Rec("ICLT", "1") + Rec("POLY", "10 0.02") + Rec("POLY", "1 x"),
         1,
         1,
         0,
         {"", " POLYNOMIAL CALIBRATION COEFFICIENTS", "", " Error reading POLY record: 1 x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        RunScene scene;
        InputResult r = RunInput(scene, XRAY + ELAM + RLIM + RELX + c.records);
        EXPECT_EQ(r.errorFlag, c.error);
        EXPECT_EQ(inputStepValues().calibrationKind, c.kind);
        EXPECT_EQ(inputStepValues().coefficientCount, c.count);
        // Without a calibration no coefficient block is listed, and the listing ends on the
        // background codeword line, whose data starts with five blanks.
        if (c.tail.empty()) {
            EXPECT_FALSE(r.Contains(" POLYNOMIAL CALIBRATION COEFFICIENTS"));
            EXPECT_EQ(TrimRight(r.LastLine()).substr(0, 5), "     ");  // background codewords
            continue;
        }
        ASSERT_GE(r.listing.size(), c.tail.size());
        for (size_t i = 0; i < c.tail.size(); ++i)
            EXPECT_EQ(TrimRight(r.listing[r.listing.size() - c.tail.size() + i]), c.tail[i]);
    }
}

TEST(Calibration, SplineKnotTableBounds) {
    // knots(n) gives n SPLC records whose first two values are 10 + i and whose third is 0.001.
    // Fifty knots are accepted, and the last one listed is 59, for i = 49. A 51st knot ends the
    // step with fifty stored, and fewer than two knots end it as well.
    auto knots = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += Rec("SPLC", std::to_string(10 + i) + ".0 " + std::to_string(10 + i) + ".0 0.001");
        return s;
    };
    struct Case {
        std::string records;
        int error, knotCount;
        const char* last;
    } cases[] = {
        {Rec("ICLT", "-5") + knots(50), 0, 50,
         "             0.5900000E+02   0.5900000E+02   0.1000000E-02"},
        {Rec("ICLT", "-1") + knots(51), 1, 50, " Too many SPLC records (at most 50 knots)"},
        {Rec("ICLT", "-1") + knots(1), 1, 1, " Spline calibration needs at least two SPLC records"},
        {Rec("ICLT", "-1"), 1, 0, " Spline calibration needs at least two SPLC records"},
        {Rec("ICLT", "-1") + Rec("SPLC", "10 10 x"), 1, 0, " Error reading SPLC record: 10 10 x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        RunScene scene;
        InputResult r = RunInput(scene, XRAY + ELAM + RLIM + RELX + c.records);
        EXPECT_EQ(r.errorFlag, c.error);
        EXPECT_EQ(inputStepValues().calibrationKind < 0, true);
        EXPECT_EQ(inputStepValues().knotCount, c.knotCount);
        EXPECT_EQ(TrimRight(r.LastLine()), c.last);
        // The spline heading is listed before any knot is read, so every case contains it, whether
        // it fails or not.
        EXPECT_TRUE(r.Contains(" CUBIC SPLINE CALIBRATION "));
    }
}

}  // namespace
}  // namespace korvane::engine::testing
