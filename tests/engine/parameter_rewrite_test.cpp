// The parameter block of the temporary parameter file: a whole cycle's block
// against a golden file, its place in the file, the record order of each
// profile function and the conditional pattern-wide records.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/base/file_slots.hpp"
#include "engine/cycle_output.hpp"
#include "engine/engine_state.hpp"
#include "engine/parameter_rewrite.hpp"

namespace korvane::engine {
namespace {

// Reading a path that does not exist yields an empty vector rather than an error, which is why the
// golden test asserts that its file is not empty.
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// A temporary parameter file with the given lines, open on parameterFileSlot.
class ParameterFile {
public:
    // Writes the lines to disk, then reopens the file on a free slot and stores that slot in
    // engineFiles().parameterFileSlot, where the rewrite functions under test write their records.
    explicit ParameterFile(const std::vector<std::string>& lines) {
        // The process id keeps parallel test processes apart. Within one process only one
        // ParameterFile may exist at a time, because every instance uses the same path.
        path_ = std::filesystem::temp_directory_path() / ("korvane-par-" + std::to_string(::getpid()) + ".tmp");
        std::ofstream out(path_);
        for (const std::string& line : lines) out << line << "\n";
        // Closing first flushes the lines to disk before the slot opens the same file as "OLD".
        out.close();
        OpenFileOnFreeUnit(slot_, path_.string(), "OLD");
        engineFiles().parameterFileSlot = slot_;
    }
    // Closing the slot and setting parameterFileSlot back to 0 keeps the next test from writing to
    // a slot that is closed or belongs to another file.
    ~ParameterFile() {
        if (IsSlotOpen(slot_)) CloseSlot(slot_);
        engineFiles().parameterFileSlot = 0;
        std::filesystem::remove(path_);
    }
    // The file as it stands on disk while it is still open.
    std::vector<std::string> Lines() const {
        // The slot buffers its records, so they must be flushed before the file is read back
        // through a separate stream.
        SlotStream(slot_).flush();
        return ReadLines(path_);
    }

private:
    std::filesystem::path path_;
    int slot_ = 0;
};

// Three records that lie before any SCAL and so must survive every rewrite unchanged.
const std::vector<std::string> HEADER = {"TITL      Rewrite test", "JOBT      1", "PHNA      first"};

// The header, an old parameter block longer than the new one, and keys the
// rewrite does not write.
std::vector<std::string> OldFile() {
    // The 80 SDBI lines make the old block longer than the new one. If the rewrite leaves the old
    // tail in place, the line count no longer matches the golden file.
    std::vector<std::string> lines = HEADER;
    lines.push_back("SCAL      0.1 0.2");
    lines.push_back("BISO      O1        0.5");
    lines.push_back("CRYS      1 2 3 4");
    for (int i = 0; i < 80; ++i) lines.push_back("SDBI      O1        0.01");
    return lines;
}

// The last least-squares code handed out. SetUpTwoPhases resets it and copies its final value into
// refinedCount.
int nextCode = 0;

// Refines a slot with a shift of 0 and the e.s.d. e.
void RefineWithEsd(int& code, float& codeword, float esd) {
    // Codes are 1-based, so slot code c places esd squared on the diagonal at row c-1. For
    // example, the first refined slot with e.s.d. 0.001 gets normalMatrix[0][0] = 1e-6.
    code = ++nextCode;
    codeword = 1.0f;
    normalEquations().normalMatrix[code - 1][code - 1] = esd * esd;
}

// The fixture of tests/reference/make_parameter_block.py.
void SetUpTwoPhases() {
    // The work matrices are allocated before RefineWithEsd writes into normalMatrix, and before
    // ZeroEngineData clears the state.
    AllocatePointArrays();
    AllocateWorkMatrices();
    ZeroEngineData();
    nextCode = 0;
    EngineJob& job = engineJob();
    job.phaseCount = 2;
    job.profileFunction = 1;
    job.backgroundType = 0;
    instrumentSettings().wavelength = {1.5406f, 1.5444f};

    PhaseStructure& phases = phaseStructure();
    // There are 25 slots per phase. For example, phase 1 has slot 0 = 0.0123, and phase 2 has slot
    // 16 = 0.001.
    const float values[2][25] = {
        {0.0123f, 0.5f, 0.01f, -0.005f, 0.02f, 0, 0, 0, 0, 0, 0, 1.0f, 1.1f, 0.02f, 0.5f, 0.01f, 0, 0, 0, 0, 0, 0, 0,
         0.001f, 0.002f},
        {1.25e-4f, -0.3f, 0.02f, 0, 0.01f, 0, 0, 0, 0, 0, 0, 0.9f, 1.0f, 0, 0.6f, 0, 0.001f, 0, 0, 0, 0, 0, 0, 0, 0}};
    const float esdStep[2] = {0.001f, 0.002f};
    for (int p = 0; p < 2; ++p)
        for (int s = 0; s < 25; ++s) {
            phases.phaseValue[p][s] = values[p][s];
            // The six metric slots are skipped and keep code 0 from ZeroEngineData, so the fixture
            // never refines them.
            if (s >= PHASE_METRIC_FIRST && s < PHASE_METRIC_FIRST + 6) continue;
            // The e.s.d. grows with the slot: for phase 2, slot 4, it is 0.002 * 5 = 0.01.
            RefineWithEsd(phases.phaseCode[p][s], phases.phaseCodeword[p][s], esdStep[p] * (s + 1));
        }
    phases.directCell[0] = {5.431f, 5.431f, 5.431f, 90, 90, 90};
    phases.directCell[1] = {4.9134f, 4.9134f, 5.4052f, 90, 90, 120};
    phases.orientationKind[0] = 1;
    // Atom 0 belongs to phase 1, and atoms 1 and 2 belong to phase 2, in table order.
    phases.atomCount = {1, 2};
    symmetryData().operatorCount[0] = 4;
    symmetryData().operatorCount[1] = 12;

    // Atoms name their set 1-based, so set 1 is entry 0 ("QQ") and set 2 is entry 1 ("ZZ").
    ScatteringTables& sets = scatteringTables();
    sets.scatteringName[0] = "QQ";
    sets.formFactorCoeff[0][0] = 2.0f;
    sets.fPrime[0] = 0.1f;
    sets.fDoublePrime[0] = 0.2f;
    sets.scatteringName[1] = "ZZ";
    sets.formFactorCoeff[1][0] = 3.0f;
    sets.fPrime[1] = -0.3f;
    sets.fDoublePrime[1] = 0.4f;
    sets.scatteringName[2] = "N";   // no first coefficient: no CNOM

    // The six values go, in this order, into x, y, z, B, occupancy and the first beta slot. The
    // four flags are copied as they stand.
    struct Atom {
        const char* name;
        int set;
        float x, y, z, b, occupancy;
        std::array<int, 4> flags;
        float beta11;
    } atoms[] = {{"Q1", 1, 0.125f, 0.125f, 0.125f, 0.4f, 0.25f, {2, 0, 0, 0}, 0.001f},
                 {"Si1", 2, 0.47f, 0, 0, 0.6f, 1.0f, {1, 1, 0, 0}, 0},
                 {"O1", 1, 0.41f, 0.27f, 0.12f, 0.9f, 0.5f, {1, 0, 0, 0}, 0}};
    AtomTable& table = atomTable();
    for (int a = 0; a < 3; ++a) {
        table.atomName[a] = atoms[a].name;
        table.atomScatteringSet[a] = atoms[a].set;
        table.atomValue[a] = {atoms[a].x, atoms[a].y, atoms[a].z, atoms[a].b, atoms[a].occupancy, atoms[a].beta11};
        table.atomFlags[a] = atoms[a].flags;
        // Every atom slot is refined, with e.s.d. 0.0001 * (a+1) * (s+1). For example, atom 2,
        // slot 3 gives 0.0001 * 3 * 4 = 0.0012.
        for (int s = 0; s < ATOM_SLOTS; ++s)
            RefineWithEsd(table.atomCode[a][s], table.atomCodeword[a][s], 0.0001f * (a + 1) * (s + 1));
    }

    GlobalParameters& g = globalParameters();
    g.globalValue[0] = 0.01f;
    g.globalValue[1] = -0.02f;
    g.globalValue[2] = 0.003f;
    g.globalValue[28] = 0.1f;
    g.globalValue[29] = 0.2f;
    g.globalValue[GLOBAL_WAVELENGTH] = 1.5406f;
    // The first six background coefficients are 100, 101.5, 103, 104.5, 106 and 107.5.
    for (int k = 0; k < 6; ++k) g.globalValue[GLOBAL_BACKGROUND_FIRST + k] = 100 + 1.5f * k;
    for (int s = 0; s < GLOBAL_SLOTS; ++s) {
        const int slot = s + 1;
        // With 1-based slot numbers, slot 32 gets 0.00012, and slots 4 to 28 get half their number
        // (slot 10 gives 5.0). Every other slot gets 0.0001 per slot number (slot 30 gives 0.003).
        const float esd = slot == 32 ? 0.00012f : (slot >= 4 && slot <= 28 ? 0.5f * slot : 0.0001f * slot);
        RefineWithEsd(g.globalCode[s], g.globalCodeword[s], esd);
    }
    // This is the number of codes handed out above, so every code has a row in the normal matrix.
    job.refinedCount = nextCode;
    refinementStatistics().observationCount = 1000;
}

TEST(ParameterRewrite, CycleBlockMatchesGoldenFile) {
    SetUpTwoPhases();
    ParameterFile file(OldFile());
    const auto golden = ReadLines(std::string(KORVANE_TEST_DATA) + "/data/parameter_block.golden");
    ASSERT_FALSE(golden.empty());
    // The shifts are 0, so the values do not change between cycles. The second cycle must find the
    // first cycle's SCAL and overwrite that block, leaving exactly the golden lines.
    for (int cycle = 1; cycle <= 2; ++cycle) {   // the second cycle replaces the first's block
        ApplyShiftsAndWriteCycle(cycle);
        const auto lines = file.Lines();
        ASSERT_EQ(lines.size(), golden.size()) << "cycle " << cycle;
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], golden[i]) << "line " << i + 1;
    }
}

