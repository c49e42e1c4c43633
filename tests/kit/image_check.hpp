// Independent readers for the exported files in tests: Python's imaging
// library (Debian's /usr/bin/python3) for JPEG and BMP, Ghostscript for EPS.
// Both turn the file into a binary PPM, which is read here; Ghostscript also
// measures the ink of an EPS page.
#pragma once
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testing {

struct Pixmap {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;   // rows from the top
    int At(int x, int y) const {      // red + 256 green + 65536 blue
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return p[0] + 256 * p[1] + 65536 * p[2];
    }
};

// The next header word of a PPM, past comment lines.
inline std::string ppmWord(std::istream& in) {
    std::string word;
    while (in >> word && word[0] == '#') in.ignore(1 << 20, '\n');
    return word;
}

inline std::optional<Pixmap> ReadPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Pixmap p;
    if (ppmWord(in) != "P6") return std::nullopt;
    p.width = std::atoi(ppmWord(in).c_str());
    p.height = std::atoi(ppmWord(in).c_str());
    if (ppmWord(in) != "255" || p.width <= 0 || p.height <= 0) return std::nullopt;
    in.get();
    p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
    if (!in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size())))
        return std::nullopt;
    return p;
}

constexpr const char* DEBIAN_PYTHON = "/usr/bin/python3";

inline bool HavePil() {
    return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
}

inline bool HaveGhostscript() { return std::system("gs --version >/dev/null 2>&1") == 0; }

// Decodes a JPEG or BMP file with PIL.
inline std::optional<Pixmap> DecodeWithPil(const std::string& image) {
    std::string ppm = image + ".pil.ppm";
    std::string command = std::string(DEBIAN_PYTHON) +
                          " -c 'import sys; from PIL import Image; "
                          "Image.open(sys.argv[1]).convert(\"RGB\").save(sys.argv[2], \"PPM\")' '" +
                          image + "' '" + ppm + "'";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return ReadPpm(ppm);
}

// Renders an EPS file with Ghostscript at 72 dots per inch over its bounding box.
inline std::optional<Pixmap> RenderWithGhostscript(const std::string& eps) {
    std::string ppm = eps + ".gs.ppm";
    std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -dEPSCrop -r72 -sDEVICE=ppmraw "
                          "-sOutputFile='" + ppm + "' '" + eps + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return ReadPpm(ppm);
}

// The box around the ink of an EPS file as Ghostscript's bbox device finds
// it, in points: x0, y0, x1, y1.
inline std::optional<std::array<double, 4>> InkBoxWithGhostscript(const std::string& eps) {
    std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox '" + eps + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::array<double, 4> box{};
    bool found = false;
    char line[256];
    while (std::fgets(line, sizeof line, pipe))
        found = found || std::sscanf(line, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &box[0], &box[1],
                                     &box[2], &box[3]) == 4;
    const int status = pclose(pipe);
    if (status != 0 || !found) return std::nullopt;
    return box;
}

}  // namespace korvane::testing
