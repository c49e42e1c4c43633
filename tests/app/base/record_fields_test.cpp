#include <gtest/gtest.h>

#include <array>

#include "app/base/file_slots.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_store.hpp"
#include "kit/headless.hpp"
#include "test_support.hpp"

using namespace korvane;

TEST(RecordFields, ParseCellRecord) {
    struct Case {
        const char* text;
        std::array<float, 6> cell;
        float leading;   // -7 when the caller's value is kept
        bool read = true;
    };
    const Case cases[] = {
        {"5.43,5.43,5.43,0,0,0", {5.43f, 5.43f, 5.43f, 90, 90, 90}, -7},
        {"1,4.91,4.91,5.40,90,90,120", {4.91f, 4.91f, 5.40f, 90, 90, 120}, 1},
        {"0.5,3,4,5,80,85,0", {3, 4, 5, 80, 85, 90}, 0.5f},
        {"2.46,2.46,6.71,90,90,120", {2.46f, 2.46f, 6.71f, 90, 90, 120}, -7},   // graphite
        {"5.1,6.2,7.3", {5.1f, 6.2f, 7.3f, 90, 90, 90}, -7},
        {"      5.43      5.43      5.43       90.", {5.43f, 5.43f, 5.43f, 90, 90, 90}, -7},
        {"1.0       3.0       4.0       5.0       90.0      90.0      90.0", {3, 4, 5, 90, 90, 90}, 1},
        // Records it cannot read as written give no cell: two points in one
        // value (run-together values), a letter in a number, two values apart
        // in one field (the lookup leaves them unjoined after a letter).
        {"5.1,6.2.3,7", {0, 0, 0, 90, 90, 90}, -7, false},
        {"3.000000102.450000,3.000000,90.00000,90.00000,90.00000", {0, 0, 0, 90, 90, 90}, -7, false},
        {"5.1 6.2 7.3 9o 90 90", {0, 0, 0, 90, 90, 90}, -7, false},
        {"5.1 6.2 7.3 90 90 90 x", {0, 0, 0, 90, 90, 90}, -7, false},
    };
    auto& kit = kit::InstallHeadless();
    for (const auto& c : cases) {
        std::array<float, 6> cell{};
        float leading = -7;
        EXPECT_EQ(ParseCellRecord(c.text, cell, leading), c.read) << c.text;
        for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(cell[size_t(i)], c.cell[size_t(i)]) << c.text << " value " << i + 1;
        EXPECT_FLOAT_EQ(leading, c.leading) << c.text;
    }
    EXPECT_TRUE(kit.boxes.empty());   // its callers report the record
}

TEST(RecordFields, RunTogetherValues) {
    struct Case { const char* key; const char* text; bool runTogether; } cases[] = {
        {"CELL", "5.431000102.838448,10.000000,90.00000", true},
        {"CELL", "5.431000,102.83845,10.000000,90.00000", false},
        {"SCAL", "0.1000E-02,0.500", false},
        {"PHMW", "192,123456.79,1.500,6000.000", false},
        {"XYZ ", "Si1.a.    ,1,0.1,0.2,0.3", false},   // the label field is not looked at
        {"XYZ ", "Si1       ,1,0.10000-10.12345,0.3", true},   // a sign between them
        {"XYZ ", "Si1       ,1,0.100000.20000,0.3", true},
    };
    for (const auto& c : cases) EXPECT_EQ(HoldsRunTogetherValues(c.key, c.text), c.runTogether) << c.text;
}

