// The control stages of the engine input step, in the order it runs them:
// output controls (UTPT, DSPL), wavelengths and corrections (CWAV, WAVE, ELAM,
// RLIM), cycle controls (RELX, DAMP, LIMP, BLOK), excluded regions and
// scattering sets (EXRG, ANOM, AXTB, BXTB, CXTB) and the global parameters
// (ZETT, CZET, AXID, CAXI, CBGS, BGSC, CBKG, BKGR, CRYS). Each returns false
// after writing its failure line to the listing.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "crystal/elements.hpp"
#include "engine/input/engine_input.hpp"

namespace korvane::engine {

constexpr int DEFAULT_PRINT_CONTROL = 25;
constexpr int DEFAULT_CORRELATION_LIMIT = 90;
constexpr int BACKGROUND_RECORDS = 5;  // CBKG and BKGR records of five terms
constexpr float NEUTRON_LOOKUP_WAVELENGTH = -0.1f;

// The element and absorption data that the scattering sets and the cylinder
// absorption table are built from: the crystallographic library's unless a
// test replaces them. A service that is not installed ends its stage with a
// listing line and the error flag.
struct CrystalServices {
    // 1..100 for the symbol in the first two characters (case matters), else 0.
    std::function<int(std::string_view name)> elementNumber;
    // The two-character symbol of element z.
    std::function<std::string(int z)> elementSymbol;
    // a1 b1 a2 b2 a3 b3 a4 b4 c f' f'' for a positive wavelength; zeros, the
    // neutron scattering length and 0 otherwise.
    std::function<std::array<float, crystal::SCATTERING_VALUES>(float wavelength, int z)>
        scatteringData;
    // The absorption factor of a cylinder of muR for theta 0.0 to 90.0 by 0.1.
    std::function<std::array<float, ABSORPTION_TABLE_SIZE>(float muR)> cylinderAbsorption;
};
CrystalServices& crystalServices();
CrystalServices DefaultCrystalServices();  // the crystallographic library's

bool ReadOutputControls();    // UTPT, DSPL
bool ReadWavelengths();       // CWAV, WAVE or ELAM, the wavelength line
bool ReadCorrections();       // RLIM, the corrections block, absorption
bool ReadCycleControls();     // RELX, DAMP, LIMP, BLOK
bool ReadExcludedRegions();   // EXRG
bool ReadScatteringSets();    // ANOM with AXTB, BXTB, CXTB, or all elements
bool ReadGlobalParameters();  // the 33 global slots and CRYS

}  // namespace korvane::engine
