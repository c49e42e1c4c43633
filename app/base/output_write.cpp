#include "app/base/output_write.hpp"

#include <string>

#include "app/base/output_names.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/project_names.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

// The default name of the output of key for projectFile, in its folder.
std::string DefaultName(std::string_view key, const std::string& projectFile) {
    const ProjectNames defaults = {".par", ".out", ".sum", ".fou"};
    const std::string stem = GetProjectStem(projectFile);
    return GetDirectoryPart(projectFile) + DerivedFileName(stem, NameOfKey(defaults, key));
}

}  // namespace

OutputWriteCheck::OutputWriteCheck(std::string_view key, std::string_view target, std::string_view projectFile) {
    const std::string name(TrimRight(target)), project(TrimRight(projectFile));
    hold_ = std::make_unique<ProjectHold>(name, ProjectHold::Kind::Write);
    if (hold_->Why() == ProjectHold::Refusal::HeldElsewhere) {
        fault_ = "which another program holds";
    } else if (hold_->Refused()) {
        fault_ = "whose lock file " + ProjectLockName(name) + " cannot be used";
    } else if (project.empty() || NamedLocation(name) != NamedLocation(DefaultName(key, project))) {
        fault_ = OutputReplaceFault(key, name);
    }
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

}  // namespace korvane
