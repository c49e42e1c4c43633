// The crystallinity command: dialog 123 "Crystallinity calculation" on the
// CRYS record, and the integration over the pattern summary file of the last
// run of the intensity above the background, weighted with s^2 ds and plain.
#pragma once
#include <string_view>

namespace korvane {

// The CRYS record the command writes: the limits and the two
// crystallinities, each with a blank before it.
inline constexpr std::string_view CRYS_LAYOUT = "('CRYS      ',4F10.2)";

constexpr int DIALOG_CRYSTALLINITY = 123;
constexpr int MAX_SUMMARY_LINES = 20000;   // lines of the summary file read at most

// Results of ComputeCrystallinity.
constexpr int CRYSTALLINITY_DONE = 0;
constexpr int CRYSTALLINITY_NO_FILE = 1;       // the summary file cannot be opened
constexpr int CRYSTALLINITY_NO_FIRST_LINE = 2; // its first line cannot be read
constexpr int CRYSTALLINITY_NOT_A_SUMMARY = 3; // the file holds no pattern summary (the box says so)

void EditCrystallinity();         // menu Crystallinity
void ShowCrystallinityDialog();   // sets dialogExitCode: 1 OK, 0 Cancel
// Integrates the summary file between the CRYS limits with lambda1; on
// status 0 the two crystallinities (percent) are in the option records.
void ComputeCrystallinity(int& status);

}  // namespace korvane
