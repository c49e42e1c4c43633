// Add phase (defaults, another project, CIF) and Delete phase on a small
// working copy: the records written, their places, the log and the menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "../app/workspace.hpp"
#include "app/command_hooks_install.hpp"
#include "app/base/job_controls.hpp"
#include "app/base/pending_question.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "app/menu_state.hpp"
#include "editors/project_model.hpp"
#include "phases/phase_commands.hpp"
#include "exported_atoms.hpp"
#include "tests/editors/run_listing.hpp"

namespace korvane::test {
namespace {

// Phase records of one phase with its atoms, as a project file holds them.
std::vector<std::string> PhaseRecords(const std::string& title, const std::vector<std::string>& atoms) {
    std::vector<std::string> lines = {
        Rec("PHTI", title),
        Rec("PHNA", std::to_string(atoms.size()) + "  0.0  0.0  1.0  0.0  0.0  0.0  0.0  0.0  0.0"),
        Rec("PHMW", "4  100.00  20.00  50.00"),
        Rec("SPGR", "P 21/C"),
        Rec("CSCA", "11.000  0.000"),
        Rec("CCEL", "21.000  21.000  31.000  0.000  41.000  0.000"),
        Rec("CASY", "0.000  0.000  0.000"),
        Rec("CHWT", "0.000  0.000  51.000  0.000  0.000  0.000"),
        Rec("CSTS", "0.000  0.000"),
        Rec("CPKS", "61.000  0.000  0.000  0.000  0.000  0.000"),
    };
    for (const std::string& a : atoms) {
        lines.push_back("CXYZ " + a.substr(0, 4) + " 71.000  0.000  0.000  0.000  0.000");
        lines.push_back("CBET " + a.substr(0, 4) + "  0.000  0.000  0.000  0.000  0.000  0.000");
    }
    return lines;
}

std::vector<std::string> ValueRecords(const std::vector<std::string>& atoms, bool flag, float a) {
    std::vector<std::string> lines = {
        Rec("SCAL", "0.1234E-02  0.500"),
        Rec("CELL", std::to_string(a) + "  6.00000  7.00000  90.00000  100.00000  90.00000"),
        Rec("ASYM", flag ? "1.00000  0.00000  1.00000    1" : "1.00000  0.00000  1.00000"),
        Rec("HWTH", "0.01000  -0.00200  0.03000  0.00000  0.00000  0.00000"),
        Rec("STSZ", "0.00000  0.00000"),
        Rec("PKSH", "0.60000  0.00000  0.00000  0.00000  0.00000  0.00000"),
    };
    for (const std::string& a : atoms) {
        lines.push_back("XYZ       " + a.substr(0, 4) + "     8  0.10000  0.20000  0.30000  1.00000  1.50000  2  0  1  0");
        lines.push_back("BETA      " + a.substr(0, 4) + "       0.00100  0.00200  0.00300  0.00000  0.00000  0.00000");
    }
    return lines;
}

// A working copy: title, JOBT, the keyword records of all phases, restraints,
// the value records of all phases.
std::vector<std::string> Project(const std::vector<std::pair<std::string, std::vector<std::string>>>& phases) {
    std::vector<std::string> lines = {Rec("TITL", "Test project"),
                                      Rec("JOBT", "0  1  " + std::to_string(phases.size()) + "  -1  0  1  0  1")};
    for (const auto& [title, atoms] : phases) {
        auto p = PhaseRecords(title, atoms);
        lines.insert(lines.end(), p.begin(), p.end());
    }
    lines.push_back(Rec("WRES", "10.00"));
    lines.push_back(Rec("CRES", "O1             2.123      100."));
    lines.push_back(Rec("LRES", "Si1      0    "));
    for (size_t p = 0; p < phases.size(); ++p) {
        auto v = ValueRecords(phases[p].second, p == 0, 5.0f + float(p));
        lines.insert(lines.end(), v.begin(), v.end());
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

struct PhaseWorkspace : Workspace {
    PhaseWorkspace() {
        InstallCommandHooks();
        ProjectFiles& files = projectFiles();
        files.projectPath = (data / "test.rec").string();
        files.baseName = "test";
        files.projectDirectory = data.string();
        files.workingCopyFile = (data / "%test.par").string();
        fs::current_path(data);
    }
    void WriteWorkingCopy(const std::vector<std::string>& lines) { WriteLines(projectFiles().workingCopyFile, lines); }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const std::string& l : ReadLines(projectFiles().workingCopyFile)) out.emplace_back(TrimRight(l));
        return out;
    }
    std::vector<std::string> Keys() const {
        std::vector<std::string> out;
        for (const std::string& l : Lines()) out.push_back(l.substr(0, 4));
        return out;
    }
    std::vector<std::string> Records(const std::string& key) const {
        std::vector<std::string> out;
        for (const std::string& l : Lines())
            if (l.compare(0, key.size(), key) == 0) out.push_back(l);
        return out;
    }
};

TEST(DeletePhase, FirstOfTwoPhases) {
    PhaseWorkspace ws;
    ws.WriteWorkingCopy(Project({{"First", {"Si1 "}}, {"Second", {"O1  ", "O2  "}}}));
    uiRequest().deletePhaseNumber = 1;
    DeletePhase();
    EXPECT_EQ(ws.Records("JOBT"), std::vector<std::string>{"JOBT          0    1    1   -1    0    1    0    1"});
    EXPECT_EQ(ws.Records("PHTI"), std::vector<std::string>{"PHTI      Second"});
    // The vectors as read: the zeros of the Voigt vector and vector 2 stay.
    EXPECT_EQ(ws.Records("PHNA"), std::vector<std::string>{"PHNA          2  0.0  0.0  1.0  0.0  0.0  0.0  0.0  0.0  0.0"});
    EXPECT_EQ(ws.Records("CELL"), std::vector<std::string>{"CELL        6.000000  6.000000  7.000000  90.00000 100.00000  90.00000"});
    // The flag of the first ASYM stays with the first ASYM written.
    EXPECT_EQ(ws.Records("ASYM"), std::vector<std::string>{"ASYM        1.000000  0.000000  1.000000    1"});
    EXPECT_EQ(ws.Records("XYZ").size(), 2u);
    EXPECT_EQ(ws.Records("XYZ")[0], "XYZ       O1       8  0.10000  0.20000  0.30000  1.00000  1.50000  2  0  1  0");
    EXPECT_EQ(ws.Records("CRES").size(), 1u);   // restraints stay
    EXPECT_EQ(ws.Keys(), (std::vector<std::string>{"TITL", "JOBT", "PHTI", "PHNA", "PHMW", "SPGR", "CSCA", "CCEL",
                                                   "CASY", "CHWT", "CSTS", "CPKS", "CXYZ", "CBET", "CXYZ", "CBET",
                                                   "WRES", "CRES", "LRES", "SCAL", "CELL", "ASYM", "HWTH", "STSZ",
                                                   "PKSH", "XYZ ", "BETA", "XYZ ", "BETA"}));
    const auto& log = ws.Log();
    EXPECT_EQ(log[log.size() - 2], "Phase no.  1 has been deleted");
    EXPECT_EQ(log.back(), "Project updated");
    EXPECT_FALSE(ws.Enabled(40034));
    EXPECT_FALSE(ws.Enabled(40067));
}

// The phases left keep every digit their records hold, typed by hand beyond
// the layout's decimals: the first phase's records, left out, are passed over
// so that the second phase's are compared with its own.
TEST(DeletePhase, ThePhasesLeftKeepTheDigitsTheirRecordsHold) {
    PhaseWorkspace ws;
    std::vector<std::string> lines = Project({{"First", {"Si1 "}}, {"Second", {"O1  "}}});
    int cells = 0;
    for (std::string& line : lines)
        if (line.rfind("CELL", 0) == 0 && cells++ == 1) line = Rec("CELL", "6.0000123 6.0 7.0 90.0 100.0 90.0");
    ws.WriteWorkingCopy(lines);
    uiRequest().deletePhaseNumber = 1;
    DeletePhase();
    ASSERT_EQ(ws.Records("CELL").size(), 1u);
    EXPECT_EQ(std::strtof(ws.Records("CELL")[0].substr(10, 10).c_str(), nullptr), 6.0000123f) << ws.Records("CELL")[0];
}

TEST(DeletePhase, MiddlePhaseAndOnePhase) {
    PhaseWorkspace ws;
    ws.WriteWorkingCopy(Project({{"First", {"Si1 "}}, {"Second", {"O1  "}}, {"Third", {"C1  ", "    "}}}));
    uiRequest().deletePhaseNumber = 2;
    DeletePhase();
    EXPECT_EQ(ws.Records("PHTI"), (std::vector<std::string>{"PHTI      First", "PHTI      Third"}));
    const auto xyz = ws.Records("XYZ");
    ASSERT_EQ(xyz.size(), 3u);
    EXPECT_EQ(xyz[0].substr(10, 4), "Si1 ");
    EXPECT_EQ(xyz[1].substr(10, 4), "C1  ");
    EXPECT_EQ(xyz[2].substr(10, 4), "X   ");   // a blank label is written as X ...
    EXPECT_EQ(ws.Records("CXYZ")[2].substr(0, 10), "CXYZ      ");   // ... but not in its codeword line
    EXPECT_EQ(ws.Records("CELL")[1].substr(10, 10), "  7.000000");
    EXPECT_EQ(ws.Records("CSCA")[1], "CSCA          11.000     0.000");

    PhaseWorkspace one;
    one.WriteWorkingCopy(Project({{"Only", {"Si1 "}}}));
    const auto before = one.Lines();
    const size_t logSize = one.Log().size();
    DeletePhase();
    EXPECT_EQ(one.Lines(), before);
    EXPECT_EQ(one.Log().size(), logSize);
}

// A deuterium atom (scattering set 100) of the phase that stays keeps every
// value: its three-digit type fills the type field of the record.
TEST(DeletePhase, KeepsTheValuesOfScatteringSet100) {
    PhaseWorkspace ws;
    std::vector<std::string> lines = Project({{"First", {"Si1 "}}, {"Second", {"Dw1 "}}});
    const std::string deuterium = "XYZ       Dw1    100  0.78040  0.07000  0.02190  0.50000  1.50000  2  0  1  0";
    std::replace_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("XYZ       Dw1", 0) == 0; },
                    deuterium);
    ws.WriteWorkingCopy(lines);
    uiRequest().deletePhaseNumber = 1;
    DeletePhase();
    EXPECT_EQ(ws.Records("XYZ"), std::vector<std::string>{deuterium});
    EXPECT_EQ(ReadLines(projectFiles().projectPath).size(), ws.Lines().size());
    for (const std::string& line : ReadLines(projectFiles().projectPath))
        if (line.rfind("XYZ", 0) == 0) { EXPECT_EQ(std::string(TrimRight(line)), deuterium); }
}

