// Test fixture of the engine: fills the engine blocks the way the run's input
// step does (reset, job and instrument settings, then phase by phase: symbol,
// metric, profile copies, reflections, operators) and captures the listing.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace korvane::engine::testing {

// Opens a scratch listing on a free slot for the lifetime of the object.
class ListingCapture {
public:
    ListingCapture();
    ~ListingCapture();
    ListingCapture(const ListingCapture&) = delete;
    ListingCapture& operator=(const ListingCapture&) = delete;
    std::vector<std::string> Lines() const;
    // True when some line equals text exactly.
    bool Contains(const std::string& text) const;
private:
    int slot_ = 0;
};

struct RunSetup {
    int jobType = 3;               // X-ray pattern calculation
    int profileFunction = 1;
    float rangeStart = 10.f, rangeStep = 0.02f, rangeEnd = 120.f;
    std::array<float, 2> wavelength = {1.5406f, 0.f};
    float peakBase = 0.f;          // no range extension by default
    float asymmetryLimitAngle = 0.f;
    std::vector<std::array<float, 2>> excludedRegions;
};

struct PhaseSetup {
    std::string symbol;
    std::array<float, 6> cell{};
    std::array<float, 3> uvw = {0.f, 0.f, 0.03f};
    std::array<float, 3> shape = {0.5f, 0.f, 0.f};
    std::array<float, 3> rightUvw = {0.f, 0.f, 0.03f};
    std::array<float, 3> rightShape = {0.5f, 0.f, 0.f};
    std::array<float, 2> strainSize{};
    std::array<float, 6> orientationVectors{};   // first vector, then second
    std::array<float, 3> halfWidthAnisotropy{};
};

// Point arrays and work matrices allocated and the engine data zeroed; the
// listing stays on its slot.
void ResetEngine();

// Reset and the run-wide settings (point arrays and work matrices allocated,
// the grid of points laid over the range).
void StartRun(const RunSetup& run);

// Reads the next phase (1-based phase number returned in phase): symbol,
// metric, phase slots, reflections and operators. Returns the first non-zero
// error flag of the steps, 0 when all went well.
int AddPhase(const PhaseSetup& setup, int& phase);

}  // namespace korvane::engine::testing
