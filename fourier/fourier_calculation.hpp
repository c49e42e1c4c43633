// The Fourier calculation of phase 1: its working data, the command, the
// driver with its files, the header data and the reflections expanded by
// symmetry into Fourier coefficients. The summation is fourier_summation.hpp,
// the peak search fourier_peaks.hpp.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

constexpr int MAX_EXPANDED_REFLECTIONS = 20000;
constexpr int MAX_MAP_GRID_POINTS = 28;       // grid points per map axis
constexpr int MAX_FOURIER_OPERATORS = 192;

// The working data of one calculation; refilled by every calculation.
struct FourierCalcData {
    float cellA = 0, cellB = 0, cellC = 0;            // Angstrom
    float cosAlpha = 0, cosBeta = 0, cosGamma = 0;
    std::array<float, 3> gridStep{};                  // fractions of the cell edges
    float f000 = 0;
    std::array<float, 6> mapLimits{};                 // xmin, xmax, ymin, ymax, zmin, zmax
    std::array<float, 3> savedGridStep{};
    std::string rowFormat;                            // layout of one map row, "( 28I4)"
    int hMax = 0, hMin = 0, kMax = 0, kMin = 0, lMax = 0, lMin = 0;
    int fourierUnit = 0, plotUnit = 0, peakUnit = 0;  // file slots
    // Rotation for reflection indices (after the hexagonal adjustment), [op][row][column].
    std::array<std::array<std::array<int, 3>, 3>, MAX_FOURIER_OPERATORS> operatorRotation{};
    std::array<std::array<int, 3>, MAX_FOURIER_OPERATORS> operatorTranslation{};   // twelfths
    int extraHeaderLines = 0;
    int operatorCount = 0;
    int expandedCount = 0;
    int positiveScanLevel = 0, negativeScanLevel = 0;   // 0..999; 0 no search
    std::string mapTitle;                             // 12 characters
    int synthesisType = 6;
    std::array<int, 3> gridCount{};                   // nx, ny, nz
    float RMAX = 0;                                   // largest absolute density
    float sigmaCutoff = 0;
    float maxSinThetaOverLambda = 0, minSinThetaOverLambda = 0;
    float cellVolume = 0;                             // cubic Angstrom
    float zStart = 0;
    // The expanded coefficients (times 2 / cellVolume) and their indices;
    // allocated at the first calculation, released after a successful one.
    std::vector<float> coefficientA, coefficientB;
    std::vector<int> expandedH, expandedK, expandedL;
};
FourierCalcData& fourierCalcData();   // the program's one instance

void StartFourierCalculation();   // menu Fourier calculation
// Computes the map and the peaks of phase 1 of projectFile from the
// reflections of fourierFile into the open project's map and peak files
// ("%" + its stem + ".plo" and ".prm"). Returns 0 when both files were
// written, 1 on a failure (logged).
int RunFourier(std::string_view projectFile, std::string_view fourierFile);
// Reads cell, symmetry, options and title from the loaded record store and
// writes the plot file's first two lines; status 0 ok, 1 failure (a record
// missing, or one that cannot be read as written, reported with its box).
void ReadFourierHeader(int& status);
// Reads the open reflection file into the expanded coefficients; status 0
// ok, 1 failure (logged), FOURIER_OTHER_PHASES when its lines are not those
// of phase 1's current cell (the file of a run made before the phases were
// reordered or phase 1 deleted).
constexpr int FOURIER_OTHER_PHASES = 2;
void ReadFourierReflections(int& status);
// Cosine and sine of n x 30 degrees from the twelfths table; n is reduced into 0..11.
void PhaseFactorTwelfths(float& cosine, float& sine, int& n);

}  // namespace korvane
