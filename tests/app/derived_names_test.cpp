// The names the program derives for a project's files (what its commands
// write: the CIF file, raw-data report, table, distance listing, Fourier map
// and peak files, graphics and backup) are no name a project's records may
// give its working copy, listing, summary or Fourier file. Every derived
// name, as each of the four, in a received project (with a file of that
// output's kind already standing there) and through the Files editor, then
// every command that writes that name: a box gives the output its default,
// and the row ends with the project, the working copy's refinement and the
// backup intact.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "app/base/command_outputs.hpp"
#include "app/base/project_names.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/menu_commands.hpp"
#include "app/open_project.hpp"
#include "fourier/fourier_atoms.hpp"
#include "kit/dialogs.hpp"
#include "tests/app/project_scene.hpp"
#include "tests/app/refined_example.hpp"
#include "tests/app/workspace.hpp"

namespace korvane::test {
namespace {

constexpr int MENU_FILES = 40029, MENU_UPDATE = 40030, MENU_BACKUP = 40059;
constexpr int DIALOG_FILES = 101;
const std::string PROJECT = "example.rec";

const std::vector<std::string> PEAKS = {
    "XYZ       P 87     1   0.10000   0.20000   0.30000   0.10000   1.00000",
    "XYZ       P 52     1   0.40000   0.10000   0.20000   0.10000   1.00000"};

// A command that writes a derived name, with the answers its dialogs take.
struct Writer {
    CommandOutput output;
    const char* command;
    int menu;
    bool editsWorkingCopy = false;   // it adds an atom to the working copy
    std::function<void(Workspace&)> answers = nullptr;
};

const Writer WRITERS[] = {
    {CommandOutput::Cif, "CIF", 40056},
    {CommandOutput::Cif, "Plot structure", 40045},
    {CommandOutput::RawDataReport, "CIF rawdata report", 40057},
    {CommandOutput::Table, "Tables", 40054},
    {CommandOutput::Table, "Table+", 40055},
    {CommandOutput::Distances, "Distances and angles", 40046},
    {CommandOutput::Distances, "Add peaks and distances", 40050},
    {CommandOutput::FourierMap, "Fourier calculation", 40049},
    {CommandOutput::FourierPeaks, "Fourier calculation", 40049},
    {CommandOutput::FourierPeaks, "Add atoms", 40051, true,
     [](Workspace& w) { w.kit->ScriptDialog(DIALOG_FOURIER_PEAKS).Press(kit::DIALOG_OK); }},
    {CommandOutput::Eps, "Save graphics eps", 40027},
    {CommandOutput::Jpg, "Save graphics jpg", 40004},
    {CommandOutput::Bmp, "Save graphics bmp", 40026},
    {CommandOutput::Backup, "Backup project", MENU_BACKUP},
};

// The four outputs a project's records name, with the Files editor's field
// and "Def." box of each, and the run output whose kind a received file at
// the name holds (the working copy: project text naming itself).
struct Output {
    const char* key;
    const char* extension;
    int field, defaultBox;
};
const Output OUTPUTS[] = {
    {"PWPR", ".par", 1017, 1032}, {"PWUT", ".out", 1016, 1031}, {"PWSM", ".sum", 1018, 1033}, {"PWFO", ".fou", 1019, 1034}};

enum class Route { Received, FilesEditor };

void Choose(int id) {
    int quit = 0;
    DispatchMenuCommand(id, quit);
}

// The example refined and updated, made once, copied into each row's folder.
const RefinedExample& refined() {
    static const RefinedExample made("korvane-refined-", PEAKS);
    return made;
}

// The lines of text whose keys are among keys, without trailing blanks.
std::vector<std::string> LinesOf(const std::string& text, std::initializer_list<std::string_view> keys) {
    std::vector<std::string> lines;
    ForEachTextLine(text, [&](std::string_view line) {
        for (std::string_view key : keys)
            if (line.substr(0, 4) == key) lines.emplace_back(TrimRight(line));
        return true;
    });
    return lines;
}

void PlayRow(const Writer& writer, const Output& out, Route route) {
    const fs::path& refinedDir = refined().dir;   // made before this row's program starts
    Workspace w;
    const fs::path here = w.data / "received";
    fs::copy(refinedDir, here, fs::copy_options::recursive);
    const std::string name = DerivedOutputName(writer.output, "example");
    const std::string kind(KindOfCommandOutput(writer.output));
    std::string before;   // what stood at the name before the command
    if (route == Route::Received) {
        std::vector<std::string> lines = ReadLines(here / PROJECT);
        lines.insert(lines.begin() + 1, Rec(out.key, name));
        WriteLines(here / PROJECT, lines);
        lines[0] = Rec("TITL", "a working copy received with the project");
        // A file of the output's kind stands at the name already, so that
        // only the name itself refuses it: a working copy naming itself, a
        // listing, a summary or a reflection file. (A peak file stays one:
        // Add atoms takes its peaks from it.)
        if (name != "%example.prm") {
            if (std::string(out.key) == "PWPR") {
                WriteLines(here / name, lines);
                before = ReadText(here / name);
            } else {
                before = ReadText(refinedDir / ("%example" + std::string(out.extension)));
                WriteText(here / name, before);
            }
        } else {
            before = ReadText(here / name);
        }
    } else if (fs::exists(here / name)) {
        before = ReadText(here / name);
    }
    w.kit->fileAnswers = {(here / PROJECT).string()};
    OpenProject(0);
    if (route == Route::FilesEditor) {
        w.kit->ScriptDialog(DIALOG_FILES).Change(out.defaultBox, "0").Set(out.field, name).Press(kit::DIALOG_OK);
        Choose(MENU_FILES);
    }
    const std::string fallback = "%example" + std::string(out.extension);
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: " + std::string(out.key) + " names " + name +
                                                  ", the project's " + kind + "; " + fallback + " is used instead"});
    const ProjectNames settled = OpenProjectNames();
    EXPECT_EQ(NameOfKey(settled, out.key), fallback);
    w.kit->boxes.clear();

