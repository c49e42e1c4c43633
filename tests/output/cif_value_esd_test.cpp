// Value(esd) texts: the worked cases of the formatting rules, including the
// thresholds between one and two esd digits and the whole-number form.
#include <gtest/gtest.h>

#include "app/base/text_routines.hpp"
#include "output/cif_value_esd.hpp"

namespace korvane {
namespace {

TEST(CifValueEsd, WritesValueToTheEsdsLastDigit) {
    struct Case { float value, esd; int decimals; const char* text; } cases[] = {
        {5.4321f, 0.0023f, 5, "5.432(2)"},
        {10.12345f, 0.00015f, 5, "10.12345(15)"},
        {1.2346f, 0.0018f, 4, "1.2346(18)"},
        {1.2346f, 0.0021f, 4, "1.235(2)"},
        {0.25f, 0.012f, 4, ".250(12)"},
        {0.05f, 0.0012f, 4, ".0500(12)"},
        {-0.1234f, 0.0012f, 4, "-.1234(12)"},
        {0.0f, 0.0012f, 4, ".0000(12)"},
        {2.5f, 0.15f, 4, "2.50(15)"},
        {45.2f, 0.2f, 4, "45.2(2)"},
        {0.5f, 0.5f, 4, ".5(5)"},
        {98.7654f, 0.94f, 4, "98.8(9)"},
        {98.7654f, 0.96f, 4, "99(1)"},
        {12.34f, 0.0096f, 4, "12.340(10)"},
        {12.3456f, 0.0001f, 4, "12.34560(10)"},
        {1.5f, 0.0006f, 3, "1.5000(6)"},
        {7.0f, 1.5f, 4, "7(2)"},
        {1234.5f, 12.3f, 3, "1235(12)"},
        {-3.7f, 2.6f, 4, "-4(3)"},
        {90.0f, 0.0f, 5, "90.00000"},
        {3.14159f, 0.00004f, 4, "3.1416"},
        {12.34f, 0.0023f, 2, "12.34"},
        {0.1f, 0.0f, 4, ".1000"},
        {12.34f, -1.6f, 4, "12(-2)"},
        {12.34f, -0.0023f, 4, "12(0)"},
    };
    for (const Case& c : cases) {
        std::string text = FormatValueEsd(c.value, c.esd, c.decimals);
        EXPECT_EQ(text.size(), 20u);
        EXPECT_EQ(TrimRight(text), c.text) << c.value << " " << c.esd << " " << c.decimals;
    }
}

TEST(CifValueEsd, OverflowKeepsThePointAndLongTextsAreCut) {
    // 1e20 does not fit 20 columns at 5 decimals: stars with the point in place.
    EXPECT_EQ(TrimRight(FormatValueEsd(1.0e20f, 0.0f, 5)), "**************.*****");
    EXPECT_EQ(FormatValueEsd(123.456f, 0.012f, 4, 6), "123.45");
    EXPECT_EQ(FormatValueEsd(1.5f, 0.0f, 1, 256).size(), 256u);
}

}  // namespace
}  // namespace korvane
