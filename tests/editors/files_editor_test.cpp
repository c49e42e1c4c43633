// The files editor on a scratch working copy: defaults, the pattern format,
// output names at their defaults, a new working-copy name, the run buttons
// and the record layouts.
#include <gtest/gtest.h>

#include "editor_fixture.hpp"
#include "app/base/project_names.hpp"
#include "app/base/record_store.hpp"
#include "editors/project_editors.hpp"

namespace korvane::test {
namespace {

constexpr int FILES = 101;

// FRMT 9 (epf) has no button: none is checked, and OK keeps the code.
TEST(FilesEditor, WorkingCopyWithoutJobtAndFormat9) {
    EditorFixture f;
    f.Write({Rec("PHTI", "one"), Rec("FRMT", "    9"), "END"});
    f.kit->ScriptDialog(FILES).Press(1);
    EditFiles();
    const auto* d = f.kit->LastDialog(FILES);
    for (int radio = 1023; radio <= 1030; ++radio) EXPECT_EQ(d->shown.at(radio), "0") << radio;
    EXPECT_EQ(d->shown.at(1031), "1");
    EXPECT_EQ(d->shown.at(1016), "");
    EXPECT_FALSE(d->IsEnabled(1016));
    EXPECT_FALSE(d->IsEnabled(1041));
    EXPECT_FALSE(d->IsEnabled(1036));
    // No TITL line: all thirteen lines appended, blank ones too; without raw
    // data the job becomes a calculation.
    EXPECT_EQ(f.Lines(), (std::vector<std::string>{
                             Rec("PHTI", "one"),
                             "TITL",
                             Rec("JOBT", "    2    4    1   -1    0    0    0    1"),
                             Rec("FRMT", "    9"),
                             Rec("BGSC", "  0.000000  0.000000"),
                             Rec("CBGS", "   0.00000"),
                             "PWDT", "PWBG", "PWWG", "PWUT", "PWPR", "PWSM", "PWFO",
                             Rec("ENVI", "     0.000"),
                         }));
}

// Every FRMT code through OK: a code with a button shows it checked, any
// other none; untouched, the code is written as read (a missing record as
// 1, the run's reading), and a button picked writes its own code, epf's too.
// Browse offers the files of the code kept.
TEST(FilesEditor, AFormatCodeIsKeptUnlessAButtonIsPicked) {
    struct Case {
        const char* frmt;      // nullptr: no record
        int picked;            // the button clicked, 0 none
        int shown;             // the button checked on opening, 0 none
        const char* written;
        const char* filter;    // of the raw-data Browse
    } cases[] = {
        {nullptr, 0, 1023, "    1", "*.gdf|"},
        {"    1", 0, 1023, "    1", "*.gdf|"},
        {"    2", 0, 1024, "    2", "*.txt|"},
        {"    3", 0, 1025, "    3", "*.udf|"},
        {"    4", 0, 1026, "    4", "*.xrdml|"},
        {"    5", 0, 1027, "    5", "*.xy|"},
        {"    6", 0, 1028, "    6", "*.dat|"},
        {"    7", 0, 1029, "    7", "*.uxd|"},
        {"    8", 0, 1030, "    8", "*.cif|"},
        {"    9", 0, 0, "    9", "*.epf|"},
        {"    0", 0, 0, "    0", "*.*|"},
        {"   10", 0, 0, "   10", "*.*|"},
        {"    9", 1027, 0, "    5", "*.xy|"},    // xy picked on an epf project
        {"    9", 1023, 0, "    1", "*.gdf|"},
        {"    2", 1029, 1024, "    7", "*.uxd|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frmt ? c.frmt : "no FRMT") + ", button " + std::to_string(c.picked));
        EditorFixture f;
        std::vector<std::string> lines = {Rec("TITL", "t"), Rec("PWDT", "data.x")};
        if (c.frmt) lines.push_back(Rec("FRMT", c.frmt));
        lines.push_back("END");
        f.Write(lines);
        f.kit->fileAnswers = {""};   // the Browse chooses nothing
        auto& script = f.kit->ScriptDialog(FILES);
        if (c.picked != 0) script.Change(c.picked, "1");
        script.Press(1038).Press(1);
        EditFiles();
        const auto* d = f.kit->LastDialog(FILES);
        for (int radio = 1023; radio <= 1030; ++radio)
            EXPECT_EQ(d->shown.at(radio), radio == c.shown ? "1" : "0") << radio;
        ASSERT_EQ(f.kit->fileRequests.size(), 1u);
        EXPECT_EQ(f.kit->fileRequests[0].filter, c.filter);
        EXPECT_EQ(f.Records("FRMT"), std::vector<std::string>{Rec("FRMT", c.written)});
    }
}

TEST(FilesEditor, ValuesNamesAndDefaultsRoundTrip) {
    EditorFixture f;
    f.Write({Rec("TITL", "a title"), Rec("PWDT", "data.xy"), Rec("PWUT", "%test.out"),
             Rec("PWSM", "other.sum"), Rec("FRMT", "    5"), Rec("PHTI", "one"), "END"});
    const std::string longTitle(100, 't');
    f.kit->ScriptDialog(FILES)
        .Set(1012, longTitle)
        .Change(1022, "1")
        .Set(1020, "1.5")
        .Set(1021, "2.25")
        .Change(1033, "1")     // the summary back to its default
        .Change(1034, "0")     // the Fourier file gets a name of its own
        .Set(1019, "maps.fou")
        .Press(1);
    EditFiles();
    const auto* d = f.kit->LastDialog(FILES);
    EXPECT_EQ(d->shown.at(1027), "1");   // xy
    EXPECT_EQ(d->shown.at(1013), "data.xy");
    EXPECT_EQ(d->shown.at(1018), "other.sum");
    EXPECT_EQ(d->shown.at(1033), "0");
    EXPECT_TRUE(d->IsEnabled(1036));
    EXPECT_EQ(f.Lines(), (std::vector<std::string>{
                             Rec("TITL", longTitle),
                             Rec("JOBT", "    2    4    1   -1    0    0    0    1"),
                             Rec("FRMT", "    5"),
                             Rec("BGSC", "  1.500000  0.000000"),
                             Rec("CBGS", "   1.00000"),
                             Rec("PWDT", "data.xy"),
                             Rec("PWFO", "maps.fou"),
                             Rec("ENVI", "     2.250"),
                             Rec("PHTI", "one"),
                         }));

    // The next call shows the first 60 characters of the title, the summary
    // and listing at their defaults and the Fourier file's own name.
    f.kit->ScriptDialog(FILES).Press(2);
    EditFiles();
    d = f.kit->LastDialog(FILES);
    EXPECT_EQ(d->shown.at(1012), std::string(60, 't'));
    EXPECT_EQ(d->shown.at(1033), "1");
    EXPECT_EQ(d->shown.at(1019), "maps.fou");
    EXPECT_EQ(projectFiles().summaryFile, "%test.sum");
    EXPECT_EQ(projectFiles().fourierFile, "maps.fou");

    // A plain OK writes the title as it was, all of it, though the field
    // showed 60 characters; a title the user edits is written as typed.
    f.kit->ScriptDialog(FILES).Press(1);
    EditFiles();
    EXPECT_EQ(f.Records("TITL"), std::vector<std::string>{Rec("TITL", longTitle)});
    f.kit->ScriptDialog(FILES).Set(1012, "edited").Press(1);
    EditFiles();
    EXPECT_EQ(f.Records("TITL"), std::vector<std::string>{Rec("TITL", "edited")});
}

TEST(FilesEditor, RunButtonsAndTheRawDataField) {
    struct Case {
        const char* jobt;
        int button;
        const char* rawData;   // typed into 1013
        const char* written;
    } cases[] = {
        {"    1    4    1   -1    0    0    0    1", 1035, "data.xy", "    5"},
        {"    0    4    1   -1    0    0    0    1", 1037, "data.xy", "    2"},
        {"    5    4    1   -1    0    0    0    1", 1, "", "    3"},   // no raw data: calculation
    };
    for (const Case& c : cases) {
        EditorFixture f;
        f.Write({Rec("TITL", "t"), Rec("JOBT", c.jobt), Rec("PWDT", "data.xy"), "END"});
        f.kit->ScriptDialog(FILES).Set(1013, c.rawData).Press(c.button);
        EditFiles();
        EXPECT_EQ(f.Records("JOBT")[0].substr(10, 5), c.written) << c.jobt;
        EXPECT_EQ(f.runs, c.button == 1 ? 0 : 1);
    }
    // Typing a blank raw-data name disables Refine and Compare at once.
    EditorFixture f;
    f.Write({Rec("TITL", "t"), Rec("PWDT", "data.xy"), "END"});
    f.kit->ScriptDialog(FILES).Change(1013, "").Press(1036).Press(2);
    EditFiles();
    EXPECT_EQ(f.kit->dialogErrors, std::vector<std::string>{"button 1036 is disabled"});
    EXPECT_EQ(projectFiles().rawDataPresent, 0);
}

TEST(FilesEditor, BrowseUsesTheFormatsExtension) {
    EditorFixture f;
    f.Write({Rec("TITL", "t"), "END"});
    f.kit->fileAnswers = {"pattern.dat", "", "list.out"};
    f.kit->ScriptDialog(FILES).Change(1028, "1").Press(1038).Press(1039).Change(1031, "0").Press(1041).Press(1);
    EditFiles();
    ASSERT_EQ(f.kit->fileRequests.size(), 3u);
    EXPECT_EQ(f.kit->fileRequests[0].title, "Select raw data file");
    EXPECT_EQ(f.kit->fileRequests[0].filter, "*.dat|");
    EXPECT_EQ(f.kit->fileRequests[0].initialName, "*.dat");
    EXPECT_EQ(f.kit->fileRequests[2].filter, "List file|*.out|");
    EXPECT_TRUE(f.kit->LastDialog(FILES)->IsEnabled(1036));
    EXPECT_EQ(f.Records("PWDT")[0], Rec("PWDT", "pattern.dat"));
    EXPECT_EQ(f.Records("PWUT")[0], Rec("PWUT", "list.out"));
    EXPECT_EQ(f.Records("FRMT")[0], Rec("FRMT", "    6"));
}

TEST(FilesEditor, NewWorkingCopyNameCopiesTheOldFileFirst) {
    EditorFixture f;
    f.Write({Rec("TITL", "old"), Rec("PHTI", "one"), "END"});
    const auto before = f.Lines();
    f.kit->ScriptDialog(FILES).Change(1032, "0").Set(1017, "copy.par").Set(1012, "new").Press(1);
    EditFiles();
    EXPECT_EQ(f.Lines(), before);
    EXPECT_EQ(projectFiles().workingCopyFile, "copy.par");
    const auto copy = f.Lines(f.dir / "copy.par");
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(copy[0], Rec("TITL", "new"));
    EXPECT_EQ(f.Records("PWPR").size(), 0u);

    // A copy that fails writes nothing.
    EditorFixture g;
    g.Write({Rec("TITL", "old"), "END"});
    g.kit->ScriptDialog(FILES).Change(1032, "0").Set(1017, "no/such/dir/x.par").Press(1);
    EditFiles();
    EXPECT_EQ(g.Log().back(), "Error copying file. No file update.");
    EXPECT_EQ(g.Lines(), (std::vector<std::string>{Rec("TITL", "old"), "END"}));
    EXPECT_EQ(projectFiles().workingCopyFile, "%test.par");   // the old working copy stays in use
    EXPECT_EQ(projectFiles().projectTitle, "old");
}

// A typed output name outside the project's directory is refused with a box
// and the default is written in its place; a name inside the directory stays.
TEST(FilesEditor, OutputNamesOutsideTheProjectDirectoryAreRefused) {
    EditorFixture f;
    f.Write({Rec("TITL", "t"), Rec("PHTI", "one"), "END"});
    f.kit->ScriptDialog(FILES)
        .Change(1031, "0").Set(1016, "../thesis.txt")
        .Change(1033, "0").Set(1018, "sub/s.sum")
        .Press(1);
    EditFiles();
    EXPECT_EQ(projectFiles().listingFile, "%test.out");
    EXPECT_EQ(projectFiles().summaryFile, "sub/s.sum");
    ASSERT_EQ(f.kit->boxes.size(), 1u);
    EXPECT_EQ(f.kit->boxes[0].title, "Error");
    EXPECT_EQ(f.kit->boxes[0].text,
              "PWUT names ../thesis.txt, outside the project directory; %test.out is used instead");
    EXPECT_TRUE(f.Records("PWUT").empty());
    EXPECT_EQ(f.Records("PWSM"), (std::vector<std::string>{Rec("PWSM", "sub/s.sum")}));
}

// An output name that names the project file itself takes its default with
// a box, as the other clashes do; the dialog's other edits are written and
// the run button still runs.
TEST(FilesEditor, OutputNamesNamingTheProjectFileTakeTheirDefaults) {
    struct Case {
        int defaultBox, field;
        const char* key;
        const char* fallback;
    } cases[] = {{1031, 1016, "PWUT", "%test.out"}, {1032, 1017, "PWPR", "%test.par"},
                 {1033, 1018, "PWSM", "%test.sum"}, {1034, 1019, "PWFO", "%test.fou"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EditorFixture f;
        f.Write({Rec("TITL", "old"), Rec("CBGS", "5011.0"), Rec("PHTI", "one"), "END"});
        f.Write({Rec("TITL", "the project"), "END"}, f.dir / "test.rec");
        f.kit->ScriptDialog(FILES).Change(c.defaultBox, "0").Set(c.field, "test.rec").Set(1012, "new").Press(1037);
        EditFiles();
        ASSERT_EQ(f.kit->boxes.size(), 1u);
        EXPECT_EQ(f.kit->boxes[0].title, "Error");
        EXPECT_EQ(f.kit->boxes[0].text,
                  std::string(c.key) + " names test.rec, the project file; " + c.fallback + " is used instead");
        EXPECT_EQ(f.Records("TITL"), std::vector<std::string>{Rec("TITL", "new")});
        EXPECT_TRUE(f.Records(c.key).empty());
        EXPECT_EQ(f.Lines(f.dir / "test.rec"), (std::vector<std::string>{Rec("TITL", "the project"), "END"}));
        EXPECT_EQ(projectFiles().workingCopyFile, "%test.par");
        EXPECT_EQ(projectFiles().listingFile, "%test.out");
        EXPECT_EQ(f.runs, 1);
    }

    // A codeword with a parameter number keeps it through OK.
    EditorFixture f;
    f.Write({Rec("TITL", "old"), Rec("CBGS", "5011.0"), "END"});
    f.kit->ScriptDialog(FILES).Press(1);
    EditFiles();
    EXPECT_EQ(f.kit->LastDialog(FILES)->shown.at(1022), "1");
    EXPECT_EQ(f.Records("CBGS")[0], Rec("CBGS", " 5011.0000"));
}

// Every name typed with blanks around it, in every file field: the name the
// program keeps is the one its record gives back to every reader, so that
// the open of the project as Update makes it settles the same names without
// a box; a name that, blanks dropped, is the project file takes its default
// with the box of that clash.
TEST(FilesEditor, TheNameKeptIsTheNameEveryReaderTakes) {
    struct Field {
        int defaultBox, field;   // defaultBox 0: an input file
        const char* key;
        std::string ProjectFiles::*kept;
    } fields[] = {{0, 1013, "PWDT", &ProjectFiles::rawDataFile},
                  {0, 1014, "PWWG", &ProjectFiles::weightingFile},
                  {0, 1015, "PWBG", &ProjectFiles::backgroundFile},
                  {1031, 1016, "PWUT", &ProjectFiles::listingFile},
                  {1032, 1017, "PWPR", &ProjectFiles::workingCopyFile},
                  {1033, 1018, "PWSM", &ProjectFiles::summaryFile},
                  {1034, 1019, "PWFO", &ProjectFiles::fourierFile}};
    const std::vector<std::string> names = {"maps.x", "sub/x 2.dat", "1 2", "test.rec"};
    const std::vector<std::string> leads = {"", " ", "     "}, trails = {"", "   "};
    for (const Field& field : fields)
        for (const std::string& name : names)
            for (const std::string& lead : leads)
                for (const std::string& trail : trails) {
                    const std::string typed = lead + name + trail;
                    SCOPED_TRACE(std::string(field.key) + " '" + typed + "'");
                    EditorFixture f;
                    fs::create_directory(f.dir / "sub");
                    f.Write({Rec("TITL", "old"), Rec("PWDT", "data.xy"), "END"});
                    f.Write({Rec("TITL", "the project"), "END"}, f.dir / "test.rec");
                    auto& dialog = f.kit->ScriptDialog(FILES);
                    if (field.defaultBox != 0) dialog.Change(field.defaultBox, "0");
                    dialog.Set(field.field, typed).Press(1);
                    EditFiles();
                    const bool output = field.defaultBox != 0;
                    const std::string kept = projectFiles().*field.kept;
                    if (output && name == "test.rec") {
                        ASSERT_EQ(f.kit->boxes.size(), 1u);
                        EXPECT_EQ(f.kit->boxes[0].text.rfind(std::string(field.key) + " names test.rec, the project file", 0), 0u)
                            << f.kit->boxes[0].text;
                        EXPECT_NE(kept, "test.rec");
                    } else {
                        EXPECT_EQ(f.kit->boxes.size(), 0u) << (f.kit->boxes.empty() ? "" : f.kit->boxes[0].text);
                        EXPECT_EQ(kept, name);
                    }
                    // The working copy in use, read as every reader reads it.
                    const std::string bytes = ReadText(f.dir / projectFiles().workingCopyFile);
                    std::string recorded;
                    if (!output) {
                        ASSERT_TRUE(FindRecordInText(bytes, field.key, recorded));
                        EXPECT_EQ(recorded, kept);
                        continue;
                    }
                    const size_t boxes = f.kit->boxes.size();
                    ProjectNames settled;
                    ASSERT_TRUE(SettleProjectNames(projectFiles().projectPath, WrittenOutputNames(bytes),
                                                   WrittenInputNames(bytes), NamesFor::Shell,
                                                   ProjectFileOutput::Refused, settled));
                    EXPECT_EQ(f.kit->boxes.size(), boxes);
                    EXPECT_EQ(NameOfKey(settled, field.key), kept);
                }
}

// A name longer than its record holds (246 characters) is refused where it
// was typed: a box, and nothing is written; the names in use stay.
TEST(FilesEditor, ANameLongerThanItsRecordIsRefused) {
    const std::string longName = std::string(247, 'n');
    struct Case { int defaultBox, field; const char* key; } cases[] = {{0, 1013, "PWDT"}, {1031, 1016, "PWUT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EditorFixture f;
        f.Write({Rec("TITL", "old"), Rec("PWDT", "data.xy"), "END"});
        const std::vector<std::string> before = f.Lines();
        const ProjectFiles inUse = projectFiles();
        auto& dialog = f.kit->ScriptDialog(FILES);
        if (c.defaultBox != 0) dialog.Change(c.defaultBox, "0");
        dialog.Set(c.field, "  " + longName).Set(1012, "new").Press(1);
        EditFiles();
        ASSERT_EQ(f.kit->boxes.size(), 1u);
        EXPECT_EQ(f.kit->boxes[0].text, std::string(c.key) + " names " + longName +
                                            ", over 246 characters, more than its record holds; nothing is written");
        EXPECT_EQ(f.Lines(), before);
        EXPECT_EQ(projectFiles().listingFile, inUse.listingFile);
        EXPECT_EQ(projectFiles().rawDataFile, "data.xy");
        EXPECT_EQ(f.runs, 0);
    }
}

TEST(FilesEditor, GuardsAndMissingWorkingCopy) {
    EditorFixture f;
    projectFiles().projectKind = 2;
    EditFiles();
    EditControls();
    EditGlobals();
    EXPECT_TRUE(f.kit->dialogs.empty());
    projectFiles().projectKind = 0;
    EditFiles();
    EXPECT_EQ(f.Log().back(), " Error opening parfile %test.par");
    EditGlobals();
    EXPECT_EQ(f.Log().back(), " Error opening parfile");
    EXPECT_TRUE(f.kit->dialogs.empty());
}

}  // namespace
}  // namespace korvane::test