    const fs::path workingCopy = here / "%example.par", backup = here / "%example.bck";
    const std::string project = ReadText(here / PROJECT), copy = ReadText(workingCopy);
    if (writer.output != CommandOutput::Backup) Choose(MENU_BACKUP);
    if (writer.answers) writer.answers(w);
    Choose(writer.menu);

    EXPECT_EQ(w.Boxes(), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_regular_file(here / name));
    EXPECT_NE(ReadText(here / name), before) << "the command wrote nothing";
    EXPECT_EQ(ReadText(here / PROJECT), project);
    EXPECT_EQ(ReadText(backup), copy);
    const std::string after = ReadText(workingCopy);
    const std::initializer_list<std::string_view> refinement = {"TITL", "SCAL", "CELL", "HWTH", "ZETT", "BKGR"};
    if (writer.editsWorkingCopy) {
        EXPECT_EQ(LinesOf(after, refinement), LinesOf(copy, refinement));
        EXPECT_FALSE(LinesOf(copy, {"RVAL"}).empty());
    } else {
        EXPECT_EQ(after, copy);
    }
    Choose(MENU_UPDATE);
    EXPECT_EQ(w.Log().back(), "Project updated");
    EXPECT_EQ(ReadText(here / PROJECT), after);
}

}  // namespace

TEST(DerivedNames, EveryDerivedNameHasAWriterInTheTable) {
    for (const CommandOutputName& derived : COMMAND_OUTPUTS)
        EXPECT_TRUE(std::any_of(std::begin(WRITERS), std::end(WRITERS),
                                [&](const Writer& w) { return w.output == derived.output; }))
            << derived.extension;
}

TEST(DerivedNames, NoRecordNamesOneAndEveryCommandWritesItsOwnFileOnly) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    for (const Writer& writer : WRITERS)
        for (const Output& out : OUTPUTS)
            for (Route route : {Route::Received, Route::FilesEditor}) {
                SCOPED_TRACE(std::string(writer.command) + " writing " +
                             DerivedOutputName(writer.output, "example") + ", named by " + out.key +
                             (route == Route::Received ? " of a received project" : " in the Files editor"));
                PlayRow(writer, out, route);
            }
}

}  // namespace korvane::test
