#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/base/job_controls.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/ui_request.hpp"
#include "app/new_project.hpp"
#include "app/open_project.hpp"
#include "editors/project_editors.hpp"
#include "editors/project_model.hpp"
#include "output/cif_export.hpp"
#include "tests/app/workspace.hpp"
#include "tests/phases/exported_atoms.hpp"

using namespace korvane;
using namespace korvane::test;

namespace {

constexpr std::array<int, 5> PROJECT_MENUS = {40014, 40040, 40007, 40048, 40053};

bool menusEnabled(const Workspace& w, bool on) {
    return std::all_of(PROJECT_MENUS.begin(), PROJECT_MENUS.end(),
                       [&](int id) { return w.Enabled(id) == on; });
}

std::vector<std::string> trimmedLines(const fs::path& file) {
    std::vector<std::string> lines = ReadLines(file);
    for (std::string& l : lines) l.erase(l.find_last_not_of(' ') + 1);
    return lines;
}

void newProject(int mode) {
    projectFiles().newProjectMode = mode;
    NewProject();
}

// The default phase's records, columns worked by hand from their layouts:
// XYZ is the key in 10 columns, the label in 4, 3 blanks, the element in 3, 5F10.5.
const std::vector<std::string> DEFAULT_PHASE = {
    "PHTI      Phase no. 1",
    "PHNA          1  0.0  0.0  1.0  0.0  0.0  1.0  0.0  1.0  0.0",
    "SPGR      P 1",
    "CELL        10.00000  10.00000  10.00000  90.00000  90.00000  90.00000",
    "XYZ       H        1   0.00000   0.00000   0.00000   1.00000   1.00000",
};

// A CIF of two atoms, SI1 and O1, with e.s.d.s; with aniso, O1
// gets beta11 0.01(1), beta23 -0.002 from its U values, and so B 0.
std::string cifText(bool aniso) {
    std::string text =
        "_symmetry_space_group_name_H-M 'P 21/c'\n"
        "_cell_length_a 5.100(1)\n_cell_length_b 6.200(2)\n_cell_length_c 7.300(3)\n"
        "_cell_angle_alpha 90\n_cell_angle_beta 101.50(1)\n_cell_angle_gamma 90\n"
        "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
        "_atom_site_fract_z\n_atom_site_B_iso_or_equiv\n"
        "SI1 Si 0.100(1) 0.200(2) 0.300(3) 0.50(2)\n"
        "O1 O 0.400(4) 0.500(5) 0.600(6) 0.90(3)\n";
    if (aniso)
        text += "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_23\n"
                "O1 0.0126531(12653) -0.0044937\n";
    return text;
}

// A CIF of `atoms` carbon atoms C1, C2, ... in P 1 with e.s.d.s, each
// isotropic, or anisotropic with U_ij.
std::string largeCif(int atoms, bool aniso) {
    std::string text =
        "_symmetry_space_group_name_H-M 'P 1'\n_cell_length_a 30.0(1)\n_cell_length_b 30.0(1)\n"
        "_cell_length_c 30.0(1)\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
        "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n";
    for (int i = 0; i < atoms; ++i)
        text += "C" + std::to_string(i + 1) + " C " + std::to_string((i % 10) / 10.0) + "(1) " +
                std::to_string((i / 10 % 10) / 10.0) + "(1) " + std::to_string((i / 100) / 10.0) + "(1) 0.010(1)\n";
    if (aniso) {
        text += "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n";
        for (int i = 0; i < atoms; ++i) text += "C" + std::to_string(i + 1) + " 0.011(1) 0.012(1) 0.013(1)\n";
    }
    return text;
}

// Every editor of the walk left with OK: Files, Controls, Globals, Phase 1.
void scriptWalkWithOk(Workspace& w) {
    for (int dialog : {101, 104, 112, 113}) w.kit->ScriptDialog(dialog).Press(1);
}

size_t countKey(const std::vector<std::string>& lines, std::string_view key) {
    return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(key, 0) == 0; }));
}

// Dialog 128 filled through both Browse buttons and closed with OK.
void scriptCifDialog(Workspace& w, const fs::path& cif, const fs::path& project, int close = 1) {
    w.kit->ScriptDialog(DIALOG_NEW_FROM_CIF).Press(BUTTON_BROWSE_CIF).Press(BUTTON_BROWSE_NEW_PROJECT).Press(close);
    w.kit->fileAnswers = {cif.string(), project.string()};
}

}  // namespace

