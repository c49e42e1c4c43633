// The judge of the refinement regression sets; see judge.hpp.
#include "judge.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace korvane::regression {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double SET_ESDS = 3.5;          // a value within this many e.s.d.s of its truth is right
constexpr double NO_TRAP_ESDS = 3.0;      // the other values of axial-no-trap
constexpr double RWP_OVER_REXP = 1.05;    // Rwp at most this times Rexp
constexpr double SUM_SHARE = 0.05;        // the ratio sum within this share of the truth's
constexpr double TRAP_CHI2 = 1.05;        // axial-no-trap: a fit this good is no trap
constexpr double CYCLE_COUNT_CHI2 = 1.10; // ... and one that ends at its cycle count needs this
constexpr double ZERO_RATIO = 0.01;       // a true ratio of 0 is met by a ratio at most this
constexpr double SPLIT_ALLOWANCE = 0.001; // axial-split: Rwp at most this share above the reference's
constexpr double EXAMPLE_RWP = 19.5;      // the example runs end below this Rwp (per cent)

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The numbers of a record line from column skip + 1 on, split at blanks as
// the record lookup joins them, up to the first field that is no number.
std::vector<double> Numbers(const std::string& line, size_t skip) {
    std::vector<double> values;
    std::istringstream in(line.size() > skip ? line.substr(skip) : "");
    for (std::string field; in >> field;) {
        char* end = nullptr;
        const double v = std::strtod(field.c_str(), &end);
        if (end != field.c_str() + field.size()) break;
        values.push_back(v);
    }
    return values;
}

// The lines of phase n (from its n-th PHTI record to the next), or every
// line for phase 0.
std::vector<std::string> PhaseLines(const std::vector<std::string>& lines, int phase) {
    if (phase == 0) return lines;
    std::vector<std::string> block;
    int at = 0;
    for (const std::string& line : lines) {
        if (line.rfind("PHTI", 0) == 0) ++at;
        if (at == phase) block.push_back(line);
        if (at > phase) break;
    }
    return block;
}

// The numbers of the first record of key (four letters) among lines; those
// of every such record one after another with all set (BKGR, SDBK). Atom
// records (XYZ, SDXY) give those of the atom called label, after its label
// and set number (columns 11-20).
std::vector<double> Record(const std::vector<std::string>& lines, std::string_view key, bool all = false,
                           std::string_view label = {}) {
    std::vector<double> values;
    for (const std::string& line : lines) {
        if (line.compare(0, key.size(), key) != 0) continue;
        if (!label.empty()) {
            std::istringstream name(line.size() > 10 ? line.substr(10, 4) : "");
            std::string word;
            name >> word;
            if (word != label) continue;
            return Numbers(line, 20);
        }
        const std::vector<double> v = Numbers(line, 10);
        values.insert(values.end(), v.begin(), v.end());
        if (!all) break;
    }
    return values;
}

// A value and its e.s.d. from the value record and the e.s.d. record.
std::optional<Value> Pair(const std::vector<double>& values, size_t i, const std::vector<double>& esds, size_t j) {
    if (i >= values.size()) return std::nullopt;
    return Value{values[i], j < esds.size() ? esds[j] : 0.0};
}

struct Item {
    const char* name;
    const char* key;
    const char* esdKey;
    size_t index, esdIndex;
};

constexpr Item PHASE_ITEMS[] = {
    {"scale", "SCAL", "SDSC", 0, 0}, {"a", "CELL", "SDCE", 0, 0},     {"b", "CELL", "SDCE", 1, 1},
    {"c", "CELL", "SDCE", 2, 2},     {"alpha", "CELL", "SDCE", 3, 3}, {"beta", "CELL", "SDCE", 4, 4},
    {"gamma", "CELL", "SDCE", 5, 5}, {"U", "HWTH", "SDHW", 0, 0},     {"V", "HWTH", "SDHW", 1, 1},
    {"W", "HWTH", "SDHW", 2, 2},     {"eta0", "PKSH", "SDPK", 0, 0},  {"eta1", "PKSH", "SDPK", 1, 1},
    // ASYM holds the first orientation parameter, the asymmetry, the second.
    {"asym", "ASYM", "SDAS", 1, 1},
};
// ZETT and AXID hold three values, then their e.s.d.s.
constexpr Item GLOBAL_ITEMS[] = {
    {"zero", "ZETT", "ZETT", 0, 3}, {"ax1", "AXID", "AXID", 0, 3}, {"ax2", "AXID", "AXID", 1, 4},
    {"tasym", "AXID", "AXID", 2, 5},
};
constexpr const char* ATOM_ITEMS[] = {"x", "y", "z", "", "B"};   // XYZ: x y z, occupancy, B

