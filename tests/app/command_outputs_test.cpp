// The commands that write the outputs of the names table (CIF, raw-data
// report, tables, distance listings, Fourier map and peak files, graphics,
// backup), each drawn from one table, on copies of the example: a command
// stopped by an error after its output began (a phase without its cell, a
// record that cannot be read, a batch file open, a full disk) leaves the
// previous file byte for byte and the log says why; a command that writes
// its output names it in the log; no output of a batch file replaces a
// project the batch file lists, nor does the open of the list. And Add peaks
// and distances: the project still runs after it, on the model it had. The
// commands that read a run's or a command's file refuse one of another kind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "app/base/command_outputs.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/number_text.hpp"
#include "app/base/output_write.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/menu_commands.hpp"
#include "app/open_project.hpp"
#include "editors/crystallinity.hpp"
#include "fourier/fourier_atoms.hpp"
#include "kit/dialogs.hpp"
#include "tests/app/example_project.hpp"
#include "tests/app/put_in_place_seam.hpp"
#include "tests/app/project_scene.hpp"
#include "tests/app/refined_example.hpp"
#include "tests/app/workspace.hpp"
#include "tests/file_size_limit.hpp"

namespace korvane::test {
namespace {

constexpr int MENU_RUN = 40041, MENU_UPDATE_AND_RUN = 40043, MENU_FOURIER = 40049, MENU_ADD_PEAKS = 40050,
              MENU_ADD_ATOMS = 40051;
const std::string PROJECT = "example.rec";

const std::vector<std::string> PEAKS = {
    "XYZ       P 87     1   0.10000   0.20000   0.30000   0.10000   1.00000",
    "XYZ       P 52     1   0.40000   0.10000   0.20000   0.10000   1.00000"};

void Choose(int id) {
    int quit = 0;
    DispatchMenuCommand(id, quit);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

bool Holds(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines of text whose key is key, trailing blanks removed.
std::vector<std::string> RecordsOf(const std::string& text, std::string_view key) {
    std::vector<std::string> lines;
    ForEachTextLine(text, [&](std::string_view line) {
        if (line.substr(0, 4) == key) lines.emplace_back(TrimRight(line));
        return true;
    });
    return lines;
}

// The example refined and updated, with its run's files and a peak file,
// made once and copied into each case's folder.
const RefinedExample& refined() {
    static const RefinedExample made("korvane-outputs-", PEAKS);
    return made;
}

// A folder holding a copy of the refined example, open in a started program.
struct ExampleFolder {
    const fs::path& from = refined().dir;   // made before this case's program starts
    Workspace w;
    fs::path here = w.data / "example";

    ExampleFolder() { fs::copy(from, here, fs::copy_options::recursive); }
    void Open(const std::string& name = PROJECT) {
        w.kit->fileAnswers = {(here / name).string()};
        OpenProject(0);
    }
    fs::path WorkingCopy() const { return here / "%example.par"; }
    // The working copy with the n-th record of key (from 1) replaced by line,
    // or dropped when line is empty.
    void ChangeRecord(std::string_view key, int n, const std::string& line) const {
        std::vector<std::string> lines = ReadLines(WorkingCopy()), out;
        int seen = 0;
        for (const std::string& l : lines) {
            if (l.compare(0, 4, key) == 0 && ++seen == n) {
                if (!line.empty()) out.push_back(line);
                continue;
            }
            out.push_back(l);
        }
        WriteLines(WorkingCopy(), out);
    }
};

// ---------------------------------------------------------------------------
// The commands of the names table.

// How a command is made to stop after its output began.
enum class Stop { PhaseWithoutCell, UnreadableRecord, FirstPhaseUnreadable, BatchFileOpen };

struct Writer {
    CommandOutput output;
    const char* command;
    int menu;
    std::vector<Stop> stops;   // besides a full disk, which stops every command
    std::function<void(Workspace&)> answers = nullptr;
};

const std::vector<Writer>& writers() {
    static const std::vector<Writer> table = {
        {CommandOutput::Cif, "CIF", 40056, {Stop::PhaseWithoutCell, Stop::UnreadableRecord, Stop::BatchFileOpen}},
        {CommandOutput::Cif, "Plot structure", 40045, {Stop::PhaseWithoutCell, Stop::BatchFileOpen}},
        {CommandOutput::RawDataReport, "CIF rawdata report", 40057, {}},
        {CommandOutput::Table, "Tables", 40054, {Stop::UnreadableRecord}},
        {CommandOutput::Table, "Table+", 40055, {Stop::UnreadableRecord}},
        {CommandOutput::Distances, "Distances and angles", 40046, {Stop::PhaseWithoutCell, Stop::UnreadableRecord}},
        {CommandOutput::Distances, "Add peaks and distances", MENU_ADD_PEAKS,
         {Stop::PhaseWithoutCell, Stop::BatchFileOpen}},
        {CommandOutput::FourierMap, "Fourier calculation", MENU_FOURIER,
         {Stop::FirstPhaseUnreadable, Stop::BatchFileOpen}},
        {CommandOutput::FourierPeaks, "Fourier calculation", MENU_FOURIER,
         {Stop::FirstPhaseUnreadable, Stop::BatchFileOpen}},
        {CommandOutput::FourierPeaks, "Add atoms", MENU_ADD_ATOMS, {},
         [](Workspace& w) { w.kit->ScriptDialog(DIALOG_FOURIER_PEAKS).Press(kit::DIALOG_OK); }},
        {CommandOutput::Eps, "Save graphics eps", 40027, {}},
        {CommandOutput::Jpg, "Save graphics jpg", 40004, {}},
        {CommandOutput::Bmp, "Save graphics bmp", 40026, {}},
        {CommandOutput::Backup, "Backup project", 40059, {}},
    };
    return table;
}

TEST(CommandOutputs, EveryOutputOfTheNamesTableHasAWriterInTheTable) {
    for (const CommandOutputName& derived : COMMAND_OUTPUTS)
        EXPECT_TRUE(std::any_of(writers().begin(), writers().end(),
                                [&](const Writer& w) { return w.output == derived.output; }))
            << derived.extension;
}

// The line each command adds when its output is written: the kind, as the
// names table gives it, and the file's name as the command writes it.
TEST(CommandOutputs, EveryWriteIsNamedInTheLog) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    const std::map<CommandOutput, std::string> lines = {
        {CommandOutput::Cif, "CIF file written: %example.cif"},
        {CommandOutput::RawDataReport, "CIF raw-data report written: %example.rcf"},
        {CommandOutput::Table, "Table written: %example.tab"},
        {CommandOutput::Distances, "Distance listing written: %example.dis"},
        {CommandOutput::FourierMap, "Fourier map file written: %example.plo"},
        {CommandOutput::FourierPeaks, "Fourier peak file written: %example.prm"},
        {CommandOutput::Eps, "EPS graphics written: example.eps"},
        {CommandOutput::Jpg, "JPG graphics written: example.jpg"},
        {CommandOutput::Bmp, "BMP graphics written: example.bmp"},
        {CommandOutput::Backup, "Backup written: "},   // with the project's folder, below
    };
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.command);
        ExampleFolder f;
        f.Open();
        const size_t before = f.w.Log().size();
        if (writer.answers) writer.answers(f.w);
        Choose(writer.menu);
        std::string line = lines.at(writer.output);
        if (writer.output == CommandOutput::Backup) line += (f.here / "%example.bck").string();
        const std::vector<std::string> added(f.w.Log().begin() + long(before), f.w.Log().end());
        EXPECT_EQ(std::count(added.begin(), added.end(), line), 1) << Joined(added);
        EXPECT_EQ(f.w.Boxes(), std::vector<std::string>{});
    }
}

// What stood at the output's name before the command: a file of that kind
// from an earlier command (the peak file keeps its peaks, which Add atoms
// and Add peaks and distances read).
std::string PutPrevious(const fs::path& folder, CommandOutput output, const std::string& stem) {
    const fs::path name = folder / DerivedOutputName(output, stem);
    if (output != CommandOutput::FourierPeaks || !fs::exists(name))
        WriteText(name, "the previous " + std::string(KindOfCommandOutput(output)) + " of " + stem + "\n");
    return ReadText(name);
}

std::string Capitalised(std::string_view kind) {
    std::string text(kind);
    text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

const char* StopName(Stop stop) {
    switch (stop) {
    case Stop::PhaseWithoutCell: return "phase 2 without its CELL record";
    case Stop::UnreadableRecord: return "phase 2's CELL record unreadable";
    case Stop::FirstPhaseUnreadable: return "phase 1's CELL record unreadable";
    case Stop::BatchFileOpen: return "a batch file open";
    }
    return "";
}

// Each command stopped by an error after its output began: the file at its
// name stays byte for byte, the log says why (the record) and that the file
// was left, and no line says it was written.
TEST(CommandOutputs, AStoppedCommandLeavesThePreviousFile) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    for (const Writer& writer : writers())
        for (Stop stop : writer.stops) {
            SCOPED_TRACE(std::string(writer.command) + ", " + StopName(stop));
            ExampleFolder f;
            std::string stem = "example";
            if (stop == Stop::BatchFileOpen) {
                WriteLines(f.here / "l.mlt", {PROJECT});
                stem = "l.mlt";
                f.Open("l.mlt");
            } else {
                f.Open();
            }
            if (stop == Stop::PhaseWithoutCell) f.ChangeRecord("CELL", 2, "");
            if (stop == Stop::FirstPhaseUnreadable) f.ChangeRecord("CELL", 1, Rec("CELL", "4.3596 4.3596 x 90 90 90"));
            if (stop == Stop::UnreadableRecord) f.ChangeRecord("CELL", 2, Rec("CELL", "2.665 abc 4.947 90 90 120"));
            const std::string name = DerivedOutputName(writer.output, stem);
            const std::string previous = PutPrevious(f.here, writer.output, stem);
            const size_t before = f.w.Log().size();
            if (writer.answers) writer.answers(f.w);
            Choose(writer.menu);
            EXPECT_EQ(ReadText(f.here / name), previous);
            const std::vector<std::string> added(f.w.Log().begin() + long(before), f.w.Log().end());
            EXPECT_TRUE(std::any_of(added.begin(), added.end(), [](const std::string& l) {
                return l.find("CELL record missing") != std::string::npos ||
                       l.find("Error reading CELL record") != std::string::npos;
            })) << Joined(added);
            // The file the command had begun is named as left (the Fourier
            // calculation's map, before its peak file begins).
            const CommandOutput begun = writer.menu == MENU_FOURIER ? CommandOutput::FourierMap : writer.output;
            EXPECT_TRUE(Holds(added, Capitalised(KindOfCommandOutput(begun)) + " not written: " +
                                         DerivedOutputName(begun, stem) + " is left as it was"))
                << Joined(added);
            const std::string kind = Capitalised(KindOfCommandOutput(writer.output));
            EXPECT_FALSE(Holds(added, kind + " written: " + name)) << Joined(added);
        }
}

// On a full disk (no file may grow past 64 bytes) every command of the table
// fails to write its output: the previous file stays byte for byte, and the
// log or a box says why.
TEST(CommandOutputs, AFullDiskLeavesThePreviousFile) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.command);
        ExampleFolder f;
        f.Open();
        const std::string name = DerivedOutputName(writer.output, "example");
        const std::string previous = PutPrevious(f.here, writer.output, "example");
        const std::string written = Capitalised(KindOfCommandOutput(writer.output)) + " written: ";
        const int result = RunWithFileSizeLimit(64, [&] {
            const size_t before = f.w.Log().size();
            if (writer.answers) writer.answers(f.w);
            Choose(writer.menu);
            const std::vector<std::string> added(f.w.Log().begin() + long(before), f.w.Log().end());
            const bool named = std::any_of(added.begin(), added.end(),
                                           [&](const std::string& l) { return l.rfind(written, 0) == 0; });
            const bool said = !f.w.kit->boxes.empty() ||
                              std::any_of(added.begin(), added.end(), [](const std::string& l) {
                                  return l.find("Error writing") != std::string::npos;
                              });
            if (named || !said) std::fprintf(stderr, "%s", Joined(added).c_str());
            return named ? 1 : said ? 0 : 2;
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(ReadText(f.here / name), previous);
    }
}