// Deleting a phase moves the phases after it: the e.s.d. and result records
// of the last run, which pair with phases and atoms by position, go with one
// log line. Counts that ask for more atoms than the file holds are refused
// with a box naming them, nothing written: atoms an earlier command left in
// the model are never written in their place.
TEST(DeletePhase, RunResultsGoAndStaleAtomsStayOut) {
    PhaseWorkspace ws;
    std::vector<std::string> lines = Project({{"First", {"Si1 "}}, {"Second", {"O1  ", "O2  "}}, {"Third", {"C1  "}}});
    lines.push_back(Rec("SDSC", "0.5E-04  0.0"));
    lines.push_back(Rec("SDXY", "Si1       0.001 0.001 0.001 0.0 0.01"));
    lines.push_back(Rec("RVAL", "19 3998 6 15.0 18.9"));
    ws.WriteWorkingCopy(lines);
    uiRequest().deletePhaseNumber = 1;
    DeletePhase();
    for (const char* key : {"SDSC", "SDXY", "RVAL"}) EXPECT_TRUE(ws.Records(key).empty()) << key;
    EXPECT_NE(std::find(ws.Log().begin(), ws.Log().end(),
                        "Atoms or phases changed: the e.s.d. and result records of the last run are removed"),
              ws.Log().end());
    EXPECT_EQ(ws.Records("XYZ").size(), 3u);

    // The third phase counts two atoms; the file holds one.
    const auto third = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) { return l.rfind("PHNA", 0) == 0; });
    third->replace(10, 1, "2");
    ws.WriteWorkingCopy(lines);
    WriteLines(projectFiles().projectPath, lines);   // no changes pending
    std::string text;
    for (const std::string& line : ReadLines(projectFiles().projectPath)) text += line + "\n";
    NoteWorkingCopyMade(text);                        // as an open of these files would
    const std::vector<std::string> before = ws.Lines();
    projectModel().atoms[4].atomLabel = "OLD5";
    ws.kit->boxes.clear();
    DeletePhase();
    ASSERT_EQ(ws.kit->boxes.size(), 1u);
    EXPECT_EQ(ws.kit->boxes[0].text, "The PHNA records count 5 atoms (1 + 2 + 2) but the working copy holds 4 atom "
                                     "records (XYZ): nothing is written, mend the counts or the records with Edit all");
    EXPECT_EQ(ws.Lines(), before);
}

