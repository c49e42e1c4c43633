#include "app/base/output_names.hpp"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "app/base/command_outputs.hpp"
#include "app/base/messages.hpp"
#include "app/base/output_content.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/project_names.hpp"
#include "app/base/record_store.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/text_routines.hpp"
#include "kit/atomic_file.hpp"

namespace korvane {
namespace fs = std::filesystem;
namespace {

// name made absolute against the current directory, '\' read as '/'.
fs::path AbsoluteName(std::string_view name) {
    std::string text(TrimRight(name));
    std::replace(text.begin(), text.end(), '\\', '/');
    const fs::path path(text);
    if (path.is_absolute()) return path;
    std::error_code ec;
    return fs::current_path(ec) / path;
}

// The real path of an existing file or folder, every link resolved.
std::optional<fs::path> RealPath(const fs::path& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
    return fs::path(resolved);
}

// Walks the components of an absolute path from the root, as the system
// would when opening it: a link is replaced by where it leads (the last
// component's only with followLast), ".." goes up from where the walk really
// is. From the first component that does not exist on, the rest is taken as
// written. Nothing when a link leads nowhere or a folder cannot be looked at.
std::optional<fs::path> ResolvePath(const fs::path& absolute, bool followLast) {
    std::vector<fs::path> parts;
    for (const fs::path& part : absolute.relative_path())
        if (!part.empty()) parts.push_back(part);
    fs::path walk = absolute.root_path();
    bool missing = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        const fs::path& part = parts[i];
        if (part == ".") continue;
        if (part == "..") {
            walk = walk.parent_path();
            continue;
        }
        fs::path next = walk / part;
        struct stat st {};
        if (missing) {
            walk = next;
        } else if (::lstat(next.c_str(), &st) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
            missing = true;
            walk = next;
        } else if (S_ISLNK(st.st_mode) && (i + 1 < parts.size() || followLast)) {
            std::optional<fs::path> target = RealPath(next);
            if (!target) return std::nullopt;
            walk = *target;
        } else {
            walk = next;
        }
    }
    return walk;
}

// Where a file is written: its folder resolved, its own name as it stands
// (a new version replaces a link there rather than writing through it).
std::optional<fs::path> WrittenLocation(std::string_view name) {
    const fs::path absolute = AbsoluteName(name);
    const fs::path last = absolute.filename();
    if (last.empty() || last == "." || last == "..") return ResolvePath(absolute, true);
    std::optional<fs::path> folder = ResolvePath(absolute.parent_path(), true);
    if (!folder) return std::nullopt;
    return *folder / last;
}

// Where a file is read from: every link followed.
std::optional<fs::path> ReadLocation(std::string_view name) {
    return ResolvePath(AbsoluteName(name), true);
}

constexpr std::string_view PROJECT_FILE = "the project file";
constexpr std::string_view LOCK_FILE = "the project's lock file";

struct Settled {
    std::string_view key;
    std::optional<fs::path> location;
};

// The key of the first settled file at location, or "" when none is there.
std::string_view TakenBy(const std::optional<fs::path>& location, const std::vector<Settled>& taken) {
    if (!location) return {};
    for (const Settled& s : taken)
        if (s.location && *s.location == *location) return s.key;
    return {};
}

std::string Clash(std::string_view key, std::string_view name, std::string_view other) {
    const std::string named = std::string(key) + " names " + std::string(TrimRight(name));
    if (other == LOCK_FILE || other == PROJECT_FILE) return named + ", " + std::string(other);
    return named + ", which " + std::string(other) + " names too";
}

constexpr size_t OUTPUT_TEST_BYTES = 65536;   // the start of a file looked at for an output's layout

// Why a working-copy name other than the default must not be used ("" when
// it may): it never carries the ending of a project, batch or backup file,
// and it replaces an existing file only when that holds a project which no
// other program holds.
std::string WorkingCopyFault(std::string_view name, bool exists) {
    if (EndsWithAnyCase(name, "rec")) return "a project file's name";
    if (NamesBatchFile(name)) return "a batch file's name";
    if (EndsWithAnyCase(name, "bck")) return "a backup's name";
    if (!exists) return {};
    std::string bytes;
    const FileRead read = ReadProjectText(name, bytes);
    if (read == FileRead::TooLarge) return "which holds no project (" + TooLongForAProject() + ")";
    if (read != FileRead::Whole || !IsProjectFileText(bytes)) return "which holds no project";
    if (HeldByAnotherProgram(name)) return "which another program holds";
    return {};
}

// A working copy written by this program carries the project's PWPR record,
// which names the working copy itself (a name without a folder of its own
// taken in the project's folder, directory): an existing file whose PWPR
// names another file, or none, is no working copy ("" when it is one).
std::string NotAWorkingCopy(std::string_view name, std::string_view directory) {
    std::string bytes, named;
    if (ReadProjectText(name, bytes) == FileRead::Whole && FindRecordInText(bytes, "PWPR", named) &&
        !named.empty()) {
        PrefixDirectory(named, directory);
        const std::optional<fs::path> location = WrittenLocation(name);
        if (location && location == WrittenLocation(named)) return {};
    }
    return "which holds no working copy (its PWPR names another file)";
}

// Why an output name other than its default must not replace the file at
// its place ("" when it may, or when nothing is there): a listing, summary
// or Fourier file replaces only a file of its own layout, a working copy
// only project text that no other program holds, and, while the names are
// settled (directory given), only a working copy; and no output takes a name
// the program keeps for itself.
std::string OutputFault(std::string_view key, std::string_view name, std::optional<std::string_view> directory) {
    struct stat st {};
    const bool exists = ::lstat(std::string(TrimRight(name)).c_str(), &st) == 0;
    std::string fault;
    if (key == "PWPR") {
        fault = WorkingCopyFault(name, exists);
    } else if (exists) {
        std::string bytes;
        const bool read = ReadRegularFileStart(std::string(TrimRight(name)), OUTPUT_TEST_BYTES, bytes);
        if (key == "PWUT" && !(read && IsListingText(bytes))) fault = "which holds no listing";
        if (key == "PWSM" && !(read && IsPatternSummaryText(bytes))) fault = "which holds no pattern summary";
        if (key == "PWFO" && !(read && IsReflectionFileText(bytes))) fault = "which holds no Fourier reflection file";
    }
    if (fault.empty()) fault = ReservedNameFault(name);
    if (fault.empty() && key == "PWPR" && exists && directory) fault = NotAWorkingCopy(name, *directory);
    return fault;
}

// The names the program keeps for the project's files of other kinds, which
// no output takes even while nothing stands there: the names its commands
// derive (its backup, CIF file, table, graphics, ...) and the default names
// of its other outputs.
struct KeptName {
    std::optional<fs::path> location;
    std::string what;
};
std::vector<KeptName> KeptNames(std::string_view projectFile, const std::vector<OutputName>& outputs) {
    const std::string project(TrimRight(projectFile));
    const std::string folder = GetDirectoryPart(project), stem = GetProjectStem(project);
    std::vector<KeptName> kept;
    for (const CommandOutputName& derived : COMMAND_OUTPUTS)
        kept.push_back({WrittenLocation(folder + DerivedOutputName(derived.output, stem)),
                        "the project's " + std::string(derived.kind)});
    for (const OutputName& out : outputs)
        kept.push_back({WrittenLocation(out.defaultName),
                        "the default name of the project's " + std::string(KindOfOutput(out.key))});
    return kept;
}

// A name another project derives for one of its files, by its form: "%" +
// stem + extension (or stem + extension for the graphics), and what the file
// is to that project.
struct DerivedForm {
    std::string_view extension;
    bool percent;
    std::string_view kind;
    bool runDefault;   // the default name of a run's output
};
std::vector<DerivedForm> DerivedForms() {
    std::vector<DerivedForm> forms;
    for (std::string_view key : OUTPUT_KEYS)
        if (key != "PWPR") forms.push_back({DefaultOutputExtension(key), true, KindOfOutput(key), true});
    for (const CommandOutputName& derived : COMMAND_OUTPUTS)
        forms.push_back({derived.extension, derived.percent, derived.kind, false});
    return forms;
}

// The project files of folder whose stem is stem: stem + ".rec", the ending
// in any case.
std::vector<fs::path> ProjectFilesOfStem(const fs::path& folder, const std::string& stem) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == stem.size() + 4 && name.compare(0, stem.size(), stem) == 0 && EndsWithAnyCase(name, ".rec"))
            found.push_back(it->path());
    }
    return found;
}

