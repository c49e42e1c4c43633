// Every writer of the working copy on a working copy of 1100 lines, the most
// the record store holds: a rewrite that adds lines is refused with one box,
// and neither the working copy nor the project file changes (no Update, no
// run). A run whose result would pass 1100 lines leaves the working copy as
// it is and keeps its temporary file.
#include <gtest/gtest.h>

#include <functional>

#include "app/base/record_store.hpp"
#include "editors/crystallinity.hpp"
#include "editors/project_editors.hpp"
#include "engine/input/run_driver.hpp"
#include "fourier/fourier_atoms.hpp"
#include "fourier/fourier_commands.hpp"
#include "output/distances.hpp"
#include "output/tables.hpp"
#include "phases/phase_commands.hpp"
#include "project_scene.hpp"

namespace korvane::test {
namespace {
namespace fs = std::filesystem;

// The example's records and then filler records up to the store's capacity.
std::vector<std::string> fullProject() {
    std::vector<std::string> lines = ExampleLines();
    if (!lines.empty() && lines.back().rfind("END", 0) == 0) lines.pop_back();
    while (lines.size() < size_t(MAX_RECORD_LINES)) lines.push_back(Rec("NOTE", "filler " + std::to_string(lines.size())));
    return lines;
}

void writePeaks(const ProjectScene& scene) {
    WriteLines(scene.dir / "%p.prm", {"XYZ       P 87     1   0.10000   0.20000   0.30000   0.10000   1.00000"});
}

struct Writer {
    const char* name;
    std::function<void(ProjectScene&)> run;
    // The box of a writer that counts the lines before it writes; else the store's.
    const char* box = "Error updating: %p.par: more than 1100 lines";
};

const Writer WRITERS[] = {
    {"phase editor, atom added, Calculate",
     [](ProjectScene& s) {
         s.kit->ScriptDialog(113).Press(1307).Press(1037);
         s.kit->ScriptDialog(117).Press(1);
         uiRequest().editPhaseNumber = 1;
         EditPhase();
     }},
    {"controls, Calculate", [](ProjectScene& s) { s.kit->ScriptDialog(104).Press(1037); EditControls(); }},
    {"globals, Calculate", [](ProjectScene& s) { s.kit->ScriptDialog(112).Press(1037); EditGlobals(); }},
    {"files, Calculate", [](ProjectScene& s) { s.kit->ScriptDialog(101).Press(1037); EditFiles(); }},
    {"crystallinity", [](ProjectScene& s) { s.kit->ScriptDialog(DIALOG_CRYSTALLINITY).Press(1); EditCrystallinity(); }},
    {"distance options",
     [](ProjectScene& s) { s.kit->ScriptDialog(DIALOG_DISTANCE_OPTIONS).Press(1); EditDistanceOptions(); }},
    {"table options", [](ProjectScene& s) { s.kit->ScriptDialog(DIALOG_TABLE_OPTIONS).Press(1); EditTableOptions(); }},
    {"Fourier options", [](ProjectScene& s) { s.kit->ScriptDialog(129).Press(1418); EditFourierOptions(); }},
    {"Add phase",
     [](ProjectScene& s) {
         uiRequest().addPhaseSource = 1;
         s.kit->ScriptDialog(DIALOG_ADD_PHASE).Press(1);
         AddPhase();
     },
     // 1072 lines kept (12 of the example, 1060 of filler), JOBT, 16 records for each of three
     // phases and 4 for each of four atoms.
     "Add phase: Too many atoms for the project: with the 1 atom of the new phase it would hold 1137 lines, more "
     "than the 1100 a project holds; about 0 atoms fit in the new phase"},
    {"Add atoms",
     [](ProjectScene& s) {
         writePeaks(s);
         s.kit->ScriptDialog(DIALOG_FOURIER_PEAKS).Press(1);
         AddFourierAtoms();
     }},
};

// Add peaks and distances writes no working copy: on a full one it lists the
// peak after the project's atoms and leaves both files as they were.
TEST(RecordCapacity, PeaksAreListedBesideAFullWorkingCopy) {
    ProjectScene scene(fullProject());
    const std::string workingCopy = ReadText(scene.WorkingCopy());
    writePeaks(scene);
    AddFourierPeaks();
    EXPECT_TRUE(scene.kit->boxes.empty());
    EXPECT_EQ(ReadText(scene.WorkingCopy()), workingCopy);
    EXPECT_NE(ReadText(scene.dir / "%p.dis").find("P 87"), std::string::npos);
    EXPECT_EQ(scene.Log().back(), "    1 Fourier peaks listed as atoms in %p.dis, not added to the project");
}

TEST(RecordCapacity, EveryWriterRefusesToPassTheStore) {
    for (const Writer& writer : WRITERS) {
        SCOPED_TRACE(writer.name);
        ProjectScene scene(fullProject());
        const std::string workingCopy = ReadText(scene.WorkingCopy());
        const std::string project = ReadText(scene.Project());
        writer.run(scene);
        ASSERT_EQ(scene.kit->boxes.size(), 1u);
        EXPECT_EQ(scene.kit->boxes[0].title + ": " + scene.kit->boxes[0].text, writer.box);
        EXPECT_EQ(ReadText(scene.WorkingCopy()), workingCopy);
        EXPECT_EQ(ReadText(scene.Project()), project);
        EXPECT_TRUE(scene.kit->dialogErrors.empty()) << scene.kit->dialogErrors.front();
    }
}

// The run's result adds the e.s.d. and result records to a full project.
TEST(RecordCapacity, RunResultOverTheStoreIsNotCopied) {
    ProjectScene scene(fullProject());
    if (!fs::exists(scene.dir / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    const std::string workingCopy = ReadText(scene.WorkingCopy());
    EXPECT_EQ(engine::RunEngine(0, scene.Project().string()), 0);
    EXPECT_EQ(ReadText(scene.WorkingCopy()), workingCopy);
    // The result is kept under a name of its own that no later write takes
    // for a leftover temporary file, and the log and the listing name it.
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(scene.dir)) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.find(".korvane-"), std::string::npos) << name;
        if (name.starts_with("p.rec.long-")) kept.push_back(e.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_GT(ReadLines(kept[0]).size(), 1100u);
    const std::string line = " Parameter file not updated: " + kept[0].string() + " holds more than 1100 lines";
    EXPECT_EQ(scene.Log().back(), line);
    EXPECT_NE(ReadText(scene.dir / "%p.out").find(line), std::string::npos);
    EXPECT_TRUE(scene.kit->boxes.empty());
}

}  // namespace
}  // namespace korvane::test
