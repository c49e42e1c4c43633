// A software rasteriser of the display list: lines with their width and line
// type, filled rectangles and text (each character a block of its cell), used
// for image export by the headless back end.
#pragma once
#include <vector>

#include "kit/drawing.hpp"

namespace korvane::kit {

// 24-bit colour pixels, rows from the top; colours are red + 256 green +
// 65536 blue as everywhere in the kit.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;   // red, green, blue per pixel

    RgbImage() = default;
    RgbImage(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 3, 255) {}
    void Set(int x, int y, int colour);   // points outside are dropped
    int At(int x, int y) const;           // -1 outside
};

// Renders the drawing of a client area of width x height pixels on white,
// the drawing area at its fractions of the client area.
RgbImage RenderDisplayList(const DisplayList& list, int width, int height);

}  // namespace korvane::kit
