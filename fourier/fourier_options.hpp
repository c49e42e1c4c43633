// The Fourier options: the FORD, FLIM and PTIT records of the working copy
// and dialog 129 "Fourier calculation options" that edits them.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "output/option_records.hpp"

namespace korvane {


// Reads FORD from the loaded record store into the seven values; false
// (values unchanged) when the record is missing or cannot be read.
bool ReadFordRecord(int& synthesisType, int& positiveLevel, int& negativeLevel, float& f000,
                    float& maxSinThetaOverLambda, float& minSinThetaOverLambda, float& sigmaCutoff);
// Reads FLIM into the six limits; false (limits unchanged) when missing or unreadable.
bool ReadFlimRecord(std::array<float, 6>& limits);

// The three record lines as "Update" writes them.
std::string FormatFordRecord(const OptionRecords& o);
std::string FormatFlimRecord(const OptionRecords& o);
std::string FormatPtitRecord(const OptionRecords& o);

void EditFourierOptions();         // menu Fourier options
void ShowFourierOptionsDialog();   // sets dialogExitCode: 1 Update, 0 Cancel

}  // namespace korvane
