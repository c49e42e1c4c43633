#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "kit/headless.hpp"
#include "test_support.hpp"

using namespace korvane;

namespace {

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep)) parts.push_back(part);
    if (!s.empty() && s.back() == sep) parts.emplace_back();
    return parts;
}

std::vector<std::string> FixtureLines(char kind) {
    std::ifstream in(test::DataFile("fixed_format_cases.txt"));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        if (line.size() > 2 && line[0] == kind && line[1] == ' ') lines.push_back(line.substr(2));
    return lines;
}

}  // namespace

// Every written case of the reference table: the layout, its values and the
// lines a Fortran compiler writes for them.
TEST(FixedFormat, WritesAsTheReferenceCompiler) {
    auto cases = FixtureLines('W');
    ASSERT_GT(cases.size(), 70u);
    for (const auto& c : cases) {
        auto fields = Split(c, '\t');
        ASSERT_EQ(fields.size(), 3u) << c;
        auto tokens = Split(fields[1], ' ');
        std::vector<std::string> texts(tokens.size());   // alive while their views are used
        std::vector<fixed::Value> values;
        for (size_t k = 0; k < tokens.size(); ++k) {
            if (tokens[k].empty()) continue;
            std::string text = tokens[k].substr(2);
            switch (tokens[k][0]) {
            case 'i': values.emplace_back(std::stoll(text)); break;
            case 'r': values.emplace_back(double(std::stof(text))); break;
            case 'd': values.emplace_back(std::stod(text)); break;
            default: texts[k] = text; values.emplace_back(std::string_view(texts[k]));
            }
        }
        std::string expected = fields[2].substr(1, fields[2].size() - 2);
        auto out = fixed::FormatValues(fields[0], values);
        std::string got;
        for (size_t i = 0; i < out.lines.size(); ++i) got += (i ? "][" : "") + out.lines[i];
        EXPECT_EQ(got, expected) << "layout " << fields[0] << " values " << fields[1];
    }
}

// Every read case of the reference table: status and values.
TEST(FixedFormat, ReadsAsTheReferenceCompiler) {
    auto cases = FixtureLines('R');
    ASSERT_GT(cases.size(), 20u);
    for (const auto& c : cases) {
        auto fields = Split(c, '\t');
        ASSERT_EQ(fields.size(), 5u) << c;
        auto kinds = Split(fields[2], ' ');
        std::vector<int> ints(kinds.size());
        std::vector<float> reals(kinds.size());
        std::vector<std::string> texts(kinds.size());
        std::vector<fixed::Target> targets;
        for (size_t k = 0; k < kinds.size(); ++k) {
            if (kinds[k] == "i") targets.emplace_back(&ints[k]);
            else if (kinds[k] == "r") targets.emplace_back(&reals[k]);
            else targets.emplace_back(&texts[k]);
        }
        fixed::detail::TextLines source(fields[1]);
        int status = fixed::ReadValues(source, fields[0], targets);
        SCOPED_TRACE("layout " + fields[0] + " input '" + fields[1] + "'");
        EXPECT_EQ(status != 0, fields[3] == "1");
        if (status != 0) continue;   // values after a failure are not compared
        std::istringstream expected(fields[4]);
        for (size_t k = 0; k < kinds.size(); ++k) {
            std::string word;
            expected >> word;
            if (kinds[k] == "i") EXPECT_EQ(ints[k], std::stoi(word));
            else if (kinds[k] == "r") EXPECT_EQ(reals[k], std::stof(word)) << "value " << k + 1;
            else {
                std::string trimmed = texts[k].substr(0, texts[k].find_last_not_of(' ') + 1);
                EXPECT_EQ("[" + trimmed + "]", word);
            }
        }
    }
}

