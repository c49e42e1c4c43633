// Axial-divergence profile by Gauss-Legendre quadrature; see axial_divergence.hpp.
#include "engine/axial_divergence.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/profiles.hpp"

namespace korvane::engine {
namespace {

// The weight function's angles and sums are worked in double precision: the
// integration range and the rays' distances from the peak are small
// differences of angles, and a ratio's difference quotient moves them by a
// small part of themselves.
constexpr double DEGREES_PER_RADIAN = 57.29578;
constexpr float RULE_POINTS_PER_DEGREE = 400.0f;
constexpr double SMALLEST_COSINE = 1e-15;
// The part of each rule's ranges, at their top, over which its profile
// passes into the next rule's.
constexpr double PASSAGE = 0.25;

struct GaussLegendreTable {
    std::array<float, GAUSS_LEGENDRE_ENTRIES> nodes{};
    std::array<float, GAUSS_LEGENDRE_ENTRIES> weights{};
    std::array<int, GAUSS_LEGENDRE_RULES> offsets{};
};

// The positive roots of P_N by Newton iteration from the usual cosine
// estimates, each with its weight 2 / ((1 - u^2) P_N'(u)^2).
void AppendRule(int n, GaussLegendreTable& table, int offset) {
    constexpr double pi = 3.141592653589793;
    for (int i = 0; i < n / 2; ++i) {
        double u = std::cos(pi * (i + 0.75) / (n + 0.5));
        double derivative = 0.0;
        for (int iteration = 0; iteration < 100; ++iteration) {
            double p0 = 1.0, p1 = u;
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2.0 * k - 1.0) * u * p1 - (k - 1.0) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            derivative = n * (u * p1 - p0) / (u * u - 1.0);
            const double step = p1 / derivative;
            u -= step;
            if (std::abs(step) < 1e-15)
                break;
        }
        table.nodes[offset + i] = static_cast<float>(u);
        table.weights[offset + i] = static_cast<float>(2.0 / ((1.0 - u * u) * derivative * derivative));
    }
}

const GaussLegendreTable& Table() {
    static const GaussLegendreTable table = [] {
        GaussLegendreTable t;
        int offset = 0;
        for (int rule = 0; rule < GAUSS_LEGENDRE_RULES; ++rule) {
            t.offsets[rule] = offset;
            AppendRule(GAUSS_LEGENDRE_POINTS[rule], t, offset);
            offset += GAUSS_LEGENDRE_POINTS[rule] / 2;
        }
        return t;
    }();
    return table;
}

// The angles of the weight function of a peak at P (degrees), in double
// precision: cos(P), the range P - 2phi_min of the rays that reach P and
// the inflection distance |2phi_infl - 2phi_min|.
struct AxialGeometry {
    double c;
    double range;
    double inflectionDistance;
};

// The distance P - a of the angle a whose cosine is c sqrt(1 + t^2)
// (c = cos P) below P, in degrees; negative above 90 degrees. Formed from
// cos a - cos P = c t^2 / (sqrt(1 + t^2) + 1) = 2 sin((P + a) / 2) sin((P - a) / 2),
// so that it keeps its digits however small t is (as the difference of a
// and P it would round to 0 for small ratios and near 90 degrees, and the
// profile with it). Only the cosine's clamps, a = 0 above 1 and a = 180
// below -1, are taken as they stand.
double DistanceBelowPeak(double P, double c, double t) {
    const double root = std::sqrt(1.0 + t * t);
    const double cosine = c * root;
    if (cosine > 1.0)
        return P;
    if (cosine < -1.0)
        return P - 180.0;
    const double a = std::acos(cosine) * DEGREES_PER_RADIAN;
    const double half = 2.0 * std::sin((P + a) / (2.0 * DEGREES_PER_RADIAN));
    if (half == 0.0)
        return P - a;
    const double sine = std::clamp(c * t * t / (root + 1.0) / half, -1.0, 1.0);
    return 2.0 * std::asin(sine) * DEGREES_PER_RADIAN;
}

AxialGeometry Geometry(float r1, float r2, float P) {
    AxialGeometry g;
    const double peak = P;
    g.c = std::cos(peak / DEGREES_PER_RADIAN);
    g.range = DistanceBelowPeak(peak, g.c, static_cast<double>(r1) + r2);
    // With one ratio 0 the part below the inflection, weighted by the smaller
    // ratio, is empty: the inflection lies at 2phi_min, the limit the profile
    // tends to as that ratio goes to 0. (Placed at P it would weight every
    // ray by 0 and leave no peak at all.) Where |cos 2phi_infl| would exceed
    // 1 the inflection lies at P.
    double inflection = g.range;   // P - 2phi_infl
    if (r1 != 0.0f && r2 != 0.0f) {
        const double difference = static_cast<double>(r1) - r2;
        inflection = std::abs(g.c * std::sqrt(1.0 + difference * difference)) <= 1.0
                         ? DistanceBelowPeak(peak, g.c, difference)
                         : 0.0;
    }
    g.inflectionDistance = std::abs(g.range - inflection);
    return g;
}

}  // namespace

std::span<const float> GaussLegendreNodes(int rule) {
    return {Table().nodes.data() + Table().offsets[rule],
            static_cast<std::size_t>(GAUSS_LEGENDRE_POINTS[rule] / 2)};
}

std::span<const float> GaussLegendreWeights(int rule) {
    return {Table().weights.data() + Table().offsets[rule],
            static_cast<std::size_t>(GAUSS_LEGENDRE_POINTS[rule] / 2)};
}

int GaussLegendreOffset(int rule) { return Table().offsets[rule]; }

