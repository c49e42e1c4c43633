// The table of synthetic axial-divergence refinements; see axial_table.hpp.
#include "axial_table.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "engine/engine_state.hpp"
#include "engine/input/run_driver.hpp"
#include "fit_change.hpp"
#include "synthetic_pattern.hpp"

namespace korvane::engine::testing::axial {
namespace {

constexpr const char* PATTERN = "axial.gdf";
constexpr const char* PROJECT = "axial";

// The phase records common to truth and start (space group, atoms, shape).
struct Structure {
    std::string symbol, atoms, eta;
    int atomCount = 1;   // the XYZ records of atoms
};

// What a start refines beyond the table's own: with shape, the peak shape
// and every atom's B (from a B of 1.0); with widths, U and V as well, from
// U = V = 0 and twice the true W, where the truth has U 0.004 and V -0.003.
// The profile study's starts refine no ratio but the peak shape, with the
// profile function and shape records given, from startWidth times W.
struct Extra {
    bool shape = false, widths = false;
    int profile = 7;
    bool ratios = true;
    double startWidth = 1.25;
    std::string shapeRecord;   // PKSH data instead of the structure's
};

// The XYZ records of atoms with every B (the fifth number after the
// scattering set) replaced by b.
std::string WithB(const std::string& atoms, const std::string& b) {
    std::string result;
    std::istringstream in(atoms);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line.substr(std::min<size_t>(line.size(), 14)));
        std::vector<std::string> f;
        for (std::string x; fields >> x;) f.push_back(x);
        if (f.size() > 5) f[5] = b;
        std::string data = line.substr(10, 4);
        for (const std::string& x : f) data += " " + x;
        result += Rec(line.substr(0, 4), data);
    }
    return result;
}

std::string Code(int parameter) { return std::to_string(10 * parameter + 1); }

// A set-up from its structure: the truth's cell, scale and width, the
// start's a little off, with the codewords of the cell given.
SetUp MakeSetUp(const std::string& name, int jobCode, const std::string& wavelengths, float from, float step,
                float to, float background, const Structure& s, const std::string& cell,
                const std::string& startCell, const std::string& cellCodes, double scale, double width,
                float peakBase = 10, Extra extra = {}) {
    const std::string head = Rec("PHNA", std::to_string(s.atomCount)) + Rec("SPGR", s.symbol);
    SetUp u;
    u.name = name;
    u.jobCode = jobCode;
    u.wavelengths = wavelengths;
    u.from = from;
    u.step = step;
    u.to = to;
    u.background = background;
    u.peakBase = peakBase;
    u.profile = extra.profile;
    // The split profile's right side as its left.
    const bool split = extra.profile == 6;
    const std::string shape = extra.shapeRecord.empty() ? s.eta : extra.shapeRecord;
    auto widths = [&](const std::string& uv, double w) {
        return Rec("HWTH", uv + RecordNumber(w) + (split ? " 0 0 " + RecordNumber(w) : ""));
    };
    u.truthPhase = head + s.atoms + Rec("PKSH", shape) + Rec("CELL", cell) + Rec("SCAL", RecordNumber(scale)) +
                   widths(extra.widths ? "0.004 -0.003 " : "0 0 ", width);
    // Parameters 1 zero point, 2 and 3 background, 4 scale, then the cell's,
    // the width (both sides' with the split profile) and the two ratios;
    // then the shape, the atoms' B, U and V.
    int code = 5;
    std::string cellCodewords;
    for (char c : cellCodes) cellCodewords += c == 'c' ? Code(code++) + " " : std::string("0 ");
    const int w = code++, wRight = split ? code++ : 0;
    if (extra.ratios) {
        u.ratioCodes = {code, code + 1};
        code += 2;
    }
    const bool refinedShape = extra.shape || !extra.shapeRecord.empty();
    const int shapeCode = refinedShape ? code++ : 0, shapeRight = refinedShape && split ? code++ : 0;
    const int firstB = code;
    if (extra.shape) code += s.atomCount;
    const int uv = code;
    std::string chwt = (extra.widths ? Code(uv) + " " + Code(uv + 1) + " " : "0 0 ") + Code(w);
    if (split) chwt += " 0 0 " + Code(wRight);
    u.startPhase = head + (extra.shape ? WithB(s.atoms, "1.0") : s.atoms) + Rec("PKSH", shape) +
                   Rec("CELL", startCell) + Rec("SCAL", RecordNumber(0.9 * scale)) +
                   widths("0 0 ", (extra.widths ? 2.0 : extra.startWidth) * width) + Rec("CSCA", "41") +
                   Rec("CCEL", cellCodewords) + Rec("CHWT", chwt);
    if (refinedShape) u.startPhase += Rec("CPKS", Code(shapeCode) + (split ? " 0 0 " + Code(shapeRight) : ""));
    if (extra.shape)
        for (int a = 0; a < s.atomCount; ++a) u.startPhase += Rec("CXYZ", "0 0 0 0 " + Code(firstB + a));
    return u;
}

