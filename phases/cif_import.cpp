// The CIF import; it arrives with the phase subsystem.
#include "phases/cif_import.hpp"

namespace korvane {

int ImportCIF(int& phase, std::string_view cifPath) { return CIF_IMPORT_OK; }

}  // namespace korvane
