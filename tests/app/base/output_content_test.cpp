// Which files hold a listing, a pattern summary or a Fourier reflection file:
// the listings of real runs, lines laid out by hand after the column layouts
// of the summary and the reflection file, and files of other kinds (each
// pattern format's sample, a project, a CIF, a note) that must hold none.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/base/output_content.hpp"
#include "test_support.hpp"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

const fs::path SOURCE = KORVANE_SOURCE_DIR;

std::string Data(const std::string& name) { return test::ReadText(SOURCE / "tests/engine/data" / name); }

// F7.3, three F12.1 and one I2: one phase, no weights file (45 columns).
const std::string ONE_PHASE = " 20.000       120.0       117.5        10.0 1\n";
// Two phases with the variance: F7.3, six F12.1, two I2 (83 columns).
const std::string TWO_PHASES =
    " 20.020       120.0       117.5        10.0        60.2        47.3       130.5 1 0\n";
// 4I4, 2F12.1, F12.5, F12.1, 2F12.5, F12.4: a reflection and the end line.
const std::string REFLECTION =
    "   1   1   0   1      1234.5        17.2     0.12345       -55.5     0.50000    -0.25000     26.6000\n";
const std::string REFLECTION_END =
    " 999   1   0   1      1234.5        17.2     0.12345       -55.5     0.50000    -0.25000     26.6000\n";

}  // namespace

TEST(OutputContent, EachOutputKnowsItsOwnFilesOnly) {
    struct Case {
        const char* what;
        std::string bytes;
        bool listing, summary, reflections;
    } cases[] = {
        {"listing of a refinement", Data("run_head_xray_refinement.out"), true, false, false},
        {"listing of a calculation", Data("run_head_neutron_calculation.out"), true, false, false},
        {"listing of a run failed at JOBT", " UNTITLED\n\n JOBT record missing\n", true, false, false},
        {"listing with warnings first", " t\n\n Warning: Too many phases\n RIETVELD ANALYSIS PROGRAM QOLT 1\n", true,
         false, false},
        {"a note like a listing's title", " Notes\n\n to do: the zero point\n", false, false, false},
        {"summary, one phase", ONE_PHASE + ONE_PHASE, false, true, false},
        {"summary, two phases and variance", TWO_PHASES + TWO_PHASES, false, true, false},
        {"summary lines of two widths", ONE_PHASE + TWO_PHASES, false, false, false},
        {"summary with asterisks", " 20.000************       117.5        10.0 1\n", false, true, false},
        {"summary without its mark", ONE_PHASE.substr(0, 43) + "\n", false, false, false},
        {"reflection file", REFLECTION + REFLECTION_END, false, false, true},
        {"reflection file, one decimal short", REFLECTION.substr(0, 99) + " \n", false, false, false},
        {"empty", "", false, false, false},
        {"project", test::ReadText(SOURCE / "examples/example.rec"), false, false, false},
        {"CIF", test::ReadText(SOURCE / "tests/fuzz/corpus/cif_import/quartz.cif"), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsListingText(c.bytes), c.listing);
        EXPECT_EQ(IsPatternSummaryText(c.bytes), c.summary);
        EXPECT_EQ(IsReflectionFileText(c.bytes), c.reflections);
    }
    for (const char* format : {"cif", "dat", "epf", "gdf", "txt", "udf", "uxd", "xrdml", "xy"}) {
        const std::string bytes = Data(std::string("angles_five.") + format);
        EXPECT_FALSE(IsListingText(bytes) || IsPatternSummaryText(bytes) || IsReflectionFileText(bytes)) << format;
    }
}
