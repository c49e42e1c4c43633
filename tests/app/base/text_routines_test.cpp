#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/text_routines.hpp"
#include "test_support.hpp"

using namespace korvane;

namespace {

std::string Padded(std::string s, size_t n = 30) {
    s.resize(std::max(n, s.size()), ' ');
    return s;
}

std::string Trim(const std::string& s) { return std::string(TrimRight(s)); }

}  // namespace

TEST(TextRoutines, CleanNumberList) {
    struct Case { const char* text; const char* cleaned; int flag; };
    const Case cases[] = {
        {"1;2 ; 3", "1,2,3", 0},
        {",5", "5", 0},
        {"1,,2", "1,,2", 0},
        {"1.5D2", "1.5,2", 0},
        {"  12.5  3e4,,x7", "12.5,3e4,,7", 0},
        {"1 , 2", "1,2", 0},
        {"   ", "   ", 1},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(CleanNumberList(text), c.flag) << c.text;
        EXPECT_EQ(c.flag ? text : Trim(text), c.cleaned) << c.text;
        EXPECT_EQ(text.size(), std::string(c.text).size());
    }
}

// The extension is looked for only after the last separator; '/' counts as a
// separator like ':' and '\'.
TEST(TextRoutines, ExtensionsAndNameParts) {
    struct Case { const char* name; const char* ext; const char* newName; const char* newExt; };
    const Case cases[] = {
        {"run", "rec", "run.rec", "rec"},
        {"run.rec", "xyz", "run.rec", "rec"},
        {"run.", "xyz", "run.", ""},
        {"a.b.c", "", "a.b.c", "c"},
        {"..\\data\\x", "rec", "..\\data\\x.rec", "rec"},
        {"my.dir/project", "rec", "my.dir/project.rec", "rec"},
        {"c:\\v1.2\\run", "par", "c:\\v1.2\\run.par", "par"},
        {"run", "", "run.", ""},
    };
    for (const auto& c : cases) {
        std::string name = Padded(c.name), ext = c.ext;
        GetOrAddExtension(name, ext);
        EXPECT_EQ(Trim(name), c.newName) << c.name;
        EXPECT_EQ(Trim(ext), c.newExt) << c.name;
    }

    struct Part { const char* path; const char* directory; const char* base; };
    const Part parts[] = {
        {"c:\\data\\a.rec", "c:\\data\\", "a"},
        {"/home/u/proj/run.1.rec", "/home/u/proj/", "run"},
        {"a.rec", "", "a"},
        {"c:a.b", "c:", "a"},
        {"dir/.hidden", "dir/", ""},
        {"plain", "", "plain"},
    };
    for (const auto& p : parts) {
        EXPECT_EQ(Trim(GetDirectoryPart(Padded(p.path))), p.directory) << p.path;
        EXPECT_EQ(GetBaseName(Padded(p.path)), p.base) << p.path;
    }
}

