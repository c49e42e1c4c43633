#include "app/base/pending_question.hpp"

#include <array>
#include <filesystem>
#include <utility>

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

std::string trimmed(std::string_view text) { return std::string(TrimRight(text)); }

// The text the open project's file and working copy held when the program
// last made the one from the other, and the project file's text that the
// working copy comes from since (a run's result made from it).
struct Baseline {
    std::string path;          // the project file it belongs to; "" for none
    std::string project;       // what the working copy comes from
    std::string workingCopy;   // what the working copy held when made
};
Baseline& baseline() {
    static Baseline b;
    return b;
}

// The baseline of the open project, or none (no project, or one the
// program has made no working copy of).
const Baseline* openBaseline() {
    const Baseline& b = baseline();
    const std::string path = trimmed(projectFiles().projectPath);
    return !path.empty() && b.path == path ? &b : nullptr;
}

// A file's text as read now, within the whole-file bound.
struct FileText {
    FileRead read = FileRead::Unreadable;
    std::string bytes;
};
FileText readFile(std::string_view name) {
    FileText text;
    text.read = ReadRegularFileWithin(trimmed(name), WHOLE_FILE_LIMIT, text.bytes);
    return text;
}

// Whether a project file as now read differs from baseline; a file that
// cannot be read holds nothing to lose.
bool differsFrom(const FileText& project, std::string_view baseline) {
    if (project.read == FileRead::Unreadable) return false;
    return project.read == FileRead::TooLarge || project.bytes != baseline;
}

// Whether the project file now read differs from what the working copy
// comes from.
bool changedOutside(const FileText& project) {
    const Baseline* b = openBaseline();
    return b != nullptr && differsFrom(project, b->project);
}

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

// What each command does after the question (Cancel does nothing for all).
// The shell's commands go on with `then` after the Update or the drop; the
// commands that update the project put their own change `with` the working
// copy into it, or, dropping the changes, `change` the project.
struct CommandTexts {
    PendingCommand command;
    const char* then;
    const char* with;
    const char* change;
};
constexpr std::array<CommandTexts, 9> COMMAND_TEXTS = {{
    {PendingCommand::OpenProject, "open a project", nullptr, nullptr},
    {PendingCommand::NewProject, "make a new project", nullptr, nullptr},
    {PendingCommand::RestoreProject, "restore a backup over the working copy", nullptr, nullptr},
    {PendingCommand::Exit, "end the program", nullptr, nullptr},
    {PendingCommand::AddPhase, nullptr, "the added phase", "add the phase to"},
    {PendingCommand::DeletePhase, nullptr, "the deletion", "delete the phase from"},
    {PendingCommand::TableOptions, nullptr, "the table options", "put the table options into"},
    {PendingCommand::DistanceOptions, nullptr, "the distance options", "put the distance options into"},
    {PendingCommand::FourierOptions, nullptr, "the Fourier options", "put the Fourier options into"},
}};
constexpr const char* REPLACING = ", replacing the changes made outside the program";

// Whether command asks about changes made outside the program when none are
// pending: those that copy the working copy over the project file anyway.
bool updatesAnyway(PendingCommand command) {
    for (const CommandTexts& c : COMMAND_TEXTS)
        if (c.command == command) return c.with != nullptr;
    return false;
}

// The answers' lines for command, with pending changes or not, with the
// project file changed outside the program or not.
std::string answerLines(PendingCommand command, bool pending, bool outside) {
    const std::string replacing = outside ? REPLACING : "";
    const std::string project = outside ? "the project as changed outside the program" : "the project as last updated";
    std::string yes, no;
    if (command == PendingCommand::Run) {
        yes = "update the project with them" + replacing + ", then run it.";
        no = "run " + project + (runReplacesWorkingCopy() ? "; its results replace the changes."
                                                          : "; the changes stay in the working copy.");
    }
    for (const CommandTexts& c : COMMAND_TEXTS) {
        if (c.command != command) continue;
        if (c.then != nullptr) {
            yes = "update the project with them" + replacing + ", then " + c.then + ".";
            no = "drop them and " + std::string(c.then) + ".";
        } else {
            yes = std::string(pending ? "put them" : "put the working copy") + " into the project with " + c.with +
                  replacing + ".";
            no = std::string(pending ? "drop them and " : "") + c.change + " " + project + ".";
        }
    }
    return "\nYes: " + yes + "\nNo: " + no + "\nCancel: do nothing.";
}

std::string projectFileName() { return std::filesystem::path(trimmed(projectFiles().projectPath)).filename().string(); }

// The box's text: the sentences that name what is pending and what was
// changed outside, then the answers.
std::string questionText(PendingCommand command, bool pending, bool outside) {
    std::string lead = pending ? PendingChangesLead() : "";
    if (outside) lead += (lead.empty() ? "" : "\n") + ChangedOutsideLead();
    return lead + answerLines(command, pending, outside);
}

}  // namespace

void NoteWorkingCopyMade(std::string_view text) {
    Baseline& b = baseline();
    b.path = trimmed(projectFiles().projectPath);
    b.project = b.workingCopy = std::string(text);
}