// In each case only the lines before the first upper-case SCAL stay. Everything from that point
// on, including a later SCAL, is replaced by the new block.
TEST(ParameterRewrite, BlockPlaceInTheFile) {
    struct Case {
        const char* what;
        std::vector<std::string> before;
        size_t kept;   // lines of before that stay
    } cases[] = {
        {"replaces from the first SCAL", {"TITL      a", "SCAL      1", "SDSC      2", "SCAL      3"}, 1},
        {"appends without a SCAL", {"TITL      a", "scal      lower case is no SCAL"}, 2},
        {"starts an empty file", {}, 0},
    };
    for (const auto& c : cases) {
        AllocatePointArrays();
        ZeroEngineData();
        // Background type 1, with no wavelength code and no background scale, limits
        // WritePatternRecords to ZETT and AXID. That is where the "+ 2" in the size check comes
        // from.
        engineJob().backgroundType = 1;
        ParameterFile file(c.before);
        PositionParameterBlock();
        WritePatternRecords(SlotEsds{});
        EndParameterBlock();
        const auto lines = file.Lines();
        ASSERT_EQ(lines.size(), c.kept + 2) << c.what;
        for (size_t i = 0; i < c.kept; ++i) EXPECT_EQ(lines[i], c.before[i]) << c.what;
        EXPECT_EQ(lines[c.kept].substr(0, 4), "ZETT") << c.what;
        EXPECT_EQ(lines[c.kept + 1].substr(0, 4), "AXID") << c.what;
    }
}

