// The job controls of the open project: the eight JOBT items that opening a
// project reads, and the copies of the control and global records that the
// editors fill when they load their dialogs.
#pragma once
#include <array>
#include <string>

namespace korvane {

constexpr int MAX_PHASES = 10;
constexpr int JOBT_ITEMS = 8;
constexpr int EDITOR_MAX_EXCLUDED_REGIONS = 20;
constexpr int EDITOR_MAX_SCATTERING_SETS = 20;

struct ScatteringSetEntry {     // one ANOM record
    std::string element;        // 2 characters
    float fPrime = 0.0f, fDoublePrime = 0.0f;
};

struct JobControls {
    // JOBT items 1 to 8; these are the values when a project has no JOBT record.
    int jobCode = 0;
    int profileCode = 1;
    int phaseCount = 1;             // at most MAX_PHASES; drives the phase menus
    int backgroundType = -1;        // below 0 Chebyshev basis, 0 or more power series
    int excludedRegionCount = 0;
    int scatteringSetCount = 1;
    int weightingType = 0;
    int refineEvery = 1;

    // The editors' copies of the other records, in each record's field order.
    std::array<int, 2> utpt{};
    std::array<float, 3> elam{};
    std::array<float, 8> rlim{};
    int relxCount = 0;
    std::array<float, 8> relx{};
    float damp = 0.0f;
    int iclt = 0;
    std::array<float, 10> poly{};   // two records of 5
    std::array<std::array<float, 2>, EDITOR_MAX_EXCLUDED_REGIONS> exrg{};
    std::array<ScatteringSetEntry, EDITOR_MAX_SCATTERING_SETS> anom{};
    std::array<float, 3> zett{}, czet{}, axid{}, caxi{};
    float wave = 0.0f, waveEsd = 0.0f, cwav = 0.0f;
    std::array<float, 25> bkgr{}, cbkg{};   // 5 per record
    int frmt = 0;
    float bgsc = 0.0f, cbgs = 0.0f, envi = 0.0f;
};

JobControls& jobControls();   // the program's one instance

}  // namespace korvane
