// The Plot options command: what dialog 111 shows and enables, what OK
// writes back (curves, enabled phases, colours) and what Cancel leaves.
#include <algorithm>

#include "plot/plot_commands.hpp"
#include "plot/redraw.hpp"
#include "plot_fixture.hpp"

namespace korvane::test {
namespace {

int redraws = 0;
void countRedraw() { ++redraws; }

class PlotOptions : public PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        projectFiles().projectPath = "demo.rec";
        projectFiles().workingCopyFile = "%demo.par";
        plotState().plotType = 3;   // a redraw reaches the counting drawer
        InstallFourierMapDrawer(countRedraw);
        redraws = 0;
    }
    void TearDown() override {
        InstallFourierMapDrawer(nullptr);
        PlotTest::TearDown();
    }
    static void writePhases(int phases) {
        std::vector<std::string> lines = {Rec("TITL", "options")};
        if (phases > 0) lines.push_back(Rec("JOBT", "    0    1" + fixed5(phases)));
        lines.push_back("END");
        WriteLines("%demo.par", lines);
    }
    static std::string fixed5(int v) {
        std::string s = std::to_string(v);
        return std::string(5 - s.size(), ' ') + s;
    }
    const kit::RecordedDialog& dialog() const { return *kit->LastDialog(111); }
};

TEST_F(PlotOptions, PhaseRowsAreEnabledForSeveralPhasesOnly) {
    struct Case { int phases; int enabledRows; } cases[] = {{0, 0}, {1, 0}, {3, 3}, {12, 10}};
    for (const Case& c : cases) {
        writePhases(c.phases);
        kit->ScriptDialog(111).Press(2);
        EditPlotOptions();
        const kit::RecordedDialog& d = dialog();
        for (int p = 1; p <= 10; ++p) {
            const bool off = p > c.enabledRows;
            EXPECT_EQ(d.disabled.count(1145 + p), size_t(off)) << c.phases << " row " << p;
            EXPECT_EQ(d.disabled.count(1390 + p), size_t(off)) << c.phases << " row " << p;
        }
        for (int field : {1141, 1142, 1143, 1144, 1145, 1386, 1390}) EXPECT_EQ(d.disabled.count(field), 0u);
    }
}

TEST_F(PlotOptions, CurveBoxesShowAndWriteTheOptionBits) {
    writePhases(1);
    struct Case { int options; std::vector<int> ticked; int afterOk; } cases[] = {
        {31, {1141, 1142, 1143, 1144, 1145}, 31},
        {29, {1141, 1142, 1143, 1144}, 29},      // as after opening a project of several phases
        {40, {1143, 1144}, 24},                   // bits 8 and 32: the last box tests for 16 or more
        {0, {}, 0},
    };
    for (const Case& c : cases) {
        plotState().curveOptions = c.options;
        plotState().reloadPlotData = 0;
        kit->ScriptDialog(111).Press(1);
        redraws = 0;
        EditPlotOptions();
        std::vector<int> ticked;
        for (const auto& [field, value] : dialog().shown)
            if (value == "1") ticked.push_back(field);
        EXPECT_EQ(ticked, c.ticked) << c.options;
        EXPECT_EQ(plotState().curveOptions, c.afterOk) << c.options;
        EXPECT_EQ(uiRequest().dialogExitCode, 1);
        EXPECT_EQ(plotState().reloadPlotData, 1);   // OK without a change still reloads and redraws
        EXPECT_EQ(redraws, 1);
    }
    // Unticking the sum and ticking the difference curve.
    plotState().curveOptions = 11;
    kit->ScriptDialog(111).Set(1145, "0").Set(1142, "1").Press(1);
    EditPlotOptions();
    EXPECT_EQ(plotState().curveOptions, 13);
}

TEST_F(PlotOptions, OkWritesTheEnabledPhaseFlagsOnly) {
    writePhases(3);
    plotState().phaseCurveFlags = {1, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    kit->ScriptDialog(111).Set(1147, "0").Set(1148, "1").Press(1);
    EditPlotOptions();
    EXPECT_EQ(dialog().shown.at(1146), "1");
    EXPECT_EQ(dialog().shown.at(1148), "0");
    EXPECT_EQ(plotState().phaseCurveFlags, (std::array<int, 10>{1, 0, 1, 1, 0, 1, 0, 1, 0, 1}));

    writePhases(1);   // one phase: no row enabled, the flags stay
    kit->ScriptDialog(111).Press(1);
    EditPlotOptions();
    EXPECT_EQ(plotState().phaseCurveFlags, (std::array<int, 10>{1, 0, 1, 1, 0, 1, 0, 1, 0, 1}));
}

TEST_F(PlotOptions, ColoursChangeOnOkOnly) {
    writePhases(2);
    const std::array<int, 16> before = plotState().plotColours;
    // Raw data gets one colour; phase 1 two in a row (the last counts); the
    // background's colour dialog is cancelled.
    kit->colourAnswers = {0x123456, 0x000001, 0x000002, -1};
    kit->ScriptDialog(111).Press(1386).Press(1391).Press(1391).Press(1388).Press(1);
    EditPlotOptions();
    std::array<int, 16> expected = before;
    expected[15] = 0x123456;
    expected[5] = 0x000002;
    EXPECT_EQ(plotState().plotColours, expected);

    // Cancel after choosing: nothing changes, no redraw, no reload.
    plotState().reloadPlotData = 0;
    plotState().curveOptions = 31;
    redraws = 0;
    kit->colourAnswers = {0x654321};
    kit->ScriptDialog(111).Press(1390).Set(1141, "0").Press(2);
    EditPlotOptions();
    EXPECT_EQ(plotState().plotColours, expected);
    EXPECT_EQ(plotState().curveOptions, 31);
    EXPECT_EQ(uiRequest().dialogExitCode, 0);
    EXPECT_EQ(plotState().reloadPlotData, 0);
    EXPECT_EQ(redraws, 0);
}

TEST_F(PlotOptions, WithoutAWorkingCopyNoDialog) {
    kit->ScriptDialog(111).Press(1);
    EditPlotOptions();
    EXPECT_EQ(kit->LastDialog(111), nullptr);
    EXPECT_EQ(Log(), std::vector<std::string>{" Error opening project file"});   // the log drops trailing blanks
    ASSERT_EQ(kit->boxes.size(), 1u);   // the loader's own box
    EXPECT_EQ(kit->boxes[0].title, "Error opening");
}

}  // namespace
}  // namespace korvane::test
