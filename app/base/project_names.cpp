/*
 * Settles the names of a project's four outputs from its records. WrittenOutputNames and
 * WrittenInputNames read the records from the project's text. SettleProjectNames refuses any name
 * holding a control character, fills in defaults, and confines each name through confinedName,
 * writing the results into the caller's ProjectNames. It then hands pointers to those fields to
 * SettleOutputNames for the clash rules. The remaining functions read the shell's open project
 * from projectFiles().
 */
#include "app/base/project_names.hpp"

#include <filesystem>

#include "app/base/messages.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

// The extension of each output's default name, in the order of OUTPUT_KEYS.
constexpr std::string_view DEFAULT_EXTENSIONS[] = {".par", ".out", ".sum", ".fou"};

std::string trimmed(std::string_view text) { return std::string(TrimRight(text)); }

// A written output name, or its default, before the clashes are looked at.
std::string confinedName(std::string_view key, const std::string& written, const std::string& fallback,
                         std::string_view directory, NamesFor namesFor) {
    // A blank record takes the default as it stands, with no box and no confinement.
    if (written.empty()) return fallback;
    // The shell's names stay relative to the current folder, so they go to ConfinedOutputName
    // unprefixed.
    if (namesFor == NamesFor::Shell) return ConfinedOutputName(key, written, fallback, directory);
    std::string name = written;
    // For a run the project's folder is put in front first. A false result from PrefixDirectory
    // leaves the name unused and falls through to the default.
    if (PrefixDirectory(name, directory)) return ConfinedOutputName(key, name, fallback, directory);
    // A default that does not fit either refuses the run, which says so.
    if (fallback.size() <= size_t(FILE_NAME_LENGTH))
        ShowMessage("Error", std::string(key) + " names " + written + std::string(OVER_LENGTH) + "; " + fallback +
                                 " is used instead");
    // The box is shown only when the default itself fits FILE_NAME_LENGTH; otherwise the default
    // is returned silently.
    return fallback;
}

// Any key other than PWUT, PWSM and PWFO, PWPR included, selects workingCopy.
template <class Names>
auto& fieldOfKey(Names& names, std::string_view key) {
    if (key == "PWUT") return names.listing;
    if (key == "PWSM") return names.summary;
    if (key == "PWFO") return names.fourier;
    return names.workingCopy;
}

}  // namespace

std::string_view KindOfOutput(std::string_view key) {
    if (key == "PWUT") return "listing";
    if (key == "PWSM") return "pattern summary";
    if (key == "PWFO") return "Fourier file";
    return "working copy";
}

// The index of key in OUTPUT_KEYS picks the matching entry, so "PWSM" at index 2 gives ".sum". An
// unknown key gives ".par".
std::string_view DefaultOutputExtension(std::string_view key) {
    for (size_t i = 0; i < std::size(OUTPUT_KEYS); ++i)
        if (OUTPUT_KEYS[i] == key) return DEFAULT_EXTENSIONS[i];
    return DEFAULT_EXTENSIONS[0];
}

std::string& NameOfKey(ProjectNames& names, std::string_view key) { return fieldOfKey(names, key); }
const std::string& NameOfKey(const ProjectNames& names, std::string_view key) { return fieldOfKey(names, key); }

ProjectNames WrittenOutputNames(std::string_view bytes) {
    ProjectNames names;
    for (std::string_view key : OUTPUT_KEYS) FindRecordInText(bytes, key, NameOfKey(names, key));
    return names;
}

// Every input key gets an entry, with an empty name when its record is absent, so the result
// always has one entry per INPUT_KEYS.
std::vector<InputName> WrittenInputNames(std::string_view bytes) {
    std::vector<InputName> inputs;
    for (std::string_view key : INPUT_KEYS) {
        std::string name;
        FindRecordInText(bytes, key, name);
        inputs.push_back({key, name});
    }
    return inputs;
}

bool SettleProjectNames(std::string_view projectFile, const ProjectNames& written,
                        const std::vector<InputName>& inputs, NamesFor namesFor,
                        ProjectFileOutput projectFileOutput, ProjectNames& settled,
                        const std::vector<std::string>& sharing) {
    const std::string project = trimmed(projectFile);
    // A name with a tab or another control character names no file any
    // reader takes: refused as a record that cannot be read.
    auto unreadable = [&](std::string_view key, std::string_view name) {
        if (!HoldsControlCharacter(NameAsRecorded(name))) return false;
        ShowMessage("Error", UnreadableRecordText(key));
        WriteLogLine(UnreadableRecordText(key) + " in " + project + ": " + NameAsRecorded(name));
        return true;
    };
    // All inputs, then all outputs, are checked before any name is settled. The first unreadable
    // one stops the routine and leaves settled untouched.
    for (const InputName& in : inputs)
        if (unreadable(in.key, in.name)) return false;
    for (std::string_view key : OUTPUT_KEYS)
        if (unreadable(key, NameOfKey(written, key))) return false;
    const std::string directory = GetDirectoryPart(project);
    const std::string stem = GetProjectStem(project);
    std::vector<InputName> read;   // the inputs where the run reads them
    for (const InputName& in : inputs) {
        std::string name = NameAsRecorded(in.name);
        // The result of PrefixDirectory is ignored here, so an input name that does not fit keeps
        // whatever it holds.
        if (namesFor == NamesFor::Run) PrefixDirectory(name, directory);
        read.push_back({in.key, name});
    }
    std::vector<OutputName> outputs;
    for (std::string_view key : OUTPUT_KEYS) {
        std::string fallback = DerivedFileName(stem, DefaultOutputExtension(key));
        if (namesFor == NamesFor::Run) PrefixDirectory(fallback, directory);   // may not fit: the run refuses it
        std::string& name = NameOfKey(settled, key);
        name = confinedName(key, NameAsRecorded(NameOfKey(written, key)), fallback, directory, namesFor);
        // outputs points into settled itself, so settled must outlive the call and receives any
        // change SettleOutputNames makes.
        outputs.push_back({key, &name, fallback});
    }
    return SettleOutputNames(project, read, outputs, projectFileOutput, sharing);
}

bool IsOpenProject(std::string_view path) {
    const ProjectFiles& files = projectFiles();
    // Only a projectKind of 0 counts. An empty real location never matches, so two names that
    // cannot be resolved are not taken as one.
    if (files.projectKind != 0 || TrimmedLength(files.projectPath) == 0 || TrimmedLength(path) == 0) return false;
    const std::string open = RealLocation(files.projectPath);
    return !open.empty() && open == RealLocation(path);
}

ProjectNames OpenProjectNames() {
    const ProjectFiles& files = projectFiles();
    return {trimmed(files.workingCopyFile), trimmed(files.listingFile), trimmed(files.summaryFile),
            trimmed(files.fourierFile)};
}

std::string InOpenProjectFolder(std::string_view name) {
    const std::string trimmedName = trimmed(name);
    if (std::filesystem::path(trimmedName).is_absolute()) return trimmedName;
    // Joined by plain concatenation with no separator added; "a.out" with a projectDirectory of
    // "/p/" gives "/p/a.out".
    return trimmed(projectFiles().projectDirectory) + trimmedName;
}

}  // namespace korvane
