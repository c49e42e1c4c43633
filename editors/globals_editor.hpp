// The globals editor: the ZETT, CZET, AXID, CAXI, WAVE, CWAV, BKGR and CBKG
// records (and JOBT) of the working copy in dialog 112.
#pragma once
#include <string_view>

namespace korvane {

// The layouts of the records the globals editor writes, each value with a
// blank before it (see RecordLines); BKGR keeps the digits of its values.
namespace globals_layouts {
inline constexpr std::string_view ZETT = "('ZETT      ',3F10.5)";
inline constexpr std::string_view AXID = "('AXID      ',3F10.5)";
inline constexpr std::string_view WAVE = "('WAVE      ',2F10.6)";
inline constexpr std::string_view BKGR = "('BKGR      ',5F10.1)";
inline constexpr std::string_view CZET = "('CZET      ',3F10.3)";
inline constexpr std::string_view CAXI = "('CAXI      ',3F10.3)";
inline constexpr std::string_view CWAV = "('CWAV      ',F10.3)";
inline constexpr std::string_view CBKG = "('CBKG      ',5F10.3)";
}  // namespace globals_layouts

// Dialog 112 on the job controls; dialogExitCode 0 Cancel, 1 OK, 2 a run
// button. Its Update button writes the ELAM record at once.
void ShowGlobalsDialog();

}  // namespace korvane
