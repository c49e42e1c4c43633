// The temporary parameter file of a run: the project's records in engine
// order, first the records that are no refinement parameters, then the first
// SCAL record and every other parameter record. The key list lives here.
#pragma once
#include <array>
#include <string_view>

namespace korvane::engine {

// The keys of the parameter block in their table order; the last one, RVAL,
// is dropped altogether (a refinement appends new ones).
constexpr std::array<std::string_view, 30> PARAMETER_RECORD_KEYS = {
    "SCAL", "SDSC", "HWTH", "SDHW", "CELL", "SDCE", "ASYM", "SDAS", "PKSH", "SDPK",
    "XYZ ", "BISO", "BETA", "SDXY", "SDBI", "SDBE", "ZETT", "BKGR", "SDBK", "AXID",
    "STSZ", "SDTZ", "PHMW", "WAVE", "CRYS", "CIF1", "CIF2", "CNOM", "BGSC", "RVAL"};

// Builds the temporary file on tempSlot from the project file open on
// projectSlot, reading it from its first line three times. Keys are compared
// in upper case and a copied parameter record gets an upper-case key. Without
// any SCAL record: "Missing scale factor for KELMIR" in the log and
// errorFlag := 1; otherwise errorFlag is not touched.
void WriteTemporaryParameterFile(int projectSlot, int tempSlot, int& errorFlag);

}  // namespace korvane::engine
