// The phase and atom records as Add phase and Delete phase read them.
#include "phases/phase_records.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "app/base/job_controls.hpp"
#include "editors/project_model.hpp"
#include "editors/record_values.hpp"

namespace korvane {
namespace {

constexpr std::array<int, JOBT_ITEMS> JOBT_DEFAULTS = JOBT_ITEMS_WITHOUT_RECORD;

}  // namespace

bool ReadPhaseRecords() {
    projectModel() = ProjectModel{};
    return ReadJobRecord(JOBT_DEFAULTS) && CheckPhaseCount() &&
           ReadPhasePasses(std::max(jobControls().phaseCount, 0)) && ReadAtomRecords(AtomLayout::PhaseCommands);
}

}  // namespace korvane
