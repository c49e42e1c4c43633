// Reading one crystal structure from a CIF file into one phase slot of the
// project model: space group, cell, the atom-site loop and the anisotropic
// terms, converted to the beta coefficients of the project records.
// The reader knows a fixed subset of CIF: it reads the file as CIF words,
// quoted strings, text fields and CIF2 lists, takes every item and loop from
// one data block (the first that holds atom positions; the first item or
// loop of its kind counts; the items of save frames left out), reads a
// column only under its item's own name and every number whole, checks the
// file's symmetry operators against the stored symbol (reading them as the
// setting of the named group they are, where it is another) and writes no
// record.
// A block whose symmetry is given only as magnetic operators and centrings
// is read by the operators they give without time reversal; one whose group
// is given only by its number or reference symbol in the setting its
// coordinate-system code names, else as a bare symbol of the group reads.
// The cell settles the axes the file leaves open, the operators settle a
// symbol and a number of two groups, and the stated site multiplicities the
// origin of a bare two-origin symbol. The anisotropic terms are read as
// U_ij, B_ij or beta_ij. The labels stored are ones the project records read
// back as written.
#pragma once
#include <string_view>

namespace korvane {

constexpr int CIF_IMPORT_OK = 0;
constexpr int CIF_IMPORT_NOT_OPENED = 1;        // log line " Error opening CIF"; no box
// A file read and refused shows its box itself (title "Problem") and writes
// its text to the log with the file's name; the caller shows no other.
constexpr int CIF_IMPORT_RHOMBOHEDRAL = 2;      // box "Problem"; symbol and cell kept, no atoms
// Box "Problem": a line over 2048 characters outside a text field, a text
// field, a CIF2 list or (where the import reads the value) a quote that is
// not closed, a list or table in the atom, aniso or operator loop, symmetry
// given only in superspace or only in operator loops of kinds the import
// does not read, magnetic symmetry whose operators without time reversal
// are no space group's (or not the symbol's), an unknown cell value or
// coordinate, a value read as a number that is none or lies beyond a
// float's range, an impossible cell, an unknown Hall symbol as the only
// symmetry, a loop whose values fill no whole number of rows, atom
// coordinates outside a loop, an atom loop without rows or without one of
// the fract_x, fract_y and fract_z columns, more atoms than fit, operators
// of no setting of the stored symbol's group (or of a primitive cell of a
// centred group), or a symbol that does not read
// as written (or reads two ways) in a file whose operators or Hall symbol
// give no setting; symmetry given only in items or as magnetic centrings
// the import does not read; a coordinate-system code that is none of the
// Tables, that contradicts the symbol, Hall symbol or operators, or that
// names no setting of a group given by its number or reference symbol; a
// number beyond 1-230, a reference symbol that does not read as written or
// names another group than the number, a monoclinic number alone whose
// cell tells no unique axis; a short monoclinic symbol without a setting on
// its cell's unique axis; rhombohedral axes stated beside a hexagonal cell;
// a symbol beside the number of another group without operators of either.
// phaseCount is unchanged.
constexpr int CIF_IMPORT_REFUSED = 2;

constexpr float U_TO_B = 78.95671f;             // 8 pi^2
constexpr float U_TO_BETA = 19.739178f;         // 2 pi^2

// Fills phase slot `phase` (1-10) of the project model from the CIF file and
// sets phaseCount to it; for a slot above 1 its atoms follow those of the
// phases 1..phaseCount already in the model. Returns one of the values above.
int ImportCIF(int& phase, std::string_view cifPath);

// The box of a refused CIF file, with its text in the log (after the
// file's name when the text does not name it).
void ShowCifRefusal(std::string_view title, std::string_view cifPath, std::string_view text);

// The scattering set an atom label names when the file gives no type
// symbol: its first two letters (any case) when the second is a letter and
// the pair is an element ("CA1" Ca), else its first letter when the second is
// none ("O2a" O); 0 when it names no element ("Wat1", "Ow1").
int ElementOfLabel(std::string_view label);

}  // namespace korvane