// The records of a run of set-up u with ratios r: a calculation of the
// truth, or a refinement of the pattern file from the start (ratios refined
// on parameters of their own, or fixed).
std::string Records(const SetUp& u, const Ratios& r, bool calculation, bool ratiosRefined, float relaxation,
                    float limit) {
    const std::string x = RecordNumber(relaxation) + " ";
    const std::string range = RecordNumber(u.from) + " " + RecordNumber(u.step) + " " + RecordNumber(u.to);
    std::string s = Rec("JOBT", std::to_string(u.jobCode + (calculation ? 2 : 0)) + " " + std::to_string(u.profile) +
                                    " 1 -1 0 0 1 1") +
                    Rec("ELAM", u.wavelengths) + Rec("RLIM", RecordNumber(u.peakBase) + " 0 0 0 0 0 0 0") +
                    Rec("RELX", std::to_string(MAX_CYCLES) + " " + RecordNumber(limit) + " " + x + x + x + x + range);
    const std::string axid = u.profile == 7 ? Rec("AXID", RecordNumber(r.r1) + " " + RecordNumber(r.r2) + " 0") : "";
    if (calculation)
        return s + Rec("ZETT", "0.03") + Rec("BKGR", RecordNumber(u.background)) + axid + u.truthPhase;
    s += Rec("PWDT", PATTERN) + Rec("ZETT", "0.01") + Rec("CZET", "11") + Rec("BKGR", RecordNumber(0.9 * u.background)) +
         Rec("CBKG", "21 31") + axid;
    if (ratiosRefined && u.ratioCodes[0] > 0)
        s += Rec("CAXI", Code(u.ratioCodes[0]) + " " + Code(u.ratioCodes[1]) + " 0");
    return s + u.startPhase;
}

Pattern Calculate(TableScene& scene, const SetUp& u, const Ratios& truth) {
    scene.Write("truth.rec", Records(u, truth, true, false, 1.0f, CONVERGENCE_LIMIT));
    if (RunEngine(0, scene.path("truth.rec")) != 0) return {};
    return PatternOfTheCalculation();
}

// The numbers of the first record of key in a result file.
std::vector<double> RecordValues(const std::string& text, const std::string& key) {
    for (const std::string& line : SplitLines(text)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        std::istringstream in(line.size() > 10 ? line.substr(10) : "");
        std::vector<double> values;
        for (double v; in >> v;) values.push_back(v);
        return values;
    }
    return {};
}