// Killed at any moment while it writes, a command leaves at its output's
// name the previous file or the whole new one, never a part.
TEST(CommandOutputs, AKillLeavesThePreviousFileOrTheWholeNewOne) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    constexpr int KILLS = 12, MAX_DELAY_MICROSECONDS = 30000;
    std::mt19937 random(72);
    for (const Writer& writer : writers()) {
        if (writer.answers || writer.output == CommandOutput::Backup || writer.output == CommandOutput::Eps ||
            writer.output == CommandOutput::Jpg || writer.output == CommandOutput::Bmp)
            continue;   // the whole-file writers of the kit and the copy have their own kill test
        SCOPED_TRACE(writer.command);
        ExampleFolder f;
        f.Open();
        const fs::path name = f.here / DerivedOutputName(writer.output, "example");
        Choose(writer.menu);
        ASSERT_TRUE(fs::exists(name));
        const std::string whole = ReadText(name);   // the peak file of a map without a peak search is empty
        const std::string previous = PutPrevious(f.here, writer.output, "example");
        for (int k = 0; k < KILLS; ++k) {
            std::fflush(nullptr);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                for (;;) Choose(writer.menu);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(random() % MAX_DELAY_MICROSECONDS));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            const std::string now = ReadText(name);
            EXPECT_TRUE(now == previous || now == whole) << "kill " << k << ": " << now.size() << " bytes";
        }
    }
}

