// The element look-ups over the generated constant tables.
#include "crystal/elements.hpp"

#include <cmath>

namespace korvane::crystal {
namespace {

#include "crystal/element_data.inc"
#include "crystal/absorption_data.inc"

// Column j of DISPERSION belongs to WAVELENGTHS[j]. BuildTables copies these values into
// anomalousWavelength, where GetScatteringData looks for the column nearest a wavelength.
constexpr float WAVELENGTHS[ANOMALOUS_WAVELENGTHS] = {0.215947f, 0.55941f, 0.70926f, 1.54052f,
                                                       1.788965f};
// A column whose distance lies within this of the smallest distance counts as tied with it, and
// the later of the tied columns is taken.
constexpr float WAVELENGTH_TIE = 0.0001f;

bool InTable(int z) { return z >= 1 && z <= ELEMENT_COUNT; }

ElementTables BuildTables();

}  // namespace

const ElementTables& elementTables() {
    // The tables are built on the first call and shared by every look-up after it; later calls
    // return the same object.
    static const ElementTables tables = BuildTables();
    return tables;
}

namespace {

ElementTables BuildTables() {
    ElementTables t;
    // Each element takes two characters, with element z at offset 2(z - 1); both look-ups below
    // index the symbols this way.
    t.elementSymbol = std::string_view(ELEMENT_SYMBOLS, 2 * ELEMENT_COUNT);
    for (int i = 0; i < ELEMENT_COUNT; ++i) {
        t.atomicWeight[i] = ATOMIC_WEIGHTS[i];
        t.neutronScatteringLength[i] = NEUTRON_LENGTHS[i];
        for (int c = 0; c < 9; ++c) t.formFactorCoefficients[i][c] = FORM_FACTORS[i][c];
        for (int j = 0; j < ANOMALOUS_WAVELENGTHS; ++j)
            t.anomalousDispersion[j][i] = {DISPERSION[j][i][0], DISPERSION[j][i][1]};
    }
    for (int j = 0; j < ANOMALOUS_WAVELENGTHS; ++j) t.anomalousWavelength[j] = WAVELENGTHS[j];
    for (int m = 0; m < ABSORPTION_MUR_POINTS; ++m) t.muRGrid[m] = MUR_GRID[m];
    for (int a = 0; a < ABSORPTION_THETA_POINTS; ++a) {
        t.thetaGrid[a] = THETA_GRID[a];
        for (int m = 0; m < ABSORPTION_MUR_POINTS; ++m) t.absorptionFactor[a][m] = ABSORPTION_FACTORS[a][m];
    }
    return t;
}

}  // namespace

float GetAtomicWeight(int z) { return InTable(z) ? elementTables().atomicWeight[z - 1] : 0.0f; }

int GetElementNumber(std::string_view symbol) {
    // A missing second character reads as a blank, so "C" is matched as 'C' then ' '. The
    // comparison keeps case, and no match gives 0.
    char a = symbol.size() > 0 ? symbol[0] : ' ';
    char b = symbol.size() > 1 ? symbol[1] : ' ';
    std::string_view all = elementTables().elementSymbol;
    for (int z = 1; z <= ELEMENT_COUNT; ++z)
        if (all[2 * (z - 1)] == a && all[2 * (z - 1) + 1] == b) return z;
    return 0;
}

std::string GetElementSymbol(int z) {
    if (!InTable(z)) return "  ";
    return std::string(elementTables().elementSymbol.substr(2 * (z - 1), 2));
}

void GetScatteringData(float wavelength, int z, std::array<float, SCATTERING_VALUES>& values) {
    if (!InTable(z)) return;
    const ElementTables& t = elementTables();
    // A wavelength of zero or below asks for neutron data: every value is zeroed and only
    // values[9] gets the scattering length. An element number outside the table leaves values
    // untouched.
    if (wavelength <= 0.0f) {
        values.fill(0.0f);
        values[9] = t.neutronScatteringLength[z - 1];
        return;
    }
    for (int c = 0; c < 9; ++c) values[c] = t.formFactorCoefficients[z - 1][c];
    float distance[ANOMALOUS_WAVELENGTHS];
    // Callers pass wavelengths within 10 Angstrom of a column; beyond that the
    // nearest column is taken all the same.
    float nearest = INFINITY;
    for (int j = 0; j < ANOMALOUS_WAVELENGTHS; ++j) {
        distance[j] = std::fabs(t.anomalousWavelength[j] - wavelength);
        nearest = std::fmin(nearest, distance[j]);
    }
    int chosen = 0;
    // Example: wavelength 1.0 lies 0.29074 from 0.70926 and further from every other column, so
    // chosen is 2, and values[9] and values[10] take that column's pair.
    for (int j = 0; j < ANOMALOUS_WAVELENGTHS; ++j)
        if (distance[j] - nearest <= WAVELENGTH_TIE) chosen = j;
    values[9] = t.anomalousDispersion[chosen][z - 1][0];
    values[10] = t.anomalousDispersion[chosen][z - 1][1];
}

}  // namespace korvane::crystal
