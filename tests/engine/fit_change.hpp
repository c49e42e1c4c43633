// The values of result files (the parameter files a run writes), and how far
// the refined values and Rwp of one moved from those of another: what a run
// from a refined result (Update, then Run) is judged by.
#pragma once

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "run_support.hpp"

namespace korvane::engine::testing {

// The numbers of the n-th record of key in a result file; the label field of
// XYZ, SDXY, BETA and SDBE (with the set number of XYZ: columns 11-20) is skipped.
inline std::vector<double> ResultValues(const std::string& text, const std::string& key, int n = 0) {
    for (const std::string& line : SplitLines(text)) {
        if (line.compare(0, key.size(), key) != 0 || n-- > 0) continue;
        const bool labelled = key == "SDXY" || key == "XYZ " || key == "BETA" || key == "SDBE";
        std::istringstream in(line.size() > (labelled ? 20u : 10u) ? line.substr(labelled ? 20 : 10) : "");
        std::vector<double> values;
        for (double v; in >> v;) values.push_back(v);
        return values;
    }
    return {};
}

// How the refined values of a second result lie from those of a first.
struct FitChange {
    int compared = 0;           // refined values (an e.s.d. above zero in the first)
    double largestEsds = 0;     // the largest |second - first| / e.s.d. of the first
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
                const double esds = std::fabs(b[i] - a[i]) / esd[i + offset];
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
