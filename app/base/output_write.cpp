#include "app/base/output_write.hpp"

#include <string>

#include "app/base/messages.hpp"
#include "app/base/output_names.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/project_names.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

// The default name of the output of key for projectFile, in its folder.
std::string DefaultName(std::string_view key, const std::string& projectFile) {
    return GetDirectoryPart(projectFile) + DerivedFileName(GetProjectStem(projectFile), DefaultOutputExtension(key));
}

// Which of the open project's own files a command's output at target would
// replace ("" when none): its project file, its working copy, and, but for
// Backup, its backup.
std::string OwnFileAt(CommandOutput output, const std::string& target) {
    const ProjectFiles& files = projectFiles();
    if (TrimmedLength(files.projectPath) == 0) return {};
    if (WriteReplaces(target, files.projectPath)) return "which is the project file";
    if (TrimmedLength(files.workingCopyFile) > 0 && WriteReplaces(target, InOpenProjectFolder(files.workingCopyFile)))
        return "which is the project's working copy";
    if (output != CommandOutput::Backup &&
        WriteReplaces(target, InOpenProjectFolder(OpenProjectOutputName(CommandOutput::Backup))))
        return "which is the project's backup";
    return {};
}

}  // namespace

bool OutputWriteCheck::Hold(const std::string& target, Moment moment) {
    hold_ = std::make_unique<ProjectHold>(target, moment == Moment::Write ? ProjectHold::Kind::Output
                                                                          : ProjectHold::Kind::Write);
    if (hold_->Why() == ProjectHold::Refusal::HeldElsewhere)
        fault_ = "which another program holds";
    else if (hold_->Refused())
        fault_ = "whose lock file " + ProjectLockName(target) + " cannot be used";
    return fault_.empty();
}

OutputWriteCheck::OutputWriteCheck(std::string_view key, std::string_view target, std::string_view projectFile,
                                   Moment moment) {
    const std::string name(TrimRight(target)), project(TrimRight(projectFile));
    if (!Hold(name, moment)) return;
    if (project.empty() || NamedLocation(name) != NamedLocation(DefaultName(key, project)))
        fault_ = OutputReplaceFault(key, name);
}

OutputWriteCheck::OutputWriteCheck(CommandOutput output, std::string_view target) {
    const std::string name(TrimRight(target));
    if (Hold(name, Moment::Write)) fault_ = OwnFileAt(output, name);
}

OutputWriteCheck::~OutputWriteCheck() = default;
OutputWriteCheck::OutputWriteCheck(OutputWriteCheck&&) noexcept = default;
OutputWriteCheck& OutputWriteCheck::operator=(OutputWriteCheck&&) noexcept = default;

std::string RefusedOutputText(std::string_view key, std::string_view target, std::string_view projectFile,
                              const OutputWriteCheck& check, std::string_view outcome) {
    return "The run of " + std::string(TrimRight(projectFile)) + " would write its " +
           std::string(KindOfOutput(key)) + " to " + std::string(TrimRight(target)) + ", " + check.Fault() + "; " +
           std::string(outcome);
}

std::optional<OutputWriteCheck> CheckCommandOutput(CommandOutput output, std::string_view target) {
    OutputWriteCheck check(output, target);
    if (!check.Refused()) return check;
    const std::string text = "The " + std::string(KindOfCommandOutput(output)) + " of " +
                             std::string(TrimRight(projectFiles().projectPath)) + " would be written to " +
                             std::string(TrimRight(target)) + ", " + check.Fault() + "; it is not written";
    ShowMessage("Error", text);
    WriteLogLine(text);
    return std::nullopt;
}

}  // namespace korvane
