// The directions a phase's PHNA record gives a run: the preferred-orientation
// vectors and the vector of anisotropic size broadening, with their
// defaults. The run, every output that states what the run used (Table) and
// the editors, which show and write them back, take them from here.
#pragma once
#include <array>
#include <span>

namespace korvane {

// The nine vector values of PHNA (values 2-10): first preferred-orientation
// vector, size vector, second preferred-orientation vector.
constexpr int PHNA_VECTOR_VALUES = 9;

// Completes the three vectors as read from PHNA (values 2-4, 5-7 and 8-10):
// a first preferred-orientation vector of three zeros is 0 0 1, a second one
// 0 1 0, and a size vector of three zeros is the first vector (after its
// default).
void CompletePhaseVectors(std::span<float, 3> first, std::span<float, 3> size, std::span<float, 3> second);

// The nine values to write into PHNA for the vectors given (first, size,
// second) when the record read held `read`: a vector given as it was shown
// (as read, completed) is written as the record held it, as long as the run
// then takes every vector as given, so that vectors left alone are written
// back as read (three zeros stay three zeros); a vector changed is written
// as given (three zeros typed stay three zeros as well).
std::array<float, PHNA_VECTOR_VALUES> RecordedPhaseVectors(std::span<const float, PHNA_VECTOR_VALUES> given,
                                                           std::span<const float, PHNA_VECTOR_VALUES> read);

}  // namespace korvane