// The keys of the lines; with markSix a "6" after a key of six values.
std::string Keys(const std::vector<std::string>& lines, bool markSix = false) {
    std::string keys;
    // A record is counted as holding six values when it is longer than 50 characters. For example,
    // a long HWTH line contributes "HWTH6 ".
    for (const std::string& line : lines) keys += line.substr(0, 4) + (markSix && line.size() > 50 ? "6 " : " ");
    return keys;
}

TEST(ParameterRewrite, ProfileRecordOrder) {
    // Profiles 1 and 9 write the same order. Profiles 3 and 5 move STSZ to the end and drop SDTZ.
    // Profile 6 writes HWTH, PKSH and their e.s.d.s with six values.
    struct Case { int profile; const char* keys; } cases[] = {
        {1, "HWTH SDHW STSZ SDTZ ASYM SDAS PKSH SDPK "},
        {9, "HWTH SDHW STSZ SDTZ ASYM SDAS PKSH SDPK "},
        {3, "HWTH SDHW ASYM SDAS PKSH SDPK STSZ "},
        {5, "HWTH SDHW ASYM SDAS PKSH SDPK STSZ "},
        {6, "HWTH6 SDHW6 STSZ SDTZ ASYM SDAS PKSH6 SDPK6 "},   // six values in 70 columns
    };
    for (const auto& c : cases) {
        AllocatePointArrays();
        ZeroEngineData();
        engineJob().profileFunction = c.profile;
        // An empty file makes the block start at the first line, so Keys sees only the records
        // that were just written.
        ParameterFile file({});
        PositionParameterBlock();
        WritePhaseProfileRecords(0, SlotEsds{});
        EndParameterBlock();
        EXPECT_EQ(Keys(file.Lines(), true), c.keys) << c.profile;
    }
}

