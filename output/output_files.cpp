// Project-list names, the editor start and the project update of DISTAN and TABLE.
#include "output/output_files.hpp"

#include <cctype>
#include <vector>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/pending_question.hpp"
#include "app/base/record_store.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "kit/dialogs.hpp"
#include "kit/kit.hpp"

namespace korvane {

bool IsProjectListName(std::string_view name) { return GetProjectKind(name) == 1; }

BoundedRead ReadListedProject(int listSlot, std::string& name) {
    // On End or PastBound the result is returned at once and name gets no trimming or extension.
    const BoundedRead read = ReadSlotLineWithin(listSlot, name, FILE_NAME_LENGTH, WHOLE_FILE_LIMIT);
    if (read != BoundedRead::Line) return read;
    name = std::string(TrimRight(name));
    std::string extension = "rec";
    // Gives the name the default extension "rec" only when it has none, so "phase2" becomes
    // "phase2.rec" and "phase2.dat" stays as it is.
    GetOrAddExtension(name, extension);
    return read;
}

namespace {

constexpr size_t NAMED_ENTRIES = 10;   // a box names at most this many entries

// Whether the record store could load name: a regular file that can be read
// and holds something before an end-of-file byte.
bool Opens(const std::string& name) {
    std::string bytes;
    const FileRead read = ReadRegularFileWithin(name, 1, bytes);
    // An empty file, or one whose first byte is the end-of-file byte, counts as not opening, like
    // an unreadable one.
    return read != FileRead::Unreadable && !TextBeforeEndOfFile(bytes).empty();
}

}  // namespace

bool NoListedProjectOpens(int listSlot, std::string_view list, CommandOutput output, std::string_view target) {
    std::vector<std::string> unopened;
    bool opens = false;
    BoundedRead read = BoundedRead::Line;
    for (std::string name; (read = ReadListedProject(listSlot, name)) == BoundedRead::Line;) {
        // Once one project opens, the loop only reads on to End or PastBound, so an overlong list
        // is still caught; unopened then holds only the names read before that project.
        if (opens) continue;   // the rest is read only to its end
        if (Opens(name)) opens = true;
        else unopened.push_back(name);
    }
    // Rewound on every path, so the command's own reading starts again at the list's first line.
    RewindSlot(listSlot);
    const bool tooLong = read == BoundedRead::PastBound;
    // Only the case where some project opens and the list ends within WHOLE_FILE_LIMIT lets the
    // command go on.
    if (opens && !tooLong) return false;
    std::string names;
    // At most NAMED_ENTRIES names are shown; with 13 unopened the text is " a, b, ..., j and 3
    // more".
    for (size_t i = 0; i < unopened.size() && i < NAMED_ENTRIES; ++i) names += (i == 0 ? " " : ", ") + unopened[i];
    if (unopened.size() > NAMED_ENTRIES) names += " and " + std::to_string(unopened.size() - NAMED_ENTRIES) + " more";
    std::string kind(KindOfCommandOutput(output));
    // Overlong list wins over the other two reasons; an empty unopened list with no project
    // opening means the list named no project.
    const std::string why = tooLong ? "The batch file " + std::string(TrimRight(list)) + " holds " +
                                          TooLargeToRead() + ", more than any batch file"
                            : unopened.empty()
                                ? "The batch file " + std::string(TrimRight(list)) + " lists no project"
                                : "No project the batch file " + std::string(TrimRight(list)) +
                                      " lists can be opened:" + names;
    ShowMessage("Error", why + "; the " + kind + " is not written");
    WriteLogLine(why);
    // Capitalises the first letter only for the log line, after the box has already used the
    // lower-case kind.
    kind[0] = char(std::toupper(static_cast<unsigned char>(kind[0])));
    WriteLogLine(kind + " not written: " + std::string(TrimRight(target)) + " is left as it was");
    return true;
}

std::string OutputCommandInput() {
    const ProjectFiles& files = projectFiles();
    // A project list as the open project path is taken before the working copy.
    if (IsProjectListName(files.projectPath)) return std::string(TrimRight(files.projectPath));
    return std::string(TrimRight(files.workingCopyFile));
}

bool WaitForOkOrCancel(int dialog) {
    kit::Backend& kit = kit::backend();
    for (;;) {
        kit::Message m = kit.NextDialogMessage(dialog);
        // Closing the window answers Cancel; every message other than a push button is ignored.
        if (m.type == kit::MSG_CLOSE_REQUEST) return false;
        if (m.type != kit::MSG_PUSH_BUTTON) continue;
        if (m.value == kit::DIALOG_CANCEL) return false;
        if (m.value == kit::DIALOG_OK) return true;
    }
}

bool LoadOptionRecords(const PendingChangesAnswer& pending) {
    // Any count of 1 or more loaded from LoadProjectRecords counts as success.
    if (LoadProjectRecords(pending.Source()) >= 1) return true;
    WriteLogLine(" Error opening parfile ");
    return false;
}

bool ReadFieldReal(std::string_view text, float& value) {
    float v = 0.0f;
    // The field is read as one 40-column real, and value is left unchanged when the read fails.
    if (fixed::read(std::string(text), "(F40.0)", v) != fixed::READ_OK) return false;
    value = v;
    return true;
}

bool ReadFieldInteger(std::string_view text, int& value) {
    int v = 0;
    if (fixed::read(std::string(text), "(I40)", v) != fixed::READ_OK) return false;
    value = v;
    return true;
}

}  // namespace korvane
