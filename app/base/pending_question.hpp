// The pending-changes question: whether the open project's working copy holds
// what its project file lacks (the editors' records, an outside editor's
// changes, a run's result), and the one box "Pending changes" that asks about
// them, whose text says what Yes, No and Cancel do for the command that asks.
// The shell's commands settle it in app/pending_changes.hpp; the commands of
// the subsystems that update the project with a change of their own (Add
// phase, Delete phase, the option dialogs) through PendingChangesAnswer.
#pragma once
#include <string>

namespace korvane {

constexpr const char* PENDING_CHANGES_TITLE = "Pending changes";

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

// True when a project is open and its working copy can be read and differs
// from the project file.
bool HasPendingChanges();

// The box's first sentence: which project has pending changes in which
// working copy.
std::string PendingChangesLead();
// The box's text for command: the first sentence, then a line for each answer.
std::string PendingChangesText(PendingCommand command);

// Shows the box with text: kit::BOX_YES, BOX_NO or BOX_CANCEL (also without a kit).
int AskPendingChangesBox(const std::string& text);
// The box for command.
int AskAboutPendingChanges(PendingCommand command);

// The question of a command that updates the project with a change of its
// own, asked before the command reads anything. Yes: the changes stay in the
// working copy and go into the project with the command's Update. No: the
// command reads the project file, and the changes are dropped only once it
// writes, so a command cancelled later loses nothing. Cancel (or a closed
// box): the command does nothing. Without pending changes nothing is asked.
class PendingChangesAnswer {
public:
    explicit PendingChangesAnswer(PendingCommand command);
    bool Cancelled() const { return answer_ < 0; }
    // The file the command reads the project from: the working copy, or the
    // project file when the changes are to be dropped.
    std::string Source() const;
    // Called before the command writes into the working copy: when the
    // changes are to be dropped, the working copy becomes a copy of the
    // project file. False (with a log line) when it could not be written.
    bool DropIfAsked() const;
private:
    int answer_;   // a box answer; BOX_YES also when nothing was asked
};

}  // namespace korvane
