// Encapsulated PostScript of a printed page: the drawing primitives of a
// display list written as PostScript operators on a page of 180 x 254 mm.
#pragma once
#include <string>
#include <string_view>

#include "kit/drawing.hpp"

namespace korvane::kit {

constexpr float PAGE_WIDTH_MM = 180.0f;
constexpr float PAGE_HEIGHT_MM = 254.0f;
constexpr float POINTS_PER_MM = 72.0f / 25.4f;

// Writes the page (its drawing area spread over the whole page) as one EPS
// file whose bounding box is the extent of what is drawn (the whole page
// when nothing is), through a temporary beside it. Returns 0, or the errno
// of the write that failed.
int WriteEpsFile(const std::string& path, const DisplayList& page, std::string_view title);

}  // namespace korvane::kit
