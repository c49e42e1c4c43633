// Helpers of the run-driver and input-step tests: a scratch project directory
// that is the current directory during the test, the headless kit with a log
// window and a fixed clock, a small stand-in element table, and the input
// stages of other files replaced by no-ops.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/file_slots.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "engine/input/engine_input.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/input_controls.hpp"
#include "engine/input/run_driver.hpp"
#include "kit/headless.hpp"
#include "tests/test_files.hpp"

namespace korvane::engine::testing {

// The element symbols of the scattering tables, 1 to 100.
inline constexpr std::array<const char*, 100> ELEMENT_SYMBOLS = {
    "H ", "He", "Li", "Be", "B ", "C ", "N ", "O ", "F ", "Ne", "Na", "Mg", "Al", "Si", "P ",
    "S ", "Cl", "Ar", "K ", "Ca", "Sc", "Ti", "V ", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",
    "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y ", "Zr", "Nb", "Mo", "Tc", "Ru", "Rh",
    "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I ", "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd",
    "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W ", "Re",
    "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U ", "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Ow", "D "};

// Stand-in scattering data that show where each number went: coefficient k
// of element z is z + k / 10, f' is -z / 10 and f'' z / 100 at the X-ray
// wavelength; a neutron lookup gives the scattering length z / 1000.
inline std::array<float, 11> FakeScatteringData(float wavelength, int z) {
    std::array<float, 11> d{};
    if (wavelength <= 0) {
        d[9] = z / 1000.f;
        return d;
    }
    for (int k = 0; k < 9; ++k) d[k] = z + (k + 1) / 10.f;
    d[9] = -z / 10.f;
    d[10] = z / 100.f;
    return d;
}

inline void InstallFakeCrystalServices() {
    CrystalServices& s = crystalServices();
    s.elementNumber = [](std::string_view name) {
        std::string two(name.substr(0, 2));
        two.resize(2, ' ');
        for (int z = 1; z <= 100; ++z)
            if (two == ELEMENT_SYMBOLS[z - 1]) return z;
        return 0;
    };
    s.elementSymbol = [](int z) { return std::string(ELEMENT_SYMBOLS[z - 1]); };
    s.scatteringData = FakeScatteringData;
    s.cylinderAbsorption = [](float muR) {
        std::array<float, ABSORPTION_TABLE_SIZE> t{};
        t.fill(1.0f + muR);
        return t;
    };
}

// The engine's steps after the input and its input stages doing nothing, with
// the stand-in crystal services, so a run goes through the driver's own path;
// everything is put back at the end.
struct IdleEngineSteps {
    EngineSteps saved = engineSteps();
    IdleEngineSteps() {
        auto none = [](int&) {};
        engineSteps() = {none, none, none};
        inputStageHooks() = {none, none, none};
        InstallFakeCrystalServices();
    }
    ~IdleEngineSteps() {
        engineSteps() = saved;
        inputStageHooks() = DefaultInputStageHooks();
        crystalServices() = DefaultCrystalServices();
    }
    IdleEngineSteps(const IdleEngineSteps&) = delete;
    IdleEngineSteps& operator=(const IdleEngineSteps&) = delete;
};

// A scratch directory made the current directory, with the kit and the
// stand-ins installed; everything is put back at the end.
class RunScene {
public:
    RunScene() : kit_(kit::InstallHeadless()) {
        dir_ = korvane::test::MakeScratchDirectory("korvane-run-");
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        shellState().logWindow = kit_.OpenTextWindow({0, 0, 10, 10, "KORVANE Log", 0}, 10);
        kit::SetFixedClock({2026, 3, 14, 9, 5, 0});
        InstallFakeCrystalServices();
        auto none = [](int&) {};
        inputStageHooks() = {none, none, none};
        ZeroEngineData();
    }
    ~RunScene() {
        CloseSlot(engineFiles().listFileSlot);
        CloseSlot(engineFiles().parameterFileSlot);
        engineFiles().listFileSlot = engineFiles().parameterFileSlot = 0;
        inputStageHooks() = DefaultInputStageHooks();
        crystalServices() = DefaultCrystalServices();
        kit::UseSystemClock();
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    RunScene(const RunScene&) = delete;
    RunScene& operator=(const RunScene&) = delete;

    kit::HeadlessBackend& kit() { return kit_; }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::vector<std::string> LogLines() const { return kit_.LogLines(); }

    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
    // The names in the scene's directory (links and FIFOs too), sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    kit::HeadlessBackend& kit_;
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

// A scene whose runs go through the real input stages and crystal services,
// as a project runs in the program.
struct RealRunScene : RunScene {
    RealRunScene() {
        inputStageHooks() = DefaultInputStageHooks();
        crystalServices() = DefaultCrystalServices();
    }
};

// Copies file of the scene to path, when both are there (an empty path
// keeps nothing).
inline void KeepSceneFile(const RunScene& scene, const std::string& file, const std::string& path) {
    if (!path.empty() && scene.Exists(file))
        std::filesystem::copy_file(scene.path(file), path, std::filesystem::copy_options::overwrite_existing);
}

// The lines of a text file.
inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A value as a record gives it, short enough that a record's values stay
// within its 80 columns.
inline std::string RecordNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// One record line: the key in columns 1-4, the data from column 11.
inline std::string Rec(const std::string& key, const std::string& data) {
    std::string line = key;
    line.resize(10, ' ');
    return line + data + "\n";
}

// The outcome of the input step on one project's records.
struct InputResult {
    int refineFlag = -1;
    int errorFlag = -1;
    std::vector<std::string> listing;
    // The last listing line, or "" for an empty listing.
    std::string LastLine() const { return listing.empty() ? "" : listing.back(); }
    bool Contains(const std::string& line) const {
        for (const auto& l : listing)
            if (l == line) return true;
        return false;
    }
};

// Loads records (one project's text) and runs the input step with a fresh
// listing "input.out" in the scene's directory.
inline InputResult RunInput(RunScene& scene, const std::string& records) {
    scene.Write("input.rec", records);
    ZeroEngineData();
    LoadProjectRecords(scene.path("input.rec"));
    EngineFiles& files = engineFiles();
    OpenFileOnFreeUnit(files.listFileSlot, scene.path("input.out"), "unknown");
    files.listFileName = scene.path("input.out");
    InputResult r;
    ReadEngineInput(r.refineFlag, r.errorFlag);
    CloseSlot(files.listFileSlot);
    files.listFileSlot = 0;
    r.listing = SplitLines(scene.Read("input.out"));
    return r;
}

}  // namespace korvane::engine::testing