// Refines the pattern file from the start with ratios r (refined, or fixed
// as the reference has them); its records and listing are copied to keep
// (with the extensions .rec and .out) when given.
Refinement Refine(TableScene& scene, const SetUp& u, const Ratios& r, bool ratiosRefined, float relaxation,
                  float limit, const std::string& keep = "") {
    const std::string par = std::string("%") + PROJECT + ".par", listing = std::string("%") + PROJECT + ".out";
    std::filesystem::remove(scene.path(par));
    scene.Write(std::string(PROJECT) + ".rec", Records(u, r, false, ratiosRefined, relaxation, limit));
    Refinement result;
    const bool ran = RunEngine(0, scene.path(std::string(PROJECT) + ".rec")) == 0;
    for (const std::string& line : SplitLines(scene.Read(listing))) result.cycles += line.rfind(" CYCLE NUMBER", 0) == 0;
    if (!keep.empty()) {
        KeepSceneFile(scene, std::string(PROJECT) + ".rec", keep + ".rec");
        KeepSceneFile(scene, listing, keep + ".out");
        KeepSceneFile(scene, par, keep + ".par");
    }
    if (!ran || !scene.Exists(par)) return result;
    const std::string text = scene.Read(par);
    const std::vector<double> rval = RecordValues(text, "RVAL"), axid = RecordValues(text, "AXID");
    if (rval.size() < 5 || (u.profile == 7 && axid.size() < 2)) return result;
    result.rwp = rval[4];
    if (axid.size() >= 2) result.ratios = {axid[0], axid[1]};
    const bool converged = std::abs(refinementStatistics().maxShiftOverEsd) < limit;
    result.end = result.cycles < MAX_CYCLES || converged ? End::Done : End::CycleCount;
    return result;
}

// The result of the last refinement refined once more as a project of its
// own (as Update and Run do); its files are kept as keep_again.* when given.
void RefineAgain(TableScene& scene, Refinement& run, const std::string& keep) {
    const std::string first = scene.Read(std::string("%") + PROJECT + ".par");
    std::filesystem::remove(scene.path("%again.par"));
    scene.Write("again.rec", first);
    const bool ran = RunEngine(0, scene.path("again.rec")) == 0;
    if (!keep.empty()) {
        KeepSceneFile(scene, "%again.out", keep + "_again.out");
        KeepSceneFile(scene, "%again.par", keep + "_again.par");
    }
    if (!ran || !scene.Exists("%again.par")) return;
    int cycles = 0;
    bool converged = true;
    for (const std::string& line : SplitLines(scene.Read("%again.out"))) {
        cycles += line.rfind(" CYCLE NUMBER", 0) == 0;
        converged = converged && line.rfind(" Not converged", 0) != 0;
    }
    const FitChange change = CompareFits(first, scene.Read("%again.par"));
    run.againCycles = cycles;
    run.againConverged = converged;
    run.againRwp = change.rwpSecond;
    run.againEsds = change.sameLayout ? change.largestEsds : 1e9;
}

// The name (without its extension) that the files of a run are kept under
// in the folder of keepFiles; those of the pattern's reference refinement
// when reference is set.
std::string KeptName(const TableSpec& spec, const TableRun& run, bool reference = false) {
    if (spec.keepFiles.empty()) return "";
    char name[128];
    if (reference)
        std::snprintf(name, sizeof name, "/s%d_t%d_reference_seed%u", run.setUp, run.truth, run.seed);
    else
        std::snprintf(name, sizeof name, "/s%d_t%d_%s_%.1f_seed%u", run.setUp, run.truth, StartName(run.start),
                      run.relaxation, run.seed);
    return spec.keepFiles + name;
}

}  // namespace

const char* StartName(Start s) {
    switch (s) {
    case Start::Above: return "above";
    case Start::Below: return "below";
    case Start::Swapped: return "swapped";
    }
    return "";
}

const char* EndName(End e) {
    switch (e) {
    case End::Done: return "done";
    case End::CycleCount: return "cycles";
    case End::Failed: return "failed";
    }
    return "";
}

namespace {

// Spinel MgAl2O4 (F d -3 m, origin at -4 3 m): Mg 8a, Al 16d, O 32e.
const Structure SPINEL{"F d -3 m",
                       Rec("XYZ", "Mg     12 0 0 0 1.0 0.5 24 0 0 0") +
                           Rec("XYZ", "Al     13 0.625 0.625 0.625 1.0 0.5 12 0 0 0") +
                           Rec("XYZ", "O       8 0.387 0.387 0.387 1.0 0.7 6 0 0 0"),
                       "0.1", 3};

SetUp SpinelMo(Extra extra = {}) {
    return MakeSetUp("spinel Mo", 0, "0.7093", 8, 0.015f, 26, 60, SPINEL, "8.0836 8.0836 8.0836 90 90 90",
                     "8.0810 8.0810 8.0810 90 90 90", "c", 0.00008, 0.005, 20, extra);
}

SetUp SpinelNeutrons(Extra extra = {}) {
    return MakeSetUp("spinel n", 1, "1.70", 15, 0.04f, 120, 200, SPINEL, "8.0836 8.0836 8.0836 90 90 90",
                     "8.0810 8.0810 8.0810 90 90 90", "c", 0.01, 0.05, 20, extra);
}

}  // namespace

