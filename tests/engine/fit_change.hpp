// The values of result files (the parameter files a run writes), and how far
// the refined values and Rwp of one moved from those of another: what a run
// from a refined result (Update, then Run) is judged by.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "run_support.hpp"

namespace korvane::engine::testing {

// The fields of the n-th record of key in a result file, as written; the
// label field of XYZ, SDXY, BETA and SDBE (with the set number of XYZ:
// columns 11-20) is skipped.
inline std::vector<std::string> ResultFields(const std::string& text, const std::string& key, int n = 0) {
    for (const std::string& line : SplitLines(text)) {
        if (line.compare(0, key.size(), key) != 0 || n-- > 0) continue;
        const size_t skip = key == "SDXY" || key == "XYZ " || key == "BETA" || key == "SDBE" ? 20 : 10;
        std::istringstream in(line.size() > skip ? line.substr(skip) : "");
        std::vector<std::string> fields;
        for (std::string field; in >> field;) fields.push_back(field);
        return fields;
    }
    return {};
}

// The numbers of the n-th record of key in a result file (as far as its
// fields are numbers).
inline std::vector<double> ResultValues(const std::string& text, const std::string& key, int n = 0) {
    std::vector<double> values;
    for (const std::string& field : ResultFields(text, key, n)) {
        std::istringstream in(field);
        double v = 0;
        if (!(in >> v)) break;
        values.push_back(v);
    }
    return values;
}

// One unit in the last place of a number as written (F or E format).
inline double LastPlace(const std::string& field) {
    const size_t e = field.find_first_of("Ee"), dot = field.find('.');
    const size_t end = e == std::string::npos ? field.size() : e;
    const int decimals = dot == std::string::npos || dot > end ? 0 : static_cast<int>(end - dot - 1);
    const int exponent = e == std::string::npos ? 0 : std::atoi(field.c_str() + e + 1);
    return std::pow(10.0, exponent - decimals);
}

// How the refined values of a second result lie from those of a first. A
// value's move counts less the rounding of the two records (half a unit in
// the last place of each as written): a value whose e.s.d. is a few such
// units may change its last digit with a move far below its e.s.d.
struct FitChange {
    int compared = 0;           // refined values (an e.s.d. above zero in the first)
    double largestEsds = 0;     // the largest move (less the rounding) / e.s.d. of the first
    std::string largest;        // which value that is ("CELL 0 item 0")
    bool sameLayout = true;     // every record of the first has as many values in the second
    double rwpFirst = 0, rwpSecond = 0;   // RVAL's Rwp (0 when missing)
    double RwpShare() const { return rwpFirst > 0 ? std::fabs(rwpSecond - rwpFirst) / rwpFirst : 1.0; }
};

inline FitChange CompareFits(const std::string& first, const std::string& second) {
    const std::pair<const char*, const char*> keys[] = {
        {"SCAL", "SDSC"}, {"CELL", "SDCE"}, {"HWTH", "SDHW"}, {"STSZ", "SDTZ"}, {"ASYM", "SDAS"},
        {"PKSH", "SDPK"}, {"XYZ ", "SDXY"}, {"BETA", "SDBE"}, {"BKGR", "SDBK"}, {"ZETT", "ZETT"}, {"AXID", "AXID"}};
    FitChange change;
    for (const auto& [key, esdKey] : keys)
        for (int n = 0;; ++n) {
            const std::vector<double> a = ResultValues(first, key, n), b = ResultValues(second, key, n);
            const std::vector<std::string> fa = ResultFields(first, key, n), fb = ResultFields(second, key, n);
            const std::vector<double> esd = ResultValues(first, esdKey, n);
            if (a.empty()) break;
            if (a.size() != b.size()) {
                change.sameLayout = false;
                continue;
            }
            // ZETT and AXID carry their e.s.d.s after their three values.
            const size_t offset = std::string(key) == esdKey ? 3 : 0, count = offset ? 3 : a.size();
            for (size_t i = 0; i < count && i + offset < esd.size(); ++i) {
                if (esd[i + offset] <= 0) continue;
                ++change.compared;
                const double rounding = 0.5 * (LastPlace(fa[i]) + LastPlace(fb[i]));
                const double esds = std::max(std::fabs(b[i] - a[i]) - rounding, 0.0) / esd[i + offset];
                if (esds > change.largestEsds || change.largest.empty()) {
                    change.largestEsds = esds;
                    change.largest = std::string(key) + " " + std::to_string(n) + " item " + std::to_string(i);
                }
            }
        }
    const std::vector<double> r1 = ResultValues(first, "RVAL"), r2 = ResultValues(second, "RVAL");
    if (r1.size() >= 5) change.rwpFirst = r1[4];
    if (r2.size() >= 5) change.rwpSecond = r2[4];
    return change;
}

}  // namespace korvane::engine::testing