// A folder put at a command's target as its new version is put in place:
// the write fails, the log says so and names no file written, and the file
// the command had gathered with it stays its previous one too (the Fourier
// calculation's peak file, whose map failed, and its map, whose peak file
// failed). The same for a check whose target another writer replaced: only
// the command's own write is named.
TEST(CommandOutputs, AWriteThatFailedIsNotNamedInTheLog) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    for (const Writer& writer : writers()) {
        if (writer.output == CommandOutput::Backup || writer.output == CommandOutput::Eps ||
            writer.output == CommandOutput::Jpg || writer.output == CommandOutput::Bmp)
            continue;   // written by the kit and the copy, below
        SCOPED_TRACE(std::string(writer.command) + ", " + std::string(KindOfCommandOutput(writer.output)));
        ExampleFolder f;
        f.Open();
        const std::string name = DerivedOutputName(writer.output, "example");
        // The files the command writes together, as they were.
        std::map<std::string, std::string> previous;
        for (CommandOutput output : {writer.output, CommandOutput::FourierMap, CommandOutput::FourierPeaks})
            if (output == writer.output || writer.menu == MENU_FOURIER)
                previous[DerivedOutputName(output, "example")] = PutPrevious(f.here, output, "example");
        outputPlacingHook() = [&](const std::string& target) {
            if (fs::path(target).filename() != name) return;
            fs::rename(f.here / name, f.here / "aside");
            fs::create_directory(f.here / name);
        };
        const size_t before = f.w.Log().size();
        if (writer.answers) writer.answers(f.w);
        Choose(writer.menu);
        outputPlacingHook() = nullptr;
        const std::vector<std::string> added(f.w.Log().begin() + long(before), f.w.Log().end());
        EXPECT_TRUE(fs::is_directory(f.here / name));
        EXPECT_EQ(ReadText(f.here / "aside"), previous.at(name));
        for (const auto& [file, bytes] : previous) {
            const CommandOutput output = file == name ? writer.output
                                         : writer.output == CommandOutput::FourierMap ? CommandOutput::FourierPeaks
                                                                                       : CommandOutput::FourierMap;
            EXPECT_FALSE(Holds(added, Capitalised(KindOfCommandOutput(output)) + " written: " + file)) << Joined(added);
            if (file != name) {
                EXPECT_TRUE(ReadText(f.here / file) == bytes) << file << " is not the previous one";
                EXPECT_TRUE(Holds(added, Capitalised(KindOfCommandOutput(output)) + " not written: " + file +
                                             " is left as it was"))
                    << Joined(added);
            }
        }
        EXPECT_TRUE(std::any_of(added.begin(), added.end(), [](const std::string& l) {
            return l.find("Error writing") != std::string::npos;
        })) << Joined(added);
    }
    ExampleFolder f;
    f.Open();
    for (CommandOutput output : {CommandOutput::Backup, CommandOutput::Eps, CommandOutput::Jpg, CommandOutput::Bmp}) {
        SCOPED_TRACE(std::string(KindOfCommandOutput(output)));
        const std::string name = DerivedOutputName(output, "example");
        const std::string line = Capitalised(KindOfCommandOutput(output)) + " written: ";
        for (bool wrote : {false, true}) {
            const size_t before = f.w.Log().size();
            {
                std::optional<OutputWriteCheck> check = CheckCommandOutput(output, name);
                ASSERT_TRUE(check);
                WriteText(f.here / name, "another program's file\n");
                if (wrote) check->Wrote();
            }
            const std::vector<std::string> added(f.w.Log().begin() + long(before), f.w.Log().end());
            EXPECT_EQ(std::count_if(added.begin(), added.end(),
                                    [&](const std::string& l) { return l.rfind(line, 0) == 0; }),
                      wrote ? 1 : 0)
                << Joined(added);
        }
    }
}

