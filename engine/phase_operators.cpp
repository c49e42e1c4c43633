// Closure of the general position under the generator codes and the reading
// of positions back as operators (rotation rows -1, 0, 1; translations in
// twelfths).
#include "engine/phase_operators.hpp"

#include <array>
#include <cmath>
#include <set>

#include "app/base/fixed_format.hpp"
#include "engine/engine_state.hpp"

namespace korvane::engine {
namespace {

// A general position: in 108ths its coordinates are 2, 3 and 4, so ReadOperator can read each
// image back as signed x, y, z or x-y terms plus a translation.
constexpr float SEED_X = 1.f / 54.f, SEED_Y = 1.f / 36.f, SEED_Z = 1.f / 27.f;
constexpr float SEED_TOLERANCE = 0.0001f;
constexpr int R_CENTRING_CODE = 8192;
constexpr int DIAGONAL_THREEFOLD_CODE = 16384;
constexpr std::array<float, 4> QUARTER = {0.f, 0.5f, 0.25f, 0.75f};
constexpr std::array<float, 4> THIRD = {0.f, 1.f / 3.f, 2.f / 3.f, 2.f / 3.f};

// Wraps c into [0, 1) for any c above -8; a remainder that rounds to 1 becomes 0, so 0 and 1
// compare equal in OnSeed.
float Reduce(float c) {
    const float r = std::fmod(c + 8.f, 1.f);
    return r > 0.99999f ? 0.f : r;
}

class Closure {
public:
    explicit Closure(SymmetryData& sym) : sym_(sym) {}

    // Returns 0, or the 1-based number of the image that fell on the seed,
    // or -1 when the set would exceed 192 positions.
    int Run() {
        // Position 1 is the seed; nextPosition always stays one past the last stored position.
        sym_.nextPosition = 1;
        Append(SEED_X, SEED_Y, SEED_Z);
        // Generators are read until the first zero code. Each one is applied only to the positions
        // present when it starts (before), not to the images it adds itself.
        for (int i = 0; i < MAX_GENERATORS && sym_.packedOperators[i] != 0; ++i) {
            const int g = sym_.packedOperators[i];
            const int before = sym_.nextPosition - 1;
            for (int p = 0; p < before; ++p) {
                // R_CENTRING_CODE adds two centred images per position; every other code goes
                // through Apply.
                const int result = g == R_CENTRING_CODE ? Centre(p) : Apply(g, p);
                if (result != 0)
                    return result;
            }
        }
        return 0;
    }

private:
    // Appends a reduced position; returns its number, or -1 when full.
    int Append(float x, float y, float z) {
        const int n = sym_.nextPosition;
        // n is 1-based, so the set holds at most MAX_OPERATORS positions.
        if (n > MAX_OPERATORS)
            return -1;
        sym_.positionX[n - 1] = Reduce(x);
        sym_.positionY[n - 1] = Reduce(y);
        sym_.positionZ[n - 1] = Reduce(z);
        ++sym_.nextPosition;
        return n;
    }

    // Compares image n with the seed coordinate by coordinate, both already reduced.
    bool OnSeed(int n) const {
        return std::fabs(sym_.positionX[n - 1] - sym_.positionX[0]) <= SEED_TOLERANCE &&
               std::fabs(sym_.positionY[n - 1] - sym_.positionY[0]) <= SEED_TOLERANCE &&
               std::fabs(sym_.positionZ[n - 1] - sym_.positionZ[0]) <= SEED_TOLERANCE;
    }

    // Appends and tests one image: 0 to go on, else the Run() result.
    int Image(float x, float y, float z) {
        const int n = Append(x, y, z);
        if (n < 0) return -1;
        return OnSeed(n) ? n : 0;
    }

    int Centre(int p) {
        const float x = sym_.positionX[p], y = sym_.positionY[p], z = sym_.positionZ[p];
        if (int r = Image(x + 1.f / 3.f, y + 2.f / 3.f, z + 2.f / 3.f)) return r;
        return Image(x + 2.f / 3.f, y + 1.f / 3.f, z + 1.f / 3.f);
    }

    int Apply(int g, int p) {
        const float x = sym_.positionX[p], y = sym_.positionY[p], z = sym_.positionZ[p];
        // Codes below R_CENTRING_CODE pack one operation in bit fields. Bits 0-1 pick the new x
        // from a, bits 4-5 the new y from b, and bit 8 negates z. Bits 2-3, 6-7 and 9-10 add
        // quarters, and bits 11-12 add thirds to z (fields 2 and 3 both give 2/3). For example, g
        // = 34 picks a[2] and b[2], giving (-x, -y, z).
        if (g < R_CENTRING_CODE) {
            const float a[4] = {x, y, -x, -y};
            const float b[4] = {y, x, -y, -x};
            const float c = (g & 256) ? -z : z;
            return Image(a[g & 3] + QUARTER[(g >> 2) & 3], b[(g >> 4) & 3] + QUARTER[(g >> 6) & 3],
                         c + QUARTER[(g >> 9) & 3] + THIRD[(g >> 11) & 3]);
        }
        if (g < DIAGONAL_THREEFOLD_CODE) {
            // Bits 2-3 give the screw: field values 0, 1 and 2 become -1/3, 0 and 1/3 of z.
            const float screw = static_cast<float>(((g >> 2) & 3) - 1) / 3.f;
            if (int r = Image(-y, x - y, z + screw)) return r;
            // y1 is the reduced y of the image just appended (nextPosition - 2), that is x - y.
            // The second image is therefore the first applied twice, (y - x, -x, z + 2 screw),
            // since -screw equals 2 screw modulo 1.
            const float y1 = sym_.positionY[sym_.nextPosition - 2];
            return Image(-y1, -x, z - screw);
        }
        // All remaining codes add the two cyclic permutations of the coordinates.
        if (int r = Image(z, x, y)) return r;
        return Image(y, z, x);
    }