// What the file at location is to another project of its folder: one of the
// names a project b.rec there derives for itself (its listing, summary and
// Fourier file by their default names, and every name its commands derive),
// where b.rec holds project text and is neither projectFile nor one of
// sharing. "" when it is none; otherwise what it is ("b.rec's CIF file",
// "the default name of b.rec's listing"), b.rec in the folder of written
// (the output's name as given).
std::string OtherProjectsFile(const std::optional<fs::path>& location, std::string_view written,
                              std::string_view projectFile, const std::vector<std::string>& sharing) {
    if (!location) return {};
    const std::string file = location->filename().string();
    const std::string own = RealLocation(projectFile);
    for (const DerivedForm& form : DerivedForms()) {
        const size_t prefix = form.percent ? 1 : 0;
        if (file.size() <= form.extension.size() + prefix || (form.percent && file[0] != '%') ||
            file.compare(file.size() - form.extension.size(), form.extension.size(), form.extension) != 0)
            continue;
        const std::string stem = file.substr(prefix, file.size() - form.extension.size() - prefix);
        for (const fs::path& project : ProjectFilesOfStem(location->parent_path(), stem)) {
            const std::string real = RealLocation(project.string());
            if (real.empty() || real == own) continue;
            if (std::any_of(sharing.begin(), sharing.end(),
                            [&](const std::string& other) { return RealLocation(other) == real; }))
                continue;
            std::string bytes;
            if (ReadProjectText(project.string(), bytes) != FileRead::Whole || !IsProjectFileText(bytes)) continue;
            const std::string owner = GetDirectoryPart(TrimRight(written)) + project.filename().string() + "'s ";
            return (form.runDefault ? "the default name of " : "") + owner + std::string(form.kind);
        }
    }
    return {};
}

}  // namespace

