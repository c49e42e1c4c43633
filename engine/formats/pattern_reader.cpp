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

// How the lines of the file on each slot end and how far it was read.
struct LineEnds {
    bool crAlone = false;    // a line ends at CR, CR LF or LF
    bool continuing = false; // the last piece read was cut: the next one goes on with its line
    bool ended = false;      // a Ctrl-Z was read: the file's text is over
};
std::array<LineEnds, HIGHEST_FILE_SLOT + 1> lineEnds{};

// The first line end is looked for within this many characters; a file
// with none so far is taken to end its lines at LF.
constexpr size_t LINE_END_SEARCH = 1 << 20;

bool ValidSlot(int slot) { return slot >= 0 && slot <= HIGHEST_FILE_SLOT; }

// True when the first line end of the file on slot is a CR (or several) that
// no LF follows: a file written with classic Mac line ends. The file is read
// from its start afterwards.
bool FirstLineEndsInCr(int slot) {
    std::streambuf* buffer = SlotStream(slot).rdbuf();
    bool crAlone = false;
    if (buffer != nullptr) {
        bool afterCr = false;
        for (size_t k = 0; k < LINE_END_SEARCH; ++k) {
            const int c = buffer->sbumpc();
            if (c == std::char_traits<char>::eof() || c == '\n' || c == END_OF_FILE_BYTE) break;
            if (afterCr && c != '\r') {
                crAlone = true;
                break;
            }
            afterCr = c == '\r';
        }
    }
    RewindSlot(slot);
    return crAlone;
}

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
        lineEnds[size_t(slot)] = {FirstLineEndsInCr(slot), false, false};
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

LinePart ReadPatternLinePart(int slot, std::string& line, size_t maxLength) {
    line.clear();
    if (!ValidSlot(slot)) return LinePart::None;
    LineEnds& ends = lineEnds[size_t(slot)];
    if (ends.ended) return LinePart::None;
    const korvane::LineEnds split = ends.crAlone ? korvane::LineEnds::Text : korvane::LineEnds::Lf;
    LinePart part = ReadSlotLinePart(slot, line, maxLength, split);
    if (const size_t end = line.find(END_OF_FILE_BYTE); end != std::string::npos) {
        line.resize(end);
        ends.ended = true;
        part = end == 0 && !ends.continuing ? LinePart::None : LinePart::Whole;
    }
    ends.continuing = part == LinePart::Cut;
    return part;
}

bool ReadPatternLine(int slot, std::string& line) {
    const LinePart part = ReadPatternLinePart(slot, line, MAX_SLOT_LINE_LENGTH);
    if (part == LinePart::None) return false;
    if (part == LinePart::Cut) {   // the rest of the line is passed over
        std::string rest;
        while (ReadPatternLinePart(slot, rest, MAX_SLOT_LINE_LENGTH) == LinePart::Cut) {}
    }
    ++linesRead[size_t(slot)];
    if (line.size() > PATTERN_LINE_LENGTH)
        line.resize(PATTERN_LINE_LENGTH);
    return true;
}

int PatternLineNumber(int slot) { return ValidSlot(slot) ? linesRead[size_t(slot)] : 0; }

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