std::optional<Value> ItemValue(const std::vector<std::string>& lines, const Item& item) {
    return Pair(Record(lines, item.key), item.index, Record(lines, item.esdKey), item.esdIndex);
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

std::string Fixed(double v, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// "name value +- esd, true t: d e.s.d." of a check.
std::string Describe(const Check& c, const Value& v, const Deviation& d) {
    std::string s = c.name + " " + Number(v.value);
    if (v.esd > 0) s += " +- " + Number(v.esd);
    s += ", true " + Number(c.truth);
    if (std::isfinite(d.esds)) s += ": " + Fixed(d.esds, 1) + " e.s.d.";
    if (c.tolerance.kind != Tolerance::Kind::None) s += d.inTolerance ? ", in tolerance" : ", beyond tolerance";
    return s;
}

bool IsRatio(const std::string& name) { return name == "ax1" || name == "ax2"; }

// Every check (but the ratios, with skipRatios) against limit e.s.d.s: how
// many miss, and the one that lies farthest (the farthest miss when one
// does).
struct ChecksSeen {
    int misses = 0;
    std::string worst;
};
ChecksSeen SeeChecks(const Truth& truth, const std::string& result, double limit, bool skipRatios) {
    ChecksSeen seen;
    double worstMiss = -1, worstAll = -1;
    for (const Check& c : truth.checks) {
        if (skipRatios && IsRatio(c.name)) continue;
        const std::optional<Value> v = ResultValue(result, c.name);
        if (!v) {
            ++seen.misses;
            if (worstMiss < std::numeric_limits<double>::infinity()) seen.worst = c.name + " not in the result file";
            worstMiss = std::numeric_limits<double>::infinity();
            continue;
        }
        const Deviation d = DeviationOf(c, *v);
        // A value in its tolerance, or without an e.s.d. (judged by its
        // tolerance alone), ranks below every distance in e.s.d.s.
        const double rank = d.inTolerance || !std::isfinite(d.esds) ? 0 : d.esds;
        if (!d.Within(limit)) {
            ++seen.misses;
            if (rank > worstMiss) {
                worstMiss = rank;
                seen.worst = Describe(c, *v, d);
            }
        } else if (worstMiss < 0 && rank > worstAll) {
            worstAll = rank;
            seen.worst = "largest " + Describe(c, *v, d);
        }
    }
    return seen;
}

// The axial ratios of a result, "" when none is negative, else which.
std::string NegativeRatio(const std::string& result) {
    for (const char* name : {"ax1", "ax2"})
        if (const std::optional<Value> v = ResultValue(result, name); v && v->value < 0)
            return std::string(name) + " " + Number(v->value) + " negative";
    return "";
}

std::string RwpText(const Outcome& run, double rexp) {
    return "Rwp " + Fixed(run.rwp, 4) + " = " + Fixed(rexp > 0 ? run.rwp / rexp : 0, 3) + " Rexp";
}

Verdict Failed(const Outcome& run) { return {Class::Failed, run.failure.empty() ? "the run failed" : run.failure}; }

// Joins the texts that are not empty with "; ".
std::string Join(std::initializer_list<std::string> parts) {
    std::string s;
    for (const std::string& p : parts)
        if (!p.empty()) s += (s.empty() ? "" : "; ") + p;
    return s;
}

}  // namespace

std::vector<double> RecordNumbers(std::string_view text, std::string_view key) { return Record(Lines(text), key); }

const char* EndName(End end) {
    switch (end) {
    case End::Converged: return "converged";
    case End::CycleCount: return "maxcycles";
    case End::Failed: return "failed";
    }
    return "";
}

const char* ClassName(Class c) {
    switch (c) {
    case Class::Right: return "right";
    case Class::Wrong: return "wrong";
    case Class::Failed: return "failed";
    }
    return "";
}

std::optional<Value> ResultValue(std::string_view result, std::string_view name) {
    const std::vector<std::string> lines = Lines(result);
    int phase = 0;
    std::string rest(name);
    if (rest.size() > 2 && rest[0] == 'p' && std::isdigit(static_cast<unsigned char>(rest[1]))) {
        const size_t dot = rest.find('.');
        if (dot == std::string::npos) return std::nullopt;
        phase = std::atoi(rest.c_str() + 1);
        rest = rest.substr(dot + 1);
        if (phase < 1) return std::nullopt;
    }
    if (phase == 0) {
        for (const Item& item : GLOBAL_ITEMS)
            if (rest == item.name) return ItemValue(lines, item);
        if (rest.rfind("bkg", 0) == 0 && rest.size() > 3) {
            const int k = std::atoi(rest.c_str() + 3);
            if (k < 1) return std::nullopt;
            return Pair(Record(lines, "BKGR", true), k - 1, Record(lines, "SDBK", true), k - 1);
        }
        return std::nullopt;
    }
    const std::vector<std::string> block = PhaseLines(lines, phase);
    if (block.empty()) return std::nullopt;
    for (const Item& item : PHASE_ITEMS)
        if (rest == item.name) return ItemValue(block, item);
    if (rest.rfind("FWHM@", 0) == 0) {
        const std::vector<double> w = Record(block, "HWTH");
        if (w.size() < 3) return std::nullopt;
        const double t = std::tan(std::atof(rest.c_str() + 5) / 2 * PI / 180);
        const double square = w[0] * t * t + w[1] * t + w[2];
        return Value{square >= 0 ? std::sqrt(square) : std::numeric_limits<double>::quiet_NaN(), 0};
    }
    const size_t dot = rest.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    const std::string label = rest.substr(0, dot), what = rest.substr(dot + 1);
    for (size_t i = 0; i < std::size(ATOM_ITEMS); ++i)
        if (what == ATOM_ITEMS[i] && *ATOM_ITEMS[i])
            return Pair(Record(block, "XYZ ", false, label), i, Record(block, "SDXY", false, label), i);
    return std::nullopt;
}

Deviation DeviationOf(const Check& check, const Value& v) {
    Deviation d;
    const double distance = std::fabs(v.value - check.truth);
    if (std::isnan(distance)) {
        d.esds = std::numeric_limits<double>::infinity();
        return d;
    }
    d.esds = v.esd > 0 ? distance / v.esd : distance == 0 ? 0 : std::numeric_limits<double>::infinity();
    d.inTolerance = check.tolerance.Holds(v.value, check.truth);
    return d;
}

Verdict JudgeProfiles(const Truth& truth, const Outcome& run, double relaxation) {
    if (run.end == End::Failed) return Failed(run);
    const ChecksSeen seen = SeeChecks(truth, run.result, SET_ESDS, false);
    const std::string negative = NegativeRatio(run.result);
    const double rexp = truth.ExpectedRwp(run.refined);
    const bool valuesOnly = relaxation >= 1.0;
    const bool fitOk = valuesOnly || (run.end == End::Converged && run.rwp <= RWP_OVER_REXP * rexp);
    const bool right = seen.misses == 0 && negative.empty() && fitOk;
    std::string notes = valuesOnly ? "values only" : run.end == End::Converged ? "" : "did not converge";
    return {right ? Class::Right : Class::Wrong,
            Join({RwpText(run, rexp), notes, negative,
                  seen.misses > 1 ? std::to_string(seen.misses) + " values off" : "", seen.worst})};
}

Verdict JudgeNearZero(const Truth& truth, const Outcome& run) {
    if (run.end == End::Failed) return Failed(run);
    const std::string negative = NegativeRatio(run.result);
    // The sum of the refined ratios and its e.s.d. (the two taken as
    // independent); a ratio the truth does not check is fixed at its truth.
    double sum = 0, trueSum = 0, variance = 0;
    bool sumKnown = true;
    for (const char* name : {"ax1", "ax2"}) {
        const std::optional<Value> v = ResultValue(run.result, name);
        if (!v) {
            sumKnown = false;
            continue;
        }
        sum += v->value;
        variance += v->esd * v->esd;
        if (const Check* c = truth.Find(name)) trueSum += c->truth;
    }
    const double distance = std::fabs(sum - trueSum), esd = std::sqrt(variance);
    const bool sumOk = sumKnown && (distance <= SET_ESDS * esd || distance <= SUM_SHARE * trueSum);
    const ChecksSeen seen = SeeChecks(truth, run.result, SET_ESDS, true);
    const double rexp = truth.ExpectedRwp(run.refined);
    const bool right = negative.empty() && sumOk && seen.misses == 0 && run.rwp <= RWP_OVER_REXP * rexp;
    const std::string sumText = "ratio sum " + Number(sum) + " +- " + Number(esd) + ", true " + Number(trueSum) +
                                (esd > 0 ? ": " + Fixed(distance / esd, 1) + " e.s.d." : "") +
                                (sumOk ? "" : " (beyond 3.5 e.s.d. and 5 %)");
    return {right ? Class::Right : Class::Wrong,
            Join({RwpText(run, rexp), negative, sumText,
                  seen.misses > 1 ? std::to_string(seen.misses) + " values off" : "", seen.worst})};
}

Verdict JudgeExample(const Outcome& run) {
    if (run.end == End::Failed) return Failed(run);
    return {run.rwp < EXAMPLE_RWP ? Class::Right : Class::Wrong,
            "Rwp " + Fixed(run.rwp, 4) + (run.rwp < EXAMPLE_RWP ? " below " : " not below ") + "19.5"};
}

Verdict JudgeNoTrap(const Truth& truth, const Outcome& run) {
    if (run.end == End::Failed) return Failed(run);
    const double rexp = truth.ExpectedRwp(run.refined);
    const double chi2 = rexp > 0 ? (run.rwp / rexp) * (run.rwp / rexp) : std::numeric_limits<double>::infinity();
    const std::optional<Value> a1 = ResultValue(run.result, "ax1"), a2 = ResultValue(run.result, "ax2");
    const Check* t1 = truth.Find("ax1");
    const Check* t2 = truth.Find("ax2");
    auto meets = [](const Value& v, double t) {
        return std::fabs(v.value - t) <= SET_ESDS * v.esd || (t == 0 && std::fabs(v.value) <= ZERO_RATIO);
    };
    bool ratiosOk = false;
    if (a1 && a2 && t1 && t2)
        ratiosOk = (meets(*a1, t1->truth) && meets(*a2, t2->truth)) || (meets(*a1, t2->truth) && meets(*a2, t1->truth));
    const ChecksSeen seen = SeeChecks(truth, run.result, NO_TRAP_ESDS, true);
    const bool fitsAsTruth = chi2 <= TRAP_CHI2;
    bool right = (ratiosOk && seen.misses == 0) || fitsAsTruth;
    const bool cycleCount = run.end == End::CycleCount;
    if (cycleCount && chi2 > CYCLE_COUNT_CHI2) right = false;
    std::string ratios = "ratios ";
    ratios += a1 && a2 ? Number(a1->value) + " +- " + Number(a1->esd) + " / " + Number(a2->value) + " +- " +
                             Number(a2->esd)
                       : "missing";
    ratios += t1 && t2 ? ", true " + Number(t1->truth) + " / " + Number(t2->truth) : "";
    ratios += ratiosOk ? "" : " (not met in either order)";
    return {right ? Class::Right : Class::Wrong,
            Join({RwpText(run, rexp), "chi2 " + Fixed(chi2, 3), cycleCount ? "did not converge" : "", ratios,
                  seen.misses > 1 ? std::to_string(seen.misses) + " values off" : "", seen.worst})};
}

Verdict JudgeSplit(const Outcome& run, const Outcome& reference) {
    if (run.end == End::Failed) return Failed(run);
    if (reference.end == End::Failed)
        return {Class::Failed, "the reference failed" + (reference.failure.empty() ? "" : ": " + reference.failure)};
    const double excess = reference.rwp > 0 ? (run.rwp - reference.rwp) / reference.rwp : 0;
    // Both Rwp as written (four decimals); the slack only absorbs the binary
    // form of the product.
    const bool right = run.rwp <= reference.rwp * (1 + SPLIT_ALLOWANCE) + 1e-9;
    char text[96];
    std::snprintf(text, sizeof text, "Rwp %.4f, reference %.4f (%+.3f %%)", run.rwp, reference.rwp, 100 * excess);
    return {right ? Class::Right : Class::Wrong, text};
}

Verdict JudgeReference(const Truth& truth, const Outcome& reference) {
    if (reference.end == End::Failed) return Failed(reference);
    const double rexp = truth.ExpectedRwp(reference.refined);
    return {reference.rwp <= RWP_OVER_REXP * rexp ? Class::Right : Class::Wrong, RwpText(reference, rexp)};
}

}  // namespace korvane::regression