std::string ReservedNameFault(std::string_view name) {
    if (EndsWithAnyCase(name, PROJECT_LOCK_EXTENSION)) return "a lock file's name";
    if (name.find(TEMPORARY_INFIX) != std::string_view::npos ||
        name.find(RUN_TEMPORARY_INFIX) != std::string_view::npos)
        return "a temporary file's name";
    return {};
}

std::string OtherProjectsFileAt(std::string_view name, std::string_view projectFile) {
    return OtherProjectsFile(WrittenLocation(name), name, projectFile, {});
}

std::string NameInsideDirectory(std::string_view name, std::string_view directory) {
    const std::optional<fs::path> inside = ReadLocation(TrimmedLength(directory) > 0 ? directory : ".");
    const std::optional<fs::path> location = WrittenLocation(name);
    if (!inside || !location) return {};
    const fs::path relative = location->lexically_relative(*inside);
    if (relative.empty() || *relative.begin() == "..") return {};
    return relative.string();
}

bool LiesInsideDirectory(std::string_view name, std::string_view directory) {
    return !NameInsideDirectory(name, directory).empty();
}

bool SameDirectory(std::string_view a, std::string_view b) {
    const std::optional<fs::path> first = ReadLocation(TrimmedLength(a) > 0 ? a : ".");
    return first && first == ReadLocation(TrimmedLength(b) > 0 ? b : ".");
}

bool WriteReplaces(std::string_view target, std::string_view file) {
    if (TrimmedLength(target) == 0 || TrimmedLength(file) == 0) return false;
    const std::optional<fs::path> location = WrittenLocation(target);
    return location && (location == WrittenLocation(file) || location == ReadLocation(file));
}

std::vector<InputName> ProjectInputNames(std::string_view projectFile) {
    std::string bytes;
    if (ReadProjectText(projectFile, bytes) != FileRead::Whole || !IsProjectFileText(bytes)) return {};
    return WrittenInputNames(bytes);
}

std::string RealLocation(std::string_view name) {
    const std::optional<fs::path> location = ReadLocation(name);
    return location ? location->string() : std::string();
}

