#include "app/base/pending_question.hpp"

#include <array>
#include <filesystem>

#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_store.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "kit/kit.hpp"

namespace korvane {
namespace {

constexpr int REFINING_JOB_CODES = 2;   // JOBT item 1 of 0 or 1 refines; 2 to 5 calculate

// What Yes and No do for each command (Cancel does nothing for all).
struct Answers {
    PendingCommand command;
    const char* yes;
    const char* no;
};
constexpr const char* RUN_YES = "update the project with them, then run it.";
constexpr const char* REFINEMENT_NO = "run the project as last updated; its results replace the changes.";
constexpr const char* CALCULATION_NO = "run the project as last updated; the changes stay in the working copy.";
constexpr std::array<Answers, 9> ANSWERS = {{
    {PendingCommand::OpenProject, "update the project with them, then open a project.",
     "drop them and open a project."},
    {PendingCommand::NewProject, "update the project with them, then make a new project.",
     "drop them and make a new project."},
    {PendingCommand::RestoreProject, "update the project with them, then restore a backup over the working copy.",
     "drop them and restore a backup over the working copy."},
    {PendingCommand::Exit, "update the project with them, then end the program.", "drop them and end the program."},
    {PendingCommand::AddPhase, "put them into the project with the added phase.",
     "drop them and add the phase to the project as last updated."},
    {PendingCommand::DeletePhase, "put them into the project with the deletion.",
     "drop them and delete the phase from the project as last updated."},
    {PendingCommand::TableOptions, "put them into the project with the table options.",
     "drop them and put the table options into the project as last updated."},
    {PendingCommand::DistanceOptions, "put them into the project with the distance options.",
     "drop them and put the distance options into the project as last updated."},
    {PendingCommand::FourierOptions, "put them into the project with the Fourier options.",
     "drop them and put the Fourier options into the project as last updated."},
}};

std::string trimmed(std::string_view text) { return std::string(TrimRight(text)); }

// Whether a run of the project file as it stands replaces the working copy
// with its result: a batch file (its last project is reopened), or a project
// whose job code (JOBT item 1, 0 without the record) is a refinement's. A
// file that cannot be read or a JOBT that cannot be read counts as a
// refinement, the answer that warns.
bool runReplacesWorkingCopy() {
    const ProjectFiles& files = projectFiles();
    std::string bytes, data;
    if (files.projectKind != 0 || ReadProjectText(files.projectPath, bytes) != FileRead::Whole) return true;
    if (!FindRecordInText(bytes, "JOBT", data)) return true;   // job 0
    JoinValuesWithCommas(data, 0, data.size());                 // as the run reads it
    int jobCode = 0;
    if (fixed::read(data, "(I5)", jobCode) == fixed::READ_ERROR) return true;
    return jobCode >= 0 && jobCode < REFINING_JOB_CODES;
}

}  // namespace

bool HasPendingChanges() {
    const ProjectFiles& files = projectFiles();
    if (TrimmedLength(files.projectPath) == 0 || TrimmedLength(files.workingCopyFile) == 0) return false;
    // Regular files only: a FIFO or device at a name is never waited on. A
    // file too large to compare in memory counts as changed.
    std::string workingCopy, project;
    const FileRead read = ReadRegularFileWithin(trimmed(files.workingCopyFile), WHOLE_FILE_LIMIT, workingCopy);
    if (read == FileRead::Unreadable) return false;   // nothing to carry
    return read == FileRead::TooLarge ||
           ReadRegularFileWithin(trimmed(files.projectPath), WHOLE_FILE_LIMIT, project) != FileRead::Whole ||
           project != workingCopy;
}

std::string PendingChangesLead() {
    const ProjectFiles& files = projectFiles();
    const std::string project = std::filesystem::path(trimmed(files.projectPath)).filename().string();
    return project + " has pending changes: edits or a run's results that are only in its working copy " +
           trimmed(files.workingCopyFile) + ".";
}

std::string PendingChangesText(PendingCommand command) {
    std::string yes = RUN_YES, no;
    if (command == PendingCommand::Run) no = runReplacesWorkingCopy() ? REFINEMENT_NO : CALCULATION_NO;
    for (const Answers& a : ANSWERS)
        if (a.command == command) yes = a.yes, no = a.no;
    return PendingChangesLead() + "\nYes: " + yes + "\nNo: " + no + "\nCancel: do nothing.";
}

int AskPendingChangesBox(const std::string& text) {
    if (!kit::IsInstalled()) return kit::BOX_CANCEL;
    return kit::backend().MessageBox(kit::BoxKind::YesNoCancel, PENDING_CHANGES_TITLE, text);
}

int AskAboutPendingChanges(PendingCommand command) { return AskPendingChangesBox(PendingChangesText(command)); }

PendingChangesAnswer::PendingChangesAnswer(PendingCommand command)
    : answer_(HasPendingChanges() ? AskAboutPendingChanges(command) : kit::BOX_YES) {}

std::string PendingChangesAnswer::Source() const {
    const ProjectFiles& files = projectFiles();
    return trimmed(answer_ == kit::BOX_NO ? files.projectPath : files.workingCopyFile);
}

bool PendingChangesAnswer::DropIfAsked() const {
    if (answer_ != kit::BOX_NO) return true;
    const ProjectFiles& files = projectFiles();
    if (MakeWorkingCopy(files.projectPath, files.workingCopyFile) == 1) return true;
    WriteLogLine("Error dropping the pending changes: " + trimmed(files.workingCopyFile) +
                 " cannot be written; nothing was changed");
    return false;
}

}  // namespace korvane
