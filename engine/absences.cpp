// Generator decoding and the absence test on the equivalents of a reflection.
#include "engine/absences.hpp"

#include <array>
#include <cstdlib>

#include "engine/engine_state.hpp"

namespace korvane::engine {
namespace {

// Generator kinds as DecodeOne stores them in field TYPE; only R_CENTRING skips the equivalent
// search and tests the index sum directly.
enum GeneratorType { ROTATION = 0, THREEFOLD_DIAGONAL = 1, THREEFOLD_C = 2, R_CENTRING = 3 };
// Positions of the seven values in a GeneratorRow, in the order DecodeOne fills them.
enum Field { TYPE = 0, FIRST_STATE, X_SHIFT, SECOND_STATE, Y_SHIFT, SIGN_OR_SCREW, Z_SHIFT };

// Packed codes below R_CENTRING_CODE are rotations, this exact value is R centring,
// DIAGONAL_THREEFOLD_CODE is the diagonal threefold, and any other larger code is a threefold
// along c.
constexpr int R_CENTRING_CODE = 8192;
constexpr int DIAGONAL_THREEFOLD_CODE = 16384;
constexpr int POINT_GROUP_MASK = 57651;     // bits 0, 1, 4, 5, 8, 13, 14, 15

// Translations in twelfths of a cell edge.
constexpr std::array<int, 4> XY_TWELFTHS = {0, 6, 3, 9};
// Indices 4 and 5 give thirds of a cell edge (4/12 and 8/12), which only the z shift can take.
constexpr std::array<int, 6> Z_TWELFTHS = {0, 6, 3, 9, 4, 8};
// Indexed by SIGN_OR_SCREW & 3; CycleC takes the _ODD table when the source equivalent's first
// state has its exchange bit set.
constexpr std::array<int, 4> SCREW_TWELFTHS = {0, 0, 8, 4};        // field 6 = 1, 2, 3
constexpr std::array<int, 4> SCREW_TWELFTHS_ODD = {0, 0, 4, 8};

// The z field holds up to 15 after decoding, so indices from 5 upward all map to 8 rather than
// reading past the table.
int ZTwelfths(int field) { return field >= 5 ? 8 : Z_TWELFTHS[field]; }

// Example: c = 290 unpacks as {ROTATION, 2, 0, 2, 0, 1, 0}, so h and k are negated with no
// exchange, the sign bit negates l, and there is no translation.
GeneratorRow DecodeOne(int c) {
    if (c < R_CENTRING_CODE)
        return {ROTATION, c % 4, (c / 4) % 4, (c / 16) % 4, (c / 64) % 4, (c / 256) % 2, (c / 512) % 16};
    const int type = c == R_CENTRING_CODE ? R_CENTRING
                   : c == DIAGONAL_THREEFOLD_CODE ? THREEFOLD_DIAGONAL : THREEFOLD_C;
    return {type, 0, 0, 0, 0, (c / 4) % 32, 0};
}

// One equivalent of the reflection under test.
struct Equivalent {
    int h = 0, k = 0, l = 0;
    int first = 0, second = 0;   // index states: bit 0 exchange, bit 1 negate
    int base = 1;                // signed equivalent number
    std::array<int, 3> shift{};  // twelfths
};

// Base-512 packing; because it is linear, the Friedel mate of e has key -Key(e), which Examine and
// the centric sign choice rely on.
int Key(const Equivalent& e) { return (e.h * 512 + e.k) * 512 + e.l; }

class AbsenceTest {
public:
    AbsenceTest(SymmetryData& sym) : sym_(sym) {}

    // Returns true when the reflection is absent.
    bool Run() {
        // For a centric group the seed is turned so its first nonzero index is positive; Phase
        // later measures every shift against this seed.
        Equivalent& e0 = eq_[0];
        e0 = Equivalent{};
        e0.h = sym_.equivalentIndices[0][0];
        e0.k = sym_.equivalentIndices[0][1];
        e0.l = sym_.equivalentIndices[0][2];
        centric_ = sym_.acentricFlag == 0;
        if (centric_) {
            if (e0.h < 0) { e0.h = -e0.h; e0.k = -e0.k; e0.l = -e0.l; }
            else if (e0.h == 0 && e0.k < 0) { e0.k = -e0.k; e0.l = -e0.l; }
            else if (e0.h == 0 && e0.k == 0 && e0.l < 0) e0.l = -e0.l;
        }
        count_ = 1;
        // Absence returns at once, so equivalentCount and the stored phases are written only for a
        // present reflection.
        for (int g = 0; g < sym_.generatorCount; ++g)
            if (ApplyGenerator(sym_.generatorTable[g]))
                return true;
        // The seed at slot 0 was already normalised, so only later equivalents are flipped to the
        // positive-key member of their Friedel pair.
        if (centric_)
            for (int n = 1; n < count_; ++n)
                if (Key(eq_[n]) <= 0) { eq_[n].h = -eq_[n].h; eq_[n].k = -eq_[n].k; eq_[n].l = -eq_[n].l; }
        Store();
        return false;
    }

private:
    int Phase(const Equivalent& e) const {
        return eq_[0].h * e.shift[0] + eq_[0].k * e.shift[1] + eq_[0].l * e.shift[2];
    }

