// Values the editors' dialogs have no button for, through an untouched OK
// on the example: the next run reads them as before. Controls: the
// background kind (JOBT item 4; below 0 a Chebyshev basis, 0 a power series,
// 1 or more fixed at its starting coefficients, points without reflections
// left out) and the weighting (item 7; 3 is read as 0, weights from the
// data), once written as -1 or 0 and clamped to 0-2. Files: the epf format
// (FRMT 9), once written as 1 (gdf).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/base/fixed_format.hpp"
#include "editors/project_editors.hpp"
#include "engine/input/run_driver.hpp"
#include "project_scene.hpp"

namespace korvane::test {
namespace {
namespace fs = std::filesystem;

// The example (three cycles) with JOBT items 4 and 7 set.
std::vector<std::string> exampleWith(int background, int weighting) {
    std::vector<std::string> lines;
    for (const std::string& line : ExampleLines()) {
        if (line.rfind("JOBT", 0) == 0)
            lines.push_back(Rec("JOBT", "    0    1    2" + fixed::formatLine("(I5)", background) + "    0    0" +
                                            fixed::formatLine("(I5)", weighting) + "    1"));
        else if (line.rfind("RELX", 0) == 0)
            lines.push_back(Rec("RELX", "    3  0.05 1.0  1.0  1.0  1.0     20.0      0.02     100.0"));
        else
            lines.push_back(line);
    }
    return lines;
}

// The listing of a run of the project file.
std::vector<std::string> runListing(const ProjectScene& scene) {
    engine::RunEngine(0, scene.Project().string());
    return ReadLines(scene.dir / "%p.out");
}

// The lines that tell the background and the weighting: the Chebyshev
// interval, the weighting scheme, the background and its codewords, the
// derivatives refused, and the agreement of the last cycle.
std::vector<std::string> kindLines(const std::vector<std::string>& listing) {
    std::vector<std::string> found, rs;
    for (const std::string& line : listing) {
        for (const char* word : {"CHEBYSHEV", "WEIGHT", "BACKGROUND", "Zero derivative"})
            if (line.find(word) != std::string::npos) found.push_back(line);
        if (line.find("Rwp =") != std::string::npos) rs.push_back(line);
    }
    if (!rs.empty()) found.push_back(rs.back());
    return found;
}

TEST(ControlsKinds, AnUntouchedOkKeepsTheBackgroundAndWeightingTheRunReads) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    struct Kind {
        int background, weighting;
    } kinds[] = {
        {1, 1}, {2, 1}, {-2, 1}, {-1, 3}, {0, 3},   // each once rewritten
        {-1, 1}, {0, 0}, {-1, 0},                   // each kept before too
    };
    struct Script {
        const char* name;
        std::function<void(kit::HeadlessBackend&)> play;
    } scripts[] = {
        {"OK", [](kit::HeadlessBackend& k) { k.ScriptDialog(104).Press(1); }},
        {"regions and atom types OK",
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(104).Press(1096).Press(1092).Press(1);
             k.ScriptDialog(105).Press(1);
             k.ScriptDialog(108).Press(1);
         }},
    };
    for (const Kind& kind : kinds) {
        std::vector<std::string> before;
        {
            ProjectScene scene(exampleWith(kind.background, kind.weighting));
            before = runListing(scene);
        }
        const std::vector<std::string> kindsBefore = kindLines(before);
        ASSERT_GE(kindsBefore.size(), 2u);
        for (const Script& script : scripts) {
            SCOPED_TRACE("background " + std::to_string(kind.background) + ", weighting " +
                         std::to_string(kind.weighting) + ", " + script.name);
            ProjectScene scene(exampleWith(kind.background, kind.weighting));
            script.play(*scene.kit);
            EditControls();
            EXPECT_TRUE(scene.kit->boxes.empty()) << scene.kit->boxes.front().text;
            scene.Update();
            const std::vector<std::string> after = runListing(scene);
            EXPECT_EQ(kindLines(after), kindsBefore);
        }
    }
}

// The example's pattern written as an epf file: two-theta, count and its
// standard deviation on each line.
void writeEpf(const fs::path& gdf, const fs::path& epf) {
    std::vector<std::string> lines = ReadLines(gdf);
    size_t k = 0;
    while (k < lines.size() && lines[k] != "<endc>") ++k;
    const double start = std::stod(lines.at(k + 1)), step = std::stod(lines.at(k + 3));
    std::ofstream out(epf);
    int point = 0;
    for (k += 4; k < lines.size(); ++k) {
        std::istringstream in(lines[k]);
        double count = 0;
        if (!(in >> count)) continue;
        out << start + step * point++ << " " << count << " " << std::sqrt(std::max(count, 1.0)) << "\n";
    }
}

// An epf project: the Files editor closed with OK (alone, or after Browse
// chose nothing) keeps FRMT 9, and the next run reads the same pattern to
// the same agreement; it once wrote FRMT 1 and the run failed reading the
// epf file as gdf.
TEST(FilesKinds, AnEpfProjectRunsAlikeAfterAnUntouchedOk) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    std::vector<std::string> lines;
    for (const std::string& line : exampleWith(-1, 1)) {
        if (line.rfind("PWDT", 0) == 0) {
            lines.push_back(Rec("PWDT", "data/SiC_Zn.epf"));
            lines.push_back(Rec("FRMT", "    9"));
        } else {
            lines.push_back(line);
        }
    }
    auto patternLines = [](const std::vector<std::string>& listing) {
        std::vector<std::string> found;
        for (const std::string& line : listing)
            if (line.find("PATTERN FROM") != std::string::npos || line.find("Rwp =") != std::string::npos ||
                line.find("rror") != std::string::npos)
                found.push_back(line);
        return found;
    };
    std::vector<std::string> before;
    {
        ProjectScene scene(lines);
        writeEpf(scene.dir / EXAMPLE_PATTERN, scene.dir / "data/SiC_Zn.epf");
        before = patternLines(runListing(scene));
    }
    ASSERT_GE(before.size(), 2u);
    EXPECT_EQ(before.front(), " PATTERN FROM 20.0000 TO 100.0000 0.02000 DEGREES");
    for (bool browse : {false, true}) {
        SCOPED_TRACE(browse ? "Browse, nothing chosen, OK" : "OK");
        ProjectScene scene(lines);
        writeEpf(scene.dir / EXAMPLE_PATTERN, scene.dir / "data/SiC_Zn.epf");
        auto& files = scene.kit->ScriptDialog(101);
        if (browse) {
            scene.kit->fileAnswers = {""};
            files.Press(1038);
        }
        files.Press(1);
        EditFiles();
        EXPECT_TRUE(scene.kit->boxes.empty()) << scene.kit->boxes.front().text;
        scene.Update();
        EXPECT_EQ(patternLines(runListing(scene)), before);
    }
}

}  // namespace
}  // namespace korvane::test
