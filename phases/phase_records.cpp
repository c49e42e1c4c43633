// The phase and atom records as Add phase and Delete phase read them.
#include "phases/phase_records.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "app/base/job_controls.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_fields.hpp"
#include "editors/project_model.hpp"
#include "editors/record_values.hpp"

namespace korvane {
namespace {

constexpr std::array<int, JOBT_ITEMS> JOBT_DEFAULTS = {0, 1, 1, -1, 0, 1, 0, 1};
constexpr int LABEL_FIELD = 10;   // the label field of XYZ data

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
        AtomRecord record;
        ParseAtomRecord(data, record);
        if (record.type < 0) return false;
        ModelAtom& atom = model.atoms[i];
        atom = ModelAtom{};
        atom.atomLabel = Trimmed(record.label);
        atom.atomType = record.type;
        atom.atomValues[0] = record.x;
        atom.atomValues[1] = record.y;
        atom.atomValues[2] = record.z;
        atom.atomValues[3] = record.occupancy;
        atom.atomValues[4] = record.b;
        std::array<float, 10> numbers{};   // type, five values, four flags
        ReadRealValues(data.size() > LABEL_FIELD ? data.substr(LABEL_FIELD) : "", numbers);
        for (int k = 0; k < 4; ++k) atom.atomFlags[k] = static_cast<int>(std::lround(numbers[6 + k]));
        ReadAtomTailRecords(atom);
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