// The project kind looks at the three characters after the last '.' of the
// file name only: a dotted folder is no extension; mixed-case endings are a
// single project. Nothing is cut from the name: a name with a longer ending
// is the file it names (run as a single project unless its first three
// characters make it a batch file).
TEST(TextRoutines, ProjectKindByTheFileName) {
    struct Case { const char* path; int kind; } cases[] = {
        {"a.rec", 0}, {"A.REC", 0}, {"list.mlt", 1}, {"LIST.MLT", 1}, {"p.exp", 2}, {"p.EXP", 2},
        {"m.edt", 3}, {"m.EDT", 3},
        {"a.Rec", 0}, {"list.Mlt", 0}, {"a.txt", 0}, {"ec", 0}, {"a.rec   ", 0},
        {"quartz.recXYZ", 0}, {"example.rec1", 0}, {"x.rec12", 0}, {"list.mltz", 1},
        {"/work/dir.withdot/name", 0}, {"/work/runs.mlt/name", 0}, {"c:\\runs.mlt\\name", 0},
        {"/work/dir.withdot/list.mlt", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(GetProjectKind(c.path), c.kind) << c.path;
}

// The stem of a project's own file names drops a final ".rec" in any case
// and keeps every other dot, so that no two files of one folder share a
// stem; a name.rec without an inner dot has the stem GetBaseName gives.
TEST(TextRoutines, ProjectStemDropsOnlyAFinalRec) {
    struct Case { const char* path; const char* stem; } cases[] = {
        {"c:\\data\\a.rec", "a"},
        {"/home/u/example.rec", "example"},
        {"/home/u/example.v2.rec", "example.v2"},
        {"/home/u/run.1.rec", "run.1"},
        {"example.mlt", "example.mlt"},
        {"example.rec1", "example.rec1"},
        {"x.rec12", "x.rec12"},
        {"A.REC", "A"},
        {"a.Rec", "a"},
        {"a.rec.rec", "a.rec"},
        {"a.rec   ", "a"},
        {"notes.txt", "notes.txt"},
        {"plain", "plain"},
        {"/work/dir.withdot/name", "name"},
        {".rec", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(GetProjectStem(c.path), c.stem) << c.path;
    for (const char* path : {"c:\\data\\a.rec", "/home/u/example.rec", "A.REC", "plain"})
        EXPECT_EQ(GetProjectStem(path), GetBaseName(path)) << path;
    EXPECT_EQ(DerivedFileName("example.v2", ".par"), "%example.v2.par");
    EXPECT_EQ(DerivedFileName("example   ", ".bck"), "%example.bck");
}

TEST(TextRoutines, PrefixDirectory) {
    struct Case { std::string name; std::string directory; std::string result; bool fits; };
    const std::string folder = "/" + std::string(250, 'd');   // 251 characters
    const Case cases[] = {
        {"x.dat", "c:\\data\\", "c:\\data/x.dat", true},
        {"x.dat", "/home/u/data/", "/home/u/data/x.dat", true},
        {"x.dat", "/home/u/data", "/home/u/data/x.dat", true},
        {"d:x.dat", "/data", "d:x.dat", true},
        {"sub\\x.dat", "/data", "sub\\x.dat", true},
        {"sub/x.dat", "/data", "sub/x.dat", true},
        {"x.dat", "   ", "x.dat", true},
        {"x.da", folder + "/", folder + "/x.da", true},     // 256 characters
        {"x.dat", folder + "/", folder + "/x.dat", false},  // 257: joined, not cut
    };
    for (const auto& c : cases) {
        std::string name = Padded(c.name);
        EXPECT_EQ(PrefixDirectory(name, Padded(c.directory)), c.fits) << c.name << " in " << c.directory;
        EXPECT_EQ(Trim(name), c.result) << c.name << " in " << c.directory;
    }
}

TEST(TextRoutines, CaseBlanksSubstringsAndAdjustment) {
    std::string key = "xyz rest";
    UpperCaseKey(key);
    EXPECT_EQ(key, "XYZ rest");
    std::string text = "ab1-\xe9z  ";
    UpperCaseText(text);
    EXPECT_EQ(text, "AB1-\xe9Z  ");
    LowerCaseText(text);
    EXPECT_EQ(text, "ab1-\xe9z  ");

    std::string blanks = " a b  c   ";
    RemoveBlanks(blanks);
    EXPECT_EQ(blanks, "abc       ");

    EXPECT_EQ(FindSubstring("xxABCxx  ", "ABC "), 3);
    EXPECT_EQ(FindSubstring("xxABCxx", "abc"), 0);
    EXPECT_EQ(FindSubstring("xx", "   "), 1);
    EXPECT_EQ(FindSubstring("ab   ", "b  x"), 0);

    std::string left = "   ab ";
    AdjustLeft(left);
    EXPECT_EQ(left, "ab    ");
    std::string right = "ab    ";
    AdjustRight(right);
    EXPECT_EQ(right, "    ab");
    std::string blank = "    ";
    AdjustLeft(blank);
    AdjustRight(blank);
    EXPECT_EQ(blank, "    ");
}

TEST(TextRoutines, GetWord) {
    struct Case { int n; const char* text; const char* word; };
    const Case cases[] = {
        {1, "  1.234(5)  7.1", "1.234(5)"},
        {2, "  1.234(5)  7.1", "7.1"},
        {1, "O1(2)x", "O1(2)"},
        {3, "a b", ""},
        {2, "ab", "ab"},
        {3, "one two three four", "three"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        GetWord(c.n, text);
        EXPECT_EQ(Trim(text), c.word) << c.n << " of '" << c.text << "'";
    }
}

// A line of text ends at a LF, a CR LF or a CR alone, wherever it stands:
// files written on any system, and lines pasted from one into a file of
// another. A byte-order mark before the first line is no part of it, and
// the text ends at an end-of-file byte.
TEST(TextRoutines, LinesEndAtALfACrLfOrACrAloneAndTheTextAtAnEndOfFileByte) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"TITL a\nCELL 1\n", {"TITL a", "CELL 1"}},
        {"TITL a\r\nCELL 1\r\n", {"TITL a", "CELL 1"}},
        {"TITL a\rCELL 1\r", {"TITL a", "CELL 1"}},
        {"TITL a\rCELL 1", {"TITL a", "CELL 1"}},
        {"TITL a\nCELL 1\r\nSCAL 2\rEND", {"TITL a", "CELL 1", "SCAL 2", "END"}},
        {"TITL a\nCELL 1\nPHTI b\rSPGR P 1\r", {"TITL a", "CELL 1", "PHTI b", "SPGR P 1"}},   // a CR-only tail
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},   // a CR, then a CR LF
        {"\r", {""}},
        {"\r\n", {""}},
        {"\n\r\n\r", {"", "", ""}},
        {"\xEF\xBB\xBFTITL a\rEND\r", {"TITL a", "END"}},
        {"TITL a\tb\r", {"TITL a\tb"}},
        // A DOS end-of-file byte (Ctrl-Z) ends the text: after the last line
        // end, right after the last text, in the middle of a line (what
        // stands before it is that line's last text), with more after it.
        {"TITL a\r\nEND\r\n\x1a", {"TITL a", "END"}},
        {"TITL a\r\nCELL 1\x1a", {"TITL a", "CELL 1"}},
        {"TITL a\r\nCELL 1\r\x1a", {"TITL a", "CELL 1"}},
        {"TITL a\nCELL 1\x1a 2\nSCAL 3\n", {"TITL a", "CELL 1"}},
        {"TITL a\n\x1a\x1a\x1a", {"TITL a"}},
        {"TITL a\n\x1a\nSCAL 3\n", {"TITL a"}},
        {"\xEF\xBB\xBF\x1aTITL a\n", {}},
        {"\x1a", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        ForEachTextLine(c.text, [&](std::string_view line) { return lines.emplace_back(line), true; });
        EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.text);
    }
    // Where each line ends, and where the next begins.
    const std::string text = "ab\r\ncd\ref\ngh";
    size_t next = 99;
    EXPECT_EQ(FindLineEnd(text, 0, next), 2u);
    EXPECT_EQ(next, 4u);
    EXPECT_EQ(FindLineEnd(text, 4, next), 6u);
    EXPECT_EQ(next, 7u);
    EXPECT_EQ(FindLineEnd(text, 7, next), 9u);
    EXPECT_EQ(next, 10u);
    EXPECT_EQ(FindLineEnd(text, 10, next), std::string::npos);
    EXPECT_EQ(next, 10u);
}

// Text led by a UTF-16 or UTF-32 byte-order mark is named by its encoding
// and the bytes that show it; any other text (a UTF-8 mark, none, a file
// beginning with a NUL) is left to its readers.
TEST(TextRoutines, UnreadEncodingsAreNamedByTheirMarks) {
    const std::string save = "; save it as UTF-8 or ASCII text to read it";
    struct Case {
        std::string bytes;
        std::string fault;
    } cases[] = {
        {"\xFF\xFE", "is in UTF-16 (little-endian): its first bytes are FF FE" + save},
        {std::string("\xFF\xFE" "d\0a\0t\0a\0_\0", 12), "is in UTF-16 (little-endian): its first bytes are FF FE" + save},
        {std::string("\xFE\xFF\0d\0a", 6), "is in UTF-16 (big-endian): its first bytes are FE FF" + save},
        {std::string("\xFF\xFE\0\0d\0\0\0", 8), "is in UTF-32 (little-endian): its first bytes are FF FE 00 00" + save},
        {std::string("\0\0\xFE\xFF\0\0\0d", 8), "is in UTF-32 (big-endian): its first bytes are 00 00 FE FF" + save},
        {"\xEF\xBB\xBFTITL a\n", ""},
        {"TITL a\n", ""},
        {"", ""},
        {"\xFF", ""},
        {std::string("\0\0\0d", 4), ""},
        {"\xFE", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(UnreadEncodingFault(c.bytes), c.fault) << testing::PrintToString(c.bytes);
}
