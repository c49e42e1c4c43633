// Fuzz target: a CIF file through the import into phase slot 1 of an empty
// project model.
#include <string>

#include "app/base/job_controls.hpp"
#include "editors/project_model.hpp"
#include "fuzz_support.hpp"
#include "phases/cif_import.hpp"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteInput("phase.cif", data, size);
    projectModel() = ProjectModel{};
    jobControls() = JobControls{};
    int slot = 1;
    ImportCIF(slot, path);
    return 0;
}
