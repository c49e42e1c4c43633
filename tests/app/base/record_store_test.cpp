#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "app/base/record_fields.hpp"
#include "app/base/record_store.hpp"
#include "app/base/record_writes.hpp"
#include "app/base/text_routines.hpp"
#include "kit/headless.hpp"
#include "test_support.hpp"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

std::string Trim(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

// The lines of a file with their trailing blanks cut, and whether every line
// was written at its full 256 characters.
std::vector<std::string> FileLines(const std::string& name, bool* full = nullptr) {
    std::vector<std::string> lines;
    std::string text = test::ReadText(name), line;
    if (full) *full = true;
    for (char c : text) {
        if (c != '\n') { line += c; continue; }
        if (full && line.size() != RECORD_LINE_LENGTH) *full = false;
        lines.push_back(Trim(line));
        line.clear();
    }
    return lines;
}

std::string Record(const std::string& text) {
    std::string r = text;
    r.resize(RECORD_LINE_LENGTH, ' ');
    return r;
}

struct RecordStoreTest : ::testing::Test {
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    test::TempDir dir;
    std::string project = dir.file("quartz.rec");
    void TearDown() override { FreeProjectRecords(); }
};

}  // namespace

// What the lookup returns for single lines: the data part from column 11 or
// after a comma or control character in columns 5-10, numbers joined with
// commas, label fields split off.
TEST_F(RecordStoreTest, LookupNormalisesValuesAndSplitsLabels) {
    struct Case { const char* line; const char* key; const char* returned; };
    const Case cases[] = {
        {"CELL        1.5   2.0  -3", "CELL", "1.5,2.0,-3"},
        {"CELL      1 , 2", "CELL", "1,2"},
        {"CELL      1,,2", "CELL", "1,,2"},
        {"CELL      ,1  2,", "CELL", "1,2,"},
        {"CELL      0.5(3) 1", "CELL", "0.5(3) 1"},
        {"CELL,5.43 5.43 5.43 90 90 90", "CELL", "5.43,5.43,5.43,90,90,90"},
        {"CELL\t5.43 5.43", "CELL", "5.43,5.43"},
        {"CELL      1\t2", "CELL", "1,2"},
        {"cell      1 2", "CELL", "1,2"},
        {"CELL      1 2", "cell", "1,2"},
        {"TITL      Quartz  2 phases", "TITL", "Quartz  2 phases"},
        {"LRES      1   2    3", "LRES", "1   2    3"},
        {"XYZ       O1      2 0.1  0.2", "XYZ ", "O1        2,0.1,0.2"},
        {"XYZ       Fe1,3 0.5", "XYZ ", "Fe1       3,0.5"},
        {"XYZ       O12345678 1", "XYZ ", "O123      45678,1"},
        {"BISO      O12345678 1", "BISO", "O12345678 1"},
        {"BISO      O1\t1.5", "BISO", "O1        1.5"},
        {"xyz ,O2   1 .5 .5", "XYZ ", "O2        1,.5,.5"},
        {"CRES      Si1 O1    1.61  0.01", "CRES", "Si1 O1    1.61,0.01"},
    };
    for (const auto& c : cases) {
        test::WriteText(project, std::string(c.line) + "\n");
        ASSERT_EQ(LoadProjectRecords(project), 2) << c.line;   // the line and a made-up end line
        std::string line;
        ASSERT_EQ(FindRecord(c.key, line), 1) << c.line;
        EXPECT_EQ(line.size(), size_t(RECORD_LINE_LENGTH));
        EXPECT_EQ(Trim(line), c.returned) << c.line;
        EXPECT_EQ(FindRecord(c.key, line), 0) << "consumed: " << c.line;
    }
}

