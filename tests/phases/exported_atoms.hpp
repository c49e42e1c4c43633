// The atoms of a project as Output > CIF exports them: each row of the
// atom-site loop with its label, occupancy and type symbol, for the tests
// that follow an imported phase into its export.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "output/cif_export.hpp"

namespace korvane::test {

struct ExportedAtom {
    std::string label, occupancy, type;
    bool operator==(const ExportedAtom&) const = default;
};

// The rows of the atom-site loops (one per phase) of the CIF file written
// for the project; empty when the export fails. Each row holds the label,
// x, y, z, the occupancy, U, the displacement type and the type symbol.
inline std::vector<ExportedAtom> ExportedAtoms(const std::filesystem::path& project, const std::filesystem::path& cif) {
    std::vector<ExportedAtom> atoms;
    if (kv_cif(project.string(), cif.string()) != 0) return atoms;
    std::ifstream in(cif);
    bool rows = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (rows && w.size() == 8) atoms.push_back({w[0], w[4], w[7]});
        rows = w.size() == 1 && w[0] == "_atom_site_type_symbol" ? true : rows && !w.empty();
    }
    return atoms;
}

}  // namespace korvane::test
