// The content of the unit cell of an imported phase, set against the sites
// a reference (gemmi) gives for the same structure: every image of the atoms
// under the program's operators, positions compared over the nearest lattice
// image in Angstrom.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/elements.hpp"
#include "editors/project_model.hpp"
#include "phases/cif_symmetry.hpp"

namespace korvane::test {

constexpr double MATCH_DISTANCE = 0.01;   // Angstrom
constexpr double DEGREE = 3.14159265358979 / 180.0;

struct Site {
    std::string element, label;
    std::array<double, 3> p{};
};

// Fractional to Cartesian coordinates of a cell (a along x, b in the xy plane).
struct Metric {
    std::array<double, 9> m{};
    explicit Metric(const std::array<double, 6>& c) {
        const double ca = std::cos(c[3] * DEGREE), cb = std::cos(c[4] * DEGREE);
        const double cg = std::cos(c[5] * DEGREE), sg = std::sin(c[5] * DEGREE);
        const double cx = c[2] * cb, cy = c[2] * (ca - cb * cg) / sg;
        m = {c[0], c[1] * cg, cx, 0, c[1] * sg, cy, 0, 0, std::sqrt(c[2] * c[2] - cx * cx - cy * cy)};
    }
    // The length of the shortest lattice image of the fractional difference.
    double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b) const {
        std::array<double, 3> d{};
        for (int i = 0; i < 3; ++i) d[i] = a[i] - b[i] - std::round(a[i] - b[i]);
        double best = 1e9;
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                for (int k = -1; k <= 1; ++k) {
                    const std::array<double, 3> e = {d[0] + i, d[1] + j, d[2] + k};
                    double sum = 0;
                    for (int r = 0; r < 3; ++r) {
                        const double x = m[3 * r] * e[0] + m[3 * r + 1] * e[1] + m[3 * r + 2] * e[2];
                        sum += x * x;
                    }
                    best = std::min(best, std::sqrt(sum));
                }
        return best;
    }
};

inline double Wrap(double x) { return x - std::floor(x); }

// Every image of the atoms of the model's first phase under the program's
// operators for its symbol, images within MATCH_DISTANCE merged.
inline std::vector<Site> ImportedUnitCell(const Metric& metric) {
    const ModelPhase& phase = projectModel().phases[0];
    const std::vector<crystal::Operator> ops = ProgramOperators(phase.spaceGroup);
    std::vector<Site> sites;
    for (int i = 0; i < phase.phaseAtomCount; ++i) {
        const ModelAtom& atom = projectModel().atoms[i];
        std::string element = crystal::GetElementSymbol(atom.atomType);
        element.erase(element.find_last_not_of(' ') + 1);
        std::vector<Site> images;
        for (const crystal::Operator& op : ops) {
            Site s{element, atom.atomLabel, {}};
            for (int r = 0; r < 3; ++r)
                s.p[r] = Wrap(op[4 * r] * atom.atomValues[0] + op[4 * r + 1] * atom.atomValues[1] +
                              op[4 * r + 2] * atom.atomValues[2] + op[4 * r + 3]);
            bool seen = false;
            for (const Site& t : images) seen = seen || metric.Distance(s.p, t.p) < MATCH_DISTANCE;
            if (!seen) images.push_back(s);
        }
        sites.insert(sites.end(), images.begin(), images.end());
    }
    return sites;
}

// The reference's sites moved as the import moved the file's origin: by the
// shift of its log line "... coordinates shifted by x y z", when it wrote one.
inline std::vector<Site> ShiftedAsLogged(std::vector<Site> sites, const std::vector<std::string>& log) {
    for (const std::string& l : log) {
        const size_t at = l.find("coordinates shifted by");
        if (at == std::string::npos) continue;
        std::array<double, 3> shift{};
        std::istringstream(l.substr(at + 22)) >> shift[0] >> shift[1] >> shift[2];
        for (Site& s : sites)
            for (int k = 0; k < 3; ++k) s.p[k] = Wrap(s.p[k] + shift[k]);
    }
    return sites;
}

// Empty when every site of each list has a partner in the other (same
// position within 0.01 A, same element where the reference names one); else why not.
inline std::string CompareContents(const std::vector<Site>& reference, const std::vector<Site>& imported,
                                   const Metric& metric) {
    auto partner = [&](const Site& a, const std::vector<Site>& in) {
        for (const Site& b : in)
            if ((a.element == "X" || b.element == "X" || a.element == b.element) &&
                metric.Distance(a.p, b.p) < MATCH_DISTANCE)
                return true;
        return false;
    };
    if (reference.size() != imported.size())
        return std::to_string(imported.size()) + " sites in the cell instead of " + std::to_string(reference.size());
    for (const Site& s : reference)
        if (!partner(s, imported)) return "no imported site for " + s.element + " " + s.label;
    for (const Site& s : imported)
        if (!partner(s, reference)) return "no reference site for imported " + s.element + " " + s.label;
    return {};
}

}  // namespace korvane::test
