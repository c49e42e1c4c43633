// The Plot structure command: the working copy exported as a CIF file and the
// structure viewer started on it.
#include <string>

#include "app/base/command_outputs.hpp"
#include "app/base/messages.hpp"
#include "app/base/program_start.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "output/cif_export.hpp"
#include "plot/plot_commands.hpp"

namespace korvane {
namespace {

CifWriter cifWriter = kv_cif;   // tests may put another writer in its place

}  // namespace

void InstallCifWriter(CifWriter writer) { cifWriter = writer; }

void PlotStructure() {
    const ProjectFiles& files = projectFiles();
    const std::string cifName = OpenProjectOutputName(CommandOutput::Cif);
    const int status = cifWriter ? cifWriter(TrimRight(files.workingCopyFile), cifName) : 1;
    if (status != 0) {
        WriteLogLine("Error in kv_cif");
        return;
    }
    StartProgramOnFile(preferences().viewerPath, cifName);
}

}  // namespace korvane
