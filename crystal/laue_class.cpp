// Laue classes of spaced symbols and the index rules of each class.
#include "crystal/laue_class.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

namespace korvane::crystal {
namespace {

// The symbol is padded to SYMBOL_TEXT characters. The lattice letter sits at index 0, and the
// DIRECTION_TEXT characters from index 2 hold the direction parts, each cut to PART_WIDTH.
constexpr int SYMBOL_TEXT = 20;
constexpr int DIRECTION_TEXT = 18;   // columns 3-20
constexpr int PART_WIDTH = 6;

// The first character of a direction part after the rewriting: bars and screw
// subscripts dropped, every glide and twofold read as a mirror.
char PartCharacter(std::string part) {
    // A blank part reads as ' ', which GetLaueClass later counts as '1'. Example: "21/c" becomes
    // "21/m" when its glide is read as a mirror, then "2/m" when the subscript is dropped, and
    // gives 'm' once its twofold reads as a mirror; "-3" gives '3'.
    if (part.empty() || part[0] == ' ') return ' ';
    if (part[0] == '-') part.erase(0, 1);
    for (char& c : part)
        if (c == 'a' || c == 'b' || c == 'c' || c == 'd' || c == 'n') c = 'm';
    if (part.size() >= 2 && part[0] >= '1' && part[0] <= '6' && part[1] >= '1' && part[1] <= '5')
        part.erase(1, 1);
    if (!part.empty() && part[0] == '2') part[0] = 'm';
    return part.empty() ? ' ' : part[0];
}

// Cuts the 18 direction columns at blanks into three parts.
std::array<std::string, 3> DirectionParts(const std::string& text) {
    std::array<std::string, 3> parts;
    size_t start = 0;
    for (std::string& part : parts) {
        // A part ends at the next blank. Once no blank remains, the later parts stay empty and
        // read as blank.
        size_t blank = text.find(' ', start);
        if (blank == std::string::npos || start >= text.size()) break;
        part = text.substr(start, std::min<size_t>(blank - start, PART_WIDTH));
        start = blank + 1;
    }
    return parts;
}

using Matrix = std::array<int, 9>;   // acts on (h, k, l)

Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
    return m;
}

// The rotations of each Laue class acting on indices, from its generators.
std::vector<Matrix> LaueGroup(int code) {
    // Every class starts from the inversion, so Friedel mates are always in the group; the switch
    // adds the class's further generators.
    constexpr Matrix INVERSION = {-1, 0, 0, 0, -1, 0, 0, 0, -1};
    constexpr Matrix TWO_A = {1, 0, 0, 0, -1, 0, 0, 0, -1}, TWO_B = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    constexpr Matrix TWO_C = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
    constexpr Matrix THREE_C = {0, 1, 0, -1, -1, 0, 0, 0, 1};     // (k, -h-k, l)
    constexpr Matrix FOUR_C = {0, 1, 0, -1, 0, 0, 0, 0, 1};       // (k, -h, l)
    constexpr Matrix SWAP = {0, 1, 0, 1, 0, 0, 0, 0, 1};          // (k, h, l)
    constexpr Matrix SWAP_NEG_L = {0, 1, 0, 1, 0, 0, 0, 0, -1};   // (k, h, -l)
    constexpr Matrix CYCLE = {0, 1, 0, 0, 0, 1, 1, 0, 0};         // (k, l, h)
    std::vector<Matrix> gens = {INVERSION};
    switch (code) {
    case 2: gens.push_back(TWO_A); break;
    case 3: gens.push_back(TWO_B); break;
    case 4: gens.push_back(TWO_C); break;
    case 5: gens.insert(gens.end(), {TWO_A, TWO_B}); break;
    case 6: case 7: gens.push_back(THREE_C); break;
    case 8: case 10: gens.insert(gens.end(), {THREE_C, SWAP_NEG_L}); break;
    case 9: gens.insert(gens.end(), {THREE_C, SWAP}); break;
    case 11: gens.push_back(FOUR_C); break;
    case 12: gens.insert(gens.end(), {FOUR_C, SWAP}); break;
    case 13: gens.insert(gens.end(), {THREE_C, TWO_C}); break;
    case 14: gens.insert(gens.end(), {THREE_C, TWO_C, SWAP}); break;
    case 15: gens.insert(gens.end(), {TWO_A, TWO_B, CYCLE}); break;
    case 16: gens.insert(gens.end(), {TWO_A, TWO_B, CYCLE, SWAP}); break;
    default: break;
    }
    std::vector<Matrix> group = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    // Each generator is multiplied onto each member, including members appended during the loop,
    // until nothing new appears. Example: code 4 gives the identity, the inversion, TWO_C and
    // their product, four matrices.
    for (size_t n = 0; n < group.size(); ++n)
        for (const Matrix& g : gens) {
            Matrix m = Multiply(g, group[n]);
            if (std::find(group.begin(), group.end(), m) == group.end()) group.push_back(m);
        }
    return group;
}

void Negate(int& a) { a = -a; }

// Steps (a), (b), (c) of the trigonal classes with a twofold.
void TrigonalSteps(int& h, int& k, int& l, bool negateL) {
    // Steps 1 and 3 swap the pair so that |h| <= |k|. Step 2 replaces k by -(h + k) when that is
    // smaller. With negateL, each change also negates l.
    auto flip = [&] { if (negateL) l = -l; };
    if (std::abs(k) < std::abs(h)) { std::swap(h, k); flip(); }
    if (std::abs(h + k) < std::abs(k)) { k = -(h + k); flip(); }
    if (std::abs(k) < std::abs(h)) { std::swap(h, k); flip(); }
}

// The two cyclic steps of the threefold.
void CyclicSteps(int& h, int& k) {
    // t is the third hexagonal index -(h + k). Both steps are cyclic permutations of (h, k, t):
    // the first moves to (k, t, h) when |k| < |h|, and the second moves to (t, h, k) when |t| <
    // |k|.
    int t = -(h + k);
    if (std::abs(k) < std::abs(h)) {
        int oh = h, ok = k;
        h = ok;
        k = t;
        t = oh;
    }
    if (std::abs(t) < std::abs(k)) {
        int oh = h;
        h = t;
        k = oh;
    }
}

void LRule(int& h, int& k, int& l) {
    // The inversion makes l >= 0. When l = 0 it makes h >= 0, and when h = l = 0 it makes k >= 0.
    if (l < 0) { Negate(h); Negate(k); Negate(l); }
    else if (l == 0 && h < 0) { Negate(h); Negate(k); }
    else if (l == 0 && h == 0) k = std::abs(k);
}

}  // namespace

