// What the text files a run writes look like, told from their first lines:
// the refinement listing by its opening lines, the pattern summary and the
// Fourier reflection file by their column layouts. An output name that finds
// a file at its place may replace it only when the file holds that output.
#pragma once
#include <string_view>

namespace korvane {

// The listing's opening lines: the title line (a blank and at most 70
// characters), an empty line, any "Too many" warnings, then the banner or
// the failure of the job record that ends a run before it.
bool IsListingText(std::string_view bytes);

// Every line in one layout of the pattern summary: F7.3, the reals of its
// phase count (with or without the variance) in F12.1, one I2 mark per phase.
bool IsPatternSummaryText(std::string_view bytes);

// Every line in the Fourier reflection file's layout 4I4, 2F12.1, F12.5,
// F12.1, 2F12.5, F12.4.
bool IsReflectionFileText(std::string_view bytes);

}  // namespace korvane
