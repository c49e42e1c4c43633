// CIF export: the project's CIF file and the powder-profile CIF report.
#pragma once

namespace korvane {

void StartCif();          // menu CIF
void WriteCifRawData();   // menu CIF rawdata report

}  // namespace korvane