LaueCode GetLaueClass(std::string& symbol) {
    // The text is left-adjusted and padded back to its old length, so the caller's string keeps
    // its size.
    size_t length = symbol.size();
    size_t first = symbol.find_first_not_of(' ');
    symbol = first == std::string::npos ? std::string() : symbol.substr(first);
    symbol.resize(length, ' ');
    std::string padded = symbol;
    padded.resize(SYMBOL_TEXT, ' ');
    char lattice = padded[0];
    std::string text = padded.substr(2, DIRECTION_TEXT);
    // Only the direction text is lowered; the lattice letter is compared in upper case below.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::array<std::string, 3> parts = DirectionParts(text);
    char c1 = PartCharacter(parts[0]), c2 = PartCharacter(parts[1]), c3 = PartCharacter(parts[2]);
    using L = LaueCode;
    // One part alone, as in "P 21/c", is taken as unique axis b.
    if (c1 == 'm' && c2 == ' ' && c3 == ' ') return L::MonoclinicB;
    auto is = [&](char a, char b, char c) { return c1 == a && c2 == b && c3 == c; };
    if (is('m', '1', '1')) return L::MonoclinicA;
    if (is('1', 'm', '1')) return L::MonoclinicB;
    if (is('1', '1', 'm')) return L::MonoclinicC;
    // From here blank parts count as '1', so "P -1" reads as 1 1 1.
    for (char* c : {&c1, &c2, &c3})
        if (*c == ' ') *c = '1';
    if (is('1', '1', '1')) return L::Triclinic;
    if (is('m', 'm', 'm')) return L::Orthorhombic;
    if (is('4', '1', '1')) return L::Tetragonal;
    if (is('4', 'm', 'm')) return L::TetragonalHigh;
    // The trigonal classes depend on the lattice letter. A threefold with any other letter fails
    // every later test and gives Triclinic.
    if (c1 == '3' && lattice == 'P') {
        if (is('3', '1', '1')) return L::TrigonalP;
        if (is('3', 'm', '1')) return L::TrigonalM1;
        if (is('3', '1', 'm')) return L::Trigonal1M;
    }
    if (c1 == '3' && lattice == 'R') {
        if (is('3', '1', '1')) return L::TrigonalR;
        if (c2 == 'm') return L::TrigonalRM;
    }
    if (is('6', '1', '1')) return L::Hexagonal;
    if (is('6', 'm', 'm')) return L::HexagonalHigh;
    if (is('m', '3', '1')) return L::Cubic;
    // Example: "F m -3 m" gives m, 3, m, and "P 4 3 2" gives 4, 3, m because its twofold reads as
    // a mirror; both are CubicHigh.
    if ((c1 == 'm' || c1 == '4') && c2 == '3' && c3 == 'm') return L::CubicHigh;
    return L::Triclinic;
}