// The Fourier calculation's peak file put in place where the folder takes no
// hard links (a seam makes every hard link fail) or does: a link at its name
// is replaced at its name as every writer replaces one, and nothing is
// written through it; where the map then fails, what stood there comes back
// as it was, the link as a link. The map and the peak file stay together.
TEST(CommandOutputs, TheFourierPeakFileIsPutInPlaceOverALinkWhereTheFolderTakesNoHardLinks) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    const std::string peaks = "%example.prm", map = "%example.plo";
    for (bool noHardLinks : {true, false})
        for (bool link : {true, false})
            for (bool mapFails : {false, true}) {
                SCOPED_TRACE(std::string(noHardLinks ? "no hard links" : "hard links") +
                             (link ? ", a link at the peak file" : ", a peak file") +
                             (mapFails ? ", the map fails" : ""));
                ExampleFolder f;
                f.Open();
                const fs::path elsewhere = f.w.data / "peaks.prm";   // outside the project's folder
                if (link) {
                    fs::rename(f.here / peaks, elsewhere);
                    fs::create_symlink("../peaks.prm", f.here / peaks);
                }
                const std::string previousPeaks = ReadText(link ? elsewhere : f.here / peaks);
                const std::string previousMap = PutPrevious(f.here, CommandOutput::FourierMap, "example");
                if (mapFails)
                    outputPlacingHook() = [&](const std::string& target) {
                        if (fs::path(target).filename() != map) return;
                        fs::rename(f.here / map, f.here / "aside");
                        fs::create_directory(f.here / map);
                    };
                linksFail() = noHardLinks;
                const size_t before = f.w.Log().size();
                Choose(MENU_FOURIER);
                linksFail() = false;
                outputPlacingHook() = nullptr;
                const std::vector<std::string> added(f.w.Log().begin() + long(before), f.w.Log().end());

                if (link) {
                    EXPECT_EQ(ReadText(elsewhere), previousPeaks);   // nothing written through the link
                }
                EXPECT_FALSE(std::any_of(added.begin(), added.end(), [&](const std::string& l) {
                    return l.rfind("Error writing ", 0) == 0 && l.find(peaks + ":") != std::string::npos;
                })) << Joined(added);
                if (!mapFails) {
                    EXPECT_FALSE(fs::is_symlink(f.here / peaks));
                    EXPECT_NE(ReadText(f.here / peaks), previousPeaks);
                    EXPECT_NE(ReadText(f.here / map), previousMap);
                    EXPECT_TRUE(Holds(added, "Fourier peak file written: " + peaks)) << Joined(added);
                    EXPECT_TRUE(Holds(added, "Fourier map file written: " + map)) << Joined(added);
                    continue;
                }
                EXPECT_EQ(fs::is_symlink(f.here / peaks), link);
                if (link) {
                    EXPECT_EQ(fs::read_symlink(f.here / peaks), "../peaks.prm");
                }
                EXPECT_EQ(ReadText(f.here / peaks), previousPeaks);
                EXPECT_EQ(ReadText(f.here / "aside"), previousMap);
                EXPECT_TRUE(Holds(added, "Fourier peak file not written: " + peaks + " is left as it was"))
                    << Joined(added);
                EXPECT_FALSE(Holds(added, "Fourier peak file written: " + peaks)) << Joined(added);
                for (const auto& e : fs::directory_iterator(f.here))   // no file kept aside is left behind
                    EXPECT_EQ(e.path().filename().string().find(".korvane-old-"), std::string::npos) << e.path();
            }
}

