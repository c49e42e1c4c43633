// The files editor: the TITL, PWDT, PWBG, PWWG, PWUT, PWPR, PWSM, PWFO, FRMT,
// BGSC, CBGS, ENVI and JOBT records of the working copy in dialog 101.
#pragma once
#include <string_view>

#include "app/base/parameter_layouts.hpp"

namespace korvane {

// The layouts of the records the files editor writes with values, each with
// a blank before it (see RecordLines): BGSC the run's own, with the e.s.d.
// the last run wrote beside the value.
namespace files_layouts {
inline constexpr std::string_view BGSC = parameter_layouts::BGSC;
inline constexpr std::string_view CBGS = "('CBGS      ',F10.5)";
inline constexpr std::string_view ENVI = "('ENVI      ',F10.3)";
}  // namespace files_layouts

// Dialog 101 on the project's file names and values; dialogExitCode 0
// Cancel, 1 OK, 2 a run button.
void ShowFilesDialog();

}  // namespace korvane