// Texts as the lookup returns "XYZ " records: label in columns 1-10, values
// from column 11. The one reading of the record: type first, each value as
// typed, the four flags after B.
TEST(RecordFields, ParseAtomRecord) {
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    struct Case {
        const char* text;
        const char* label;
        int type;
        float x, y, z, occupancy, b;
        std::array<int, 4> flags;
    };
    const Case cases[] = {
        {"O1        2,0.125,0.25,0.5,1.0,0.8", "O1  ", 2, 0.125f, 0.25f, 0.5f, 1.0f, 0.8f, {0, 0, 0, 0}},
        {"O1        2,0.125,0.25,0.5,1,0.8", "O1  ", 2, 0.125f, 0.25f, 0.5f, 1.0f, 0.8f, {0, 0, 0, 0}},   // "1" is 1
        {"C1        6,0.25,0.25,0.25,1.0,0.5,24,0,0,0", "C1  ", 6, 0.25f, 0.25f, 0.25f, 1.0f, 0.5f, {24, 0, 0, 0}},
        {"Na1       +11,.5,-.5,0,1,2.5,2,1,3,5", "Na1 ", 11, 0.5f, -0.5f, 0, 1.0f, 2.5f, {2, 1, 3, 5}},
        {"Ca        1", "Ca  ", 1, 0, 0, 0, 0, 0, {0, 0, 0, 0}},
        {"D1        150,0.1", "D1  ", 100, 0.1f, 0, 0, 0, 0, {0, 0, 0, 0}},   // above 100: 100, as the run clips it
    };
    for (const auto& c : cases) {
        AtomRecord atom;
        EXPECT_TRUE(ParseAtomRecord(c.text, atom)) << c.text;
        EXPECT_EQ(atom.label, c.label) << c.text;
        EXPECT_EQ(atom.type, c.type) << c.text;
        EXPECT_FLOAT_EQ(atom.x, c.x) << c.text;
        EXPECT_FLOAT_EQ(atom.y, c.y) << c.text;
        EXPECT_FLOAT_EQ(atom.z, c.z) << c.text;
        EXPECT_FLOAT_EQ(atom.occupancy, c.occupancy) << c.text;
        EXPECT_FLOAT_EQ(atom.b, c.b) << c.text;
        EXPECT_EQ(atom.flags, c.flags) << c.text;
    }
    EXPECT_TRUE(kit.boxes.empty());

    // Unreadable lines, types that no int can hold, and more values than the
    // record has ("Si,1" typed as a label: the comma ends it and every value
    // moves a place on) take the error path; so do a type that is no whole
    // number of at least 1 (never read as hydrogen), the layout with the
    // type after the occupancy, which the run does not read, flags that are
    // no whole numbers, a run-on exponent and the mark of a refused record.
    const char* unreadable[] = {
        "O1        0.1.2,x,y",
        "Si        1,14,0.0,0.0,0.0,1.0,1.0,24,0,0,0",
        "O1        0,0.1,0.2,0.3,3333333333,0.5",
        "O1        0,0.1,0.2,0.3,-5e9,0.5",
        "O1        0,0.1,0.2,0.3,1e39,0.5",
        "O1        0,0.1,0.2,0.3,1.0,0.5",
        "O1        -8,0.1,0.2,0.3,1.0,0.5",
        "O1        8.0,0.1,0.2,0.3,1.0,0.5",
        "Si1       0.125,0.25,0.5,0.5,3,1.2",
        "O1        8,0.1,0.2,0.3,1.0,0.5,1.0,0,0,0",
        "O1        8,0.1,0.2,0.3,1.0,5-1",
        "O1        \x1a" "8,0.1,0.2,0.3,1.0,0.5",
    };
    for (const char* text : unreadable) {
        AtomRecord bad;
        EXPECT_FALSE(ParseAtomRecord(std::string(text) + "   ", bad)) << text;
        EXPECT_EQ(bad.type, -1) << text;
    }
    EXPECT_TRUE(kit.boxes.empty());   // its callers report the record
}

