// Generator decoding and systematic absences: the packed generator codes of
// the phase become a table of generator fields and the point group's rotation
// codes; a reflection is absent when two operations map it onto the same
// equivalent with phase shifts that differ by a fraction of a cycle.
#pragma once

namespace korvane::engine {

constexpr int INVERSION_ROTATION_CODE = 290;

// Reads packedOperators; writes generatorTable, generatorCount,
// pointGroupCodes, pointGroupCodeCount and acentricFlag of symmetryData().
void DecodeGenerators();

// The caller puts (h, k, l) into equivalentIndices[0] and sets
// equivalentPhases[0] and absentFlag to 0; absentFlag is 1 on return when the
// reflection is systematically absent.
void CheckSystematicAbsence();

// Convenience for callers that test one reflection.
bool IsSystematicallyAbsent(int h, int k, int l);

}  // namespace korvane::engine
