// Axial-divergence profile by Gauss-Legendre quadrature; see axial_divergence.hpp.
#include "engine/axial_divergence.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/profiles.hpp"

namespace korvane::engine {
namespace {

constexpr float DEGREES_PER_RADIAN = 57.29578f;
constexpr float RULE_POINTS_PER_DEGREE = 400.0f;
constexpr float SMALLEST_COSINE = 1e-15f;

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

float Degrees(float cosine) { return std::acos(cosine) * DEGREES_PER_RADIAN; }

// The angles of the weight function of a peak at P (degrees): cos(P), the
// inflection angle 2phi_infl and the lowest angle 2phi_min that reaches P.
struct AxialGeometry {
    float c;
    float inflection;
    float minimum;
};

AxialGeometry Geometry(float r1, float r2, float P) {
    AxialGeometry g;
    g.c = std::cos(P / DEGREES_PER_RADIAN);
    g.inflection = P;
    if (r1 != 0.0f && r2 != 0.0f) {
        const float p = std::sqrt((r1 - r2) * (r1 - r2) + 1.0f) * g.c;
        g.inflection = std::abs(p) <= 1.0f ? Degrees(p) : Degrees(g.c);
    }
    const float q = std::sqrt((r1 + r2) * (r1 + r2) + 1.0f) * g.c;
    g.minimum = std::abs(q) <= 1.0f ? Degrees(q) : (q > 1.0f ? 0.0f : 180.0f);
    // With one ratio 0 the part below the inflection, weighted by the smaller
    // ratio, is empty: the inflection lies at 2phi_min, the limit the profile
    // tends to as that ratio goes to 0. (Placed at P it would weight every
    // ray by 0 and leave no peak at all.)
    if (r1 == 0.0f || r2 == 0.0f) g.inflection = g.minimum;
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

int AxialDivergenceRule(float r1, float r2, float P) {
    return ChooseGaussLegendreRule(P - Geometry(r1, r2, P).minimum);
}

float AxialDivergenceProfile(float eta, float H, float r1, float r2, float twoTheta, float P,
                             float& dP, float& dH, float& deta, float& dR1, float& dR2,
                             int active, int rule) {
    dR1 = dR2 = 0.0f;
    if ((r1 == 0.0f && r2 == 0.0f) || active == 0)
        return PseudoVoigtProfile(twoTheta, P, eta, H, dP, dH, deta);

    const AxialGeometry geometry = Geometry(r1, r2, P);
    const float c = geometry.c, minimum = geometry.minimum;
    if (rule < 0 || rule >= GAUSS_LEGENDRE_RULES)
        rule = ChooseGaussLegendreRule(P - minimum);
    const std::span<const float> nodes = GaussLegendreNodes(rule);
    const std::span<const float> weights = GaussLegendreWeights(rule);
    const float inflectionDistance = std::abs(geometry.inflection - minimum);
    const float smaller = std::min(r1, r2);
    float s0 = 0, s1 = 0, sP = 0, sH = 0, sEta = 0;
    for (std::size_t j = 0; j < nodes.size(); ++j) {
        // The ray's distance from P, (P - 2phi_min)(1 - u_j), and
        // cd^2 - c^2 = sin(P + delta) sin(P - delta) are formed from it
        // rather than from delta: g grows without bound towards P, where
        // delta and cd agree with P and c in most of their digits, and
        // their rounding would make the profile jitter with the ratios.
        const float distance = (P - minimum) * (1.0f - nodes[j]);
        const float delta = P - distance;
        float cd = std::cos(delta / DEGREES_PER_RADIAN);
        if (std::abs(cd) < SMALLEST_COSINE)
            cd = SMALLEST_COSINE;
        const float excess =
            std::sin((P + delta) / DEGREES_PER_RADIAN) * std::sin(distance / DEGREES_PER_RADIAN);
        const float g = excess > 0.0f ? std::abs(c) / std::sqrt(excess) : 0.0f;
        const float W = std::abs(delta - minimum) > inflectionDistance
                            ? (g * (r1 + r2) - 1.0f) / cd
                            : 2.0f * smaller * g / cd;
        float vP = 0, vH = 0, vEta = 0;
        const float v = PseudoVoigtProfile(twoTheta - delta + P, P, eta, H, vP, vH, vEta);
        const float weight = W * weights[j];
        s0 += weight;
        s1 += weight * v;
        sP += weight * vP;
        sH += weight * vH;
        sEta += weight * vEta;
    }
    if (s0 == 0.0f)
        s0 = 1.0f;
    dP = sP / s0;
    dH = sH / s0;
    deta = sEta / s0;
    return s1 / s0;
}

}  // namespace korvane::engine