TEST(ParameterRewrite, ConditionalPatternRecords) {
    struct Case {
        const char* what;
        int code;
        float codeword, backgroundScale;
        int backgroundType;
        const char* keys;
        const char* wave;
    } cases[] = {
        {"fixed wavelength", 0, 0.0f, 0.0f, 1, "ZETT AXID ", nullptr},
        {"refined wavelength", 3, 1.0f, 0.0f, 1, "ZETT AXID WAVE ", "WAVE        1.540000  0.000200"},
        {"negative multiplier", 3, -1.0f, 0.0f, 1, "ZETT AXID WAVE ", "WAVE        1.540000  0.000200"},
        {"codeword without a row", 0, 2.0f, 0.0f, 1, "ZETT AXID WAVE ", "WAVE        1.541800  0.000000"},
        {"background scale", 0, 0.0f, 0.5f, 1, "ZETT AXID BGSC ", nullptr},
        {"refined background", 0, 0.0f, 0.0f, 0,
         "ZETT AXID BKGR BKGR BKGR BKGR BKGR SDBK SDBK SDBK SDBK SDBK ", nullptr},
    };
    for (const auto& c : cases) {
        AllocatePointArrays();
        ZeroEngineData();
        engineJob().backgroundType = c.backgroundType;
        // Both wavelengths are equal, so the codeword-only case prints 1.541800 whichever of the
        // two it uses.
        instrumentSettings().wavelength = {1.5418f, 1.5418f};
        GlobalParameters& g = globalParameters();
        g.globalValue[GLOBAL_WAVELENGTH] = 1.54f;
        g.globalCode[GLOBAL_WAVELENGTH] = c.code;
        g.globalCodeword[GLOBAL_WAVELENGTH] = c.codeword;
        g.globalValue[GLOBAL_BACKGROUND_SCALE] = c.backgroundScale;
        SlotEsds esds;
        esds.global[GLOBAL_WAVELENGTH] = 0.0002f;
        ParameterFile file({});
        PositionParameterBlock();
        WritePatternRecords(esds);
        EndParameterBlock();
        const auto lines = file.Lines();
        EXPECT_EQ(Keys(lines), c.keys) << c.what;
        if (c.wave) {
            // Index 2 is used because ZETT and AXID always come before WAVE.
            EXPECT_EQ(lines[2], c.wave) << c.what;
        }
    }
}

