// The Fourier options: the FORD, FLIM and PTIT records of the working copy
// and dialog 129 "Fourier calculation options" that edits them.
#pragma once
#include "app/base/record_lines.hpp"
#include "app/base/record_reads.hpp"
#include <array>
#include <string>
#include <string_view>

#include "output/option_records.hpp"

namespace korvane {

// FORD and FLIM values for a missing record; f000 differs between the
// calculation and the options dialog, so each caller gives its own.
constexpr int FOURIER_DEFAULT_TYPE = 6;
constexpr int FOURIER_DEFAULT_POSITIVE_LEVEL = 500;
constexpr int FOURIER_DEFAULT_NEGATIVE_LEVEL = 0;
constexpr float FOURIER_DEFAULT_MAX_STL = 2.0f;
constexpr float FOURIER_DEFAULT_MIN_STL = 0.0f;
constexpr float FOURIER_DEFAULT_SIGMA_CUTOFF = -2.0f;
constexpr std::array<float, 6> FOURIER_DEFAULT_LIMITS = {-0.04f, 1.04f, -0.04f, 1.04f, -0.04f, 1.04f};

// The FORD and FLIM records as the options command writes them (each value
// with a blank before it) and as they are read back.
inline constexpr std::string_view FORD_LAYOUT = "('FORD      ',3I5,F10.0,3F10.2)";
inline constexpr std::string_view FLIM_LAYOUT = "('FLIM      ',6F10.2)";
inline constexpr std::string_view FORD_READ_LAYOUT = "(3I15,4F15.0)";
inline constexpr std::string_view FLIM_READ_LAYOUT = "(6F15.0)";

// Reads FORD from the loaded record store into the seven values, which stay
// as they are unless it is Read; Unreadable is reported with its box
// (app/base/record_reads.hpp).
RecordRead ReadFordRecord(int& synthesisType, int& positiveLevel, int& negativeLevel, float& f000,
                          float& maxSinThetaOverLambda, float& minSinThetaOverLambda, float& sigmaCutoff);
// Reads FLIM into the six limits, likewise.
RecordRead ReadFlimRecord(std::array<float, 6>& limits);

// Reads FORD and FLIM from the loaded record store into the option fields of
// o (synthesisType ... sigmaCutoff and mapLimits), which take the defaults
// above (and defaultF000) where a record is missing. False when one cannot
// be read (reported): the command stops there.
template <class Options>
bool ReadFourierOptionRecords(Options& o, float defaultF000) {
    const RecordRead ford = ReadFordRecord(o.synthesisType, o.positiveScanLevel, o.negativeScanLevel, o.f000,
                                           o.maxSinThetaOverLambda, o.minSinThetaOverLambda, o.sigmaCutoff);
    if (ford == RecordRead::Missing) {
        o.synthesisType = FOURIER_DEFAULT_TYPE;
        o.positiveScanLevel = FOURIER_DEFAULT_POSITIVE_LEVEL;
        o.negativeScanLevel = FOURIER_DEFAULT_NEGATIVE_LEVEL;
        o.f000 = defaultF000;
        o.maxSinThetaOverLambda = FOURIER_DEFAULT_MAX_STL;
        o.minSinThetaOverLambda = FOURIER_DEFAULT_MIN_STL;
        o.sigmaCutoff = FOURIER_DEFAULT_SIGMA_CUTOFF;
    }
    const RecordRead flim = ReadFlimRecord(o.mapLimits);
    if (flim == RecordRead::Missing) o.mapLimits = FOURIER_DEFAULT_LIMITS;
    return ford != RecordRead::Unreadable && flim != RecordRead::Unreadable;
}

// The record lines as "Update" writes them, replacing those of held (see
// RecordLines), each value checked as its readers take it: FORD, FLIM and,
// unless the working copy holds a map title (titleHeld: its PTIT records
// stay as they stand, since the dialog does not edit it), PTIT with mapTitle.
RecordLines FourierOptionLines(const OptionRecords& o, bool titleHeld, HeldRecords* held = nullptr);

void EditFourierOptions();         // menu Fourier options
void ShowFourierOptionsDialog();   // sets dialogExitCode: 1 Update, 0 Cancel

}  // namespace korvane