// ---------------------------------------------------------------------------
// Add peaks and distances, as the Fourier menu offers it after a calculation.

std::string Ford(int type) {
    return fixed::formatLine("('FORD      ',3I5,F10.0,3F10.2)", type, 300, 300, 0.0f, 2.0f, 0.0f, -2.0f);
}

struct Chain {
    std::string project;                 // the project file after the last Update and run
    std::string result;                  // its run's result: the working copy after it
    std::vector<std::string> peaks;      // the peak file's lines after the Fourier calculation
    std::vector<std::string> log, boxes;
};

// The example with one cycle and a difference-Fourier option: opened, run,
// then (with the Fourier steps) Fourier calculation and Add peaks and
// distances, then Update and run.
Chain RunChain(bool fourierSteps) {
    Workspace w;
    fs::create_directories(w.data / "data");
    fs::copy_file(EXAMPLES / EXAMPLE_PATTERN, w.data / EXAMPLE_PATTERN);
    WriteLines(w.data / PROJECT, ExampleWithOneCycle({Ford(6)}));
    w.kit->fileAnswers = {(w.data / PROJECT).string()};
    OpenProject(0);
    Choose(MENU_RUN);
    Chain chain;
    if (fourierSteps) {
        Choose(MENU_FOURIER);
        chain.peaks = ReadLines(w.data / "%example.prm");
        const std::string copy = ReadText(w.data / "%example.par");
        Choose(MENU_ADD_PEAKS);
        EXPECT_EQ(ReadText(w.data / "%example.par"), copy);   // the peaks are not in the working copy
        const std::vector<std::string> listing = ReadLines(w.data / "%example.dis");
        for (const std::string& peak : chain.peaks) {
            const std::string label = peak.substr(10, 4);
            EXPECT_TRUE(std::any_of(listing.begin(), listing.end(), [&](const std::string& l) {
                return l.rfind("   " + label + "   ", 0) == 0;
            })) << "no distance from " << label;
        }
    }
    Choose(MENU_UPDATE_AND_RUN);
    chain.project = ReadText(w.data / PROJECT);
    chain.result = ReadText(w.data / "%example.par");
    chain.log = w.Log();
    chain.boxes = w.Boxes();
    return chain;
}