void ReduceHkl(int& h, int& k, int& l, LaueCode code) { ReduceHkl(h, k, l, int(code)); }

void ReduceHkl(int& h, int& k, int& l, int code) {
    switch (code) {
    case 2:
        // Unique axis a: h is made non-negative, then the inversion makes k >= 0, or l >= 0 when k
        // is 0. Cases 3 and 4 do the same about b and c.
        h = std::abs(h);
        if (k < 0) { Negate(k); Negate(l); }
        else if (k == 0 && l < 0) Negate(l);
        break;
    case 3:
        k = std::abs(k);
        if (h < 0) { Negate(h); Negate(l); }
        else if (h == 0 && l < 0) Negate(l);
        break;
    case 4:
        l = std::abs(l);
        if (h < 0) { Negate(h); Negate(k); }
        else if (h == 0 && k < 0) Negate(k);
        break;
    case 5:
        h = std::abs(h), k = std::abs(k), l = std::abs(l);
        break;
    case 6: case 7:
        CyclicSteps(h, k);
        LRule(h, k, l);
        break;
    case 8: case 10:
        TrigonalSteps(h, k, l, true);
        LRule(h, k, l);
        if (h == k && h < 0) { Negate(h); Negate(k); }
        break;
    case 9:
        TrigonalSteps(h, k, l, false);
        LRule(h, k, l);
        if (h == 0) k = std::abs(k);
        break;
    case 11:
        l = std::abs(l);
        // When |k| > |h|, (h, k) becomes (k, -h), so the larger magnitude comes first. When the
        // magnitudes are equal, the pair is set to (h, h) before the sign rule below.
        if (std::abs(k) > std::abs(h)) {
            int oh = h;
            h = k;
            k = -oh;
        } else if (std::abs(k) == std::abs(h)) {
            k = h;
        }
        if (h < 0) { Negate(h); Negate(k); }
        else if (h == 0 && k < 0) Negate(k);
        break;
    case 12: {
        int a = std::abs(h), b = std::abs(k);
        h = std::min(a, b), k = std::max(a, b), l = std::abs(l);
        break;
    }
    case 13:
        l = std::abs(l);
        CyclicSteps(h, k);
        if (h < 0) { Negate(h); Negate(k); }
        else if (h == 0) k = std::abs(k);
        break;
    case 14:
        l = std::abs(l);
        TrigonalSteps(h, k, l, false);
        if (h < 0) { Negate(h); Negate(k); }
        else if (h == 0 && k < 0) Negate(k);
        break;
    case 15: {
        int a = std::abs(h), b = std::abs(k), c = std::abs(l);
        // The three cyclic orders of the magnitudes are tried: the first ascending one is taken,
        // or else the first descending one, and every triple has one or the other. Example: (1, 3,
        // 2) has no ascending order and becomes (3, 2, 1).
        const std::array<std::array<int, 3>, 3> orders = {{{a, b, c}, {b, c, a}, {c, a, b}}};
        const std::array<int, 3>* chosen = nullptr;
        for (const auto& o : orders)
            if (o[0] <= o[1] && o[1] <= o[2]) { chosen = &o; break; }
        if (!chosen)
            for (const auto& o : orders)
                if (o[0] >= o[1] && o[1] >= o[2]) { chosen = &o; break; }
        if (chosen) h = (*chosen)[0], k = (*chosen)[1], l = (*chosen)[2];
        break;
    }
    case 16: {
        std::array<int, 3> v = {std::abs(h), std::abs(k), std::abs(l)};
        std::sort(v.begin(), v.end());
        h = v[0], k = v[1], l = v[2];
        break;
    }
    default:
        // Triclinic and any unknown code: the inversion makes the first non-zero index positive.
        if (h < 0) { Negate(h); Negate(k); Negate(l); }
        else if (h == 0 && k < 0) { Negate(k); Negate(l); }
        else if (h == 0 && k == 0 && l < 0) Negate(l);
        break;
    }
}

