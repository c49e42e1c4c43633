// Menu states. The greyed sets arrive with the project life cycle.
#include "app/menu_state.hpp"

namespace korvane {

void SetProjectMenuState(int state) {}

}  // namespace korvane
