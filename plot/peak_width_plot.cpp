// The peak-width plot: reading the records, the geometry, then two framed
// graphs per phase.
#include "plot/peak_width_plot.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <string>

#include "app/base/fixed_format.hpp"
#include "app/base/job_controls.hpp"
#include "app/base/messages.hpp"
#include "app/base/phase_counts.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "engine/peak_width.hpp"
#include "kit/kit.hpp"
#include "plot/axes.hpp"
#include "plot/pen_layer.hpp"
#include "plot/plot_commands.hpp"
#include "plot/print_page.hpp"
#include "plot/redraw.hpp"

namespace korvane {
namespace {

constexpr int PEAK_WIDTH_PLOT = 2;
constexpr int DOUBLE_SET_PROFILE = 6;   // this profile code refines two parameter sets
constexpr int RED = 255;
constexpr int GREEN = 65280;
constexpr int BLACK = 0;
constexpr int DATE_LENGTH = 18;          // date and hours and minutes
constexpr size_t TITLE_LENGTH = 100;
constexpr const char* TWO_THETA_TITLE = "2|q";
constexpr const char* WIDTH_TITLE = "FWHM";
constexpr const char* GAMMA_TITLE = "|g";
constexpr float TOP_TEXT_HEIGHTS = 4.0f;      // above the first row's frame: the title
constexpr float BOTTOM_TEXT_HEIGHTS = 4.0f;   // below the last row's frame: its axis texts
constexpr float ROW_GAP_TEXT_HEIGHTS = 6.0f;  // from one row's frame to the next
constexpr int TITLE_ON_ITS_BASELINE = 6;      // centred, the baseline at the point

struct PeakWidthInput {
    int profileCode = 1;
    int phaseCount = 1;
    float start = 0.0f, end = 0.0f;
    float lambda = JobControls{}.lambda1;   // Angstrom, for the size broadening
    std::array<PeakWidthPhase, MAX_PHASES> phases{};
};

using Curve = PeakWidthCurve;
static_assert(PEAK_WIDTH_SLOTS == SCALE_SLOTS);

// The wavelength the refinement computes the size broadening with: WAVE when
// the wavelength is refined (CWAV not 0), ELAM's first otherwise; the editors'
// default without either.
void readWavelength(float& lambda) {
    float codeword = 0.0f, value = 0.0f;
    ReadRecord("CWAV", "(f10.0)", codeword);
    if (codeword != 0.0f && ReadRecord("WAVE", "(f10.0)", value) == RecordRead::Read) {
        lambda = value;
        return;
    }
    if (ReadRecord("ELAM", "(f10.0)", value) == RecordRead::Read) lambda = value;
}

// Reads the records; false (reported) when the plot cannot be drawn: a
// record it needs is missing, or one it reads cannot be read as written.
bool readInput(PeakWidthInput& in) {
    if (LoadProjectRecords(TrimRight(projectFiles().workingCopyFile)) < 1) {
        std::cout << " Error opening project file " << std::endl;
        return false;
    }
    if (!PhaseRecordsMatchCount("no plot is drawn")) {   // a phase's widths taken for another's
        FreeProjectRecords();
        return false;
    }
    int job = 0;
    ReadRecord("JOBT", "(3i5)", job, in.profileCode, in.phaseCount);
    in.phaseCount = std::clamp(in.phaseCount, 1, MAX_PHASES);
    readWavelength(in.lambda);
    if (AnyRecordUnreadable()) return false;
    int relxInteger = 0;
    std::array<float, 8> relx{};
    const RecordRead relxRead = ReadRecord("RELX", "(i5,8f10.0)", relxInteger, relx);
    if (relxRead == RecordRead::Missing) std::cout << " RELX record missing" << std::endl;
    if (relxRead != RecordRead::Read) return false;
    in.start = relx[5];
    in.end = relx[7];
    for (int k = 0; k < in.phaseCount; ++k) {
        PeakWidthPhase& ph = in.phases[size_t(k)];
        const RecordRead width = ReadRecord("HWTH", "(6f10.0)", ph.width);
        if (width == RecordRead::Missing) WriteLogLine(" HWTH record missing");
        if (width != RecordRead::Read) return false;
        const RecordRead shape = ReadRecord("PKSH", "(6f10.0)", ph.shape);
        if (shape == RecordRead::Missing) WriteLogLine(" PKSH record missing");
        if (shape != RecordRead::Read) return false;
        if (ReadRecord("STSZ", "(2f10.0)", ph.sizeStrain) == RecordRead::Unreadable) return false;
    }
    FreeProjectRecords();
    return true;
}

// Gives two scaled curves one common scale.
void commonScale(Curve& first, Curve& second, float length) {
    const int n = PEAK_WIDTH_POINTS;
    const float low = std::min(first[n], second[n]);
    const float high = std::max(first[n + 2], second[n + 2]);
    const float factor = high == low ? 0.0f : length / (high - low);
    for (Curve* c : {&first, &second}) {
        (*c)[n] = low;
        (*c)[n + 1] = factor;
        (*c)[n + 2] = high;
    }
}

// The frame geometry on screen or on a page for rows phases; returns the
// text height.
float setGeometry(int rows) {
    PlotState& p = plotState();
    StartPlotFrame(p);
    float th = 15.0f * p.plotScaleX, length = 10.0f * p.plotScaleX;
    int colour = 1, mode = 1;
    SetTextDefaults(th, colour, length, mode);
    p.frameWidth = 0.5f * p.frameWidth - 2.0f * th;
    if (p.printMode != 1) {
        kit::Backend& kit = kit::backend();
        int px = 0, py = 0;
        kit.UnitsToPixels(p.frameWidth, 0.0f, px, py);
        const int q = (2 * px) / 3;
        float ux = 0.0f, uy = 0.0f;
        kit.PixelsToUnits(0, q, ux, uy);
        // Lower when the rows would not all fit: each frame with the axis
        // texts under it, and the gap to the next row.
        const float fit = (PLOT_AREA_UNITS - (TOP_TEXT_HEIGHTS + BOTTOM_TEXT_HEIGHTS) * th -
                           float(rows - 1) * ROW_GAP_TEXT_HEIGHTS * th) / float(rows);
        p.frameHeight = std::min(uy, fit);
        p.plotOriginY = PLOT_AREA_UNITS - p.frameHeight - TOP_TEXT_HEIGHTS * th;
    }
    return th;
}

// One graph: the first set's curve in green over, with two sets, the second
// set's in red on one common scale.
void drawGraph(const Curve& x, Curve& first, Curve& second, bool twoSets, float W, float H,
               const char* yTitle) {
    ScaleData(first, PEAK_WIDTH_POINTS, H);
    if (twoSets) {
        ScaleData(second, PEAK_WIDTH_POINTS, H);
        commonScale(first, second, H);
        SetPen(1, 1, RED);
        DrawFramedGraph(W, H, x, second, PEAK_WIDTH_POINTS, TWO_THETA_TITLE, yTitle);
    }
    SetPen(1, 1, GREEN);
    DrawFramedGraph(W, H, x, first, PEAK_WIDTH_POINTS, TWO_THETA_TITLE, yTitle);
}

}  // namespace

void ComputePeakWidthCurves(const PeakWidthPhase& phase, int profileCode, float lambda, float start,
                            float end, PeakWidthCurves& curves) {
    const auto& u = phase.width;
    const auto& p = phase.shape;
    const engine::PhaseWidthRecords records{{u[0], u[1], u[2]}, {u[3], u[4], u[5]}, p[0], p[1],
                                            phase.sizeStrain[1]};
    const bool twoSets = profileCode == DOUBLE_SET_PROFILE;
    const float step = (end - start) / 200.0f;
    for (size_t i = 0; i < PEAK_WIDTH_POINTS; ++i) {
        const float x = start + static_cast<float>(i) * step;
        curves.x[i] = x;
        curves.h1[i] = engine::ComputeIsotropicFwhm(records, profileCode, false, x, lambda);
        curves.g1[i] = (x * p[1] + p[0]) + (x * p[2]) * x;
        if (twoSets) {
            curves.h2[i] = engine::ComputeIsotropicFwhm(records, profileCode, true, x, lambda);
            curves.g2[i] = (x * p[4] + p[3]) + (x * p[5]) * x;
        }
    }
}

void PlotHalfwidths() {
    plotState().plotType = PEAK_WIDTH_PLOT;
    RedrawPlot(0);
}

void DrawPeakWidthPlot() {
    static PeakWidthInput in;
    in = PeakWidthInput{};
    if (!readInput(in)) return;
    const bool twoSets = in.profileCode == DOUBLE_SET_PROFILE;

    PlotState& p = plotState();
    const float th = setGeometry(in.phaseCount);
    ShiftOrigin(p.plotOriginX, p.plotOriginY);
    SetPen(1, 1, BLACK);
    const std::string title = std::string(TrimRight(projectFiles().baseName)) + "     " +
                              FormatDateTime(DATE_LENGTH);
    // The title's baseline 2.5 text heights below the top, so that the kit
    // font's cell stays inside the drawing area.
    int justification = TITLE_ON_ITS_BASELINE;
    DrawKitText(p.frameWidth + th, p.frameHeight + 1.5f * th, title.substr(0, TITLE_LENGTH), justification);

    static PeakWidthCurves curves;
    const float W = p.frameWidth, H = p.frameHeight;
    for (int k = 0; k < in.phaseCount; ++k) {
        ComputePeakWidthCurves(in.phases[size_t(k)], in.profileCode, in.lambda, in.start, in.end, curves);
        ScaleData(curves.x, PEAK_WIDTH_POINTS, W);
        drawGraph(curves.x, curves.h1, curves.h2, twoSets, W, H, WIDTH_TITLE);
        ShiftOrigin(W + 5.0f * th, 0.0f);
        drawGraph(curves.x, curves.g1, curves.g2, twoSets, W, H, GAMMA_TITLE);
        ShiftOrigin(-(W + 5.0f * th), -ROW_GAP_TEXT_HEIGHTS * th - H);   // the next phase's row
    }
}

}  // namespace korvane
