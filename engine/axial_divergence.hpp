// Profile function 7: a pseudo-Voigt convoluted with the axial-divergence
// weight function, by Gauss-Legendre quadrature. The node tables are
// computed once, on first use, by Newton iteration on the Legendre polynomials.
#pragma once
#include <span>

namespace korvane::engine {

constexpr int GAUSS_LEGENDRE_RULES = 14;
constexpr int GAUSS_LEGENDRE_ENTRIES = 1883;   // N/2 entries of each rule, one after another

// Point counts N of the rules, and where each rule's first entry lies.
constexpr int GAUSS_LEGENDRE_POINTS[GAUSS_LEGENDRE_RULES] = {
    6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000};

// The N/2 positive nodes of the N-point rule on [-1, 1] and their weights.
std::span<const float> GaussLegendreNodes(int rule);
std::span<const float> GaussLegendreWeights(int rule);
int GaussLegendreOffset(int rule);
// The rule used for an integration range: the first whose N is at least
// int(range x 400), the last when none is.
int ChooseGaussLegendreRule(float range);

// The step of the ratios' forward difference quotients (the point
// calculation's derivatives with respect to the two ratios).
constexpr float AXIAL_STEP = 0.0001f;

// The rule the profile of a peak at P (degrees) with the ratios r1 and r2
// integrates with: ChooseGaussLegendreRule of its range P - 2phi_min.
int AxialDivergenceRule(float r1, float r2, float P);

// The integration range P - 2phi_min (degrees) of a peak at P with the
// ratios r1 and r2.
double AxialIntegrationRange(float r1, float r2, float P);

// How a range is integrated: with its rule, and over the last quarter of
// the ranges that rule covers passing smoothly into the next rule (share is
// the next rule's part, 0 to 1), so that the profile does not jump where
// the rule changes.
struct AxialQuadrature {
    int rule = 0;
    double share = 0.0;
};
AxialQuadrature AxialQuadratureOf(double range);

// A ruleRange argument that asks for the quadrature of the profile's own
// integration range.
constexpr double RANGE_OF_THE_RATIOS = -1.0;

// Value at twoTheta of the pseudo-Voigt (eta, FWHM H) of a peak at P,
// convoluted with the weight function of the ratios r1 (sample) and r2
// (detector) to the sample-detector distance. dP, dH and deta receive the
// derivatives of the value; dR1 and dR2 are 0 (the point calculation takes
// difference quotients). With both ratios 0 or active 0 the plain
// pseudo-Voigt is returned. The profile is integrated with the quadrature of
// ruleRange, RANGE_OF_THE_RATIOS for that of its own range: a difference
// quotient evaluates its moved ratio with the quadrature of its base value,
// so that it measures the profile and not the passage from one rule to the
// next. The
// weight function's angles and the sums are worked in double precision, the
// range P - 2phi_min and the inflection distance without cancellation, and
// each ray's pseudo-Voigt is taken at (twoTheta - P) + its distance from P:
// the profile tends continuously to its limits as a ratio goes to 0, and a
// ratio's difference quotient keeps its digits.
float AxialDivergenceProfile(float eta, float H, float r1, float r2, float twoTheta, float P,
                             float& dP, float& dH, float& deta, float& dR1, float& dR2,
                             int active, double ruleRange = RANGE_OF_THE_RATIOS);

}  // namespace korvane::engine
