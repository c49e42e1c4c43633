// Menu states of the open project.
#include "app/menu_state.hpp"

#include "app/base/job_controls.hpp"
#include "app/project_run.hpp"
#include "kit/kit.hpp"

namespace korvane {

// Any nonzero state enables all five project popups together, so they are never split between
// greyed and enabled.
void SetProjectMenuState(int state) {
    kit::Backend& kit = kit::backend();
    for (int popup : {MENU_EDIT_PROJECT, MENU_RUN, MENU_PLOT, MENU_FOURIER, MENU_OUTPUT})
        kit.SetMenuItemEnabled(popup, state != 0);
}

void SetPhaseMenuState() {
    kit::Backend& kit = kit::backend();
    const int n = jobControls().phaseCount;
    // The Phase 1 item is not set here. For example, n = 3 enables items 2 and 3 and greys the
    // More phases popup.
    kit.SetMenuItemEnabled(MENU_PHASE_ITEMS[1], n > 1);
    kit.SetMenuItemEnabled(MENU_PHASE_ITEMS[2], n >= 3);
    // A greyed popup keeps its items as they are.
    kit.SetMenuItemEnabled(MENU_MORE_PHASES, n >= 4);
    if (n >= 4) {
        kit.SetMenuItemEnabled(MENU_PHASE_ITEMS[3], true);
        for (int phase = 5; phase <= 10; ++phase)
            kit.SetMenuItemEnabled(MENU_PHASE_ITEMS[phase - 1], n >= phase);
    }
    kit.SetMenuItemEnabled(MENU_DELETE_PHASE, n >= 2);
    // With n = 2, Delete phase 1 and 2 are enabled and items 3 to 10 are greyed.
    if (n >= 2) {
        kit.SetMenuItemEnabled(MENU_DELETE_PHASE_ITEMS[1], true);
        for (int phase = 3; phase <= 10; ++phase)
            kit.SetMenuItemEnabled(MENU_DELETE_PHASE_ITEMS[phase - 1], n >= phase);
    }
}


}  // namespace korvane
