// The BMP writer (bottom-up rows of blue, green, red, each padded to four
// bytes) and the JPEG writer on libjpeg.
#include "kit/image_files.hpp"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "kit/atomic_file.hpp"

namespace korvane::kit {
namespace {

constexpr int BMP_FILE_HEADER = 14;
constexpr int BMP_INFO_HEADER = 40;
constexpr int PIXELS_PER_METRE = 2835;   // 72 dots per inch

void put16(std::vector<unsigned char>& out, uint16_t v) {
    out.push_back(v & 0xFF);
    out.push_back(v >> 8);
}
void put32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xFF);
}

std::string lowerExtension(const std::string& path) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of("/\\:");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

int WriteBmpFile(const std::string& path, const RgbImage& image) {
    if (image.width <= 0 || image.height <= 0) return EINVAL;
    // Each pixel takes three bytes, and each row is rounded up to a multiple of four bytes: a
    // width of 5 gives 15 bytes, which is padded to 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
    const uint32_t dataBytes = rowBytes * image.height;
    std::vector<unsigned char> out;
    out.reserve(BMP_FILE_HEADER + BMP_INFO_HEADER + dataBytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, BMP_FILE_HEADER + BMP_INFO_HEADER + dataBytes);
    put32(out, 0);
    put32(out, BMP_FILE_HEADER + BMP_INFO_HEADER);
    put32(out, BMP_INFO_HEADER);
    put32(out, image.width);
    put32(out, image.height);   // positive: rows bottom-up
    put16(out, 1);              // planes
    put16(out, 24);             // bits per pixel
    put32(out, 0);              // no compression
    put32(out, dataBytes);
    put32(out, PIXELS_PER_METRE);
    put32(out, PIXELS_PER_METRE);
    put32(out, 0);
    put32(out, 0);
    // The source rows run top-down, so the last source row is written first to match the bottom-up
    // order that the positive height declares.
    for (int y = image.height - 1; y >= 0; --y) {
        const unsigned char* row = &image.pixels[static_cast<size_t>(y) * image.width * 3];
        for (int x = 0; x < image.width; ++x) {
            // The source holds red, green, blue per pixel, and the file wants blue, green, red, so
            // the bytes are taken from the end first.
            out.push_back(row[3 * x + 2]);
            out.push_back(row[3 * x + 1]);
            out.push_back(row[3 * x]);
        }
        // Adds 0 to 3 zero bytes, from the row's used bytes up to rowBytes.
        for (uint32_t pad = image.width * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    return WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
}

int WriteJpegFile(const std::string& path, const RgbImage& image, int quality) {
    if (image.width <= 0 || image.height <= 0) return EINVAL;
    // The image is compressed into memory, which cannot fail part-way, and
    // then written whole; a write error is the only failure.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_error_mgr errors{};
    jpeg_compress_struct info{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // With buffer null, libjpeg's memory destination allocates the buffer itself and updates
    // buffer and size as compression proceeds, so both are read only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = image.width;
    info.image_height = image.height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE forces the quantisation tables to baseline values.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg takes rows through a non-const pointer, but it only reads the pixels.
        JSAMPROW row = const_cast<JSAMPROW>(
            &image.pixels[static_cast<size_t>(info.next_scanline) * image.width * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer came from libjpeg's allocation and is released with free when owned leaves scope,
    // which is after WriteWholeFile has used it.
    std::unique_ptr<unsigned char, void (*)(void*)> owned(buffer, std::free);
    return WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(buffer), size));
}

int WriteImageFile(const std::string& path, const RgbImage& image) {
    std::string ext = lowerExtension(path);
    if (ext == "bmp") return WriteBmpFile(path, image);
    // The JPEG is written at the default quality JPEG_QUALITY.
    if (ext == "jpg" || ext == "jpeg") return WriteJpegFile(path, image);
    // Any other extension, including none, gives EINVAL without creating the file.
    return EINVAL;
}

}  // namespace korvane::kit
