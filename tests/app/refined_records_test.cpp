// Refined values keep their digits in the records BKGR, STSZ, BETA and HWTH,
// and so do their e.s.d.s in SDBK, SDTZ, SDBE and SDHW: as the refinement
// writes them and again after an OK without a change in the Globals and phase
// editors, each field keeps its columns, starts with a blank, and reads back
// within a tenth of its e.s.d. of the value the refinement ended with (an
// e.s.d. within a hundredth of itself); the phase editor and the CIF export
// read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/base/fixed_format.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "editors/project_editors.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/run_driver.hpp"
#include "engine/least_squares.hpp"
#include "output/cif_export.hpp"
#include "output/tables.hpp"
#include "project_scene.hpp"

namespace korvane::test {
namespace {
namespace fs = std::filesystem;

// The example on its counts divided by 1000 (a background of a few
// hundredths) from starting values scaled alike, with the size of the SiC
// phase and the beta33 of the zinc atom refined as well.
std::vector<std::string> normalisedExampleLines(const fs::path& dir) {
    std::ifstream gdf(EXAMPLES / EXAMPLE_PATTERN);
    std::string line;
    while (std::getline(gdf, line) && line.rfind("<endc>", 0) != 0) {}
    double start = 0, end = 0, step = 0;
    gdf >> start >> end >> step;
    std::ofstream xy(dir / "data/divided.xy");
    int i = 0;
    for (double y; gdf >> y; ++i) xy << fixed::format("(F10.4,F12.6)", start + step * i, y / 1000.0);

    // Lines replaced, by their beginning: the pattern; starting values for
    // intensities a thousand times smaller; SiC's size refined on a fixed
    // Gaussian width (the two together are nearly one parameter).
    const std::pair<const char*, std::vector<std::string>> replaced[] = {
        {"PWDT", {Rec("PWDT", "data/divided.xy"), Rec("FRMT", "2")}},
        {"BKGR", {Rec("BKGR", "0.03 0.0 0.0 0.0 0.0")}},
        {"SCAL", {Rec("SCAL", "0.00001")}},
        {"HWTH      0.0       0.0       0.5", {Rec("HWTH", "0.0 0.0 0.06")}},
        {"CHWT      0.0       0.0       111.0", {Rec("CHWT", "0.0 0.0 0.0")}},
    };
    std::vector<std::string> lines;
    int cpks = 0;
    for (const std::string& l : ExampleLines()) {
        const auto r = std::find_if(std::begin(replaced), std::end(replaced),
                                    [&](const auto& entry) { return l.rfind(entry.first, 0) == 0; });
        if (r != std::end(replaced)) {
            lines.insert(lines.end(), r->second.begin(), r->second.end());
            continue;
        }
        lines.push_back(l);
        // The records of a key go to the phases, and the atoms, in file order.
        if (l.rfind("CPKS", 0) == 0 && ++cpks == 1) {
            lines.push_back(Rec("STSZ", "0.0 0.01"));
            lines.push_back(Rec("CSTS", "0.0 201.0"));
            for (const char* atom : {"Si  ", "C   "}) {
                lines.push_back(fixed::formatLine("('BETA      ',A4,6X,6F9.5)", atom, std::array<float, 6>{}));
                lines.push_back(fixed::formatLine("('CBET ',A4,1X,6F10.3)", atom, std::array<float, 6>{}));
            }
        } else if (l.rfind("CPKS", 0) == 0) {
            lines.push_back(fixed::formatLine("('BETA      ',A4,6X,6F9.5)", "Zn  ", std::array<float, 6>{0, 0, 0.01f}));
            lines.push_back(fixed::formatLine("('CBET ',A4,1X,6F10.3)", "Zn  ", std::array<float, 6>{0, 0, 211}));
        }
    }
    return lines;
}

// The e.s.d. of every slot the records hold, as the last cycle left them.
struct SlotEsds {
    std::array<float, engine::GLOBAL_SLOTS> global{};
    std::array<std::array<float, engine::PHASE_SLOTS>, 2> phase{};
    std::array<std::array<float, engine::ATOM_SLOTS>, 3> atom{};
};
SlotEsds& lastEsds() {
    static SlotEsds esds;
    return esds;
}

float esdOf(int code, float multiplier) {
    if (code < 1 || code > engine::MAX_REFINED_PARAMETERS) return 0.0f;
    return std::sqrt(std::fabs(engine::normalEquations().normalMatrix[code - 1][code - 1])) * std::fabs(multiplier);
}

// The cycles, and then the e.s.d.s of the slots before the driver releases
// the matrix.
void cyclesKeepingEsds(int& error) {
    using namespace engine;
    RunLeastSquaresCycles(error);
    SlotEsds& e = lastEsds();
    const GlobalParameters& g = globalParameters();
    for (int s = 0; s < GLOBAL_SLOTS; ++s) e.global[s] = esdOf(g.globalCode[s], g.globalCodeword[s]);
    for (int p = 0; p < 2; ++p)
        for (int s = 0; s < PHASE_SLOTS; ++s)
            e.phase[p][s] = esdOf(phaseStructure().phaseCode[p][s], phaseStructure().phaseCodeword[p][s]);
    for (int a = 0; a < 3; ++a)
        for (int s = 0; s < ATOM_SLOTS; ++s)
            e.atom[a][s] = esdOf(atomTable().atomCode[a][s], atomTable().atomCodeword[a][s]);
}

// One record kind: its key and that of its e.s.d. record, the column of its
// first value field (from 0), the field width, the number of fields and of
// records.
struct RecordKind {
    const char* key;
    const char* esdKey;
    int firstColumn;
    int width;
    int fields;
    int records;
};

// The refined values behind the n-th record of a kind and their e.s.d.s,
// from the engine's state.
std::pair<std::vector<float>, std::vector<float>> engineValues(const std::string& key, int n) {
    using namespace engine;
    const SlotEsds& e = lastEsds();
    auto slots = [](const auto& values, int first, int count) {
        return std::vector<float>(values.begin() + first, values.begin() + first + count);
    };
    if (key == "BKGR") {
        const int first = GLOBAL_BACKGROUND_FIRST + 5 * n;
        return {slots(globalParameters().globalValue, first, 5), slots(e.global, first, 5)};
    }
    if (key == "STSZ")
        return {slots(phaseStructure().phaseValue[n], PHASE_FAULT_PROBABILITY, 2),
                slots(e.phase[n], PHASE_FAULT_PROBABILITY, 2)};
    if (key == "HWTH") return {slots(phaseStructure().phaseValue[n], PHASE_U, 3), slots(e.phase[n], PHASE_U, 3)};
    return {slots(atomTable().atomValue[n], ATOM_BETA_FIRST, 6), slots(e.atom[n], ATOM_BETA_FIRST, 6)};
}

// The n-th line of key in lines.
std::string nthRecord(const std::vector<std::string>& lines, const std::string& key, int n) {
    for (const std::string& l : lines)
        if (l.rfind(key, 0) == 0 && n-- == 0) return l;
    return "";
}

// The fields of the n-th record of key in lines, each checked for its
// leading blank and read.
std::vector<float> recordFields(const std::vector<std::string>& lines, const RecordKind& kind,
                                const std::string& key, int n) {
    const std::string record = nthRecord(lines, key, n);
    SCOPED_TRACE(record);
    EXPECT_FALSE(record.empty()) << key;
    std::vector<float> values;
    for (int f = 0; f < kind.fields; ++f) {
        const size_t at = size_t(kind.firstColumn + f * kind.width);
        if (record.size() < at + size_t(kind.width)) {
            ADD_FAILURE() << key << " field " << f << " is missing";
            break;
        }
        const std::string field = record.substr(at, size_t(kind.width));
        EXPECT_EQ(field[0], ' ') << key << " field " << f;
        float value = 0;
        EXPECT_EQ(fixed::read(field, "(F20.0)", value), fixed::READ_OK) << field;
        values.push_back(value);
    }
    return values;
}

// Every field of the record kinds in the file: a value within a tenth of the
// e.s.d. of the engine's value (the value itself when fixed), an e.s.d.
// within a hundredth of the engine's e.s.d.
void checkRecords(const fs::path& file, const std::string& when) {
    const RecordKind kinds[] = {{"BKGR", "SDBK", 10, 10, 5, 5},
                                {"STSZ", "SDTZ", 10, 10, 2, 2},
                                {"HWTH", "SDHW", 10, 10, 3, 2},
                                {"BETA", "SDBE", 20, 9, 6, 3}};
    const std::vector<std::string> lines = ReadLines(file);
    for (const RecordKind& kind : kinds) {
        for (int n = 0; n < kind.records; ++n) {
            SCOPED_TRACE(when + ": " + kind.key + " " + std::to_string(n + 1));
            const auto [truth, esds] = engineValues(kind.key, n);
            const std::vector<float> values = recordFields(lines, kind, kind.key, n);
            const std::vector<float> written = recordFields(lines, kind, kind.esdKey, n);
            for (size_t f = 0; f < values.size(); ++f)
                EXPECT_LE(std::fabs(values[f] - truth[f]), 0.1f * esds[f])
                    << "field " << f << ": " << values[f] << " for " << truth[f] << " +- " << esds[f];
            for (size_t f = 0; f < written.size(); ++f)
                EXPECT_LE(std::fabs(written[f] - esds[f]), 0.01f * esds[f])
                    << kind.esdKey << " field " << f << ": " << written[f] << " for " << esds[f];
        }
    }
}

TEST(RefinedRecords, KeepTheirDigitsThroughARunAndAnUnchangedOk) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    ProjectScene scene({});
    const std::vector<std::string> lines = normalisedExampleLines(scene.dir);
    WriteLines(scene.Project(), lines);
    const engine::EngineSteps saved = engine::engineSteps();
    engine::engineSteps().runLeastSquaresCycles = cyclesKeepingEsds;
    const int result = engine::RunEngine(0, scene.Project().string());
    engine::engineSteps() = saved;
    ASSERT_EQ(result, 0);
    const float size = engine::phaseStructure().phaseValue[0][engine::PHASE_SIZE];
    const float beta33 = engine::atomTable().atomValue[2][engine::ATOM_BETA_FIRST + 2];
    const float background = engine::globalParameters().globalValue[engine::GLOBAL_BACKGROUND_FIRST];
    EXPECT_NE(size, 0.0f);
    EXPECT_NE(beta33, 0.01f);
    EXPECT_GT(std::fabs(background), 0.0f);
    EXPECT_LT(std::fabs(background), 0.1f);   // so that one decimal would lose it
    checkRecords(scene.WorkingCopy(), "run");

