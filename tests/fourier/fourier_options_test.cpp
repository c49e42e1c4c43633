// The Fourier options command: dialog 129 on the FORD and FLIM records and
// the records that "Update" writes.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "fourier/fourier_options.hpp"
#include "fourier_fixture.hpp"

namespace korvane::test {
namespace {

constexpr int DIALOG = 129;

std::vector<std::string> RecordsOf(const fs::path& file, const std::string& key) {
    std::vector<std::string> out;
    for (const std::string& line : ReadLines(file))
        if (line.compare(0, key.size(), key) == 0) out.emplace_back(TrimRight(line));
    return out;
}

TEST(FourierOptions, DefaultsShownAndWritten) {
    FourierWorkspace ws;
    ws.WriteWorkingCopy({Rec("TITL", "t"), Rec("CELL", "5 5 5 90 90 90")});
    ws.kit->ScriptDialog(DIALOG).Press(1418);
    EditFourierOptions();
    const kit::RecordedDialog* d = ws.kit->LastDialog(DIALOG);
    ASSERT_NE(d, nullptr);
    const std::map<int, std::string> expected = {
        {1401, "0"}, {1402, "0"}, {1403, "0"}, {1404, "0"}, {1405, "1"}, {1406, "500"}, {1407, "0"},
        {1408, "0.000"}, {1409, "2.000"}, {1410, "-2.000"}, {1411, "999."}, {1412, "-0.040"},
        {1413, "1.040"}, {1416, "-0.040"}, {1417, "1.040"}};
    for (const auto& [field, value] : expected) EXPECT_EQ(d->shown.at(field), value) << field;
    EXPECT_EQ(RecordsOf(ws.WorkingCopy(), "FORD"),
              std::vector<std::string>{"FORD          6  500    0      999.      2.00      0.00     -2.00"});
    EXPECT_EQ(RecordsOf(ws.WorkingCopy(), "FLIM"),
              std::vector<std::string>{"FLIM           -0.04      1.04     -0.04      1.04     -0.04      1.04"});
    EXPECT_EQ(RecordsOf(ws.WorkingCopy(), "PTIT"), std::vector<std::string>{"PTIT"});
    EXPECT_EQ(ws.Log().back(), "Project updated");
    EXPECT_EQ(ReadText(ws.WorkingCopy()), ReadText(projectFiles().projectPath));
}

TEST(FourierOptions, EditedValuesReplaceTheRecords) {
    struct Case {
        std::string ford;
        std::vector<std::pair<int, std::string>> typed;
        std::string written;
    } cases[] = {
        // Choosing "Fcalc" writes 5; F(000) 1234.7 is written to the nearest whole number.
        {"6  500  0  999.  2.00  0.00  -2.00", {{1405, "0"}, {1404, "1"}, {1411, "1234.7"}, {1407, "300"}},
         "FORD          5  500  300     1235.      2.00      0.00     -2.00"},
        // A type edited by hand shows "Patterson (Fobs)" and is written as 2.
        {"7  100  0  10.  1.00  0.10  0.00", {}, "FORD          2  100    0       10.      1.00      0.10      0.00"},
    };
    for (const Case& c : cases) {
        FourierWorkspace ws;
        ws.WriteWorkingCopy({Rec("TITL", "t"), Rec("FORD", c.ford), Rec("PTIT", "Old title"), Rec("CELL", "5")});
        kit::DialogScript& script = ws.kit->ScriptDialog(DIALOG);
        for (const auto& [field, value] : c.typed) script.Set(field, value);
        script.Press(1418);
        EditFourierOptions();
        std::vector<std::string> lines = ReadLines(ws.WorkingCopy());
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(TrimRight(lines[1]), c.written);
        EXPECT_EQ(lines[2].substr(0, 4), "FLIM");   // with FORD, where the old FORD stood
        // The dialog does not edit the map title: the one typed stays where it stood.
        EXPECT_EQ(TrimRight(lines[3]), Rec("PTIT", "Old title"));
    }
}

// A summation limit outside -2.0 to 2.0 never reaches FLIM: Update is
// refused with the box and the dialog stays for the value put right.
TEST(FourierOptions, LimitsOutsideTheirRangeAreRefused) {
    FourierWorkspace ws;
    ws.WriteWorkingCopy({Rec("TITL", "t")});
    ws.kit->ScriptDialog(DIALOG).Set(1417, "100000").Press(1418).Set(1417, "1.5").Press(1418);
    EditFourierOptions();
    const std::vector<std::string> boxes = ws.Boxes();   // the pending-changes question, then the refusal
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Error: Maximum z must be a number from -2.0 to 2.0"), 1);
    EXPECT_EQ(RecordsOf(ws.WorkingCopy(), "FLIM"),
              std::vector<std::string>{"FLIM           -0.04      1.04     -0.04      1.04     -0.04      1.50"});
}

TEST(FourierOptions, ShortFordCancelAndBatchProjects) {
    FourierWorkspace ws;
    ws.WriteWorkingCopy({Rec("FORD", "3  200  100")});
    const std::string before = ReadText(ws.WorkingCopy());
    ws.kit->ScriptDialog(DIALOG).Expose().Press(2);
    plotState().plotType = 2;
    const int clears = ws.kit->Drawing().clearCount;
    EditFourierOptions();
    EXPECT_EQ(ws.kit->Drawing().clearCount, clears + 1);   // the expose redrew the plot
    const kit::RecordedDialog* d = ws.kit->LastDialog(DIALOG);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->shown.at(1402), "1");
    EXPECT_EQ(d->shown.at(1407), "100");
    EXPECT_EQ(d->shown.at(1411), "0.");
    EXPECT_EQ(d->shown.at(1409), "0.000");
    EXPECT_EQ(d->shown.at(1410), "0.000");
    EXPECT_EQ(ReadText(ws.WorkingCopy()), before);
    EXPECT_EQ(uiRequest().dialogExitCode, 0);

    projectFiles().projectKind = 1;
    const size_t dialogs = ws.kit->dialogs.size();
    EditFourierOptions();
    EXPECT_EQ(ws.kit->dialogs.size(), dialogs);
}

}  // namespace
}  // namespace korvane::test
