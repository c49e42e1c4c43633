// The directions a phase's PHNA record gives a run: the preferred-orientation
// vectors and the vector of anisotropic size broadening, with their
// defaults. The run and every output that states what the run used (Table)
// take them from here.
#pragma once
#include <span>

namespace korvane {

// Completes the three vectors as read from PHNA (values 2-4, 5-7 and 8-10):
// a first preferred-orientation vector of three zeros is 0 0 1, a second one
// 0 1 0, and a size vector of three zeros is the first vector (after its
// default).
void CompletePhaseVectors(std::span<float, 3> first, std::span<float, 3> size, std::span<float, 3> second);

}  // namespace korvane
