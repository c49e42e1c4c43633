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

// The first n lines of text, each with its newline.
std::string FirstLines(const std::string& text, size_t n) {
    size_t end = 0;
    for (size_t i = 0; i < n && end != std::string::npos; ++i) end = text.find('\n', end + (i > 0));
    return text.substr(0, end == std::string::npos ? end : end + 1);
}

// A listing with a line put in after its title and the empty line.
std::string AfterTitle(const std::string& listing, const std::string& line) {
    const size_t head = FirstLines(listing, 2).size();
    return listing.substr(0, head) + line + "\n" + listing.substr(head);
}

TEST(OutputContent, EachOutputKnowsItsOwnFilesOnly) {
    const std::string refinement = Data("run_head_xray_refinement.out");
    struct Case {
        const char* what;
        std::string bytes;
        bool listing, summary, reflections;
    } cases[] = {
        {"listing of a refinement (five peaks)", refinement, true, false, false},
        {"listing of a calculation (axial divergence)", Data("run_head_neutron_calculation.out"), true, false, false},
        {"listing of a spline calculation", Data("run_head_xray_spline.out"), true, false, false},
        {"listing with the user's notes appended", refinement + "\n checked on Monday\nTITL      as noted\n", true,
         false, false},
        {"listing with CRLF line ends", " t\r\n\r\n JOBT record missing\r\n", true, false, false},
        {"listing with warnings first", AfterTitle(refinement, " Warning: Too many excluded regions"), true, false,
         false},
        {"listing of a run failed at JOBT", " UNTITLED\n\n JOBT record missing\n", true, false, false},
        {"listing of a run failed reading JOBT", " quartz\n\n Error reading x\n", true, false, false},
        {"listing of a run of a wrong job", " quartz\n\n Wrong JOBTYP\n", true, false, false},
        {"a note like a listing's title", " Notes\n\n to do: the zero point\n", false, false, false},
        {"a note going on after a failure line", " Notes\n\n Error reading the manual\n then the zero point\n", false,
         false, false},
        {"a note with a blank line after a failure line", " Notes\n\n JOBT record missing\n\n", false, false, false},
        {"a note quoting the banner", " Notes\n\n RIETVELD ANALYSIS PROGRAM QOLT 1\n", false, false, false},
        {"a listing's head cut before its counts", FirstLines(refinement, 24), false, false, false},
        {"a listing's head whole", FirstLines(refinement, 29), true, false, false},
        {"a listing's head without its title box", FirstLines(refinement, 10) + refinement.substr(
             FirstLines(refinement, 21).size()), false, false, false},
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
        if (c.listing || c.summary || c.reflections) {
            EXPECT_TRUE(IsProgramOutputText(c.bytes));
        }
    }
    for (const char* format : {"cif", "dat", "epf", "gdf", "txt", "udf", "uxd", "xrdml", "xy"}) {
        const std::string bytes = Data(std::string("angles_five.") + format);
        EXPECT_FALSE(IsListingText(bytes) || IsPatternSummaryText(bytes) || IsReflectionFileText(bytes)) << format;
        // A CIF of any kind is none of the program's projects; the other
        // pattern formats are no output of the program.
        EXPECT_EQ(IsProgramOutputText(bytes), std::string(format) == "cif") << format;
    }
}

// The other outputs by what their writers put first, laid out by hand after
// the writers' layouts (the files the commands write are tested by the
// shell's tests); a project and notes that resemble them are none.
TEST(OutputContent, TheProgramsOtherOutputs) {
    const std::string cell = "    0   4.35950   4.35950   4.35950   0.00000   0.00000   0.00000\n";
    const std::string grid = "   -0.0400    1.0400   -0.0400    1.0400   -0.0400    1.0400    0.0400    0.0400"
                             "    0.0400   28   28   28\n";
    const std::string peak = "XYZ       P999     1   -0.0005   -0.0001   -0.0000    0.1000    1.0000\n";
    struct Case {
        const char* what;
        std::string bytes;
        bool output;
    } cases[] = {
        {"CIF export", "data_global\n\n_publ_section_title    'quartz'\n", true},
        {"raw-data report", "data_example\n\n_pd_block_diffractogram_id     example\n", true},
        {"CIF after comments and a byte order mark", "\xEF\xBB\xBF# from a database\n#\n\nDATA_x\n", true},
        {"CIF of a global block", "global_\n", true},
        {"table", std::string("quartz") + std::string(54, ' ') + "2026-12-13   Page  1\n\n\n Rp = 1.0\n", true},
        {"distance listing", std::string(52, ' ') + "DISTAN    2026-12-13\n   quartz\n", true},
        {"Fourier map titled TITL", cell + "TITL\n   0.00000 133.19670\n" + grid + " 828 882\n", true},
        {"Fourier peaks", peak + "XYZ       N-12     1    0.4990    0.5007    0.5008    0.1000    1.0000\n", true},
        {"PostScript", "%!PS-Adobe-3.0 EPSF-3.0\n%%Title: example\nend\n", true},
        {"JPEG", "\xFF\xD8\xFF\xE0", true},
        {"BMP", std::string("BM6\x18\0\0\0\0\0\0", 10) + "6", true},
        {"PNG", "\x89PNG\r\n\x1A\n", true},
        {"project", test::ReadText(SOURCE / "examples/example.rec"), false},
        {"project of peaks with its title", "TITL      peaks\n" + peak, false},
        {"a note on data", "TITL      data_1 is the first\n", false},
        // A first line that begins a data block makes a CIF only where a
        // data name or loop_ stands outside the text fields, or no title or
        // job record does.
        {"project headed data_", "data_2024 from the beamline, sample 17\nTITL      x\nJOBT          0\n", false},
        {"project headed global_ after a comment", "# copied\n  Global_ run\nJobt,0,1,1\n", false},
        {"project headed data_ quoting a data name in a text field",
         "data_x\nTITL      x\n;\n_cell_length_a 4.9\n;\n", false},
        {"project headed data_ with a note beginning loop_", "data_x\nTITL      x\nloop_s were counted\n", false},
        {"CIF quoting TITL and JOBT in its text fields", "data_q\n;\nTITL q\n;\n;\nJOBT 0 1\n;\n", true},
        {"CIF with a data name after a TITL line", "data_q\nTITL      q\n  _cell_length_a 4.9\n", true},
        {"CIF with a loop in upper case", "data_q\nTITL      q\nLOOP_\n", true},
        {"CIF with a TITL line in an unclosed text field", "data_q\n;\nTITL      q\n", true},
        {"a note beginning BM", "BM 12 was weighed\nTITL      x\n", false},
        {"a table's page line cut short", std::string("quartz") + std::string(54, ' ') + "2026-12-13   Page\n", false},
        {"a map without its grid line", cell + "TITL\n   0.00000 133.19670\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsProgramOutputText(c.bytes), c.output) << c.what;
}
