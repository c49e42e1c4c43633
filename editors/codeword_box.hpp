// Refinement flags shown as check boxes (the globals and files editors):
// which codewords show a set box, and what a box writes back.
#pragma once

namespace korvane {

// A codeword refines its parameter when it carries a parameter number
// (|codeword| >= 10, such as 11.0, 21.0 or 5011.0) or is exactly 1.0.
constexpr bool CodewordRefines(float codeword) {
    return codeword >= 10.0f || codeword <= -10.0f || codeword == 1.0f;
}

// The codeword written for a box: a box still set as it was shown keeps its
// codeword, a box the user set writes 1.0, and a clear box writes 0.0 (so
// does a box shown clear for a codeword without a parameter number, 0.5 say).
constexpr float CodewordFromBox(float shownCodeword, bool set) {
    if (!set) return 0.0f;
    return CodewordRefines(shownCodeword) ? shownCodeword : 1.0f;
}

}  // namespace korvane
