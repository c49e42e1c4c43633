// The one instance of the job controls.
#include "app/base/job_controls.hpp"

namespace korvane {

JobControls& jobControls() {
    static JobControls controls;
    return controls;
}

}  // namespace korvane
