// Reading the values of a record's data part: each value up to the next comma
// or blank; values a short record does not hold read 0, as blank fields do;
// a field that is not a number makes the read fail.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "editor_fixture.hpp"
#include "editors/crystallinity.hpp"
#include "editors/project_editors.hpp"
#include "editors/record_values.hpp"

namespace korvane::test {
namespace {

TEST(RecordValues, ShortRecordsReadBlankAndBadFieldsFail) {
    struct Case {
        const char* text;
        std::vector<float> values;
        bool ok;
    } cases[] = {
        {"1.5,2,-3", {1.5f, 2.0f, -3.0f}, true},
        {"0.000000,0.000000,2.399139", {0, 0, 2.399139f, 0, 0, 0}, true},   // HWTH as a run writes it
        {"1.54051", {1.54051f, 0, 0}, true},
        {"", {0, 0}, true},
        {"1,,2", {1, 0, 2}, true},                // an empty field between commas
        {"2,x.x", {2, 0}, false},
        // Values the lookup left apart (a letter stopped its joining) are
        // two values in one field, as every reader of a record takes them.
        {"   4.0   5.0", {0, 0}, false},
        {"4.35 5.1 9o", {0, 0, 0}, false},
        // As typed: no implied decimals, no exponent without its letter.
        {"20,3", {20, 3}, true},
        {"1,100-50", {1, 0}, false},
        {"1,1D-3", {1, 0.001f}, true},
    };
    for (const Case& c : cases) {
        std::vector<float> read(c.values.size(), -7.0f);
        EXPECT_EQ(ReadRealValues(c.text, read), c.ok) << c.text;
        EXPECT_EQ(read, c.values) << c.text;
    }

    struct IntegerCase {
        const char* text;
        std::vector<int> values;
        bool ok;
    } integers[] = {
        {"0,1,2,-1,0,0,1", {0, 1, 2, -1, 0, 0, 1, 0}, true},   // a JOBT of seven items
        {"0,1,2x", {0, 1, 0}, false},
        {"2.0", {0}, false},
    };
    for (const IntegerCase& c : integers) {
        std::vector<int> read(c.values.size(), -7);
        EXPECT_EQ(ReadIntegerValues(c.text, read), c.ok) << c.text;
        EXPECT_EQ(read, c.values) << c.text;
    }
}

// A record present but holding a field that is not a number makes the editor
// refuse: one box naming the record, no dialog, nothing written.
TEST(RecordValues, UnreadableRecordMakesTheEditorRefuse) {
    struct Case {
        const char* damaged;
        const char* key;
        std::function<void()> command;
    } cases[] = {
        {"PHNA          2 x.x", "PHNA", [] { uiRequest().editPhaseNumber = 1; EditPhase(); }},
        {"CELL      5.0 6.0 7.0 9o 90 90", "CELL", [] { uiRequest().editPhaseNumber = 1; EditPhase(); }},
        {"XYZ       A      1  0.1 0.2 z.3 1.0 1.0  1  0  0  0", "XYZ", [] { uiRequest().editPhaseNumber = 1; EditPhase(); }},
        {"LRES      O1  5550x1", "LRES", [] { uiRequest().editPhaseNumber = 1; EditPhase(); }},
        {"JOBT          0    1    2x", "JOBT", EditControls},
        {"EXRG      5.0 1o.0", "EXRG", EditControls},
        {"CBKG      21.0 x", "CBKG", EditGlobals},
        {"ENVI      1.0.0", "ENVI", EditFiles},
        {"ELAM      1.5405l", "ELAM", EditCrystallinity},
    };
    for (const Case& c : cases) {
        EditorFixture f;
        std::vector<std::string> lines = {Rec("TITL", "damaged"), Rec("JOBT", "    0    1    1   -1    1    0    0    1"),
                                          Rec("PHTI", "one"),     Rec("PHNA", "    1"),
                                          Rec("SPGR", "P 1"),     Rec("CELL", "5 6 7 90 90 90"),
                                          Rec("XYZ", "A      1  0.1 0.2 0.3 1.0 1.0  1  0  0  0"),
                                          Rec("EXRG", "5.0 10.0"), Rec("CRES", "A               100.     1.620"),
                                          Rec("LRES", "A   555001")};
        for (std::string& line : lines)
            if (line.compare(0, 4, std::string(c.key).append(4, ' '), 0, 4) == 0) line = c.damaged;
        if (std::none_of(lines.begin(), lines.end(), [&](const std::string& l) { return l == c.damaged; }))
            lines.push_back(c.damaged);
        f.Write(lines);
        const std::vector<std::string> before = f.Lines();
        c.command();
        EXPECT_TRUE(f.kit->dialogs.empty()) << c.damaged;
        ASSERT_EQ(f.kit->boxes.size(), 1u) << c.damaged;
        EXPECT_EQ(f.kit->boxes[0].title, "Error");
        EXPECT_EQ(f.kit->boxes[0].text, "Error reading " + std::string(c.key) + " record");
        EXPECT_EQ(f.Lines(), before) << c.damaged;
    }
}

}  // namespace
}  // namespace korvane::test
