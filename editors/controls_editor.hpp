// The controls editor: the JOBT, UTPT, ELAM, RLIM, RELX, DAMP, ICLT, POLY,
// ANOM, EXRG and WRES records of the working copy in dialog 104.
#pragma once
#include <string_view>

namespace korvane {

// The layouts of the records the controls editor writes besides JOBT
// (JOBT_LAYOUT). Every value is
// written with a blank before it; one too wide for its field even without
// decimals cannot be typed (the dialog's ranges), and one read from the
// working copy that is refuses the write with a box.
namespace controls_layouts {
inline constexpr std::string_view UTPT = "('UTPT      ',2I5)";
inline constexpr std::string_view ELAM = "('ELAM      ',3F10.6)";
inline constexpr std::string_view RLIM = "('RLIM      ',8F10.5)";
inline constexpr std::string_view RELX = "('RELX      ',I5,5F5.2,3F10.5)";
inline constexpr std::string_view DAMP = "('DAMP      ',F10.5)";
inline constexpr std::string_view ICLT = "('ICLT      ',I5)";
inline constexpr std::string_view POLY = "('POLY      ',5E14.6)";
inline constexpr std::string_view ANOM = "('ANOM      ',A2,8X,2F10.5)";
inline constexpr std::string_view EXRG = "('EXRG      ',2F10.3)";
inline constexpr std::string_view WRES = "('WRES      ',F10.2)";
}  // namespace controls_layouts

// Dialog 104 on the job controls; dialogExitCode 0 Cancel, 1 OK, 2 a run button.
void ShowControlsDialog();

}  // namespace korvane
