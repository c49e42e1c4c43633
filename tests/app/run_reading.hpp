// What a run reads from a project: every value the run's input step takes
// from the records (the measured pattern left unread), and the names of the
// files it opens, each by a name that says where it came from ("JOBT
// background kind", "phase 1 CELL 4", "phase 1 atom 2 flag 1"). The tests
// that check that a command leaves a project's values as they were compare
// two readings with ReadingChanges.
#pragma once
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/base/file_slots.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/engine_input.hpp"
#include "engine/input/input_end.hpp"
#include "engine/input/phase_coding.hpp"
#include "engine/input/phase_input.hpp"
#include "kit/headless.hpp"
#include "tests/test_files.hpp"

namespace korvane::test {

struct RunReading {
    bool read = false;     // the input step ended without a failure
    std::string failure;   // else the listing's last line (or why the file was not loaded)
    std::map<std::string, std::string> job;                   // the project-wide values
    std::vector<std::map<std::string, std::string>> phases;   // each phase's values, its atoms' among them
};

namespace reading_detail {

inline std::string Number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Values of a block under name, numbered from 1 after it.
template <class Values>
void PutAll(std::map<std::string, std::string>& into, const std::string& name, const Values& values, size_t count) {
    for (size_t k = 0; k < count; ++k) into[name + " " + std::to_string(k + 1)] = Number(double(values[k]));
}

// The project-wide values as the input step has read them, before the
// phases: the blocks the later stages work on (codewords numbered, the
// range extended by the first phase's widths) are taken as read.
inline void CollectJob(RunReading& r) {
    using namespace engine;
    const EngineJob& job = engineJob();
    const InputStepValues& v = inputStepValues();
    const InstrumentSettings& inst = instrumentSettings();
    const GlobalParameters& g = globalParameters();
    auto& j = r.job;
    j["TITL"] = std::string(TrimRight(job.jobTitle));
    j["FRMT"] = Number(v.formatCode);
    j["JOBT job"] = Number(job.jobType);
    j["JOBT profile"] = Number(job.profileFunction);
    j["JOBT phases"] = Number(job.phaseCount);
    j["JOBT background kind"] = Number(job.backgroundType);
    j["JOBT excluded regions"] = Number(job.excludedRegionCount);
    j["JOBT scattering sets"] = Number(job.scatteringSetCount);
    j["JOBT weighting"] = Number(job.weightingScheme);
    j["JOBT binning"] = Number(v.binningFactor);
    j["JOBT observed data"] = Number(v.observedDataFlag);
    j["UTPT"] = Number(job.printControl) + " " + Number(job.correlationLimit);
    PutAll(j, "DSPL", job.dsplList, size_t(std::clamp(job.dsplList[0], 0, MAX_DSPL_ENTRIES) + 1));
    j["RELX cycles"] = Number(job.maxCycles);
    j["RELX limit"] = Number(job.convergenceLimit);
    PutAll(j, "RELX factor", v.relaxationFactors, 4);
    PutAll(j, "RELX range", std::array{inst.rangeStart, inst.rangeStep, inst.rangeEnd}, 3);
    PutAll(j, "wavelength", inst.wavelength, 2);
    PutAll(j, "wavelength weight", inst.wavelengthWeight, 2);
    j["CWAV"] = Number(v.wavelengthCodeword);
    PutAll(j, "RLIM",
           std::array{inst.peakBase, inst.monochromatorCorrection, inst.cylinderMuR, inst.asymmetryLimitAngle,
                      inst.synchrotronPolarisation, inst.guinierAngle, v.autoDivergenceFootprint, inst.flatPlateMuT},
           8);
    j["DAMP"] = Number(inst.diagonalDamping);
    PutAll(j, "CRYS", inst.crystallinityLimits, 2);
    for (int k = 0; k < std::clamp(job.excludedRegionCount, 0, MAX_EXCLUDED_REGIONS); ++k)
        j["EXRG " + std::to_string(k + 1)] = Number(inst.excludedFrom[k]) + " " + Number(inst.excludedTo[k]);
    const ParameterLimits& limits = parameterLimits();
    for (int k = 0; k < std::clamp(limits.limitList[0], 0, MAX_PARAMETER_LIMITS); ++k)
        j["LIMP " + std::to_string(k + 1)] = Number(limits.limitList[k + 1]) + " " + Number(limits.limitValue[k]);
    for (int k = 0; k < std::clamp(v.blockRuleCount, 0, MAX_BLOCK_RULES); ++k)
        j["BLOK " + std::to_string(k + 1)] = Number(v.blockRules[k].blockedParameter) + " " +
                                             Number(v.blockRules[k].value) + " " +
                                             Number(v.blockRules[k].conditionParameter);
    j["ICLT"] = Number(v.calibrationKind);
    PutAll(j, "POLY", v.polynomialCoefficients, size_t(std::clamp(v.coefficientCount, 0, MAX_POLYNOMIAL_COEFFICIENTS)));
    for (int k = 0; k < std::clamp(v.knotCount, 0, MAX_SPLINE_KNOTS); ++k)
        j["SPLC " + std::to_string(k + 1)] = Number(v.splineKnots[k].abscissa) + " " +
                                             Number(v.splineKnots[k].twoTheta) + " " +
                                             Number(v.splineKnots[k].secondDerivative);
    PutAll(j, "global value", g.globalValue, GLOBAL_SLOTS);
    PutAll(j, "global codeword", g.globalCodeword, GLOBAL_SLOTS);
    const ScatteringTables& t = scatteringTables();
    for (int k = 0; k < std::clamp(job.scatteringSetCount, 0, MAX_SCATTERING_SETS); ++k)
        j["ANOM " + std::to_string(k + 1)] = std::string(TrimRight(t.scatteringName[k])) + " " +
                                             Number(t.fPrime[k]) + " " + Number(t.fDoublePrime[k]);
}

// Phase p's values as its records are read, before its codewords are
// numbered; its atoms follow those of the phases before it from first.
inline void CollectPhase(RunReading& r, int p, int first) {
    using namespace engine;
    const PhaseStructure& ph = phaseStructure();
    const AtomTable& atoms = atomTable();
    std::map<std::string, std::string> phase;
    phase["PHTI"] = std::string(TrimRight(ph.phaseTitle[p]));
    phase["SPGR"] = std::string(TrimRight(ph.spaceGroupSymbol[p]));
    phase["Laue class"] = Number(ph.laueClass[p]);
    phase["atoms"] = Number(ph.atomCount[p]);
    PutAll(phase, "PHNA vector", ph.orientationVectors[p], 6);
    PutAll(phase, "PHNA anisotropy", ph.halfWidthAnisotropy[p], 3);
    PutAll(phase, "CELL", ph.inputCell[p], 6);
    phase["ASYM kind"] = Number(ph.orientationKind[p]);
    const auto& value = ph.phaseValue[p];
    const std::pair<const char*, int> slots[] = {
        {"scale", PHASE_SCALE},       {"overall B", PHASE_OVERALL_B},     {"U", PHASE_U},
        {"V", PHASE_U + 1},           {"W", PHASE_U + 2},                 {"orientation 1", PHASE_ORIENTATION_1},
        {"orientation 2", PHASE_ORIENTATION_2}, {"asymmetry", PHASE_ASYMMETRY}, {"shape 1", PHASE_SHAPE_FIRST},
        {"shape 2", PHASE_SHAPE_FIRST + 1},     {"shape 3", PHASE_SHAPE_FIRST + 2}, {"right U", PHASE_RIGHT_U},
        {"right V", PHASE_RIGHT_U + 1},         {"right W", PHASE_RIGHT_U + 2},
        {"right shape 1", PHASE_RIGHT_SHAPE_FIRST}, {"right shape 2", PHASE_RIGHT_SHAPE_FIRST + 1},
        {"right shape 3", PHASE_RIGHT_SHAPE_FIRST + 2}, {"fault probability", PHASE_FAULT_PROBABILITY},
        {"size", PHASE_SIZE}};
    for (const auto& [name, slot] : slots) phase[name] = Number(value[size_t(slot)]);
    for (int a = 0; a < std::clamp(ph.atomCount[p], 0, engine::MAX_ATOMS - first); ++a) {
        const int at = first + a;
        const std::string who = "atom " + std::to_string(a + 1) + " ";
        phase[who + "label"] = std::string(TrimRight(atoms.atomName[at]));
        phase[who + "type"] = Number(atoms.atomScatteringSet[at]);
        PutAll(phase, who + "value", atoms.atomValue[at], ATOM_SLOTS);
        PutAll(phase, who + "flag", atoms.atomFlags[at], 4);
    }
    r.phases.push_back(std::move(phase));
}

// The codewords of phase p and its atoms as the coding has read them (a
// refinement's only: a calculation reads none).
inline void CollectCodewords(RunReading& r, int p, int first) {
    using namespace engine;
    const PhaseStructure& ph = phaseStructure();
    auto& phase = r.phases[size_t(p)];
    PutAll(phase, "codeword", ph.phaseCodeword[p], PHASE_SLOTS);
    for (int a = 0; a < std::clamp(ph.atomCount[p], 0, engine::MAX_ATOMS - first); ++a)
        PutAll(phase, "codeword of atom " + std::to_string(a + 1), atomTable().atomCodeword[first + a], ATOM_SLOTS);
}

// The restraints, once every phase is read.
inline void CollectRestraints(RunReading& r) {
    using namespace engine;
    const RestraintTable& rt = restraintTable();
    for (int k = 0; k < std::clamp(rt.restraintCount, 0, engine::MAX_RESTRAINTS); ++k) {
        std::string restraint;
        for (int a : rt.restraintAtoms[k]) restraint += Number(a) + " ";
        r.job["restraint " + std::to_string(k + 1)] = restraint + Number(rt.restraintDistance1[k]) + " " +
                                                      Number(rt.restraintWeight1[k]) + " " +
                                                      Number(rt.restraintDistance2[k]) + " " +
                                                      Number(rt.restraintWeight2[k]);
    }
}

}  // namespace reading_detail

// The project file at path read as a run reads it; nothing is written
// beside it (the listing goes to a scratch folder), and the boxes and log
// lines the reading shows are taken back (a headless kit is installed when
// none is).
inline RunReading ReadAsTheRun(const std::filesystem::path& project) {
    namespace fs = std::filesystem;
    RunReading r;
    if (!kit::IsInstalled()) kit::InstallHeadless();
    kit::HeadlessBackend* kit = dynamic_cast<kit::HeadlessBackend*>(&kit::backend());
    const size_t boxes = kit ? kit->boxes.size() : 0;
    const int logWindow = shellState().logWindow;
    const size_t logged = kit && kit->windows.count(logWindow) ? kit->windows.at(logWindow).lines.size() : 0;
    engine::ZeroEngineData();
    if (LoadProjectRecords(project.string()) < 1) {
        r.failure = "the project's records could not be loaded";
    } else {
        for (const char* key : {"PWDT", "PWBG", "PWWG", "PWPR", "PWUT", "PWSM", "PWFO"}) {
            std::string name;
            if (FindNameRecord(key, name)) r.job[key] = name;
        }
        const fs::path scratch = MakeScratchDirectory("korvane-reading-");
        engine::EngineFiles& files = engine::engineFiles();
        const fs::path listing = scratch / "reading.out";
        OpenFileOnFreeUnit(files.listFileSlot, listing.string(), "unknown");
        files.listFileName = listing.string();
        engine::InputStageHooks& hooks = engine::inputStageHooks();
        const engine::InputStageHooks saved = hooks;
        hooks = engine::DefaultInputStageHooks();
        hooks.readMeasuredPattern = [&r](int&) { reading_detail::CollectJob(r); };
        hooks.readPhases = [&r](int& error) {   // as the run's phase loop, each phase taken as read
            const engine::EngineJob& job = engine::engineJob();
            const bool refine = job.jobType == 1 || job.jobType == 2;
            engine::reflectionList().phaseReflectionCount.fill(0);
            for (int p = 0, first = 0; p < job.phaseCount; first += engine::phaseStructure().atomCount[p], ++p) {
                if (!engine::ReadPhaseRecords(p, first)) return void(error = 1);
                reading_detail::CollectPhase(r, p, first);
                if (refine && !(engine::CodePhaseAtoms(p, first) && engine::CodePhaseSlots(p))) return void(error = 1);
                reading_detail::CollectCodewords(r, p, first);
                if (!engine::FinishPhase(p)) return void(error = 1);
            }
        };
        int refine = 0, error = 0;
        engine::ReadEngineInput(refine, error);
        hooks = saved;
        CloseSlot(files.listFileSlot);
        files.listFileSlot = 0;
        FreeProjectRecords();
        const std::vector<std::string> lines = ReadLines(listing);
        std::error_code ec;
        fs::remove_all(scratch, ec);
        r.read = error == 0;
        if (r.read) reading_detail::CollectRestraints(r);
        else r.failure = lines.empty() ? "the input step failed" : lines.back();
    }
    if (kit) {
        kit->boxes.resize(std::min(boxes, kit->boxes.size()));
        if (kit->windows.count(logWindow)) {
            auto& lines = kit->windows.at(logWindow).lines;
            lines.resize(std::min(logged, lines.size()));
        }
    }
    return r;
}

// The text as a file holds it read as lines: each line ended by a line
// feed, whether it ended in CR LF, a lone CR or a line feed.
inline std::string AsLines(const std::string& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r') text += bytes[i];
        else if (i + 1 >= bytes.size() || bytes[i + 1] != '\n') text += '\n';
    }
    return text;
}

