// The Fourier options: the FORD, FLIM and PTIT records of the working copy
// and dialog 129 "Fourier calculation options" that edits them.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace korvane {

// The Fourier values of the option records.
struct FourierOptions {
    int synthesisType = 6;            // 2 Patterson (Fobs) .. 6 difference
    int positiveScanLevel = 500;      // scaled map units 0..999; 0 no search
    int negativeScanLevel = 0;
    float f000 = 999.0f;              // electrons
    float maxSinThetaOverLambda = 2.0f;   // 1/Angstrom
    float minSinThetaOverLambda = 0.0f;
    float sigmaCutoff = -2.0f;
    std::array<float, 6> mapLimits = {-0.04f, 1.04f, -0.04f, 1.04f, -0.04f, 1.04f};
    std::string mapTitle;             // 40 characters
};
FourierOptions& fourierOptions();   // the program's one instance

// Reads FORD from the loaded record store into the seven values; false
// (values unchanged) when the record is missing or cannot be read.
bool ReadFordRecord(int& synthesisType, int& positiveLevel, int& negativeLevel, float& f000,
                    float& maxSinThetaOverLambda, float& minSinThetaOverLambda, float& sigmaCutoff);
// Reads FLIM into the six limits; false (limits unchanged) when missing or unreadable.
bool ReadFlimRecord(std::array<float, 6>& limits);

// The three record lines as "Update" writes them.
std::string FormatFordRecord(const FourierOptions& o);
std::string FormatFlimRecord(const FourierOptions& o);
std::string FormatPtitRecord(const FourierOptions& o);

void EditFourierOptions();         // menu Fourier options
void ShowFourierOptionsDialog();   // sets dialogExitCode: 1 Update, 0 Cancel

}  // namespace korvane
