// The check every file the program writes under a name it settled or
// derived makes at the moment it replaces its target, whatever was checked
// when its name was settled: files appear, and other programs open projects,
// between the two. A run's outputs and the commands' outputs (CIF, tables,
// distances, Fourier files, graphics, the backup) pass the same check.
#pragma once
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
//   for Backup itself.
// The default and derived names are the program's own: nothing else refuses
// them. While the check lives it keeps its hold on target, so that no other
// program opens or runs a project whose working copy bears its name before
// the file is in place.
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
    OutputWriteCheck(OutputWriteCheck&&) noexcept;
    OutputWriteCheck& operator=(OutputWriteCheck&&) noexcept;

    bool Refused() const { return !fault_.empty(); }
    // Why target must not be replaced, as a clause after its name ("which
    // holds no listing"); "" when it may.
    const std::string& Fault() const { return fault_; }

private:
    // Takes the hold on target; false, with the fault set, when it is refused.
    bool Hold(const std::string& target, Moment moment);

    std::unique_ptr<ProjectHold> hold_;
    std::string fault_;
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

}  // namespace korvane