// XYZ records as the project files hold them, through the record lookup:
// scattering sets 1, 99 and 100 (deuterium) in the layout the phase commands
// write (type in the label field, values after it): every value must come
// back, whatever the width of the type. Written with the type after the
// occupancy, which the run never read, they are refused by every reader.
TEST(RecordFields, AtomRecordsOfEveryScatteringSet) {
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    test::TempDir dir;
    struct Case {
        const char* line;
        int type;
    };
    const Case cases[] = {
        {"XYZ       H1       1  0.11000  0.22000  0.33000  0.50000  1.20000  1  0  0  0", 1},
        {"XYZ       Ow1     99  0.11000  0.22000  0.33000  0.50000  1.20000  1  0  0  0", 99},
        {"XYZ       Dw1    100  0.11000  0.22000  0.33000  0.50000  1.20000  1  0  0  0", 100},
        {"XYZ       Dw1    100   0.11000   0.22000   0.33000   0.50000   1.20000", 100},
        {"XYZ       H1        0.11000   0.22000   0.33000   0.50000       1.0   1.20000", -1},
        {"XYZ       Ow1       0.11000   0.22000   0.33000   0.50000      99.0   1.20000", -1},
        {"XYZ       Dw1       0.11000   0.22000   0.33000   0.50000     100.0   1.20000", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string project = dir.file("atoms.rec");
        test::WriteText(project, std::string(c.line) + "\n");
        ASSERT_GE(LoadProjectRecords(project), 1);
        std::string data;
        ASSERT_EQ(FindRecord("XYZ ", data), 1);
        FreeProjectRecords();
        AtomRecord atom;
        EXPECT_EQ(ParseAtomRecord(data, atom), c.type > 0);
        EXPECT_EQ(atom.type, c.type);
        if (c.type < 0) continue;
        EXPECT_FLOAT_EQ(atom.x, 0.11f);
        EXPECT_FLOAT_EQ(atom.y, 0.22f);
        EXPECT_FLOAT_EQ(atom.z, 0.33f);
        EXPECT_FLOAT_EQ(atom.occupancy, 0.5f);
        EXPECT_FLOAT_EQ(atom.b, 1.2f);
    }
    EXPECT_TRUE(kit.boxes.empty());
}

// Lines are exactly 100 columns; the reader stops on the 999 line or at the
// end of a file that has none.
TEST(RecordFields, ReflectionLinesRoundTrip) {
    kit::InstallHeadless();
    test::TempDir dir;
    std::string name = dir.file("quartz.fou");
    int slot = 0;
    ASSERT_EQ(OpenFileOnFreeUnit(slot, name, "UNKNOWN"), 1);
    WriteReflectionLine(slot, std::array<int, 4>{1, -2, 3, 6},
                        std::array<float, 7>{1234.5f, 17.2f, 0.12345f, -55.5f, 0.5f, -0.25f, 2.7183f});
    WriteReflectionLine(slot, std::array<int, 4>{0, 0, 12, 2},
                        std::array<float, 7>{1.0e12f, 0, 1, 2, 3, 4, 5});
    CloseSlot(slot);
    std::string text = test::ReadText(name);
    EXPECT_EQ(text.substr(0, 101),
              "   1  -2   3   6      1234.5        17.2     0.12345       -55.5     0.50000    -0.25000      2.7183\n");
    EXPECT_EQ(text.substr(101, 28), "   0   0  12   2************");

    ASSERT_EQ(OpenFileOnFreeUnit(slot, name, "OLD"), 1);
    std::array<int, 4> ints{};
    std::array<float, 7> reals{};
    ReadReflectionLine(slot, ints, reals);
    EXPECT_EQ(ints, (std::array<int, 4>{1, -2, 3, 6}));
    EXPECT_EQ(reals, (std::array<float, 7>{1234.5f, 17.2f, 0.12345f, -55.5f, 0.5f, -0.25f, 2.7183f}));
    ReadReflectionLine(slot, ints, reals);   // the asterisks do not read as a number
    EXPECT_EQ(ints[0], END_OF_REFLECTIONS);
    ReadReflectionLine(slot, ints, reals);   // end of the file without a 999 line
    EXPECT_EQ(ints[0], END_OF_REFLECTIONS);
    CloseSlot(slot);

    test::WriteText(name, " 999   0   0   0\n   1   1   1   1\n");
    ASSERT_EQ(OpenFileOnFreeUnit(slot, name, "OLD"), 1);
    ReadReflectionLine(slot, ints, reals);
    EXPECT_EQ(ints[0], END_OF_REFLECTIONS);
    CloseSlot(slot);
}

// CRES lines as written, read through the record lookup: the distance first
// as written today, the weight first as earlier versions of the restraints
// dialog wrote it (a whole weight with its point, then the distance with
// decimals), and what is neither read in today's order.
TEST(RecordFields, ParseRestraintRecord) {
    struct Case {
        const char* line;
        float distance, weight;
        bool weightFirst;
    } cases[] = {
        {"CRES      Si             1.890     2500.", 1.89f, 2500, false},
        {"CRES      Si             2500.     1.890", 1.89f, 2500, true},
        {"CRES      Si1               0.     2.000", 2, 0, true},
        {"CRES      Si             1.890       0.4", 1.89f, 0.4f, false},
        {"CRES      O1        2.1,100.5", 2.1f, 100.5f, false},
        {"CRES      Si        2,0.5", 2, 0.5f, false},       // no point: not as earlier versions wrote
        {"CRES      Si        2500.,2.", 2500, 2, false},    // no decimals in the second
        {"CRES      Si        1.89", 1.89f, 0, false},
        // A weight of 1E+08 typed with its values apart: the distance first.
        {"CRES      Si             1.890     1.0E8", 1.89f, 1.0e8f, false},
        {"CRES      Si             1.890 .1000E+09", 1.89f, 1.0e8f, false},
    };
    test::TempDir dir;
    std::vector<std::string> lines;
    for (const Case& c : cases) lines.push_back(c.line);
    lines.push_back("CRES      Si        abc,1.0");
    test::WriteLines(dir.file("p.rec"), lines);
    ASSERT_GT(LoadProjectRecords(dir.file("p.rec")), 0);
    for (const Case& c : cases) {
        std::string text;
        ASSERT_EQ(FindRecord("CRES", text), 1);
        RestraintRecord r;
        ASSERT_TRUE(ParseRestraintRecord(text, r)) << c.line;
        EXPECT_EQ(r.label, std::string(c.line).substr(10, 4)) << c.line;
        EXPECT_FLOAT_EQ(r.distance, c.distance) << c.line;
        EXPECT_FLOAT_EQ(r.weight, c.weight) << c.line;
        EXPECT_EQ(r.weightFirst, c.weightFirst) << c.line;
    }
    std::string text;
    ASSERT_EQ(FindRecord("CRES", text), 1);
    RestraintRecord r;
    EXPECT_FALSE(ParseRestraintRecord(text, r));
    FreeProjectRecords();
}
