// The table of synthetic profile refinements; see window_table.hpp.
#include "window_table.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/engine_state.hpp"
#include "engine/input/run_driver.hpp"
#include "fit_change.hpp"
#include "synthetic_pattern.hpp"

namespace korvane::engine::testing::windows {
namespace {

// Name of the noisy pattern that RunCase writes into the scene; refinement records point at it
// through PWDT, and keep copies it once per pattern.
constexpr const char* PATTERN = "window.gdf";
constexpr const char* PROJECT = "window";

// Joins the values with single spaces in record form; an empty vector gives an empty string.
std::string Numbers(const std::vector<double>& values) {
    std::string s;
    for (double v : values) s += (s.empty() ? "" : " ") + RecordNumber(v);
    return s;
}

// Turns a 1-based parameter number into its code record item: parameter 14 gives "141".
std::string Code(int parameter) { return std::to_string(10 * parameter + 1); }

// True background terms, written into BKGR for both calculation and refinement and used as the
// truths of "background 1" to "background 3".
const std::vector<double> BACKGROUND = {200, -30, 15};
// The zero shift written into ZETT and the truth of the parameter "zero".
constexpr double ZERO = 0.01;

// A phase: its space group, cell (the items of CELL refined), and atoms
// (the XYZ data before and after B, and the true B).
struct Atom {
    // before and after are the XYZ record text on either side of B; Records writes before + B +
    // after.
    std::string label, before, after;
    double b;
};
struct Structure {
    std::string symbol;
    std::vector<double> cell;
    std::vector<int> refinedCell;
    std::vector<Atom> atoms;
};

// Any phase other than Tenorite gets Cu3Au. The structures are function statics, so the returned
// references stay valid for the whole program.
const Structure& StructureOf(Phase phase) {
    // Tenorite CuO (C 2/c): Cu on 4c, O on 4e.
    static const Structure tenorite{"C 2/c",
                                    {4.6837, 3.4226, 5.1288, 90, 99.54, 90},
                                    {0, 1, 2, 4},
                                    {{"Cu", "Cu     29 0.25 0.25 0 1.0 ", " 2 0 0 0", 0.6},
                                     {"O", "O       8 0 0.4184 0.25 1.0 ", " 2 0 0 0", 0.8}}};
    // Auricupride Cu3Au (P m -3 m): Au on 1a, Cu on 3c.
    static const Structure auricupride{"P m -3 m",
                                       {3.7485, 3.7485, 3.7485, 90, 90, 90},
                                       {0},
                                       {{"Au", "Au     79 0 0 0 1.0 ", " 48 0 0 0", 0.6},
                                        {"Cu", "Cu     29 0 0.5 0.5 1.0 ", " 16 0 0 0", 0.8}}};
    return phase == Phase::Tenorite ? tenorite : auricupride;
}

// The range and step of a case: finer for the narrow peaks of profiles 1, 4,
// 6 and 7.
struct Range {
    // 20 to 100 degrees at 0.01 gives 8000 steps; profiles 1, 4, 6 and 7 halve the step, doubling
    // the points.
    double from = 20, step = 0.01, to = 100;
};
Range RangeOf(const ProfileCase& c) {
    Range r;
    if (c.profile == 1 || c.profile == 4 || c.profile == 6 || c.profile == 7) r.step = 0.005;
    return r;
}

// A refined value: its record (the n-th of key), item, e.s.d. record and
// truth, with its parameter number.
struct Parameter {
    // key and n locate the value (the n-th record of key, item item); the e.s.d. may sit in
    // another record or in other items of the same one.
    std::string name, key;
    int n = 0, item = 0;
    std::string esdKey;
    int esdItem = 0;
    double truth = 0;
};

// The refined values of a case, numbered 1, 2, ... in this order.
std::vector<Parameter> Parameters(const ProfileCase& c) {
    // The push order is the numbering: zero is always parameter 1, with its e.s.d. in ZETT item 4
    // (index 3).
    std::vector<Parameter> p = {
        {"zero", "ZETT", 0, 0, "ZETT", 3, ZERO},
    };
    for (int k = 0; k < static_cast<int>(BACKGROUND.size()); ++k)
        p.push_back({"background " + std::to_string(k + 1), "BKGR", 0, k, "SDBK", k, BACKGROUND[k]});
    p.push_back({"scale", "SCAL", 0, 0, "SDSC", 0, c.scale});
    const Structure& structure = StructureOf(c.phase);
    // Only the cell items in refinedCell become parameters, named by 1-based item: tenorite gets
    // cells 1, 2, 3 and 5, Cu3Au only cell 1.
    for (int k : structure.refinedCell)
        p.push_back({"cell " + std::to_string(k + 1), "CELL", 0, k, "SDCE", k, structure.cell[k]});
    // One parameter per HWTH item of the case: three, or six for profile 6's two sides.
    for (int k = 0; k < static_cast<int>(c.hwth.size()); ++k)
        p.push_back({"HWTH " + std::to_string(k + 1), "HWTH", 0, k, "SDHW", k, c.hwth[k]});
    // Shape items at index 0 and, for profile 6, index 3 (the right side's), named PKSH 1 and PKSH
    // 4.
    const int shapeItems = c.profile == 6 ? 2 : 1;
    for (int s = 0; s < shapeItems; ++s)
        p.push_back({"PKSH " + std::to_string(3 * s + 1), "PKSH", 0, 3 * s, "SDPK", 3 * s, c.pksh[3 * s]});
    if (c.profile == 4 || c.profile == 5) p.push_back({"asymmetry", "ASYM", 0, 1, "SDAS", 1, c.asymmetry});
    if (c.profile == 7) {
        // Axial ratios and transparency read their e.s.d.s from items 4 to 6 of the same AXID
        // record.
        p.push_back({"axial 1", "AXID", 0, 0, "AXID", 3, c.ratio1});
        p.push_back({"axial 2", "AXID", 0, 1, "AXID", 4, c.ratio2});
    }
    if (c.profile == 8 || c.profile == 9)
        p.push_back({"transparency asymmetry", "AXID", 0, 2, "AXID", 5, c.transparency});
    // Each atom's B is item 5 of the a-th XYZ record. For TransparencyCase the numbering runs zero
    // 1, backgrounds 2-4, scale 5, cells 6-9, HWTH 10-12, PKSH 1 13, transparency 14, Cu B 15, O B
    // 16.
    for (int a = 0; a < static_cast<int>(structure.atoms.size()); ++a)
        p.push_back({structure.atoms[a].label + " B", "XYZ ", a, 4, "SDXY", 4, structure.atoms[a].b});
    return p;
}

// The number of the first parameter named name (1-based).
int ParameterNumber(const std::vector<Parameter>& p, const std::string& name) {
    // Returns 0 when no parameter has the name; CodeOf then writes "0".
    for (size_t k = 0; k < p.size(); ++k)
        if (p[k].name == name) return static_cast<int>(k) + 1;
    return 0;
}

std::string CodeOf(const std::vector<Parameter>& p, const std::string& name) {
    const int k = ParameterNumber(p, name);
    // Lets the code records list items that are not refined: profile 9's CAXI becomes "0 0 141".
    return k > 0 ? Code(k) : "0";
}

// The widths and shape a start takes: the truth's, or half or twice the
// true widths (U, V and W times 1/4 or 4) with the peak shape 30 % below or
// above the truth.
std::vector<double> StartWidths(const std::vector<double>& hwth, Start s) {
    // Every HWTH item is scaled, both sides alike for profile 6.
    const double f = s == Start::Half ? 0.25 : s == Start::Twice ? 4.0 : 1.0;
    std::vector<double> w = hwth;
    for (double& x : w) x *= f;
    return w;
}
std::vector<double> StartShape(const ProfileCase& c, Start s) {
    // Only the first shape item, and profile 6's right mixing, move. SplitCase from Twice: 0.3
    // becomes 0.39 and etaR 0.9 gives 1.17, capped at 1.0; from Half 0.21 and 0.63.
    const double f = s == Start::Half ? 0.7 : s == Start::Twice ? 1.3 : 1.0;
    std::vector<double> shape = c.pksh;
    shape[0] *= f;
    if (c.profile == 6) shape[3] = std::min(shape[3] * f, 1.0);
    return shape;
}

// The records of the calculation of the truth (calculation) or of a
// refinement of the pattern file from start at relaxation.
std::string Records(const ProfileCase& c, bool calculation, Start start, float relaxation) {
    const Range r = RangeOf(c);
    const std::vector<Parameter> p = Parameters(c);
    const std::string x = RecordNumber(relaxation) + " ";
    // A tails case is calculated at 60 widths but refined at its own peak base; calculationBase 0
    // means both use peakBase.
    const float base = calculation && c.calculationBase > 0 ? c.calculationBase : c.peakBase;
    // RELX carries the cycle limit, the convergence limit, the relaxation four times, then the
    // range of RangeOf.
    std::string s = Rec("JOBT", std::string(calculation ? "2 " : "0 ") + std::to_string(c.profile) + " 1 -1 0 0 1 1") +
                    Rec("ELAM", "1.5406") + Rec("RLIM", RecordNumber(base) + " 0 0 0 0 0 0 0") +
                    Rec("RELX", std::to_string(MAX_CYCLES) + " " + RecordNumber(CONVERGENCE_LIMIT) + " " + x + x + x + x +
                                    RecordNumber(r.from) + " " + RecordNumber(r.step) + " " + RecordNumber(r.to)) +
                    Rec("ZETT", RecordNumber(ZERO)) + Rec("BKGR", Numbers(BACKGROUND)) +
                    Rec("AXID", RecordNumber(c.ratio1) + " " + RecordNumber(c.ratio2) + " " + RecordNumber(c.transparency));
    // Only a refinement reads the pattern file and carries code records; the calculation refines
    // nothing.
    if (!calculation) {
        s += Rec("PWDT", PATTERN) + Rec("CZET", CodeOf(p, "zero")) +
             Rec("CBKG", CodeOf(p, "background 1") + " " + CodeOf(p, "background 2") + " " +
                             CodeOf(p, "background 3")) +
             Rec("CAXI", CodeOf(p, "axial 1") + " " + CodeOf(p, "axial 2") + " " +
                             CodeOf(p, "transparency asymmetry"));
    }
    const Structure& structure = StructureOf(c.phase);
    s += Rec("PHNA", std::to_string(structure.atoms.size())) + Rec("SPGR", structure.symbol);
    for (const Atom& a : structure.atoms) s += Rec("XYZ", a.before + RecordNumber(a.b) + a.after);
    s += Rec("CELL", Numbers(structure.cell)) + Rec("SCAL", RecordNumber(c.scale)) +
         Rec("ASYM", "1 " + RecordNumber(c.asymmetry) + " 1");
    // The calculation stops here with the true widths and shape and no code records.
    if (calculation) return s + Rec("HWTH", Numbers(c.hwth)) + Rec("PKSH", Numbers(c.pksh));
    // A refinement starts from the widths and shape of its start rather than the truth.
    s += Rec("HWTH", Numbers(StartWidths(c.hwth, start))) + Rec("PKSH", Numbers(StartShape(c, start)));
    std::string chwt;
    for (size_t k = 0; k < c.hwth.size(); ++k) chwt += (k ? " " : "") + CodeOf(p, "HWTH " + std::to_string(k + 1));
    std::string cpks = CodeOf(p, "PKSH 1");
    // Profile 6 codes items 1 and 4 of PKSH, leaving 2 and 3 fixed.
    if (c.profile == 6) cpks += " 0 0 " + CodeOf(p, "PKSH 4");
    std::string ccel;
    // All six cell items are listed; those not refined find no name and get "0", so Cu3Au writes
    // "c 0 0 0 0 0".
    for (int k = 0; k < 6; ++k) ccel += (k ? " " : "") + CodeOf(p, "cell " + std::to_string(k + 1));
    s += Rec("CSCA", CodeOf(p, "scale")) + Rec("CCEL", ccel) + Rec("CHWT", chwt) + Rec("CPKS", cpks) +
         Rec("CASY", "0 " + CodeOf(p, "asymmetry") + " 0");
    for (const Atom& a : structure.atoms) s += Rec("CXYZ", "0 0 0 0 " + CodeOf(p, a.label + " B"));
    return s;
}

// The refined values of a result file.
std::vector<Value> ValuesOf(const ProfileCase& c, const std::string& result) {
    std::vector<Value> values;
    for (const Parameter& p : Parameters(c)) {
        // A value or e.s.d. whose item is missing stays 0; with e.s.d. 0, Esds returns 1e9, so a
        // judgement counts it wrong.
        const std::vector<double> v = ResultValues(result, p.key, p.n), e = ResultValues(result, p.esdKey, p.n);
        Value value{p.name, 0, 0, p.truth};
        if (p.item < static_cast<int>(v.size())) value.value = v[p.item];
        if (p.esdItem < static_cast<int>(e.size())) value.esd = e[p.esdItem];
        values.push_back(value);
    }
    return values;
}

Run Refine(TableScene& scene, const ProfileCase& c, Start start, float relaxation, const std::string& keep) {
    const std::string rec = std::string(PROJECT) + ".rec", par = std::string("%") + PROJECT + ".par",
                      listing = std::string("%") + PROJECT + ".out";
    // Removes the previous run's result first, so Exists(par) after the engine run reflects this
    // run only.
    std::filesystem::remove(scene.path(par));
    scene.Write(rec, Records(c, false, start, relaxation));
    Run run;
    run.start = start;
    run.relaxation = relaxation;
    // A run fails when the engine returns non-zero or leaves no result file.
    run.failed = RunEngine(0, scene.path(rec)) != 0 || !scene.Exists(par);
    // Cycles are counted as listing lines that begin with " CYCLE NUMBER".
    for (const std::string& line : SplitLines(scene.Read(listing))) run.cycles += line.rfind(" CYCLE NUMBER", 0) == 0;
    // Files are copied before the failure return, so a failed run's records and listing are kept
    // too.
    if (!keep.empty()) {
        KeepSceneFile(scene, rec, keep + ".rec");
        KeepSceneFile(scene, listing, keep + ".out");
        KeepSceneFile(scene, par, keep + ".par");
    }
    if (run.failed) return run;
    run.result = scene.Read(par);
    const std::vector<double> rval = ResultValues(run.result, "RVAL");
    // Items 5 and 6 of RVAL are taken as Rwp and chi2; with fewer items both stay 0.
    if (rval.size() >= 6) {
        run.rwp = rval[4];
        run.chi2 = rval[5];
    }
    // Reads the engine statistics right after this run's RunEngine call, before any other run.
    run.converged = std::abs(refinementStatistics().maxShiftOverEsd) < CONVERGENCE_LIMIT;
    run.values = ValuesOf(c, run.result);
    return run;
}

}  // namespace

ProfileCase TransparencyCase(double transparency, float peakBase) {
    ProfileCase c;
    c.name = "9 T " + RecordNumber(transparency) + " base " + RecordNumber(peakBase);
    c.profile = 9;
    c.peakBase = peakBase;
    c.hwth = {0.006, -0.003, 0.005};
    c.pksh = {0.04, 0, 0};
    c.transparency = transparency;
    return c;
}

ProfileCase AsymmetryCase(float peakBase) {
    ProfileCase c;
    c.name = "4 asymmetry 0.30 base " + RecordNumber(peakBase);
    c.profile = 4;
    c.peakBase = peakBase;
    c.hwth = {0, 0, 0.0009};
    c.pksh = {0.5, 0, 0};
    c.asymmetry = 0.30;
    return c;
}

ProfileCase SplitCase(float peakBase) {
    ProfileCase c;
    c.name = "6 right 3x etaR 0.9 base " + RecordNumber(peakBase);
    c.profile = 6;
    c.peakBase = peakBase;
    c.hwth = {0, 0, 0.0016, 0, 0, 0.0144};
    c.pksh = {0.3, 0, 0, 0.9, 0, 0};
    return c;
}

ProfileCase AxialCase(float peakBase) {
    ProfileCase c;
    c.name = "7 0.08/0.04 FWHM 0.03 base " + RecordNumber(peakBase);
    c.profile = 7;
    c.peakBase = peakBase;
    c.hwth = {0, 0, 0.0009};
    c.pksh = {0.5, 0, 0};
    c.ratio1 = 0.08;
    c.ratio2 = 0.04;
    return c;
}

ProfileCase SymmetricCase(float peakBase) {
    ProfileCase c;
    c.name = "1 eta 0.5 FWHM 0.03 base " + RecordNumber(peakBase);
    c.profile = 1;
    c.peakBase = peakBase;
    c.hwth = {0, 0, 0.0009};
    c.pksh = {0.5, 0, 0};
    return c;
}

ProfileCase Tails(ProfileCase c) {
    // Keeps the profile, widths and shape of c; only the phase, scale, calculation base and name
    // change.
    c.name = "Cu3Au " + c.name + ", calculated at " + RecordNumber(WIDE_BASE);
    c.phase = Phase::Auricupride;
    c.scale = TAILS_SCALE;
    c.calculationBase = WIDE_BASE;
    return c;
}

const char* StartName(Start s) {
    switch (s) {
    case Start::Truth: return "truth";
    case Start::Half: return "half";
    case Start::Twice: return "twice";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

const Value* Run::Furthest() const {
    const Value* furthest = nullptr;
    for (const Value& v : values)
        if (!furthest || std::abs(v.Esds()) > std::abs(furthest->Esds())) furthest = &v;
    return furthest;
}

PatternRuns RunCase(TableScene& scene, const ProfileCase& c, unsigned seed, const std::vector<Start>& starts,
                    const std::vector<float>& relaxations, const std::string& keep) {
    PatternRuns p;
    p.profileCase = c;
    p.seed = seed;
    scene.Write("truth.rec", Records(c, true, Start::Truth, 1.0f));
    // A failed calculation returns the pattern with no runs, which ExpectRight's check of six runs
    // reports.
    if (RunEngine(0, scene.path("truth.rec")) != 0) return p;
    Pattern pattern = PatternOfTheCalculation();
    AddNoise(pattern, seed);
    WriteGdf(scene, PATTERN, pattern);
    if (!keep.empty()) KeepSceneFile(scene, PATTERN, keep + "/" + PATTERN);
    // Starts outer, relaxations inner: runs come as truth 0.5, truth 1.0, half 0.5, and so on.
    for (Start start : starts)
        for (float relaxation : relaxations) {
            char name[64];
            // Gives keep paths such as "<keep>/half_0.5", to which Refine adds .rec, .out and
            // .par.
            std::snprintf(name, sizeof name, "/%s_%.1f", StartName(start), relaxation);
            p.runs.push_back(Refine(scene, c, start, relaxation, keep.empty() ? "" : keep + name));
        }
    return p;
}

std::string JudgeFromTruth(const Run& run) {
    if (run.failed) return "failed";
    std::string wrong;
    // Convergence and the cycle limit are judged only below relaxation 1.0; at 1.0 only the values
    // count.
    if (run.relaxation < 1.0f && !run.converged) wrong += "not converged; ";
    if (run.relaxation < 1.0f && run.cycles > FROM_TRUTH_CYCLES) wrong += std::to_string(run.cycles) + " cycles; ";
    for (const Value& v : run.values)
        if (!(std::abs(v.Esds()) <= TRUTH_ESDS)) {
            char text[96];
            std::snprintf(text, sizeof text, "%s %.1f esd; ", v.name.c_str(), v.Esds());
            wrong += text;
        }
    return wrong;
}

std::string JudgeAgainst(const Run& run, const Run& fromTruth) {
    if (run.failed) return "failed";
    if (fromTruth.failed) return "the run from the truth failed";
    std::string wrong;
    if (run.relaxation < 1.0f && !run.converged) wrong += "not converged; ";
    // The Rwp tolerance is relative: against a truth run at Rwp 0.10 the difference may be at most
    // 0.00002.
    if (run.relaxation < 1.0f && std::abs(run.rwp - fromTruth.rwp) > SAME_RWP * fromTruth.rwp) {
        char text[96];
        std::snprintf(text, sizeof text, "Rwp %.4f against %.4f; ", run.rwp, fromTruth.rwp);
        wrong += text;
    }
    const FitChange change = CompareFits(fromTruth.result, run.result);
    // A different layout of the two results is wrong whatever the distance; a NaN distance also
    // fails.
    if (!change.sameLayout || !(change.largestEsds <= SAME_ESDS)) {
        char text[128];
        std::snprintf(text, sizeof text, "%s %.2f esd from the truth's run; ", change.largest.c_str(),
                      change.largestEsds);
        wrong += text;
    }
    return wrong;
}

std::string JudgeTails(const Run& run) {
    if (run.failed) return "failed";
    std::string wrong;
    if (!run.converged) wrong += "not converged; ";
    // sqrt(chi2) is printed as Rwp over Rexp; chi2 up to 1.1025 passes the 1.05 allowance.
    if (!(std::sqrt(run.chi2) <= REXP_ALLOWANCE)) {
        char text[64];
        std::snprintf(text, sizeof text, "Rwp %.3f Rexp; ", std::sqrt(run.chi2));
        wrong += text;
    }
    for (const Value& v : run.values)
        if (v.name.rfind("background", 0) == 0 && !(std::abs(v.Esds()) <= TRUTH_ESDS)) {
            char text[96];
            std::snprintf(text, sizeof text, "%s %.1f esd; ", v.name.c_str(), v.Esds());
            wrong += text;
        }
    return wrong;
}

std::string RunLine(const PatternRuns& p, const Run& run, const std::string& verdict) {
    char text[256];
    const Value* f = run.Furthest();
    // Status reads "cycles" for a run that ended without converging; an empty verdict prints
    // "right". Output longer than 256 characters is cut.
    std::snprintf(text, sizeof text, "%-44s seed %u %-5s %.1f: %-6s %2d cycles Rwp %8.4f (%.3f Rexp) furthest %s %.1f esd  %s",
                  p.profileCase.name.c_str(), p.seed, StartName(run.start), run.relaxation,
                  run.failed ? "failed" : run.converged ? "done" : "cycles", run.cycles, run.rwp, std::sqrt(run.chi2),
                  f ? f->name.c_str() : "-", f ? f->Esds() : 0.0, verdict.empty() ? "right" : ("WRONG " + verdict).c_str());
    return text;
}

}  // namespace korvane::engine::testing::windows
