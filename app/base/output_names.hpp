// The files a project names for the program to write (working copy, listing,
// summary, Fourier file) must lie in the project's directory, so that a
// project received from elsewhere cannot have another file overwritten, and
// must not be the files the project reads or each other. Both are decided on
// real locations: every directory link on the way is followed.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "kit/atomic_file.hpp"

namespace korvane {

// True when the file name, taken against the current directory with '\'
// read as '/', would be created in directory or below it: the real location
// of the folder it is created in (every link on the way resolved; folders
// that do not exist taken as written) against the real location of
// directory. A blank directory is the current one. False when a link on the
// way leads nowhere.
bool LiesInsideDirectory(std::string_view name, std::string_view directory);

// Where name leads when it is read: taken against the current directory
// with '\' read as '/', every link on the way and at its end followed (from
// the first part that does not exist on, the rest as written). Blank when a
// link on the way leads nowhere.
std::string RealLocation(std::string_view name);
// The same for the name itself in its folder: every link on the way
// followed, a link at the name not (the place a new file of that name takes).
std::string NamedLocation(std::string_view name);

// The files that names lead to (blank names skipped) are kept from the
// sweeps of leftover temporary files (kit/atomic_file.hpp) from now on, in
// place of the owner's earlier list.
void SpareNamedFiles(SparedFiles owner, const std::vector<std::string>& names);

// name relative to directory when it lies inside it (as LiesInsideDirectory
// decides: from the real location of directory to where name is created);
// "" otherwise.
std::string NameInsideDirectory(std::string_view name, std::string_view directory);

// True when two folders (blank: the current one) are one by real location.
bool SameDirectory(std::string_view a, std::string_view b);

// True when a file written at target (a new version put in place: the
// folders on the way followed, a link at the name itself replaced) takes the
// place of file, or of the file a link at file leads to. False when either
// is blank or cannot be located.
bool WriteReplaces(std::string_view target, std::string_view file);

// Said of a name that does not fit in FILE_NAME_LENGTH characters once the
// project directory is put in front of it (PrefixDirectory), as a run does.
constexpr std::string_view OVER_LENGTH = ", over 256 characters with its folder";

// name when it fits FILE_NAME_LENGTH characters with directory in front and
// lies inside directory; otherwise defaultName, after an "Error" box naming
// the record key, the name, why and the default used. Opening, the Files
// editor and a run so take the same names.
std::string ConfinedOutputName(std::string_view key, std::string_view name, std::string_view defaultName,
                               std::string_view directory);

// A file a command reads, by the key of the record that names it.
struct InputName {
    std::string_view key;
    std::string name;   // blank: none named
};

// The records that name the files a run reads.
constexpr std::string_view INPUT_KEYS[] = {"PWDT", "PWBG", "PWWG"};

// The names the project file gives its inputs, one per key of INPUT_KEYS in
// that order (blank when the record is missing), read without a box; none
// when the file is missing or no project file.
std::vector<InputName> ProjectInputNames(std::string_view projectFile);

// A file a command writes: its record key, the name in use and its default.
struct OutputName {
    std::string_view key;
    std::string* name;
    std::string defaultName;
};

// Why an output name other than its default must not replace what stands at
// it now ("" when it may, or when nothing stands there), as the settling of
// the names judges it (SettleOutputNames) but for one rule: an existing
// working copy need not name itself in its PWPR record, since a run's result
// carries the PWPR record of the project file that was run.
std::string OutputReplaceFault(std::string_view key, std::string_view name);

// Why a file must not be written at name because the program keeps names
// of its kind for itself ("" when it may): a lock file's (".lock", any
// case: "a lock file's name"), whose replacement would lose the hold taken
// on it, and a temporary file's ("a temporary file's name"), which another
// program's write or run sweeps away.
std::string ReservedNameFault(std::string_view name);

// What a file at name is to another project of its folder than projectFile:
// one of the names that project derives for its own files, by the form of
// name, whether or not anything stands there ("other.rec's CIF file", "the
// default name of other.rec's listing", other.rec holding project text);
// "" when it is none.
std::string OtherProjectsFileAt(std::string_view name, std::string_view projectFile);

// What an output naming the project file does: refuse the command (a run,
// a batch) or take its default like the other clashes (the open, so that
// such a project can be mended; the Files editor).
enum class ProjectFileOutput { Refused, TakesDefault };

// Settles the outputs in their order before anything is written. An output
// that is the project file refuses the command with a box (or takes its
// default, as projectFileOutput says). An output that is one of the inputs,
// the project's lock file (or its working copy's, once the PWPR output is
// settled) or an earlier output takes its default with an
// "Error" box; so does a name other than its default that the program keeps
// for another of the project's files, whether or not anything stands there
// yet: a name its commands derive (COMMAND_OUTPUTS: its backup "%" + stem +
// ".bck", CIF file, table, graphics, ...) or another output's default name;
// so does a listing, summary or Fourier file name that another project of
// its folder derives for itself (its default listing, summary or Fourier
// file, or a name its commands derive: a b.rec beside it that holds project
// text, not one of sharing, the projects a chain's outputs may be shared
// with); and so does a name that would replace a file the project does not
// own: a working copy (PWPR) never has the ending
// of a project, batch or backup file ("rec", "mlt", "exp", "edt", "bck", any
// case) and replaces only a file of project text that no other program holds
// and whose PWPR names that file itself (a working copy; a name without a
// folder of its own is taken in the project's folder); a listing, summary or
// Fourier file (PWUT, PWSM, PWFO) replaces only a file in its own layout; and
// no output takes a name the program keeps for its lock files (ending in
// ".lock", any case) or temporary files (holding TEMPORARY_INFIX or
// RUN_TEMPORARY_INFIX). The default names are the program's own and are
// always taken. When the default is taken too, the box says so and the
// command is refused. Returns false when refused. Inputs are compared where
// they lead (a link at the name is followed); outputs where they are
// created, since a new output replaces whatever stands at its name.
bool SettleOutputNames(std::string_view projectFile, const std::vector<InputName>& inputs,
                       const std::vector<OutputName>& outputs,
                       ProjectFileOutput projectFileOutput = ProjectFileOutput::Refused,
                       const std::vector<std::string>& sharing = {});

}  // namespace korvane
