// Distances and angles; they arrive with the output subsystem.
#include "output/distances.hpp"

namespace korvane {

void StartDistan() {}
void EditDistanceOptions() {}

}  // namespace korvane
