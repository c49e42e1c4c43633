// The text a real field shows: its own form where that reads back to three
// significant digits, the shortest exact text where it does not.
#include "app/base/shown_reals.hpp"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(ShownRealText, TheFieldsFormWhileItHoldsThreeDigits) {
    struct Case {
        float value;
        const char* formatted;   // what the field's own form made of it
        const char* shown;
    } cases[] = {
        {0.0f, "0.0000000", "0.0000000"},         // a zero as it is
        {1.0f, "1.0", "1.0"},                     // exact and shorter
        {0.001f, "0.0010000", "0.0010000"},       // exact in its decimals
        {0.333333f, "0.33333", "0.33333"},        // five digits
        {0.1234f, "0.123", "0.123"},              // three digits, 0.0004 off
        {91.0f, "91.00", "91.00"},                // a codeword
        {3.12345f, " 3.12", " 3.12"},             // leading blank kept
        {0.12345f, "0.12", "0.12345"},            // two digits only
        {2.5e-7f, "0.0000002", "2.5e-07"},        // one digit, 20 % off
        {0.005f, "0.01", "0.005"},                // rounded up to twice the value
        {-0.005f, "-0.01", "-0.005"},
        {0.0004f, "0.000", "0.0004"},             // a non-zero value never shown as zero
        {1.2e-5f, "0.00001", "0.000012"},         // eight characters without an exponent
        {1234567.0f, "******", "1234567"},        // too wide for the field
        {100.0f, "*****", "100"},
        {1.0e-9f, "0.00", "1e-09"},
        {3.0e38f, "******", "3e+38"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShownRealText(c.value, c.formatted), c.shown) << c.value;
}

}  // namespace
}  // namespace korvane
