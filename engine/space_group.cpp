// Space-group interpretation in the engine.
#include "engine/space_group.hpp"

#include "app/base/fixed_format.hpp"
#include "crystal/laue_class.hpp"
#include "crystal/space_group_parser.hpp"
#include "engine/engine_state.hpp"

namespace korvane::engine {
namespace {

constexpr const char* SYMBOL_LINE = "(' THE SPACE GROUP IS ',A20)";
constexpr const char* UNINTERPRETED = "(' *** WARNING  UNINTERPRETED SPACE GROUP SYMBOL ',A1)";
constexpr const char* CENTRE_OFF_ORIGIN = " A CENTER IS PRESENT, BUT NOT AT 0,0,0";

}  // namespace

// Lists the symbol as given and again after cubic normalisation, then parses the normalised symbol
// and stores its Laue class, unique axis and generator codes in SymmetryData.
void InterpretSpaceGroup(std::string& symbol) {
    WriteListingLine(fixed::formatLine(SYMBOL_LINE, crystal::PadSymbol(symbol)));
    crystal::NormaliseCubicSymbol(symbol);
    const std::string normalised = crystal::PadSymbol(symbol);
    WriteListingLine(fixed::formatLine(SYMBOL_LINE, normalised));

    const crystal::SpaceGroupParse parse = crystal::ParseSpaceGroup(symbol);
    // Each character that the parser could not use gets its own warning line.
    for (char c : parse.badCharacters)
        WriteListingLine(fixed::formatLine(UNINTERPRETED, std::string(1, c)));
    if (parse.centreOffOrigin)
        WriteListingLine(CENTRE_OFF_ORIGIN);

    SymmetryData& sym = symmetryData();
    sym.currentLaueClass = static_cast<int>(parse.laueClass);
    sym.uniqueAxis = parse.uniqueAxis;
    // Cleared first so that generators of an earlier symbol do not remain past this symbol's
    // generator count.
    sym.packedOperators.fill(0);
    for (int i = 0; i < parse.generatorCount && i < MAX_GENERATORS; ++i)
        sym.packedOperators[i] = parse.generatorCodes[i];
    if (parse.error == crystal::PARSE_REJECTED) {
        // The phase's reflections then fail: these lines say why.
        WriteFailureLine(" ***** DID YOU TYPE THIS RECORD CORRECTLY?");
        WriteFailureLine("       ERRORS OF SOME SORT WERE DETECTED.");
        WriteFailureLine(fixed::formatLine("('       THE RECORD WAS READ AS: ',A20)", normalised));
        sym.uniqueAxis = 4;
    }
}

// Classes on rhombohedral axes are reduced by their own routine; all others take the Laue class
// from the symbol padded to SYMBOL_LENGTH, so laueClass only selects the rhombohedral cases.
void ReduceDirection(int& h, int& k, int& l, const std::string& symbol, int laueClass) {
    using crystal::ParserLaueClass;
    if (laueClass == int(ParserLaueClass::TrigonalRhombAxes)) {
        crystal::ReduceHklRhombohedralAxes(h, k, l, crystal::RhombohedralLaue::Bar3);
        return;
    }
    if (laueClass == int(ParserLaueClass::TrigonalRhombAxesM)) {
        crystal::ReduceHklRhombohedralAxes(h, k, l, crystal::RhombohedralLaue::Bar3M);
        return;
    }
    std::string copy = symbol;
    copy.resize(crystal::SYMBOL_LENGTH, ' ');
    crystal::ReduceHkl(h, k, l, crystal::GetLaueClass(copy));
}

}  // namespace korvane::engine
