// Add peaks and distances: the peak file appended to the working copy as
// atoms, their distance listing written and opened in the user's editor.
#include <string>

#include "app/base/messages.hpp"
#include "app/base/program_start.hpp"
#include "app/base/number_text.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "fourier/fourier_commands.hpp"
#include "output/distances.hpp"

namespace korvane {

void AddFourierPeaks() {
    const ProjectFiles& files = projectFiles();
    const std::string base(TrimRight(files.baseName));
    const std::string workingCopy(TrimRight(files.workingCopyFile));
    const int added = AppendTextFile("%" + base + ".prm", workingCopy);            // 1
    WriteLogLine(FormatInteger(added, 5, 0) + " atoms added to project file");      // 2
    const std::string listing = "%" + base + ".dis";
    if (DISTAN(workingCopy, listing) != 0) {                                        // 3
        WriteLogLine("Error in DISTAN");                                            // 4
        return;
    }
    OpenInTextEditor(listing);
}

}  // namespace korvane
