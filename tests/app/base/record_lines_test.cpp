// Record lines are checked as the record lookup hands them out: every value
// and every text of a line comes out apart and as written, wherever it
// stands on the line; lines that replace a file's records keep the digits
// the file holds of the values left as they were.
#include <gtest/gtest.h>

#include "app/base/record_lines.hpp"
#include "app/base/record_store.hpp"
#include "test_support.hpp"

namespace korvane {
namespace {

using fixed::Decimals;
constexpr Decimals BLANK = Decimals::LeadingBlank, DIGITS = Decimals::KeepDigits;

TEST(RecordLines, EveryValueAndTextReadsBackApart) {
    struct Case {
        const char* what;
        std::string_view layout;
        std::vector<fixed::Value> values;
        std::vector<Decimals> forms;
        const char* refusal;   // "" when the line reads back
    } cases[] = {
        {"a restraint, the weight in its own form", "('CRES      ',A4,6X,F10.3,F10.0)", {"Si  ", 1.89, 2500.0},
         {BLANK, BLANK, DIGITS}, ""},
        {"a weight of 1E+07 keeps its blank", "('CRES      ',A4,6X,F10.3,F10.0)", {"Si  ", 1.89, 1.0e7},
         {BLANK, BLANK, DIGITS}, ""},
        {"a weight of 1E+08 would run into the distance", "('CRES      ',A4,6X,F10.3,F10.0)", {"Si  ", 1.89, 1.0e8},
         {BLANK, BLANK, DIGITS}, "CRES: 1E+08 does not fit its 10 columns"},
        {"a label the lookup would end at its comma", "('XYZ       ',A4,3X,I3,2F9.5)", {"S,i ", 14LL, 0.5, 0.25},
         {BLANK, BLANK, BLANK, BLANK}, "XYZ: \"S,i\" would not be read as written"},
        {"a label with a blank in it", "('LRES      ',2(A4,I6,1X))", {"O 1 ", 555001LL, "Si  ", 2LL},
         {BLANK, BLANK, BLANK, BLANK}, ""},
        {"a quoted text among the values", "('XYZ',7X,A4,5X,'1',2F10.5)", {"P1  ", 0.5, 0.25}, {BLANK, BLANK, BLANK},
         ""},
        {"a relaxation no form of five columns keeps", "('RELX      ',I5,F5.2)", {20LL, double(0.0004f)},
         {BLANK, BLANK}, "RELX: 0.0004 would be written as zero in its 5 columns"},
        {"a background term in the E form", "('BKGR      ',5F10.1)", {1.5123e-6, -2.5e-9, 30.0, 0.0, 15231947.0},
         {DIGITS, DIGITS, DIGITS, DIGITS, DIGITS}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fixed::RecordText line = FormatRecordLine(c.layout, c.values, c.forms);
        EXPECT_EQ(line.ReadsBack() ? std::string() : fixed::LostValueText(line.line.substr(0, 4), line), c.refusal)
            << line.line;
    }
}

// A record file as an editor found it, and the lines that replace its
// records: values left as read keep every digit the file holds (more
// decimals within their fields; the record as it stands where no form of its
// fields holds them; refused when the command changed another value of it);
// changed values are written to the record's decimals with a note.
TEST(RecordLines, ValuesLeftAsReadKeepTheDigitsTheFileHolds) {
    test::TempDir dir;
    const std::string path = dir.file("p.par");
    test::WriteLines(path, {"PKSH      0.0000143 0.0 0.0", "CELL      4.3596123 4.3596123 4.3596123 90 90 90", "RELX         20  0.05 .0045 1.0 1.0 1.0 20.0 0.02 100.0",
                            "RELX         20  0.05 .0045 1.0 1.0 1.0 20.0 0.02 100.0",
                            "XYZ       Si       14 0.0 0.0 0.0 1.0 0.5 24 0 0 0", "END"});
    HeldRecords held(path);
    RecordLines lines(&held);
    lines.Add("('PKSH      ',3F10.6)", 0.0000143f, 0.0f, 0.0f);
    lines.Add("('CELL      ',3F10.6,3F10.5)", 4.3596123f, 4.3596123f, 4.3596123f, 90.0f, 90.0f, 90.0f);
    constexpr std::string_view RELX = "('RELX      ',I5,5F5.2,3F10.5)";
    lines.Add(RELX, 20, 0.05f, 0.0045f, 1.0f, 1.0f, 1.0f, 20.0f, 0.02f, 100.0f);
    ASSERT_TRUE(lines.ReadsBack()) << lines.Refusal();
    lines.Add("('XYZ       ',A4,3X,I3,5F9.5,4I3)", "Si  ", 14, 0.0f, 0.0f, 0.0f, 0.333333f, 0.5f, 24, 0, 0, 0);
    EXPECT_EQ(lines.Lines(), (std::vector<std::string>{
                                 "PKSH       .1430E-04  0.000000  0.000000",   // three digits anyway
                                 // 4.3596123 and 4.3596125 are one single-precision number.
                                 "CELL       4.3596125 4.3596125 4.3596125  90.00000  90.00000  90.00000",
                                 "RELX         20  0.05 .0045 1.0 1.0 1.0 20.0 0.02 100.0",
                                 "XYZ       Si      14  0.00000  0.00000  0.00000  0.33333  0.50000 24  0  0  0",
                             }));
    EXPECT_EQ(lines.Notes(), std::vector<std::string>{
                                 "XYZ Si: value 5 (0.333333) is written as 0.33333, the digits its field keeps"});
    // The second RELX with its cycles changed: 0.0045 cannot stay as it was.
    lines.Add(RELX, 30, 0.05f, 0.0045f, 1.0f, 1.0f, 1.0f, 20.0f, 0.02f, 100.0f);
    EXPECT_EQ(lines.Refusal(), "RELX: 0.0045 would keep fewer digits in its 5 columns than the file holds");
}

}  // namespace
}  // namespace korvane
