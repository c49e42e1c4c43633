// The pending-changes question: whether the open project's working copy holds
// what its project file lacks (the editors' records, an outside editor's
// changes, a run's result) and whether the project file holds what its
// working copy lacks (changes made to it outside the program), and the one
// box "Pending changes" that asks about them, whose text says what Yes, No
// and Cancel do for the command that asks, the changes made outside named.
// Both are judged against the text the two files held when the program last
// made the working copy from the project file or copied it into it.
// The shell's commands settle it in app/pending_changes.hpp; the commands of
// the subsystems that update the project with a change of their own (Add
// phase, Delete phase, the option dialogs) through PendingChangesAnswer.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

constexpr const char* PENDING_CHANGES_TITLE = "Pending changes";
// The box of an Update that would replace changes made outside the program.
constexpr const char* UPDATE_PROJECT_TITLE = "Update project";

enum class PendingCommand {
    Run,              // a refinement's result replaces the working copy, a calculation's does not
    OpenProject,      // also a recent entry
    NewProject,
    RestoreProject,
    Exit,             // also the main window's close box
    AddPhase,
    DeletePhase,
    TableOptions,
    DistanceOptions,
    FourierOptions,
};

// The open project's project file and working copy now hold text (the same
// text), the one made from the other: by the open, by Update, by a drop of
// the pending changes. Both files are judged against it from now on.
void NoteWorkingCopyMade(std::string_view text);

// A run of the open project, watched from before it starts: when its result
// replaced the working copy while the project file stayed as the run read
// it, the working copy now comes from that text of the project file, which
// is noted (the working copy's own pending changes, the result among them,
// are still judged against what it was made from).
class ProjectRunWatch {
public:
    ProjectRunWatch();
    void Ended() const;
private:
    std::string path_, project_, workingCopy_;
    bool read_ = false;
};

// True when a project is open and its working copy can be read and differs
// from the text it held when last made from the project file or copied into
// it (before any such copy in this program run: from the project file).
bool HasPendingChanges();

// True when the open project's file differs from the text the program last
// made the working copy from or copied it into: it was changed outside the
// program (a file that cannot be read holds nothing to lose).
bool ProjectChangedOutside();

// A project file's text as the program reads it now, the baseline against
// which changes made outside the program are later judged (the open
// project's, and each project a batch runs, from its run); none when it
// cannot be read whole.
std::optional<std::string> ProjectTextNow(std::string_view path);

// True when the project file at path now differs from baseline, the text the
// program last read or wrote of it: it was changed outside the program. A
// file that cannot be read holds nothing to lose; one too large to compare
// counts as changed.
bool ChangedOutsideSince(std::string_view path, std::string_view baseline);

// The box's first sentence: which project has pending changes in which
// working copy.
std::string PendingChangesLead();
// The sentence that names the changes made outside the program.
std::string ChangedOutsideLead();
// The box's text for command: the sentences, then a line for each answer.
std::string PendingChangesText(PendingCommand command);

// Shows the box with text: kit::BOX_YES, BOX_NO or BOX_CANCEL (also without a kit).
int AskPendingChangesBox(const std::string& text);

// The question of a command, asked before the command reads anything: by
// the shell's commands (Run, Open project, New project, Restore, Exit) when
// changes are pending, by the commands that update the project with a
// change of their own also when the project file was changed outside the
// program. Yes: the working copy, with its changes, goes into the project
// (replacing the changes made outside, as the box says). No: the command
// reads the project file, and the changes are dropped only once it writes,
// so a command cancelled later loses nothing. Cancel (or a closed box): the
// command does nothing. When nothing is asked the answer is Yes.
class PendingChangesAnswer {
public:
    explicit PendingChangesAnswer(PendingCommand command);
    bool Asked() const { return asked_; }
    bool Cancelled() const { return answer_ < 0; }
    bool Dropped() const;   // No
    // The file the command reads the project from: the working copy, or the
    // project file when the changes are to be dropped.
    std::string Source() const;
    // Called before the command writes into the working copy: when the
    // changes are to be dropped, the working copy becomes a copy of the
    // project file. False (with a log line) when it could not be written.
    bool DropIfAsked() const;
    // True when text is the project file's text that the box named as
    // changed outside the program, answered Yes: an Update may replace it.
    bool Agreed(std::string_view text) const;
private:
    int answer_;   // a box answer; BOX_YES also when nothing was asked
    bool asked_ = false;
    std::optional<std::string> agreed_;   // the project file's text when the box named it
};

// What follows an Update, for its question.
enum class UpdateThen { Nothing, Run };

// Whether an Update may copy the working copy over the project file now:
// true when the file was not changed outside the program, or holds the text
// that answered (when given) agreed to; otherwise the box "Update project"
// asks, and No (the default) stops the Update with the log line
// "Project not updated: <project> has been changed outside the program".
bool MayReplaceProjectFile(UpdateThen then, const PendingChangesAnswer* answered);

}  // namespace korvane
