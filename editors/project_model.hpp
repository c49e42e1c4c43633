// The phases as the editors, New project and the CIF import hold them in
// memory for the whole run: title, space group, cell, the PHNA values and
// the atoms with their e.s.d.s.
#pragma once
#include <array>
#include <string>

namespace korvane {

constexpr int MODEL_PHASES = 10;
constexpr int MODEL_ATOMS = 500;        // atoms of one phase
constexpr int ATOM_VALUES = 11;         // x, y, z, occupancy, B, six anisotropic terms
constexpr int ATOM_ANISO_FIRST = 5;     // index of the first anisotropic term

struct ModelAtom {
    std::string label;                  // 4 characters
    int element = 1;                    // atomic number
    std::array<float, ATOM_VALUES> value{};
    std::array<float, ATOM_VALUES> esd{};
};

struct ModelPhase {
    std::string title;                  // 60 characters
    int atomCount = 0;
    std::string spaceGroup;             // 20 characters, spaced upper case
    std::array<float, 6> cell{};        // a, b, c in Angstrom; alpha, beta, gamma in degrees
    std::array<float, 6> cellEsd{};
    std::array<float, 6> phnaOuter{};   // PHNA values 1-3 and 7-9
    std::array<float, 3> phnaMiddle{};  // PHNA values 4-6
    std::array<ModelAtom, MODEL_ATOMS> atoms{};
};

struct ProjectModel {
    std::array<ModelPhase, MODEL_PHASES> phases{};
};

ProjectModel& projectModel();   // the program's one instance

}  // namespace korvane
