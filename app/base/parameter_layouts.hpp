// The layouts of the parameter records that a run rewrites after each cycle
// and the editors write too: one set for both, so that an editor writes a
// value back to every digit a run wrote it with.
#pragma once
#include <string_view>

namespace korvane::parameter_layouts {

inline constexpr std::string_view SCAL = "('SCAL      ',E12.5,F10.3)";
inline constexpr std::string_view CELL = "('CELL      ',3F10.6,3F10.5)";
inline constexpr std::string_view PHMW = "('PHMW      ',I5,3F10.3)";
inline constexpr std::string_view ASYM = "('ASYM      ',3F10.6,I5)";        // the last: the orientation kind
inline constexpr std::string_view ASYM_VALUES = "('ASYM      ',3F10.6)";  // without it
inline constexpr std::string_view STSZ = "('STSZ      ',2F10.6)";
inline constexpr std::string_view HWTH3 = "('HWTH      ',3F10.6)";
inline constexpr std::string_view HWTH6 = "('HWTH      ',6F10.6)";
inline constexpr std::string_view PKSH3 = "('PKSH      ',3F10.6)";
inline constexpr std::string_view PKSH6 = "('PKSH      ',6F10.6)";
inline constexpr std::string_view XYZ = "('XYZ       ',A4,3X,I3,5F9.5,4I3)";
inline constexpr std::string_view BETA = "('BETA      ',A4,6X,6F9.5)";
inline constexpr std::string_view ZETT = "('ZETT      ',6F10.6)";   // three values, then their e.s.d.s
inline constexpr std::string_view AXID = "('AXID      ',6F10.6)";   // three values, then their e.s.d.s
inline constexpr std::string_view WAVE = "('WAVE      ',2F10.6)";   // the value and its e.s.d.
inline constexpr std::string_view BGSC = "('BGSC      ',2F10.6)";   // the value and its e.s.d.
inline constexpr std::string_view BKGR = "('BKGR      ',5F10.1)";

}  // namespace korvane::parameter_layouts