// After the example's run, Fourier calculation and Add peaks and distances,
// Update and run works and refines the model it had: the project it refines
// and the result are those of Update and run without the Fourier steps.
TEST(AddPeaksAndDistances, TheProjectStillRunsOnTheModelItHad) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    const Chain withPeaks = RunChain(true), without = RunChain(false);
    ASSERT_FALSE(withPeaks.peaks.empty());
    EXPECT_TRUE(Holds(withPeaks.log, FormatInteger(int(withPeaks.peaks.size()), 5, 0) +
                                         " Fourier peaks listed as atoms in %example.dis, not added to the project"));
    EXPECT_FALSE(Holds(withPeaks.log, "Refinement interupted")) << Joined(withPeaks.log);
    EXPECT_EQ(withPeaks.boxes, std::vector<std::string>{});
    EXPECT_EQ(RecordsOf(withPeaks.project, "XYZ "), RecordsOf(without.project, "XYZ "));
    EXPECT_EQ(RecordsOf(withPeaks.project, "XYZ ").size(), 3u);
    EXPECT_EQ(RecordsOf(withPeaks.result, "XYZ "), RecordsOf(without.result, "XYZ "));
    EXPECT_FALSE(RecordsOf(withPeaks.result, "RVAL").empty());
    EXPECT_EQ(RecordsOf(withPeaks.result, "RVAL"), RecordsOf(without.result, "RVAL"));
    EXPECT_NE(RecordsOf(withPeaks.result, "RVAL"), RecordsOf(withPeaks.project, "RVAL"));   // a run of its own
}