    // OK without a change in the Globals editor and both phase editors.
    scene.kit->ScriptDialog(112).Press(1);
    EditGlobals();
    for (int p : {1, 2}) {
        uiRequest().editPhaseNumber = p;
        scene.kit->ScriptDialog(113).Press(1);
        EditPhase();
    }
    EXPECT_TRUE(scene.kit->boxes.empty());
    checkRecords(scene.WorkingCopy(), "after OK");

    // The phase editor reads them as the run left them.
    ASSERT_GE(LoadProjectRecords(scene.WorkingCopy().string()), 1);
    ASSERT_TRUE(ReadProjectModel());
    FreeProjectRecords();
    EXPECT_NEAR(projectModel().phases[0].halfWidths[7], size, 0.1f * lastEsds().phase[0][engine::PHASE_SIZE]);
    EXPECT_NEAR(projectModel().atoms[2].atomValues[7], beta33, 0.1f * lastEsds().atom[2][engine::ATOM_BETA_FIRST + 2]);

    // So does TABLE: SiC's size and its e.s.d. to the digits it prints.
    ASSERT_EQ(TABLE(scene.WorkingCopy().string(), "%p.tab", 1), 0);
    const std::vector<std::string> table = ReadLines(scene.dir / "%p.tab");
    const auto sizes = std::find_if(table.begin(), table.end(), [](const std::string& l) {
        return l.rfind(" Strain and size parameters", 0) == 0;
    });
    ASSERT_NE(sizes, table.end());
    std::string numbers = sizes->substr(sizes->find(':') + 1);   // "f(e) f(e)"
    std::replace_if(numbers.begin(), numbers.end(), [](char c) { return c == '(' || c == ')'; }, ' ');
    float fault = 0, faultEsd = 0, printedSize = 0, sizeEsd = 0;
    ASSERT_TRUE(std::istringstream(numbers) >> fault >> faultEsd >> printedSize >> sizeEsd) << *sizes;
    EXPECT_NEAR(printedSize, size, 0.5e-5f) << *sizes;
    EXPECT_NEAR(sizeEsd, lastEsds().phase[0][engine::PHASE_SIZE], 0.5e-5f) << *sizes;

    // So does the CIF export: the zinc atom's U33 = beta33 c^2 / (2 pi^2) in
    // its anisotropic loop, to the last digit printed (".057(3)").
    ASSERT_EQ(kv_cif(scene.WorkingCopy().string(), "%p.cif"), 0);
    const std::vector<std::string> cif = ReadLines(scene.dir / "%p.cif");
    const auto loop = std::find_if(cif.begin(), cif.end(),
                                   [](const std::string& l) { return l.find("_atom_site_aniso_U_23") != std::string::npos; });
    const auto row = std::find_if(loop, cif.end(), [](const std::string& l) { return l.rfind("Zn ", 0) == 0; });
    ASSERT_NE(row, cif.end());
    std::istringstream fields(*row);
    std::string label, u11, u22, u33;
    fields >> label >> u11 >> u22 >> u33;
    const float c = engine::phaseStructure().directCell[1][2];
    float printed = 0;
    ASSERT_EQ(fixed::read(u33.substr(0, u33.find('(')), "(F20.0)", printed), fixed::READ_OK) << u33;
    EXPECT_NEAR(printed, beta33 * c * c / 19.739208f, 0.0005f) << *row;
}

}  // namespace
}  // namespace korvane::test