    bool ApplyGenerator(const GeneratorRow& g) {
        // Only equivalents that existed before this generator are mapped, so its own images are
        // not fed back into it within the same pass.
        const int before = count_;
        if (g[TYPE] == R_CENTRING)
            return (eq_[0].h - eq_[0].k - eq_[0].l) % 3 != 0;
        for (int j = 0; j < before; ++j) {
            if (g[TYPE] == ROTATION) {
                Equivalent n = Rotate(g, eq_[j]);
                const bool skip = centric_ && sym_.currentLaueClass >= 12 && g[FIRST_STATE] % 2 == 0 &&
                                  Key(n) <= 0;
                if (!skip && Examine(n))
                    return true;
            } else {
                Equivalent p = eq_[j];
                // The second step starts from the first image, so both non-identity images of the
                // threefold are examined.
                for (int twice = 0; twice < 2; ++twice) {
                    p = g[TYPE] == THREEFOLD_DIAGONAL ? CycleDiagonal(p) : CycleC(g, p, eq_[j].first);
                    if (Examine(p))
                        return true;
                }
            }
        }
        return false;
    }

    Equivalent Rotate(const GeneratorRow& g, const Equivalent& j) const {
        const int r1 = g[FIRST_STATE], r2 = g[SECOND_STATE], r3 = g[SIGN_OR_SCREW];
        const int b = std::abs(j.base);
        const int sigma = j.base < 0 ? -1 : 1;
        // New indices come from the base equivalent that j points to; j's own states and shifts
        // say how j's indices relate to that base.
        const Equivalent& base = eq_[b - 1];
        Equivalent n;
        int idx[2] = {0, 0};
        n.first = ((r1 % 2) ? j.second : j.first) ^ r1;
        idx[n.first % 2] = (n.first & 2) ? -base.h : base.h;
        n.shift[0] = ((r1 & 2) ? -1 : 1) * ((r1 % 2) ? j.shift[1] : j.shift[0]) + XY_TWELFTHS[g[X_SHIFT]];
        n.second = ((r2 % 2) ? j.first : j.second) ^ r2;
        idx[1 - n.second % 2] = (n.second & 2) ? -base.k : base.k;
        n.shift[1] = ((r2 & 2) ? -1 : 1) * ((r2 % 2) ? j.shift[0] : j.shift[1]) + XY_TWELFTHS[g[Y_SHIFT]];
        n.h = idx[0];
        n.k = idx[1];
        const int lambda = (r3 == 1 ? -1 : 1) * sigma;
        n.base = lambda * base.base;
        n.l = lambda * base.l;
        int epsilon = r3 == 1 ? -1 : 1;
        // CycleC marks its results with second = 4, and this test reverses the z-shift sign for
        // them when the operator exchanges k.
        if (b >= 2 && j.second >= 4 && r2 % 2 == 1)
            epsilon = -epsilon;
        n.shift[2] = epsilon * j.shift[2] + ZTwelfths(g[Z_SHIFT]);
        return n;
    }

    Equivalent CycleDiagonal(const Equivalent& p) const {
        Equivalent n;
        n.h = p.k; n.k = p.l; n.l = p.h;
        n.shift = p.shift;
        // count_ + 1 is the 1-based slot Examine will give this image, so a later Rotate uses the
        // image itself as its base.
        n.base = count_ + 1;
        return n;
    }

    Equivalent CycleC(const GeneratorRow& g, const Equivalent& p, int sourceFirst) const {
        Equivalent n;
        n.h = -(p.h + p.k); n.k = p.h; n.l = p.l;
        const int screw = g[SIGN_OR_SCREW] & 3;
        n.shift = {0, 0, p.shift[2] + ((sourceFirst % 2) ? SCREW_TWELFTHS_ODD : SCREW_TWELFTHS)[screw]};
        n.first = 0;
        n.second = 4;
        n.base = count_ + 1;
        return n;
    }

