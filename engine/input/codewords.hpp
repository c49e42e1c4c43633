// Codewords: the number a user types next to a refinable quantity, turned into
// the code the cycles use (0 fixed, 1..400 a refined parameter, 500 + index a
// reset parameter), with the relaxation group and the start-value limit.
// The atom, phase and global owners add their own rules around NumberCodeword.
#pragma once
#include <string_view>

namespace korvane::engine {

// The four relaxation groups of RELX, in the order of its factors.
enum class RelaxGroup { Atomic = 0, Thermal = 1, Profile = 2, Other = 3 };

// Reset codes are 500 + the shared number they follow (501..900 as read).
constexpr int RESET_CODE_OFFSET = 500;
constexpr int MAX_SHARED_NUMBER = 400;
constexpr int MAX_RESET_NUMBER = 900;

// A codeword taken apart: the code before the owner's additions, the
// multiplier, the shared number n (0 for 1.0 and for a fixed quantity) and
// whether this codeword gave n its refined-parameter index.
struct DecodedCodeword {
    int code = 0;
    float multiplier = 0;
    int number = 0;
    bool firstUse = false;
};

// Steps 1 to 3 of the numbering: decodes codeword, counting new refined
// parameters. A codeword that names no table entry (number 0 other than 1.0,
// 401 to 500, above 900) or a refined parameter beyond the 400th writes a
// listing line naming record and gives false.
bool DecodeCodeword(float codeword, std::string_view record, DecodedCodeword& decoded);

// Step 6: for 1 <= code <= 400 the index takes the relaxation factor of group
// and, when limits apply and LIMP records were read, the start value is
// clipped onto a limit that it lies beyond.
void FinishCodeword(int code, float multiplier, RelaxGroup group, bool applyLimits, float& value);

// The whole numbering of one quantity without owner additions: codeword
// becomes the multiplier and code is stored. False after a listing line.
bool NumberCodeword(float& codeword, int& code, float& value, RelaxGroup group,
                    bool applyLimits, std::string_view record);

// After all numbering: every reset code of the phase slots and the atoms gets
// its final form (500 + the index of the shared number it follows) and its
// quantity the value of the parameter it follows times its multiplier. A
// reset code whose shared number nothing refines writes a listing line and
// gives false.
bool ResolveResetCodes();

}  // namespace korvane::engine