std::vector<SetUp> SetUps() {
    // Alpha quartz (P 32 2 1): Si 3a, O 6c.
    const Structure quartz{"P 32 2 1",
                           Rec("XYZ", "Si     14 0.4701 0 0.6667 1.0 0.5 2 0 0 0") +
                               Rec("XYZ", "O       8 0.4139 0.2674 0.7856 1.0 0.9 1 0 0 0"),
                           "0.2", 2};
    // Rutile TiO2 (P 42/m n m): Ti 2a, O 4f.
    const Structure rutile{"P 42/m n m",
                           Rec("XYZ", "Ti     22 0 0 0 1.0 0.4 8 0 0 0") +
                               Rec("XYZ", "O       8 0.3053 0.3053 0 1.0 0.6 4 0 0 0"),
                           "0.1", 2};
    // The scales give highest peaks of about 12700 counts with Mo, 5600 with
    // Cu, 6700 (rutile) and 109000 (spinel) with neutrons.
    return {
        SpinelMo(),
        MakeSetUp("quartz CuKa12", 0, "1.5406 1.5444 0.5", 18, 0.02f, 56, 40, quartz,
                  "4.9124 4.9124 5.4039 90 90 120", "4.9110 4.9110 5.4055 90 90 120", "c0c", 0.0086, 0.010, 20),
        MakeSetUp("rutile n", 1, "1.594", 15, 0.04f, 105, 200, rutile, "4.5937 4.5937 2.9581 90 90 90",
                  "4.5920 4.5920 2.9590 90 90 90", "c0c", 0.16, 0.05, 20),
        SpinelNeutrons(),
    };
}

std::vector<SetUp> EarlierSetUps() {
    const Structure silicon{"F d -3 m", Rec("XYZ", "Si     14 0 0 0 1.0 0.5 24 0 0 0"), "0.4"};
    // Corundum's aluminium site alone, as the suite's corundum rows have it.
    const Structure corundum{"R -3 c", Rec("XYZ", "Al     13 0 0 0.3522 1.0 0.3 3 0 0 0"), "0.1"};
    return {
        MakeSetUp("silicon Cu", 0, "1.5406", 20, 0.02f, 120, 40, silicon, "5.4309 5.4309 5.4309 90 90 90",
                  "5.4280 5.4280 5.4280 90 90 90", "c", 0.02, 0.012),
        MakeSetUp("corundum Co", 0, "1.78897", 20, 0.02f, 120, 40, corundum, "4.759 4.759 12.993 90 90 120",
                  "4.758 4.758 12.991 90 90 120", "c0c", 0.02, 0.012),
    };
}

std::vector<SetUp> HeldOutSetUps(bool widths) {
    // Baddeleyite ZrO2 (P 21/c): Zr, O1 and O2 on the general position 4e.
    const Structure baddeleyite{"P 21/c",
                                Rec("XYZ", "Zr     40 0.2754 0.0395 0.2083 1.0 0.4 1 0 0 0") +
                                    Rec("XYZ", "O1      8 0.0700 0.3317 0.3447 1.0 0.6 1 0 0 0") +
                                    Rec("XYZ", "O2      8 0.4496 0.7569 0.4792 1.0 0.6 1 0 0 0"),
                                "0.2", 3};
    Extra extra;
    extra.shape = true;
    extra.widths = widths;
    // The scale gives highest peaks of about 30000 counts.
    return {SpinelMo(extra),
            MakeSetUp("ZrO2 CuKa12", 0, "1.5406 1.5444 0.5", 20, 0.02f, 70, 40, baddeleyite,
                      "5.1505 5.2116 5.3173 90 99.23 90", "5.1490 5.2130 5.3160 90 99.23 90", "ccc0c0", 0.012,
                      0.010, 20, extra),
            SpinelNeutrons(extra)};
}

