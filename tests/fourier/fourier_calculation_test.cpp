// The Fourier calculation: maps against a direct summation by numpy, the
// expansion of reflections by symmetry, the header defaults and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/record_store.hpp"
#include "fourier/fourier_calculation.hpp"
#include "fourier/fourier_summation.hpp"
#include "fourier_fixture.hpp"
#include "tests/file_size_limit.hpp"

namespace korvane::test {
namespace {

// One case of the reference file. Cell and symbol go into CELL and SPGR as given, and f000 and stl
// into the FORD record. Rmax and rows are the expected map, tolerance is the largest difference
// allowed in any map value, and atoms are positions that must each carry a peak.
struct ReferenceCase {
    std::string name, symbol, cell;
    float f000 = 0, stl = 0, rmax = 0, tolerance = 0;
    std::vector<ReflectionRow> reflections;
    std::vector<std::array<float, 3>> atoms;
    std::vector<std::vector<int>> rows;   // 28 sections x 28 rows
};

// Reads keyword lines from the reference file under KORVANE_TEST_DATA. A CASE line opens a new
// case named by its next word, and every other line fills the case opened last, so the file begins
// with CASE.
std::vector<ReferenceCase> LoadReference() {
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/data/fourier_map_reference.txt");
    std::vector<ReferenceCase> cases;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string key;
        s >> key;
        if (key == "CASE") {
            cases.emplace_back();
            s >> cases.back().name;
            continue;
        }
        ReferenceCase& c = cases.back();
        std::string rest;
        std::getline(s, rest);
        std::istringstream r(rest);
        // substr(1) drops the one blank left after the key, so the symbol and the cell keep their
        // inner spacing.
        if (key == "SPGR") c.symbol = rest.substr(1);
        if (key == "CELL") c.cell = rest.substr(1);
        if (key == "F000") r >> c.f000;
        if (key == "STL") r >> c.stl;
        if (key == "RMAX") r >> c.rmax;
        if (key == "TOLERANCE") r >> c.tolerance;
        if (key == "REFL") {
            ReflectionRow row;
            float f2 = 0;
            // A REFL line gives h, k, l, one squared magnitude, sin(theta)/lambda, the phase angle
            // and 2theta; the other fields of ReflectionRow keep their defaults.
            r >> row.h >> row.k >> row.l >> f2 >> row.stl >> row.angle >> row.twoTheta;
            // One magnitude serves as both observed and calculated, so the map is the same
            // whichever of the two the synthesis type reads.
            row.fobs2 = row.fcalc2 = f2;
            c.reflections.push_back(row);
        }
        if (key == "ATOM") {
            std::array<float, 3> a{};
            r >> a[0] >> a[1] >> a[2];
            c.atoms.push_back(a);
        }
        if (key == "ROW") {
            std::vector<int> values;
            // A ROW line holds one map row of integers, read until the line ends.
            for (int v; r >> v;) values.push_back(v);
            c.rows.push_back(values);
        }
    }
    return cases;
}

// The map rows of a plot file with the default grid, and its RMAX.
std::vector<std::vector<int>> ReadMapRows(const fs::path& plot, float& rmax) {
    std::vector<std::string> lines = ReadLines(plot);
    std::vector<std::vector<int>> rows;
    size_t at = 2;
    for (int section = 0; section < 28; ++section) {
        float zero = 0;
        // Each section opens with a line of two F10.5 values. The second is kept as rmax, so the
        // caller sees the last section's value.
        fixed::readColumns(lines.at(at++), "(2F10.5)", zero, rmax);
        // After the first section's opening line comes the line of limits and grid counts
        // (lines[3] in the test), which is skipped once.
        if (section == 0) ++at;
        for (int j = 0; j < 28; ++j) {
            std::vector<int> row(28);
            // Each section has 28 rows of 28 I4 values, so 28 × 28 = 784 rows come back, one for
            // each ROW of the reference.
            fixed::readColumns(lines.at(at++), "(28I4)", row);
            rows.push_back(row);
        }
    }
    return rows;
}

// The field order matches what the header test reads back: synthesis type, positive and negative
// scan levels, F(000), maximum and minimum sin(theta)/lambda, and sigma cutoff.
std::string Ford(int type, int positive, int negative, float f000, float maxStl, float minStl, float sigma) {
    return fixed::formatLine("('FORD      ',3I5,F10.0,3F10.2)", type, positive, negative, f000, maxStl, minStl, sigma);
}

TEST(FourierCalculation, MapsAndPeaksAgreeWithDirectSummation) {
    for (const ReferenceCase& c : LoadReference()) {
        SCOPED_TRACE(c.name);
        FourierWorkspace ws;
        ws.WriteWorkingCopy({Rec("CELL", c.cell), Rec("SPGR", c.symbol),
                             Ford(5, 300, 0, c.f000, c.stl + 0.001f, 0.0f, -2.0f), Rec("PTIT", "Test map title")});
        ws.WriteReflections(c.reflections);
        ASSERT_EQ(RunFourier(projectFiles().workingCopyFile, projectFiles().fourierFile), 0);

        std::vector<std::string> lines = ReadLines(ws.PlotFile());
        const std::vector<std::string> peakLines = ReadLines(ws.PeakFile());
        // A second run over the same input must reproduce both files line for line.
        ASSERT_EQ(RunFourier(projectFiles().workingCopyFile, projectFiles().fourierFile), 0);
        EXPECT_EQ(ReadLines(ws.PlotFile()), lines);   // a second run writes the same files
        EXPECT_EQ(ReadLines(ws.PeakFile()), peakLines);
        ASSERT_EQ(lines.size(), 816u);
        // The PTIT title is cut to ten characters.
        EXPECT_EQ(lines[1], "Test map t");
        // The default limits run from −0.04 to 1.04 in steps of 0.04, so each axis has 1.08 / 0.04
        // + 1 = 28 points: the 28 sections of 28 rows of 28 values read below.
        EXPECT_EQ(lines[3], "   -0.0400    1.0400   -0.0400    1.0400   -0.0400    1.0400    0.0400"
                            "    0.0400    0.0400   28   28   28");
        float rmax = 0;
        std::vector<std::vector<int>> rows = ReadMapRows(ws.PlotFile(), rmax);
        // Rmax must agree to 1 per cent, and the integer map values to the case's tolerance.
        EXPECT_NEAR(rmax, c.rmax, 0.01f * c.rmax);
        int worst = 0;
        // Worst is the largest absolute difference over all 784 rows and 28 columns.
        for (size_t r = 0; r < rows.size(); ++r)
            for (int i = 0; i < 28; ++i) worst = std::max(worst, std::abs(rows[r][i] - c.rows[r][i]));
        EXPECT_LE(worst, c.tolerance);

        // Every atom in the scanned range has a positive peak on it.
        std::vector<std::array<float, 3>> peaks;
        for (const std::string& line : ReadLines(ws.PeakFile())) {
            // A peak line is 70 characters: a 20-character name part, with "     1" in columns 15
            // to 20, then five F10.4 values from column 21: x, y, z, occupancy 0.1 and B 1.0.
            ASSERT_EQ(line.size(), 70u);
            ASSERT_EQ(line.substr(0, 11), "XYZ       P");
            std::array<float, 3> p{};
            float occupancy = 0, b = 0;
            fixed::readColumns(line.substr(20), "(5F10.4)", p, occupancy, b);
            EXPECT_EQ(line.substr(14, 6), "     1");
            EXPECT_FLOAT_EQ(occupancy, 0.1f);
            EXPECT_FLOAT_EQ(b, 1.0f);
            peaks.push_back(p);
        }
        // Each listed atom must have some peak within 0.02 on all three axes.
        for (const auto& atom : c.atoms) {
            bool near = false;
            for (const auto& p : peaks)
                near = near || (std::fabs(p[0] - atom[0]) < 0.02f && std::fabs(p[1] - atom[1]) < 0.02f &&
                                std::fabs(p[2] - atom[2]) < 0.02f);
            EXPECT_TRUE(near) << atom[0] << " " << atom[1] << " " << atom[2];
        }
    }
}

// Reads the header and the reflections of the workspace's files as the
// driver does, leaving the expanded list in fourierCalcData().
int ReadInput(FourierWorkspace& ws) {
    // The header and the reflections land in the shared fourierCalcData, which the tests read
    // after this returns.
    FourierCalcData& f = fourierCalcData();
    // A working copy that loads no record gives −1.
    if (LoadProjectRecords(ws.WorkingCopy().string()) < 1) return -1;
    OpenFileOnFreeUnit(f.plotUnit, ws.PlotFile().string(), "unknown");
    // The plot file stays open through the header read, which writes its first lines; the header
    // test reads them afterwards.
    SlotGuard plot(f.plotUnit);
    int status = 0;
    ReadFourierHeader(status);
    // The records are freed right after the header and before any status check, so they are
    // released on failure too.
    FreeProjectRecords();
    // A header failure returns before the reflection file is opened.
    if (status != 0) return status;
    // The reflection file is %map.fou in the data directory, opened "old", so it must already
    // exist.
    OpenFileOnFreeUnit(f.fourierUnit, (ws.data / "%map.fou").string(), "old");
    SlotGuard fou(f.fourierUnit);
    ReadFourierReflections(status);
    return status;
}

// Each line's sin(theta)/lambda is that of its indices in the 4 x 5 x 6 cell.
TEST(FourierCalculation, ExpansionBySymmetry) {
    struct Entry {
        int h, k, l;
        float a, b;
    };
    // Each case has one input reflection in the 4 × 5 × 6 cell and the entries the expansion must
    // keep, in order.
    struct Case {
        const char* symbol;
        // Fields: h, k, l, phase, Fobs², sigma, sin(theta)/lambda, Fcalc², phase angle in radians,
        // a zero and 2theta. For (1, 2, −3) the sin(theta)/lambda is 0.5 √(1/16 + 4/25 + 9/36) =
        // 0.34370, and Fcalc² 4 with angle 0.5 gives A = 2 cos 0.5 and B = 2 sin 0.5.
        ReflectionRow row;
        std::vector<Entry> expected;   // A and B before the 2 / V scale
    } cases[] = {
        // The inversion's copy folds back onto the identity's and is dropped.
        {"P -1", {1, 2, -3, 1, 4, 1, 0.34370f, 4, 0.5f, 0, 10}, {{1, 2, -3, 2 * std::cos(0.5f), 2 * std::sin(0.5f)}}},
        // The twofold's (-1, 2, -3) folds to (1, -2, 3) with B negated.
        {"P 1 2 1", {1, 2, 3, 1, 4, 1, 0.34370f, 4, 0.5f, 0, 10},
         {{1, 2, 3, 2 * std::cos(0.5f), 2 * std::sin(0.5f)}, {1, -2, 3, 2 * std::cos(0.5f), -2 * std::sin(0.5f)}}},
        // The screw axis maps (0, 1, 0) onto itself: a repeat, dropped.
        {"P 1 21 1", {0, 1, 0, 1, 4, 1, 0.1f, 4, 0.5f, 0, 10}, {{0, 1, 0, 2 * std::cos(0.5f), 2 * std::sin(0.5f)}}},
        // The screw axis shifts (1, 1, 0) by half a turn: A and B change sign.
        {"P 1 21 1", {1, 1, 0, 1, 4, 1, 0.16008f, 4, 0.5f, 0, 10},
         {{1, 1, 0, 2 * std::cos(0.5f), 2 * std::sin(0.5f)}, {1, -1, 0, -2 * std::cos(0.5f), 2 * std::sin(0.5f)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        FourierWorkspace ws;
        ws.WriteWorkingCopy({Rec("CELL", "4.0 5.0 6.0 90.0 90.0 90.0"), Rec("SPGR", c.symbol),
                             Ford(5, 500, 0, 0.0f, 2.0f, 0.0f, -2.0f)});
        ws.WriteReflections({c.row});
        ASSERT_EQ(ReadInput(ws), 0);
        const FourierCalcData& f = fourierCalcData();
        // 2 / V with V = 4 · 5 · 6 = 120.
        const float scale = 2.0f / 120.0f;
        // Folded and repeated copies are dropped, so the count is the number of distinct entries.
        ASSERT_EQ(f.expandedCount, static_cast<int>(c.expected.size()));
        for (int i = 0; i < f.expandedCount; ++i) {
            EXPECT_EQ(f.expandedH[i], c.expected[i].h);
            EXPECT_EQ(f.expandedK[i], c.expected[i].k);
            EXPECT_EQ(f.expandedL[i], c.expected[i].l);
            EXPECT_NEAR(f.coefficientA[i], scale * c.expected[i].a, 1e-5);
            EXPECT_NEAR(f.coefficientB[i], scale * c.expected[i].b, 1e-5);
        }
        // hMin is 0 in every case, whatever h the kept entries hold.
        EXPECT_EQ(f.hMin, 0);
    }
}

TEST(FourierCalculation, CoefficientsByTypeAndTheReadingEnd) {
    // Two phase-1 lines, one line of phase 2; |Fobs| 3, |Fcalc| 2, phase 0.
    std::vector<ReflectionRow> rows = {{1, 0, 0, 1, 9, 1, 0.1f, 4, 0, 0, 10},
                                       {0, 1, 0, 1, 9, 1, 0.2f, 4, 0, 0, 20},
                                       {0, 0, 1, 2, 9, 1, 0.1f, 4, 0, 0, 10}};
    // The first two A values are given before the 2 / V scale.
    struct Case {
        int type;
        float f000;
        int count;
        float first, second;   // A of the first two entries, before the scale
    } cases[] = {
        {2, 10.0f, 4, 50.0f, 9.0f},   // F(000)^2 / 2 first; every phase read
        {3, 10.0f, 3, 50.0f, 4.0f},   // stops at phase 2
        {4, 10.0f, 3, 5.0f, 3.0f},    // F(000) / 2
        {5, 0.0f, 2, 2.0f, 2.0f},     // no F(000) term when it is 0
        {6, 10.0f, 2, 1.0f, 1.0f},    // no F(000) term for the difference map
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        FourierWorkspace ws;
        ws.WriteWorkingCopy({Rec("CELL", "5.0 5.0 5.0 90.0 90.0 90.0"), Rec("SPGR", "P 1"),
                             Ford(c.type, 500, 0, c.f000, 2.0f, 0.0f, -2.0f)});
        ws.WriteReflections(rows);
        ASSERT_EQ(ReadInput(ws), 0);
        const FourierCalcData& f = fourierCalcData();
        ASSERT_EQ(f.expandedCount, c.count);
        // Multiplying by V / 2 with V = 125 undoes the scale. Type 6 gives |Fobs| − |Fcalc| = 3 −
        // 2 = 1, type 5 gives |Fcalc| = 2, type 3 gives Fcalc² = 4 and type 2 gives Fobs² = 9,
        // each after any F(000) term.
        EXPECT_NEAR(f.coefficientA[0] * 125.0f / 2.0f, c.first, 1e-3);
        EXPECT_NEAR(f.coefficientA[1] * 125.0f / 2.0f, c.second, 1e-3);
    }
}

TEST(FourierCalculation, TestsOnEachReflection) {
    FourierWorkspace ws;
    // The window is 0.2 to 0.5 in sin(theta)/lambda with a 3-sigma cutoff.
    ws.WriteWorkingCopy({Rec("CELL", "5.0 5.0 5.0 90.0 90.0 90.0"), Rec("SPGR", "P 1"),
                         Ford(2, 500, 0, 0.0f, 0.5f, 0.2f, 3.0f)});
    // In the 5 Å cube, (3, 4, 0) has sin(theta)/lambda √25 / (2 · 5) = 0.5, exactly the upper
    // limit.
    ws.WriteReflections({
        {3, 0, 0, 1, 100, 0, 0.3f, 4, 0, 0, 10},    // sigma 0: never used
        {0, 3, 0, 1, 2, 1, 0.3f, 4, 0, 0, 11},      // below 3 sigma
        {0, 0, 1, 1, 100, 1, 0.1f, 4, 0, 0, 12},    // below the window
        {6, 0, 0, 1, 100, 1, 0.6f, 4, 0, 0, 13},    // above the window
        {3, 4, 0, 1, 100, 1, 0.5f, 4, 0, 0, 14},    // on the upper limit: used
        {0, 0, 2, 1, 100, 1, 0.2f, 4, 0, 0, 15},    // on the lower limit: used
    });
    ASSERT_EQ(ReadInput(ws), 0);
    // Only the two rows on the limits pass. With P 1 and F(000) 0, each gives one entry.
    EXPECT_EQ(fourierCalcData().expandedCount, 2);
    // The log ends with the count read, then the count expanded.
    EXPECT_EQ(ws.Log().back(), "     2 expanded reflections");
    EXPECT_EQ(ws.Log()[ws.Log().size() - 2], "     6 reflections read");
}

TEST(FourierCalculation, TwoThetaFallEndsTheCalculatedTypes) {
    FourierWorkspace ws;
    ws.WriteWorkingCopy({Rec("CELL", "5.0 5.0 5.0 90.0 90.0 90.0"), Rec("SPGR", "P 1"),
                         Ford(5, 500, 0, 0.0f, 2.0f, 0.0f, -2.0f)});
    ws.WriteReflections({{1, 0, 0, 1, 9, 1, 0.1f, 4, 0, 0, 20.0f},
                         {0, 1, 0, 1, 9, 1, 0.1f, 4, 0, 0, 19.95f},    // a fall of 0.05: goes on
                         {0, 0, 1, 1, 9, 1, 0.1f, 4, 0, 0, 19.8f}});   // 0.15 below: ends
    ASSERT_EQ(ReadInput(ws), 0);
    // P 1 gives one entry per line and F(000) 0 adds none, so a count of 2 means the third line
    // was not used.
    EXPECT_EQ(fourierCalcData().expandedCount, 2);
}

// The reflection file must be that of phase 1's current cell: the
// sin(theta)/lambda of its phase-1 lines within a few per cent of 1 / 2d of
// the 5 A cubic cell (0.1, 0.141421, 0.173205 for 100, 110, 111). A stray
// line does not refuse the file; most lines off, or none of phase 1, do.
TEST(FourierCalculation, ReflectionsMustBeThoseOfPhaseOne) {
    // Every row has Fobs² 9, sigma 1 and Fcalc² 4; only the indices, phase, sin(theta)/lambda and
    // 2theta vary.
    auto row = [](int h, int k, int l, int phase, float stl, float twoTheta) {
        return ReflectionRow{h, k, l, phase, 9, 1, stl, 4, 0, 0, twoTheta};
    };
    struct Case {
        const char* what;
        int type;
        std::vector<ReflectionRow> rows;
        int status;
    } cases[] = {
        {"the cell's own", 5, {row(1, 0, 0, 1, 0.1f, 14), row(1, 1, 0, 1, 0.141421f, 20), row(1, 1, 1, 1, 0.173205f, 25)}, 0},
        {"2 % off: a refinement's last shifts", 5,
         {row(1, 0, 0, 1, 0.102f, 14), row(1, 1, 0, 1, 0.14425f, 20), row(1, 1, 1, 1, 0.17667f, 25)}, 0},
        {"one stray line of three", 5,
         {row(1, 0, 0, 1, 0.1f, 14), row(1, 1, 0, 1, 0.2f, 20), row(1, 1, 1, 1, 0.173205f, 25)}, 0},
        {"10 % off: another cell", 5,
         {row(1, 0, 0, 1, 0.11f, 14), row(1, 1, 0, 1, 0.155563f, 20), row(1, 1, 1, 1, 0.190526f, 25)},
         FOURIER_OTHER_PHASES},
        {"phase 2 first", 5, {row(1, 0, 0, 2, 0.1f, 14), row(1, 1, 0, 2, 0.141421f, 20)}, FOURIER_OTHER_PHASES},
        {"phase 2 first, Patterson", 2, {row(1, 0, 0, 2, 0.1f, 14), row(1, 1, 0, 2, 0.141421f, 20)},
         FOURIER_OTHER_PHASES},
        {"phase 2 off the cell, Patterson", 2,
         {row(1, 0, 0, 1, 0.1f, 14), row(1, 1, 0, 1, 0.141421f, 20), row(1, 0, 0, 2, 0.3f, 12),
          row(1, 1, 1, 2, 0.4f, 18)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FourierWorkspace ws;
        ws.WriteWorkingCopy({Rec("CELL", "5.0 5.0 5.0 90.0 90.0 90.0"), Rec("SPGR", "P 1"),
                             Ford(c.type, 500, 0, 0.0f, 2.0f, 0.0f, -2.0f)});
        ws.WriteReflections(c.rows);
        EXPECT_EQ(ReadInput(ws), c.status);
        // Only a Patterson (type 2) that succeeds with lines of both phases logs the note, and it
        // logs it once; every other case must not log it.
        const bool twoPhases = c.type == 2 && c.status == 0;
        const auto& log = ws.Log();
        EXPECT_EQ(std::count(log.begin(), log.end(),
                             "The map holds the reflections of all 2 phases, indexed in phase 1's cell"),
                  twoPhases ? 1 : 0);
    }
}

TEST(FourierCalculation, HeaderDefaultsAndLevels) {
    struct Case {
        std::vector<std::string> records;
        int type, positive, negative;
        float f000, maxStl, minStl, sigma;
        std::array<float, 6> limits;
    } cases[] = {
        {{}, 6, 500, 0, 2000.0f, 2.0f, 0.0f, -2.0f, {-0.04f, 1.04f, -0.04f, 1.04f, -0.04f, 1.04f}},
        {{Ford(4, 1000, -5, 10.0f, 1.0f, 0.1f, 0.0f), Rec("FLIM", "0.0 0.5 0.0 0.5 0.0 1.0")},
         4, 0, 0, 10.0f, 1.0f, 0.1f, 0.0f, {0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f}},
        {{Rec("FORD", "3  200  300")}, 3, 200, 300, 0.0f, 0.0f, 0.0f, 0.0f,
         {-0.04f, 1.04f, -0.04f, 1.04f, -0.04f, 1.04f}},
    };
    for (const Case& c : cases) {
        FourierWorkspace ws;
        std::vector<std::string> records = {Rec("CELL", "5.0 6.0 7.0 90.0 120.0 90.0"), Rec("SPGR", "P 1")};
        records.insert(records.end(), c.records.begin(), c.records.end());
        ws.WriteWorkingCopy(records);
        ws.WriteReflections({});
        // The status is not checked: the header values are read before the empty reflection file
        // is met.
        ReadInput(ws);
        const FourierCalcData& f = fourierCalcData();
        EXPECT_EQ(f.synthesisType, c.type);
        EXPECT_EQ(f.positiveScanLevel, c.positive);
        EXPECT_EQ(f.negativeScanLevel, c.negative);
        EXPECT_FLOAT_EQ(f.f000, c.f000);
        EXPECT_FLOAT_EQ(f.maxSinThetaOverLambda, c.maxStl);
        EXPECT_FLOAT_EQ(f.minSinThetaOverLambda, c.minStl);
        EXPECT_FLOAT_EQ(f.sigmaCutoff, c.sigma);
        for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(f.mapLimits[i], c.limits[i]);
        // β = 120° gives cos β = −0.5, and V = abc sin β = 210 · 0.866 ≈ 181.87.
        EXPECT_NEAR(f.cosBeta, -0.5f, 1e-6);
        EXPECT_NEAR(f.cellVolume, 5.0f * 6.0f * 7.0f * std::sqrt(0.75f), 1e-3);
        std::vector<std::string> plot = ReadLines(ws.PlotFile());
        ASSERT_GE(plot.size(), 2u);
        // The plot file opens with the cell edges and the cosines of alpha, beta and gamma (0,
        // −0.5, 0 here). With no PTIT record, a ten-blank title follows.
        EXPECT_EQ(plot[0], "    0   5.00000   6.00000   7.00000   0.00000  -0.50000   0.00000");
        EXPECT_EQ(plot[1], "          ");
    }

    // A FORD or FLIM record there that cannot be read stops the calculation
    // with the record named; it takes no defaults.
    const struct {
        std::vector<std::string> records;
        const char* box;
    } unreadable[] = {{{Rec("FORD", "three"), Rec("FLIM", "x")}, "Error: Error reading FORD record"},
                      {{Rec("FLIM", "0.0 0.5 x")}, "Error: Error reading FLIM record"}};
    // A bad FORD record is the only message even with a bad FLIM after it, so reading stops at the
    // first bad record, and ReadInput returns 1.
    for (const auto& c : unreadable) {
        FourierWorkspace ws;
        std::vector<std::string> records = {Rec("CELL", "5.0 6.0 7.0 90.0 120.0 90.0"), Rec("SPGR", "P 1")};
        records.insert(records.end(), c.records.begin(), c.records.end());
        ws.WriteWorkingCopy(records);
        ws.WriteReflections({});
        EXPECT_EQ(ReadInput(ws), 1) << c.box;
        EXPECT_EQ(ws.Boxes(), std::vector<std::string>{c.box});
    }
}

TEST(FourierCalculation, HexagonalRotationsAreAdjustedAndTranslationsInTwelfths) {
    FourierWorkspace ws;
    ws.WriteWorkingCopy({Rec("CELL", "5.0 5.0 8.0 90.0 90.0 120.0"), Rec("SPGR", "P 31")});
    ws.WriteReflections({});
    ReadInput(ws);
    const FourierCalcData& f = fourierCalcData();
    // P 31 has three operators.
    ASSERT_EQ(f.operatorCount, 3);
    bool adjusted = false;
    for (int m = 0; m < 3; ++m) {
        const auto& r = f.operatorRotation[m];
        // One operator must carry rotation rows (−1, −1) and (1, 0), and its c translation is 4 in
        // twelfths.
        if (r[0][0] == -1 && r[0][1] == -1 && r[1][0] == 1 && r[1][1] == 0) {
            adjusted = true;
            EXPECT_EQ(f.operatorTranslation[m][2], 4);   // a third of c
        }
    }
    EXPECT_TRUE(adjusted);
    // PhaseFactorTwelfths reduces n into 0 to 11 (−3 becomes 9, 14 becomes 2) and sets c and s.
    // For n = 2 they are cos 60° and sin 60°, and for n = 9 they are 0 and −1.
    struct Row { int n; float c, s; int reduced; } rows[] = {
        {0, 1, 0, 0}, {2, 0.5f, 0.866025f, 2}, {3, 0, 1, 3}, {6, -1, 0, 6},
        {9, 0, -1, 9}, {10, 0.5f, -0.866025f, 10}, {-3, 0, -1, 9}, {14, 0.5f, 0.866025f, 2},
        {1, 0.5f, 0.866025f, 1}, {7, -0.5f, -0.866025f, 7},
    };
    for (const Row& r : rows) {
        float c = 0, s = 0;
        int n = r.n;
        PhaseFactorTwelfths(c, s, n);
        EXPECT_EQ(n, r.reduced);
        EXPECT_FLOAT_EQ(c, r.c);
        EXPECT_FLOAT_EQ(s, r.s);
    }
}

TEST(FourierCalculation, FailuresAreLogged) {
    // Each case's log must end with its own line, then the note that the map was not written, then
    // the interrupt line.
    struct Case {
        std::vector<std::string> records;
        bool reflections;
        std::string line;
    } cases[] = {
        {{Rec("SPGR", "P 1")}, true, "CELL record missing. Program terminated"},
        // Angles that close no cell (alpha = beta + gamma) and a zero edge give no volume.
        {{Rec("CELL", "5 5 5 120 60 60"), Rec("SPGR", "P 1")}, true, "CELL record gives no cell volume. Program terminated"},
        {{Rec("CELL", "5 0 5 90 90 90"), Rec("SPGR", "P 1")}, true, "CELL record gives no cell volume. Program terminated"},
        {{Rec("CELL", "5 5 5 90 90 90")}, true, "Symmetry information missing. Program terminated"},
        {{Rec("CELL", "5 5 5 90 90 90"), Rec("SPGR", "P 1")}, false, "Error opening Fourier file"},
        {{Rec("CELL", "5 5 5 90 90 90"), Rec("SPGR", "P 1"), Rec("FORD", "6  500  0")}, true,
         "No expanded reflections"},
        {{Rec("CELL", "5 5 5 90 90 90"), Rec("SPGR", "P 1"), Ford(7, 500, 0, 10, 2, 0, -2)}, true,
         "No expanded reflections"},
    };
    // Whatever fails, the map and peak files of the previous calculation stay.
    auto writePrevious = [](const FourierWorkspace& ws) {
        WriteText(ws.PlotFile(), "the previous map\n");
        WriteText(ws.PeakFile(), "the previous peaks\n");
    };
    auto expectPrevious = [](const FourierWorkspace& ws) {
        EXPECT_EQ(ReadText(ws.PlotFile()), "the previous map\n");
        EXPECT_EQ(ReadText(ws.PeakFile()), "the previous peaks\n");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        FourierWorkspace ws;
        ws.WriteWorkingCopy(c.records);
        // With reflections false no %map.fou exists, which gives the opening error.
        if (c.reflections) ws.WriteReflections({{1, 0, 0, 1, 9, 1, 0.1f, 4, 0, 0, 10}});
        writePrevious(ws);
        StartFourierCalculation();
        const auto& log = ws.Log();
        // At least four lines are required; the checks read the last three.
        ASSERT_GE(log.size(), 4u);
        EXPECT_EQ(log[log.size() - 3], c.line);
        EXPECT_EQ(log[log.size() - 2], "Fourier map file not written: %map.plo is left as it was");
        EXPECT_EQ(log.back(), "Fourier calculation interupted");
        expectPrevious(ws);
    }
    // Without a working copy, the message is second to last, with its double blank kept.
    FourierWorkspace ws;   // no working copy
    writePrevious(ws);
    StartFourierCalculation();
    EXPECT_EQ(ws.Log()[ws.Log().size() - 2], "Error opening  project file");
    expectPrevious(ws);
}

// A map that cannot be written whole (no file may grow past 16 kB, as on a
// nearly full disk; the peak file is smaller) fails the calculation, and
// neither file of the previous calculation is replaced: the peaks, written
// whole, are not put in place without their map.
TEST(FourierCalculation, AMapThatCannotBeWrittenKeepsThePreviousPeaks) {
    FourierWorkspace ws;
    ws.WriteWorkingCopy({Rec("CELL", "5 5 5 90 90 90"), Rec("SPGR", "P 1"), Ford(2, 500, 0, 10, 2, 0, -2)});
    ws.WriteReflections({{1, 0, 0, 1, 9, 1, 0.1f, 4, 0, 0, 10}});
    // A run without limits must succeed and give a map over 16384 bytes and a peak file under it,
    // so under the limit only the map write can fail.
    StartFourierCalculation();
    ASSERT_NE(ws.Log().back(), "Fourier calculation interupted");
    constexpr uintmax_t LIMIT = 16384;
    ASSERT_GT(fs::file_size(ws.PlotFile()), LIMIT);
    ASSERT_LT(fs::file_size(ws.PeakFile()), LIMIT);
    // Known text goes over both outputs, so any replacement shows.
    WriteText(ws.PlotFile(), "the previous map\n");
    WriteText(ws.PeakFile(), "the previous peaks\n");

    // The calculation runs in a forked child whose log the parent cannot see, so the checks run
    // inside and come back as the exit code. The code is 1 when the run did not end interrupted
    // and 2 when the File too large line is missing.
    const int result = RunWithFileSizeLimit(LIMIT, [&] {
        StartFourierCalculation();
        const auto& log = ws.Log();
        if (log.back() != "Fourier calculation interupted") return 1;
        const std::string line = "Error writing %map.plo: File too large";
        return std::find(log.begin(), log.end(), line) != log.end() ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadText(ws.PlotFile()), "the previous map\n");
    EXPECT_EQ(ReadText(ws.PeakFile()), "the previous peaks\n");
    // No file whose name holds ".korvane-" may be left in the data directory.
    for (const auto& e : fs::directory_iterator(ws.data))
        EXPECT_EQ(e.path().filename().string().find(".korvane-"), std::string::npos) << e.path();
}

// A link planted at the map or peak file is replaced by the new file; the
// file it named stays as it was.
TEST(FourierCalculation, PlantedLinksAtTheOutputsAreReplaced) {
    // The test runs once with the link at the plot file and once at the peak file.
    for (const char* which : {"plot", "peak"}) {
        SCOPED_TRACE(which);
        FourierWorkspace ws;
        ws.WriteWorkingCopy({Rec("CELL", "5 5 5 90 90 90"), Rec("SPGR", "P 1"), Ford(2, 500, 0, 10, 2, 0, -2)});
        ws.WriteReflections({{1, 0, 0, 1, 9, 1, 0.1f, 4, 0, 0, 10}});
        WriteText(ws.data / "thesis.txt", "my thesis\n");
        const fs::path link = std::string(which) == "plot" ? ws.PlotFile() : ws.PeakFile();
        // The output path becomes a symbolic link to a file that must not change.
        fs::create_symlink(ws.data / "thesis.txt", link);
        StartFourierCalculation();
        EXPECT_NE(ws.Log().back(), "Fourier calculation interupted");
        EXPECT_EQ(ReadText(ws.data / "thesis.txt"), "my thesis\n");
        // The link itself must now be a regular file, and the file it named keeps its text.
        EXPECT_FALSE(fs::is_symlink(link));
        EXPECT_TRUE(fs::is_regular_file(ws.PlotFile()));
        EXPECT_TRUE(fs::is_regular_file(ws.PeakFile()));
    }
}

}  // namespace
}  // namespace korvane::test
