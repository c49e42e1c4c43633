/*
 * Checks the routines of number_text.hpp against tables of cases, each with an input, a field's
 * width and decimals or minimum digits, and the exact text or value expected. The write cases fix
 * right alignment, rounding, the zero dropped before the point and asterisks where a number does
 * not fit. The read cases fix values with an esd in parentheses and an E or D exponent, the texts
 * refused as not a number or out of range, and how the text itself is rewritten.
 */
#include <gtest/gtest.h>

#include "app/base/number_text.hpp"

using namespace korvane;

TEST(NumberText, FormatReal) {
    struct Case { float value; int width, decimals; const char* text; };
    // For {99.5f, 4, 0}, rounding to no decimals gives 100, which fills the four columns with its
    // point. For {9.996f, 4, 2}, rounding gives 10.00, five columns, so the field is asterisks
    // with the point kept in its place. For {-123.45f, 6, 2}, the field holds "-123.4", one
    // decimal fewer, not asterisks.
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
    // The sign counts in the width: -12 fits three columns, -123 needs four and becomes "***".
    // minDigits pads with zeros, so 5 in four columns with two digits is "  05".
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
    // Each text is padded with blanks to the full width, so its length always equals the width.
    const Case cases[] = {
        {1234.5f, 10, 2, "  1.23e3  "}, {0.05f, 10, 2, "   .5e-1  "}, {5.0f, 8, 2, "5.e0    "},
        {0.0f, 10, 2, "0.e0      "},   {0.0f, 4, 2, "0.e0"},         {3.0f, 7, 2, "*******"},
        {-0.05f, 10, 2, "  -.5e-1  "},  {2.5e-7f, 10, 3, "  .25e-6  "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatRealExponent(c.value, c.width, c.decimals), c.text) << c.value;
}

// A number is read whole, exponent included; its esd counts in the last digit
// before the exponent.
TEST(NumberText, ParseValueEsd) {
    struct Case { const char* text; float value, esd; };
    // The esd counts in the place of the last digit before the exponent: "1.50(12)" has its last
    // digit in hundredths, so 12 there is 0.12. "1e-50" underflows to zero and is still read,
    // while "1e40" in the refused table is out of range.
    const Case cases[] = {
        {"0.1234(5)", 0.1234f, 0.0005f}, {"12(3)", 12.0f, 3.0f},      {"1.50(12)", 1.5f, 0.12f},
        {" 1.5 ( 2 ) ", 1.5f, 0.2f},    {"3.25(", 3.25f, 0.0f},      {"-0.25", -0.25f, 0.0f},
        {"?", 0.0f, 0.0f},               {".", 0.0f, 0.0f},           {"", 0.0f, 0.0f},
        {".5", 0.5f, 0.0f},              {"5.", 5.0f, 0.0f},          {"+1.5(3)", 1.5f, 0.3f},
        {"12345.678901(3)", 12345.678901f, 0.000003f},
        {"0.1000000000E+01", 1.0f, 0.0f},               {"-0.2226830745E-14", -0.2226830745e-14f, 0.0f},
        {"-1.3663E-01", -0.13663f, 0.0f},               {"1.2246467991473532e-16", 1.2246467991473532e-16f, 0.0f},
        {"0.5640000000E+01", 5.64f, 0.0f},              {"1.234E-02(5)", 0.01234f, 0.00005f},
        {"1.5e3(2)", 1500.0f, 200.0f},                  {"12E2(3)", 1200.0f, 300.0f},
        {"1.0D-01", 0.1f, 0.0f},                        {"2.5d+1(1)", 25.0f, 1.0f},
        {"1e-50", 0.0f, 0.0f},                          {"3.4E38", 3.4e38f, 0.0f},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        // Both outputs start at -1, so a value the routine leaves unset fails the comparison.
        float value = -1, esd = -1;
        EXPECT_EQ(ParseValueEsd(text, value, esd), NumberRead::Read) << c.text;
        EXPECT_FLOAT_EQ(value, c.value) << c.text;
        EXPECT_FLOAT_EQ(esd, c.esd) << c.text;
    }
    // The text is rewritten in place: blanks are removed and the rest left-aligned, padded with
    // blanks to its former length of 11 characters.
    std::string text = " 1.5 ( 2 ) ";
    float value, esd;
    ASSERT_EQ(ParseValueEsd(text, value, esd), NumberRead::Read);
    EXPECT_EQ(text, "1.5(2)     ");

    struct Refused { std::string text; NumberRead read; };
    // "1" followed by forty zeros exceeds the float range, and an esd of 400 nines overflows as
    // well.
    const Refused refused[] = {
        {"abc", NumberRead::NotANumber},     {"0.5x", NumberRead::NotANumber},   {"1.2(3)x", NumberRead::NotANumber},
        {"nan", NumberRead::NotANumber},     {"inf", NumberRead::NotANumber},    {"-", NumberRead::NotANumber},
        {"1.5e", NumberRead::NotANumber},    {"1.5(x)", NumberRead::NotANumber}, {"0x1p3", NumberRead::NotANumber},
        {"1.2.3", NumberRead::NotANumber},   {"[0.1", NumberRead::NotANumber},
        {"1e40", NumberRead::OutOfRange},    {"1e999", NumberRead::OutOfRange},  {"-3.5E38", NumberRead::OutOfRange},
        {"1" + std::string(40, '0'), NumberRead::OutOfRange},
        {"1.0(" + std::string(400, '9') + ")", NumberRead::OutOfRange},
    };
    for (const auto& r : refused) {
        std::string text = r.text;
        // Both outputs start at -1, so the zero checks below show that a refused text clears both.
        float value = -1, esd = -1;
        EXPECT_EQ(ParseValueEsd(text, value, esd), r.read) << r.text;
        EXPECT_EQ(value, 0.0f) << r.text;
        EXPECT_EQ(esd, 0.0f) << r.text;
    }
}
