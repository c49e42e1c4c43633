// The one instance of the phases in memory.
#include "editors/project_model.hpp"

namespace korvane {

ProjectModel& projectModel() {
    static ProjectModel model;
    return model;
}

}  // namespace korvane
