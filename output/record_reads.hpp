// The layouts TABLE and DISTAN read the project's records with. The record
// lookup hands out a record's values separated by commas, and fixed::read
// takes each up to its separator whatever its width.
#pragma once
#include <string_view>

namespace korvane {

namespace table_reads {
inline constexpr std::string_view WRES = "(f10.0)";
inline constexpr std::string_view TABL = "(14i5)";
inline constexpr std::string_view RVAL = "(I4,I6,i5,5f10.0,i5)";
inline constexpr std::string_view JOBT = "(7i5)";
inline constexpr std::string_view RLIM = "(8f10.0)";
inline constexpr std::string_view RELX = "(i5,5f5.0,3f10.0)";
inline constexpr std::string_view ICLT = "(i5)";
inline constexpr std::string_view WAVE = "(2f10.0)";
inline constexpr std::string_view ELAM = "(3f10.0)";
inline constexpr std::string_view DAMP = "(f10.0)";
inline constexpr std::string_view CIF2 = "(6f10.0)";
inline constexpr std::string_view POLY = "(2f14.0)";
inline constexpr std::string_view EXRG = "(2f10.0)";
inline constexpr std::string_view CNOM = "(a4,6x,2f10.0)";
inline constexpr std::string_view PHNA = "(i5,9f5.0)";
inline constexpr std::string_view CELL = "(6f10.0)";   // and SDCE
inline constexpr std::string_view SCAL = "(2f15.0)";   // and SDSC
// HWTH, SDHW, STSZ, SDTZ, PKSH, SDPK and AXID.
inline constexpr std::string_view PROFILE = "(6f10.0)";
inline constexpr std::string_view ASYM = "(3f10.0)";   // and SDAS
inline constexpr std::string_view BETA = "(10x,6f9.0)";   // and SDXY, SDBE
inline constexpr std::string_view ZETT = "(6f10.0)";
inline constexpr std::string_view BGSC = "(2f10.0)";
inline constexpr std::string_view BKGR = "(5f10.0)";   // and SDBK
inline constexpr std::string_view CRYS = "(4f10.0)";
}  // namespace table_reads

namespace distan_reads {
inline constexpr std::string_view DIST = "(4f10.0,i5)";
inline constexpr std::string_view JOBT = "(3i5)";
inline constexpr std::string_view PHNA = "(i5)";
inline constexpr std::string_view SDXY = "(10x,3f10.0)";
inline constexpr std::string_view SDCE = "(6F10.0)";
}  // namespace distan_reads

}  // namespace korvane
