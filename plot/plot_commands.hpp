// The Plot menu's commands other than Full pattern: the plot options dialog,
// the peak-width plot and the structure viewer.
#pragma once
#include <string_view>

namespace korvane {

void EditPlotOptions();   // menu Plot options: dialog 111, then a redraw on OK
void PlotHalfwidths();    // menu Plot halfwidths (F2): plot type 2 and a redraw
void PlotStructure();     // menu Plot structure (F3): CIF file and the structure viewer

// Shows dialog 111 "Pattern plot options"; dialogExitCode 1 after OK (with
// curveOptions, the enabled phase flags and the colours written), 0 after Cancel.
void ShowPlotOptionsDialog();

// The CIF writer the structure plot exports with: (record file, CIF file)
// -> 0 when the CIF file was written completely, 1 otherwise. The CIF export
// installs it; without one the export counts as failed.
using CifWriter = int (*)(std::string_view recordFile, std::string_view cifFile);
void InstallCifWriter(CifWriter writer);

}  // namespace korvane