// From defaults named test: test.rec with the title line is opened, the
// default phase goes into the working copy and the Update puts it into the
// project file.
TEST(NewProject, FromDefaults) {
    Workspace w;
    w.kit->fileAnswers = {(w.data / "test").string()};
    newProject(1);

    const kit::SelectionRequest& r = w.kit->fileRequests.at(0);
    EXPECT_EQ(r.kind, kit::FileDialogKind::Save);
    EXPECT_EQ(r.title, "Create new project file");
    EXPECT_EQ(r.filter, "Project file|*.rec|");
    EXPECT_EQ(r.initialName, "*.rec");

    fs::path project = w.data / "test.rec";
    std::vector<std::string> expected = {"TITL      UNTITLED"};
    expected.insert(expected.end(), DEFAULT_PHASE.begin(), DEFAULT_PHASE.end());
    EXPECT_EQ(trimmedLines(w.data / "%test.par"), expected);
    EXPECT_EQ(trimmedLines(project), expected);
    const std::vector<std::string>& log = w.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "Started project: UNTITLED"), log.end());
    EXPECT_EQ(log.back(), "Project updated");
    EXPECT_EQ(projectFiles().projectPath, project.string());
    EXPECT_EQ(projectFiles().baseName, "test");
    EXPECT_EQ(fs::current_path(), w.data);
    EXPECT_EQ(recentFiles().recentPath[0], project.string());
    EXPECT_EQ(w.MenuText(40018), project.string());
    EXPECT_TRUE(menusEnabled(w, true));
    EXPECT_EQ(plotState().reloadPlotData, 0);
    EXPECT_TRUE(w.kit->boxes.empty());
}

TEST(NewProject, ANameWithAnotherExtensionKeepsIt) {
    Workspace w;
    w.kit->fileAnswers = {(w.data / "test.txt").string()};
    newProject(1);
    EXPECT_TRUE(fs::exists(w.data / "test.txt"));
    EXPECT_FALSE(fs::exists(w.data / "test.txt.rec"));
    EXPECT_EQ(projectFiles().baseName, "test.txt");   // only a final .rec leaves the names of its files
    EXPECT_TRUE(fs::exists(w.data / "%test.txt.par"));
}

TEST(NewProject, SelectionsThatStopBeforeAnyFile) {
    struct Case {
        int mode;
        std::vector<std::string> files;   // answers of the file dialogs
        const char* box;
    } cases[] = {
        {1, {}, "Error: Invalid project file selection"},
        {1, {"*.rec"}, "Error: Invalid project file selection"},
        {2, {"", ""}, "Error: Invalid CIF selection"},
        {2, {"*.cif", "new.rec"}, "Error: Invalid CIF selection"},
        {2, {"quartz.cif", ""}, "Error: Invalid project file"},
    };
    for (const Case& c : cases) {
        Workspace w;
        fs::current_path(w.data);
        if (c.mode == 2) w.kit->ScriptDialog(DIALOG_NEW_FROM_CIF)
                             .Press(BUTTON_BROWSE_CIF).Press(BUTTON_BROWSE_NEW_PROJECT).Press(1);
        w.kit->fileAnswers = {c.files.begin(), c.files.end()};
        newProject(c.mode);
        EXPECT_EQ(w.Boxes(), std::vector<std::string>{c.box});
        EXPECT_EQ(projectFiles().projectPath, " ");
        EXPECT_TRUE(fs::is_empty(w.data)) << c.box;
        EXPECT_TRUE(menusEnabled(w, false));
    }
    // Cancel after both Browse buttons creates nothing either.
    Workspace w;
    scriptCifDialog(w, w.data / "quartz.cif", w.data / "new.rec", 2);
    newProject(2);
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: Invalid CIF selection"});
    EXPECT_EQ(uiRequest().dialogExitCode, 0);
    EXPECT_TRUE(fs::is_empty(w.data));
}

