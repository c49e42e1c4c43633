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
// second; as completed when read, or as typed) when the record read held
// `read`: each vector keeps the values the record held where those read to
// the very vectors given, so that vectors left as they were read are written
// back as read (three zeros stay three zeros) and a vector changed is written
// as given (three zeros typed stay three zeros as well).
std::array<float, PHNA_VECTOR_VALUES> RecordedPhaseVectors(std::span<const float, PHNA_VECTOR_VALUES> given,
                                                           std::span<const float, PHNA_VECTOR_VALUES> read);

}  // namespace korvane
