// The check a run's output makes at the moment it replaces its target,
// whatever was checked when its name was settled: files appear, and other
// programs open projects, between the two.
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace korvane {

class ProjectHold;

// What the output of a record key (PWPR working copy, PWUT listing, PWSM
// pattern summary, PWFO Fourier file) of projectFile may replace at target:
// - nothing that another program holds, whatever the name: target taken as a
//   project file for a write (its lock file "<target>.lock" locked shared,
//   when there is one) is refused ("which another program holds"), and its
//   lock file that cannot be used refuses it too;
// - under a name other than its default ("%" + the project's stem + ".par",
//   ".out", ".sum", ".fou" in the project's folder, compared where a new file
//   of that name is put), only a file that holds that output or nothing
//   (OutputReplaceFault: a listing over a listing, a working copy over
//   project text that no other program holds, never a name the program keeps
//   for its lock or temporary files).
// The default names are the program's own: nothing but another program's
// hold refuses them. While the check lives it keeps its hold on target, so
// that no other program takes it before the write is done.
class OutputWriteCheck {
public:
    OutputWriteCheck(std::string_view key, std::string_view target, std::string_view projectFile);
    ~OutputWriteCheck();
    OutputWriteCheck(OutputWriteCheck&&) noexcept;
    OutputWriteCheck& operator=(OutputWriteCheck&&) noexcept;

    bool Refused() const { return !fault_.empty(); }
    // Why target must not be replaced, as a clause after its name ("which
    // holds no listing"); "" when it may.
    const std::string& Fault() const { return fault_; }

private:
    std::unique_ptr<ProjectHold> hold_;
    std::string fault_;
};

// The text of a refused check of the run of projectFile: "The run of
// <project> would write its <kind> to <target>, <fault>; " + outcome.
std::string RefusedOutputText(std::string_view key, std::string_view target, std::string_view projectFile,
                              const OutputWriteCheck& check, std::string_view outcome);

}  // namespace korvane