// An existing file: No gives up the project; Yes keeps its other records and
// puts the new phase 1 in place of its phase records.
TEST(NewProject, ExistingFileUsedOrNot) {
    const std::vector<std::string> old = {
        Rec("TITL", "Old"), Rec("JOBT", "    0    2    2"), Rec("PHTI", "Old phase"),
        Rec("XYZ ", "FE1    26   0.00000"), Rec("RLIM", "5 100"), Rec("PHTI", "Second"),
        Rec("XYZ ", "O2      8   0.50000"), "END"};
    {
        Workspace w;
        WriteLines(w.data / "old.rec", old);
        w.kit->fileAnswers = {(w.data / "old.rec").string()};
        w.kit->boxAnswers = {0};
        newProject(1);
        EXPECT_EQ(w.Boxes(), std::vector<std::string>{"File already exists: " +
                                                      (w.data / "old.rec").string() +
                                                      " already exists. Do you want to use it?"});
        EXPECT_EQ(w.Log().back(), "No active project");
        EXPECT_EQ(projectFiles().projectPath, " ");
        EXPECT_TRUE(menusEnabled(w, false));
        EXPECT_EQ(ReadLines(w.data / "old.rec"), old);
    }
    Workspace w;
    WriteLines(w.data / "old.rec", old);
    w.kit->fileAnswers = {(w.data / "old.rec").string()};
    w.kit->boxAnswers = {1};
    newProject(1);
    std::vector<std::string> expected = {"TITL      Old", "JOBT          0    2    2",
                                         "RLIM      5 100"};
    expected.insert(expected.end(), DEFAULT_PHASE.begin(), DEFAULT_PHASE.end());
    std::vector<std::string> got = trimmedLines(w.data / "old.rec");
    // The other lines keep their order; the new phase follows them, the end line goes.
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(menusEnabled(w, true));
}

// From a CIF: E gives SDCE and SDXY; every atom gets BETA; SDBE only when
// an atom of the phase is anisotropic. Each XYZ holds the atom's site
// integers, here of general positions, though the walk was cancelled.
TEST(NewProject, FromCifRecordsFollowTheAnisotropy) {
    const std::vector<std::string> head = {
        "TITL      UNTITLED",
        "PHTI      Phase no. 1",
        "PHNA          2  0.0  0.0  1.0  0.0  0.0  1.0  0.0  1.0  0.0",
        "SPGR      P 21/C",
        "CELL         5.10000   6.20000   7.30000  90.00000 101.50000  90.00000",
        "SDCE         0.00100   0.00200   0.00300   0.00000   0.01000   0.00000",
        "XYZ       SI1     14   0.10000   0.20000   0.30000   1.00000   0.50000  1  0  0  0",
        "SDXY      SI1          0.00100   0.00200   0.00300   0.00000   0.02000",
        "BETA      SI1          0.00000   0.00000   0.00000   0.00000   0.00000   0.00000",
    };
    for (bool aniso : {false, true}) {
        Workspace w;
        WriteText(w.data / "phase.cif", cifText(aniso));
        scriptCifDialog(w, w.data / "phase.cif", w.data / "fromcif");
        newProject(2);

        const kit::SelectionRequest& cif = w.kit->fileRequests.at(0);
        EXPECT_EQ(cif.title, "Select CIF");
        EXPECT_EQ(cif.filter, "CIF|*.cif|");
        EXPECT_EQ(cif.initialName, "*.cif");
        EXPECT_EQ(cif.kind, kit::FileDialogKind::Open);
        const kit::SelectionRequest& rec = w.kit->fileRequests.at(1);
        EXPECT_EQ(rec.title, "Select project file");
        EXPECT_EQ(rec.kind, kit::FileDialogKind::Save);
        EXPECT_EQ(w.kit->LastDialog(DIALOG_NEW_FROM_CIF)->pressed.back(), 1);   // the editors of the walk set their own exit codes
        EXPECT_EQ(projectFiles().cifSourceFile, (w.data / "phase.cif").string());

        std::vector<std::string> expected = head;
        if (aniso) expected.push_back("SDBE      SI1          0.00000   0.00000   0.00000   0.00000   0.00000   0.00000");
        expected.push_back(aniso ? "XYZ       O1       8   0.40000   0.50000   0.60000   1.00000   0.00000  1  0  0  0"
                                 : "XYZ       O1       8   0.40000   0.50000   0.60000   1.00000   0.90000  1  0  0  0");
        expected.push_back(aniso ? "SDXY      O1           0.00400   0.00500   0.00600   0.00000   0.00000"
                                 : "SDXY      O1           0.00400   0.00500   0.00600   0.00000   0.03000");
        expected.push_back(aniso ? "BETA      O1           0.01000   0.00000   0.00000   0.00000   0.00000  -0.00200"
                                 : "BETA      O1           0.00000   0.00000   0.00000   0.00000   0.00000   0.00000");
        if (aniso) expected.push_back("SDBE      O1           0.00100   0.00000   0.00000   0.00000   0.00000   0.00000");
        EXPECT_EQ(trimmedLines(w.data / "fromcif.rec"), expected) << "aniso " << aniso;
    }
}