TEST(AddPhase, DefaultPhase) {
    PhaseWorkspace ws;
    ws.WriteWorkingCopy(Project({{"First", {"Si1 "}}}));
    uiRequest().addPhaseSource = 2;
    ws.kit->ScriptDialog(DIALOG_ADD_PHASE).Set(1335, "0").Set(1334, "1").Press(1);
    AddPhase();
    EXPECT_EQ(uiRequest().addPhaseSource, 1);
    EXPECT_EQ(ws.Records("JOBT"), std::vector<std::string>{"JOBT          0    1    2   -1    0    1    0    1"});
    EXPECT_EQ(ws.Records("PHTI"), (std::vector<std::string>{"PHTI      First", "PHTI      Default phase"}));
    EXPECT_EQ(ws.Records("SPGR")[1], "SPGR      P 1");
    EXPECT_EQ(ws.Records("PHNA")[1], "PHNA          1  0.0  0.0  1.0  0.0  0.0  1.0  0.0  1.0  0.0");
    EXPECT_EQ(ws.Records("PHMW")[0], "PHMW          4   100.000    20.000    50.000");   // kept through the rewrite
    EXPECT_EQ(ws.Records("SCAL")[1], "SCAL       0.10000E-01     0.000");
    EXPECT_EQ(ws.Records("CELL")[1], "CELL       10.000000 10.000000 10.000000  90.00000  90.00000  90.00000");
    EXPECT_EQ(ws.Records("XYZ")[1], "XYZ       H        1  0.00000  0.00000  0.00000  1.00000  1.00000  1  0  0  0");
    EXPECT_EQ(ws.Records("XYZ")[0], "XYZ       Si1      8  0.10000  0.20000  0.30000  1.00000  1.50000  2  0  1  0");
    EXPECT_EQ(ws.Records("CSCA")[1], "CSCA           0.000     0.000");
    EXPECT_EQ(ws.Records("ASYM"), (std::vector<std::string>{"ASYM        1.000000  0.000000  1.000000    1",
                                                             "ASYM        1.000000  0.000000  1.000000"}));
    // Batch one where the first PHTI stood, batch two where the first SCAL stood.
    const auto keys = ws.Keys();
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 4),
              (std::vector<std::string>{"TITL", "JOBT", "PHTI", "PHNA"}));
    EXPECT_EQ(keys[keys.size() - 19], "WRES");
    EXPECT_EQ(ws.Log().back(), "Project updated");
    EXPECT_EQ(uiRequest().editPhaseNumber, 2);
    EXPECT_TRUE(ws.Enabled(40034));
    EXPECT_TRUE(ws.Enabled(40069));
}