    SymmetryData& sym_;
};

using Row = std::array<float, 12>;

Row ReadOperator(float x, float y, float z) {
    Row op{};
    const float c[3] = {x, y, z};
    for (int k = 0; k < 3; ++k) {
        // Example: the seed's x under -x + 1/2 is 52/108. Then n + 4 = 56 gives a translation of
        // 56 / 9 = 6 twelfths and a remainder of 56 % 9 - 4 = -2, the row -1 0 0. The 0.1 absorbs
        // rounding just below the integer.
        const int n = static_cast<int>(108.f * c[k] + 0.1f);
        op[4 * k + 3] = static_cast<float>(((n + 4) / 9) % 12) / 12.f;
        float* r = &op[4 * k];
        switch (((n + 4) % 9) - 4) {
        case 2: r[0] = 1; break;
        case -2: r[0] = -1; break;
        case 3: r[1] = 1; break;
        case -3: r[1] = -1; break;
        case 4: r[2] = 1; break;
        case -4: r[2] = -1; break;
        case -1: r[0] = 1; r[1] = -1; break;
        // The remaining value 1 is -x + y, since -x gives -2 and y gives 3.
        default: r[0] = -1; r[1] = 1; break;
        }
    }
    return op;
}

// An operator as whole numbers: nine rotation entries and three translations
// in twelfths modulo 12.
using OperatorKey = std::array<int, 12>;

OperatorKey KeyOf(const Row& op) {
    OperatorKey key{};
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j)
            key[3 * k + j] = static_cast<int>(std::lround(op[4 * k + j]));
        // The translation is rounded to twelfths and brought into 0..11 even when it is negative.
        key[9 + k] = ((static_cast<int>(std::lround(op[4 * k + 3] * 12.f)) % 12) + 12) % 12;
    }
    return key;
}

// Returns a applied after b: the rotation is a times b, and the translation is a's plus a's
// rotation times b's, modulo 12.
OperatorKey Compose(const OperatorKey& a, const OperatorKey& b) {
    OperatorKey c{};
    for (int i = 0; i < 3; ++i) {
        int t = a[9 + i];
        for (int j = 0; j < 3; ++j) {
            int sum = 0;
            for (int m = 0; m < 3; ++m)
                sum += a[3 * i + m] * b[3 * m + j];
            c[3 * i + j] = sum;
            t += a[3 * i + j] * b[9 + j];
        }
        c[9 + i] = ((t % 12) + 12) % 12;
    }
    return c;
}

// True when the operators are distinct and closed under composition.
bool FormsGroup(const std::array<Row, MAX_OPERATORS>& ops, int count) {
    std::set<OperatorKey> keys;
    std::array<OperatorKey, MAX_OPERATORS> list{};
    for (int i = 0; i < count; ++i) {
        list[i] = KeyOf(ops[i]);
        // A repeated operation means two images coincide, so the set is not a group.
        if (!keys.insert(list[i]).second)
            return false;
    }
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < count; ++j)
            if (!keys.count(Compose(list[i], list[j])))
                return false;
    return true;
}

void ReportWrongImage(int pointGroupCode) {
    WriteFailureLine(fixed::formatLine("(' SYMMETRY OPERATOR ',I10,' IS WRONG')", pointGroupCode));
    WriteFailureLine("Wrong symmetry operator");
}

}  // namespace

void GeneratePhaseOperators(int phase, int& error) {
    error = 0;
    SymmetryData& sym = symmetryData();
    const int result = Closure(sym).Run();
    if (result > 0) {
        // The image number selects the point-group code that produced it when it lies within the
        // count; otherwise 0 is reported.
        const int code = result <= sym.pointGroupCodeCount ? sym.pointGroupCodes[result - 1] : 0;
        ReportWrongImage(code);
        error = 1;
        return;
    }
    const int n = sym.nextPosition - 1;
    static std::array<Row, MAX_OPERATORS> ops;
    for (int i = 0; i < n; ++i)
        ops[i] = ReadOperator(sym.positionX[i], sym.positionY[i], sym.positionZ[i]);
    // A full set (result -1) fails here, after its stored positions have been read.
    if (result < 0 || !FormsGroup(ops, n)) {
        WriteFailureLine(" SYMMETRY OPERATORS DO NOT FORM A GROUP");
        WriteFailureLine("Wrong symmetry operator");
        error = 1;
        return;
    }
    // The count is replaced by the number of operations generated.
    sym.pointGroupCodeCount = n;
    for (int i = 0; i < n; ++i)
        sym.operators[phase - 1][i] = ops[i];
    sym.operatorCount[phase - 1] = n;
    // acentricFlag 0 gives factor 2.
    sym.centricFactor[phase - 1] = sym.acentricFlag == 0 ? 2 : 1;
}

}  // namespace korvane::engine
