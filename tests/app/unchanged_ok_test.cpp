// An editor closed with OK without a change changes nothing. On the shipped
// example, on an engine-written refined working copy of it, on two-phase
// projects with 25 excluded regions and 25 atom types and with 30 regions and
// 100 atom types (the engine's limits), and on a project whose JOBT holds
// seven items: what the editors read back after OK equals what
// they read before, to the written precision of each field's layout, and a
// refinement afterwards refines as many parameters to the same Rwp.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "crystal/elements.hpp"
#include "editors/project_editors.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/run_driver.hpp"
#include "project_scene.hpp"

namespace korvane::test {
namespace {
namespace fs = std::filesystem;

// ---- the projects ----

std::vector<std::string> exampleLines() { return ExampleLines(); }

// The example's two phases with JOBT counting 25 excluded regions (all below
// the measured range) and 25 atom types (ANOM n is element n, the 25th zinc,
// so that the atoms keep their scattering), and a polynomial calibration that
// gives the measured points their own two-theta values.
std::vector<std::string> manyRegionsLines() {
    // Twenty-four symbols of elements 1 to 24 in order, then "Zn" in the 25th place, so ANOM
    // record k+1 takes SYMBOLS[k] and the last ANOM record holds zinc, the type that the rewritten
    // zinc XYZ line below names.
    constexpr const char* SYMBOLS[] = {"H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al",
                                       "Si", "P",  "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Zn"};
    std::vector<std::string> lines;
    for (const std::string& line : exampleLines()) {
        // rfind(prefix, 0) == 0 is a starts-with test. Only the JOBT record is replaced, and the
        // new EXRG, ANOM, ICLT and POLY records go in right after it, in its place.
        if (line.rfind("JOBT", 0) == 0) {
            lines.push_back(Rec("JOBT", "    0    1    2   -1   25   25    1    1"));
            for (int k = 0; k < 25; ++k) {
                std::ostringstream region;
                // Region k runs from 0.5k+0.1 to 0.5k+0.3. For example, k=0 gives "0.1  0.3" and
                // k=24 gives "12.1  12.3", so the regions are 0.2 wide, 0.5 apart and never
                // overlap.
                region << 0.5 * k + 0.1 << "  " << 0.5 * k + 0.3;
                lines.push_back(Rec("EXRG", region.str()));
            }
            // One ANOM record per symbol, with f' and f'' both zero.
            for (const char* symbol : SYMBOLS) lines.push_back(Rec("ANOM", std::string(symbol) + "          0.0  0.0"));
            // ICLT 1 is followed by two POLY records of five coefficients each. Only the first two
            // are nonzero, and they are written with six mantissa digits, the precision compareJob
            // checks them to.
            lines.push_back(Rec("ICLT", "    1"));
            lines.push_back(Rec("POLY", "  0.199800E+02  0.200000E-01  0.000000E+00  0.000000E+00  0.000000E+00"));
            lines.push_back(Rec("POLY", "  0.000000E+00  0.000000E+00  0.000000E+00  0.000000E+00  0.000000E+00"));
        } else if (line.rfind("XYZ       Zn", 0) == 0) {
            // The example's zinc XYZ record is replaced whole, with 25 in the type column so that
            // the atom uses the 25th ANOM record.
            lines.push_back("XYZ       Zn       25 0.33333  0.66667  0.25     1.0      0.8       12  0  0  0");
        } else {
            lines.push_back(line);
        }
    }
    return lines;
}

// The example's two phases with JOBT counting 30 excluded regions and 100
// atom types, as many as the refinement holds: ANOM n is element n, the
// 100th zinc, which the zinc atom names.
std::vector<std::string> mostRegionsLines() {
    std::vector<std::string> lines;
    for (const std::string& line : exampleLines()) {
        if (line.rfind("JOBT", 0) == 0) {
            // Same as manyRegionsLines, but JOBT counts 30 regions and 100 atom types.
            lines.push_back(Rec("JOBT", "    0    1    2   -1   30  100    1    1"));
            for (int k = 0; k < 30; ++k) {
                std::ostringstream region;
                region << 0.5 * k + 0.1 << "  " << 0.5 * k + 0.3;
                lines.push_back(Rec("EXRG", region.str()));
            }
            for (int z = 1; z <= 100; ++z)
                lines.push_back(Rec("ANOM", (z < 100 ? crystal::GetElementSymbol(z) : "Zn") + "          0.0  0.0"));
        } else if (line.rfind("XYZ       Zn", 0) == 0) {
            // The zinc atom points at the 100th ANOM record, the one written as "Zn".
            lines.push_back("XYZ       Zn      100 0.33333  0.66667  0.25     1.0      0.8       12  0  0  0");
        } else {
            lines.push_back(line);
        }
    }
    return lines;
}

// The example with the last JOBT item left out: the refinement reads it as 0.
std::vector<std::string> sevenItemLines() {
    std::vector<std::string> lines = exampleLines();
    for (std::string& line : lines)
        if (line.rfind("JOBT", 0) == 0) line = Rec("JOBT", "    0    1    2   -1    0    0    1");
    return lines;
}

// One project under test. lines builds a fresh copy of the records on each call, so each
// ProjectScene starts from the same text.
struct ProjectCase {
    const char* name;
    std::function<std::vector<std::string>()> lines;
    // True only for the 25-region project, the only one that writes ICLT and POLY records. Editor
    // cases with needsPolynomial are skipped elsewhere.
    bool polynomial;   // the calibration sub-dialog can be opened
    // The box with which the atom types dialog refuses to open, when the
    // control records cannot hold the project's atom types.
    const char* atomTypesRefusal = nullptr;
};

// The refined working copy is read from the test data directory. Only the 100-atom-type project
// names a refusal text, since 100 is more than the 41 the controls editor keeps.
const ProjectCase PROJECTS[] = {
    {"example", exampleLines, false},
    {"refined working copy", [] { return ReadLines(fs::path(KORVANE_TEST_DATA) / "data/example_refined.par"); },
     false},
    {"25 regions and atom types", manyRegionsLines, true},
    {"30 regions, 100 atom types", mostRegionsLines, false,
     "The project has 100 atom types; the controls editor can keep at most 41 (this dialog shows 20): nothing is "
     "changed, edit the ANOM records with Edit all"},
    {"7-item JOBT", sevenItemLines, false},
};

// ---- the editors, each closed with OK without a change ----

struct EditorCase {
    const char* name;
    // Queues the button presses for every dialog that command will show, before command runs.
    std::function<void(kit::HeadlessBackend&)> script;
    std::function<void()> command;
    // Set only for the calibration sub-dialog case, which is skipped on projects whose polynomial
    // flag is false.
    bool needsPolynomial = false;
    // Marks cases whose script includes the atom types dialog; these are the cases that meet a
    // project's atomTypesRefusal.
    bool opensAtomTypes = false;
};

void editPhase(int p) {
    // The phase editor takes its phase from the UI request, so the number must be set before
    // EditPhase is called.
    uiRequest().editPhaseNumber = p;
    EditPhase();
}

const EditorCase EDITORS[] = {
    {"phase 1", [](kit::HeadlessBackend& k) { k.ScriptDialog(113).Press(1); }, [] { editPhase(1); }},
    {"phase 2", [](kit::HeadlessBackend& k) { k.ScriptDialog(113).Press(1); }, [] { editPhase(2); }},
    {"controls", [](kit::HeadlessBackend& k) { k.ScriptDialog(104).Press(1); }, EditControls},
    {"controls, regions cancelled",
     [](kit::HeadlessBackend& k) {
         // The presses queued for dialog 104 are used in order: 1096 first, then 1. The script for
         // dialog 105 covers the sub-dialog that the case name says is cancelled.
         k.ScriptDialog(104).Press(1096).Press(1);
         k.ScriptDialog(105).Press(2);
     },
     EditControls},
    {"controls, atom types cancelled",
     [](kit::HeadlessBackend& k) {
         // On the 100-atom-type project the refusal box appears instead, and the dialog 108 script
         // is never used; the test clears it.
         k.ScriptDialog(104).Press(1092).Press(1);
         k.ScriptDialog(108).Press(2);
     },
     EditControls, false, true},
    {"controls, regions OK",
     [](kit::HeadlessBackend& k) {
         k.ScriptDialog(104).Press(1096).Press(1);
         k.ScriptDialog(105).Press(1);
     },
     EditControls},
    {"controls, atom types OK",
     [](kit::HeadlessBackend& k) {
         k.ScriptDialog(104).Press(1092).Press(1);
         k.ScriptDialog(108).Press(1);
     },
     EditControls, false, true},
    {"controls, calibration cancelled",
     [](kit::HeadlessBackend& k) {
         // Runs only on the project with ICLT and POLY records.
         k.ScriptDialog(104).Press(1114).Press(1);
         k.ScriptDialog(110).Press(2);
     },
     EditControls, true},
    {"globals", [](kit::HeadlessBackend& k) { k.ScriptDialog(112).Press(1); }, EditGlobals},
    {"files", [](kit::HeadlessBackend& k) { k.ScriptDialog(101).Press(1); }, EditFiles},
};

// ---- what the editors read ----

struct ReadBack {
    JobControls controls, globals, files;
    ProjectFiles names;
    // The unique_ptr makes ReadBack movable but not copyable, so compare takes both read-backs by
    // const reference.
    std::unique_ptr<ProjectModel> model = std::make_unique<ProjectModel>();
};

// Each editor reads its records and is cancelled; the phase records are read
// as the phase editor reads them.
ReadBack readBack(kit::HeadlessBackend& kit) {
    ReadBack r;
    auto cancelled = [&](int dialog, void (*command)(), JobControls& into) {
        // Resetting the shared JobControls first means whatever is captured comes only from this
        // editor's own read.
        jobControls() = JobControls{};
        // Press(2) is the button the cancelled cases use, so the editor reads its records and
        // writes nothing.
        kit.ScriptDialog(dialog).Press(2);
        command();
        into = jobControls();
    };
    cancelled(104, EditControls, r.controls);
    cancelled(112, EditGlobals, r.globals);
    cancelled(101, EditFiles, r.files);
    // The file names are taken after the files editor has run, from the shared projectFiles.
    r.names = projectFiles();
    // The records are loaded from the trimmed working copy name and must be present before
    // ReadProjectModel parses them. They are freed only after parsing, and then the shared model
    // is copied.
    EXPECT_GE(LoadProjectRecords(std::string(TrimRight(projectFiles().workingCopyFile))), 1);
    EXPECT_TRUE(ReadProjectModel());
    FreeProjectRecords();
    *r.model = projectModel();
    return r;
}

// Differences beyond the precision a field is written with.
class Differences {
public:
    void Real(const std::string& what, float a, float b, int decimals) {
        // The tolerance is half a unit of the last written decimal, widened by 0.1 %, plus a 1e-6
        // relative term. With 5 decimals this gives 5.005e-6, plus 1e-4 when a is 100. With 0
        // decimals (restraint weights) it gives about 0.5.
        if (std::fabs(a - b) > 0.5f * std::pow(10.0f, float(-decimals)) * 1.001f + 1e-6f * std::fabs(a))
            add(what, std::to_string(a) + " / " + std::to_string(b));
    }
    template <size_t N>
    void Reals(const std::string& what, const std::array<float, N>& a, const std::array<float, N>& b, int decimals) {
        // Each element is reported under its own index, for example "controls ELAM[2]".
        for (size_t k = 0; k < N; ++k) Real(what + "[" + std::to_string(k) + "]", a[k], b[k], decimals);
    }
    // An E layout: a mantissa of `digits` digits.
    void Mantissa(const std::string& what, float a, float b, int digits) {
        // Relative tolerance of 5·10^-digits. With 6 digits and a = 19.98 this is about 1e-4. When
        // a is 0 the bound is 1e-30, so any nonzero b counts as a difference.
        if (std::fabs(a - b) > 5.0f * std::pow(10.0f, float(-digits)) * std::fabs(a) + 1e-30f)
            add(what, std::to_string(a) + " / " + std::to_string(b));
    }
    template <class T>
    void Same(const std::string& what, const T& a, const T& b) {
        // An exact comparison with operator==; the report says only "changed".
        if (!(a == b)) add(what, "changed");
    }
    std::string Text() const {
        // One line per difference. An empty string means nothing differed, which is what the test
        // expects.
        std::string all;
        for (const std::string& d : list_) all += d + "\n";
        return all;
    }
    bool Empty() const { return list_.empty(); }

private:
    void add(const std::string& what, const std::string& detail) { list_.push_back(what + ": " + detail); }
    std::vector<std::string> list_;
};

void compareJob(Differences& d, const std::string& who, const JobControls& a, const JobControls& b) {
    // All JOBT items are compared exactly, so a missing item that reads back as 0 must also read
    // back as 0 afterwards.
    d.Same(who + " JOBT", JobItems(a), JobItems(b));
    d.Same(who + " FRMT", a.rawDataFormat, b.rawDataFormat);
    d.Real(who + " BGSC", a.backgroundScale, b.backgroundScale, 5);
    d.Real(who + " CBGS", a.backgroundScaleCodeword, b.backgroundScaleCodeword, 5);
    d.Real(who + " ENVI", a.environmentalInfo, b.environmentalInfo, 3);
    d.Same(who + " UTPT", std::pair(a.printControl, a.correlationLimit), std::pair(b.printControl, b.correlationLimit));
    d.Reals(who + " ELAM", std::array{a.lambda1, a.lambda2, a.alpha2Ratio}, std::array{b.lambda1, b.lambda2, b.alpha2Ratio}, 6);
    d.Reals(who + " RLIM",
            std::array{a.peakBaseHalfwidths, a.monochromatorPolarisation, a.cylinderMuR, a.asymmetryLimitAngle,
                       a.synchrotronPolarisation, a.guinierAngle, a.autoDivergenceSlit, a.flatPlateMuT},
            std::array{b.peakBaseHalfwidths, b.monochromatorPolarisation, b.cylinderMuR, b.asymmetryLimitAngle,
                       b.synchrotronPolarisation, b.guinierAngle, b.autoDivergenceSlit, b.flatPlateMuT},
            5);
    d.Same(who + " RELX cycles", a.maxCycles, b.maxCycles);
    d.Reals(who + " RELX factors",
            std::array{a.convergenceLimit, a.relaxAtomic, a.relaxThermal, a.relaxProfile, a.relaxOther},
            std::array{b.convergenceLimit, b.relaxAtomic, b.relaxThermal, b.relaxProfile, b.relaxOther}, 2);
    d.Reals(who + " RELX range", std::array{a.twoThetaStart, a.twoThetaStep, a.twoThetaEnd},
            std::array{b.twoThetaStart, b.twoThetaStep, b.twoThetaEnd}, 5);
    d.Real(who + " DAMP", a.dampingFactor, b.dampingFactor, 5);
    d.Same(who + " ICLT", a.calibrationKind, b.calibrationKind);
    for (int k = 0; k < CALIBRATION_COEFFICIENTS; ++k)
        d.Mantissa(who + " POLY", a.calibrationCoefficients[k], b.calibrationCoefficients[k], 6);
    // Every slot up to EDITOR_MAX_EXCLUDED_REGIONS is compared, not just the counted ones, so
    // unused slots must also stay unchanged.
    for (int k = 0; k < EDITOR_MAX_EXCLUDED_REGIONS; ++k) d.Reals(who + " EXRG", a.excludedRegions[k], b.excludedRegions[k], 3);
    d.Same(who + " ANOM symbols", a.scatteringSymbols, b.scatteringSymbols);
    d.Reals(who + " ANOM f'", a.fPrime, b.fPrime, 5);
    d.Reals(who + " ANOM f''", a.fDoublePrime, b.fDoublePrime, 5);
    // Regions and scattering sets beyond what the editor holds are kept as a count plus their
    // record lines, and must come back verbatim.
    d.Same(who + " EXRG beyond", std::pair(a.excludedRegionsBeyond.count, a.excludedRegionsBeyond.lines),
           std::pair(b.excludedRegionsBeyond.count, b.excludedRegionsBeyond.lines));
    d.Same(who + " ANOM beyond", std::pair(a.scatteringSetsBeyond.count, a.scatteringSetsBeyond.lines),
           std::pair(b.scatteringSetsBeyond.count, b.scatteringSetsBeyond.lines));
    d.Reals(who + " ZETT", a.twoThetaZero, b.twoThetaZero, 5);
    d.Reals(who + " CZET", a.twoThetaZeroCodewords, b.twoThetaZeroCodewords, 3);
    d.Reals(who + " AXID", a.asymmetryParameters, b.asymmetryParameters, 5);
    d.Reals(who + " CAXI", a.asymmetryCodewords, b.asymmetryCodewords, 3);
    d.Reals(who + " WAVE", std::array{a.wavelength, a.wavelengthEsd}, std::array{b.wavelength, b.wavelengthEsd}, 6);
    d.Real(who + " CWAV", a.wavelengthCodeword, b.wavelengthCodeword, 3);
    // Background coefficients are checked to 1 decimal, a tolerance of about 0.05 plus 1e-6
    // relative.
    d.Reals(who + " BKGR", a.backgroundCoefficients, b.backgroundCoefficients, 1);
    d.Reals(who + " CBKG", a.backgroundCodewords, b.backgroundCodewords, 3);
}

void compareAtom(Differences& d, const std::string& who, const ModelAtom& a, const ModelAtom& b) {
    d.Same(who + " label", a.atomLabel, b.atomLabel);
    d.Same(who + " type", a.atomType, b.atomType);
    d.Reals(who + " values", a.atomValues, b.atomValues, 5);
    d.Reals(who + " codewords", a.atomCodewords, b.atomCodewords, 3);
    d.Same(who + " flags", a.atomFlags, b.atomFlags);
}

void compareModel(Differences& d, const ProjectModel& a, const ProjectModel& b, int phases) {
    // Only the first phases entries are compared; the caller passes the phase count from the
    // controls read-back.
    for (int p = 0; p < phases; ++p) {
        const ModelPhase& x = a.phases[p];
        const ModelPhase& y = b.phases[p];
        const std::string who = "phase " + std::to_string(p + 1);
        d.Same(who + " PHTI", x.phaseTitle, y.phaseTitle);
        d.Same(who + " SPGR", x.spaceGroup, y.spaceGroup);
        d.Same(who + " atoms", x.phaseAtomCount, y.phaseAtomCount);
        d.Reals(who + " PHNA vectors", x.orientationVectors, y.orientationVectors, 1);
        d.Reals(who + " PHNA Voigt", x.voigtVector, y.voigtVector, 1);
        d.Same(who + " PHMW mult", x.phaseMult, y.phaseMult);
        d.Reals(who + " PHMW", std::array{x.formulaWeight, x.absorptionCoefficient, x.electronCount},
                std::array{y.formulaWeight, y.absorptionCoefficient, y.electronCount}, 2);
        d.Mantissa(who + " SCAL", x.scaleFactor, y.scaleFactor, 4);
        d.Real(who + " overall B", x.overallB, y.overallB, 3);
        d.Reals(who + " CSCA", std::array{x.scaleCodeword, x.overallBCodeword}, std::array{y.scaleCodeword, y.overallBCodeword}, 3);
        d.Reals(who + " ASYM",
                std::array{x.orientationParameter1, x.asymmetryCorrection, x.orientationParameter2},
                std::array{y.orientationParameter1, y.asymmetryCorrection, y.orientationParameter2}, 5);
        d.Reals(who + " CASY",
                std::array{x.orientationParameter1Codeword, x.asymmetryCodeword, x.orientationParameter2Codeword},
                std::array{y.orientationParameter1Codeword, y.asymmetryCodeword, y.orientationParameter2Codeword}, 3);
        d.Reals(who + " CELL", x.cell, y.cell, 5);
        d.Reals(who + " CCEL", x.cellCodewords, y.cellCodewords, 3);
        d.Reals(who + " HWTH STSZ", x.halfWidths, y.halfWidths, 5);
        d.Reals(who + " CHWT CSTS", x.halfWidthCodewords, y.halfWidthCodewords, 3);
        d.Reals(who + " PKSH", x.peakShapes, y.peakShapes, 5);
        d.Reals(who + " CPKS", x.peakShapeCodewords, y.peakShapeCodewords, 3);
    }
    d.Same("ASYM flag", a.orientationKindFlag, b.orientationKindFlag);
    d.Same("atoms", a.totalAtomCount, b.totalAtomCount);
    // Atoms are compared up to the first project's count, capped at MAX_ATOMS. If the counts
    // differ, the "atoms" line already records it.
    for (int i = 0; i < std::min(a.totalAtomCount, MAX_ATOMS); ++i)
        compareAtom(d, "atom " + std::to_string(i + 1), a.atoms[i], b.atoms[i]);
    d.Same("uncounted atoms", a.uncountedAtoms.size(), b.uncountedAtoms.size());
    // Uncounted atoms are compared in pairs up to the shorter list; a size mismatch is reported
    // just above.
    for (size_t i = 0; i < std::min(a.uncountedAtoms.size(), b.uncountedAtoms.size()); ++i)
        compareAtom(d, "uncounted atom " + std::to_string(i + 1), a.uncountedAtoms[i], b.uncountedAtoms[i]);
    d.Same("restraints", a.restraintCount, b.restraintCount);
    d.Real("WRES", a.restraintWeightOverall, b.restraintWeightOverall, 2);
    // Restraints are compared up to the first project's count, capped at MAX_RESTRAINTS.
    for (int r = 0; r < std::min(a.restraintCount, MAX_RESTRAINTS); ++r) {
        const std::string who = "restraint " + std::to_string(r + 1);
        d.Same(who + " labels", a.restraints[r].restraintLabels, b.restraints[r].restraintLabels);
        d.Same(who + " codes", a.restraints[r].restraintCodes, b.restraints[r].restraintCodes);
        d.Real(who + " weight", a.restraints[r].restraintWeights, b.restraints[r].restraintWeights, 0);
        d.Real(who + " distance", a.restraints[r].restraintDistances, b.restraints[r].restraintDistances, 3);
    }
}

std::string compare(const ReadBack& a, const ReadBack& b) {
    Differences d;
    compareJob(d, "controls", a.controls, b.controls);
    compareJob(d, "globals", a.globals, b.globals);
    compareJob(d, "files", a.files, b.files);
    d.Same("title", a.names.projectTitle, b.names.projectTitle);
    // Iterates over seven pointers to ProjectFiles members. Trailing padding is trimmed, so only
    // the names themselves are compared.
    for (auto name : {&ProjectFiles::rawDataFile, &ProjectFiles::backgroundFile, &ProjectFiles::weightingFile,
                      &ProjectFiles::listingFile, &ProjectFiles::workingCopyFile, &ProjectFiles::summaryFile,
                      &ProjectFiles::fourierFile})
        d.Same("file name", std::string(TrimRight(a.names.*name)), std::string(TrimRight(b.names.*name)));
    d.Same("raw data present", a.names.rawDataPresent, b.names.rawDataPresent);
    // The phase count comes from the "before" controls and is clamped to 0..MAX_PHASES, so a bad
    // count cannot index past the phase array.
    compareModel(d, *a.model, *b.model, std::clamp(a.controls.phaseCount, 0, MAX_PHASES));
    return d.Text();
}

// ---- a refinement of the project file ----

struct RunResult {
    int refined = 0;
    float rwp = 0.0f;
};

RunResult refine(const fs::path& project) {
    EXPECT_EQ(engine::RunEngine(0, project.string()), 0) << project;
    // Both results are read from engine state after the run, so they describe only the run that
    // just ended.
    return {engine::engineJob().refinedCount, engine::refinementStatistics().rwp};
}

TEST(UnchangedOk, ChangesNothingAndRefinesAlike) {
    // Skips, rather than fails, when the example pattern has not been fetched.
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    for (const ProjectCase& project : PROJECTS) {
        RunResult baseline;
        {
            ProjectScene scene(project.lines());
            baseline = refine(scene.Project());
            // Each project must refine more than ten parameters for the later equality check to
            // mean something.
            EXPECT_GT(baseline.refined, 10) << project.name;
        }
        for (const EditorCase& editor : EDITORS) {
            if (editor.needsPolynomial && !project.polynomial) continue;
            SCOPED_TRACE(std::string(project.name) + ", " + editor.name);
            // Each editor gets a fresh scene, so nothing one editor writes can reach the next
            // case.
            ProjectScene scene(project.lines());
            // The "before" read runs and uses its own cancel scripts before the editor's script is
            // queued.
            const ReadBack before = readBack(*scene.kit);
            editor.script(*scene.kit);
            editor.command();
            EXPECT_TRUE(scene.kit->dialogErrors.empty()) << scene.kit->dialogErrors.front();
            // Only for the atom types cases on a project that names a refusal: exactly one box
            // with that exact text.
            if (editor.opensAtomTypes && project.atomTypesRefusal) {
                ASSERT_EQ(scene.kit->boxes.size(), 1u);
                EXPECT_EQ(scene.kit->boxes[0].text, project.atomTypesRefusal);
                // The unused dialog scripts and the box are cleared so that the later readBack and
                // the empty-box check start clean.
                scene.kit->dialogScripts.clear();   // the atom types dialog did not open
                scene.kit->boxes.clear();
            }
            EXPECT_TRUE(scene.kit->boxes.empty()) << scene.kit->boxes.front().text;
            const ReadBack after = readBack(*scene.kit);
            // compare returns "" when nothing differs. On failure, gtest prints the list of
            // differing fields.
            EXPECT_EQ(compare(before, after), "");
            scene.Update();
            const RunResult run = refine(scene.Project());
            // The number of refined parameters must match exactly; Rwp may differ by up to 0.01.
            EXPECT_EQ(run.refined, baseline.refined);
            EXPECT_NEAR(run.rwp, baseline.rwp, 0.01f);
        }
    }
}

// The Rwp of each cycle of the last run, from its listing.
std::vector<float> CycleRwps(const fs::path& listing) {
    std::vector<float> rwps;
    for (const std::string& line : ReadLines(listing)) {
        const size_t at = line.find("Rwp =");
        // The number is parsed from just after the five characters of "Rwp =". strtof skips
        // leading blanks, and a line with no number yields 0.
        if (at != std::string::npos) rwps.push_back(std::strtof(line.c_str() + at + 5, nullptr));
    }
    return rwps;
}

// The example with the power-series background (six terms, eleven cycles):
// refined, updated, the globals editor closed untouched and updated again,
// the next run starts where the first ended (it started at 25.02 % instead
// of 18.19 % while the sixth term was written -0.000007), every term read as
// the run wrote it (the small ones in the E form), none as 0.
TEST(UnchangedOk, APowerSeriesBackgroundRestartsWhereItEnded) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    std::vector<std::string> lines;
    int cbkg = 0;
    for (const std::string& line : exampleLines()) {
        // Each record is replaced by type. Post-incrementing cbkg means only the second CBKG
        // record (cbkg still 1 when tested) is replaced; the first and any later ones are copied.
        if (line.rfind("JOBT", 0) == 0) lines.push_back(Rec("JOBT", "    0    1    2    0    0    0    1    1"));
        else if (line.rfind("RELX", 0) == 0) lines.push_back(Rec("RELX", "   11  0.05 1.0  1.0  1.0  1.0     20.0      0.02     100.0"));
        else if (line.rfind("CBKG", 0) == 0 && cbkg++ == 1) lines.push_back(Rec("CBKG", "71.0      0.0       0.0       0.0       0.0"));
        else lines.push_back(line);
    }
    ProjectScene scene(lines);
    refine(scene.Project());
    // The cycle Rwps of the first run are read from the listing in the scene directory. The last
    // of them is the reference for the second run.
    const std::vector<float> first = CycleRwps(scene.dir / "%p.out");
    ASSERT_FALSE(first.empty());
    // Update, then the globals editor closed with OK, then Update again, so the project file holds
    // what that editor wrote.
    scene.Update();
    scene.kit->ScriptDialog(112).Press(1);
    EditGlobals();
    EXPECT_TRUE(scene.kit->boxes.empty()) << scene.kit->boxes.front().text;
    scene.Update();
    std::vector<float> terms;
    for (const std::string& line : ReadLines(scene.Project()))
        if (line.rfind("BKGR", 0) == 0 && terms.size() < 6) {
            std::istringstream in(line.substr(10));
            for (float v; in >> v;) terms.push_back(v);
        }
    ASSERT_GE(terms.size(), 6u);
    // Each of the six terms must have been written as a nonzero number, including the small ones
    // written in E form.
    for (size_t k = 0; k < 6; ++k) EXPECT_NE(terms[k], 0.0f) << "term " << k + 1;
    // Its first cycle is what matters here; the later ones (six power-series
    // terms can leave the normal matrix singular) are the cycle loop's.
    engine::RunEngine(0, scene.Project().string());
    const std::vector<float> second = CycleRwps(scene.dir / "%p.out");
    ASSERT_FALSE(second.empty());
    // The second run's first cycle must start within 0.005 of where the first run's last cycle
    // ended.
    EXPECT_NEAR(second.front(), first.back(), 0.005f);
}

}  // namespace
}  // namespace korvane::test
