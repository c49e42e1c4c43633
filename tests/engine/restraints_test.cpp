// Distance restraints: reading the records, the pairs of one, four, five and
// six ligands, their distances against gemmi, derivatives against finite
// differences, and the records the engine refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/record_store.hpp"
#include "engine/engine_state.hpp"
#include "engine/restraints.hpp"
#include "engine_fixture.hpp"
#include "reference_data.hpp"

namespace korvane::engine {
namespace {

// The restraint fixture of the reference script: a monoclinic cell with the
// operators x,y,z and -x,y+1/2,-z+1/2 and eight atoms M1, O1..O7.
void SetUpPhase() {
    // Everything is reset first, so each test starts from this phase alone.
    testing::ResetEngine();
    engineJob().phaseCount = 1;
    PhaseStructure& phases = phaseStructure();
    phases.inputCell[0] = {5.1f, 6.2f, 7.3f, 90.f, 104.5f, 90.f};
    phases.atomCount[0] = 8;
    SymmetryData& symmetry = symmetryData();
    symmetry.operatorCount[0] = 2;
    // Each operator is three rows of rotation followed by translation; the second one is -x,
    // y+1/2, -z+1/2.
    symmetry.operators[0][0] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    symmetry.operators[0][1] = {-1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, -1, 0.5f};
    const float xyz[8][3] = {{0.10f, 0.20f, 0.30f}, {0.35f, 0.22f, 0.28f}, {0.12f, 0.45f, 0.31f},
                             {0.08f, 0.18f, 0.05f}, {0.90f, 0.70f, 0.60f}, {0.15f, 0.05f, 0.62f},
                             {0.40f, 0.95f, 0.20f}, {0.60f, 0.30f, 0.85f}};
    AtomTable& atoms = atomTable();
    const char* names[8] = {"M1", "O1", "O2", "O3", "O4", "O5", "O6", "O7"};
    for (int a = 0; a < 8; ++a) {
        atoms.atomName[a] = names[a];
        for (int j = 0; j < 3; ++j) atoms.atomValue[a][j] = xyz[a][j];
    }
}

// One CRES record with its LRES line. Each ligand is a label and a symmetry code; 0 stands for a
// blank code. The central atom defaults to "M1".
struct Restraint {
    float distance;
    std::vector<std::pair<const char*, int>> ligands;   // label, symmetry code
    const char* central = "M1";
};

// The six ligands of the octahedron of the reference script.
const std::vector<std::pair<const char*, int>> OCTAHEDRON = {
    {"O1", 0}, {"O2", 545001}, {"O3", 555001}, {"O4", 455002}, {"O5", 556002}, {"O6", 565002}};

// Takes the first n ligands of the octahedron, in order.
std::vector<std::pair<const char*, int>> FirstLigands(size_t n) {
    return {OCTAHEDRON.begin(), OCTAHEDRON.begin() + static_cast<long>(n)};
}

// A label as the four columns of its field.
std::string Label(const char* text) {
    // Pads to four columns with spaces, or cuts a longer label to four.
    std::string label = text;
    label.resize(4, ' ');
    return label;
}

// Writes the records to a scratch project file and loads it into the store.
class RecordFile {
public:
    // Writes a WRES line with weight 2.0. Each restraint gets a CRES line carrying its central
    // label, its distance and a weight of 10.0. Unless withLres is false, an LRES line follows,
    // listing each ligand label with its code in I6. The file is closed before LoadProjectRecords
    // reads it. The process id keeps the scratch names of concurrent test runs apart.
    explicit RecordFile(const std::vector<Restraint>& restraints, bool withLres = true) {
        path_ = std::filesystem::temp_directory_path() / ("korvane-restraints-" + std::to_string(::getpid()) + ".pro");
        std::ofstream out(path_);
        out << "WRES      2.0\n";
        for (const Restraint& r : restraints) {
            out << fixed::formatLine("('CRES      ',A4,6X,2F10.3)", Label(r.central), r.distance, 10.0f) << "\n";
            if (!withLres) continue;
            std::string line = "LRES      ";
            for (const auto& [label, code] : r.ligands)
                line += Label(label) + fixed::formatLine("(I6)", code) + " ";
            out << line << "\n";
        }
        out << "END\n";
        out.close();
        LoadProjectRecords(path_.string());
    }
    // Frees the loaded records before deleting the file, so each case starts with an empty store.
    ~RecordFile() {
        FreeProjectRecords();
        std::filesystem::remove(path_);
    }

private:
    std::filesystem::path path_;
};

// Seven restraints are read, including the zero-distance one. Pairs are built centre to ligand
// first, then ligand to ligand: 6 + 12 for the octahedron, 4 + 6 for four ligands, 4 + 6 for five
// (which uses only four), 1 for one ligand and 1 for three. That makes 40 in all. The zero
// distance stops pair building, so it and the last restraint add none.
TEST(Restraints, PairsAndDistancesOfOneToSixLigands) {
    testing::ListingCapture listing;
    SetUpPhase();
    const std::vector<Restraint> restraints = {
        {1.9f, OCTAHEDRON},        // 6 + 12 pairs
        {2.0f, FirstLigands(4)},   // 4 + 6 pairs, tetrahedral ligand distance
        {2.1f, FirstLigands(5)},   // the pairs of four ligands, octahedral distance
        {2.2f, FirstLigands(1)},   // one pair
        {2.3f, FirstLigands(3)},   // still one pair
        {0.0f, FirstLigands(6)},   // ends the list: it and the next add nothing
        {2.4f, FirstLigands(1)},
    };
    RecordFile file(restraints);
    int error = -1;
    ReadRestraints(1, 0, error);
    ASSERT_EQ(error, 0);
    const RestraintTable& t = restraintTable();
    EXPECT_EQ(t.restraintCount, 7);
    EXPECT_FLOAT_EQ(t.restraintWeight1[0], 20.0f);   // W times WRES
    // An atom entry is the atom number times 1e6 plus its code: M1 is 1 * 1e6 + 555001. A blank
    // code becomes 555001, and O5 with 556002 becomes 6556002.
    EXPECT_EQ(t.restraintAtoms[0][0], 1555001);
    EXPECT_EQ(t.restraintAtoms[0][1], 2555001);      // blank code: the atom itself
    EXPECT_EQ(t.restraintAtoms[0][5], 6556002);
    // The ligand–ligand target is the centre distance times sqrt(8/3) = 1.632993 for the
    // tetrahedral case, and times sqrt(2) = 1.414214 for the octahedral one.
    EXPECT_FLOAT_EQ(t.restraintDistance2[1], 1.632993f * 2.0f);
    EXPECT_FLOAT_EQ(t.restraintDistance2[2], 1.414214f * 2.1f);
    EXPECT_FLOAT_EQ(t.restraintWeight2[2], 10.0f);
    EXPECT_EQ(t.restraintDistance2[3], 0.0f);
    EXPECT_TRUE(listing.Contains(" RESTRAINTS INPUT:"));
    EXPECT_TRUE(listing.Contains(" D1 = 2.000 A,  W1 =      20.0 D2 = 3.266 A,  W2 =      10.0"));

    BuildRestraintPairs();
    ASSERT_EQ(t.restraintCount, 18 + 10 + 10 + 1 + 1);

    // Distances of every pair against gemmi; the entry of atom a is a - 1.
    std::map<std::pair<int, int>, double> reference;
    for (const auto& line : testing::ReadReference("least_squares_reference.txt", "distance"))
        reference[{static_cast<int>(line.left[0]), static_cast<int>(line.left[1])}] = line.right[0];
    // Targets and weights of the pairs in their order.
    std::vector<std::pair<float, float>> targets;
    auto add = [&](int count, float d, float w) { targets.insert(targets.end(), count, {d, w}); };
    add(6, 1.9f, 20.f), add(12, 1.9f * 1.414214f, 10.f);
    add(4, 2.0f, 20.f), add(6, 2.0f * 1.632993f, 10.f);
    add(4, 2.1f, 20.f), add(6, 2.1f * 1.414214f, 10.f);
    add(1, 2.2f, 20.f), add(1, 2.3f, 20.f);
    // The octahedron's ligand pairs leave out opposite corners 1-2, 3-4, 5-6.
    const int octahedronPairs[12][2] = {{1, 3}, {1, 4}, {1, 5}, {1, 6}, {2, 3}, {2, 4},
                                        {2, 5}, {2, 6}, {3, 5}, {3, 6}, {4, 5}, {4, 6}};
    // Within a row, r[0] and r[5] are the atom numbers, r[10] the target and r[11] the weight.
    // Subtracting 1 turns the atom numbers into the reference file's entries.
    for (int row = 1; row <= t.restraintCount; ++row) {
        const auto& r = t.restraintRow[row - 1];
        const int i = static_cast<int>(r[0]) - 1, k = static_cast<int>(r[5]) - 1;
        if (row > 6 && row <= 18) {
            EXPECT_EQ(i, octahedronPairs[row - 7][0]) << row;
            EXPECT_EQ(k, octahedronPairs[row - 7][1]) << row;
        }
        std::array<float, 6> derivative{};
        float d = 0;
        ComputeRestraintDistance(row, derivative, d);
        // The reference is keyed by the smaller entry first, and the tolerance is relative to the
        // distance.
        EXPECT_NEAR(d, (reference[{std::min(i, k), std::max(i, k)}]), 2e-5 * d) << "row " << row;
        EXPECT_FLOAT_EQ(r[10], targets[row - 1].first) << row;
        EXPECT_FLOAT_EQ(r[11], targets[row - 1].second) << row;
    }
}

// Each derivative against a central difference of the distance.
TEST(Restraints, DerivativesAgreeWithFiniteDifferences) {
    testing::ListingCapture listing;
    SetUpPhase();
    RecordFile file({{1.9f, OCTAHEDRON}});
    int error = -1;
    ReadRestraints(1, 0, error);
    ASSERT_EQ(error, 0);
    BuildRestraintPairs();
    const RestraintTable& t = restraintTable();
    const int pairs = t.restraintCount;
    for (int row = 1; row <= pairs; ++row) {
        std::array<float, 6> derivative{};
        float d = 0;
        BuildRestraintPairs();
        ComputeRestraintDistance(row, derivative, d);
        const int atoms[2] = {static_cast<int>(t.restraintRow[row - 1][0]) - 1,
                              static_cast<int>(t.restraintRow[row - 1][5]) - 1};
        for (int k = 0; k < 6; ++k) {
            float& coordinate = atomTable().atomValue[atoms[k / 3]][k % 3];
            const float saved = coordinate, h = 1e-3f;
            std::array<float, 6> unused{};
            float up = 0, down = 0;
            coordinate = saved + h;
            BuildRestraintPairs();
            ComputeRestraintDistance(row, unused, up);
            coordinate = saved - h;
            BuildRestraintPairs();
            ComputeRestraintDistance(row, unused, down);
            coordinate = saved;
            EXPECT_NEAR(derivative[k], (up - down) / (2 * h), 0.02f) << "row " << row << " k " << k;
        }
    }
}

// Builds one restraint by hand. With metric {100, 100, 100, 0, 0, 0}, the squared distance is 100
// times the sum of the squared fractional differences. M1 sits at the origin and O1 at (0.2, 0.1,
// 0), so d = 10 sqrt(0.05) = 2.2361 and dd/dx = 20 / d = 8.944. Only O1's x, with code 1, gets a
// normal-equation entry.
TEST(Restraints, TiedCoordinatesGetNoTerms) {
    SetUpPhase();
    RestraintTable& t = restraintTable();
    t.restraintCount = 1;
    t.restraintCodeLimit = 1;
    t.cumulativeAtomCount.fill(8);
    t.restraintMetric[0] = {100, 100, 100, 0, 0, 0};
    t.restraintDistance1[0] = 1.5f;
    t.restraintWeight1[0] = 2.0f;
    t.restraintAtoms[0] = {1555001, 2555001, 0, 0, 0, 0, 0};
    AtomTable& atoms = atomTable();
    atoms.atomValue[0] = {};
    atoms.atomValue[1] = {};
    atoms.atomValue[1][ATOM_X] = 0.2f;
    atoms.atomValue[1][ATOM_Y] = 0.1f;
    atoms.atomCode[1][ATOM_X] = 1;
    atoms.atomCode[1][ATOM_Y] = 501;    // tied: no terms
    BuildRestraintPairs();
    AddRestraintEquations();
    // d = 10 sqrt(0.05); dd/dx2 = 100 x2 / d.
    const float d = 10 * std::sqrt(0.05f), dx = 100 * 0.2f / d;
    const NormalEquations& normal = normalEquations();
    // With weight 2: the matrix entry is 2 * 8.944^2 = 160, and the right-hand side is 2 * (1.5 -
    // 2.2361) * 8.944 ≈ -13.17.
    EXPECT_NEAR(normal.normalMatrix[0][0], 2 * dx * dx, 1e-3f);
    EXPECT_NEAR(normal.rightHandSide[0], 2 * (1.5f - d) * dx, 1e-4f);
    EXPECT_EQ(normal.normalMatrix[0][1], 0.0f);
    const RefinementStatistics& st = refinementStatistics();
    EXPECT_FLOAT_EQ(st.restraintSumTarget, 1.5f);
    EXPECT_NEAR(st.restraintSumAbsDifference, d - 1.5f, 1e-6f);
    // 2 * 0.7361^2 ≈ 1.0836, and the weighted target square is 2 * 2.25 = 4.5.
    EXPECT_NEAR(st.restraintSumWeightedDifferenceSquared, 2 * (d - 1.5f) * (d - 1.5f), 1e-6f);
    EXPECT_FLOAT_EQ(st.restraintSumWeightedTargetSquared, 2 * 1.5f * 1.5f);
}

// Each case starts from a fresh phase and its own record file, and must set error to 1 and write
// its line to the listing. 501 CRES records exceed the 500 allowed. 28 octahedra at 18 pairs each
// make 504 pairs, also above 500.
TEST(Restraints, RefusedRecordsEndTheRun) {
    std::vector<Restraint> tooMany(501, Restraint{2.0f, FirstLigands(1)});
    std::vector<Restraint> tooManyPairs(28, Restraint{2.0f, OCTAHEDRON});   // 28 x 18 = 504
    struct Case {
        const char* what;
        std::vector<Restraint> restraints;
        bool withLres;
        const char* line;
    } cases[] = {
        {"unknown label", {{2.0f, {{"O1", 0}, {"XX", 0}}}}, true, "Restraint atom not found: XX  "},
        {"operator above the count", {{2.0f, {{"O1", 555003}}}}, true,
         " Restraint   1: no symmetry operator   3 in phase  1"},
        {"operator 0", {{2.0f, {{"O1", 555000}}}}, true, " Restraint   1: no symmetry operator   0 in phase  1"},
        {"no ligand", {{2.0f, {}}}, true, " Restraint   1: no atom in entry 2"},
        {"blank central atom", {{2.0f, {{"O1", 0}}, "    "}}, true, " Restraint   1: no atom in entry 1"},
        {"missing LRES", {{2.0f, FirstLigands(1)}}, false, "ARES record missing"},
        {"501 restraints", tooMany, true, " Too many CRES records, at most 500"},
        {"504 pairs", tooManyPairs, true, " Too many restraint pairs, at most 500"},
    };
    for (const auto& c : cases) {
        testing::ListingCapture listing;
        SetUpPhase();
        RecordFile file(c.restraints, c.withLres);
        int error = 0;
        ReadRestraints(1, 0, error);
        EXPECT_EQ(error, 1) << c.what;
        EXPECT_TRUE(listing.Contains(c.line)) << c.what;
    }
}

}  // namespace
}  // namespace korvane::engine
