#include <gtest/gtest.h>

#include "app/base/number_text.hpp"

using namespace korvane;

TEST(NumberText, FormatReal) {
    struct Case { float value; int width, decimals; const char* text; };
    const Case cases[] = {
        {1.5f, 6, 2, "  1.50"},   {0.0f, 6, 2, "   .00"},   {0.0f, 5, 0, "    ."},
        {12.0f, 5, 0, "  12."},   {99.5f, 4, 0, "100."},    {9.996f, 4, 2, "*.**"},
        {0.096f, 6, 2, "   .10"}, {0.5f, 6, 2, "   .50"},   {12345.0f, 6, 2, "***.**"},
        {-123.45f, 7, 2, "-123.45"}, {-123.45f, 6, 2, "-123.4"}, {-0.001f, 6, 2, "  -.00"},
        {0.125f, 8, 3, "    .125"}, {2.345f, 5, 1, "  2.3"}, {1234.0f, 4, 0, "***."},
        {5011.0f, 10, 5, "5011.00000"}, {1.54051f, 10, 6, "  1.540510"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatReal(c.value, c.width, c.decimals), c.text) << c.value << " (" << c.width << "," << c.decimals << ")";
}

// Numbers too wide for their field are asterisks, never their low digits.
TEST(NumberText, FormatInteger) {
    struct Case { int value, width, minDigits; const char* text; };
    const Case cases[] = {
        {5, 4, 2, "  05"},   {7, 2, 2, "07"},   {0, 3, 0, "  0"},  {-5, 4, 0, "  -5"},
        {12345, 3, 0, "***"}, {-123, 3, 0, "***"}, {-12, 3, 0, "-12"}, {2026, 4, 0, "2026"},
        {0, 2, 2, "00"},      {123456789, 10, 0, " 123456789"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatInteger(c.value, c.width, c.minDigits), c.text) << c.value << " (" << c.width << ")";
}

TEST(NumberText, FormatRealExponent) {
    struct Case { float value; int width, decimals; const char* text; };
    const Case cases[] = {
        {1234.5f, 10, 2, "  1.23e3  "}, {0.05f, 10, 2, "   .5e-1  "}, {5.0f, 8, 2, "5.e0    "},
        {0.0f, 10, 2, "0.e0      "},   {0.0f, 4, 2, "0.e0"},         {3.0f, 7, 2, "*******"},
        {-0.05f, 10, 2, "  -.5e-1  "},  {2.5e-7f, 10, 3, "  .25e-6  "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatRealExponent(c.value, c.width, c.decimals), c.text) << c.value;
}

TEST(NumberText, ParseValueEsd) {
    struct Case { const char* text; float value, esd; };
    const Case cases[] = {
        {"0.1234(5)", 0.1234f, 0.0005f}, {"12(3)", 12.0f, 3.0f},      {"1.50(12)", 1.5f, 0.12f},
        {" 1.5 ( 2 ) ", 1.5f, 0.2f},    {"3.25(", 3.25f, 0.0f},      {"-0.25", -0.25f, 0.0f},
        {"12345.678901(3)", 12345.678f, 0.000003f},                    // value read from its first 10 characters
        {"?", 0.0f, 0.0f},               {".", 0.0f, 0.0f},           {"1.2(3)x", 1.2f, 0.3f},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        float value = -1, esd = -1;
        ParseValueEsd(text, value, esd);
        EXPECT_FLOAT_EQ(value, c.value) << c.text;
        EXPECT_FLOAT_EQ(esd, c.esd) << c.text;
    }
    std::string text = " 1.5 ( 2 ) ";
    float value, esd;
    ParseValueEsd(text, value, esd);
    EXPECT_EQ(text, "1.5(2)     ");
}