// A CIF that cannot be read: the box, and the project that was open stays
// open with its plot and title; nothing is created, no "Started project" is
// logged and the recent list keeps what it had. An existing project file
// named as the new one is not even asked about.
TEST(NewProject, FailedCifImportKeepsTheOpenProject) {
    Workspace w;
    WriteLines(w.data / "sic.rec", {Rec("TITL", "SiC"), Rec("JOBT", "    0    1    1   -1"), "END"});
    WriteLines(w.data / "%sic.sum", {" 20.000       100.0       110.0        50.0 0", " 20.020       120.0       115.0        50.0 0",
                                     " 20.040       180.0       170.0        50.0 0"});
    const std::vector<std::string> old = {Rec("TITL", "Kept"), Rec("PHTI", "Old phase"), "END"};
    WriteLines(w.data / "kept.rec", old);
    w.kit->fileAnswers = {(w.data / "sic.rec").string()};
    OpenProject(0);
    ASSERT_FALSE(w.kit->Drawing().ops.empty());
    const kit::DisplayList plot = w.kit->Drawing();
    const ProjectFiles open = projectFiles();
    const std::vector<std::string> recent(recentFiles().recentPath.begin(), recentFiles().recentPath.end());
    const size_t logBefore = w.Log().size();

    for (const char* target : {"fromcif.rec", "kept.rec"}) {
        scriptCifDialog(w, w.data / "missing.cif", w.data / target);
        newProject(2);
        EXPECT_EQ(w.Boxes().back(), "Error: Error importing CIF " + (w.data / "missing.cif").string()) << target;
        EXPECT_EQ(projectFiles().projectPath, open.projectPath) << target;
        EXPECT_EQ(projectFiles().baseName, "sic") << target;
        EXPECT_EQ(projectFiles().workingCopyFile, "%sic.par") << target;
        EXPECT_EQ(fs::current_path(), w.data) << target;
        EXPECT_TRUE(menusEnabled(w, true)) << target;
        EXPECT_EQ(w.kit->statusBar[1], "SiC") << target;
        EXPECT_EQ(w.kit->Drawing().ops.size(), plot.ops.size()) << target;
        EXPECT_EQ(std::vector<std::string>(recentFiles().recentPath.begin(), recentFiles().recentPath.end()), recent);
    }
    EXPECT_EQ(w.Boxes().size(), 2u);   // no "already exists" question for kept.rec
    EXPECT_EQ(std::vector<std::string>(w.Log().begin() + long(logBefore), w.Log().end()),
              std::vector<std::string>(2, " Error opening CIF"));
    EXPECT_FALSE(fs::exists(w.data / "fromcif.rec"));
    EXPECT_FALSE(fs::exists(w.data / "%fromcif.par"));
    EXPECT_FALSE(fs::exists(w.data / "%kept.par"));
    EXPECT_EQ(ReadLines(w.data / "kept.rec"), old);
}

// The raw-data Browse of the walk starts in the new project's folder, not
// in the one the program was in.
TEST(NewProject, TheRawDataBrowseStartsInTheNewProjectsFolder) {
    Workspace w;
    fs::create_directories(w.data / "sub");
    fs::current_path(w.data);
    w.kit->fileAnswers = {(w.data / "sub" / "x.rec").string()};
    w.kit->ScriptDialog(101).Press(1038).Press(2);   // Files: Browse for the raw data, Cancel
    newProject(1);
    ASSERT_EQ(w.kit->fileRequests.size(), 2u);
    EXPECT_EQ(w.kit->fileRequests[1].title, "Select raw data file");
    EXPECT_EQ(fs::path(w.kit->fileRequests[1].startPath), w.data / "sub");
}

