// The Plot menu's commands; they arrive with the plotting subsystem.
#include "plot/plot_commands.hpp"

namespace korvane {

void EditPlotOptions() {}
void PlotHalfwidths() {}
void PlotStructure() {}

}  // namespace korvane