void ReduceHklRhombohedralAxes(int& h, int& k, int& l, RhombohedralLaue group) {
    // Indices on the hexagonal axes of the same lattice (obverse: -H + K + L
    // = 3n), which the symmetry operations of those axes keep.
    int hh = h - k, kh = k - l, lh = h + k + l;
    ReduceHkl(hh, kh, lh, group == RhombohedralLaue::Bar3M ? LaueCode::TrigonalRM : LaueCode::TrigonalR);
    h = (2 * hh + kh + lh) / 3;
    k = (-hh + kh + lh) / 3;
    l = (-hh - 2 * kh + lh) / 3;
}

int GetReflectionMultiplicity(int h, int k, int l, int code) {
    if (code < 1 || code > 16) return 2;
    // Each member of the group is applied to (h, k, l) and the distinct images are counted.
    // Example: (0, 0, 1) in code 4 gives (0, 0, 1) and (0, 0, -1), so 2.
    std::set<std::array<int, 3>> seen;
    for (const Matrix& m : LaueGroup(code))
        seen.insert({m[0] * h + m[1] * k + m[2] * l, m[3] * h + m[4] * k + m[5] * l,
                     m[6] * h + m[7] * k + m[8] * l});
    return int(seen.size());
}

// Each index becomes a base-200 digit from 0 to 199. Example: (0, 0, 0) packs to 100 + 20000 +
// 4000000 = 4020100, and (99, 99, 99) packs to 7999999.
int PackHkl(int h, int k, int l) { return (h + 100) + 200 * (k + 100) + 40000 * (l + 100); }

void UnpackHkl(int& h, int& k, int& l, int packed) {
    // Division and remainder undo the packing because each digit stays below 200 and the packed
    // value is non-negative.
    l = packed / 40000 - 100;
    int rest = packed % 40000;
    k = rest / 200 - 100;
    h = rest % 200 - 100;
}

void ReduceToUnitCell(float& x, float& y, float& z) {
    for (float* c : {&x, &y, &z}) {
        // A non-finite coordinate becomes 0. After truncation the value lies in (-1, 1), and a
        // tiny negative plus 1 can round to exactly 1.0f, which the second loop takes back to 0.
        if (!std::isfinite(*c)) { *c = 0.0f; continue; }
        *c -= std::trunc(*c);   // exact; leaves what whole steps would leave
        while (*c < 0.0f) *c += 1.0f;
        while (*c >= 1.0f) *c -= 1.0f;
    }
}

}  // namespace korvane::crystal