// Relative names from the dialog are taken from the directory they were
// chosen in, though the project's directory becomes the current one.
TEST(NewProject, RelativeNamesAreFoundAfterTheDirectoryChange) {
    Workspace w;
    WriteText(w.data / "phase.cif", cifText(false));
    fs::create_directories(w.data / "sub");
    fs::current_path(w.data);
    w.kit->ScriptDialog(DIALOG_NEW_FROM_CIF)
        .Set(FIELD_CIF_FILE, "phase")          // ".cif" is added
        .Set(FIELD_NEW_PROJECT_FILE, "sub/rel")
        .Press(1);
    newProject(2);
    EXPECT_TRUE(w.kit->boxes.empty()) << w.Boxes().at(0);
    EXPECT_EQ(projectFiles().cifSourceFile, (w.data / "phase.cif").string());
    EXPECT_EQ(projectFiles().projectPath, (w.data / "sub" / "rel.rec").string());
    EXPECT_EQ(fs::current_path(), w.data / "sub");
    EXPECT_EQ(ReadLines(w.data / "sub" / "rel.rec").size(), 12u);
}

// A structure the project holds after the walk is written whole, the phase
// editor's records (CXYZ and CBET of every atom) with it; one atom more than
// fits, and the structures of about 250 and 400 atoms, are refused before
// anything is written, with the box naming the atoms and how many fit. An
// atom with e.s.d.s takes five lines (XYZ, SDXY, BETA, CXYZ, CBET), an
// anisotropic one six (SDBE); the walk's editors and phase 1 take 45 lines
// of a new file: 1055 lines for the atoms.
TEST(NewProject, StructuresTooLargeForTheProjectAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        int atoms;
        bool aniso;
        int fit;   // 0: the project is made
    } cases[] = {{211, false, 0}, {212, false, 211}, {250, false, 211}, {400, false, 211},
                 {175, true, 0},  {176, true, 175}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.atoms) + (c.aniso ? " anisotropic" : " isotropic"));
        Workspace w;
        WriteText(w.data / "large.cif", largeCif(c.atoms, c.aniso));
        scriptCifDialog(w, w.data / "large.cif", w.data / "large");
        scriptWalkWithOk(w);
        newProject(2);
        if (c.fit == 0) {
            EXPECT_TRUE(w.kit->boxes.empty()) << w.Boxes().at(0);
            EXPECT_EQ(w.Log().back(), "Project updated");
            const std::vector<std::string> lines = ReadLines(w.data / "large.rec");
            EXPECT_EQ(lines.size(), size_t(45 + c.atoms * (c.aniso ? 6 : 5)));   // 1100 and 1095
            EXPECT_EQ(ReadLines(w.data / "%large.par"), lines);
            for (const char* key : {"XYZ ", "SDXY", "BETA", "CXYZ", "CBET"}) EXPECT_EQ(countKey(lines, key), size_t(c.atoms)) << key;
            EXPECT_EQ(countKey(lines, "SDBE"), c.aniso ? size_t(c.atoms) : 0u);
            EXPECT_EQ(countKey(lines, "CSCA"), 1u);
            continue;
        }
        const int total = 45 + c.atoms * (c.aniso ? 6 : 5);
        EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: Too many atoms for a new project: the " +
                                                      std::to_string(c.atoms) + " atoms of " +
                                                      (w.data / "large.cif").string() + " would give it " +
                                                      std::to_string(total) +
                                                      " lines, more than the 1100 a project holds; about " +
                                                      std::to_string(c.fit) + " atoms fit"});
        EXPECT_EQ(std::distance(fs::directory_iterator(w.data), fs::directory_iterator()), 1) << "only the CIF";
        EXPECT_EQ(projectFiles().projectPath, " ");
        EXPECT_EQ(w.kit->LastDialog(101), nullptr);   // no walk
    }
}

