// The phase and atom records as Add phase and Delete phase read them.
#include "phases/phase_records.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "app/base/job_controls.hpp"
#include "app/base/messages.hpp"
#include "editors/project_model.hpp"
#include "editors/record_values.hpp"

namespace korvane {
namespace {

constexpr std::array<int, JOBT_ITEMS> JOBT_DEFAULTS = {0, 1, 1, -1, 0, 1, 0, 1};

bool readJobControls() {
    JobControls& j = jobControls();
    std::array<int, JOBT_ITEMS> items = JOBT_DEFAULTS;
    std::string data;
    if (NextRecord("JOBT", data) && !ReadIntegerValues(data, items)) {
        ShowMessage("Error", "Error reading JOBT record");
        return false;
    }
    SetJobItems(j, items);
    if (j.phaseCount > MAX_PHASES) {
        ShowMessage("Error", "More than 10 phases in the project file");
        return false;
    }
    return true;
}

// Atoms in file order; false when an XYZ record cannot be read.
bool readAtoms() {
    ProjectModel& model = projectModel();
    model.totalAtomCount = 0;
    std::string data;
    for (int i = 0; i < MAX_ATOMS; ++i) {
        if (!NextRecord("XYZ", data)) return true;
        ModelAtom atom;
        if (!ReadAtomPositionRecord(data, atom)) return false;
        ReadAtomTailRecords(atom);
        model.atoms[i] = atom;
        model.totalAtomCount = i + 1;
    }
    return true;
}

}  // namespace

bool ReadPhaseRecords() {
    if (!readJobControls()) return false;
    ReadPhasePasses(std::max(jobControls().phaseCount, 0));
    return readAtoms();
}

}  // namespace korvane