// Values left at the end of a layout start a new line from its beginning
// (not from the last group); text before the first descriptor without a value
// is still written; "$" keeps the last line open; a layout that cannot be
// parsed writes nothing.
TEST(FixedFormat, ReversionKeepOpenAndBadLayouts) {
    struct Case { const char* layout; std::vector<int> values; const char* text; };
    const Case cases[] = {
        {"('a',I2,2('b',I1))", {1, 2, 3, 4, 5, 6, 7}, "a 1b2b3\na 4b5b6\na 7b\n"},
        {"(3I3)", {1, 2, 3, 4}, "  1  2  3\n  4\n"},
        {"(I3,/,I3)", {1, 2, 3}, "  1\n  2\n  3\n\n"},   // the "/" before the empty I3 still ends a line
        {"('Value:',$)", {}, "Value:"},
        {"(A,I2,$)", {}, "\n"},                     // stopped before the "$"
        {"(I3,Z5)", {1}, ""},
        {"(I3", {1}, ""},
        {"(F5)", {1}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(fixed::format(c.layout, c.values), c.text) << c.layout;
    EXPECT_TRUE(fixed::FormatValues("(Q3)", {}).layoutError);
    // Spans, arrays and texts mix with scalars; the outer parentheses are optional.
    std::array<float, 3> xyz{0.25f, 0.5f, -0.125f};
    EXPECT_EQ(fixed::formatLine("A4,6X,3F9.5", "XYZ ", xyz), "XYZ         0.25000  0.50000 -0.12500");
}

// Parameter records keep their digits: more decimals where the layout's would
// round the single-precision value to another one, never the field's first
// column, the field's width always.
TEST(FixedFormat, FieldsKeepingTheirDigits) {
    struct Case { const char* layout; float value; const char* text; } cases[] = {
        {"(F10.1)", 0.0256f, "    0.0256"},       // one decimal would write 0.0
        {"(F10.1)", -0.07f, "     -0.07"},
        {"(F10.1)", 123.4f, "     123.4"},        // the layout's decimals suffice
        {"(F10.6)", 0.1f, "  0.100000"},          // so they stay, zeros and all
        {"(F10.5)", 0.000802f, "  0.000802"},
        {"(F10.5)", 0.0123456f, " 0.0123456"},    // all it holds behind the blank
        {"(F9.5)", 0.0012345f, " 0.001234"},      // 0.00123449... in single precision
        {"(F9.5)", -0.0012345f, " -0.00123"},     // the blank wins over a digit
        {"(F10.1)", 12345678.9f, " 12345679."},   // one decimal would fill the field
        {"(F10.1)", 1.0e12f, "**********"},       // too wide for the field at all
        {"(F10.6)", 0.0f, "  0.000000"},
        // One unit in the last place off 0.01: no decimal reads back nearer.
        {"(F10.5)", std::nextafter(0.01f, 1.0f), "   0.01000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixed::formatLineKeepingDigits(c.layout, c.value), c.text) << c.layout << " " << c.value;
    // Only F fields change: texts, integers and E fields are written as the
    // layout says (the F6.1 field, too narrow for the E form, keeps three
    // digits with a decimal more in place of the zero before the point).
    EXPECT_EQ(fixed::formatLineKeepingDigits("('BKGR      ',A2,I3,E10.3,F6.1)", "ab", 7, 0.0256f, 0.0256f),
              fixed::formatLine("('BKGR      ',A2,I3,E10.3)", "ab", 7, 0.0256f) + " .0256");
}

// Both record forms keep three significant digits of a small value: where
// the fixed form would keep fewer, the E form within the field's columns,
// behind a blank; in a field too narrow for it, more decimals in place of
// the zero before the point. A value that not even so keeps a digit is
// named as written as zero. Listings keep the layout's form.
TEST(FixedFormat, SmallValuesKeepThreeSignificantDigits) {
    using fixed::Decimals;
    struct Case { const char* layout; Decimals form; double value; const char* text; } cases[] = {
        {"(F10.1)", Decimals::KeepDigits, 1.5123e-6, " .1512E-05"},   // a power-series term: 0.0000015
        {"(F10.1)", Decimals::KeepDigits, 1.5e-6, " 0.0000015"},      // all its digits fixed
        {"(F10.1)", Decimals::KeepDigits, 4.0e-8, " .4000E-07"},      // fixed: 0.0000000
        {"(F10.1)", Decimals::KeepDigits, -1.5123e-9, " -.151E-08"},
        {"(F10.6)", Decimals::LeadingBlank, 1.45e-5, " .1450E-04"},   // a peak-shape term: 0.000015
        {"(F10.6)", Decimals::LeadingBlank, 1.4e-5, "  0.000014"},    // its layout holds it
        {"(F9.5)", Decimals::LeadingBlank, 1.234e-9, " .123E-08"},
        {"(F9.5)", Decimals::LeadingBlank, -1.234e-9, " -.12E-08"},
        {"(F5.2)", Decimals::LeadingBlank, 0.005, " .005"},            // a convergence limit
        {"(F5.2)", Decimals::LeadingBlank, 0.004, " .004"},            // a relaxation factor
        {"(F5.2)", Decimals::LeadingBlank, -0.05, " -.05"},            // the blank without a decimal less
        {"(F5.2)", Decimals::LeadingBlank, 0.05, " 0.05"},
        {"(F10.1)", Decimals::Layout, 1.5123e-6, "       0.0"},      // a listing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.value));
        const double value = double(float(c.value));
        const fixed::Output out = fixed::FormatValues(c.layout, std::vector<fixed::Value>{value}, c.form);
        EXPECT_EQ(fixed::detail::Join(out, false), c.text);
        EXPECT_EQ(out.lostValue, -1);
    }
    // Nothing keeps a digit of 0.0004 in five columns: it is lost, not written as 0.00.
    const fixed::RecordText lost = fixed::formatRecord(Decimals::LeadingBlank, "('RELX      ',I5,F5.2)", 20, 0.0004f);
    EXPECT_EQ(lost.lostValue, 1);
    EXPECT_EQ(fixed::LostValueText("RELX", lost), "RELX: 0.0004 would be written as zero in its 5 columns");
}

// Records a run rewrites keep a blank before every F field, so the record
// lookup, which joins values at their blanks, sees each value: a value that
// would fill its field takes the fewest decimals fewer that leave the blank.
TEST(FixedFormat, FieldsWithALeadingBlank) {
    struct Case { const char* layout; double value; const char* text; } cases[] = {
        {"(F10.6)", 5.431, "  5.431000"},          // room enough: the layout's decimals
        {"(F10.6)", 102.838448, " 102.83845"},     // a cell edge of 100 A or more: F10.5
        {"(F10.6)", 99.999999, " 99.999999"},
        {"(F10.6)", 1234.56789, " 1234.5679"},
        {"(F10.3)", 123456.789, " 123456.79"},     // a cell mass: one decimal fewer
        {"(F10.3)", 1234567.89, " 1234567.9"},     // two fewer
        {"(F10.4)", 12345.6789, " 12345.679"},     // a chi-squared
        {"(F9.5)", -10.123456, " -10.1235"},       // a coordinate that ran away
        {"(F10.3)", 12345678.0, " 12345678."},     // no decimal left
        {"(F10.3)", 1.0e12, "**********"},        // too wide even without decimals
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixed::formatLineWithLeadingBlanks(c.layout, c.value), c.text) << c.layout << " " << c.value;
    // The cell record of a b of 102.838448: two values where two fields stand.
    EXPECT_EQ(fixed::formatLineWithLeadingBlanks("('CELL      ',3F10.6,3F10.5)", 5.431, 102.838448, 10.0, 90.0, 90.0, 120.0),
              "CELL        5.431000 102.83845 10.000000  90.00000  90.00000 120.00000");
    // Integers, texts and E fields are written as the layout says.
    EXPECT_EQ(fixed::formatLineWithLeadingBlanks("('PHMW      ',I5,3F10.3)", 192, 123456.789, 1.5, 60000.0),
              "PHMW        192 123456.79     1.500 60000.000");
}

// A record's values, as the record lookup hands them out joined by commas,
// are each read up to their separator whatever their width: a value that
// fills its field, or overflows it, is one value, and the comma after it is
// its own. Lines in fixed columns (pattern files) keep their columns.
TEST(FixedFormat, RecordValuesAreReadUpToTheirSeparators) {
    struct Case {
        const char* what;
        const char* text;
        const char* layout;
        std::vector<float> values;   // empty: a read error
    } cases[] = {
        {"a value wider than its field", "4.359600012,4.3596,4.3596,90,90,90", "(6F10.0)",
         {4.359600012f, 4.3596f, 4.3596f, 90, 90, 90}},
        {"a value filling its field", "4.3596000,4.3596", "(2F9.0)", {4.3596f, 4.3596f}},
        {"RLIM of 10 columns through 9", "8.00000,0.80000,0.00000,100.00000,0.95000,1.00000", "(8F9.0)",
         {8, 0.8f, 0, 100, 0.95f, 1, 0, 0}},
        {"a vector component filling its field", "1.0,1.0,-10.0,0.0", "(4F5.0)", {1, 1, -10, 0}},
        {"an exponent", "1.0E+09,2.5", "(2F9.0)", {1.0e9f, 2.5f}},
        {"fields in columns with blanks", "1.0       3.0       4.0", "(3F10.0)", {1, 3, 4}},
        {"a value ending at the line's end", "1.5,123456789012", "(2F5.0)", {1.5f, 123456789012.0f}},
        {"two values run together", "5.431000102.838448,3.0", "(2F10.0)", {}},
        {"a vector component run into the one before", "1.0,1.0-10.0,0.0", "(4F5.0)", {}},
        // Data the lookup left unjoined (a character no number holds): two
        // values apart in one field are no one number.
        {"values apart in a field, a Q exponent after them", "1 2 3 1Q-3 0", "(5F10.0)", {}},
        {"values apart in a field, a note after them", "100 200 300 400 500 ! bg", "(5F10.0)", {}},
        {"one value to a field, a note after them", "100       200       ! bg", "(2F10.0)", {100, 200}},
        // As typed by hand: no implied decimals (the POLY, SPLC and DIST
        // layouts), an exponent only after its E or D, no number of a sign
        // or a point alone.
        {"a whole number through E14.7", "20,0.02", "(2E14.7)", {20, 0.02f}},
        {"a whole number through F10.5", "3,2", "(2F10.5)", {3, 2}},
        {"a D exponent", "1.5D-3,2d2", "(2F10.0)", {0.0015f, 200}},
        {"a run-on exponent", "100-50,0", "(2F10.0)", {}},
        {"a run-on exponent after a point", "1.5+3,0", "(2F10.0)", {}},
        {"a Q exponent", "1Q-3,0", "(2F10.0)", {}},
        {"a sign alone", "-,1", "(2F10.0)", {}},
        {"a point alone", "1,.", "(2F10.0)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> read(c.values.empty() ? 2 : c.values.size(), -1.0f);
        const int status = fixed::read(c.text, c.layout, read);
        if (c.values.empty()) {
            EXPECT_EQ(status, fixed::READ_ERROR);
            continue;
        }
        ASSERT_EQ(status, fixed::READ_OK);
        for (size_t k = 0; k < c.values.size(); ++k) EXPECT_EQ(read[k], c.values[k]) << "value " << k + 1;
    }
    // The same texts in fixed columns: each field its columns, implied
    // decimals and run-on exponents as Fortran reads them.
    std::array<float, 2> columns{};
    EXPECT_EQ(fixed::readColumns("        20   2", "(2F10.5)", columns), fixed::READ_OK);
    EXPECT_EQ(columns, (std::array<float, 2>{0.0002f, 0.00002f}));
    EXPECT_EQ(fixed::readColumns("   100-30 1.5+3", "(2F9.0)", columns), fixed::READ_OK);
    EXPECT_EQ(columns, (std::array<float, 2>{1e-28f, 1500.0f}));
    std::array<int, 2> integers{};
    EXPECT_EQ(fixed::read("-,2", "(2I5)", integers), fixed::READ_ERROR);
    EXPECT_EQ(fixed::readColumns("4.3596000,4.3596", "(2F9.0)", columns), fixed::READ_OK);
    EXPECT_EQ(columns, (std::array<float, 2>{4.3596f, 0.0f}));
    EXPECT_EQ(fixed::readColumns("123456789123456789", "(2F9.0)", columns), fixed::READ_OK);
    EXPECT_EQ(columns, (std::array<float, 2>{123456789.0f, 123456789.0f}));
    // A label field keeps its columns; the values after it are separated.
    std::string label;
    std::array<float, 2> anom{};
    EXPECT_EQ(fixed::read("Zn        -10.50000,2.50000", "(A4,6X,2F9.0)", label, anom), fixed::READ_OK);
    EXPECT_EQ(label, "Zn  ");
    EXPECT_EQ(anom, (std::array<float, 2>{-10.5f, 2.5f}));
}

// A writer learns which number would not read back: asterisks, a NaN or
// Infinity, or a field filled up to its first column after another value.
TEST(FixedFormat, NumbersThatDoNotReadBackAreNamed) {
    using D = fixed::Decimals;
    struct Case {
        const char* layout;
        std::vector<fixed::Value> values;
        D decimals;
        int lost, width;
    } cases[] = {
        {"('RLIM      ',2F10.5)", {1000.0, 1.0}, D::Layout, -1, 0},   // the first, after the key
        {"('RLIM      ',2F10.5)", {1.0, 1000.0}, D::Layout, 1, 10},
        {"('RLIM      ',2F10.5)", {1.0, 1000.0}, D::LeadingBlank, -1, 0},
        {"('RLIM      ',2F10.5)", {1.0, 99999999.0}, D::LeadingBlank, -1, 0},
        {"('RLIM      ',2F10.5)", {1.0, 1.0e8}, D::LeadingBlank, 1, 10},
        {"('RLIM      ',2F10.5)", {1.0, -9999999.0}, D::LeadingBlank, -1, 0},
        {"('RLIM      ',2F10.5)", {1.0, -1.0e7}, D::LeadingBlank, 1, 10},
        {"('BKGR      ',2F10.1)", {1.0e12, 1.0}, D::KeepDigits, 0, 10},
        {"('ZETT      ',2F10.6)", {1.0, std::nan("")}, D::LeadingBlank, 1, 10},
        {"('PHNA      ',I5,2F5.1)", {2LL, 1.0, -10.5}, D::Layout, 2, 5},
        {"('PHNA      ',I5,2F5.1)", {2LL, 1.0, -10.0}, D::LeadingBlank, -1, 0},
        {"('JOBT      ',2I5)", {1LL, 123456LL}, D::Layout, 1, 5},
        {"('SCAL      ',E12.4,F10.3)", {1.0e-30, 1.0}, D::LeadingBlank, -1, 0},
    };
    for (const Case& c : cases) {
        const fixed::Output out = fixed::FormatValues(c.layout, c.values, c.decimals);
        EXPECT_EQ(out.lostValue, c.lost) << c.layout << " [" << out.lines[0] << "]";
        EXPECT_EQ(out.lostWidth, c.width) << c.layout;
    }
    const fixed::RecordText bkgr =
        fixed::formatRecord(D::KeepDigits, "('BKGR      ',5F10.1)", 1.0, 2.0, -12345678.0, 4.0, 5.0);
    EXPECT_FALSE(bkgr.ReadsBack());
    EXPECT_EQ(fixed::LostValueText("BKGR", bkgr), "BKGR: -12345678 does not fit its 10 columns");
    EXPECT_TRUE(fixed::formatRecord(D::LeadingBlank, "('XYZ       ',A4,3X,I3,F9.5)", "Si1 ", 100, 0.5).ReadsBack());
}

// Reading: layouts that move on to further lines, targets left over, the end
// of the input, and a read error keeping the values read before it.
TEST(FixedFormat, ReadsOverSeveralLines) {
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(fixed::read("  1\n  2", "(I3/I3)", a, b), fixed::READ_OK);
    EXPECT_EQ(a * 10 + b, 12);
    EXPECT_EQ(fixed::read("  1  2\n  3", "(2I3)", a, b, c), fixed::READ_OK);   // from the start on line 2
    EXPECT_EQ(c, 3);
    EXPECT_EQ(fixed::read("  7", "(I3/I3)", a, b), fixed::END_OF_FILE);
    EXPECT_EQ(a, 7);
    std::array<float, 3> v{9, 9, 9};
    EXPECT_EQ(fixed::read("1.5,2x,3", "(3F5.0)", v), fixed::READ_ERROR);
    EXPECT_EQ(v[0], 1.5f);
    EXPECT_EQ(v[2], 9.0f);
    std::string label;
    EXPECT_EQ(fixed::read("ab", "(A4)", label), fixed::READ_OK);
    EXPECT_EQ(label, "ab  ");
}

TEST(FixedFormat, ReadsFromAFileSlot) {
    kit::InstallHeadless();
    test::TempDir dir;
    std::string name = dir.file("lines.txt");
    test::WriteText(name, "   1   2\n   3\n");
    int slot = 0;
    ASSERT_EQ(OpenFileOnFreeUnit(slot, name, "OLD"), 1);
    SlotGuard guard(slot);
    int a = 0, b = 0;
    EXPECT_EQ(fixed::readSlot(slot, "(2I4)", a, b), fixed::READ_OK);
    EXPECT_EQ(fixed::readSlot(slot, "(2I4)", a, b), fixed::READ_OK);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(fixed::readSlot(slot, "(2I4)", a, b), fixed::END_OF_FILE);
}
