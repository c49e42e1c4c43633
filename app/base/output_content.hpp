// What the files the program writes look like, told from their text: the
// refinement listing by its opening lines, the pattern summary and the
// Fourier reflection file by their column layouts, and the other outputs
// (CIF, table, distances, Fourier map and peaks, PostScript, images) by what
// their writers put first. An output name that finds a file at its place may
// replace it only when the file holds that output, and no output is a project.
#pragma once
#include <string_view>

namespace korvane {

// A refinement listing: the title line (a blank and at most 70 characters),
// an empty line and any "Too many" warnings, then either the banner with the
// whole head a run writes after it (the starred title box, the job line and
// the four counts), or nothing but the failure lines of a job record that
// ends a run before the banner. Text after a full head (notes appended to a
// listing) does not matter; text after a failure line, or a banner alone,
// is no listing.
bool IsListingText(std::string_view bytes);

// Every line in one layout of the pattern summary: F7.3, the reals of its
// phase count (with or without the variance) in F12.1, one I2 mark per phase.
bool IsPatternSummaryText(std::string_view bytes);

// Every line in the Fourier reflection file's layout 4I4, 2F12.1, F12.5,
// F12.1, 2F12.5, F12.4.
bool IsReflectionFileText(std::string_view bytes);

// A Fourier map as the Fourier calculation writes it: the cell line, the
// title, then the first section's line and grid line.
bool IsFourierMapText(std::string_view bytes);

// A Fourier peak file with one peak at least: every line a peak's XYZ
// record, as the peak search writes it or Add atoms rewrites it.
bool IsFourierPeakFileText(std::string_view bytes);

// One of the program's outputs: a listing, a pattern summary, a reflection
// file, a CIF (the CIF export, the raw-data report, or any CIF: the first
// line that is neither blank nor a comment begins a data block, "data_" or
// "global_", and a data name or "loop_" line stands outside the text fields,
// or no title or job record does), a table (its
// page line), a distance listing (its DISTAN line), a Fourier map (its cell
// and section lines) or peak file (every line a peak's XYZ record),
// PostScript, or a JPEG, PNG or BMP image. Whatever records such a file may
// quote (a CIF may carry a program's input, a map's title is the user's),
// it is none of the program's projects.
bool IsProgramOutputText(std::string_view bytes);

}  // namespace korvane