// An existing project file that is to be kept counts with its own records:
// a structure that would fill a new project is refused before the question
// whether to use the file, and the file stays as it was.
TEST(NewProject, AnExistingFileCountsWithItsRecords) {
    Workspace w;
    std::vector<std::string> old = {Rec("TITL", "Old"), Rec("JOBT", "    0    1    1"), Rec("RLIM", "5 100")};
    for (int i = 0; i < 100; ++i) old.push_back(Rec("NOTE", "kept " + std::to_string(i)));
    WriteLines(w.data / "old.rec", old);
    WriteText(w.data / "large.cif", largeCif(200, false));
    scriptCifDialog(w, w.data / "large.cif", w.data / "old.rec");
    newProject(2);
    // 102 kept lines (TITL, RLIM, NOTE), 25 of the walk's editors, 18 of phase 1.
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: Too many atoms for a new project: the 200 atoms of " +
                                                  (w.data / "large.cif").string() +
                                                  " would give it 1145 lines, more than the 1100 a project holds; "
                                                  "about 191 atoms fit"});
    EXPECT_EQ(ReadLines(w.data / "old.rec"), old);
    EXPECT_FALSE(fs::exists(w.data / "%old.par"));
}

// A CIF value that no field of its record can hold refuses the import with
// a box naming the CIF item, before anything is written: a cell edge, an
// isotropic B (in XYZ) and a coordinate's e.s.d. (in SDXY); a value
// that fits with fewer decimals is imported.
TEST(NewProject, ACifValueNoRecordCanHoldRefusesTheImportNamingItsItem) {
    struct Case {
        const char* cell;
        const char* atom;
        const char* box;   // nullptr: imported
    } cases[] = {
        {"_cell_length_a 123456789", "C1 C 0.1 0.2 0.3 0.01",
         "The value of _cell_length_a in %s, 1.2345679E+08, does not fit the 10 columns of the CELL record"},
        {"_cell_length_a 5.0", "C1 C 0.1 0.2 0.3 12345678",
         "The value of _atom_site_U_iso_or_equiv (or B) of C1 in %s, 12345678, does not fit the 9 columns of the XYZ "
         "record"},
        {"_cell_length_a 5.0", "C1 C 0.1(1234567890) 0.2 0.3 0.01",
         "The e.s.d. of _atom_site_fract_x of C1 in %s, 1.2345679E+08, does not fit the 10 columns of the SDXY record"},
        {"_cell_length_a 5000.123456", "C1 C 0.1 0.2 0.3 1.5", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atom);
        Workspace w;
        const fs::path cif = w.data / "wide.cif";
        WriteText(cif, "_symmetry_space_group_name_H-M 'P 1'\n" + std::string(c.cell) +
                           "\n_cell_length_b 5.0\n_cell_length_c 5.0\nloop_\n_atom_site_label\n_atom_site_type_symbol\n"
                           "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_B_iso_or_equiv\n" +
                           c.atom + "\n");
        scriptCifDialog(w, cif, w.data / "wide");
        scriptWalkWithOk(w);
        newProject(2);
        if (!c.box) {
            EXPECT_TRUE(w.kit->boxes.empty()) << w.Boxes().at(0);
            const std::vector<std::string> lines = trimmedLines(w.data / "wide.rec");
            EXPECT_NE(std::find(lines.begin(), lines.end(),
                                "CELL       5000.1235  5.000000  5.000000  90.00000  90.00000  90.00000"),
                      lines.end());
            continue;
        }
        char text[400];
        std::snprintf(text, sizeof text, c.box, cif.string().c_str());
        EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: " + std::string(text) + "; no project is made"});
        EXPECT_EQ(std::distance(fs::directory_iterator(w.data), fs::directory_iterator()), 1) << "only the CIF";
        EXPECT_EQ(w.kit->LastDialog(101), nullptr);   // no walk
    }
}

