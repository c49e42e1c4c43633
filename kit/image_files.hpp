// Image files of a rendered drawing: JPEG through libjpeg and 24-bit BMP
// from our own writer. The extension of the name picks the format.
#pragma once
#include <string>

#include "kit/raster.hpp"

namespace korvane::kit {

constexpr int JPEG_QUALITY = 90;

bool WriteBmpFile(const std::string& path, const RgbImage& image);
bool WriteJpegFile(const std::string& path, const RgbImage& image, int quality = JPEG_QUALITY);
// ".jpg", ".jpeg" or ".bmp" in any case; false for another extension or a
// file that cannot be written.
bool WriteImageFile(const std::string& path, const RgbImage& image);

}  // namespace korvane::kit
