// The records of the loaded project against its phase count: every reader
// takes the n-th record of a key held once per phase (PHTI, SPGR, CELL ...)
// as phase n's, so a project that holds the records of more phases than JOBT
// declares would have a phase read with another's records. The run, the
// CIF export, Tables, Distances, the Fourier calculation and Peak widths
// refuse such a project alike. The atom records against the PHNA counts
// likewise: every reader gives a phase the next atoms its PHNA record counts.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace korvane {

// The phases JOBT declares as the run reads them (0 counting as 1); -1 when
// the project has no JOBT record or one that cannot be read (left to the
// reader of that record).
int DeclaredPhaseCount();

// "JOBT declares 2 phases but the project holds the records of 3" when the
// records of a key held once per phase outnumber the phases declared; empty
// when they do not, or when JOBT does not say.
std::string PhaseRecordsBeyondCount();

// For the commands that write an output: true when the records match the
// phase count; otherwise the box ("Error") and the log line say why, ending
// with what the command does not write ("no CIF is written").
bool PhaseRecordsMatchCount(std::string_view notWritten);

// "The PHNA records count 3 atoms (2 + 1) but the project holds 4 XYZ, 0
// BETA, 0 CXYZ and 0 CBET records" when the records of one of keys (held once
// per atom, matched to the atoms of all phases by their order) outnumber the
// atoms the PHNA records of the declared phases count, or, with fewerToo,
// when the records of the first key fall short of them; empty when they do
// not, or when JOBT or a PHNA record is missing, cannot be read or counts
// below 0 (left to the reader of that record). A JOBT phase count of 0
// counts as 1.
std::string AtomRecordsApartFromCounts(std::initializer_list<std::string_view> keys, bool fewerToo);

// For the commands that write an output: true when the project holds as
// many atom records (XYZ) as its PHNA records count; otherwise the box
// ("Error") and the log line name both counts, ending with what the command
// does not write ("no CIF is written").
bool AtomRecordsMatchCounts(std::string_view notWritten);

}  // namespace korvane
