// Project-list names, the editor start and the project update of DISTAN and TABLE.
#include "output/output_files.hpp"

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/pending_question.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "kit/dialogs.hpp"
#include "kit/kit.hpp"

namespace korvane {

bool IsProjectListName(std::string_view name) { return GetProjectKind(name) == 1; }

bool ReadListedProject(int listSlot, std::string& name) {
    if (!ReadSlotLine(listSlot, name)) return false;
    if (name.size() > FILE_NAME_LENGTH) name.resize(FILE_NAME_LENGTH);
    name = std::string(TrimRight(name));
    std::string extension = "rec";
    GetOrAddExtension(name, extension);
    return true;
}

std::string OutputCommandInput() {
    const ProjectFiles& files = projectFiles();
    if (IsProjectListName(files.projectPath)) return std::string(TrimRight(files.projectPath));
    return std::string(TrimRight(files.workingCopyFile));
}

bool WaitForOkOrCancel(int dialog) {
    kit::Backend& kit = kit::backend();
    for (;;) {
        kit::Message m = kit.NextDialogMessage(dialog);
        if (m.type == kit::MSG_CLOSE_REQUEST) return false;
        if (m.type != kit::MSG_PUSH_BUTTON) continue;
        if (m.value == kit::DIALOG_CANCEL) return false;
        if (m.value == kit::DIALOG_OK) return true;
    }
}

bool LoadOptionRecords(const PendingChangesAnswer& pending) {
    if (LoadProjectRecords(pending.Source()) >= 1) return true;
    WriteLogLine(" Error opening parfile ");
    return false;
}

bool ReadFieldReal(std::string_view text, float& value) {
    float v = 0.0f;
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
