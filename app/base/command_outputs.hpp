// The files the commands write under names the program derives from a
// project's stem (its whole file name less a final ".rec"): the CIF export
// and raw-data report, the table, the distance listing, the Fourier map and
// peak files, the graphics exports and the backup. One table serves the
// writers, the names a project's own outputs may not take, and the tests.
#pragma once
#include <string>
#include <string_view>

namespace korvane {

enum class CommandOutput { Cif, RawDataReport, Table, Distances, FourierMap, FourierPeaks, Eps, Jpg, Bmp, Backup };

struct CommandOutputName {
    CommandOutput output;
    std::string_view extension;
    bool percent;            // "%" + stem + extension; otherwise stem + extension
    std::string_view kind;   // what the file is to its project
};

constexpr CommandOutputName COMMAND_OUTPUTS[] = {
    {CommandOutput::Cif, ".cif", true, "CIF file"},
    {CommandOutput::RawDataReport, ".rcf", true, "CIF raw-data report"},
    {CommandOutput::Table, ".tab", true, "table"},
    {CommandOutput::Distances, ".dis", true, "distance listing"},
    {CommandOutput::FourierMap, ".plo", true, "Fourier map file"},
    {CommandOutput::FourierPeaks, ".prm", true, "Fourier peak file"},
    {CommandOutput::Eps, ".eps", false, "EPS graphics"},
    {CommandOutput::Jpg, ".jpg", false, "JPG graphics"},
    {CommandOutput::Bmp, ".bmp", false, "BMP graphics"},
    {CommandOutput::Backup, ".bck", true, "backup"},
};

// The name of output for a project of that stem (trailing blanks dropped),
// without a folder: "%example.cif", "example.eps".
std::string DerivedOutputName(CommandOutput output, std::string_view stem);

// "CIF file", "table", "backup", ...
std::string_view KindOfCommandOutput(CommandOutput output);

// The name of output for the open project, in the current folder (the
// project's).
std::string OpenProjectOutputName(CommandOutput output);

}  // namespace korvane
