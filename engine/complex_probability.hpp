// The complex probability function w(z) = exp(-z^2) erfc(-iz), whose real
// part is the Voigt function; computed in double precision by region.
#pragma once

namespace korvane::engine {

// K and L are the real and imaginary parts of w(x + iy), anywhere in the
// plane. Each region of the first quadrant has its own method (power series,
// Taylor series, trapezoidal rule, 10- and 5-point Gauss-Hermite rules) and
// two methods are blended linearly across each border, so w is continuous.
void ComplexProbabilityFunction(float x, float y, float& K, float& L);

}  // namespace korvane::engine
