// The measured-pattern reader: format dispatch and the steps all formats share.
#include "engine/formats/pattern_reader.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/text_routines.hpp"
#include "engine/engine_state.hpp"
#include "engine/formats/cif_pattern_format.hpp"
#include "engine/formats/dat_format.hpp"
#include "engine/formats/gdf_format.hpp"
#include "engine/formats/udf_format.hpp"
#include "engine/formats/uxd_format.hpp"
#include "engine/formats/xrdml_format.hpp"
#include "engine/formats/xy_format.hpp"

namespace korvane::engine {

namespace {

// The lines ReadPatternLine gave from each file slot since it was opened.
std::array<int, HIGHEST_FILE_SLOT + 1> linesRead{};

// Indexed by the FRMT code; xy and txt share one reader.
constexpr std::array<PatternFormatReader, LAST_FORMAT_CODE + 1> kFormatReaders = {
    nullptr,            // 0: invalid
    ReadGdfPattern,     // 1: gdf
    ReadXyPattern,      // 2: xy
    ReadUdfPattern,     // 3: udf
    ReadXrdmlPattern,   // 4: xrdml
    ReadXyPattern,      // 5: txt
    ReadDatPattern,     // 6: dat
    ReadUxdPattern,     // 7: uxd
    ReadCifPattern,     // 8: powder CIF
    ReadEpfPattern,     // 9: epf
};

// Why path could not be opened for reading, as the system says it.
std::string OpenFailureReason(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "Not a regular file";
    if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
    return "Cannot be opened";
}

PatternFormatReader FormatReader(int formatCode) {
    if (formatCode < FIRST_FORMAT_CODE || formatCode > LAST_FORMAT_CODE)
        return nullptr;
    return kFormatReaders[formatCode];
}

// Lifts the whole pattern when its lowest count is negative; the first point
// of the lowest value is named. Weights and background stay as they are.
void ShiftNegativeIntensities() {
    PatternArrays& p = patternArrays();
    float lowest = 1.0f;
    int at = 0;
    for (int i = 0; i < p.pointCount; ++i) {
        if (p.yObs[i] < lowest) {
            lowest = p.yObs[i];
            at = i + 1;
        }
    }
    if (lowest >= 0.f)
        return;
    WriteListingLine(fixed::formatLine("(a,i8,f10.0,a)", " Intensity below or equal to zero at", at,
                                       -lowest, " added to all intensities."));
    for (int i = 0; i < p.pointCount; ++i)
        p.yObs[i] -= lowest;
}

void SetScanGrid(float scanStart, float scanStep) {
    PatternArrays& p = patternArrays();
    p.dataStart = scanStart;
    p.dataStep = scanStep;
    p.dataEnd = scanStep * static_cast<float>(p.pointCount - 1) + scanStart;
}

}  // namespace

int ReadMeasuredPattern(int& weightingScheme, int formatCode, float autoDivergenceFootprint,
                        float& scanStart, float& scanStep) {
    PatternArrays& p = patternArrays();
    const PatternFormatReader reader = FormatReader(formatCode);
    if (reader == nullptr) {
        ShowMessage("Error", kInvalidFormat);
        p.pointCount = 0;
        return 0;
    }
    PatternRequest request;
    request.entryScheme = weightingScheme;
    request.weightingScheme = weightingScheme;
    request.autoDivergenceFootprint = autoDivergenceFootprint;
    request.scanStart = scanStart;
    request.scanStep = scanStep;
    const bool read = reader(request);
    scanStart = request.scanStart;
    scanStep = request.scanStep;
    if (!read) {
        p.pointCount = 0;
        return 0;
    }
    if (p.pointCount == 0)
        WriteFailureLine(kEmptyPattern);
    ShiftNegativeIntensities();
    SetScanGrid(scanStart, scanStep);
    weightingScheme = request.entryScheme == 1 ? 1 : request.weightingScheme;
    return p.pointCount;
}

bool OpenPatternFile(const std::string& name, int& slot, std::string_view openError) {
    int opened = 0;
    if (OpenFileOnFreeUnit(opened, name, "old") == 1) {
        slot = opened;
        linesRead[size_t(slot)] = 0;
        return true;
    }
    ShowMessage("Error", openError);
    if (TrimmedLength(name) > 0) {   // a blank name tried nothing (PWDT missing says so)
        RunFailure& failure = runFailure();
        std::error_code ec;
        failure.triedPath = std::filesystem::absolute(std::string(TrimRight(name)), ec).lexically_normal().string();
        failure.triedReason = OpenFailureReason(failure.triedPath);
    }
    return false;
}

bool ReadPatternLine(int slot, std::string& line) {
    if (!ReadSlotLine(slot, line))
        return false;
    if (slot >= 0 && slot <= HIGHEST_FILE_SLOT) ++linesRead[size_t(slot)];
    if (line.size() > PATTERN_LINE_LENGTH)
        line.resize(PATTERN_LINE_LENGTH);
    return true;
}

int PatternLineNumber(int slot) { return slot >= 0 && slot <= HIGHEST_FILE_SLOT ? linesRead[size_t(slot)] : 0; }

float AutoDivergenceFactor(float twoTheta) {
    const float theta = twoTheta * 0.5f;
    return 1.0f / (std::sin(theta * 0.0153201f + 0.1947787f) - 0.19355f);
}

void ApplyAutoDivergence(float start, float step, bool correctWeights, bool correctBackground) {
    PatternArrays& p = patternArrays();
    int leftAlone = 0;
    for (int i = 0; i < p.pointCount; ++i) {
        const float twoTheta = start + step * static_cast<float>(i);
        float f = 1.0f;   // a point too near 0 keeps its count; its variance is the count
        if (twoTheta <= MIN_DIVERGENCE_TWO_THETA)
            ++leftAlone;
        else
            f = AutoDivergenceFactor(twoTheta);
        p.yObs[i] = f * p.yObs[i];
        if (correctWeights)
            p.weight[i] = f * p.yObs[i] * f;
        if (correctBackground)
            p.backgroundObs[i] = f * p.backgroundObs[i];
    }
    if (leftAlone > 0)
        WriteListingLine(fixed::formatLine("(a,f5.2,a,i6,a)",
                                           " No automatic divergence correction at or below",
                                           MIN_DIVERGENCE_TWO_THETA, " degrees:", leftAlone,
                                           " points"));
}

bool ScanIntervalsMatch(std::span<const float> pattern, std::span<const float> other,
                        std::string_view mismatchLine) {
    bool same = pattern.size() == other.size();
    for (size_t k = 0; same && k < pattern.size(); ++k)
        same = pattern[k] == other[k];
    if (same)
        return true;
    WriteFailureLine(mismatchLine);
    patternArrays().pointCount = 0;
    return false;
}

}  // namespace korvane::engine
