// Single-precision exp, sin and cos as plain inline arithmetic, without calls
// or branches, so that a loop applying them to arrays of arguments
// vectorises. Each stays within 2 ulp of the exact value over the range
// given (tests/engine/vector_math_test.cpp checks them against the library
// in double precision).
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>

namespace korvane::engine {

namespace vector_math_detail {

// Adding and subtracting 1.5 x 2^23 rounds a float of magnitude below 2^22
// to an integer; the integer is then also the difference of the bit patterns.
constexpr float ROUNDING = 12582912.0f;

inline float RoundToInteger(float x, std::int32_t& n) {
    const float shifted = x + ROUNDING;
    n = std::bit_cast<std::int32_t>(shifted) - std::bit_cast<std::int32_t>(ROUNDING);
    return shifted - ROUNDING;
}

// a - b, with the rounding error of the difference added to error (the
// two-sum of Knuth, exact whatever the magnitudes).
inline float Difference(float a, float b, float& error) {
    const float d = a - b;
    const float back = d - a;
    error += (a - (d - back)) - (b + back);
    return d;
}

// 2^n for n in -126..127.
inline float PowerOfTwo(std::int32_t n) { return std::bit_cast<float>((n + 127) << 23); }

}  // namespace vector_math_detail

// exp(x). Results below the smallest normal float are rounded once to the
// subnormal below them, and reach 0 below about -103.97; above about 88.72
// the result is infinity.
inline float ExpFloat(float x) {
    using namespace vector_math_detail;
    constexpr float LOG2E = 1.44269504f;
    constexpr float LN2_HIGH = 0.693359375f;               // 9 bits: n LN2_HIGH is exact
    constexpr float LN2_LOW = -2.1219444e-4f;              // ln 2 - LN2_HIGH
    x = std::clamp(x, -110.0f, 89.0f);                     // keeps 2^n below within reach
    // x = n ln 2 + r with |r| <= ln 2 / 2, and exp(r) by its series to r^7.
    std::int32_t n = 0;
    const float nf = RoundToInteger(x * LOG2E, n);
    const float r = (x - nf * LN2_HIGH) - nf * LN2_LOW;
    const float q = ((((1.9875691500e-4f * r + 1.3981999507e-3f) * r + 8.3334519073e-3f) * r +
                      4.1665795894e-2f) * r + 1.6666665459e-1f) * r + 5.0000001201e-1f;
    const float p = (q * (r * r) + r) + 1.0f;
    // 2^n in two factors, so that a subnormal result is rounded only by the last product.
    const std::int32_t half = n >> 1;
    return p * PowerOfTwo(half) * PowerOfTwo(n - half);
}

// Arguments of SinCosFloat up to this magnitude (4096 quarter turns).
constexpr float SINCOS_RANGE = 6430.0f;

// sin(x) and cos(x) for |x| <= SINCOS_RANGE; beyond it the results lose
// accuracy (callers take std::sin and std::cos there).
inline void SinCosFloat(float x, float& sine, float& cosine) {
    using namespace vector_math_detail;
    constexpr float TWO_OVER_PI = 0.636619772f;
    // pi/2 in four parts, the first three of 12 significant bits, so that k
    // times each is exact for |k| < 4096.
    constexpr float PI_2_A = 1.57080078125f;
    constexpr float PI_2_B = -4.453584551811218e-06f;
    constexpr float PI_2_C = -8.706138032721356e-10f;
    constexpr float PI_2_D = 6.223371969669989e-14f;
    // x = k pi/2 + r + low with |r| <= pi/4: the exact products are taken
    // off one by one, the rounding error of each difference kept in low.
    std::int32_t k = 0;
    const float kf = RoundToInteger(x * TWO_OVER_PI, k);
    const float a = x - kf * PI_2_A;
    float low = 0.0f;
    const float t = Difference(a, kf * PI_2_B, low);
    const float r = Difference(t, kf * PI_2_C, low);
    low -= kf * PI_2_D;
    // The series of sin and cos in r to r^7 and r^8, low as the first-order
    // correction, and 1 - r^2/2 with its rounding error.
    const float z = r * r;
    const float sinSeries = ((-1.9515295891e-4f * z + 8.3321608736e-3f) * z - 1.6666654611e-1f) * z * r;
    const float s = r + (low * (1.0f - 0.5f * z) + sinSeries);
    const float halfZ = 0.5f * z;
    const float w = 1.0f - halfZ;
    const float cosSeries = ((2.443315711809948e-5f * z - 1.388731625493765e-3f) * z + 4.166664568298827e-2f) * z * z;
    const float c = w + ((((1.0f - w) - halfZ) + cosSeries) - r * low);
    // The quarter turn k mod 4 swaps the two and sets their signs.
    const bool odd = (k & 1) != 0;
    const float sk = odd ? c : s;
    const float ck = odd ? s : c;
    sine = (k & 2) != 0 ? -sk : sk;
    cosine = ((k + 1) & 2) != 0 ? -ck : ck;
}

}  // namespace korvane::engine
