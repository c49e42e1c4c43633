// The globals editor: the ZETT, CZET, AXID, CAXI, WAVE, CWAV, BKGR and CBKG
// records (and JOBT) of the working copy in dialog 112.
#pragma once
#include <string_view>

#include "app/base/parameter_layouts.hpp"

namespace korvane {

// The layouts of the records the globals editor writes, each value with a
// blank before it (see RecordLines); BKGR keeps the digits of its values.
// ZETT, AXID, WAVE and BKGR are the run's own: the values with the e.s.d.s
// the last run wrote beside them.
namespace globals_layouts {
inline constexpr std::string_view ZETT = parameter_layouts::ZETT;
inline constexpr std::string_view AXID = parameter_layouts::AXID;
inline constexpr std::string_view WAVE = parameter_layouts::WAVE;
inline constexpr std::string_view BKGR = parameter_layouts::BKGR;
inline constexpr std::string_view CZET = "('CZET      ',3F10.3)";
inline constexpr std::string_view CAXI = "('CAXI      ',3F10.3)";
inline constexpr std::string_view CWAV = "('CWAV      ',F10.3)";
inline constexpr std::string_view CBKG = "('CBKG      ',5F10.3)";
}  // namespace globals_layouts

// Dialog 112 on the job controls; dialogExitCode 0 Cancel, 1 OK, 2 a run
// button. Its Update button writes the ELAM record at once.
void ShowGlobalsDialog();

}  // namespace korvane
