// The Fourier peak search: maxima (and, with a negative scan level, minima)
// of the scaled map in the plot file, each refined by a quadratic fit to the
// logarithms of its 19 neighbourhood values and written as an XYZ record.
#pragma once
#include <array>

namespace korvane {

// The 19 values of a peak's neighbourhood by offset: centre, the six face
// neighbours and the twelve edge points; the eight corners are not used.
using Neighbourhood = std::array<std::array<std::array<float, 3>, 3>, 3>;   // [dx+1][dy+1][dz+1]

// The shift in grid steps of the stationary point of the quadratic fitted to
// the logarithms (values below 1 count as 1); (0, 0, 0) when the fit has no
// unique stationary point or any component exceeds one step.
std::array<float, 3> RefinePeakShift(const Neighbourhood& values);

// Searches the map of the open plot file and writes the peaks to the open
// peak file and the log.
void SearchFourierPeaks();

}  // namespace korvane