ProjectRunWatch::ProjectRunWatch() {
    const ProjectFiles& files = projectFiles();
    path_ = trimmed(files.projectPath);
    if (files.projectKind != 0 || openBaseline() == nullptr) return;
    const FileText project = readFile(files.projectPath), workingCopy = readFile(files.workingCopyFile);
    read_ = project.read == FileRead::Whole && workingCopy.read != FileRead::TooLarge;
    project_ = project.bytes;
    workingCopy_ = workingCopy.bytes;
}

void ProjectRunWatch::Ended() const {
    const ProjectFiles& files = projectFiles();
    if (!read_ || trimmed(files.projectPath) != path_ || openBaseline() == nullptr) return;
    const FileText project = readFile(files.projectPath), workingCopy = readFile(files.workingCopyFile);
    if (project.read != FileRead::Whole || project.bytes != project_) return;   // changed while it ran
    if (workingCopy.read != FileRead::Whole || workingCopy.bytes == workingCopy_) return;   // no result written
    baseline().project = project_;
}

bool HasPendingChanges() {
    const ProjectFiles& files = projectFiles();
    if (TrimmedLength(files.projectPath) == 0 || TrimmedLength(files.workingCopyFile) == 0) return false;
    // Regular files only: a FIFO or device at a name is never waited on. A
    // file too large to compare in memory counts as changed.
    const FileText workingCopy = readFile(files.workingCopyFile);
    if (workingCopy.read == FileRead::Unreadable) return false;   // nothing to carry
    if (workingCopy.read == FileRead::TooLarge) return true;
    if (const Baseline* b = openBaseline()) return workingCopy.bytes != b->workingCopy;
    const FileText project = readFile(files.projectPath);
    return project.read != FileRead::Whole || project.bytes != workingCopy.bytes;
}

std::optional<std::string> ProjectTextNow(std::string_view path) {
    FileText text = readFile(path);
    if (text.read != FileRead::Whole) return std::nullopt;
    return std::move(text.bytes);
}

bool ChangedOutsideSince(std::string_view path, std::string_view baseline) {
    return differsFrom(readFile(path), baseline);
}

bool ProjectChangedOutside() { return changedOutside(readFile(projectFiles().projectPath)); }

std::string PendingChangesLead() {
    return projectFileName() + " has pending changes: edits or a run's results that are only in its working copy " +
           trimmed(projectFiles().workingCopyFile) + ".";
}

std::string ChangedOutsideLead() {
    return projectFileName() +
           " has been changed outside the program since the program last read or wrote it; its working copy " +
           trimmed(projectFiles().workingCopyFile) + " does not hold those changes.";
}

std::string PendingChangesText(PendingCommand command) {
    return questionText(command, HasPendingChanges(), ProjectChangedOutside());
}

int AskPendingChangesBox(const std::string& text) {
    if (!kit::IsInstalled()) return kit::BOX_CANCEL;
    return kit::backend().MessageBox(kit::BoxKind::YesNoCancel, PENDING_CHANGES_TITLE, text);
}

PendingChangesAnswer::PendingChangesAnswer(PendingCommand command) : answer_(kit::BOX_YES) {
    const FileText project = readFile(projectFiles().projectPath);
    const bool pending = HasPendingChanges(), outside = changedOutside(project);
    if (!pending && !(outside && updatesAnyway(command))) return;
    asked_ = true;
    answer_ = AskPendingChangesBox(questionText(command, pending, outside));
    if (outside && answer_ == kit::BOX_YES && project.read == FileRead::Whole) agreed_ = project.bytes;
}

bool PendingChangesAnswer::Dropped() const { return answer_ == kit::BOX_NO; }

std::string PendingChangesAnswer::Source() const {
    const ProjectFiles& files = projectFiles();
    return trimmed(Dropped() ? files.projectPath : files.workingCopyFile);
}

bool PendingChangesAnswer::DropIfAsked() const {
    if (!Dropped()) return true;
    const ProjectFiles& files = projectFiles();
    std::string copied;
    if (MakeWorkingCopy(files.projectPath, files.workingCopyFile, &copied) == 1) {
        NoteWorkingCopyMade(copied);
        return true;
    }
    WriteLogLine("Error dropping the pending changes: " + trimmed(files.workingCopyFile) +
                 " cannot be written; nothing was changed");
    return false;
}

bool PendingChangesAnswer::Agreed(std::string_view text) const { return agreed_ && *agreed_ == text; }

bool MayReplaceProjectFile(UpdateThen then, const PendingChangesAnswer* answered) {
    const FileText project = readFile(projectFiles().projectPath);
    if (!changedOutside(project)) return true;
    if (answered != nullptr && project.read == FileRead::Whole && answered->Agreed(project.bytes)) return true;
    const bool run = then == UpdateThen::Run;
    const std::string text = ChangedOutsideLead() + "\nYes: copy the working copy over it" + REPLACING +
                             (run ? ", then run it." : ".") + "\nNo: leave " + projectFileName() + " as it is" +
                             (run ? " and run nothing." : ".");
    if (AskYesNoDefaultNo(UPDATE_PROJECT_TITLE, text) == 1) return true;
    WriteLogLine("Project not updated: " + trimmed(projectFiles().projectPath) +
                 " has been changed outside the program");
    return false;
}

}  // namespace korvane
