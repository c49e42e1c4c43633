// The project model: reading the phase, atom and restraint records of a
// working copy with their defaults, and writing them back in three batches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "app/base/record_store.hpp"
#include "editor_fixture.hpp"
#include "editors/project_editors.hpp"

namespace korvane::test {
namespace {

void readModel(const EditorFixture& f) {
    ASSERT_GT(LoadProjectRecords(f.parFile.string()), 0);
    EXPECT_TRUE(ReadProjectModel());
    FreeProjectRecords();
}

// Columns worked by hand from the layouts: XYZ is A4,3X,I3,5F9.5,4I3 from
// column 11; SCAL E12.4,F10.3; CRES A4,6X,F10.3,F10.0 (distance, weight).
const std::vector<std::string> TWO_PHASES = {
    Rec("TITL", "two phases"),
    Rec("JOBT", "    0    1    2   -1    0    2    0    1"),
    Rec("PHTI", "first"),
    Rec("PHNA", "    2  0.0  0.0  0.0  1.0  0.0  0.0  0.0  0.0  0.0"),
    Rec("SPGR", "P 21/C"),
    Rec("SCAL", "  0.1000E-02     0.500"),
    Rec("CELL", "   5.00000   6.00000   7.00000  90.00000 100.00000  90.00000"),
    Rec("ASYM", "   1.00000   0.00000   1.00000    1"),
    Rec("PHTI", "second"),
    Rec("SPGR", "F M 3 M"),
    Rec("SCAL", "  0.2000E-01     0.000"),
    Rec("ASYM", "   1.00000   0.30000   1.00000"),
    Rec("XYZ", "SI1    14  0.10000  0.20000  0.30000  1.00000  0.50000  1  0  0  0"),
    Rec("BETA", "SI1       0.01000  0.00000  0.00000  0.00000  0.00000  0.00000"),
    Rec("XYZ", "O1      1  0.40000  0.50000  0.60000  1.00000  0.90000  1  0  0  0"),
    Rec("XYZ", "NA1   150  0.00000  0.00000  0.00000  1.00000  1.00000 48  1  1  1"),
    Rec("CRES", "SI1       " "     1.620" "      100."),
    Rec("LRES", "O1  555001 O1  655002"),
    Rec("CRES", "O1        " "     2.000" "       10."),
    "END",
};

TEST(ProjectModel, ReadsPhasesAtomsAndRestraintsWithDefaults) {
    EditorFixture f;
    f.Write(TWO_PHASES);
    readModel(f);
    const ProjectModel& m = projectModel();
    EXPECT_EQ(jobControls().phaseCount, 2);
    EXPECT_EQ(projectFiles().rawDataPresent, 0);

    const ModelPhase& p1 = m.phases[0];
    EXPECT_EQ(p1.phaseTitle, "first");
    EXPECT_EQ(p1.phaseAtomCount, 2);
    // A zero vector 1 and vector 2 take their defaults; the Voigt vector is read.
    EXPECT_EQ(p1.orientationVectors, (std::array<float, 6>{0, 0, 1, 0, 1, 0}));
    EXPECT_EQ(p1.voigtVector, (std::array<float, 3>{1, 0, 0}));
    EXPECT_FLOAT_EQ(p1.scaleFactor, 0.001f);
    EXPECT_FLOAT_EQ(p1.cell[4], 100.0f);
    EXPECT_EQ(m.orientationKindFlag, 1);

    // Phase 2 has no PHNA, CELL, HWTH or PKSH: one atom and the defaults
    // (the widths a run takes without HWTH: w 0.03).
    const ModelPhase& p2 = m.phases[1];
    EXPECT_EQ(p2.phaseAtomCount, 1);
    EXPECT_EQ(p2.orientationVectors, (std::array<float, 6>{0, 0, 1, 0, 1, 0}));
    EXPECT_EQ(p2.voigtVector, (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(p2.cell, (std::array<float, 6>{10, 10, 10, 90, 90, 90}));
    EXPECT_EQ(p2.halfWidths, (std::array<float, 8>{0, 0, 0.03f, 0, 0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(p2.peakShapes[0], 0.5f);
    EXPECT_FLOAT_EQ(p2.asymmetryCorrection, 0.3f);

    // Atoms in file order; a type above 100 read as 100; one BETA for three atoms.
    ASSERT_EQ(m.totalAtomCount, 3);
    EXPECT_EQ(m.atoms[0].atomLabel, "SI1");
    EXPECT_EQ(m.atoms[0].atomType, 14);
    EXPECT_FLOAT_EQ(m.atoms[0].atomValues[5], 0.01f);
    EXPECT_EQ(m.atoms[1].atomType, 1);
    EXPECT_EQ(m.atoms[2].atomType, 100);
    EXPECT_EQ(m.atoms[2].atomFlags, (std::array<int, 4>{48, 1, 1, 1}));
    EXPECT_FLOAT_EQ(m.atoms[2].atomValues[5], 0.0f);

    // The second CRES has no LRES: one complete pair.
    ASSERT_EQ(m.restraintCount, 1);
    EXPECT_EQ(m.restraints[0].restraintLabels[0], "SI1");
    EXPECT_EQ(m.restraints[0].restraintLabels[2], "O1");
    EXPECT_EQ(m.restraints[0].restraintCodes[2], 655002);
    EXPECT_EQ(m.restraints[0].restraintLabels[3], "");
    EXPECT_FLOAT_EQ(m.restraints[0].restraintWeights, 100.0f);
    EXPECT_FLOAT_EQ(m.restraints[0].restraintDistances, 1.62f);
}

TEST(ProjectModel, WorkingCopyWithoutAtomsReadsTheDefaultAtom) {
    EditorFixture f;
    f.Write({Rec("PWDT", "data.gdf"), Rec("SPGR", "P 1"), "END"});
    readModel(f);
    const ProjectModel& m = projectModel();
    EXPECT_EQ(projectFiles().rawDataPresent, 1);
    EXPECT_EQ(jobControls().jobCode, 0);
    EXPECT_EQ(jobControls().scatteringSetCount, 0);   // no JOBT: the types are element numbers
    ASSERT_EQ(m.totalAtomCount, 1);
    EXPECT_EQ(m.atoms[0].atomLabel, "H");
    EXPECT_EQ(m.atoms[0].atomValues, (std::array<float, 11>{0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(m.atoms[0].atomFlags, (std::array<int, 4>{1, 0, 0, 0}));
}

// An SPGR record is the symbol the dialog shows and the note after it as
// the file holds it: what every reader takes for the symbol with its mark
// (within the record's 20 columns), then the rest, blanks, "!" and tabs
// included. A record no reader takes keeps its 20 columns as the symbol.
// Read and written back, every record stays as it was.
TEST(ProjectModel, SpgrRecordsAreASymbolAndTheNoteAfterIt) {
    struct Case {
        const char* data;
        const char* symbol;
        const char* note;
    } cases[] = {
        {"F -4 3 M", "F -4 3 M", ""},
        {"F -4 3 M ! typed by hand", "F -4 3 M", " ! typed by hand"},
        {"F -4 3 M  cubic SiC 3C polytype", "F -4 3 M", "  cubic SiC 3C polytype"},
        {"F-43m SiC", "F-43m", " SiC"},
        {"Fd-3m:2  spinel", "Fd-3m:2", "  spinel"},
        {"R -3 M R  Bi2Te3", "R -3 M R", "  Bi2Te3"},
        {"R 3 m :R", "R 3 m :R", ""},
        {"R-3mH ! hexagonal axes", "R-3mH", " ! hexagonal axes"},
        {"  P 21/C  indented", "  P 21/C", "  indented"},
        {"P 1\tcubic", "P 1", "\tcubic"},
        {"P 1!x", "P 1", "!x"},
        // no reader takes them: the 20 columns
        {"Q 9 9  note", "Q 9 9  note", ""},
        {"R -3 M  rhombohedral axes", "R -3 M  rhombohedral", " axes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        ModelPhase phase;
        SetSpaceGroupRecord(phase, c.data);
        EXPECT_EQ(phase.spaceGroup, c.symbol);
        EXPECT_EQ(phase.spaceGroupNote, c.note);
        EXPECT_EQ(SpaceGroupRecordData(phase), c.data);
    }
    // Through a working copy, ten phases at a time.
    for (size_t first = 0; first < std::size(cases); first += MAX_PHASES) {
        const size_t count = std::min<size_t>(MAX_PHASES, std::size(cases) - first);
        std::vector<std::string> lines = {Rec("JOBT", "    0    1   " + std::to_string(count))};
        std::vector<std::string> records;
        for (size_t p = first; p < first + count; ++p) {
            lines.push_back(Rec("PHNA", "    0"));
            lines.push_back(Rec("SPGR", cases[p].data));
            records.push_back(Rec("SPGR", cases[p].data));
        }
        lines.push_back("END");
        EditorFixture f;
        f.Write(lines);
        readModel(f);
        for (size_t p = first; p < first + count; ++p)
            EXPECT_EQ(projectModel().phases[p - first].spaceGroup, cases[p].symbol);
        EXPECT_TRUE(WriteProjectModel());
        EXPECT_EQ(f.Records("SPGR"), records);
    }
}

// The written lines, columns worked by hand from the layouts.
TEST(ProjectModel, WritesAllPhasesAndAtomsInTheirLayouts) {
    EditorFixture f;
    f.Write(TWO_PHASES);
    readModel(f);
    projectModel().atoms[1].atomLabel = "";      // written as X
    projectModel().restraints[0].restraintWeights = 100.4f;
    projectModel().restraints[0].restraintDistances = 2.1234f;
    WriteProjectModel();

    EXPECT_EQ(f.Records("JOBT"), std::vector<std::string>{Rec("JOBT", "    0    1    2   -1    0    2    0    1")});
    EXPECT_EQ(f.Records("SCAL")[0], Rec("SCAL", " 0.10000E-02     0.500"));
    EXPECT_EQ(f.Records("PHNA")[1], Rec("PHNA", "    1  0.0  0.0  1.0  0.0  0.0  1.0  0.0  1.0  0.0"));
    EXPECT_EQ(f.Records("ASYM"),
              (std::vector<std::string>{Rec("ASYM", "  1.000000  0.000000  1.000000    1"),
                                        Rec("ASYM", "  1.000000  0.300000  1.000000")}));
    EXPECT_EQ(f.Records("XYZ")[1], Rec("XYZ", "X        1  0.40000  0.50000  0.60000  1.00000  0.90000  1  0  0  0"));
    EXPECT_EQ(f.Records("BETA").size(), 3u);
    EXPECT_EQ(f.Records("CXYZ")[1], "CXYZ      " + std::string("     0.000     0.000     0.000     0.000     0.000"));
    // The weight keeps its decimal; a whole weight is written as "100.". The
    // CRES without its LRES is kept as it stood, after the pair.
    EXPECT_EQ(f.Records("CRES"), (std::vector<std::string>{Rec("CRES", "SI1       " "     2.123" "     100.4"),
                                                           Rec("CRES", "O1        " "     2.000" "       10.")}));
    EXPECT_EQ(f.Records("LRES")[0], Rec("LRES", "O1  555001 O1  655002          0          0          0          0"));

    // The batches stand where their first keys stood: JOBT's block after TITL,
    // the SCAL block where the first SCAL stood.
    std::vector<std::string> lines = f.Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], Rec("TITL", "two phases"));
    EXPECT_EQ(lines[1].substr(0, 4), "JOBT");
    EXPECT_EQ(lines[2], Rec("PHTI", "first"));

    // What was written reads back the same.
    readModel(f);
    EXPECT_EQ(projectModel().atoms[1].atomLabel, "X");
    EXPECT_EQ(projectModel().phases[1].spaceGroup, "F M 3 M");
    EXPECT_EQ(projectModel().restraintCount, 1);
    EXPECT_FLOAT_EQ(projectModel().restraints[0].restraintWeights, 100.4f);
}

// Generated restraints, written by the phase editor and read back: every
// weight as given (whole or with decimals, 0.001 to 1e6), every distance to
// the three decimals it is written with, none taken for a record of the
// earlier order.
TEST(ProjectModel, RestraintsReadBackAsWritten) {
    EditorFixture f;
    f.Write(TWO_PHASES);
    readModel(f);
    std::mt19937 random(57);
    std::uniform_real_distribution<float> exponent(-3, 6), distance(0.5f, 12);
    std::uniform_int_distribution<int> decimals(0, 4);
    ProjectModel& model = projectModel();
    model.restraintCount = 300;
    for (int r = 0; r < model.restraintCount; ++r) {
        ModelRestraint& line = model.restraints[r];
        line.restraintLabels = {"SI1", "O1"};
        const float scale = std::pow(10.0f, float(decimals(random)));
        line.restraintWeights = r < 4 ? std::array{0.4f, 2500.0f, 0.0f, 100.4f}[r]
                                      : std::round(std::pow(10.0f, exponent(random)) * scale) / scale;
        line.restraintDistances = r % 7 == 0 ? std::round(distance(random)) : distance(random);
    }
    const ProjectModel written = model;
    WriteProjectModel();
    readModel(f);
    ASSERT_EQ(projectModel().restraintCount, written.restraintCount);
    for (int r = 0; r < written.restraintCount; ++r) {
        const ModelRestraint &a = written.restraints[r], &b = projectModel().restraints[r];
        EXPECT_EQ(b.restraintWeights, a.restraintWeights) << "restraint " << r + 1;
        EXPECT_NEAR(b.restraintDistances, a.restraintDistances, 0.0005f) << "restraint " << r + 1;
    }
    EXPECT_TRUE(std::none_of(f.Log().begin(), f.Log().end(), [](const std::string& l) {
        return l.find("weight before the distance") != std::string::npos;
    }));
}

// The restraints taken out: WRES and their CRES and LRES records go; the
// CRES without an LRES, which no dialog showed, stays, after the rest.
// Without JOBT one phase is read: the second phase's records are kept
// beyond it, after the first phase's.
TEST(ProjectModel, NoRestraintsRemovesTheirRecordsAndNoJobtAppends) {
    EditorFixture f;
    std::vector<std::string> lines = TWO_PHASES;
    lines.erase(lines.begin() + 1);   // JOBT
    lines.insert(lines.end() - 1, Rec("WRES", "     10.00"));
    f.Write(lines);
    readModel(f);
    ASSERT_EQ(jobControls().phaseCount, 1);
    projectModel().restraintCount = 0;
    WriteProjectModel();
    EXPECT_TRUE(f.Records("WRES").empty());
    EXPECT_EQ(f.Records("CRES"), std::vector<std::string>{Rec("CRES", "O1        " "     2.000" "       10.")});
    EXPECT_TRUE(f.Records("LRES").empty());
    // Batch 1 appended after the kept lines: its PHTI lines come after the atoms.
    std::vector<std::string> out = f.Lines();
    EXPECT_EQ(out[0], Rec("TITL", "two phases"));
    EXPECT_EQ(out[1].substr(0, 4), "SCAL");   // batch 2 where the first SCAL stood
    EXPECT_EQ(out[out.size() - 3], Rec("PHTI", "second"));
    EXPECT_EQ(out[out.size() - 2], Rec("SPGR", "F M 3 M"));
    EXPECT_EQ(out[out.size() - 1].substr(0, 4), "CRES");
    EXPECT_EQ(f.Records("PHTI"), (std::vector<std::string>{Rec("PHTI", "first"), Rec("PHTI", "second")}));
    EXPECT_EQ(f.Records("SCAL")[1], Rec("SCAL", "  0.2000E-01     0.000"));

    // With no restraint read and none made, an OK leaves a lone WRES and a
    // CRES without its LRES as they stand.
    f.Write({Rec("TITL", "t"), Rec("JOBT", "    0    1    1"), Rec("PHNA", "    1"),
             Rec("XYZ", "A      1  0.1 0.2 0.3 1.0 1.0  1  0  0  0"), Rec("WRES", "  0.001"),
             Rec("CRES", "A         1.5 2500"), "END"});
    uiRequest().editPhaseNumber = 1;
    f.kit->ScriptDialog(113).Press(1);
    EditPhase();
    EXPECT_EQ(f.Records("WRES"), std::vector<std::string>{Rec("WRES", "  0.001")});
    EXPECT_EQ(f.Records("CRES"), std::vector<std::string>{Rec("CRES", "A         1.5 2500")});
    EXPECT_NE(std::find(f.Log().begin(), f.Log().end(), "1 CRES record without a pair (CRES, then LRES) is kept, not shown"),
              f.Log().end());
}

// Records shorter than their layouts, as a refinement writes HWTH and PKSH
// and as the shipped example writes its codewords: the values they do not
// hold read 0; a CELL without angles has them at 90.
TEST(ProjectModel, ShortRecordsReadTheirMissingValuesAsZero) {
    EditorFixture f;
    f.Write({Rec("JOBT", "    0    1    1"), Rec("PHTI", "SiC"), Rec("PHNA", "    2"), Rec("SPGR", "F -4 3 M"),
             Rec("CELL", "4.3596"), Rec("SCAL", "0.01"), Rec("HWTH", "0.000000  0.000000  2.399139"),
             Rec("PKSH", "1.000000  0.000000  0.000000"), Rec("CSCA", "91.0"), Rec("CCEL", "101.0"),
             Rec("CHWT", "0.0       0.0       111.0"), Rec("CASY", "161.0"), Rec("CPKS", "181.0"),
             Rec("ASYM", "1.0"), Rec("XYZ", "Si       14 0.0      0.0      0.0      1.0      0.5       24"),
             Rec("XYZ", "C         6 0.25     0.25     0.25     1.0      0.5       24  0  0  0"),
             Rec("CXYZ", "0.0 0.0 0.0 0.0 31.0"), "END"});
    readModel(f);
    const ModelPhase& p = projectModel().phases[0];
    EXPECT_EQ(p.phaseAtomCount, 2);
    EXPECT_EQ(p.orientationVectors, (std::array<float, 6>{0, 0, 1, 0, 1, 0}));
    EXPECT_EQ(p.cell, (std::array<float, 6>{4.3596f, 0, 0, 90, 90, 90}));
    EXPECT_FLOAT_EQ(p.scaleFactor, 0.01f);
    EXPECT_EQ(p.halfWidths, (std::array<float, 8>{0, 0, 2.399139f, 0, 0, 0, 0, 0}));
    EXPECT_EQ(p.peakShapes, (std::array<float, 6>{1, 0, 0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(p.scaleCodeword, 91.0f);
    EXPECT_EQ(p.cellCodewords, (std::array<float, 6>{101, 0, 0, 0, 0, 0}));
    EXPECT_EQ(p.halfWidthCodewords, (std::array<float, 8>{0, 0, 111, 0, 0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(p.orientationParameter1Codeword, 161.0f);
    EXPECT_EQ(p.peakShapeCodewords, (std::array<float, 6>{181, 0, 0, 0, 0, 0}));
    EXPECT_EQ((std::array{p.orientationParameter1, p.asymmetryCorrection, p.orientationParameter2}),
              (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(projectModel().atoms[0].atomFlags, (std::array<int, 4>{24, 0, 0, 0}));
    EXPECT_FLOAT_EQ(projectModel().atoms[0].atomCodewords[4], 31.0f);
    EXPECT_EQ(jobControls().backgroundType, 0);   // JOBT items it does not hold
}

// Phase atom counts that disagree with the atom records: records after the
// counted atoms are kept with their own BETA, CXYZ and CBET, after the
// counted atoms; a count above the records is refused with a box naming the
// counts, nothing written (lowering it would change the count, or pass an
// atom of the next phase to this one).
TEST(ProjectModel, AtomCountsAndAtomRecordsOutOfStep) {
    EditorFixture f;
    f.Write({Rec("JOBT", "    0    1    1"), Rec("PHTI", "one"), Rec("PHNA", "    2"), Rec("SPGR", "P 1"),
             Rec("XYZ", "A      1  0.1 0.2 0.3 1.0 1.0  1  0  0  0"), Rec("BETA", "A         0 0 0 0 0 0"),
             Rec("CBET", "1 0 0 0 0 0"), Rec("XYZ", "B      1  0.2 0.2 0.3 1.0 1.0  1  0  0  0"),
             Rec("BETA", "B         0 0 0 0 0 0"), Rec("CBET", "2 0 0 0 0 0"),
             Rec("XYZ", "C      1  0.3 0.2 0.3 1.0 1.0  1  0  0  0"), Rec("BETA", "C         0.1 0.2 0.3 0 0 0"),
             Rec("CBET", "3 0 0 0 0 0"), "END"});
    uiRequest().editPhaseNumber = 1;
    f.kit->ScriptDialog(113).Press(1);
    EditPhase();
    EXPECT_EQ(f.kit->LastDialog(113)->grids.at(1292).rows, 2);
    EXPECT_EQ(f.Log().back(), "   1 atom records beyond the phase atom counts are kept, not shown");
    const auto xyz = f.Records("XYZ");
    ASSERT_EQ(xyz.size(), 3u);
    EXPECT_EQ(xyz[2].substr(10, 4), "C   ");
    EXPECT_EQ(f.Records("BETA")[2], Rec("BETA", "C           0.10000  0.20000  0.30000  0.00000  0.00000  0.00000"));
    EXPECT_EQ(f.Records("CBET")[2].substr(10, 10), "     3.000");
    EXPECT_EQ(f.Records("PHNA")[0].substr(10, 5), "    2");

    // Three counted, two records: refused before the dialog opens.
    f.Write({Rec("JOBT", "    0    1    1"), Rec("PHTI", "one"), Rec("PHNA", "    3"), Rec("SPGR", "P 1"),
             Rec("XYZ", "A      1  0.1 0.2 0.3 1.0 1.0  1  0  0  0"),
             Rec("XYZ", "B      1  0.2 0.2 0.3 1.0 1.0  1  0  0  0"), "END"});
    const std::vector<std::string> before = f.Lines();
    const size_t dialogs = f.kit->dialogs.size();
    EditPhase();
    ASSERT_EQ(f.kit->boxes.size(), 1u);
    EXPECT_EQ(f.kit->boxes[0].text, "The PHNA record counts 3 atoms but the working copy holds 2 atom records (XYZ): "
                                    "nothing is written, mend the counts or the records with Edit all");
    EXPECT_EQ(f.kit->dialogs.size(), dialogs);
    EXPECT_EQ(f.Lines(), before);
}

// A blank title or central restraint label would leave its record out and
// hand the next phase's or restraint's records to this one; the reader's
// default is written instead, with a log line. A blank symbol is refused at
// OK, as every symbol no reader takes: the dialog stays open.
TEST(ProjectModel, BlankTitleSymbolAndRestraintLabelKeepTheirPlace) {
    EditorFixture f;
    std::vector<std::string> lines = TWO_PHASES;
    lines.erase(lines.end() - 2);   // the unpaired CRES
    lines.insert(lines.end() - 1, Rec("CRES", "          " "     2.000" "       10."));
    lines.insert(lines.end() - 1, Rec("LRES", "O1  555001"));
    f.Write(lines);
    uiRequest().editPhaseNumber = 1;
    f.kit->ScriptDialog(113).Set(1227, "").Set(1228, "").Press(1).Set(1228, "P 1").Press(1);
    EditPhase();
    ASSERT_EQ(f.kit->boxes.size(), 1u);
    EXPECT_EQ(f.kit->boxes[0].text, "SPGR is blank: type a space-group symbol");
    EXPECT_EQ(f.Records("PHTI"), (std::vector<std::string>{Rec("PHTI", "untitled"), Rec("PHTI", "second")}));
    EXPECT_EQ(f.Records("SPGR"), (std::vector<std::string>{Rec("SPGR", "P 1"), Rec("SPGR", "F M 3 M")}));
    EXPECT_EQ(f.Records("CRES").size(), 2u);
    EXPECT_EQ(f.Records("CRES")[1].substr(10, 4), "X   ");
    const std::vector<std::string> expectedLog = {
        "Phase 1: the title is blank and is written as \"untitled\"",
        "Restraint 2: the central atom label is blank and is written as \"X\""};
    for (const std::string& line : expectedLog)
        EXPECT_NE(std::find(f.Log().begin(), f.Log().end(), line), f.Log().end()) << line;
    readModel(f);
    EXPECT_EQ(projectModel().phases[1].phaseTitle, "second");
    EXPECT_EQ(projectModel().restraints[1].restraintLabels[1], "O1");
}

}  // namespace
}  // namespace korvane::test
