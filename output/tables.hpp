// The tables of the refined structure and their options dialog.
#pragma once

namespace korvane {

void StartTable(int mode);   // 1 menu Tables (Ctrl+T), 2 menu Table+
void EditTableOptions();     // menu Table options: the TABL record

}  // namespace korvane
