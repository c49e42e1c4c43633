// Tables; they arrive with the output subsystem.
#include "output/tables.hpp"

namespace korvane {

void StartTable(int mode) {}
void EditTableOptions() {}

}  // namespace korvane
