/*
 * Checks the element tables: lookups between symbols and element numbers, the atomic weights, and
 * the eleven values GetScatteringData fills for a wavelength and an element number. The first nine
 * values feed the Gaussian sum in FormFactor, v[9] and v[10] hold f' and f'', and the tests depend
 * on that layout. The last two tests read element_check.txt, whose lines begin with a kind ("f0"
 * or "fp") and an element number, and each test skips the other kind's lines.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "crystal/elements.hpp"

using namespace korvane::crystal;

namespace {

using Values = std::array<float, SCATTERING_VALUES>;

// The form factor at s is v[8] plus four terms v[2p] * exp(-v[2p+1] * s * s). At s = 0 the
// exponentials are 1, so the hydrogen row below gives 0.04081 + 0.322912 + 0.493002 + 0.140191 +
// 0.003038 = 0.999953, about one electron.
float FormFactor(const Values& v, float s) {
    float f = v[8];
    for (int p = 0; p < 4; ++p) f += v[2 * p] * std::exp(-v[2 * p + 1] * s * s);
    return f;
}

// If the file is missing, the stream reads no lines, so only the count checks at the end of each
// test fail.
std::ifstream OpenCheck() {
    return std::ifstream(std::string(KORVANE_TEST_DATA) + "/../reference/element_check.txt");
}

}  // namespace

TEST(Elements, SymbolLookUps) {
    struct Case { const char* symbol; int z; };
    // Lookup is case-sensitive ("FE" and "fe" give 0) and reads the first two characters, with a
    // missing second one taken as a blank. So "D" matches "D ", "Fe3+" matches "Fe", and "C1"
    // matches nothing. Unknown symbols give 0.
    const Case cases[] = {{"Ow", 99}, {"D ", 100}, {"H ", 1}, {"Xx", 0}, {"Fe", 26}, {"FE", 0},
                          {"fe", 0},  {"C1", 0},   {"Fe3+", 26}, {"Cf", 98}, {"D", 100}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(GetElementNumber(c.symbol), c.z) << c.symbol;
    // Symbols are always two characters, and numbers outside the table give two blanks.
    EXPECT_EQ(GetElementSymbol(0), "  ");
    EXPECT_EQ(GetElementSymbol(101), "  ");
    EXPECT_EQ(GetElementSymbol(99), "Ow");
    EXPECT_EQ(GetElementSymbol(1), "H ");
    // The round trip over every number means no two entries share a symbol.
    for (int z = 1; z <= ELEMENT_COUNT; ++z) EXPECT_EQ(GetElementNumber(GetElementSymbol(z)), z);
    EXPECT_EQ(GetAtomicWeight(0), 0.0f);
    EXPECT_EQ(GetAtomicWeight(101), 0.0f);
    EXPECT_EQ(GetAtomicWeight(100), 2.0f);
    EXPECT_FLOAT_EQ(GetAtomicWeight(26), 55.847f);
    EXPECT_FLOAT_EQ(GetAtomicWeight(99), 18.015f);
}

// Every atomic weight with the digits the program has always carried (older
// rounded values, not a modern table), H to Cf, then "Ow" and "D".
TEST(Elements, AtomicWeightsKeepEveryDigit) {
    // Because the check uses exact float equality, each stored weight must be the float nearest to
    // its decimal text here. The list ends with 18.015 for "Ow" and 2 for "D".
    const std::string listed =
        "1.0078 4.0026 6.94 9.0122 10.81 12.011 14.0067 15.9994 18.9985 20.17 22.9898 24.305 "
        "26.9815 28.086 30.9738 32.06 35.453 39.948 39.1 40.08 44.9559 47.9 50.941 51.996 54.938 "
        "55.847 58.9332 58.71 63.546 65.38 69.72 72.59 74.9216 78.96 79.904 83.8 85.467 87.62 "
        "88.9059 91.22 92.9064 95.94 98.9062 101.07 102.9055 106.4 107.868 112.4 114.82 118.69 "
        "121.75 127.6 126.9045 131.3 132.9055 137.34 138.9055 140.12 140.9077 144.24 145 150.4 "
        "151.96 157.25 158.9254 162.5 164.9303 167.26 168.9342 173.04 174.97 178.49 180.947 183.85 "
        "186.2 190.2 192.22 195.09 196.9665 200.59 204.37 207.2 208.9806 209 210 222 223 226 227 "
        "232.0381 231.0359 238.029 237.0482 244 243 247 247 251 18.015 2";
    std::istringstream weights(listed);
    int z = 0;
    for (std::string text; weights >> text;) {
        ++z;
        EXPECT_EQ(GetAtomicWeight(z), std::stof(text)) << GetElementSymbol(z) << " " << text;
    }
    // A token's position in the list is its element number, so the token count must equal
    // ELEMENT_COUNT.
    EXPECT_EQ(z, ELEMENT_COUNT);
}

// The rows the program has always carried, and the choice of the column.
TEST(Elements, ScatteringDataRows) {
    struct Case { int z; float wavelength; std::array<float, 11> v; };
    const Case cases[] = {
        {1, 1.5406f, {0.04081f, 57.7997f, 0.322912f, 26.1257f, 0.493002f, 10.5109f, 0.140191f, 3.14236f, 0.003038f, 0, 0}},
        {100, 0.7f, {0.04081f, 57.7997f, 0.322912f, 26.1257f, 0.493002f, 10.5109f, 0.140191f, 3.14236f, 0.003038f, 0, 0}},
        {6, 1.5406f, {0.865f, 51.6512f, 2.31f, 20.8439f, 1.02f, 10.2075f, 1.5886f, 0.5687f, 0.2156f, 0, 0}},  // form factor only
        {8, 0.2f, {0.867f, 32.9089f, 3.0485f, 13.2771f, 2.2868f, 5.7011f, 1.5463f, 0.3239f, 0.2508f, -0.0025f, 0.0004f}},
        {26, 1.79f, {2.3045f, 76.8805f, 3.5222f, 15.3535f, 11.7695f, 4.7611f, 7.3573f, 0.3072f, 1.0369f, -3.3307f, 0.4901f}},
        {99, 0.56f, {3.7504f, 16.5151f, 2.84294f, 6.59203f, 1.54298f, 0.319201f, 1.62091f, 43.3486f, 0.24206f, 0.003f, 0.004f}},
        {29, 1.5406f, {}},  // only f', f'' below
    };
    for (const Case& c : cases) {
        Values v{};
        GetScatteringData(c.wavelength, c.z, v);
        // For Cu the first loop compares nothing and for C only nine values. Every other case
        // compares all eleven, and 100 at 0.7 shares hydrogen's row.
        int last = c.z == 29 ? 0 : c.z == 6 ? 9 : 11;
        for (int i = 0; i < last; ++i) EXPECT_FLOAT_EQ(v[i], c.v[i]) << "Z " << c.z << " value " << i + 1;
    }
    struct Column { int z; float wavelength; float fp, fpp; };
    // Fe at 30 gets the same f' and f'' as at 1.79, so a wavelength beyond the columns still
    // selects a column.
    const Column columns[] = {
        {29, 1.5406f, -1.9646f, 0.5888f},   {29, 1.66474f, -1.2789f, 0.77f},   // the tie takes the longer
        {29, 1.0f, 0.3201f, 1.2651f},       {42, 0.55941f, -1.416f, 3.103f},
        {82, 0.215947f, -1.3897f, 1.3909f}, {82, 0.70926f, -3.3944f, 10.1111f},
        {42, 1.788965f, 0.0904f, 3.5326f},  {26, 30.0f, -3.3307f, 0.4901f},
    };
    for (const Column& c : columns) {
        Values v{};
        GetScatteringData(c.wavelength, c.z, v);
        EXPECT_FLOAT_EQ(v[9], c.fp) << c.z << " at " << c.wavelength;
        EXPECT_FLOAT_EQ(v[10], c.fpp) << c.z << " at " << c.wavelength;
    }
    // A wavelength of zero or below zeroes every value except v[9]. Filling with 7 first shows
    // that every entry is written.
    for (float neutron : {0.0f, -1.0f}) {
        Values v;
        v.fill(7.0f);
        GetScatteringData(neutron, 26, v);
        EXPECT_EQ(v, (Values{0, 0, 0, 0, 0, 0, 0, 0, 0, 9.54f, 0}));
    }
    // For an element number out of range, the sum of v[0] and v[10] must stay 14, as it does when
    // both keep their fill.
    for (int z : {101, 0, -3}) {
        Values v;
        v.fill(7.0f);
        GetScatteringData(1.54f, z, v);
        EXPECT_EQ(v[0] + v[10], 14.0f) << z;
    }
    Values v{};
    GetScatteringData(0.0f, 99, v);
    EXPECT_FLOAT_EQ(v[9], 5.803f);
}

// Form factors of every entry within 1e-3 electrons of gemmi's for s = 0..2;
// the pairs stored by decreasing b (except "Ow").
TEST(Elements, FormFactorsAgreeWithGemmi) {
    std::ifstream in = OpenCheck();
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        int z = 0;
        fields >> kind >> z;
        if (kind != "f0") continue;
        Values v{};
        GetScatteringData(1.0f, z, v);
        for (int i = 0; i <= 20; ++i) {
            float expected = 0;
            fields >> expected;
            EXPECT_NEAR(FormFactor(v, 0.1f * i), expected, 1e-3) << GetElementSymbol(z) << " s " << 0.1 * i;
        }
        // The exponents v[1], v[3], v[5], v[7] must not increase. "Ow" is exempt because its row
        // runs 16.5, 6.59, 0.319, 43.3.
        if (z != 99) {
            for (int p = 0; p < 3; ++p) EXPECT_GE(v[2 * p + 1], v[2 * p + 3]) << GetElementSymbol(z);
        }
        ++checked;
    }
    EXPECT_EQ(checked, 99);
}

// f', f'' against Sasaki's tables: within 0.8 + 15 % for f' (the sources treat
// the relativistic term differently) and 0.1 + 10 % for f'', away from
// absorption edges.
TEST(Elements, DispersionAgreesWithSasaki) {
    std::ifstream in = OpenCheck();
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        int z = 0, edge = 0;
        float wavelength = 0, fp = 0, fpp = 0;
        // The edge field marks points near an absorption edge, which are skipped. As a worked
        // tolerance, fp = -2.0 allows 0.8 + 0.3 = 1.1, and fpp = 3.5 allows 0.45.
        fields >> kind >> z >> wavelength >> fp >> fpp >> edge;
        if (kind != "fp" || edge) continue;
        Values v{};
        GetScatteringData(wavelength, z, v);
        EXPECT_NEAR(v[9], fp, 0.8 + 0.15 * std::fabs(fp)) << GetElementSymbol(z) << " at " << wavelength;
        EXPECT_NEAR(v[10], fpp, 0.1 + 0.1 * std::fabs(fpp)) << GetElementSymbol(z) << " at " << wavelength;
        ++checked;
    }
    EXPECT_GT(checked, 350);
}
