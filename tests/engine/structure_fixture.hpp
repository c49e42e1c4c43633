// Test fixture: loads one structure of structure_factor_reference.txt into the
// engine blocks as phase 1 (operators, atoms with their site divisors, form
// factors, metric) with neutral profile and orientation settings.
#pragma once
#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine_state.hpp"

namespace korvane::engine::testing {

// One expected reflection: its Miller indices and the reference F squared and real part read from
// the file.
struct ReferenceReflection {
    int h, k, l;
    double fSquared, realPart;
};

// The structure's reference data. When the wanted name is never found, the reflections stay empty
// but the name is still that of the last structure header read.
struct ReferenceStructure {
    std::string name;
    std::vector<ReferenceReflection> reflections;
};

// Packs the five values into base-256 fields, with each index offset by 128, so h, k and l must
// lie in -128..127 and wavelength in 0..3. For example, phase 1, wavelength 1 and 0 0 0 give
// ((1408*256+128)*256+128) = 92307584.
inline int PackReflection(int phase, int wavelength, int h, int k, int l) {
    return (((phase * 4 + wavelength) * 256 + h + 128) * 256 + k + 128) * 256 + l + 128;
}

// Resets the engine and loads the named structure as phase 1; returns its
// reference reflections (empty when the name is not in the file).
inline ReferenceStructure LoadStructure(const std::string& wanted) {
    // Resets before reading so that no operators, atoms or reflections from an earlier load
    // remain.
    ZeroEngineData();
    AllocateWorkMatrices();
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/data/structure_factor_reference.txt");
    std::string line, key;
    double wavelength = 0.0;
    ReferenceStructure result;
    bool loading = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        fields >> key;
        // This line is read even outside the wanted structure, so the last wavelength line before
        // reading stops applies.
        if (key == "wavelength") {
            fields >> wavelength;
        } else if (key == "structure") {
            std::string name;
            fields >> name;
            // A header after the wanted structure ends reading, so only one structure's blocks are
            // loaded.
            if (loading)
                break;
            loading = name == wanted;
            result.name = name;
        } else if (!loading) {
            continue;
        } else if (key == "centric") {
            fields >> symmetryData().centricFactor[0];
        } else if (key == "metric") {
            for (int j = 0; j < 6; ++j)
                fields >> phaseStructure().phaseValue[0][PHASE_METRIC_FIRST + j];
        } else if (key == "operators") {
            int count = 0;
            fields >> count;
            symmetryData().operatorCount[0] = count;
            for (int o = 0; o < count; ++o) {
                // Each operator sits on its own line and fills every entry of its row.
                std::getline(in, line);
                std::istringstream op(line);
                for (float& v : symmetryData().operators[0][o])
                    op >> v;
            }
        } else if (key == "atoms") {
            int count = 0;
            fields >> count;
            phaseStructure().atomCount[0] = count;
            for (int a = 0; a < count; ++a) {
                std::getline(in, line);
                std::istringstream atom(line);
                std::string label;
                float divisor = 1.0f;
                auto& value = atomTable().atomValue[a];
                auto& coeff = scatteringTables().formFactorCoeff[a];
                atom >> label;
                for (int j = 0; j < 9; ++j)
                    atom >> coeff[j];
                atom >> scatteringTables().fPrime[a] >> scatteringTables().fDoublePrime[a];
                atom >> value[ATOM_X] >> value[ATOM_Y] >> value[ATOM_Z] >> value[ATOM_B] >>
                    value[ATOM_OCCUPANCY] >> divisor;
                for (int j = 0; j < 6; ++j)
                    atom >> value[ATOM_BETA_FIRST + j];
                // Occupancy is divided by the site divisor, so occupancy 1 with divisor 4 becomes
                // 0.25. The divisor is also kept, truncated to int, in the atom's first flag.
                value[ATOM_OCCUPANCY] /= divisor;
                atomTable().atomName[a] = label;
                // Each atom gets its own scattering set, numbered from 1, matching its row of
                // form-factor coefficients.
                atomTable().atomScatteringSet[a] = a + 1;
                atomTable().atomFlags[a][0] = static_cast<int>(divisor);
            }
        } else if (key == "reflections") {
            int count = 0;
            fields >> count;
            for (int r = 0; r < count; ++r) {
                ReferenceReflection ref;
                in >> ref.h >> ref.k >> ref.l >> ref.fSquared >> ref.realPart;
                result.reflections.push_back(ref);
            }
        }
    }
    // Set after the file is read: job type 3, profile function 1 and a single phase.
    EngineJob& job = engineJob();
    job.jobType = 3;
    job.profileFunction = 1;
    job.phaseCount = 1;
    InstrumentSettings& instrument = instrumentSettings();
    // Both wavelength slots get the same value, each with weight 1.
    instrument.wavelength = {static_cast<float>(wavelength), static_cast<float>(wavelength)};
    instrument.wavelengthWeight = {1.0f, 1.0f};
    globalParameters().globalValue[GLOBAL_WAVELENGTH] = static_cast<float>(wavelength);
    auto& phase = phaseStructure().phaseValue[0];
    phase[PHASE_SCALE] = 1.0f;
    phase[PHASE_U + 2] = 0.01f;
    phase[PHASE_ORIENTATION_1] = 1.0f;
    phase[PHASE_ORIENTATION_2] = 1.0f;
    phase[PHASE_SHAPE_FIRST] = 0.5f;
    phaseStructure().orientationVectors[0] = {0, 0, 1, 0, 1, 0};
    phaseStructure().halfWidthAnisotropy[0] = {0, 0, 1};
    ReflectionList& list = reflectionList();
    for (std::size_t r = 0; r < result.reflections.size(); ++r) {
        const ReferenceReflection& ref = result.reflections[r];
        // Each code is for phase 1 and wavelength 1, in file order.
        list.reflectionCode[r] = PackReflection(1, 1, ref.h, ref.k, ref.l);
    }
    // Marks how many of the packed codes are valid for phase 1.
    list.phaseReflectionCount[0] = static_cast<int>(result.reflections.size());
    return result;
}

}  // namespace korvane::engine::testing