std::string NamedLocation(std::string_view name) {
    const std::optional<fs::path> location = WrittenLocation(name);
    return location ? location->string() : std::string();
}

void SpareNamedFiles(SparedFiles owner, const std::vector<std::string>& names) {
    std::vector<std::string> locations;
    for (const std::string& name : names)
        if (TrimmedLength(name) > 0)
            if (std::string location = RealLocation(name); !location.empty()) locations.push_back(location);
    SpareFromSweeps(owner, std::move(locations));
}

std::string OutputReplaceFault(std::string_view key, std::string_view name) {
    return OutputFault(key, name, std::nullopt);
}

std::string ConfinedOutputName(std::string_view key, std::string_view name, std::string_view defaultName,
                               std::string_view directory) {
    std::string full(TrimRight(name));
    const std::string_view fault = !PrefixDirectory(full, TrimRight(directory)) ? OVER_LENGTH
                                   : !LiesInsideDirectory(name, directory)     ? ", outside the project directory"
                                                                               : "";
    if (fault.empty()) return std::string(name);
    ShowMessage("Error", std::string(key) + " names " + std::string(TrimRight(name)) + std::string(fault) + "; " +
                             std::string(defaultName) + " is used instead");
    return std::string(defaultName);
}

bool SettleOutputNames(std::string_view projectFile, const std::vector<InputName>& inputs,
                       const std::vector<OutputName>& outputs, ProjectFileOutput projectFileOutput,
                       const std::vector<std::string>& sharing) {
    // A file read is taken both at its name and where a link there leads.
    // The lock file is the program's, never an output (nothing may write it).
    std::vector<Settled> taken = {{PROJECT_FILE, WrittenLocation(projectFile)},
                                  {PROJECT_FILE, ReadLocation(projectFile)},
                                  {LOCK_FILE, fs::path(ProjectLockName(projectFile))}};
    for (const InputName& in : inputs) {
        if (TrimmedLength(in.name) == 0) continue;
        taken.push_back({in.key, WrittenLocation(in.name)});
        taken.push_back({in.key, ReadLocation(in.name)});
    }
    const std::vector<KeptName> kept = KeptNames(projectFile, outputs);
    for (const OutputName& out : outputs) {
        std::optional<fs::path> location = WrittenLocation(*out.name);
        const std::optional<fs::path> fallback = WrittenLocation(out.defaultName);
        const std::string_view other = TakenBy(location, taken);
        if (other == PROJECT_FILE && projectFileOutput == ProjectFileOutput::Refused) {
            ShowMessage("Error", "The project file " + std::string(TrimRight(projectFile)) +
                                     " is named as one of its own output files");
            return false;
        }
        // The default names are the program's own; another name takes the
        // place of no file the project does not own.
        std::string clash;
        if (!other.empty()) {
            clash = Clash(out.key, *out.name, other);
        } else if (fallback != location) {
            // A name the program keeps for another file, whatever stands
            // there (or nothing), then what stands there now.
            std::string fault;
            for (const KeptName& k : kept)
                if (fault.empty() && location && k.location == location) fault = k.what;
            if (fault.empty() && out.key != "PWPR") fault = OtherProjectsFile(location, *out.name, projectFile, sharing);
            if (fault.empty()) fault = OutputFault(out.key, *out.name, GetDirectoryPart(TrimRight(projectFile)));
            if (!fault.empty()) clash = std::string(out.key) + " names " + std::string(TrimRight(*out.name)) + ", " + fault;
        }
        if (!clash.empty()) {
            if (fallback == location) {   // the name is its default
                ShowMessage("Error", clash);
                return false;
            }
            if (const std::string_view taker = TakenBy(fallback, taken); !taker.empty()) {
                ShowMessage("Error", clash + "; its default " + out.defaultName + " is taken as well, by " +
                                         std::string(taker));
                return false;
            }
            ShowMessage("Error", clash + "; " + out.defaultName + " is used instead");
            *out.name = out.defaultName;
            location = fallback;
        }
        taken.push_back({out.key, location});
        // The working copy's lock file is the program's too.
        if (out.key == "PWPR") taken.push_back({LOCK_FILE, fs::path(ProjectLockName(*out.name))});
    }
    return true;
}

}  // namespace korvane