// Add atoms still adds the peak it is asked for as an atom of phase 1,
// counted, and the project runs with it.
TEST(AddPeaksAndDistances, AddAtomsStillAddsTheAtomItIsAskedFor) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    ExampleFolder f;
    f.Open();
    Choose(MENU_ADD_PEAKS);
    f.w.kit->ScriptDialog(DIALOG_FOURIER_PEAKS).Press(kit::DIALOG_OK);
    Choose(MENU_ADD_ATOMS);
    EXPECT_TRUE(Holds(f.w.Log(), "One atom added to phase 1"));
    const std::string copy = ReadText(f.WorkingCopy());
    EXPECT_EQ(RecordsOf(copy, "XYZ ").size(), 4u);
    const std::vector<std::string> counts = RecordsOf(copy, "PHNA");
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0].substr(10, 5), "    3");
    EXPECT_EQ(ReadLines(f.here / "%example.prm"), std::vector<std::string>{PEAKS[1]});
    Choose(MENU_UPDATE_AND_RUN);
    EXPECT_FALSE(Holds(f.w.Log(), "Refinement interupted")) << Joined(f.w.Log());
    EXPECT_EQ(f.w.Boxes(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// Table+ of the refined example states the background the run wrote: each
// coefficient and its e.s.d. with the digits of the BKGR and SDBK records.
TEST(TablePlus, TheBackgroundAsTheRunWroteIt) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    ExampleFolder f;
    f.Open();
    Choose(40055);
    std::vector<std::string> values, esds;
    for (const auto& [key, texts] : {std::pair{"BKGR", &values}, std::pair{"SDBK", &esds}})
        for (const std::string& record : RecordsOf(ReadText(f.WorkingCopy()), key)) {
            std::istringstream in(record.substr(10));
            for (std::string value; in >> value;) texts->push_back(value);
        }
    ASSERT_EQ(values.size(), esds.size());
    while (!values.empty() && values.back() == "0.0" && esds.back() == "0.0") {
        values.pop_back();
        esds.pop_back();
    }
    ASSERT_GE(values.size(), 5u);
    const std::vector<std::string> table = ReadLines(f.here / "%example.tab");
    const auto heading = std::find(table.begin(), table.end(), " Background parameters (Chebyshev type i) :");
    ASSERT_NE(heading, table.end());
    std::vector<std::string> pairs;
    for (auto line = heading + 2; line != table.end() && !line->empty(); ++line) {
        std::istringstream in(*line);
        for (std::string pair; in >> pair;) pairs.push_back(pair);
    }
    ASSERT_EQ(pairs.size(), values.size());
    for (size_t k = 0; k < values.size(); ++k) EXPECT_EQ(pairs[k], values[k] + "(" + esds[k] + ")");
}

// ---------------------------------------------------------------------------
// The commands that read a file a run or an earlier command wrote read it
// only as what it is.

// A command, the output it reads (at the example's name for it) and the
// files it would write or change.
struct Reader {
    const char* command;
    int menu;
    std::string read, kind;
    std::vector<std::string> writes;
    std::function<void(Workspace&)> answers = nullptr;
    bool opens = false;   // read by the open (the plot), the file put there before it
};

const std::vector<Reader>& readers() {
    constexpr int MENU_RAW_DATA = 40057, MENU_TABLE_PLUS = 40055, MENU_MAPS = 40052, MENU_CRYSTALLINITY = 40079;
    static const std::vector<Reader> table = {
        {"CIF rawdata report", MENU_RAW_DATA, "%example.sum", "pattern summary", {"%example.rcf"}},
        {"Crystallinity", MENU_CRYSTALLINITY, "%example.sum", "pattern summary", {},
         [](Workspace& w) {
             w.kit->ScriptDialog(DIALOG_CRYSTALLINITY).Set(1364, "20").Set(1365, "30").Press(1367).Press(
                 kit::DIALOG_CANCEL);
         }},
        {"the plot at the open", 0, "%example.sum", "pattern summary", {}, nullptr, true},
        {"the plot's ticks at the open", 0, "%example.fou", "Fourier reflection file", {}, nullptr, true},
        {"Fourier calculation", MENU_FOURIER, "%example.fou", "Fourier reflection file",
         {"%example.plo", "%example.prm"}},
        {"Table+", MENU_TABLE_PLUS, "%example.fou", "Fourier reflection file", {}},
        {"Fourier maps", MENU_MAPS, "%example.plo", "Fourier map file", {}},
        {"Add atoms", MENU_ADD_ATOMS, "%example.prm", "Fourier peak file", {"%example.prm", "%example.par"},
         [](Workspace& w) { w.kit->ScriptDialog(DIALOG_FOURIER_PEAKS).Press(kit::DIALOG_OK); }},
        {"Add peaks and distances", MENU_ADD_PEAKS, "%example.prm", "Fourier peak file", {"%example.dis"}},
    };
    return table;
}

// Every reader of the table, with each file of another kind at the name it
// reads (the project, the run's listing, summary and reflection file, the
// peak file, the pattern, a note, an empty file where its kind is never
// empty): the log says the file holds no such output, the commands that
// stop say so in a box too, and nothing it would write changes.
TEST(CommandOutputs, EveryReaderRefusesAFileOfAnotherKind) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    struct Other { std::string what, text; };
    std::vector<Other> others = {{"a note", "notes on the sample\nweighed twice\n"}};
    for (const char* name : {"example.rec", "%example.out", "%example.sum", "%example.fou", "%example.prm",
                             EXAMPLE_PATTERN})
        others.push_back({name, ReadText(refined().dir / name)});
    const std::map<std::string, std::string> own = {{"pattern summary", "%example.sum"},
                                                    {"Fourier reflection file", "%example.fou"},
                                                    {"Fourier peak file", "%example.prm"}};
    for (const Reader& reader : readers())
        for (const Other& other : others) {
            const auto ownName = own.find(reader.kind);
            if (ownName != own.end() && other.what == ownName->second) continue;
            SCOPED_TRACE(std::string(reader.command) + " reading " + other.what + " at " + reader.read);
            ExampleFolder f;
            if (!reader.opens) f.Open();
            WriteText(f.here / reader.read, other.text);
            std::map<std::string, std::string> before;
            for (const std::string& name : reader.writes)
                before[name] = fs::exists(f.here / name) ? ReadText(f.here / name) : "(none)";
            const size_t logged = f.w.Log().size();
            f.w.kit->boxes.clear();
            if (reader.answers) reader.answers(f.w);
            if (reader.opens) f.Open();
            else Choose(reader.menu);
            const std::string why = reader.read + " holds no " + reader.kind;
            const std::vector<std::string> added(f.w.Log().begin() + long(logged), f.w.Log().end());
            EXPECT_TRUE(std::any_of(added.begin(), added.end(),
                                    [&](const std::string& l) { return l.rfind(why, 0) == 0; }))
                << Joined(added);
            for (const std::string& box : f.w.Boxes()) EXPECT_EQ(box.rfind("Error: " + why, 0), 0u) << box;
            for (const auto& [name, was] : before)
                EXPECT_EQ(fs::exists(f.here / name) ? ReadText(f.here / name) : "(none)", was) << name;
        }
}