std::vector<SetUp> ProfileSetUps(int profile, double startWidth) {
    // Forsterite Mg2SiO4 (P b n m): Mg1 4a, Mg2, Si, O1 and O2 4c, O3 8d.
    const Structure forsterite{"P b n m",
                               Rec("XYZ", "Mg1    12 0 0 0 1.0 0.5 2 0 0 0") +
                                   Rec("XYZ", "Mg2    12 0.9915 0.2774 0.25 1.0 0.5 2 0 0 0") +
                                   Rec("XYZ", "Si     14 0.4262 0.0940 0.25 1.0 0.4 2 0 0 0") +
                                   Rec("XYZ", "O1      8 0.7657 0.0913 0.25 1.0 0.6 2 0 0 0") +
                                   Rec("XYZ", "O2      8 0.2215 0.4474 0.25 1.0 0.6 2 0 0 0") +
                                   Rec("XYZ", "O3      8 0.2777 0.1628 0.0331 1.0 0.6 1 0 0 0"),
                               "0.5", 6};
    const Structure corundum{"R -3 c", Rec("XYZ", "Al     13 0 0 0.3522 1.0 0.3 3 0 0 0"), "0.1"};
    // The peak shape: a Lorentzian fraction, the Pearson exponent (2) or the
    // Lorentzian coefficient of the Voigt profiles (3, 5, 9).
    std::string shape = "0.5";
    if (profile == 2) shape = "1.5";
    if (profile == 3 || profile == 5 || profile == 9) shape = "0.03";
    if (profile == 6) shape = "0.5 0 0 0.5";
    Extra extra;
    extra.profile = profile;
    extra.ratios = false;
    extra.startWidth = startWidth;
    extra.shapeRecord = shape;
    return {MakeSetUp("forsterite Cu", 0, "1.5406", 15, 0.02f, 120, 40, forsterite, "4.7535 10.1943 5.9807 90 90 90",
                      "4.7520 10.1960 5.9790 90 90 90", "ccc000", 0.025, 0.006, 20, extra),
            MakeSetUp("corundum Co", 0, "1.78897", 20, 0.02f, 120, 40, corundum, "4.759 4.759 12.993 90 90 120",
                      "4.758 4.758 12.991 90 90 120", "c0c", 0.02, 0.012, 20, extra)};
}

std::vector<Ratios> HeldOutTruths() {
    return {{0.050, 0.004}, {0.025, 0.025}, {0.060, 0.030}, {0.012, 0.0}, {0.020, 0.002}, {0.006, 0.004}};
}

std::vector<Ratios> Truths() {
    return {{0.012, 0.0}, {0.050, 0.004}, {0.064, 0.016}, {0.060, 0.030}, {0.025, 0.025}, {0.006, 0.004},
            {0.016, 0.004}, {0.084, 0.006}, {0.020, 0.010}, {0.045, 0.045}};
}

// A true ratio of 0 starts at 0 from below, and the swapped start of
// 0.006/0.004 is an equal pair (0.0054 each): both points where the split
// has no derivative.
Ratios StartRatios(const Ratios& t, Start start) {
    switch (start) {
    case Start::Above: return {1.2 * t.r1 + 0.002, 1.2 * t.r2 + 0.001};
    case Start::Below: return {0.8 * t.r1, 0.6 * t.r2};
    case Start::Swapped: return {1.1 * t.r2 + 0.001, 0.9 * t.r1};
    }
    return t;
}

bool WithinFitAllowance(double rwp, double referenceRwp) {
    // Both Rwp are read from four decimals; the allowance is formed likewise.
    return rwp <= std::round(referenceRwp * (1 + RWP_ALLOWANCE) * 1e4) / 1e4 + 1e-9;
}

bool FixedPoint(const Refinement& run) {
    return run.end == End::Done && run.againCycles >= 0 && run.againConverged && run.againEsds <= 0.1 &&
           std::abs(run.againRwp - run.rwp) <= 0.0002 * run.rwp;
}

bool Judge(const Refinement& run, double referenceRwp) {
    return run.end != End::Failed && WithinFitAllowance(run.rwp, referenceRwp);
}