// New project from a CIF whose labels hold commas, as the mixed sites of
// database exports do ("Ta,Sn1"): the labels written hold none, the project
// reads back through the project reader with each atom's label, type and
// occupancy (no "Error reading XYZ record"), and Output > CIF gives the atoms
// with their occupancies and types.
TEST(NewProject, FromCifWithCommaLabelsReadsBackAndExports) {
    Workspace w;
    WriteText(w.data / "mixed.cif",
              "_symmetry_space_group_name_H-M 'P 1'\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n"
              "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
              "_atom_site_fract_z\n_atom_site_occupancy\n"
              "Ta,Sn1 Ta 0 0 0 0.6\nTa,Sn2 Sn 0 0 0 0.4\nO1 O 0.25 0.25 0.25 1\n");
    scriptCifDialog(w, w.data / "mixed.cif", w.data / "mixed");
    scriptWalkWithOk(w);
    newProject(2);
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{});
    const std::vector<std::string> log = w.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "Ta,Sn1 stored as TaSn"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Ta,Sn2 stored as TaS1"), log.end());

    ASSERT_GT(LoadProjectRecords((w.data / "mixed.rec").string()), 0);
    ASSERT_TRUE(ReadProjectModel());
    FreeProjectRecords();
    const struct {
        const char* label;
        int type;
        float occupancy;
        const char* symbol;
    } expected[] = {{"TaSn", 73, 0.6f, "Ta"}, {"TaS1", 50, 0.4f, "Sn"}, {"O1", 8, 1.0f, "O"}};
    ASSERT_EQ(projectModel().totalAtomCount, 3);
    const std::vector<ExportedAtom> exported = ExportedAtoms(w.data / "mixed.rec", w.data / "export.cif");
    ASSERT_EQ(exported.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(projectModel().atoms[i].atomLabel, expected[i].label);
        EXPECT_EQ(projectModel().atoms[i].atomType, expected[i].type);
        EXPECT_FLOAT_EQ(projectModel().atoms[i].atomValues[3], expected[i].occupancy);
        EXPECT_EQ(exported[i].label, expected[i].label);
        EXPECT_NEAR(std::stof(exported[i].occupancy), expected[i].occupancy, 1e-4);
        EXPECT_EQ(exported[i].type, expected[i].symbol);
    }
}

