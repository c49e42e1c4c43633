/*
 * Looks an output up in COMMAND_OUTPUTS and builds its name from a stem: percent entries go
 * through DerivedFileName, the others take the trimmed stem plus the extension.
 */
#include "app/base/command_outputs.hpp"

#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

const CommandOutputName& entryOf(CommandOutput output) {
    for (const CommandOutputName& entry : COMMAND_OUTPUTS)
        if (entry.output == output) return entry;
    // An output missing from the table falls back to the first entry.
    return COMMAND_OUTPUTS[0];
}

}  // namespace

std::string DerivedOutputName(CommandOutput output, std::string_view stem) {
    const CommandOutputName& entry = entryOf(output);
    if (entry.percent) return DerivedFileName(stem, entry.extension);
    return std::string(TrimRight(stem)) + std::string(entry.extension);
}

std::string_view KindOfCommandOutput(CommandOutput output) { return entryOf(output).kind; }

std::string OpenProjectOutputName(CommandOutput output) {
    return DerivedOutputName(output, projectFiles().baseName);
}

}  // namespace korvane