std::vector<TableRun> RunPattern(TableScene& scene, const TableSpec& spec, int setUp, int truth, unsigned seed) {
    const SetUp& u = spec.setUps[setUp];
    const Ratios& t = spec.truths[truth];
    Pattern p = Calculate(scene, u, t);
    std::vector<TableRun> runs;
    if (p.counts.size() < 2) return runs;
    AddNoise(p, seed);
    WriteGdf(scene, PATTERN, p);
    TableRun pattern;
    pattern.setUp = setUp;
    pattern.truth = truth;
    pattern.seed = seed;
    const std::string reference = KeptName(spec, pattern, true);
    if (!reference.empty()) KeepSceneFile(scene, PATTERN, reference + ".gdf");
    const Refinement referenceRun =
        spec.reference ? Refine(scene, u, t, false, 1.0f, spec.limit, reference) : Refinement{};
    for (Start start : spec.starts)
        for (float relaxation : spec.relaxations) {
            TableRun run;
            run.setUp = setUp;
            run.truth = truth;
            run.start = start;
            run.relaxation = relaxation;
            run.seed = seed;
            run.refinement = Refine(scene, u, spec.start ? *spec.start : StartRatios(t, start), true, relaxation,
                                    spec.limit, KeptName(spec, run));
            if (spec.again && run.refinement.end == End::Done) RefineAgain(scene, run.refinement, KeptName(spec, run));
            run.referenceRwp = referenceRun.rwp;
            run.referenceDone = !spec.reference || referenceRun.end == End::Done;
            run.right = spec.reference ? referenceRun.end != End::Failed && Judge(run.refinement, referenceRun.rwp)
                                       : run.refinement.end != End::Failed;
            runs.push_back(run);
        }
    return runs;
}

std::vector<std::vector<ClassCount>> CountClasses(const TableSpec& spec, const std::vector<TableRun>& runs) {
    std::vector<std::vector<ClassCount>> counts(spec.setUps.size(), std::vector<ClassCount>(spec.truths.size()));
    for (const TableRun& run : runs) {
        ClassCount& c = counts[run.setUp][run.truth];
        ++(run.right ? c.right : c.wrong);
        c.cycleCount += run.refinement.end == End::CycleCount;
        c.failed += run.refinement.end == End::Failed;
    }
    return counts;
}

std::string ClassName(const TableSpec& spec, int setUp, int truth) {
    const Ratios& t = spec.truths[truth];
    char text[96];
    std::snprintf(text, sizeof text, "%-14s %.3f/%.3f", spec.setUps[setUp].name.c_str(), t.r1, t.r2);
    return text;
}

std::string EndLine(const TableSpec& spec, const TableRun& run) {
    char text[160];
    std::snprintf(text, sizeof text, "%s %-7s %.1f seed %2u: %-6s Rwp %.4f", ClassName(spec, run.setUp, run.truth).c_str(),
                  StartName(run.start), run.relaxation, run.seed, EndName(run.refinement.end), run.refinement.rwp);
    return text;
}

std::string RunLine(const TableSpec& spec, const TableRun& run) {
    const Refinement& r = run.refinement;
    char text[256];
    std::snprintf(text, sizeof text, "%s %-7s %.1f seed %2u: %-6s %2d cycles Rwp %8.4f ref %8.4f%s ratios %.5f/%.5f %s",
                  ClassName(spec, run.setUp, run.truth).c_str(), StartName(run.start), run.relaxation, run.seed,
                  EndName(r.end), r.cycles, r.rwp, run.referenceRwp, run.referenceDone ? "" : " (not done)",
                  r.ratios.r1, r.ratios.r2, run.right ? "right" : "WRONG");
    std::string line = text;
    if (spec.again && r.end == End::Done && r.againCycles < 0) {
        line += "; again failed NOT FIXED";
    } else if (r.againCycles >= 0) {
        std::snprintf(text, sizeof text, "; again %2d cycles%s Rwp %8.4f largest %.3f esd%s", r.againCycles,
                      r.againConverged ? "" : " (not converged)", r.againRwp, r.againEsds,
                      FixedPoint(r) ? "" : " NOT FIXED");
        line += text;
    }
    return line;
}

}  // namespace korvane::engine::testing::axial
