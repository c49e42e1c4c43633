// CIF export; it arrives with the output subsystem.
#include "output/cif_export.hpp"

namespace korvane {

void StartCif() {}
void WriteCifRawData() {}

}  // namespace korvane