// The e.s.d. records of the values that keep their digits (SDHW, SDTZ, SDBE,
// SDBK beside HWTH, STSZ, BETA, BKGR) keep theirs too, in their fields and
// after a blank; the others keep the decimals of their values' records
// (SDPK, SDXY here). Texts worked by hand: the fewest decimals that read
// back as the same single-precision e.s.d., as far as the field allows.
TEST(ParameterRewrite, EsdsKeepTheDigitsTheirValuesKeep) {
    AllocatePointArrays();
    ZeroEngineData();
    engineJob().profileFunction = 1;
    engineJob().backgroundType = 0;
    atomTable().atomName[0] = "Q1";
    atomTable().atomFlags[0] = {1, 0, 0, 0};
    SlotEsds esds;
    esds.phase[0][PHASE_U] = 0.0000123f;
    esds.phase[0][PHASE_SIZE] = 0.00000234f;
    esds.phase[0][PHASE_SHAPE_FIRST] = 0.0000123f;
    esds.atom[0][ATOM_X] = 0.0000123f;
    esds.atom[0][ATOM_BETA_FIRST] = 0.0000456f;
    esds.global[GLOBAL_BACKGROUND_FIRST] = 0.000191f;
    esds.global[GLOBAL_BACKGROUND_FIRST + 1] = 2.5f;
    ParameterFile file({});
    PositionParameterBlock();
    WritePhaseProfileRecords(0, esds);
    WriteAtomEsdRecords(0, esds);
    WritePatternRecords(esds);
    EndParameterBlock();
    const std::vector<std::string> lines = file.Lines();
    // The lambda returns the first line that starts with the key, or an empty string when there is
    // none. A missing record then fails the comparison instead of dereferencing end().
    auto record = [&](const char* key) {
        const auto at = std::find_if(lines.begin(), lines.end(),
                                     [&](const std::string& l) { return l.rfind(key, 0) == 0; });
        return at == lines.end() ? std::string() : *at;
    };
    EXPECT_EQ(record("SDHW"), "SDHW       0.0000123  0.000000  0.000000");
    // Below a field's decimals a value keeps three digits in the E form.
    EXPECT_EQ(record("SDTZ"), "SDTZ        0.000000 .2340E-05");
    EXPECT_EQ(record("SDBE"), "SDBE      Q1         .456E-04  0.00000  0.00000  0.00000  0.00000  0.00000");
    EXPECT_EQ(record("SDBK"), "SDBK        0.000191       2.5       0.0       0.0       0.0");
    // The same 0.0000123 appears as 0.0000123 in SDHW but as .1230E-04 in SDPK, because PKSH
    // records keep six decimals.
    EXPECT_EQ(record("SDPK"), "SDPK       .1230E-04  0.000000  0.000000");
    EXPECT_EQ(record("SDXY"), "SDXY      Q1         .123E-04  0.00000  0.00000  0.00000  0.00000");
}

}  // namespace
}  // namespace korvane::engine

namespace korvane::engine {
namespace {

// Cell mass, absorption per cm and electrons of SiO2-like contents; the
// weights are the standard atomic weights (Si 28.0855, O 15.9994).
TEST(ParameterRewrite, PhaseCompositionOfElements) {
    AllocatePointArrays();
    ZeroEngineData();
    instrumentSettings().wavelength = {1.5406f, 1.5406f};
    symmetryData().operatorCount[0] = 6;
    phaseStructure().directCell[0] = {5.0f, 5.0f, 5.0f, 90, 90, 90};
    ScatteringTables& sets = scatteringTables();
    sets.scatteringName[0] = "Si";
    sets.fDoublePrime[0] = 0.3f;
    sets.scatteringName[1] = "O";     // one letter: the blank completes the symbol
    sets.fDoublePrime[1] = 0.05f;
    AtomTable& atoms = atomTable();
    atoms.atomScatteringSet[0] = 1;
    atoms.atomValue[0][ATOM_OCCUPANCY] = 0.5f;
    atoms.atomScatteringSet[1] = 2;
    atoms.atomValue[1][ATOM_OCCUPANCY] = 1.0f;
    PhaseComposition sums;
    // This factor is passed through unchanged. The expected absorption scales each atom's f'' by
    // it.
    const float lambdaK = 1.5406f * 5635.88f;
    // Each call adds one atom of phase 0 to the sums, weighted by its occupancy and the phase's 6
    // operators.
    AddAtomToComposition(sums, 0, 0, lambdaK);
    AddAtomToComposition(sums, 0, 1, lambdaK);
    // Dividing by the cell volume, 5^3 = 125, is left to the caller.
    sums.absorption /= 125.0f;
    // 6 * (0.5 * 28.0855 + 15.9994) = 6 * 30.04235, which is about 180.25.
    EXPECT_NEAR(sums.cellMass, 6 * (0.5 * 28.0855 + 15.9994), 0.01);
    // Silicon counts 14 electrons and oxygen 8, so 6 * (7 + 8) = 90.
    EXPECT_NEAR(sums.electronCount, 6 * (0.5 * 14 + 8), 1e-4);
    // 6 * (0.15 + 0.05) = 1.2, and 1.5406 * 5635.88 / 125 is about 69.46, so the expected
    // absorption is about 83.35.
    EXPECT_NEAR(sums.absorption, 6 * (0.5 * 0.3 + 0.05) * 1.5406 * 5635.88 / 125, 0.01);
}

}  // namespace
}  // namespace korvane::engine
