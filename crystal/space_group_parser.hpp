// Reading a Hermann-Mauguin symbol into its Laue class (1-14), unique axis and
// a short list of generator codes. The generator-code bit layout lives here too.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace korvane::crystal {

constexpr int SYMBOL_LENGTH = 20;     // space-group symbols are 20-character texts
constexpr int MAX_GENERATORS = 8;     // generator codes of one symbol; a 0 ends the list

// Generator code: one non-negative integer below 24576.
//   bits 0-1  new x: 0 x, 1 y, 2 -x, 3 -y        bits 2-3   translation on x
//   bits 4-5  new y: 0 y, 1 x, 2 -y, 3 -x        bits 6-7   translation on y
//   bit  8    z sign: 0 z, 1 -z                  bits 9-10  translation on z
//   bits 11-12 further z translation: 0, 1/3, 2/3, 2/3
// A translation field holds 0, 1/2, 1/4, 3/4 for the values 0, 1, 2, 3.
// 8192 is the rhombohedral centring, 8193-16383 a threefold axis along c
// whose bits 2-3 give the screw part, 16384 the threefold axis along [111].
constexpr int GENERATOR_CODE_LIMIT = 24576;
constexpr int RHOMBOHEDRAL_CENTRING = 8192;
constexpr int THREEFOLD_ALONG_C = 8192;
constexpr int THREEFOLD_BODY_DIAGONAL = 16384;
constexpr int ROTATION_BITS = 307;      // bits 0, 1, 4, 5, 8
constexpr int TRANSLATION_BITS = 7884;  // bits 2, 3, 6, 7, 9-12
constexpr int INVERSION_ROTATION = 290;

constexpr int RotationPart(int code) { return code & ROTATION_BITS; }
// Translation of a quarter field (0, 1, 2, 3) as a fraction: 0, 1/2, 1/4, 3/4.
constexpr float QuarterFieldValue(int field) {
    constexpr float values[4] = {0.0f, 0.5f, 0.25f, 0.75f};
    return values[field & 3];
}
// The further z translation of bits 11-12: 0, 1/3, 2/3, 2/3.
constexpr float ThirdFieldValue(int field) {
    constexpr float values[4] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f};
    return values[field & 3];
}

// The parser's Laue classes (the library's GetLaueClass uses another numbering).
enum class ParserLaueClass : int {
    None = 0,
    Triclinic = 1,            // -1
    Monoclinic = 2,           // 2/m
    Orthorhombic = 3,         // mmm
    Tetragonal = 4,           // 4/m
    TetragonalHigh = 5,       // 4/mmm
    TrigonalRhombAxes = 6,    // -3, rhombohedral axes
    TrigonalRhombAxesM = 7,   // -3m, rhombohedral axes
    Trigonal = 8,             // -3, hexagonal axes
    TrigonalM1 = 9,           // -3m1
    Trigonal1M = 10,          // -31m
    Hexagonal = 11,           // 6/m
    HexagonalHigh = 12,       // 6/mmm
    Cubic = 13,               // m3
    CubicHigh = 14,           // m3m
};

// Error codes of the parser. A later error overwrites an earlier one.
enum ParseError : int {
    PARSE_OK = 0,
    PARSE_BAD_CHARACTER = 1,   // a character outside the alphabet was skipped
    PARSE_REJECTED = 2,        // structure not recognised; parsing stopped
    PARSE_CENTRE_OFF_ORIGIN = 3,
};

struct SpaceGroupParse {
    int error = PARSE_OK;
    ParserLaueClass laueClass = ParserLaueClass::None;
    int uniqueAxis = 0;                 // 1, 2, 3 monoclinic a, b, c; 4 after a rejection
    std::array<int, MAX_GENERATORS + 1> generatorCodes{};
    int generatorCount = 0;             // codes written; the list is 0-ended unless rejected
    std::string badCharacters;          // every character skipped as outside the alphabet
    bool centreOffOrigin = false;       // error 3 was met at least once
};

// Upper-cases the 20 characters and removes the minus of a cubic bar 3 after
// M, N, D or A in columns 3-6 ("F M -3 M" becomes "F M 3 M").
void NormaliseCubicSymbol(std::string& symbol);

// The parser proper, with no reporting of its own: the library's wrapper and
// the engine's interpretation report its errors each in their own way. The
// symbol is normalised on a copy; it need not be padded.
SpaceGroupParse ParseSpaceGroup(std::string_view symbol);

// The symbol padded with blanks (or cut) to 20 characters.
std::string PadSymbol(std::string_view symbol);

}  // namespace korvane::crystal