// Hand-typed records: a label followed inside its ten columns by a blank and
// a number with a sign, a point or an exponent ends there, and the number
// begins the values; a value running on from the label field into column 21
// begins after the last blank before it (or, with none, leaves no label and
// values no number reader takes); a D exponent reads as E. What the program
// writes and the labels users have read as before, and "XYZ       Si 14"
// still gives the label "Si 1" and the type 4, as no text can tell it from a
// label "Si 1" beside a type 4. Where that digit leaves no atom type, the
// label ends before the type typed after it; a tab or comma ends a
// three-letter key; values typed from a column before 11 begin there; texts
// stay as typed; a decimal comma among values otherwise separated by blanks
// is handed out behind the mark that makes every reader refuse the record.
TEST_F(RecordStoreTest, HandTypedLabelsAndNumbersReadAsTyped) {
    struct Case { const char* line; const char* returned; };
    const Case cases[] = {
        // typed with fewer blanks than the columns have
        {"ANOM      Zn -10.5 2.5", "Zn        -10.5,2.5"},
        {"BETA      Si  0.0012345 0.002 0.003 0 0 0", "Si        0.0012345,0.002,0.003,0,0,0"},
        {"BETA      Si  1234567 1", "Si        1234567,1"},
        {"BISO      O1 +0.5", "O1        +0.5"},
        {"BISO      O1 .5", "O1        .5"},
        {"BISO      O 1 0.5", "O 1       0.5"},
        {"BISO      Si 1.5E-2", "Si        1.5E-2"},
        {"SDXY      Zn 1D-3 2d-3", "Zn        1E-3,2E-3"},
        {"CRES      Si1 1.890 1.0E8", "Si1       1.890,1.0E8"},
        {"ANOM      Zn,-10.5 2.5", "Zn        -10.5,2.5"},
        {"XYZ       O -0.1 0.2 0.3", "O         \x1a" "-0.1,0.2,0.3"},   // -0.1 in the type's field
        {"XYZ       Si 14 0.0 0.0", "Si 1      4,0.0,0.0"},
        // a value run into the label without a blank: no label, no number
        {"BETA      Si0.00123456 0.1", "          Si0.00123456 0.1"},
        {"BISO      Oxygen12345 0.5", "          Oxygen12345 0.5"},
        // a D exponent
        {"BKGR      1 2 3 1D-3 0", "1,2,3,1E-3,0"},
        {"BKGR      1.5d+2 -2.D1", "1.5E+2,-2.E1"},
        {"TITL      3D 2D models", "3D 2D models"},
        {"PHTI      3D 2D", "3D 2D"},
        // as the program writes them, and labels users have
        {"XYZ       Si      14  0.00000  0.00000", "Si        14,0.00000,0.00000"},
        {"XYZ       Si12   100  0.12345 -0.50000", "Si12      100,0.12345,-0.50000"},
        {"XYZ       Fe3+    26  0.25000", "Fe3+      26,0.25000"},
        {"XYZ       O 1      8  0.25000", "O 1       8,0.25000"},
        {"XYZ       P 12     6  0.1000  0.2000", "P 12      6,0.1000,0.2000"},
        {"BETA      O1         0.00100  0.00200", "O1        0.00100,0.00200"},
        {"BETA      O 1        0.00100 -0.00200", "O 1       0.00100,-0.00200"},
        {"BETA      O2-       -0.00100", "O2-       -0.00100"},
        {"ANOM      Zn        -10.5 2.5", "Zn        -10.5,2.5"},
        {"ANOM      Zn        -10.50000   2.50000", "Zn        -10.50000,2.50000"},
        {"CRES      Si1 O1    1.61  0.01", "Si1 O1    1.61,0.01"},
        {"SDXY      Zn1        0.00012  0.00034", "Zn1       0.00012,0.00034"},
        // an XYZ label typed one blank before its type, where the digit of
        // columns 15-20 leaves no type ("C1 6" and 0.25, "Zn 3" and 0)
        {"XYZ       C1 6 0.25 0.25 0.25", "C1        6,0.25,0.25,0.25"},
        {"XYZ       Zn 30 0.0 0.333 0.667", "Zn        30,0.0,0.333,0.667"},
        {"XYZ       Ca 2 0.5 0.5", "Ca        2,0.5,0.5"},
        {"XYZ       O 1 8 0.1 0.2", "O 1       8,0.1,0.2"},   // the digit rule gives a type
        // none: no type of 0; its type's field holds 0.25, refused as no whole number
        {"XYZ       C 0 0.25 0.25", "C 0       \x1a" "0.25,0.25"},
        // a tab or a comma after the three-letter key ends it
        {"XYZ\tC\t6\t0.25\t0.5", "C         6,0.25,0.5"},
        {"XYZ,C1,6,0.25,0.5", "C1        6,0.25,0.5"},
        {"xyz,C1,6", "C1        6"},
        // values typed from a column before 11; a label of CXYZ keeps its columns
        {"SCAL 0.0012 0.5", "0.0012,0.5"},
        {"HWTH 0.01 -0.005 0.008", "0.01,-0.005,0.008"},
        {"RELX    20  0.05 1.0", "20,0.05,1.0"},
        {"BISO O1 0.5", "O1        0.5"},
        {"CXYZ Si1       11.00     0.00", "11.00,0.00"},
        // texts as typed
        {"TITL      2D-1", "2D-1"},
        {"TITL      13 12 2026", "13 12 2026"},
        {"PHTI      5D-3 2", "5D-3 2"},
        {"SPGR      1 2 3", "1 2 3"},
        // decimal commas: refused among values separated by blanks (behind
        // the mark no number reader takes), read as separators where commas
        // alone separate them and the record holds them all
        {"ZETT      -0,05 0 0", "\x1a" "-0,05 0 0"},
        {"CELL      5,431 5,431 5,431 90 90 90", "\x1a" "5,431 5,431 5,431 90 90 90"},
        {"ANOM      Zn -10,5 2,5", "Zn        \x1a" "-10,5 2,5"},
        {"ZETT      -0,05\t0 0", "\x1a" "-0,05 0 0"},
        {"DAMP      1,5", "\x1a" "1,5"},
        {"SCAL      0,0012", "0,0012"},
        {"SCAL      0.0012,0.5", "0.0012,0.5"},
        {"ZETT      0.1,0.2 0.3", "0.1,0.2,0.3"},   // no decimal comma after a point
        {"CELL      5.431,5.431,5.431,90,90,90", "5.431,5.431,5.431,90,90,90"},
        {"PHNA      2,1", "2,1"},
        {"JOBT      0 1 2,1", "0,1,2,1"},   // whole numbers only
        // a whole-number field (an I field of the record's layouts) typed as
        // a real, whatever its fraction: refused behind the mark; a
        // codeword's fraction is its multiplier and stays
        {"RELX      3.5 0.05 1.0", "\x1a" "3.5,0.05,1.0"},
        {"RELX      3.0 0.05 1.0", "\x1a" "3.0,0.05,1.0"},
        {"RELX      20. 0.05 1.0", "\x1a" "20.,0.05,1.0"},
        {"PHNA      2.0", "\x1a" "2.0"},
        {"PHMW      4.5 100.0", "\x1a" "4.5,100.0"},
        {"ASYM      1.0 0.0 1.0 0.5", "\x1a" "1.0,0.0,1.0,0.5"},
        {"ICLT      1.0", "\x1a" "1.0"},
        {"JOBT      0 1 2.5 -1", "\x1a" "0,1,2.5,-1"},
        {"XYZ       Si       14 0.0 0.0 0.0 1.0 0.5 24.0 0 0 0", "Si        \x1a" "14,0.0,0.0,0.0,1.0,0.5,24.0,0,0,0"},
        {"DIST      3 2 0 0 2.5", "\x1a" "3,2,0,0,2.5"},
        {"FORD      1 2.5 3", "\x1a" "1,2.5,3"},
        {"RELX      +20 0.05 1.0", "+20,0.05,1.0"},
        {"ASYM      1.5 0.0 1.0 1", "1.5,0.0,1.0,1"},
        {"CSCA      91.5 0.0", "91.5,0.0"},
        {"XYZ       Si       14 0.0 0.0 0.0 1.0 0.5 24 0 0 0", "Si        14,0.0,0.0,0.0,1.0,0.5,24,0,0,0"},
        // a text typed from a column in 6-10 after a blank column 5 is read
        // from its first character; a longer key word keeps column 11, and
        // a comma or tab in columns 5-10 ends the key as before
        {"TITL My SiC sample", "My SiC sample"},
        {"TITL    2D-1", "2D-1"},
        {"PHTI 3C-SiC", "3C-SiC"},
        {"SPGR F -4 3 M", "F -4 3 M"},
        {"PTIT Section 1", "Section 1"},
        {"TITLE     My sample", "My sample"},
        {"TITLES    My sample", "My sample"},
        {"TITL,My sample", "My sample"},
        {"TITL\tMy sample", "My sample"},
        {"TITL  ,My sample", "My sample"},
        // a tab in or after a title or symbol is a blank; a space-group
        // record's note after "!" is no part of its symbol
        {"TITL      My\tsample\t", "My sample"},
        {"PHTI      3C-SiC\t", "3C-SiC"},
        {"SPGR      F -4 3 M\t", "F -4 3 M"},
        {"SPGR      F -4 3 M ! typed by hand", "F -4 3 M"},
    };
    for (const auto& c : cases) {
        test::WriteText(project, std::string(c.line) + "\n");
        ASSERT_EQ(LoadProjectRecords(project), 2) << c.line;
        std::string line;
        ASSERT_EQ(FindRecord(std::string(c.line).substr(0, 4), line), 1) << c.line;
        EXPECT_EQ(Trim(line), c.returned) << c.line;
    }
}

