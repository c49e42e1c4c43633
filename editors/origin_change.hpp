// The 24 space groups listed with two origin choices, the shift between the
// two origins, and dialog 125 "Change origin" that lets the user edit it.
#pragma once
#include <array>
#include <string_view>

namespace korvane {

constexpr int ORIGIN_CHOICE_COUNT = 24;

// The shift takes coordinates in origin choice 1 to origin choice 2, the
// setting the space-group interpreter builds: x2 = x1 + shift. Checked
// against gemmi's two settings by tests/reference/make_site_symmetry_reference.py.
struct OriginChoice {
    std::string_view symbol;        // upper case, no blanks
    std::array<float, 3> shift;     // added to fractional x, y, z
};

constexpr std::array<OriginChoice, ORIGIN_CHOICE_COUNT> ORIGIN_CHOICE_SYMBOLS = {{
    {"PNNN", {-0.25f, -0.25f, -0.25f}},    {"PBAN", {-0.25f, -0.25f, 0.0f}},
    {"PMMN", {-0.25f, -0.25f, 0.0f}},      {"CCCA", {0.0f, -0.25f, -0.25f}},
    {"FDDD", {-0.125f, -0.125f, -0.125f}}, {"P4/N", {0.25f, -0.25f, 0.0f}},
    {"P42/N", {0.25f, 0.25f, 0.25f}},      {"I41/A", {0.0f, -0.25f, -0.125f}},
    {"P4/NBM", {0.25f, 0.25f, 0.0f}},      {"P4/NNC", {0.25f, 0.25f, 0.25f}},
    {"P4/NMM", {0.25f, -0.25f, 0.0f}},     {"P4/NCC", {0.25f, -0.25f, 0.0f}},
    {"P42/NBC", {0.25f, -0.25f, 0.25f}},   {"P42/NNM", {0.25f, -0.25f, 0.25f}},
    {"P42/NMC", {0.25f, -0.25f, 0.25f}},   {"P42/NCM", {0.25f, -0.25f, 0.25f}},
    {"I41/AMD", {0.0f, 0.25f, -0.125f}},   {"I41/ACD", {0.0f, 0.25f, -0.125f}},
    {"PN3", {0.25f, 0.25f, 0.25f}},        {"FD3", {-0.125f, -0.125f, -0.125f}},
    {"PN3N", {0.25f, 0.25f, 0.25f}},       {"PN3M", {0.25f, 0.25f, 0.25f}},
    {"FD3M", {-0.125f, -0.125f, -0.125f}}, {"FD3C", {-0.375f, -0.375f, -0.375f}},
}};

// Index 1..24 of the symbol in the list (compared upper-cased, without
// blanks and without the minus of "-3"), or 0.
int GetOriginChoiceIndex(std::string_view symbol);

// The shift of an index from 1, or zeros for an index below 1.
std::array<float, 3> GetOriginShift(int index);

// Dialog 125 on originShift of the project model; dialogExitCode 1 on OK.
void ShowChangeOriginDialog();

}  // namespace korvane
