// The PHMW record of a phase: the operator count and the sums a run writes
// for the cell (its mass, linear absorption coefficient and F(000)), read
// the one way every reader takes them.
#pragma once
#include <optional>

#include "app/base/record_reads.hpp"

namespace korvane {

struct PhaseWeights {
    int operatorCount = 0;
    float cellMass = 0.0f;     // atomic mass units
    float absorption = 0.0f;   // linear absorption coefficient, 1/cm
    float f000 = 0.0f;         // electrons in the cell
};

// The next PHMW record of the loaded project as it is written (zeros for
// the values it lacks); a missing record leaves weights as they are.
RecordRead ReadPhaseWeights(PhaseWeights& weights);

// Whether the record holds the sums of a run, as the outputs take them: a
// cell mass above 0. The phase editor writes PHMW 0 for a phase that had no
// record, and a run writes a mass of 0 only for a cell without atoms of
// known elements: such a record is read as no record, so that no output
// gives a density or formula weight of 0.
bool HoldsRunSums(const PhaseWeights& weights);

// The next PHMW record as the outputs read it: its sums, or none when there
// is no record or it holds no run's sums; read tells which, Unreadable
// when the record cannot be read.
std::optional<PhaseWeights> ReadRunSums(RecordRead* read = nullptr);

}  // namespace korvane
