#include "app/base/output_write.hpp"

#include <sys/stat.h>

#include <cctype>
#include <string>
#include <utility>

#include "app/base/file_slots.hpp"
#include "app/base/messages.hpp"
#include "app/base/output_names.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/project_names.hpp"
#include "app/base/regular_file.hpp"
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
// Backup, its backup; with a batch file open, a project it lists.
std::string OwnFileAt(CommandOutput output, const std::string& target) {
    const ProjectFiles& files = projectFiles();
    if (TrimmedLength(files.projectPath) == 0) return {};
    const std::string workingCopy =
        TrimmedLength(files.workingCopyFile) > 0 ? InOpenProjectFolder(files.workingCopyFile) : std::string();
    if (WriteReplaces(target, files.projectPath)) return "which is the project file";
    if (WriteReplaces(target, workingCopy)) return "which is the project's working copy";
    if (output != CommandOutput::Backup &&
        WriteReplaces(target, InOpenProjectFolder(OpenProjectOutputName(CommandOutput::Backup))))
        return "which is the project's backup";
    if (files.projectKind != 0)
        for (const std::string& batchFile : {std::string(TrimRight(files.projectPath)), workingCopy})
            if (const std::string entry = BatchEntryAt(batchFile, target); !entry.empty())
                return "which is " + entry + ", a project the batch file lists";
    return {};
}

// "CIF file" -> "CIF file", "table" -> "Table": the kind at the start of a line.
std::string Capitalised(std::string_view kind) {
    std::string text(kind);
    if (!text.empty()) text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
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
    if (!fault_.empty()) return;
    output_ = output;
    target_ = name;
    before_ = StampOf(name);
}

OutputWriteCheck::Stamp OutputWriteCheck::StampOf(const std::string& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) return {};
    return {true,
            static_cast<unsigned long long>(st.st_dev),
            static_cast<unsigned long long>(st.st_ino),
            static_cast<unsigned long long>(st.st_size),
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
            static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec};
}

OutputWriteCheck::~OutputWriteCheck() {
    if (!output_) return;
    const Stamp after = StampOf(target_);
    if (after.exists && after != before_)
        WriteLogLine(Capitalised(KindOfCommandOutput(*output_)) + " written: " + target_);
}

OutputWriteCheck::OutputWriteCheck(OutputWriteCheck&& other) noexcept
    : hold_(std::move(other.hold_)),
      fault_(std::move(other.fault_)),
      output_(std::exchange(other.output_, std::nullopt)),
      target_(std::move(other.target_)),
      before_(other.before_) {}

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

CommandOutputFile::CommandOutputFile(CommandOutput output, std::string_view target)
    : output_(output), target_(TrimRight(target)), check_(CheckCommandOutput(output, target)) {}

CommandOutputFile::~CommandOutputFile() { Drop(); }

bool CommandOutputFile::Open() {
    if (!check_ || slot_ > 0) return false;
    if (OpenFileOnFreeUnit(slot_, target_, "unknown") != 1) {
        slot_ = 0;
        return false;
    }
    // Cut through the open file, so that a version left empty replaces the
    // previous file too.
    if (TruncateSlot(slot_, 0)) return true;
    AbandonSlot(std::exchange(slot_, 0));
    return false;
}

bool CommandOutputFile::Finish() {
    if (slot_ <= 0) return false;
    if (FinishSlotWrites(slot_)) return true;
    AbandonSlot(std::exchange(slot_, 0));   // the log says why
    return false;
}

bool CommandOutputFile::PutInPlace() {
    if (slot_ <= 0) return false;
    return CloseSlot(std::exchange(slot_, 0));   // a file not written whole: the log says why
}

void CommandOutputFile::Drop() {
    if (slot_ <= 0) return;
    AbandonSlot(std::exchange(slot_, 0));
    WriteLogLine(Capitalised(KindOfCommandOutput(output_)) + " not written: " + target_ + " is left as it was");
}

std::string BatchEntryAt(std::string_view batchFile, std::string_view target) {
    const std::string batch(TrimRight(batchFile));
    if (batch.empty() || TrimmedLength(target) == 0) return {};
    std::string bytes;
    // A batch file larger than a whole-file read is judged by what was read.
    if (ReadRegularFileWithin(batch, WHOLE_FILE_LIMIT, bytes) == FileRead::Unreadable) return {};
    const std::string folder = GetDirectoryPart(batch);
    std::string found;
    ForEachTextLine(bytes, [&](std::string_view line) {
        std::string name(TrimRight(line.substr(0, FILE_NAME_LENGTH)));
        if (name.empty()) return true;
        std::vector<std::string> names = {name};
        std::string withExtension = name, extension = "rec";
        GetOrAddExtension(withExtension, extension);
        if (withExtension != name) names.push_back(withExtension);
        for (const std::string& entry : names) {
            std::string path = entry;
            PrefixDirectory(path, folder);
            if (WriteReplaces(target, path)) {
                found = entry;
                return false;
            }
        }
        return true;
    });
    return found;
}

}  // namespace korvane
