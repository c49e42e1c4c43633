// The check every file the program writes under a name it settled or
// derived makes at the moment it replaces its target, whatever was checked
// when its name was settled: files appear, and other programs open projects,
// between the two. A run's outputs and the commands' outputs (CIF, tables,
// distances, Fourier files, graphics, the backup) pass the same check.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/base/command_outputs.hpp"

namespace korvane {

class ProjectHold;

// What an output may replace at target:
// - nothing that another program holds, whatever the name: target taken as a
//   project file for a write (its lock file "<target>.lock" locked shared,
//   made when there is none) is refused ("which another program holds"),
//   and its lock file that cannot be used refuses it too;
// - a run's output (record key PWPR working copy, PWUT listing, PWSM pattern
//   summary, PWFO Fourier file of projectFile) under a name other than its
//   default ("%" + the project's stem + ".par", ".out", ".sum", ".fou" in the
//   project's folder, compared where a new file of that name is put), only a
//   file that holds that output or nothing (OutputReplaceFault: a listing
//   over a listing, a working copy over project text that no other program
//   holds, never a name the program keeps for its lock or temporary files);
// - a command's output of the open project (its name derived, the program's
//   own), neither the project file nor its working copy, nor its backup but
//   for Backup itself, nor, with a batch file open as the project, a project
//   the batch file lists (BatchEntryAt).
// The default and derived names are the program's own: nothing else refuses
// them. While the check lives it keeps its hold on target, so that no other
// program opens or runs a project whose working copy bears its name before
// the file is in place. The check of a command's output names the file in
// the log when it ends, if the command's own write put a whole file at
// target meanwhile (its writer says so through Wrote: a slot put in place,
// an image export, a copy): "<Kind> written: <target>" ("CIF file written:
// %example.cif"). A write that was refused, dropped or failed leaves no such
// line, whatever else changed target meanwhile.
class OutputWriteCheck {
public:
    // Whether the check is that of the write (its hold kept until the file
    // is in place) or a look before anything is written, which takes a lock
    // file that stands there but makes none.
    enum class Moment { Write, Look };

    OutputWriteCheck(std::string_view key, std::string_view target, std::string_view projectFile,
                     Moment moment = Moment::Write);
    OutputWriteCheck(CommandOutput output, std::string_view target);
    ~OutputWriteCheck();
    OutputWriteCheck(const OutputWriteCheck&) = delete;
    OutputWriteCheck& operator=(const OutputWriteCheck&) = delete;
    OutputWriteCheck(OutputWriteCheck&&) noexcept;   // the moved-from check reports nothing
    OutputWriteCheck& operator=(OutputWriteCheck&&) = delete;

    bool Refused() const { return !fault_.empty(); }
    // Called by the writer once its write put a whole file at target: only
    // then does the check name the file in the log.
    // Wrote(false) takes that back: the file was put back as it was.
    void Wrote(bool whole = true) { wrote_ = whole; }
    // Why target must not be replaced, as a clause after its name ("which
    // holds no listing"); "" when it may.
    const std::string& Fault() const { return fault_; }

private:
    // Takes the hold on target; false, with the fault set, when it is refused.
    bool Hold(const std::string& target, Moment moment);

    std::unique_ptr<ProjectHold> hold_;
    std::string fault_;
    std::optional<CommandOutput> output_;   // set while a command output's write is to be reported
    std::string target_;
    bool wrote_ = false;
};

// The text of a refused check of the run of projectFile: "The run of
// <project> would write its <kind> to <target>, <fault>; " + outcome.
std::string RefusedOutputText(std::string_view key, std::string_view target, std::string_view projectFile,
                              const OutputWriteCheck& check, std::string_view outcome);

// The check of a command's output of the open project at target, kept by the
// caller until the file is in place; none when it is refused, after a box
// and a log line "The <kind> of <project> would be written to <target>,
// <fault>; it is not written".
std::optional<OutputWriteCheck> CheckCommandOutput(CommandOutput output, std::string_view target);

// The file of a text output of a command (CIF, raw-data report, table,
// distance listing, Fourier map and peak files), the one way each of them
// is written: CheckCommandOutput at target, held until the end, and the
// file's new version on a slot beside it (nothing of the previous file
// read), which replaces the file at target only through PutInPlace. On any
// other way out - an error after the output began (a phase without its cell
// or space group, a record that cannot be read, a batch file open in place
// of a project), a write that failed, a kill - the previous file at target
// stays byte for byte, and a dropped file says so in the log: "<Kind> not
// written: <target> is left as it was".
class CommandOutputFile {
public:
    CommandOutputFile(CommandOutput output, std::string_view target);
    ~CommandOutputFile();
    CommandOutputFile(const CommandOutputFile&) = delete;
    CommandOutputFile& operator=(const CommandOutputFile&) = delete;

    // The check refused target (its box and log line shown): write nothing.
    bool Refused() const { return !check_; }
    // Opens the new version, empty, on a free slot; false when it is refused
    // or cannot be opened (nothing is written then).
    bool Open();
    int Slot() const { return slot_; }
    // Writes the new version out whole without putting it in place (several
    // files put in place together); false, with the log saying why, when it
    // could not be written whole: then it is dropped.
    bool Finish();
    // Puts the new version in place; false when it could not be written
    // whole (the log says why, the previous file stays).
    bool PutInPlace();
    // Puts this new version in place, then second's: both or neither. When
    // second's could not be put in place, the previous file at this one's
    // target comes back (kept aside meanwhile, nothing copied) and the log
    // says that it is left as it was. True when both are in place.
    bool PutInPlaceWith(CommandOutputFile& second);
    // Drops the new version now: the previous file stays.
    void Drop();

private:
    CommandOutput output_;
    std::string target_;
    std::optional<OutputWriteCheck> check_;
    int slot_ = 0;
};

// Called with a command output's target just before its new version is put
// in place there (tests change the target at that moment).
std::function<void(const std::string& target)>& outputPlacingHook();

// With a batch file open as the project: the project that batchFile (the
// batch file or its working copy) lists and that a file written at target
// would replace, as the batch file names it; "" when there is none. Every
// line that is not blank counts as a project's name (cut at 256 characters,
// trailing blanks dropped, in the batch file's folder), as written and, when
// its file part has no extension, with ".rec" added, as the batch runs,
// DISTAN and TABLE take them.
std::string BatchEntryAt(std::string_view batchFile, std::string_view target);

}  // namespace korvane
