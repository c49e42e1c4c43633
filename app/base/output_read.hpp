// The outputs that commands read back: a run's pattern summary and Fourier
// reflection file, the Fourier calculation's map and peak file. A file at
// such a name is read only when it holds that output by the test of its
// kind (output_content.hpp); anything else there (another output, a
// project, the user's notes) is refused with its reason, never read as
// that output.
#pragma once
#include <string>
#include <string_view>

namespace korvane {

enum class ReadOutput { PatternSummary, ReflectionFile, FourierMap, FourierPeaks };

// "pattern summary", "Fourier reflection file", "Fourier map file", "Fourier peak file".
std::string_view KindOfReadOutput(ReadOutput output);

// How OpenOutputToRead ended.
enum class OutputOpened { Opened, NotOpened, OtherKind };

// Opens name OLD on a free slot to be read as output: Opened, with slot set
// at the start of the file, when the file holds that output (a reflection
// or peak file may be empty: a run without reflections in its range, a
// calculation without peaks, writes it so); NotOpened when
// it cannot be opened (each reader says so in its own words); OtherKind,
// the slot closed and why set ("%a.sum holds no pattern summary"), when it
// holds anything else. The file is tested through the slot it is read from,
// so that a file put at the name meanwhile is never the one read.
OutputOpened OpenOutputToRead(ReadOutput output, std::string_view name, int& slot, std::string& why);

}  // namespace korvane