int ChooseGaussLegendreRule(float range) {
    // Kept in float: a range beyond every int (or not a number, from a peak
    // position gone wild) takes the last rule without an int conversion.
    const float needed = std::trunc(range * RULE_POINTS_PER_DEGREE);
    for (int rule = 0; rule < GAUSS_LEGENDRE_RULES; ++rule)
        if (static_cast<float>(GAUSS_LEGENDRE_POINTS[rule]) >= needed)
            return rule;
    return GAUSS_LEGENDRE_RULES - 1;
}

double AxialIntegrationRange(float r1, float r2, float P) { return Geometry(r1, r2, P).range; }

int AxialDivergenceRule(float r1, float r2, float P) {
    return ChooseGaussLegendreRule(static_cast<float>(AxialIntegrationRange(r1, r2, P)));
}

AxialQuadrature AxialQuadratureOf(double range) {
    AxialQuadrature q;
    q.rule = ChooseGaussLegendreRule(static_cast<float>(range));
    if (q.rule == GAUSS_LEGENDRE_RULES - 1 || !(range > 0.0))
        return q;
    // Rule k takes int(range x 400) up to N(k): the ranges below N(k) + 1.
    const double bottom = q.rule == 0 ? 0.0 : GAUSS_LEGENDRE_POINTS[q.rule - 1] + 1.0;
    const double top = GAUSS_LEGENDRE_POINTS[q.rule] + 1.0;
    const double width = PASSAGE * (top - bottom);
    const double t = std::min((range * RULE_POINTS_PER_DEGREE - (top - width)) / width, 1.0);
    if (t > 0.0)
        q.share = t * t * (3.0 - 2.0 * t);
    return q;
}

namespace {

// The quadrature sums of one rule: the weights, and the weights times the
// pseudo-Voigt and its three derivatives.
struct RuleSums {
    double s0 = 0, s1 = 0, sP = 0, sH = 0, sEta = 0;
};

RuleSums Integrate(int rule, const AxialGeometry& geometry, float eta, float H, float r1, float r2,
                   float twoTheta, float P) {
    const std::span<const float> nodes = GaussLegendreNodes(rule);
    const std::span<const float> weights = GaussLegendreWeights(rule);
    const double c = std::abs(geometry.c), range = geometry.range;
    const double sum = static_cast<double>(r1) + r2;
    const double smaller = std::min(r1, r2);
    const float offset = twoTheta - P;   // the point's distance from the peak
    RuleSums s;
    for (std::size_t j = 0; j < nodes.size(); ++j) {
        // The ray's distance from P, P - delta = (P - 2phi_min)(1 - u_j), and
        // from 2phi_min, (P - 2phi_min) u_j; cd^2 - c^2 = sin(P + delta)
        // sin(P - delta). g grows without bound towards P, where delta and
        // cd agree with P and c in most of their digits: formed from the
        // distances they keep theirs.
        const double distance = range * (1.0 - nodes[j]);
        const double delta = P - distance;
        double cd = std::cos(delta / DEGREES_PER_RADIAN);
        if (std::abs(cd) < SMALLEST_COSINE)
            cd = SMALLEST_COSINE;
        const double excess =
            std::sin((P + delta) / DEGREES_PER_RADIAN) * std::sin(distance / DEGREES_PER_RADIAN);
        const double g = excess > 0.0 ? c / std::sqrt(excess) : 0.0;
        const double W = std::abs(range * nodes[j]) > geometry.inflectionDistance
                             ? (g * sum - 1.0) / cd
                             : 2.0 * smaller * g / cd;
        // The pseudo-Voigt at twoTheta - delta from its centre, formed as
        // (twoTheta - P) + (P - delta): the abscissa twoTheta - delta + P
        // would round the ray's distance to the last place of the angle.
        float vP = 0, vH = 0, vEta = 0;
        const float v = PseudoVoigtAtDistance(offset + static_cast<float>(distance), eta, H, vP, vH, vEta);
        const double weight = W * weights[j];
        s.s0 += weight;
        s.s1 += weight * v;
        s.sP += weight * vP;
        s.sH += weight * vH;
        s.sEta += weight * vEta;
    }
    if (s.s0 == 0.0)
        s.s0 = 1.0;
    return s;
}

}  // namespace

float AxialDivergenceProfile(float eta, float H, float r1, float r2, float twoTheta, float P,
                             float& dP, float& dH, float& deta, float& dR1, float& dR2,
                             int active, double ruleRange) {
    dR1 = dR2 = 0.0f;
    if ((r1 == 0.0f && r2 == 0.0f) || active == 0)
        return PseudoVoigtProfile(twoTheta, P, eta, H, dP, dH, deta);

    const AxialGeometry geometry = Geometry(r1, r2, P);
    const AxialQuadrature q = AxialQuadratureOf(ruleRange < 0.0 ? geometry.range : ruleRange);
    const RuleSums a = Integrate(q.rule, geometry, eta, H, r1, r2, twoTheta, P);
    RuleSums b;
    if (q.share > 0.0)
        b = Integrate(q.rule + 1, geometry, eta, H, r1, r2, twoTheta, P);
    // Each rule's profile is normalised by its own weights before they mix.
    auto mixed = [&](double RuleSums::*sum) {
        const double first = a.*sum / a.s0;
        return static_cast<float>(q.share > 0.0 ? (1.0 - q.share) * first + q.share * (b.*sum / b.s0) : first);
    };
    dP = mixed(&RuleSums::sP);
    dH = mixed(&RuleSums::sH);
    deta = mixed(&RuleSums::sEta);
    return mixed(&RuleSums::s1);
}

}  // namespace korvane::engine