// A CIF the import reads and refuses: its one box (no "Error importing CIF"
// after it, as Add phase shows one), its text in the log with the file's
// name, and no project.
TEST(NewProject, ARefusedCifGivesOneBoxAndALogLine) {
    struct Case {
        const char* symmetry;
        const char* box;   // %s: the file
        bool namesFile;
    } cases[] = {
        {"_space_group_name_H-M_alt 'P n n n :2'\n_space_group.IT_coordinate_system_code 1\n",
         "The coordinate system code 1 of %s contradicts its symbol P n n n :2", true},
        {"loop_\n_space_group_symop_operation_xyz\nx,y\n", "Cannot read the symmetry operator x,y", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        Workspace w;
        const fs::path cif = w.data / "refused.cif";
        WriteText(cif, std::string(c.symmetry) + "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
                                                 "_atom_site_fract_z\nC1 0.1 0.2 0.3\n");
        scriptCifDialog(w, cif, w.data / "refused");
        newProject(2);
        char text[400];
        std::snprintf(text, sizeof text, c.box, cif.string().c_str());
        EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Problem: " + std::string(text)});
        EXPECT_EQ(w.Log().back(), c.namesFile ? std::string(text) : cif.string() + ": " + text);
        EXPECT_EQ(std::distance(fs::directory_iterator(w.data), fs::directory_iterator()), 1) << "only the CIF";
        EXPECT_EQ(w.kit->LastDialog(101), nullptr);   // no walk
    }
}

namespace {

// The lines of Output > CIF of the file's phases, from the first phase's
// data_ line on (the global block holds the editors' control records).
std::vector<std::string> exportedPhases(const fs::path& file, const fs::path& cif) {
    if (kv_cif(file.string(), cif.string()) != 0) return {};
    const std::vector<std::string> lines = ReadLines(cif);
    auto phase = std::find_if(lines.begin() + 1, lines.end(), [](const std::string& l) { return l.rfind("data_", 0) == 0; });
    return {phase, lines.end()};
}

std::string lineStarting(const std::vector<std::string>& lines, std::string_view start) {
    for (const std::string& l : lines)
        if (l.rfind(start, 0) == 0) return l;
    return "";
}

enum class Walk { Cancelled, Ok, CancelledThenPhaseOk };

// New project from cif, its walk cancelled or closed with OK, then, for
// CancelledThenPhaseOk, the phase editor closed with OK untouched; the
// export of the working copy as it then stands. Empty when the import
// refuses the file (its box shown, no project made).
std::vector<std::string> exportAfter(const fs::path& cif, Walk walk) {
    Workspace w;
    scriptCifDialog(w, cif, w.data / "new");
    if (walk == Walk::Ok) scriptWalkWithOk(w);
    newProject(2);
    if (!fs::exists(w.data / "new.rec")) return {};
    EXPECT_TRUE(w.kit->boxes.empty()) << w.Boxes().at(0);
    if (walk == Walk::CancelledThenPhaseOk) {
        w.kit->ScriptDialog(113).Press(1);
        uiRequest().editPhaseNumber = 1;
        EditPhase();
        EXPECT_TRUE(w.kit->boxes.empty()) << w.Boxes().at(0);
    }
    return exportedPhases(w.data / "%new.par", w.data / "new.cif");
}

}  // namespace

// Real CIF files, with atoms on special positions (and NaCl, whose file
// says its density, 2.163 g/cm3), and every 30th file of the corpus: the
// new project holds each atom's site integers, so its export gives the same
// atoms, formula and density whether the walk's editors were closed with OK
// or cancelled, and after an untouched phase OK on the cancelled one (which
// adds JOBT: its atom types stay element numbers). Cancelled, NaCl was
// exported as 'Cl192 Na192', density 104.957; after that phase OK every
// type symbol and the formula were "?".
TEST(NewProject, FromCifTheExportIsTheSameHoweverTheWalkEnds) {
    const fs::path corpus = fs::path(KORVANE_SOURCE_DIR) / "tests/phases/cif-corpus";
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "run scripts/fetch-cif-corpus";
    const std::string crystals = "libavogadro-data/usr/share/avogadro2/crystals/";
    std::vector<std::string> spread;
    for (const auto& e : fs::recursive_directory_iterator(corpus))
        if (e.is_regular_file() && e.path().extension() == ".cif") spread.push_back(fs::relative(e.path(), corpus).string());
    std::sort(spread.begin(), spread.end());
    size_t imported = 0;
    for (size_t k = 0; k < spread.size(); k += 30) {
        SCOPED_TRACE(spread[k]);
        const std::vector<std::string> cancelled = exportAfter(corpus / spread[k], Walk::Cancelled);
        if (cancelled.empty()) continue;   // refused by the import
        ++imported;
        EXPECT_EQ(exportAfter(corpus / spread[k], Walk::Ok), cancelled);
        EXPECT_EQ(exportAfter(corpus / spread[k], Walk::CancelledThenPhaseOk), cancelled);
    }
    EXPECT_GE(imported, spread.size() / 30 * 3 / 4);
    const std::vector<std::string> files = {
        crystals + "halides/NaCl-Halite.cif",
        crystals + "elements/Si-Silicon.cif",
        crystals + "elements/C-Diamond.cif",
        crystals + "elements/B-Boron.cif",
        crystals + "oxides/SiO2-Quartz-beta.cif",
        crystals + "oxides/Fe3O4-Magnetite.cif",
        crystals + "oxides/TiO2-Anatase.cif",
        crystals + "sulfates/CaSO4-2(H2O)-Gypsum.cif",
        crystals + "hydrides/NaH.cif",
        "cif2hkl/usr/share/doc/cif2hkl/examples/Al.cif",
        "cif2hkl/usr/share/doc/cif2hkl/examples/LaMnO3.cif",
        "gdis-data/usr/share/gdis/models/caox.cif",
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::vector<std::string> cancelled = exportAfter(corpus / file, Walk::Cancelled);
        ASSERT_FALSE(cancelled.empty());
        EXPECT_EQ(exportAfter(corpus / file, Walk::Ok), cancelled);
        EXPECT_EQ(exportAfter(corpus / file, Walk::CancelledThenPhaseOk), cancelled);
        EXPECT_EQ(lineStarting(cancelled, "_chemical_formula_sum").find('?'), std::string::npos);
        if (file.ends_with("NaCl-Halite.cif")) {
            EXPECT_EQ(lineStarting(cancelled, "_chemical_formula_sum"), "_chemical_formula_sum           'Cl4 Na4'");
            const std::string density = lineStarting(cancelled, "_exptl_crystal_density_diffrn");
            ASSERT_FALSE(density.empty());
            EXPECT_NEAR(std::strtod(density.c_str() + 30, nullptr), 2.163, 0.002);
        }
    }
}
