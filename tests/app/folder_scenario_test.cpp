// Generated scenarios of a user's folder (tests/app/folder_scenario.hpp),
// from fixed seeds: after every step each project, backup and file of the
// user's holds what the model of the commands allows. A failing seed is
// shown with the smallest scenario that still meets its fault, written out
// as a file of found scenarios keeps it.
// The seeds are played in shards, each a test of its own that ctest runs
// beside the others. Every scenario that once met a fault is kept written out
// under data/scenarios/ (a new step changes what a seed draws) and played
// as a test of its own.
// By hand: KORVANE_SCENARIO_SEEDS=first-last plays other seeds (spread over
// the same shards);
// KORVANE_SCENARIO_INPUTS=folder writes each seed's scenario there as an
// input of the fuzz target (tests/fuzz/folder_scenario_fuzz.cpp);
// KORVANE_SCENARIO_WRITE=folder writes each seed's scenario there written
// out, as data/scenarios/ keeps them;
// KORVANE_SCENARIO_AS_MET=1 shows each fault as met, none made smallest;
// KORVANE_SCENARIO_TRACE=1 prints each step's boxes and log lines and the
// folder after it, for each seed's scenario and the smallest one of a fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/app/folder_scenario.hpp"

namespace korvane::test::scenario {
namespace {

constexpr uint32_t FIRST_SEED = 1, LAST_SEED = 150;
constexpr int SHARDS = 15;

std::pair<uint32_t, uint32_t> Seeds() {
    const char* range = std::getenv("KORVANE_SCENARIO_SEEDS");
    if (!range) return {FIRST_SEED, LAST_SEED};
    const std::string text = range;
    const size_t dash = text.find('-');
    const uint32_t first = uint32_t(std::stoul(text.substr(0, dash)));
    return {first, dash == std::string::npos ? first : uint32_t(std::stoul(text.substr(dash + 1)))};
}

// A fault met, the scenario it was met in and the smallest one that still
// meets it, written out.
std::string Shown(const std::string& fault, const Scenario& scenario, bool trace) {
    const Scenario smallest = Minimise(scenario, fault);
    return fault + "\n" + Describe(scenario) + "smallest scenario with this fault (" + Play(smallest, trace) +
           "):\n" + Describe(smallest) + "written out:\n" + WriteOut(smallest);
}

class FolderScenarioSeeds : public ::testing::TestWithParam<int> {};

// The seeds of the range whose offset from its first is the shard's number
// modulo SHARDS.
TEST_P(FolderScenarioSeeds, EveryFileHoldsWhatTheModelAllows) {
    const auto [first, last] = Seeds();
    const bool trace = std::getenv("KORVANE_SCENARIO_TRACE") != nullptr;
    std::set<std::string> shown;   // each fault made smallest once
    std::string waiting;           // the seeds whose faults wait for a mend
    for (uint32_t seed = first + uint32_t(GetParam()); seed <= last; seed += SHARDS) {
        Choices choices(seed);
        const Scenario scenario = Generate(choices);
        if (const char* inputs = std::getenv("KORVANE_SCENARIO_INPUTS"))
            WriteText(fs::path(inputs) / ("seed" + std::to_string(seed)),
                      std::string(choices.Made().begin(), choices.Made().end()));
        if (const char* written = std::getenv("KORVANE_SCENARIO_WRITE"))
            WriteText(fs::path(written) / ("seed" + std::to_string(seed) + ".txt"), WriteOut(scenario));
        const std::string fault = Play(scenario, trace);
        if (fault.empty()) continue;
        if (const std::string mend = std::getenv("KORVANE_SCENARIO_SEEDS") ? "" : WaitsFor(fault); !mend.empty()) {
            waiting += "\nseed " + std::to_string(seed) + " waits for the mend: " + mend + "; meets " + fault;
            continue;
        }
        if (!shown.insert(FaultKind(fault)).second || std::getenv("KORVANE_SCENARIO_AS_MET")) ADD_FAILURE() << "seed " << seed << ": " << fault;
        else ADD_FAILURE() << "seed " << seed << ": " << Shown(fault, scenario, trace);
    }
    if (!waiting.empty() && !HasFailure()) GTEST_SKIP() << waiting;
}

INSTANTIATE_TEST_SUITE_P(FolderScenarios, FolderScenarioSeeds, ::testing::Range(0, SHARDS));

// The found scenarios: the files of data/scenarios/, each a test named by
// its file.
const fs::path FOUND = fs::path(KORVANE_TEST_DATA) / "data" / "scenarios";

std::vector<std::string> FoundScenarios() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(FOUND, ec))
        if (e.path().extension() == ".txt") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FoundScenario : public ::testing::TestWithParam<std::string> {};

TEST_P(FoundScenario, PlaysWithoutFault) {
    std::string fault;
    const Scenario scenario = ReadScenario(ReadAll(FOUND / (GetParam() + ".txt")), fault);
    ASSERT_EQ(fault, "") << GetParam() << ".txt cannot be read";
    const bool trace = std::getenv("KORVANE_SCENARIO_TRACE") != nullptr;
    fault = Play(scenario, trace);
    if (const std::string mend = WaitsFor(fault); !mend.empty())
        GTEST_SKIP() << "waits for the mend: " << mend << "; meets " << fault;
    EXPECT_EQ(fault, "") << Describe(scenario);
}

INSTANTIATE_TEST_SUITE_P(FolderScenarios, FoundScenario, ::testing::ValuesIn(FoundScenarios()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// A distance listing cut at a line's end still has the shape of a whole one
// (its sections, its last line ended), so only what the same command writes
// on a copy of the folder tells it: the oracle compares the two, lines that
// state a date or a time aside.
TEST(FolderScenarios, ACopyOfTheFolderTellsAListingCutAtALinesEnd) {
    const std::string head = "b.rec edited 3                    2026-12-14   Page  1\n Cell parameters\n";
    std::string whole = head, cut = head;
    for (int i = 1; i <= 40; ++i) {
        const std::string line = "  Si(" + std::to_string(i) + ")  -  C    1.8880(0)\n";
        whole += line;
        if (i <= 25) cut += line;
    }
    EXPECT_EQ(OutputWholeFault(CommandOutput::Distances, cut, OutputShape{}), "");
    EXPECT_NE(TwinDifference(cut, whole), "");
    std::string later = whole;
    later.replace(later.find("2026-12-14"), 10, "2026-12-15");
    EXPECT_EQ(TwinDifference(later, whole), "");
    EXPECT_EQ(TwinDifference(whole, whole), "");
}

// A note the user saved into a project while a box was up is lost only
// where no line of it stays (trailing blanks aside): the project as the
// program rewrites it with a phase added, its records padded and moved, keeps
// it; the working copy put over it does not. The phases are counted by their
// PHNA records, the key in any case.
TEST(FolderScenarios, ANoteIsLostOnlyWhereNoLineOfItStays) {
    Project p{"b.rec", false, false, false, {}};
    const std::vector<std::string> lines = ProjectLines(p, "b.rec as received");
    std::string project, working;
    for (const std::string& line : lines) project += line + "\n", working += line + "\n";
    const std::string note = "! saved by hand while a box was up";
    const std::string typed = note + "\n" + project;
    std::string added;   // padded, the phase records moved to the end, a second phase
    for (const std::string& line : lines)
        if (line.rfind("PH", 0) != 0) added += line + std::string(20, ' ') + "\n";
    added += note + "   \n";
    for (const std::string& line : lines)
        if (line.rfind("PH", 0) == 0) added += line + "\n" + line + "\n";
    EXPECT_EQ(NotesLost(typed, added), "");
    EXPECT_EQ(NotesLost(typed, typed), "");
    EXPECT_EQ(NotesLost(typed, working), note);
    EXPECT_EQ(PhaseRecords(project), 1);
    EXPECT_EQ(PhaseRecords(added), 2);
    p.mixedCase = true;
    std::string mixed;
    for (const std::string& line : ProjectLines(p, "b.rec as received")) mixed += line + "\n";
    EXPECT_EQ(PhaseRecords(mixed), 1);
}

// A run's result whose CELL record is no cell is a fault wherever it
// stands, however the record is written (its key in any case, a line end
// of CR LF, a leading value before the cell); a project without a result
// is the user's, and not judged.
TEST(FolderScenarios, AResultWithACellThatIsNoneIsAFault) {
    const std::string result = "RVAL         6   401    2    5.7100   11.3300    0.6500    4.2400    0.0000    0\n";
    const struct {
        const char* cell;
        bool none;
    } cases[] = {
        {"CELL        4.359694  4.359694  4.359694  90.00000  90.00000  90.00000", false},
        {"CELL        0.000000  0.000000  0.000000  90.00000  90.00000  90.00000", true},
        {"Cell        6.165497  6.165497  6.165497  90.00000  90.00000  90.00000\r", false},
        {"cell        0.000000  4.359694  4.359694  90.00000  90.00000  90.00000\r", true},
        {"CELL        5.000000  5.000000  5.000000  20.00000  20.00000 100.00000", true},   // gamma past alpha + beta
        {"CELL      1.0       5.0       5.0       5.0       90        90        90", false},   // a leading value
        {"CELL      4.36      4.36      4.36      0         0         0", false},            // a zero angle reads 90
    };
    for (const auto& c : cases) {
        const std::string project = "TITL      b.rec\n" + std::string(c.cell) + "\n";
        const std::string second = "CELL        4.360632  4.360632  4.360632  90.00000  90.00000  90.00000\n";
        EXPECT_EQ(CellOfNone(project + second + result).empty(), !c.none) << c.cell;
        EXPECT_EQ(CellOfNone(second + project + result).empty(), !c.none) << c.cell;   // the second phase's
        EXPECT_EQ(CellOfNone(project + second), "") << c.cell;
    }
}

// The oracle reads a project as its lines however they end: the scenario's
// projects in every line end read alike to the run once so read, and only
// CR alone or a mixture holds a CR that a reader of LF or CR LF lines would
// miss. Its comparison of readings sees what an editor's OK may change: an
// added HWTH of W 0.02 where the run read none (W 0.03), FRMT 9 written as
// 1, and a cell on rhombohedral axes written on hexagonal ones.
TEST(FolderScenarios, TheOracleReadsAProjectAsItsLinesAndSeesAChangedValue) {
    Project p{"a.rec", false, true, false, {}};
    const RunReading lf = ReadTextAsTheRun(ProjectText(p, "a.rec as received"));
    ASSERT_TRUE(lf.read) << lf.failure;
    for (LineEnds ends : {LineEnds::LF, LineEnds::CRLF, LineEnds::CR, LineEnds::Mixed}) {
        p.ends = ends;
        const std::string text = ProjectText(p, "a.rec as received");
        EXPECT_EQ(ReadingChanges(lf, ReadTextAsTheRun(AsLines(text))), "") << int(ends);
        EXPECT_EQ(HoldsLoneCr(text), ends == LineEnds::CR || ends == LineEnds::Mixed) << int(ends);
        EXPECT_EQ(TitleOf(text), "a.rec as received") << int(ends);
        EXPECT_EQ(PhaseRecords(text), 1) << int(ends);
    }
    auto changed = [](const Project& q, const std::string& from, const std::string& to) {
        const std::string text = ProjectText(q, "a.rec as received");
        std::string edited = text;
        const size_t at = edited.find(from);
        if (at == std::string::npos) return "no " + from;
        edited.replace(at, from.size(), to);
        const std::string changes = ReadingChanges(ReadTextAsTheRun(text), ReadTextAsTheRun(edited));
        return changes.substr(0, changes.find('\n'));
    };
    Project noWidths{"a.rec", false, false, false, {}};
    noWidths.noWidths = true;
    EXPECT_EQ(changed(noWidths, "SCAL      0.01\n", "SCAL      0.01\nHWTH      0.0       0.0       0.020000\n"),
              "phase 1 W: 0.0299999993 -> 0.0199999996");
    Project epf{"a.rec", false, false, false, {}};
    epf.epf = true;
    EXPECT_EQ(changed(epf, "FRMT          9", "FRMT          1"), "FRMT: 9 -> 1");
    Project axes{"a.rec", false, false, false, {}};
    axes.rhombohedral = true;
    EXPECT_EQ(changed(axes, "60.0      60.0      60.0", "90.0      90.0      120.0"), "phase 1 CELL 4: 60 -> 90");
}

}  // namespace
}  // namespace korvane::test::scenario