TEST(AddPhase, FromAnotherProject) {
    PhaseWorkspace ws;
    ws.WriteWorkingCopy(Project({{"First", {"Si1 "}}}));
    // The other project: three phases; the first claims three atoms but two XYZ records
    // come before the next phase's, one typed with single blanks between its values.
    std::vector<std::string> other = Project({{"Other one", {"Na1 ", "Cl1 "}}, {"Other two", {"K1  "}}});
    for (std::string& line : other)
        if (line.rfind("PHNA      2", 0) == 0) line = Rec("PHNA", "3  0.0  1.0  0.0");
    for (std::string& line : other)
        if (line.rfind("XYZ       Na1", 0) == 0) line = "XYZ       Na1 11 0.25 0.5 0.75 1.0 2.5";
    WriteLines(ws.data / "other.rec", other);
    uiRequest().addPhaseSource = 2;
    uiRequest().addPhaseSourceFile = (ws.data / "other.rec").string();
    ws.kit->ScriptDialog(DIALOG_ADD_PHASE).Press(1);
    AddPhase();
    EXPECT_EQ(ws.Records("PHTI")[1], "PHTI      Other one");
    // Three asked for: the file's first three XYZ records (the next phase's K1 included).
    EXPECT_EQ(ws.Records("PHNA")[1], "PHNA          3  0.0  1.0  0.0  0.0  0.0  0.0  0.0  0.0  0.0");
    EXPECT_EQ(ws.Records("PHMW")[1], "PHMW          4   100.000     0.000     0.000");
    const auto xyz = ws.Records("XYZ");
    ASSERT_EQ(xyz.size(), 4u);
    // The flags are worked out from the new phase's symbol and cell.
    EXPECT_EQ(xyz[1], "XYZ       Na1     11  0.25000  0.50000  0.75000  1.00000  2.50000  1  0  0  0");
    EXPECT_EQ(xyz[3].substr(10, 4), "K1  ");
    EXPECT_EQ(ws.Records("CSCA")[1], "CSCA           0.000     0.000");   // codewords are not copied
    EXPECT_EQ(ws.Records("SCAL")[1], "SCAL       0.12340E-02     0.500");
}

