// The background kind (JOBT item 4) and the weighting (item 7) through an
// untouched Controls OK on the example: the next run reads them as before.
// Below 0 the background is a Chebyshev basis, 0 a power series, 1 or more
// fixed at its starting coefficients (points without reflections left out);
// a weighting of 3 is read as 0, weights from the data. The dialog has a
// button for neither a fixed background nor a weighting of 3, and once
// wrote -1 or 0 and 2 for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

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

}  // namespace
}  // namespace korvane::test
