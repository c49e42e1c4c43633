// The shipped example exported as a user does it, through the menu: CIF and
// CIF raw-data report before any refinement, then Run and both again. Every
// file written is read back by gemmi and PyCifRW through
// tests/reference/check_cif_export.py.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/base/shell_state.hpp"
#include "app/menu_commands.hpp"
#include "app/open_project.hpp"
#include "app/project_run.hpp"
#include "tests/app/workspace.hpp"
#include "tests/reference_script.hpp"

using namespace korvane;
using namespace korvane::test;

namespace {

constexpr int MENU_CIF = 40056;
constexpr int MENU_CIF_RAW_DATA = 40057;

// SiC (F -4 3 m, 4 + 4 atoms in the cell) and Zn (P 63/m m c, 2 atoms).
const std::vector<std::string> MULTIPLICITIES = {"Si=4", "C=4", "Zn=2"};

void Choose(int menuItem) {
    int quit = 0;
    DispatchMenuCommand(menuItem, quit);
}

// The CIF of the open example, read back against its working copy's records.
void ExpectReadersAccept(const Workspace& w) {
    std::vector<std::string> arguments = {(w.data / "%example.cif").string(),
                                          (w.data / "%example.par").string()};
    arguments.insert(arguments.end(), MULTIPLICITIES.begin(), MULTIPLICITIES.end());
    const ScriptRun run = RunReferenceScript("check_cif_export.py", arguments);
    EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace

TEST(CifOfTheExample, NeverRefinedThenRefined) {
    Workspace w;
    const fs::path examples = fs::path(KORVANE_SOURCE_DIR) / "examples";
    fs::copy_file(examples / "example.rec", w.data / "example.rec");
    w.kit->fileAnswers = {(w.data / "example.rec").string()};
    OpenProject(0);

    // Never refined: a CIF from the records alone, and no raw-data report.
    Choose(MENU_CIF);
    EXPECT_EQ(std::vector<std::string>(w.Log().end() - 2, w.Log().end()),
              (std::vector<std::string>{"Starting CIF", "CIF file written: %example.cif"}));
    ExpectReadersAccept(w);
    const std::vector<std::string> unrefined = ReadLines(w.data / "%example.cif");
    EXPECT_NE(std::find(unrefined.begin(), unrefined.end(), "_pd_meas_number_of_points         ?"),
              unrefined.end());   // no run gave a pattern yet
    w.kit->boxes.clear();
    Choose(MENU_CIF_RAW_DATA);
    const std::string missing = "Pattern summary missing (no refinement yet): %example.sum";
    EXPECT_EQ(w.Log().back(), missing);
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: " + missing});
    EXPECT_FALSE(fs::exists(w.data / "%example.sum"));
    EXPECT_FALSE(fs::exists(w.data / "%example.rcf"));

    if (!fs::exists(examples / "data/SiC_Zn.gdf")) GTEST_SKIP() << "run scripts/fetch-example-data";
    fs::create_directories(w.data / "data");
    fs::copy_file(examples / "data/SiC_Zn.gdf", w.data / "data/SiC_Zn.gdf");
    RunProject();
    ASSERT_NE(w.Log().back(), "Refinement interupted");

    Choose(MENU_CIF);
    ExpectReadersAccept(w);
    // The pattern's 4001 points (20 to 100 degrees in steps of 0.02, as the
    // data file's header says).
    const std::vector<std::string> refined = ReadLines(w.data / "%example.cif");
    EXPECT_NE(std::find(refined.begin(), refined.end(), "_pd_meas_number_of_points          4001"), refined.end());
    Choose(MENU_CIF_RAW_DATA);
    EXPECT_EQ(w.Log().back(), "CIF raw-data report written: %example.rcf");
    const ScriptRun run = RunReferenceScript(
        "check_cif_export.py", {"--raw", (w.data / "%example.rcf").string(), (w.data / "%example.sum").string()});
    EXPECT_EQ(run.status, 0) << run.output;
}
