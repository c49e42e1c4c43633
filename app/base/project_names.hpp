// The names of the files a project writes (working copy, listing, pattern
// summary, Fourier file), settled by one routine wherever they are settled:
// the shell's open and Files editor, the run of a project that is not the
// open one (a batch entry, the benchmark), and the batch check before a
// batch runs. The run of the open project takes the shell's names.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "app/base/output_names.hpp"

namespace korvane {

// The records that name the files a project writes, in the order their
// names are settled.
constexpr std::string_view OUTPUT_KEYS[] = {"PWPR", "PWUT", "PWSM", "PWFO"};

struct ProjectNames {
    std::string workingCopy;   // PWPR, default "%" + stem + ".par"
    std::string listing;       // PWUT, ".out"
    std::string summary;       // PWSM, ".sum"
    std::string fourier;       // PWFO, ".fou"
};

// What the output of a record key (one of OUTPUT_KEYS) is to its project:
// "working copy", "listing", "pattern summary" or "Fourier file".
std::string_view KindOfOutput(std::string_view key);

// The extension of the default name of the output of a record key (one of
// OUTPUT_KEYS): ".par", ".out", ".sum" or ".fou".
std::string_view DefaultOutputExtension(std::string_view key);

// The field of names that the record key (one of OUTPUT_KEYS) names.
std::string& NameOfKey(ProjectNames& names, std::string_view key);
const std::string& NameOfKey(const ProjectNames& names, std::string_view key);

// The names a project's text gives, each from the first record of its key
// before the end line (blank when there is none), and its inputs (PWDT,
// PWBG, PWWG), read without a box.
ProjectNames WrittenOutputNames(std::string_view bytes);
std::vector<InputName> WrittenInputNames(std::string_view bytes);

// Whose names are settled: the shell's, as written (relative to the
// project's folder, which is then the current one), or a run's, with the
// project's folder put in front of every name that has none (PrefixDirectory).
enum class NamesFor { Shell, Run };

// The one routine that settles a project's names, from the names its records
// give (written, blank for a missing or blank record) and its inputs, each
// taken as its record gives it back (NameAsRecorded), before anything is
// written. A blank name takes its default ("%" + the project's
// stem + extension); a name over 256 characters with the project's folder, or
// one outside that folder, takes its default with a box (ConfinedOutputName);
// then SettleOutputNames applies every rule for a name that may not be used
// (sharing: the other projects of a chain, whose outputs this one may share).
// False when the project must not be opened or run (the box has been shown).
bool SettleProjectNames(std::string_view projectFile, const ProjectNames& written,
                        const std::vector<InputName>& inputs, NamesFor namesFor,
                        ProjectFileOutput projectFileOutput, ProjectNames& settled,
                        const std::vector<std::string>& sharing = {});

// True when path is the single project open in the shell (by real location).
bool IsOpenProject(std::string_view path);
// The names the shell settled for the open project.
ProjectNames OpenProjectNames();
// A name as the open project's files take it: in the project's folder, unless
// it has a folder of its own (an absolute name, as Browse stores it).
std::string InOpenProjectFolder(std::string_view name);

}  // namespace korvane
