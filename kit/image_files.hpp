// Image files of a rendered drawing: JPEG through libjpeg and 24-bit BMP
// from our own writer. The extension of the name picks the format. Each file
// is written whole through a temporary beside it (kit/atomic_file.hpp).
#pragma once
#include <string>

#include "kit/raster.hpp"

namespace korvane::kit {

constexpr int JPEG_QUALITY = 90;

// Each returns 0 when the file was written, else the errno of the failure
// (EINVAL for an empty image or an extension of no image format).
int WriteBmpFile(const std::string& path, const RgbImage& image);
int WriteJpegFile(const std::string& path, const RgbImage& image, int quality = JPEG_QUALITY);
// ".jpg", ".jpeg" or ".bmp" in any case.
int WriteImageFile(const std::string& path, const RgbImage& image);

}  // namespace korvane::kit
