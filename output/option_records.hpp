// The values that the small option dialogs edit: DIST (distance options),
// TABL (table options), CRYS (crystallinity) and FORD, FLIM, PTIT (Fourier).
#pragma once
#include <array>
#include <string>

namespace korvane {

struct OptionRecords {
    // DIST: Angstrom; output mode below 2 distances only, 2 with angles, 3 extended.
    float distMaxDistance = 3.0f, distMaxAngleDistance = 2.0f;
    float distMinDistance = 0.0f, distMinAngleDistance = 0.0f;
    int distOutputMode = 2;
    // TABL: decimals of coordinates, occupancies and anisotropic terms; 1 beta, 2 U.
    int tablCoordinateDecimals = 4, tablOccupancyDecimals = 1;
    int tablAnisotropicDecimals = 4, tablThermalFactorType = 1;
    // CRYS: the two-theta limits (degrees) and the two crystallinities (percent).
    float crystallinityLowLimit = 0.0f, crystallinityHighLimit = 0.0f;
    float crystallinityWeighted = 0.0f, crystallinityUnweighted = 0.0f;
    // FORD, FLIM, PTIT.
    int synthesisType = 2, positiveScanLevel = 0, negativeScanLevel = 0;
    float f000 = 0.0f, maxSinThetaOverLambda = 0.0f, minSinThetaOverLambda = 0.0f;
    float sigmaCutoff = 0.0f;
    std::array<float, 6> mapLimits{};    // xmin, xmax, ymin, ymax, zmin, zmax
    std::string mapTitle;                // 40 characters
};

OptionRecords& optionRecords();   // the program's one instance

}  // namespace korvane
