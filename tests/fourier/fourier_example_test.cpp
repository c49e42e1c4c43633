// The Fourier calculation on the example project as a user meets it: the
// observed Patterson of its two phases says what it holds; a map asked for
// after the phases were swapped without a new run is refused, and after the
// run the zinc atom stands where the map puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/base/fixed_format.hpp"
#include "app/open_project.hpp"
#include "app/project_run.hpp"
#include "fourier/fourier_calculation.hpp"
#include "tests/app/example_project.hpp"
#include "tests/app/workspace.hpp"

namespace korvane::test {
namespace {

std::string Ford(int type) {
    return fixed::formatLine("('FORD      ',3I5,F10.0,3F10.2)", type, 300, 0, 0.0f, 2.0f, 0.0f, -2.0f);
}

// The example with FORD, and with its two phase blocks (first PHTI up to
// the second, second PHTI up to END) in the other order when swapped.
std::vector<std::string> Example(int fourierType, bool swapped) {
    std::vector<std::string> lines = ExampleLines();
    lines.insert(lines.begin() + 1, Ford(fourierType));
    if (!swapped) return lines;
    auto phase = [&](size_t from) {
        return static_cast<size_t>(std::find_if(lines.begin() + from, lines.end(),
                                                [](const std::string& l) { return l.rfind("PHTI", 0) == 0; }) -
                                   lines.begin());
    };
    const size_t first = phase(0), second = phase(first + 1);
    const size_t end = static_cast<size_t>(
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("END", 0) == 0; }) -
        lines.begin());
    std::rotate(lines.begin() + first, lines.begin() + second, lines.begin() + end);
    return lines;
}

std::vector<std::array<float, 3>> Peaks(const fs::path& file) {
    std::vector<std::array<float, 3>> peaks;
    for (const std::string& line : ReadLines(file)) {
        std::array<float, 3> p{};
        if (fixed::readColumns(line.substr(20), "(3F10.4)", p) == fixed::READ_OK) peaks.push_back(p);
    }
    return peaks;
}

bool Logged(const Workspace& w, const std::string& line) {
    return std::find(w.Log().begin(), w.Log().end(), line) != w.Log().end();
}

TEST(FourierExample, MapsFollowTheRunThatWroteTheReflections) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    Workspace w;
    fs::create_directories(w.data / "data");
    fs::copy_file(EXAMPLES / EXAMPLE_PATTERN, w.data / EXAMPLE_PATTERN);
    WriteLines(w.data / "example.rec", Example(2, false));
    w.kit->fileAnswers.push_back((w.data / "example.rec").string());
    OpenProject(0);
    RunProject();
    ASSERT_FALSE(Logged(w, "Refinement interupted"));
    const fs::path plot = w.data / "%example.plo", peaks = w.data / "%example.prm";

    // The observed Patterson reads the reflections of both phases.
    StartFourierCalculation();
    EXPECT_TRUE(Logged(w, "The map holds the reflections of all 2 phases, indexed in phase 1's cell"));
    EXPECT_NE(w.Log().back(), "Fourier calculation interupted");
    EXPECT_TRUE(w.kit->boxes.empty());
    fs::remove(plot);
    fs::remove(peaks);

    // Zn first and SiC second in the working copy; the reflection file is
    // still the run's, SiC's lines first.
    WriteLines(w.data / "%example.par", Example(4, true));
    StartFourierCalculation();
    EXPECT_EQ(w.Boxes(), (std::vector<std::string>{
                             "Error: The reflection file %example.fou was written for other phases: run the project first"}));
    EXPECT_EQ(w.Log().back(), "Fourier calculation interupted");
    EXPECT_FALSE(fs::exists(plot));
    EXPECT_FALSE(fs::exists(peaks));

    // After the run the map of Zn has a peak on the atom (and none of the
    // Patterson's line is written: only one phase is read).
    w.kit->boxes.clear();
    UpdateAndRun();
    ASSERT_FALSE(Logged(w, "Refinement interupted"));
    const size_t before = w.Log().size();
    StartFourierCalculation();
    EXPECT_NE(w.Log().back(), "Fourier calculation interupted");
    EXPECT_TRUE(w.kit->boxes.empty());
    EXPECT_EQ(std::count_if(w.Log().begin() + before, w.Log().end(),
                            [](const std::string& l) { return l.rfind("The map holds", 0) == 0; }),
              0);
    const std::vector<std::array<float, 3>> found = Peaks(peaks);
    const bool onZn = std::any_of(found.begin(), found.end(), [](const std::array<float, 3>& p) {
        return std::fabs(p[0] - 1.0f / 3) < 0.01f && std::fabs(p[1] - 2.0f / 3) < 0.01f && std::fabs(p[2] - 0.25f) < 0.01f;
    });
    EXPECT_TRUE(onZn) << found.size() << " peaks";
}

}  // namespace
}  // namespace korvane::test