// The labels the editors refuse where they are typed: those a record would
// not hold as written. The text names the label and why.
TEST(LabelRefusal, CommasControlsAndNumbersAfterABlank) {
    struct Case { const char* label; const char* refusal; };
    const Case cases[] = {
        {"O1", ""}, {"O 1", ""}, {"Fe3+", ""}, {"O2-", ""}, {"Si12", ""}, {" O1", ""}, {"-1", ""},
        {"1.5", ""}, {"O 1+", ""}, {"H", ""}, {"Zn", ""}, {"P  1", ""},
        {"O,1", "\"O,1\" cannot stand as a label: a comma ends the label of a record"},
        {",", "\",\" cannot stand as a label: a comma ends the label of a record"},
        {"O\t1", "\"O\t1\" cannot stand as a label: a control character ends the label of a record"},
        {"O -1", "\"O -1\" cannot stand as a label: a record would read the label \"O\" and take the rest for a value"},
        {"O .5", "\"O .5\" cannot stand as a label: a record would read the label \"O\" and take the rest for a value"},
        {"C 1.", "\"C 1.\" cannot stand as a label: a record would read the label \"C\" and take the rest for a value"},
        {"C +2", "\"C +2\" cannot stand as a label: a record would read the label \"C\" and take the rest for a value"},
        {"O1 1e2", "\"O1 1e2\" cannot stand as a label: a record would read the label \"O1\" and take the rest for a value"},
    };
    for (const Case& c : cases) EXPECT_EQ(LabelRefusal(c.label), c.refusal) << c.label;
}

// Repeated lookups walk each key's records in file order, keys in any order;
// a lookup stops at an end line in any case, which the loader reads past.
TEST_F(RecordStoreTest, LookupsConsumeRecordsInFileOrderUpToTheEndLine) {
    test::WriteText(project, Lines({"PHTI      first", "CELL      1 1 1", "PHTI      second",
                                    "CELL      2 2 2", "eNd", "PHTI      third", "END", "PHTI      lost"}));
    EXPECT_EQ(LoadProjectRecords(project), 7);
    std::string line;
    ASSERT_EQ(FindRecord("CELL", line), 1);
    EXPECT_EQ(Trim(line), "1,1,1");
    ASSERT_EQ(FindRecord("PHTI", line), 1);
    EXPECT_EQ(Trim(line), "first");
    ASSERT_EQ(FindRecord("PHTI", line), 1);
    EXPECT_EQ(Trim(line), "second");
    line = "unchanged";
    EXPECT_EQ(FindRecord("PHTI", line), 0);
    EXPECT_EQ(line, "unchanged");
    ASSERT_EQ(FindRecord("CELL", line), 1);
    EXPECT_EQ(Trim(line), "2,2,2");

    // A new load starts afresh.
    EXPECT_EQ(LoadProjectRecords(project), 7);
    ASSERT_EQ(FindRecord("PHTI", line), 1);
    EXPECT_EQ(Trim(line), "first");

    // Whole lines as the file holds them, handed out with the other lookups:
    // a comma form takes its data to column 11, the key upper case.
    test::WriteText(project, Lines({"EXRG      1.0   1.5", "exrg,2 2.5", "ANOM      Si    0.1  0.2", "EXRG      3 3.5"}));
    EXPECT_EQ(LoadProjectRecords(project), 5);
    ASSERT_EQ(FindRecord("EXRG", line), 1);
    ASSERT_EQ(FindRecordLine("EXRG", line), 1);
    EXPECT_EQ(line, "EXRG      2 2.5");
    ASSERT_EQ(FindRecordLine("ANOM", line), 1);
    EXPECT_EQ(line, "ANOM      Si    0.1  0.2");
    ASSERT_EQ(FindRecord("EXRG", line), 1);
    EXPECT_EQ(Trim(line), "3,3.5");
    EXPECT_EQ(FindRecordLine("EXRG", line), 0);
}

TEST_F(RecordStoreTest, LoadFailures) {
    test::WriteText(project, "");
    EXPECT_EQ(LoadProjectRecords(project), RECORDS_EMPTY);
    EXPECT_EQ(LoadProjectRecords(dir.file("missing.rec")), RECORDS_NOT_OPENED);
    ASSERT_EQ(kit.boxes.size(), 2u);
    EXPECT_EQ(kit.boxes[0].title, "Error");
    EXPECT_EQ(kit.boxes[0].text, "Error reading recfile");
    EXPECT_EQ(kit.boxes[1].title, "Error opening");
    EXPECT_EQ(kit.boxes[1].text, dir.file("missing.rec"));
    std::string line;
    FreeProjectRecords();
    EXPECT_EQ(FindRecord("CELL", line), 0);
}