    // Compares candidate n with the equivalents so far; returns true when it
    // proves the reflection absent, stores it when it matches none.
    bool Examine(const Equivalent& n) {
        const int key = Key(n);
        for (int m = 0; m < count_; ++m) {
            const int other = Key(eq_[m]);
            if (other == key || (centric_ && other == -key))
                return (Phase(n) - Phase(eq_[m])) % 12 != 0;
        }
        if (count_ < MAX_EQUIVALENTS)
            eq_[count_++] = n;
        return false;
    }

    void Store() {
        sym_.equivalentCount = count_;
        for (int n = 0; n < count_; ++n) {
            sym_.equivalentIndices[n] = {eq_[n].h, eq_[n].k, eq_[n].l};
            // Twelfths become fractions of a cycle, so 6 is stored as 0.5.
            sym_.equivalentPhases[n] = static_cast<float>(Phase(eq_[n])) / 12.f;
        }
    }

    SymmetryData& sym_;
    std::array<Equivalent, MAX_EQUIVALENTS> eq_{};
    int count_ = 0;
    bool centric_ = false;
};

}  // namespace

void DecodeGenerators() {
    SymmetryData& sym = symmetryData();
    sym.generatorCount = 0;
    // Decoding stops at the first code below 1.
    for (int i = 0; i < MAX_GENERATORS && sym.packedOperators[i] >= 1; ++i)
        sym.generatorTable[sym.generatorCount++] = DecodeOne(sym.packedOperators[i]);

    int count = 1;
    // The list starts with the identity code 0; each rotation doubles it, and centring or a
    // threefold triples it.
    sym.pointGroupCodes[0] = 0;
    for (int i = 0; i < sym.generatorCount; ++i) {
        const int code = sym.packedOperators[i];
        const int before = count;
        for (int e = 0; e < before; ++e) {
            const int entry = sym.pointGroupCodes[e];
            auto append = [&](int value) {
                if (count < MAX_OPERATORS)
                    sym.pointGroupCodes[count++] = value;
            };
            if (code == R_CENTRING_CODE) {
                // R centring adds two pure translations, so each entry repeats with rotation part
                // 0.
                append(0);
                append(0);
                continue;
            }
            int next = (entry ^ code) & POINT_GROUP_MASK;
            // Codes with bit 0 or bit 4 set flip bits 1 and 5 together when the entry has only one
            // of them set.
            if ((code & 0x11) && (((entry >> 1) & 1) != ((entry >> 5) & 1)))
                next ^= 0x22;
            append(next);
            if (code > R_CENTRING_CODE)
                append(next + 32768);
        }
    }
    sym.pointGroupCodeCount = count;

    // The first diagonal threefold is moved to the end of the table so the absence test applies it
    // after every other generator.
    for (int i = 0; i + 1 < sym.generatorCount; ++i)
        if (sym.generatorTable[i][TYPE] == THREEFOLD_DIAGONAL) {
            const GeneratorRow moved = sym.generatorTable[i];
            for (int j = i; j + 1 < sym.generatorCount; ++j)
                sym.generatorTable[j] = sym.generatorTable[j + 1];
            sym.generatorTable[sym.generatorCount - 1] = moved;
            break;
        }

    // acentricFlag is 0 when any point-group code equals INVERSION_ROTATION_CODE, and Run treats
    // that as centric.
    sym.acentricFlag = 1;
    for (int e = 0; e < count; ++e)
        if (sym.pointGroupCodes[e] == INVERSION_ROTATION_CODE)
            sym.acentricFlag = 0;
}

void CheckSystematicAbsence() {
    SymmetryData& sym = symmetryData();
    AbsenceTest test(sym);
    sym.absentFlag = test.Run() ? 1 : 0;
}

bool IsSystematicallyAbsent(int h, int k, int l) {
    SymmetryData& sym = symmetryData();
    // Seeds the reflection and resets the flag as the CheckSystematicAbsence contract requires.
    sym.equivalentIndices[0] = {h, k, l};
    sym.equivalentPhases[0] = 0.f;
    sym.absentFlag = 0;
    CheckSystematicAbsence();
    return sym.absentFlag == 1;
}

}  // namespace korvane::engine
