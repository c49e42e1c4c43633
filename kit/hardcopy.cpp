// Hardcopy and image export of the base back end: the page is a display list
// of its own while a hardcopy goes on, and the screen's drawing is rendered
// to a raster for the image files.
#include <algorithm>
#include <cerrno>

#include "kit/image_files.hpp"
#include "kit/kit.hpp"
#include "kit/postscript.hpp"

namespace korvane::kit {

bool Backend::BeginHardcopy(HardcopyDevice device, std::string_view name) {
    if (hardcopy_) return false;
    page_ = DisplayList{};
    page_.units = drawing_.units;
    page_.area = drawing_.area;
    page_.charWidthFraction = drawing_.charWidthFraction;
    page_.charHeightFraction = drawing_.charHeightFraction;
    device_ = device;
    hardcopyName_ = std::string(name);
    hardcopy_ = true;
    return true;
}

bool Backend::EndHardcopy() {
    if (!hardcopy_) return true;
    hardcopy_ = false;
    fileError_ = 0;
    bool ok = true;
    if (device_ == HardcopyDevice::EncapsulatedPostScript) {
        fileError_ = WriteEpsFile(hardcopyName_, page_, hardcopyName_);
        ok = fileError_ == 0;
    } else {
        ok = PrintPage(page_, hardcopyName_);
    }
    DrawingChanged();
    return ok;
}

void Backend::TargetAreaSize(double& width, double& height) {
    if (hardcopy_) {
        const DrawingArea& a = page_.area;
        width = double(a.x1 - a.x0) * PAGE_WIDTH_MM;
        height = double(a.y1 - a.y0) * PAGE_HEIGHT_MM;
        return;
    }
    int w = 0, h = 0;
    DrawingAreaPixels(w, h);
    width = w;
    height = h;
}

void Backend::ClientAreaPixels(int& width, int& height) {
    DrawingAreaPixels(width, height);
    const DrawingArea& a = drawing_.area;
    if (a.x1 > a.x0) width = static_cast<int>(width / (a.x1 - a.x0) + 0.5f);
    if (a.y1 > a.y0) height = static_cast<int>(height / (a.y1 - a.y0) + 0.5f);
}

RgbImage Backend::RenderDrawing() {
    int width = 0, height = 0;
    ClientAreaPixels(width, height);
    return RenderDisplayList(drawing_, width, height);
}

bool Backend::SaveImage(std::string_view path) {
    RgbImage image = RenderDrawing();
    fileError_ = 0;
    if (image.width <= 0 || image.height <= 0) return false;
    const int error = WriteImageFile(std::string(path), image);
    if (error != EINVAL) fileError_ = error;   // another extension is no file error
    return error == 0;
}

}  // namespace korvane::kit