// The loader reads no more of a file than a project holds before its end
// line (PROJECT_TEXT_LIMIT bytes): a file without line ends past that, or
// whose lines run on past it, is refused with a box naming it; a project
// within it loads, long lines and a huge tail after its end line included.
TEST_F(RecordStoreTest, NoMoreIsReadThanAProjectHoldsBeforeItsEndLine) {
    const std::string title = Record("TITL      a project").substr(0, 20);
    std::string overBound = title;
    overBound.resize(PROJECT_TEXT_LIMIT + 1, 'x');
    std::string longLines;   // lines of 950 characters, more than the store keeps of each
    for (int i = 1; i < MAX_RECORD_LINES; ++i) longLines += "NOTE      " + std::string(940, 'n') + "\n";
    std::string runningOn = longLines + std::string(PROJECT_TEXT_LIMIT - longLines.size(), 'y');   // no line end
    const struct {
        const char* what;
        std::string text;
        off_t sparseTo;   // a sparse tail up to this size, 0 for none
        int result;
    } cases[] = {
        {"just over the bound without a line end", overBound, 0, RECORDS_TOO_MANY},
        {"gigabytes without a line end", title, off_t(4) << 30, RECORDS_TOO_MANY},
        {"long lines running on past the bound", runningOn + "yy", 0, RECORDS_TOO_MANY},
        {"long lines up to the bound", runningOn, 0, MAX_RECORD_LINES},
        {"a project, then gigabytes after its end line", title + "\nEND\n", off_t(4) << 30, 2},
        {"a project without an end line at the bound", std::string(overBound, 0, PROJECT_TEXT_LIMIT), 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kit.boxes.clear();
        test::WriteText(project, c.text);
        if (c.sparseTo > 0) {
            ASSERT_EQ(::truncate(project.c_str(), c.sparseTo), 0);
        }
        EXPECT_EQ(LoadProjectRecords(project), c.result);
        if (c.result == RECORDS_TOO_MANY) {
            ASSERT_EQ(kit.boxes.size(), 1u);
            EXPECT_EQ(kit.boxes[0].title, "Error");
            EXPECT_EQ(kit.boxes[0].text, "Error reading recfile: " + project +
                                             " holds more than 1048576 bytes before its end line, more than any "
                                             "project or batch file");
        }
        FreeProjectRecords();
    }
}

// What a project is, the one test every command takes: before the end line
// no control character besides tab, CR and LF, a TITL or JOBT record (its
// key in any case, then a blank, comma, tab or the line's end) before the
// lookup's end, whatever else the lines hold, and none of the program's
// outputs; a batch file's name is never a project to replace. Real files on
// both sides: the example, a working copy the rewriters wrote, hand-written
// projects, each pattern format's sample, a CIF, a listing.
TEST(ProjectFileText, OneTestSaysWhatAProjectIs) {
    const fs::path source = KORVANE_SOURCE_DIR;
    test::TempDir dir;
    const std::string written = dir.file("%written.par");   // a working copy as the rewriters leave it
    test::WriteText(written, Lines({"TITL      quartz", "JOBT          0    1    1", "CELL      4.9 4.9 5.4", "END"}));
    std::vector<std::string> cell = {std::string("CELL      4.91 4.91 5.40")};
    ASSERT_EQ(ReplaceRecords(written, cell), 1);
    struct Case {
        std::string name;
        std::string bytes;
        bool project;
    } cases[] = {
        {"example.rec", test::ReadText(source / "examples/example.rec"), true},
        {"%written.par", test::ReadText(written), true},
        {"short.rec", "TITL quartz\n", true},
        {"key.rec", "TITL", true},
        {"tab.rec", "TITL\tquartz", true},
        {"comma.rec", "JOBT,0,1,1", true},
        {"crlf.rec", "JOBT      0\r\n\r\nSCAL      1.0\r\n", true},
        {"notepad.rec", "\xEF\xBB\xBFTITL      saved as UTF-8\r\nCELL      4.9 4.9 5.4\r\n", true},
        {"lower.rec", Lines({"titl      lower case", "jobt      0"}), true},
        {"lower-jobt.rec", Lines({"jobt      0    1    1", "cell      4.9 4.9 5.4"}), true},
        {"mixed.rec", Lines({"Titl      mixed case", "Jobt      0"}), true},
        {"notes.rec", Lines({"TITL      by hand", "", "CELL 4.9", "END", "1. refined on Monday", "\x01"}), true},
        {"unkeyed.rec", Lines({"! weighed on Monday", " 12.5 mg weighed", "TITL      quartz", "1234 5"}), true},
        {"unknown.rec", Lines({"JOBT      0", "ZZZ9      a key no part reads", "END"}), true},
        {"said.txt", "Quartz, second run\n- the zero point first\nTITL as before\n", true},
        {"my-notes.rec", Lines({"Title of my notes", "Jobtitle: none", "END"}), false},
        {"notitle.rec", Lines({"CELL      4.9 4.9 5.4", "", "  indented", "XYZ       Si1 0.47 0 0", "END"}), false},
        {"after-end.rec", Lines({"CELL      4.9 4.9 5.4", "End", "TITL      after the end"}), false},
        {"key-only.rec", "pwdt", false},
        {"empty.rec", "", false},
        {"blank.rec", "   \n\n", false},
        {"numbers.rec", "1234 numbers only\n-5.0\n", false},
        {"nul.rec", "TITL quartz\n" + std::string(1, '\0') + "\n", false},
        {"control.rec", Lines({"TITL      quartz\x1b[0m", "END"}), false},
        {"png.rec", "\x89PNG\r\n\x1a\nTITL\n", false},
        // A DOS end-of-file byte (Ctrl-Z) ends the text: what follows it is
        // no part of it, neither a control character nor a title.
        {"dos.rec", "TITL      quartz\r\nCELL      4.9 4.9 5.4\r\n\x1a", true},
        {"dos-unended.rec", "JOBT      0\r\nCELL      4.9 4.9 5.4\x1a", true},
        {"dos-tail.rec", "TITL      quartz\r\n\x1a\x01\x02\x1b[0m\n", true},
        {"title-after-eof.rec", "CELL      4.9 4.9 5.4\r\n\x1aTITL      after the text\r\n", false},
        {"eof.rec", "\x1a", false},
        {"hash.rec", "T#TL\n", false},
        {"chain.mlt", Lines({"TITL      a list is never a project"}), false},
        {"chain.EXP", Lines({"TITL      nor a patch file"}), false},
        {"chain.edt", Lines({"JOBT      0"}), false},
        {"listing.out", test::ReadText(source / "tests/engine/data/run_head_xray_refinement.out"), false},
        {"quartz.cif", test::ReadText(source / "tests/fuzz/corpus/cif_import/quartz.cif"), false},
        // A CIF that carries a program's input, whose first line is TITL.
        {"res.cif", Lines({"data_quartz", "_shelx_res_file", ";", "TITL quartz in P3(2)21", "CELL 0.71073 4.9 4.9 5.4",
                           ";"}),
         false},
    };
    for (const Case& c : cases) {
        const bool batch = c.name.find(".mlt") != std::string::npos || c.name.find(".EXP") != std::string::npos ||
                           c.name.find(".edt") != std::string::npos;
        if (!batch) {
            EXPECT_EQ(IsProjectFileText(c.bytes), c.project) << c.name;
        }
        EXPECT_EQ(IsProjectTarget(c.name, c.bytes), c.project) << c.name;
    }
    for (const char* format : {"cif", "dat", "epf", "gdf", "txt", "udf", "uxd", "xrdml", "xy"}) {
        const fs::path pattern = source / "tests/engine/data" / (std::string("angles_five.") + format);
        EXPECT_FALSE(IsProjectTarget(pattern.filename().string(), test::ReadText(pattern))) << pattern;
    }
}

// Lines before the end line as a run counts its result's: "END" or "end"
// ends them; a last line without its newline counts.
TEST(ProjectFileText, RecordLinesBeforeTheEndLine) {
    struct Case { std::string bytes; int lines; } cases[] = {
        {"", 0}, {"TITL\n", 1}, {"TITL\nCELL", 2}, {"TITL\n\nCELL\nend\nSCAL\n", 3},
        {"TITL\nEnd\nSCAL\nEND", 3}, {std::string(1101 * 5, 'x'), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(RecordLinesBeforeEnd(c.bytes), c.lines) << c.bytes;
    std::string many;
    for (int i = 0; i < MAX_RECORD_LINES + 1; ++i) many += "SCAL      1.0\n";
    EXPECT_EQ(RecordLinesBeforeEnd(many + "END\n" + many), MAX_RECORD_LINES + 1);
}

// A project saved by an editor that puts a byte-order mark before UTF-8
// text: the mark is no part of its first record, whichever key that is and
// whatever the line ends, for the test of project text, the lookups in text
// and in the store, and the rewriters, which replace that record in its
// place (no second one) and write the file without the mark.
TEST_F(RecordStoreTest, AByteOrderMarkIsNoPartOfTheFirstRecord) {
    const std::string title = "TITL      quartz", job = "JOBT          0    1    1", cell = "CELL      4.9 4.9 5.4";
    for (const char* end : {"\n", "\r\n"})
        for (bool titleFirst : {true, false}) {
            const std::string& first = titleFirst ? title : job;
            const std::string& second = titleFirst ? job : title;
            SCOPED_TRACE(first.substr(0, 4) + (end[0] == '\r' ? " first, CRLF" : " first, LF"));
            const std::string text = "\xEF\xBB\xBF" + first + end + cell + end + second + end;
            test::WriteText(project, text);
            EXPECT_TRUE(IsProjectFileText(text));
            std::string data;
            ASSERT_TRUE(FindRecordInText(text, first.substr(0, 4), data));
            EXPECT_EQ(data, first.substr(first.find_first_not_of(' ', 10)));   // blanks around it dropped
            ASSERT_EQ(LoadProjectRecords(project), 4);
            ASSERT_EQ(FindRecordLine(first.substr(0, 4), data), 1);
            EXPECT_EQ(data, first);
            FreeProjectRecords();
            const std::vector<std::string> titled{Record("TITL      cristobalite")};
            ASSERT_EQ(ReplaceRecords(project, titled), 1);
            EXPECT_EQ(FileLines(project), titleFirst ? (std::vector<std::string>{"TITL      cristobalite", cell, job})
                                                     : (std::vector<std::string>{job, cell, "TITL      cristobalite"}));
        }
    EXPECT_TRUE(kit.boxes.empty());
}

// Whatever line ends a project was written with (LF, CR LF, a CR alone, a
// mixture, a LF file with lines pasted from a CR-only text) it reads as its
// lines: the test of project text, the lookups in text and in the store,
// the text read up to the end line, and the rewriters, which write every
// line kept with a LF.
TEST_F(RecordStoreTest, EveryLineEndEndsARecord) {
    const std::vector<std::string> records = {
        "TITL      quartz", "JOBT          0    1    1", "PHTI      first", "CELL      4.9 4.9 5.4",
        "PHTI      second", "SPGR      P 31 2 1", "CELL      5.0 5.0 5.5", "SCAL      0.02"};
    const struct {
        const char* what;
        std::vector<std::string> ends;   // of each line in turn, the last repeated
    } endings[] = {
        {"LF", {"\n"}},
        {"CR LF", {"\r\n"}},
        {"CR", {"\r"}},
        {"mixed", {"\n", "\r\n", "\r", "\n", "\r", "\r\n", "\r", "\n", "\r"}},
        {"a CR-only tail", {"\n", "\n", "\n", "\n", "\r"}},
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.what);
        kit.boxes.clear();
        std::string text;
        for (size_t i = 0; i < records.size(); ++i) text += records[i] + e.ends[std::min(i, e.ends.size() - 1)];
        const std::string end = e.ends.back();
        test::WriteText(project, text + "END" + end + "PHTI      after the end" + end);

        std::string bytes;
        ASSERT_EQ(ReadProjectText(project, bytes), FileRead::Whole);
        EXPECT_EQ(bytes, text + "END" + end);
        EXPECT_TRUE(IsProjectFileText(bytes));
        EXPECT_EQ(RecordLinesBeforeEnd(bytes), int(records.size()));
        EXPECT_EQ(RecordLinesInText(bytes).size(), records.size());
        std::string data;
        ASSERT_TRUE(FindRecordValuesInText(bytes, "SCAL", data));
        EXPECT_EQ(Trim(data), "0.02");

        ASSERT_EQ(LoadProjectRecords(project), int(records.size()) + 1);
        for (const char* phase : {"first", "second"}) {
            ASSERT_EQ(FindRecord("PHTI", data), 1);
            EXPECT_EQ(Trim(data), phase);
        }
        EXPECT_EQ(FindRecord("PHTI", data), 0);
        FreeProjectRecords();

        const std::vector<std::string> scale{Record("SCAL      0.03")};
        EXPECT_EQ(ReplaceRecordsInText(bytes, scale), Lines({records[0], records[1], records[2], records[3], records[4],
                                                             records[5], records[6], "SCAL      0.03"}));
        ASSERT_EQ(ReplaceRecords(project, scale), 1);
        std::vector<std::string> rewritten(records.begin(), records.end() - 1);
        rewritten.push_back("SCAL      0.03");
        bool full = false;
        EXPECT_EQ(FileLines(project, &full), rewritten);
        EXPECT_TRUE(full);
        EXPECT_EQ(test::ReadText(project).find('\r'), std::string::npos);
        EXPECT_TRUE(kit.boxes.empty());
    }
}

// A project saved by a DOS editor ends with an end-of-file byte (Ctrl-Z),
// after its last line end or right after its last text; a hand-mended one
// may hold one in a line, and text or a large tail after it. The text ends
// there for every reader: the text read up to the end line (which holds
// what stands before the byte, unread past it however much follows), the
// test of project text, the lookups in text and in the store (which gives
// a file without an end line one), and the rewriters, which write the
// lines back without it, each read as the file without the byte and what
// follows it.
TEST_F(RecordStoreTest, AnEndOfFileByteEndsTheText) {
    const std::vector<std::string> records = {"TITL      quartz", "JOBT          0    1    1",
                                              "CELL      4.9 4.9 5.4", "SCAL      0.02"};
    const auto joined = [&](const std::string& end) {
        std::string text;
        for (const std::string& record : records) text += record + end;
        return text;
    };
    const std::string crlf = joined("\r\n");
    const std::string unended = crlf.substr(0, crlf.size() - 2);
    const struct {
        const char* what;
        std::string text;
        std::string last;   // the last record as read
    } cases[] = {
        {"CR LF, then Ctrl-Z", crlf + "\x1a", records.back()},
        {"CR LF, Ctrl-Z right after the last text", unended + "\x1a", records.back()},
        {"LF, then Ctrl-Z", joined("\n") + "\x1a", records.back()},
        {"CR, then Ctrl-Z", joined("\r") + "\x1a", records.back()},
        {"CR LF, Ctrl-Z, more records and a huge tail",
         crlf + "\x1a\r\nSCAL      9\r\nEND\r\n" + std::string(PROJECT_TEXT_LIMIT + 10, 'x'), records.back()},
        {"CR LF, Ctrl-Z padding as old programs wrote it", crlf + std::string(100, '\x1a'), records.back()},
        {"Ctrl-Z in the middle of the last record",
         unended.substr(0, unended.size() - 1) + "\x1a" "2\r\nSCAL      9\r\n", "SCAL      0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kit.boxes.clear();
        const std::string& text = c.text;
        const std::string before(TextBeforeEndOfFile(text));
        test::WriteText(project, text);

        std::string bytes;
        ASSERT_EQ(ReadProjectText(project, bytes), FileRead::Whole);
        EXPECT_EQ(bytes, before);
        EXPECT_TRUE(IsProjectFileText(text));
        EXPECT_EQ(RecordLinesBeforeEnd(text), int(records.size()));
        std::string data;
        ASSERT_TRUE(FindRecordValuesInText(text, "SCAL", data));
        EXPECT_EQ(Trim(data), c.last.substr(10));

        ASSERT_EQ(LoadProjectRecords(project), int(records.size()) + 1);
        ASSERT_EQ(FindRecordLine("SCAL", data), 1);
        EXPECT_EQ(data, c.last);
        EXPECT_EQ(FindRecord("SCAL", data), 0);
        FreeProjectRecords();

        const std::vector<std::string> cell{Record("CELL      4.91 4.91 5.40")};
        ASSERT_EQ(ReplaceRecords(project, cell), 1);
        EXPECT_EQ(FileLines(project), (std::vector<std::string>{records[0], records[1], Trim(cell[0]), c.last}));
        EXPECT_EQ(test::ReadText(project).find('\x1a'), std::string::npos);
        EXPECT_TRUE(kit.boxes.empty());
    }
}

// The text of a project read up to its end line takes that line's end
// whole, a CR LF split between two reads of the file included; so does the
// text up to an end-of-file byte.
TEST_F(RecordStoreTest, TheEndLineIsReadWithItsLineEnd) {
    constexpr size_t READ = 65536;   // the bytes of one read of the file
    for (const std::string end : {"\r", "\r\n", "\n"})
        for (size_t endLineAt : {size_t(40), READ - 4}) {   // READ - 4: the end line's CR is a read's last byte
            SCOPED_TRACE(testing::PrintToString(end) + " at " + std::to_string(endLineAt));
            const std::string title = "TITL      quartz" + end;
            const std::string note = "NOTE" + std::string(endLineAt - title.size() - 4 - end.size(), 'n') + end;
            const std::string text = title + note + "END" + end;
            test::WriteText(project, text + "SCAL      1" + end);
            std::string bytes;
            ASSERT_EQ(ReadProjectText(project, bytes), FileRead::Whole);
            EXPECT_EQ(bytes, text);
        }
    // An end-of-file byte that begins the read after the one whose last byte
    // ends a line ends the text right after that line.
    for (const std::string end : {"\r", "\r\n", "\n"}) {
        SCOPED_TRACE(testing::PrintToString(end) + " before a Ctrl-Z");
        const std::string title = "TITL      quartz" + end;
        const std::string note = "NOTE" + std::string(READ - title.size() - 4 - end.size(), 'n') + end;
        test::WriteText(project, title + note + "\x1a" + "SCAL      1" + end);
        std::string bytes;
        ASSERT_EQ(ReadProjectText(project, bytes), FileRead::Whole);
        EXPECT_EQ(bytes, title + note);
    }
}

// ReplaceRecords keeps the place of the first key, drops every line of the new
// keys, skips new records without data; files are rewritten with full-width
// lines, without an end line and without what followed it.
TEST_F(RecordStoreTest, ReplaceRecordsInPlace) {
    test::WriteText(project, Lines({"TITL      quartz", "CELL      4.9 4.9 5.4", "SPGR      P 32 2 1",
                                    "ZETT      0.01", "CELL      old second", "End", "TABL      after end"}));
    std::vector<std::string> records{Record("CELL      4.91 4.91 5.40"), Record("ZETT"), Record("ZETT      ")};
    EXPECT_EQ(ReplaceRecords(project, records), 1);
    bool full = false;
    EXPECT_EQ(FileLines(project, &full),
              (std::vector<std::string>{"TITL      quartz", "CELL      4.91 4.91 5.40", "SPGR      P 32 2 1"}));
    EXPECT_TRUE(full);
    EXPECT_EQ(LoadProjectRecords(project), 4);
    EXPECT_TRUE(kit.boxes.empty());
}

// The editors' pair: ReplaceRecords, then jAddRec when it wrote nothing,
// replaces a record where it stands or appends it.
TEST_F(RecordStoreTest, ReplaceThenAddReplacesOrAppends) {
    const std::vector<std::string> original{"TITL      t", "TABL      1 2", "CELL      5 5 5", "END"};
    std::vector<std::string> table{Record("TABL      3 4")};

    test::WriteText(project, Lines(original));
    int written = ReplaceRecords(project, table);
    if (written == 0) written = jAddRec(project, table);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(FileLines(project), (std::vector<std::string>{"TITL      t", "TABL      3 4", "CELL      5 5 5"}));

    const std::string withoutTable = Lines({"TITL      t", "CELL      5 5 5", "END"});
    test::WriteText(project, withoutTable);
    EXPECT_EQ(ReplaceRecords(project, table), 0);
    EXPECT_EQ(test::ReadText(project), withoutTable);   // not rewritten at all
    EXPECT_EQ(jAddRec(project, table), 3);
    EXPECT_EQ(FileLines(project), (std::vector<std::string>{"TITL      t", "CELL      5 5 5", "TABL      3 4"}));

    // jAddRec on a file that has the key moves it to the end.
    test::WriteText(project, Lines(original));
    EXPECT_EQ(jAddRec(project, table), 3);
    EXPECT_EQ(FileLines(project), (std::vector<std::string>{"TITL      t", "CELL      5 5 5", "TABL      3 4"}));

    EXPECT_EQ(DeleteRecords(project, "cell"), 2);
    EXPECT_EQ(FileLines(project), (std::vector<std::string>{"TITL      t", "TABL      3 4"}));
    EXPECT_TRUE(kit.boxes.empty());
}

// Records whose first key the file does not hold have no place in it: the
// file stays as it was, records of the other keys included. With the first
// key present every line of the records' keys gives way to them.
TEST_F(RecordStoreTest, ReplaceKeepsEveryLineWhenTheFirstKeyIsAbsent) {
    const std::string text = Lines({"CELL      5", "CSCA      11", "CELL      6", "CSCA      21", "END"});
    struct Case {
        std::vector<std::string> records;
        int written;
        std::vector<std::string> after;   // empty: byte-identical
    } cases[] = {
        {{Record("DAMP      2.0"), Record("CELL      7 7 7")}, 0, {}},
        {{Record("DAMP"), Record("CSCA")}, 0, {}},
        {{Record("CELL      7 7 7"), Record("CSCA")}, 1, {"CELL      7 7 7"}},
        {{Record("CSCA      31"), Record("DAMP      2.0")}, 2, {"CELL      5", "CSCA      31", "DAMP      2.0", "CELL      6"}},
    };
    for (const Case& c : cases) {
        test::WriteText(project, text);
        EXPECT_EQ(ReplaceRecords(project, c.records), c.written) << Trim(c.records[0]);
        if (c.after.empty())
            EXPECT_EQ(test::ReadText(project), text) << Trim(c.records[0]);
        else
            EXPECT_EQ(FileLines(project), c.after) << Trim(c.records[0]);
    }
    EXPECT_TRUE(kit.boxes.empty());
}

// A record of a key a project holds once, written by an editor, replaces
// the first line of its key; a second line of that key stays as it stands,
// after it (every reader takes the first), whether ReplaceRecords or jAddRec
// writes it. Keys written more than once (BKGR's lines) go as before.
TEST_F(RecordStoreTest, ASecondRecordOfAKeyHeldOnceIsKept) {
    struct Case {
        std::vector<std::string> file;
        std::vector<std::string> records;
        bool add;   // jAddRec, not ReplaceRecords
        std::vector<std::string> after;
    } cases[] = {
        {{"JOBT      0", "ELAM      1.54051", "RELX      20", "ELAM      1.5406", "RELX      5"},
         {"JOBT      1", "ELAM      1.54051", "RELX      20"}, false,
         {"JOBT      1", "ELAM      1.54051", "RELX      20", "ELAM      1.5406", "RELX      5"}},
        // a second record before the first written one follows the written one
        {{"ZETT      0.1", "ZETT      0.2", "TITL      t", "CZET      0"}, {"TITL      u", "ZETT      0.1", "CZET      0"},
         false, {"TITL      u", "ZETT      0.1", "CZET      0", "ZETT      0.2"}},
        {{"TITL      t", "ZETT      0.1", "ZETT      0.2"}, {"ZETT      0.3"}, true,
         {"TITL      t", "ZETT      0.3", "ZETT      0.2"}},
        {{"BKGR      1", "BKGR      2", "BKGR      3"}, {"BKGR      1", "BKGR      2"}, false,
         {"BKGR      1", "BKGR      2"}},
        // a blank record, which is not written, takes every line of its key
        {{"JOBT      0", "TITL      t", "TITL      u"}, {"JOBT      1", "TITL"}, false, {"JOBT      1"}},
    };
    for (const Case& c : cases) {
        test::WriteText(project, Lines(c.file));
        std::vector<std::string> records;
        for (const std::string& r : c.records) records.push_back(Record(r));
        if (c.add) jAddRec(project, records);
        else EXPECT_GE(ReplaceRecords(project, records), 1);
        EXPECT_EQ(FileLines(project), c.after) << c.records[0];
    }
    EXPECT_TRUE(kit.boxes.empty());
}

// A target that cannot be written, or a file too long for the store, is
// refused with "Error updating" and left exactly as it was.
TEST_F(RecordStoreTest, RewritersRefuseAndLeaveTheFileWhole) {
    std::vector<std::string> records{Record("CELL      1 1 1")};
    const std::string text = Lines({"TITL      t", "CELL      5 5 5"});
    test::WriteText(project, text);
    fs::permissions(project, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(ReplaceRecords(project, records), 0);
    EXPECT_EQ(jAddRec(project, records), 0);
    EXPECT_EQ(DeleteRecords(project, "CELL"), 0);
    EXPECT_EQ(test::ReadText(project), text);
    EXPECT_EQ(fs::status(project).permissions(), fs::perms::owner_read | fs::perms::group_read);
    ASSERT_EQ(kit.boxes.size(), 3u);
    EXPECT_EQ(kit.boxes[0].title, "Error updating");
    EXPECT_EQ(kit.boxes[0].text, project);

    // Missing file: the loader's box, then "Error opening".
    kit.boxes.clear();
    EXPECT_EQ(DeleteRecords(dir.file("none.rec"), "CELL"), 0);
    ASSERT_EQ(kit.boxes.size(), 2u);
    EXPECT_EQ(kit.boxes[1].title, "Error opening");

    // 1100 lines and an end line fit; one more line does not.
    std::vector<std::string> lines(MAX_RECORD_LINES, "ZZZZ      1");
    lines[0] = "CELL      5 5 5";
    std::string big = dir.file("big.rec");
    test::WriteText(big, Lines(lines) + "END\n");
    EXPECT_EQ(LoadProjectRecords(big), MAX_RECORD_LINES);
    lines.push_back("CELL      6 6 6");
    test::WriteText(big, Lines(lines));
    const std::string tooLong = test::ReadText(big);
    kit.boxes.clear();
    EXPECT_EQ(LoadProjectRecords(big), RECORDS_TOO_MANY);
    EXPECT_EQ(ReplaceRecords(big, records), 0);
    EXPECT_EQ(jAddRec(big, records), 0);
    EXPECT_EQ(test::ReadText(big), tooLong);
    ASSERT_FALSE(kit.boxes.empty());
    EXPECT_EQ(kit.boxes.back().title, "Error updating");
    EXPECT_EQ(kit.boxes.back().text, big);

    // No temporary file is left behind.
    for (const auto& entry : fs::directory_iterator(dir.path))
        EXPECT_TRUE(entry.path().extension() == ".rec") << entry.path();
}

// A line longer than a record line is cut when loaded, and the box names it,
// so that a long file name can be repaired before a rewrite stores it cut.
TEST_F(RecordStoreTest, LoadingNamesTheFirstLineItCuts) {
    const std::string path(300, 'p');
    test::WriteText(project, Lines({"TITL      t", "CELL      5 5 5", "PWDT      " + path,
                                    "PWBG      " + path, "END"}));
    EXPECT_EQ(LoadProjectRecords(project), 5);
    ASSERT_EQ(kit.boxes.size(), 1u);
    EXPECT_EQ(kit.boxes[0].title, "Warning");
    EXPECT_EQ(kit.boxes[0].text, "Line 3 (PWDT) of " + project + " is longer than 256 characters and is cut");
    std::string line;
    ASSERT_EQ(FindRecord("PWDT", line), 1);
    EXPECT_EQ(Trim(line), path.substr(0, RECORD_LINE_LENGTH - 10));
}

// A rewrite that would leave more than 1100 lines, a file the store could not
// load again, is refused with its own result and one box; the file stays as
// it was, and the caller does not append instead.
TEST_F(RecordStoreTest, RewritersRefuseToPassTheStore) {
    std::vector<std::string> lines(MAX_RECORD_LINES - 1, "ZZZZ      1");
    lines[0] = "CELL      5 5 5";
    test::WriteText(project, Lines(lines));
    EXPECT_EQ(jAddRec(project, std::vector<std::string>{Record("TABL      1")}), MAX_RECORD_LINES);
    const std::string full = test::ReadText(project);
    struct Case {
        const char* name;
        std::function<int()> write;
    };
    const std::vector<std::string> twoCells = {Record("CELL      1 1 1"), Record("CELL      2 2 2")};
    const Case cases[] = {
        {"ReplaceRecords", [&] { return ReplaceRecords(project, twoCells); }},
        {"jAddRec", [&] { return jAddRec(project, std::vector<std::string>{Record("DIST      1")}); }},
        {"AppendRecords", [&] { return AppendRecords(project, std::vector<std::string>{Record("XYZ       P 1")}); }},
    };
    for (const Case& c : cases) {
        kit.boxes.clear();
        EXPECT_EQ(c.write(), RECORDS_TOO_MANY) << c.name;
        EXPECT_EQ(test::ReadText(project), full) << c.name;
        ASSERT_EQ(kit.boxes.size(), 1u) << c.name;
        EXPECT_EQ(kit.boxes[0].title, "Error updating");
        EXPECT_EQ(kit.boxes[0].text, project + ": more than 1100 lines");
    }
    // Rewrites that keep the count are made.
    EXPECT_EQ(ReplaceRecords(project, std::vector<std::string>{Record("CELL      3 3 3")}), 1);
    EXPECT_EQ(DeleteRecords(project, "TABL"), MAX_RECORD_LINES - 1);
    EXPECT_EQ(AppendRecords(project, std::vector<std::string>{Record("XYZ       P 1")}), MAX_RECORD_LINES);
    EXPECT_EQ(FileLines(project).back(), "XYZ       P 1");
}

// The writes of one command are all made or none: a refused batch puts the
// file back as it was before the first, and later writes are not made.
TEST_F(RecordStoreTest, RecordWritesAreAllOrNone) {
    std::vector<std::string> lines(MAX_RECORD_LINES - 2, "ZZZZ      1");
    lines[0] = "CELL      5 5 5";
    lines[1] = "SCAL      1";
    const std::string text = Lines(lines) + "END\nafter the end\n";
    test::WriteText(project, text);
    RecordWrites writes(project);
    EXPECT_TRUE(writes.Batch({Record("SCAL      2"), Record("TITL      t")}));
    EXPECT_NE(test::ReadText(project), text);
    EXPECT_FALSE(writes.Batch({Record("CELL      1"), Record("CELL      2"), Record("CELL      3")}));
    EXPECT_TRUE(writes.Refused());
    EXPECT_EQ(test::ReadText(project), text);
    EXPECT_FALSE(writes.Delete("CELL"));
    EXPECT_EQ(test::ReadText(project), text);
}

TEST_F(RecordStoreTest, RewriteKeepsPermissions) {
    test::WriteText(project, Lines({"TITL      t", "CELL      5 5 5"}));
    const auto perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(project, perms);
    EXPECT_EQ(DeleteRecords(project, "TITL"), 1);
    EXPECT_EQ(fs::status(project).permissions(), perms);
}

// A three-phase project: the n-th PHTI, CELL and SPGR belong to phase n, the
// atoms follow in file order, whatever the case of the keys and the spacing.
TEST_F(RecordStoreTest, WalksTheSampleProjectPhaseByPhase) {
    ASSERT_GT(LoadProjectRecords(test::DataFile("three_phases.rec")), 20);
    struct Phase {
        const char* title; const char* cell; const char* group; float a, alpha;
        std::vector<std::pair<const char*, int>> atoms;
    };
    const Phase phases[] = {
        {"Quartz low", "4.91340,4.91340,5.40530,90.00000,90.00000,120.00000", "P 32 2 1", 4.9134f, 90,
         {{"Si1", 14}, {"O1", 8}}},
        {"Corundum", "4.7589,4.7589,12.991,90,90,120", "R -3 c", 4.7589f, 90, {{"Al", 13}, {"O", 8}}},
        {"Graphite 2H", "2.46400,2.46400,6.71100,0.00000,0.00000,120.00000", "P 63/m m c", 2.464f, 90,
         {{"C1", 6}, {"C2", 6}}},
    };
    std::string line;
    for (const auto& p : phases) {
        ASSERT_EQ(FindRecord("PHTI", line), 1);
        EXPECT_EQ(Trim(line), p.title);
        ASSERT_EQ(FindRecord("CELL", line), 1);
        EXPECT_EQ(Trim(line), p.cell);
        std::array<float, 6> cell{};
        float leading = 0;
        ParseCellRecord(line, cell, leading);
        EXPECT_FLOAT_EQ(cell[0], p.a);
        EXPECT_FLOAT_EQ(cell[3], p.alpha);
        ASSERT_EQ(FindRecord("SPGR", line), 1);
        EXPECT_EQ(Trim(line), p.group);
    }
    for (const auto& p : phases)
        for (const auto& [label, type] : p.atoms) {
            ASSERT_EQ(FindRecord("XYZ ", line), 1);
            AtomRecord atom;
            ParseAtomRecord(line, atom);
            EXPECT_EQ(Trim(atom.label), label);
            EXPECT_EQ(atom.type, type) << line;
        }
    EXPECT_EQ(FindRecord("PHTI", line), 0);
    EXPECT_EQ(FindRecord("XYZ ", line), 0);
    ASSERT_EQ(FindRecord("SCAL", line), 1);
    EXPECT_EQ(Trim(line), "0.00123,0.00001");
}
