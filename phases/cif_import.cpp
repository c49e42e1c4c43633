// The CIF import. Until the reading of the file arrives with the phase
// subsystem, only a file that cannot be opened is reported.
#include "phases/cif_import.hpp"

#include <fstream>
#include <string>

#include "app/base/messages.hpp"

namespace korvane {

int ImportCIF(int& phase, std::string_view cifPath) {
    std::ifstream cif{std::string(cifPath)};
    if (!cif) {
        WriteLogLine(" Error opening CIF");
        return CIF_IMPORT_NOT_OPENED;
    }
    return CIF_IMPORT_OK;
}

}  // namespace korvane