// ---------------------------------------------------------------------------
// A batch file's entries at the names the program derives for the list.

// A list naming a.rec and the entry, open as the project.
struct ListFolder {
    Workspace w;
    fs::path here = w.data;
    // An entry whose first line reads as a peak, so that Add atoms reaches its write.
    const std::string project = PEAKS[0] + "\nTITL      an entry of the list\nJOBT          0    1    1\n";

    explicit ListFolder(const std::string& entry, const std::string& listed) {
        WriteText(here / "a.rec", project);
        if (!entry.empty()) WriteText(here / entry, project);
        WriteLines(here / "l.mlt", {"a.rec", listed});
        WriteText(here / "%l.mlt.sum", " 10.000       100.0        90.0         5.0 0\n");   // for the raw-data report
        if (entry != "%l.mlt.prm") WriteText(here / "%l.mlt.prm", PEAKS[0] + "\n");   // for Add atoms
    }
    void Open() {
        w.kit->fileAnswers = {(here / "l.mlt").string()};
        OpenProject(0);
    }
};

// Every output of the names table, its name an entry of the open list (as
// written, or through a link named in the list): a box names the entry, and
// the entry stays as it was. Add atoms reads its peak file first: an entry
// there is no peak file, and the box says so.
TEST(BatchEntries, NoOutputReplacesAProjectTheListNames) {
    enum class Named { AsWritten, ThroughALink };
    for (const Writer& writer : writers())
        for (Named named : {Named::AsWritten, Named::ThroughALink}) {
            const std::string entry = DerivedOutputName(writer.output, "l.mlt");
            SCOPED_TRACE(std::string(writer.command) + " writing " + entry +
                         (named == Named::AsWritten ? ", an entry" : ", where an entry's link leads"));
            ListFolder f(entry, named == Named::AsWritten ? entry : "link.rec");
            if (named == Named::ThroughALink) fs::create_symlink(entry, f.here / "link.rec");
            f.Open();
            ASSERT_EQ(f.w.Boxes(), std::vector<std::string>{});
            const std::string before = ReadText(f.here / entry);
            if (writer.answers) writer.answers(f.w);
            Choose(writer.menu);
            EXPECT_EQ(ReadText(f.here / entry), before);
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f.here / entry)));
            const std::string target =
                writer.output == CommandOutput::Backup ? (f.here / entry).string() : entry;
            const std::string listed = named == Named::AsWritten ? entry : "link.rec";
            const std::string box =
                writer.menu == MENU_ADD_ATOMS
                    ? "Error: " + entry + " holds no Fourier peak file"
                    : "Error: The " + std::string(KindOfCommandOutput(writer.output)) + " of " +
                          (f.here / "l.mlt").string() + " would be written to " + target + ", which is " + listed +
                          ", a project the batch file lists; it is not written";
            EXPECT_EQ(f.w.Boxes(), std::vector<std::string>{box});
        }
}

// The open of a list whose entry stands at the list's working-copy name is
// refused with a box naming the entry: nothing is written there.
TEST(BatchEntries, TheOpenOfAListWithAnEntryAtItsWorkingCopyIsRefused) {
    ListFolder f("%l.mlt.par", "%l.mlt.par");
    const auto before = Contents(f.here);
    f.Open();
    EXPECT_EQ(f.w.Boxes(), std::vector<std::string>{"Error: Error initializing project: the working copy %l.mlt.par "
                                                    "would replace %l.mlt.par, a project the batch file lists"});
    EXPECT_EQ(f.w.Log().back(), "Error initializing project 1: the working copy %l.mlt.par would replace "
                                "%l.mlt.par, a project the batch file lists");
    auto after = Contents(f.here);
    after.erase("l.mlt.lock");   // the program's own lock file
    EXPECT_TRUE(after == before);
    EXPECT_EQ(TrimmedLength(projectFiles().projectPath), 0);

    // The same list without that entry opens and makes its working copy.
    WriteLines(f.here / "l.mlt", {"a.rec"});
    f.Open();
    EXPECT_EQ(f.w.Boxes().size(), 1u);
    EXPECT_EQ(ReadText(f.here / "%l.mlt.par"), "a.rec\n");
}

}  // namespace
}  // namespace korvane::test
