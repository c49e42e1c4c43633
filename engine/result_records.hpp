// Result records appended to the temporary parameter file behind the last
// parameter block: RVAL (one per phase), CIF1, CIF2 and CRYS, and the two
// crystallinities integrated over the reported pattern.
#pragma once
#include <string>
#include <string_view>

#include "app/base/fixed_format.hpp"
#include "engine/final_output.hpp"

namespace korvane::engine {

// The layouts of the result records, every F field with a blank before its
// value; a value too wide for its field even without decimals is noted
// (NoteUnwritableValue) and ends a refinement before its result is used.
namespace result_layouts {
inline constexpr std::string_view RVAL = "('RVAL      ',I4,I6,I5,5F10.4,I5)";
inline constexpr std::string_view CIF1 = "('CIF1      ',4F10.3)";
inline constexpr std::string_view CIF2 = "('CIF2      ',6F10.5)";
inline constexpr std::string_view CRYS = "('CRYS      ',4F10.2)";
}  // namespace result_layouts

// "RVAL      " refinedCount, pointCount, the reflections taken for the phase,
// Rp, Rwp, chi2, the phase's Bragg R, the restraint R and restraintCount.
fixed::RecordText FormatRvalRecord(int reflectionsTaken, float braggR, float restraintR);
// 100 sum|D - d| / sum D of the restraints, 0 without restraints.
float ComputeRestraintR();
void WriteRvalRecord(int reflectionsTaken, float braggR);

// CIF1: largest and average shift/e.s.d. (0 after a pattern calculation) and
// the extreme absorption factors; CIF2: the measured grid and the reported
// range with the angle correction removed.
void WriteCifRecords(const OutputFrame& frame);

struct Crystallinity {
    float fromIntegral = 0;   // 100 (At - Ab) / At, integrals over Q^2 dQ
    float fromSums = 0;       // 100 (So - Sb) / So, plain sums of the counts
    float integralObserved = 0;     // At
    float integralBackground = 0;   // Ab
};

// Integrates the observed pattern and the background between the two
// crystallinity limits (points inside excluded regions but the last count 0)
// and stores the results as crystallinityLimits entries 3 and 4.
Crystallinity ComputeCrystallinity(const OutputFrame& frame);

// The crystallinity table in the listing and the CRYS record; nothing unless
// both limits are above 0.
void WriteCrystallinity(const OutputFrame& frame);

}  // namespace korvane::engine
