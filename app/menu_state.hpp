// Greying and enabling the menus that need an open project, and the phase
// entries that follow the project's phase count.
#pragma once
#include <array>

namespace korvane {

// Popups of menu 30001 that a project enables.
constexpr int MENU_EDIT_PROJECT = 40014;
constexpr int MENU_RUN = 40040;
constexpr int MENU_PLOT = 40007;
constexpr int MENU_FOURIER = 40048;
constexpr int MENU_OUTPUT = 40053;
constexpr int MENU_MORE_PHASES = 40036;
constexpr int MENU_DELETE_PHASE = 40067;

// Edit project, Phase n and Delete phase, Phase n, for n = 1 to 10.
constexpr std::array<int, 10> MENU_PHASE_ITEMS = {40033, 40034, 40035, 40037, 40061,
                                                  40062, 40063, 40064, 40065, 40066};
constexpr std::array<int, 10> MENU_DELETE_PHASE_ITEMS = {40068, 40069, 40070, 40071, 40072,
                                                         40073, 40074, 40075, 40076, 40077};

// state 0: the project menus Edit project, Run, Plot, Fourier and Output are
// greyed; any other value enables them.
void SetProjectMenuState(int state);

// Enables the phase entries up to phaseCount of the job controls.
void SetPhaseMenuState();

}  // namespace korvane
