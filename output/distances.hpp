// The distance and angle listing of the working copy and its options dialog.
#pragma once

namespace korvane {

void StartDistan();           // menu Distances and angles (Ctrl+D)
void EditDistanceOptions();   // menu Distans options: the DIST record

}  // namespace korvane
