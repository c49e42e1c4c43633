// The layouts the input step reads the project's records with. The record
// lookup hands out a record's values separated by commas, and fixed::read
// takes each up to its separator whatever its width: a field's width bounds
// only a value written in columns with no blank before the next.
#pragma once
#include <string_view>

namespace korvane::engine::reads {

inline constexpr std::string_view JOBT = "(8I5)";
inline constexpr std::string_view UTPT = "(2I5)";
inline constexpr std::string_view CWAV = "(F10.0)";
inline constexpr std::string_view ELAM = "(3F10.0)";
inline constexpr std::string_view WAVE = "(F10.0)";
inline constexpr std::string_view RLIM = "(8F10.0)";
inline constexpr std::string_view RELX = "(I5,5F5.0,3F10.0)";
inline constexpr std::string_view DAMP = "(F10.0)";
inline constexpr std::string_view ICLT = "(I5)";
inline constexpr std::string_view POLY = "(5E14.7)";
inline constexpr std::string_view EXRG = "(2F10.0)";
inline constexpr std::string_view ANOM = "(A4,6X,2F10.0)";
inline constexpr std::string_view ZETT = "(6F10.0)";
inline constexpr std::string_view CZET = "(6F10.0)";
inline constexpr std::string_view AXID = "(6F10.0)";
inline constexpr std::string_view CAXI = "(6F10.0)";
inline constexpr std::string_view BGSC = "(F10.0)";
inline constexpr std::string_view CBKG = "(5F10.0)";
inline constexpr std::string_view BKGR = "(5F10.0)";
inline constexpr std::string_view CRYS = "(4F10.0)";
inline constexpr std::string_view PHNA = "(I5,9F5.0)";
inline constexpr std::string_view SCAL = "(2F15.0)";
inline constexpr std::string_view HWTH = "(6F10.0)";
inline constexpr std::string_view STSZ = "(6F10.0)";
inline constexpr std::string_view ASYM = "(3F10.0,I5)";
inline constexpr std::string_view PKSH = "(6F10.0)";
inline constexpr std::string_view CSCA = "(2F10.0)";
inline constexpr std::string_view CCEL = "(6F10.0)";
inline constexpr std::string_view CHWT = "(6F10.0)";
inline constexpr std::string_view CASY = "(3F10.0)";
inline constexpr std::string_view CPKS = "(6F10.0)";
inline constexpr std::string_view CSTS = "(6F10.0)";
inline constexpr std::string_view BETA = "(A4,6X,6F9.0)";
inline constexpr std::string_view CXYZ = "(5F10.0)";
inline constexpr std::string_view CBET = "(6F10.0)";

}  // namespace korvane::engine::reads