// Project text read as a run reads it, from a file of its own in a scratch
// folder.
inline RunReading ReadTextAsTheRun(const std::string& bytes) {
    const std::filesystem::path scratch = MakeScratchDirectory("korvane-reading-text-");
    WriteText(scratch / "project.rec", bytes);
    RunReading r = ReadAsTheRun(scratch / "project.rec");
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return r;
}

// What a command may change in a reading: values it names (by the start of
// their names) left out, and phases it adds or deletes.
struct ReadingScope {
    std::vector<std::string> changes;   // job values and phase values whose names begin so
    int deletedPhase = 0;               // 1-based: the phases after it are compared one place down
    bool phaseAdded = false;            // one phase more after
    bool atomsAdded = false;            // more atoms after (each phase's atoms before compared)
};

// The values of before that after does not hold alike, one line each
// ("" when none), within scope.
inline std::string ReadingChanges(const RunReading& before, const RunReading& after, const ReadingScope& scope = {}) {
    if (!before.read) return "the project read before failed: " + before.failure + "\n";
    if (!after.read) return "the project does not read after: " + after.failure + "\n";
    auto left = [&](const std::string& name) {
        for (const std::string& c : scope.changes)
            if (name.rfind(c, 0) == 0) return true;
        return false;
    };
    std::string changed;
    auto compare = [&](const std::string& where, const std::map<std::string, std::string>& a,
                       const std::map<std::string, std::string>& b, bool atomsMayGrow) {
        for (const auto& [name, value] : a) {
            if (left(name) || (atomsMayGrow && name == "atoms")) continue;
            const auto found = b.find(name);
            const std::string now = found == b.end() ? "(none)" : found->second;
            if (now != value) changed += where + name + ": " + value + " -> " + now + "\n";
        }
    };
    const bool counts = scope.phaseAdded || scope.deletedPhase > 0;
    std::map<std::string, std::string> jobBefore = before.job;
    if (counts) {   // the phase count, and the atom types of a phase deleted
        jobBefore.erase("JOBT phases");
        std::erase_if(jobBefore, [&](const auto& v) {
            return scope.deletedPhase > 0 && v.first.rfind("scattering set", 0) == 0 && !after.job.count(v.first);
        });
    }
    compare("", jobBefore, after.job, false);
    const size_t expected = before.phases.size() + (scope.phaseAdded ? 1 : 0) - (scope.deletedPhase > 0 ? 1 : 0);
    if (after.phases.size() != expected)
        changed += "phases: " + std::to_string(before.phases.size()) + " -> " +
                   std::to_string(after.phases.size()) + "\n";
    for (size_t p = 0; p < before.phases.size(); ++p) {
        if (int(p) + 1 == scope.deletedPhase) continue;
        const size_t now = scope.deletedPhase > 0 && int(p) + 1 > scope.deletedPhase ? p - 1 : p;
        if (now >= after.phases.size()) continue;
        compare("phase " + std::to_string(p + 1) + " ", before.phases[p], after.phases[now], scope.atomsAdded);
    }
    return changed;
}

}  // namespace korvane::test
