// The one instance of the job controls and the JOBT items as one list.
#include "app/base/job_controls.hpp"

#include "app/base/fixed_format.hpp"

namespace korvane {

// Keeps the program's single job controls, made on first use, and moves the eight JOBT items
// between them and a record-ordered array that JobRecordLine writes.
JobControls& jobControls() {
    static JobControls controls;
    return controls;
}

// This order must match the indices SetJobItems reads, so a round trip keeps each item.
std::array<int, JOBT_ITEMS> JobItems(const JobControls& j) {
    return {j.jobCode, j.profileCode, j.phaseCount, j.backgroundType,
            j.excludedRegionCount, j.scatteringSetCount, j.weightingType, j.refineEvery};
}

void SetJobItems(JobControls& j, const std::array<int, JOBT_ITEMS>& items) {
    j.jobCode = items[0];
    j.profileCode = items[1];
    j.phaseCount = items[2];
    j.backgroundType = items[3];
    j.excludedRegionCount = items[4];
    j.scatteringSetCount = items[5];
    j.weightingType = items[6];
    j.refineEvery = items[7];
}

// Each array item fills one I5 field of the layout.
std::string JobRecordLine(const JobControls& j) {
    return fixed::formatLine(JOBT_LAYOUT, JobItems(j));
}

}  // namespace korvane