// Add phase "from another project" takes a project, what the open takes as
// one, or refuses the file with a box naming it and why: nothing is added,
// neither file changes and nothing says "Project updated". A received file
// with a sparse tail of 2 GB is refused at once, read no further than a
// project holds.
TEST(AddPhase, FromAnotherProjectTakesOnlyAProject) {
    const std::string refused = "; the phase is not added";
    const std::string project = Joined(Project({{"Other one", {"Na1 "}}}));
    const std::string tooLong = " holds no project (more than 1048576 bytes before its end line)" + refused;
    struct Case {
        const char* name;
        std::string bytes;
        off_t sparseTail;   // bytes of nothing after them
        std::string why;    // "" when the phase is added
    } cases[] = {
        {"other.rec", project, 0, ""},
        {"quartz.cif", ReadText(fs::path(KORVANE_SOURCE_DIR) / "tests/fuzz/corpus/cif_import/quartz.cif"), 0,
         " holds no project" + refused},
        {"headed.cif", "data_q\n_shelx_res_file\n;\n" + project + ";\n", 0, " holds no project" + refused},
        {"%other.out", " Other\n\n JOBT record missing\n", 0, " holds no project" + refused},
        {"notes.txt", "Quartz, second run\n- the zero point first\n", 0, " holds no project" + refused},
        {"photo.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + project, 0, " holds no project" + refused},
        {"list.mlt", "other.rec\n", 0, " is a batch file" + refused},
        {"patch.exp", "other.rec\n" + project, 0, " is a batch file" + refused},
        {"huge.rec", Rec("TITL", "huge") + "\n", off_t(2) << 30, tooLong},
        {"huge-ended.rec", project + "END\n", off_t(2) << 30, " holds more than 16777216 bytes" + refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhaseWorkspace ws;
        ws.WriteWorkingCopy(Project({{"First", {"Si1 "}}}));
        fs::copy_file(projectFiles().workingCopyFile, ws.data / "test.rec");
        const fs::path file = ws.data / c.name;
        WriteText(file, c.bytes);
        if (c.sparseTail > 0) fs::resize_file(file, fs::file_size(file) + uintmax_t(c.sparseTail));
        const auto workingCopy = ws.Lines();
        const std::string projectFile = ReadText(ws.data / "test.rec");
        jobControls().phaseCount = 1;
        uiRequest().addPhaseSource = 2;
        uiRequest().addPhaseSourceFile = file.string();
        ws.kit->ScriptDialog(DIALOG_ADD_PHASE).Press(1);
        ws.kit->ScriptDialog(113).Press(2);   // the phase editor on an added phase
        const auto start = std::chrono::steady_clock::now();
        AddPhase();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        const bool updated = std::find(ws.Log().begin(), ws.Log().end(), "Project updated") != ws.Log().end();
        if (c.why.empty()) {
            EXPECT_TRUE(updated);
            EXPECT_EQ(ws.Records("PHTI").size(), 2u);
            EXPECT_EQ(jobControls().phaseCount, 2);
            continue;
        }
        EXPECT_EQ(ws.Boxes(), std::vector<std::string>{"Add phase: " + file.string() + c.why});
        EXPECT_EQ(ws.Log().back(), file.string() + c.why);
        EXPECT_FALSE(updated);
        EXPECT_EQ(ws.Lines(), workingCopy);
        EXPECT_EQ(ReadText(ws.data / "test.rec"), projectFile);
        EXPECT_EQ(jobControls().phaseCount, 1);
    }
}

TEST(AddPhase, CancelBrowseAndFailingSources) {
    PhaseWorkspace ws;
    ws.WriteWorkingCopy(Project({{"First", {"Si1 "}}}));
    const auto before = ws.Lines();
    uiRequest().addPhaseSource = 3;
    uiRequest().addPhaseSourceFile = " ";
    ws.kit->fileAnswers.push_back((ws.data / "chosen.cif").string());
    ws.kit->ScriptDialog(DIALOG_ADD_PHASE).Press(1338).Press(2);
    AddPhase();
    EXPECT_EQ(ws.Lines(), before);
    ASSERT_EQ(ws.kit->fileRequests.size(), 1u);
    EXPECT_EQ(ws.kit->fileRequests[0].filter, "*.cif|");
    EXPECT_EQ(ws.kit->fileRequests[0].initialName, "*.cif");
    EXPECT_EQ(ws.kit->fileRequests[0].title, "Select raw data file");
    EXPECT_EQ(uiRequest().addPhaseSourceFile, (ws.data / "chosen.cif").string());

    // The next Add phase shows the browsed file; OK with a CIF that does not exist changes nothing.
    preferences().debugMode = 1;
    ws.kit->ScriptDialog(DIALOG_ADD_PHASE).Press(1);
    AddPhase();
    EXPECT_EQ(ws.kit->LastDialog(DIALOG_ADD_PHASE)->shown.at(1337), (ws.data / "chosen.cif").string());
    EXPECT_EQ(ws.Lines(), before);
    EXPECT_EQ(ws.kit->boxes.back().text, "ImportCIF return");
    EXPECT_EQ(jobControls().phaseCount, 1);

    ws.kit->ScriptDialog(DIALOG_ADD_PHASE).Set(1336, "0").Set(1335, "1").Set(1337, "missing.rec").Press(1);
    AddPhase();
    EXPECT_EQ(ws.Lines(), before);
    EXPECT_EQ(ws.Log().back(), " Error opening rec-file");
}

TEST(AddPhase, FromCif) {
    PhaseWorkspace ws;
    ws.WriteWorkingCopy(Project({{"First", {"Si1 "}}}));
    WriteLines(ws.data / "nacl.cif", {"_symmetry_space_group_name_H-M 'Fm-3m'", "_cell_length_a 5.64",
                                      "_cell_length_b 5.64", "_cell_length_c 5.64", "loop_", "_atom_site_label",
                                      "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
                                      "_atom_site_fract_z", "Na1 Na 0 0 0", "Cl1 Cl 0.5 0.5 0.5"});
    ws.kit->ScriptDialog(DIALOG_ADD_PHASE).Set(1334, "0").Set(1335, "0").Set(1336, "1").Set(1337, (ws.data / "nacl.cif").string()).Press(1);
    AddPhase();
    EXPECT_EQ(ws.Records("PHTI")[1], "PHTI      CIF phase");
    EXPECT_EQ(ws.Records("SPGR")[1], "SPGR      F M 3 M");
    EXPECT_EQ(ws.Records("SCAL")[1], "SCAL       0.10000E-01     0.000");
    // 4b of F m -3 m: 48 operators keep it, and it is fixed.
    EXPECT_EQ(ws.Records("XYZ")[2], "XYZ       Cl1     17  0.50000  0.50000  0.50000  1.00000  3.00000 48  1  1  1");
}

// Add phase of a CIF structure whose records the project cannot hold:
// refused before anything is written, with the box naming the new phase's
// atoms and how many fit; one atom less is added whole and passes the phase
// editor's OK. The working copy keeps TITL and the three restraint lines;
// JOBT, phase 1 (16 records, 4 for its atom) and phase 2 (16 records) take
// 37 lines more: 1059 lines for the new atoms, 4 each (CXYZ, CBET, XYZ, BETA).
TEST(AddPhase, StructureTooLargeForTheProjectIsRefusedBeforeAnythingIsWritten) {
    auto cif = [](int atoms) {
        std::vector<std::string> lines = {"_symmetry_space_group_name_H-M 'P 1'", "_cell_length_a 30", "_cell_length_b 30",
                                          "_cell_length_c 30", "loop_", "_atom_site_label", "_atom_site_fract_x",
                                          "_atom_site_fract_y", "_atom_site_fract_z"};
        for (int i = 0; i < atoms; ++i)
            lines.push_back("C" + std::to_string(i + 1) + " " + std::to_string((i % 10) / 10.0) + " " +
                            std::to_string((i / 10 % 10) / 10.0) + " " + std::to_string((i / 100) / 10.0));
        return lines;
    };
    for (int atoms : {265, 400, 264}) {
        SCOPED_TRACE(atoms);
        PhaseWorkspace ws;
        ws.WriteWorkingCopy(Project({{"First", {"Si1 "}}}));
        WriteLines(projectFiles().projectPath, Project({{"First", {"Si1 "}}}));   // no pending changes
        const std::vector<std::string> before = ws.Lines();
        WriteLines(ws.data / "large.cif", cif(atoms));
        ws.kit->ScriptDialog(DIALOG_ADD_PHASE).Set(1334, "0").Set(1335, "0").Set(1336, "1")
            .Set(1337, (ws.data / "large.cif").string()).Press(1);
        ws.kit->ScriptDialog(113).Press(1);   // the phase editor on the new phase: OK
        AddPhase();
        if (atoms == 264) {
            EXPECT_EQ(ws.Boxes(), std::vector<std::string>{});
            EXPECT_EQ(ws.Lines().size(), 41u + 4 * 264);
            EXPECT_EQ(ws.Records("CXYZ").size(), 265u);
            EXPECT_EQ(jobControls().phaseCount, 2);
            continue;
        }
        EXPECT_EQ(ws.Boxes(), std::vector<std::string>{"Add phase: Too many atoms for the project: with the " +
                                                       std::to_string(atoms) + " atoms of the new phase it would hold " +
                                                       std::to_string(41 + 4 * atoms) +
                                                       " lines, more than the 1100 a project holds; about 264 atoms "
                                                       "fit in the new phase"});
        EXPECT_EQ(ws.Lines(), before);
        EXPECT_EQ(ReadLines(projectFiles().projectPath), Project({{"First", {"Si1 "}}}));   // no Update
        EXPECT_EQ(ws.kit->LastDialog(113), nullptr);             // no phase editor
        EXPECT_EQ(jobControls().phaseCount, 1);
    }
}

// Add phase of a CIF holding a value that no field of its record can hold
// (an x of 1.2E+07 in the nine columns of XYZ): refused with a box naming
// the CIF item, nothing written; Delete phase of a project whose records
// hold such a value (a hand-typed cell edge) is refused the same way.
TEST(AddPhase, ACifValueNoRecordCanHoldRefusesThePhase) {
    PhaseWorkspace ws;
    ws.WriteWorkingCopy(Project({{"First", {"Si1 "}}}));
    WriteLines(projectFiles().projectPath, Project({{"First", {"Si1 "}}}));   // no pending changes
    const std::vector<std::string> before = ws.Lines();
    const fs::path cif = ws.data / "wide.cif";
    WriteLines(cif, {"_symmetry_space_group_name_H-M 'P 1'", "_cell_length_a 5", "_cell_length_b 5", "_cell_length_c 5",
                     "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                     "C1 12000000 0 0"});
    ws.kit->ScriptDialog(DIALOG_ADD_PHASE).Set(1334, "0").Set(1335, "0").Set(1336, "1").Set(1337, cif.string()).Press(1);
    AddPhase();
    EXPECT_EQ(ws.Boxes(), std::vector<std::string>{"Error: The value of _atom_site_fract_x of C1 in " + cif.string() +
                                                   ", 12000000, does not fit the 9 columns of the XYZ record; the "
                                                   "phase is not added"});
    EXPECT_EQ(ws.Lines(), before);
    EXPECT_EQ(jobControls().phaseCount, 1);

    ws.kit->boxes.clear();
    std::vector<std::string> two = Project({{"First", {"Si1 "}}, {"Second", {"O1  "}}});
    std::replace(two.begin(), two.end(), Rec("CELL", std::to_string(5.0f) + "  6.00000  7.00000  90.00000  100.00000  90.00000"),
                 Rec("CELL", "123456789. 6.0 7.0 90.0 100.0 90.0"));
    ws.WriteWorkingCopy(two);
    WriteLines(projectFiles().projectPath, two);
    uiRequest().deletePhaseNumber = 2;
    ws.kit->boxAnswers = {kit::BOX_YES};
    DeletePhase();
    EXPECT_EQ(ws.Boxes().back(), "Error: CELL: 1.2345679E+08 does not fit its 10 columns; the phase is not deleted");
    EXPECT_EQ(ReadLines(projectFiles().workingCopyFile), two);
}

// Add phase of a CIF whose labels hold commas, as the mixed sites of
// database exports do ("Ta,Sn1"): the labels written hold none, the working
// copy reads back through the project reader with each atom's label, type and
// occupancy, and Output > CIF gives the atoms with their occupancies and types.
TEST(AddPhase, CommaLabelsReadBackAndExport) {
    PhaseWorkspace ws;
    // JOBT item 6 of 0: the scattering sets are the elements, as the export names their types.
    std::vector<std::string> project = Project({{"First", {"Si1 "}}});
    std::replace(project.begin(), project.end(), Rec("JOBT", "0  1  1  -1  0  1  0  1"), Rec("JOBT", "0  1  1  -1  0  0  0  1"));
    ws.WriteWorkingCopy(project);
    WriteLines(projectFiles().projectPath, project);   // no pending changes
    const fs::path cif = ws.data / "mixed.cif";
    WriteLines(cif, {"_symmetry_space_group_name_H-M 'P 1'", "_cell_length_a 5", "_cell_length_b 5", "_cell_length_c 5",
                     "loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
                     "_atom_site_fract_z", "_atom_site_occupancy", "Ta,Sn1 Ta 0 0 0 0.6", "Ta,Sn2 Sn 0 0 0 0.4",
                     "O1 O 0.25 0.25 0.25 1"});
    ws.kit->ScriptDialog(DIALOG_ADD_PHASE).Set(1334, "0").Set(1335, "0").Set(1336, "1").Set(1337, cif.string()).Press(1);
    ws.kit->ScriptDialog(113).Press(1);   // the phase editor on the new phase: OK
    AddPhase();
    EXPECT_EQ(ws.Boxes(), std::vector<std::string>{});
    const std::vector<std::string> xyz = ws.Records("XYZ");
    ASSERT_EQ(xyz.size(), 4u);
    EXPECT_EQ(xyz[1].substr(0, 20), "XYZ       TaSn    73");
    EXPECT_EQ(xyz[2].substr(0, 20), "XYZ       TaS1    50");

    ASSERT_GT(LoadProjectRecords(projectFiles().workingCopyFile), 0);
    ASSERT_TRUE(ReadProjectModel());
    FreeProjectRecords();
    const struct {
        const char* label;
        int type;
        float occupancy;
    } expected[] = {{"Si1", 8, 1.0f}, {"TaSn", 73, 0.6f}, {"TaS1", 50, 0.4f}, {"O1", 8, 1.0f}};
    ASSERT_EQ(projectModel().totalAtomCount, 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(projectModel().atoms[i].atomLabel, expected[i].label);
        EXPECT_EQ(projectModel().atoms[i].atomType, expected[i].type);
        EXPECT_FLOAT_EQ(projectModel().atoms[i].atomValues[3], expected[i].occupancy);
    }
    const std::vector<ExportedAtom> exported = ExportedAtoms(projectFiles().workingCopyFile, ws.data / "export.cif");
    ASSERT_EQ(exported.size(), 4u);
    const char* types[] = {"O", "Ta", "Sn", "O"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(exported[i].label, expected[i].label);
        EXPECT_NEAR(std::stof(exported[i].occupancy), expected[i].occupancy, 1e-4);
        EXPECT_EQ(exported[i].type, types[i]);
    }
}

// A CIF file the import refuses gives Add phase its one box, with the text
// in the log after the file's name; nothing is written.
TEST(AddPhase, ARefusedCifGivesOneBoxAndALogLine) {
    PhaseWorkspace ws;
    ws.WriteWorkingCopy(Project({{"First", {"Si1 "}}}));
    WriteLines(projectFiles().projectPath, Project({{"First", {"Si1 "}}}));
    const std::vector<std::string> before = ws.Lines();
    const fs::path cif = ws.data / "ops.cif";
    WriteLines(cif, {"loop_", "_space_group_symop_operation_xyz", "x,y", "loop_", "_atom_site_label",
                     "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "C1 0 0 0"});
    ws.kit->ScriptDialog(DIALOG_ADD_PHASE).Set(1334, "0").Set(1335, "0").Set(1336, "1").Set(1337, cif.string()).Press(1);
    AddPhase();
    EXPECT_EQ(ws.Boxes(), std::vector<std::string>{"Problem: Cannot read the symmetry operator x,y"});
    EXPECT_EQ(ws.Log().back(), cif.string() + ": Cannot read the symmetry operator x,y");
    EXPECT_EQ(ws.Lines(), before);
    EXPECT_EQ(jobControls().phaseCount, 1);
}

TEST(DeletePhase, WorkingCopyNotLoadableClosesTheProject) {
    PhaseWorkspace ws;
    uiRequest().deletePhaseNumber = 1;
    DeletePhase();
    EXPECT_EQ(ws.Log().back(), " Error opening project file.");
    EXPECT_EQ(projectFiles().projectPath, " ");
    for (int menu : {40014, 40040, 40007, 40048, 40053}) EXPECT_FALSE(ws.Enabled(menu)) << menu;
}

TEST(AddPhase, RefusedAtTenPhases) {
    PhaseWorkspace ws;
    std::vector<std::pair<std::string, std::vector<std::string>>> phases;
    for (int p = 0; p < 10; ++p) phases.push_back({"Phase " + std::to_string(p + 1), {"C" + std::to_string(p) + "  "}});
    ws.WriteWorkingCopy(Project(phases));
    const auto before = ws.Lines();
    uiRequest().addPhaseSource = 1;
    ws.kit->ScriptDialog(DIALOG_ADD_PHASE).Press(1);
    AddPhase();
    EXPECT_EQ(ws.Lines(), before);
    ASSERT_FALSE(ws.kit->boxes.empty());
    EXPECT_EQ(ws.kit->boxes.back().title, "Add phase");
}

TEST(ImportProjectPhase, WithoutPhnaOneAtom) {
    PhaseWorkspace ws;
    WriteLines(ws.data / "bare.rec", {Rec("TITL", "bare"), Rec("CELL", "4.0 4.0 4.0 90 90 90"),
                                      "XYZ       Cu1     29  0.00000  0.00000  0.00000  1.00000  0.40000",
                                      "XYZ       Cu2     29  0.50000  0.50000  0.00000  1.00000  0.40000"});
    jobControls().phaseCount = 1;
    projectModel().phases[0].phaseAtomCount = 3;
    ASSERT_EQ(ImportProjectPhase(2, (ws.data / "bare.rec").string()), 0);
    const ModelPhase& p = projectModel().phases[1];
    EXPECT_EQ(p.phaseTitle, "untitled");
    EXPECT_EQ(p.spaceGroup, "P 1");
    EXPECT_EQ(p.phaseAtomCount, 1);
    EXPECT_FLOAT_EQ(p.cell[0], 4.0f);
    EXPECT_EQ(projectModel().atoms[3].atomLabel, "Cu1");
    EXPECT_EQ(projectModel().totalAtomCount, 4);
    EXPECT_EQ(jobControls().phaseCount, 2);
    EXPECT_EQ(ImportProjectPhase(2, (ws.data / "none.rec").string()), 1);
    EXPECT_EQ(ws.Log().back(), " Error opening rec-file");
}

// A phase that does not fit into the 500 atom slots is refused, not cut.
TEST(ImportProjectPhase, MoreAtomsThanFitAreRefused) {
    PhaseWorkspace ws;
    const std::string xyz = "XYZ       Cu1     29  0.00000  0.00000  0.00000  1.00000  0.40000";
    WriteLines(ws.data / "two.rec", {Rec("TITL", "two"), Rec("PHNA", "2  0.0  0.0  1.0"), xyz, xyz});
    WriteLines(ws.data / "three.rec", {Rec("TITL", "three"), Rec("PHNA", "3  0.0  0.0  1.0"), xyz, xyz});   // counts more than it holds
    jobControls().phaseCount = 1;
    projectModel().phases[0].phaseAtomCount = 499;
    EXPECT_EQ(ImportProjectPhase(2, (ws.data / "two.rec").string()), 1);
    ASSERT_FALSE(ws.kit->boxes.empty());
    EXPECT_EQ(ws.kit->boxes.back().title, "Add phase");
    EXPECT_EQ(ws.kit->boxes.back().text, "Too many atoms: a project holds at most 500");
    EXPECT_EQ(jobControls().phaseCount, 1);

    projectModel().phases[0].phaseAtomCount = 498;
    ASSERT_EQ(ImportProjectPhase(2, (ws.data / "three.rec").string()), 0);
    EXPECT_EQ(projectModel().phases[1].phaseAtomCount, 2);
    EXPECT_EQ(projectModel().totalAtomCount, 500);
}


// A note after a symbol (after "!", or the words after it, beyond its 20
// columns too) is written back as typed by Add phase and Delete phase, for
// every phase they rewrite; a phase taken from another project brings its own.
TEST(PhaseCommands, NotesStayAfterTheSymbol) {
    const std::vector<std::string> notes = {"P 21/c ! monoclinic, typed by hand",
                                            "P 21/C  Second phase: a note that runs past column twenty",
                                            "P 21/C  Third"};
    auto project = [&notes] {
        std::vector<std::string> lines =
            Project({{"First", {"Si1 "}}, {"Second", {"O1  "}}, {"Third", {"C1  "}}});
        int n = 0;
        for (std::string& line : lines)
            if (line.rfind("SPGR", 0) == 0) line = Rec("SPGR", notes[size_t(n++)]);
        return lines;
    };
    {
        PhaseWorkspace ws;
        ws.WriteWorkingCopy(project());
        uiRequest().addPhaseSource = 1;
        ws.kit->ScriptDialog(DIALOG_ADD_PHASE).Press(1);
        AddPhase();
        EXPECT_EQ(ws.Records("SPGR"), (std::vector<std::string>{Rec("SPGR", notes[0]), Rec("SPGR", notes[1]),
                                                                Rec("SPGR", notes[2]), Rec("SPGR", "P 1")}));
    }
    {
        PhaseWorkspace ws;
        ws.WriteWorkingCopy(project());
        uiRequest().deletePhaseNumber = 2;
        DeletePhase();
        EXPECT_EQ(ws.Records("SPGR"), (std::vector<std::string>{Rec("SPGR", notes[0]), Rec("SPGR", notes[2])}));
    }
    {
        PhaseWorkspace ws;
        ws.WriteWorkingCopy(Project({{"First", {"Si1 "}}}));
        std::vector<std::string> other = Project({{"Rock salt", {"Na1 "}}});
        for (std::string& line : other)
            if (line.rfind("SPGR", 0) == 0) line = Rec("SPGR", "F m -3 m  rock salt, NaCl ! by hand");
        WriteLines(ws.data / "other.rec", other);
        uiRequest().addPhaseSource = 2;
        uiRequest().addPhaseSourceFile = (ws.data / "other.rec").string();
        ws.kit->ScriptDialog(DIALOG_ADD_PHASE).Press(1);
        AddPhase();
        EXPECT_EQ(ws.Records("SPGR"), (std::vector<std::string>{Rec("SPGR", "P 21/C"),
                                                                Rec("SPGR", "F m -3 m  rock salt, NaCl ! by hand")}));
    }
}

// A phase without HWTH (the last: records pair with the phases by
// position): Delete phase writes the widths a run took without it (w 0.03,
// and under split peaks the right side's w too), so the next run lists the
// same half-widths for the phases left.
TEST(DeletePhase, AnAddedHwthHoldsTheWidthsTheRunTookWithoutIt) {
    if (!HaveExamplePattern()) GTEST_SKIP() << "run scripts/fetch-example-data";
    for (const WidthsWithoutHwth& c : WIDTHS_WITHOUT_HWTH) {
        SCOPED_TRACE(std::string("profile ") + c.profile);
        PhaseWorkspace ws;
        CopyExamplePattern(ws.data);
        // The example (a calculation) with a third phase, without HWTH.
        std::vector<std::string> lines;
        for (const std::string& line : ReadLines(std::filesystem::path(KORVANE_SOURCE_DIR) / "examples/example.rec")) {
            if (line == "END") break;
            lines.push_back(line.rfind("JOBT", 0) == 0
                                ? Rec("JOBT", std::string("    2    ") + c.profile + "    3   -1    0    0    1    1")
                                : line);
        }
        for (const std::string& line :
             {Rec("PHTI", "Zn again"), Rec("PHNA", "    1"), Rec("SPGR", "P 63/M M C"),
              Rec("CELL", "2.665     2.665     4.947     90.0      90.0      120.0"),
              Rec("XYZ", "Zn       30 0.33333  0.66667  0.25     1.0      0.8       12  0  0  0"), Rec("SCAL", "0.001"),
              std::string("END")})
            lines.push_back(line);
        ws.WriteWorkingCopy(lines);
        const std::vector<std::string> before = ListedAfterRun(projectFiles().workingCopyFile, c.listed);
        const std::ptrdiff_t perPhase = 2 * std::ptrdiff_t(c.listed.size());   // each line and its values
        ASSERT_EQ(std::ptrdiff_t(before.size()), 3 * perPhase);
        uiRequest().deletePhaseNumber = 1;
        DeletePhase();
        ASSERT_EQ(ws.Records("HWTH").size(), 2u);
        EXPECT_EQ(ws.Records("HWTH")[1], Rec("HWTH", c.written));   // the phase that had none
        EXPECT_EQ(ListedAfterRun(projectFiles().workingCopyFile, c.listed),
                  std::vector<std::string>(before.begin() + perPhase, before.end()));
    }
}

}  // namespace
}  // namespace korvane::test
