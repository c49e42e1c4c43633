// The closure of a generator list on one general position and the reading of
// the positions back as operators.
#include "crystal/space_group_operators.hpp"

#include <cctype>
#include <cmath>
#include <set>
#include <vector>

#include "app/base/messages.hpp"
#include "crystal/symmetry_text.hpp"

namespace korvane::crystal {
namespace {

// 108 times the seed is (2, 3, 4): every coordinate of an image tells its row
// of the rotation and its translation in twelfths.
constexpr float SEED_X = 1.0f / 54.0f, SEED_Y = 1.0f / 36.0f, SEED_Z = 1.0f / 27.0f;
// This is how near each coordinate of an image must come to the seed for OnSeed to count it as the
// seed.
constexpr float SEED_TOLERANCE = 0.0001f;

float Reduce(float c) {
    // Adding 8 keeps the dividend positive for coordinates down to -8, since fmod keeps the
    // dividend's sign. A remainder above 0.99999 folds to 0.
    float r = std::fmod(c + 8.0f, 1.0f);
    if (r < 0.0f) r += 1.0f;
    return r > 0.99999f ? 0.0f : r;
}

void ReduceLast(PositionSet& s) {   // the position just appended
    // nextPosition is the 1-based slot the next position will take, so the last stored position
    // sits at index nextPosition - 2.
    int n = s.nextPosition - 2;
    s.positionX[n] = Reduce(s.positionX[n]);
    s.positionY[n] = Reduce(s.positionY[n]);
    s.positionZ[n] = Reduce(s.positionZ[n]);
}

bool Append(PositionSet& s, float x, float y, float z) {
    // Nothing is stored once the array is full. The false result lets Apply skip the second image
    // of a threefold.
    if (s.nextPosition > MAX_OPERATORS) return false;
    int n = s.nextPosition - 1;
    s.positionX[n] = x;
    s.positionY[n] = y;
    s.positionZ[n] = z;
    ++s.nextPosition;
    ReduceLast(s);
    return true;
}

bool OnSeed(const PositionSet& s, int slot) {
    return std::fabs(s.positionX[slot] - SEED_X) <= SEED_TOLERANCE &&
           std::fabs(s.positionY[slot] - SEED_Y) <= SEED_TOLERANCE &&
           std::fabs(s.positionZ[slot] - SEED_Z) <= SEED_TOLERANCE;
}

// One row of an operator from one coordinate of a position.
void ReadCoordinate(float c, float* row) {
    constexpr float ROWS[9][3] = {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}, {1, -1, 0}, {-1, 1, 0},
                                  {-1, 1, 0}, {1, 0, 0},  {0, 1, 0},  {0, 0, 1}};
    // At the seed, 108c is an integer v + 9t, where v runs from -4 to 4 and t is the translation
    // in twelfths. Adding 4 splits it into r and t. Example: x = 1/54 gives 2, so r = 6, the row
    // (1, 0, 0), and t = 0. The reduced -x, 1 - 1/54, gives 106, so r = 2, the row (-1, 0, 0), and
    // t = 12, which becomes 0.
    int n = int(108.0f * c + 0.1f);
    int t = (n + 4) / 9;
    int r = (n + 4) % 9;   // r - 4 runs from -4 to 4
    row[0] = ROWS[r][0];
    row[1] = ROWS[r][1];
    row[2] = ROWS[r][2];
    row[3] = float(t % 12) / 12.0f;
}

using Matrix = std::array<std::array<int, 4>, 3>;   // rotation and translation in twelfths

Matrix ToMatrix(const Operator& op) {
    Matrix m{};
    for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 3; ++c) m[k][c] = int(std::lround(op[4 * k + c]));
        m[k][3] = int(std::lround(op[4 * k + 3] * 12.0f)) % 12;
    }
    return m;
}

Matrix Compose(const Matrix& a, const Matrix& b) {   // a after b
    Matrix m{};
    for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 3; ++c)
            m[k][c] = a[k][0] * b[0][c] + a[k][1] * b[1][c] + a[k][2] * b[2][c];
        // The translation of a after b is a's rotation applied to b's translation plus a's own
        // translation, brought into 0..11.
        int t = a[k][0] * b[0][3] + a[k][1] * b[1][3] + a[k][2] * b[2][3] + a[k][3];
        m[k][3] = ((t % 12) + 12) % 12;
    }
    return m;
}

// True when the operators are distinct and closed under composition.
bool FormsGroup(const std::vector<Matrix>& ops) {
    // A repeated operator shrinks the set, so a size mismatch means duplicates. Closure then
    // checks every product among the operators.
    std::set<Matrix> all(ops.begin(), ops.end());
    if (all.size() != ops.size()) return false;
    for (const Matrix& a : ops)
        for (const Matrix& b : ops)
            if (!all.count(Compose(a, b))) return false;
    return true;
}

void CopyGenerators(const SpaceGroupParse& parse) {
    SymlibOperators& s = symlibOperators();
    s.laueClass = parse.laueClass;
    s.uniqueAxis = parse.uniqueAxis;
    s.generatorCodes = parse.generatorCodes;
}

void Apply(PositionSet& s, int g, int source) {
    float x = s.positionX[source - 1], y = s.positionY[source - 1], z = s.positionZ[source - 1];
    // Codes below THREEFOLD_ALONG_C are bit fields. Bits 0-1 choose the new x from x, y, -x, -y,
    // bits 4-5 choose the new y from y, x, -y, -x, and bit 8 negates z; the fields from bits 2, 6,
    // 9 and 11 give the translations.
    if (g < THREEFOLD_ALONG_C) {
        float a = (g & 3) == 0 ? x : (g & 3) == 1 ? y : (g & 3) == 2 ? -x : -y;
        int ny = (g >> 4) & 3;
        float b = ny == 0 ? y : ny == 1 ? x : ny == 2 ? -y : -x;
        float c = (g & 256) ? -z : z;
        Append(s, a + QuarterFieldValue(g >> 2), b + QuarterFieldValue(g >> 6),
               c + QuarterFieldValue(g >> 9) + ThirdFieldValue(g >> 11));
    } else if (g < THREEFOLD_BODY_DIAGONAL) {
        // The field at bits 2-3, holding 0, 1 or 2, gives a screw of -1/3, 0 or 1/3. The second
        // image applies the threefold again to the first, reading its reduced y.
        float screw = float(((g >> 2) & 3) - 1) / 3.0f;
        if (!Append(s, -y, x - y, z + screw)) return;
        float y1 = s.positionY[s.nextPosition - 2];
        Append(s, -y1, -x, z - screw);
    } else {
        if (!Append(s, z, x, y)) return;
        Append(s, y, z, x);
    }
}

int Close(const GeneratorCodes& codes, PositionSet& s) {
    // The positions restart from the seed. Each generator acts only on the positions present
    // before it, and the resulting count is checked against MAX_OPERATORS before any image is
    // added. The list ends at the first zero code.
    s.nextPosition = 1;
    Append(s, SEED_X, SEED_Y, SEED_Z);
    for (int n = 0; n < MAX_GENERATORS && codes[n] != 0; ++n) {
        int g = codes[n];
        int before = s.nextPosition - 1;
        int images = (g >= THREEFOLD_ALONG_C) ? 3 : 2;
        if (before * images > MAX_OPERATORS) return BUILD_NOT_A_GROUP;
        for (int p = 1; p <= before; ++p) {
            int from = s.nextPosition;
            if (g == RHOMBOHEDRAL_CENTRING) {
                float x = s.positionX[p - 1], y = s.positionY[p - 1], z = s.positionZ[p - 1];
                Append(s, x + 1.0f / 3.0f, y + 2.0f / 3.0f, z + 2.0f / 3.0f);
                Append(s, x + 2.0f / 3.0f, y + 1.0f / 3.0f, z + 1.0f / 3.0f);
            } else {
                Apply(s, g, p);
            }
            // A new image equal to the seed repeats the identity position, so the list is refused
            // as not a group.
            for (int q = from; q < s.nextPosition; ++q)
                if (OnSeed(s, q - 1)) return BUILD_NOT_A_GROUP;
        }
    }
    return 0;
}

}  // namespace

SymlibOperators& symlibOperators() {
    // This one block is shared: ParseSpaceGroupSymbol fills its generators, CloseGeneratorSet and
    // BuildOperatorsFromGenerators work on its positions, and GenerateSpaceGroupOperators reads
    // its operators.
    static SymlibOperators block;
    return block;
}

int ParseSpaceGroupSymbol(const std::string& symbol) {
    SymlibOperators& s = symlibOperators();
    s.laueClass = ParserLaueClass::None;
    s.uniqueAxis = 0;
    // The parser's generators are copied even when it reports an error; the caller decides from
    // the returned code.
    SpaceGroupParse parse = ParseSpaceGroup(symbol);
    CopyGenerators(parse);
    return parse.error;
}

void ReduceNewPosition() { ReduceLast(symlibOperators()); }

void ApplyGenerator(int g, int source) { Apply(symlibOperators(), g, source); }

void CloseGeneratorSet(int& error) {
    SymlibOperators& s = symlibOperators();
    error = Close(s.generatorCodes, s);
}

int BuildOperatorList(const GeneratorCodes& codes, PositionSet& positions, int& count,
                      OperatorList& operators) {
    // On any error, count and operators keep their old values.
    int error = Close(codes, positions);
    if (error != 0) return error;
    int n = positions.nextPosition - 1;
    OperatorList ops{};
    std::vector<Matrix> matrices;
    for (int i = 0; i < n; ++i) {
        // Each operator has rows of four floats, three rotation entries then the translation, at
        // offsets 0, 4 and 8.
        ReadCoordinate(positions.positionX[i], &ops[i][0]);
        ReadCoordinate(positions.positionY[i], &ops[i][4]);
        ReadCoordinate(positions.positionZ[i], &ops[i][8]);
        matrices.push_back(ToMatrix(ops[i]));
    }
    // Some full symbols give generator lists that repeat images or do not
    // close; such a list is refused like one that falls on the seed.
    if (!FormsGroup(matrices)) return BUILD_NOT_A_GROUP;
    count = n;
    operators = ops;
    return 0;
}

void BuildOperatorsFromGenerators(int& error) {
    SymlibOperators& s = symlibOperators();
    error = BuildOperatorList(s.generatorCodes, s, s.operatorCount, s.operators);
}

OperatorKey KeyOfOperator(const Operator& op) {
    constexpr long STEPS = 24;   // every space-group translation is a multiple of 1/24
    OperatorKey key{};
    for (size_t r = 0; r < 3; ++r) {
        for (size_t c = 0; c < 3; ++c) key[3 * r + c] = std::lround(op[4 * r + c]);
        // The translation is taken in 24ths and made non-negative, so translations differing by
        // whole cells give equal keys.
        key[9 + r] = (std::lround(op[4 * r + 3] * float(STEPS)) % STEPS + STEPS) % STEPS;
    }
    return key;
}

std::set<OperatorKey> OperatorKeys(std::span<const Operator> operators) {
    std::set<OperatorKey> keys;
    for (const Operator& op : operators) keys.insert(KeyOfOperator(op));
    return keys;
}

std::vector<Operator> SymbolOperators(std::string_view symbol) {
    std::string upper(symbol);
    // The symbol is upper-cased first. A parse or build error, or no operator, gives an empty
    // list.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    const SpaceGroupParse parse = ParseSpaceGroup(upper);
    int count = 0;
    OperatorList ops{};
    PositionSet positions;
    if (parse.error != PARSE_OK || BuildOperatorList(parse.generatorCodes, positions, count, ops) != 0 || count < 1)
        return {};
    return {ops.begin(), ops.begin() + count};
}

void GenerateSpaceGroupOperators(std::string& symbol, int& operatorCount, OperatorList& operators) {
    for (char& c : symbol) c = char(std::toupper(static_cast<unsigned char>(c)));
    // On either failure a message is shown and the symbol becomes the padded "P 1", which is
    // parsed again. After a build failure the operators are then rebuilt.
    auto fallBack = [&symbol](const char* title) {
        ShowMessage(title, "Reset to P 1");
        symbol = PadSymbol("P 1");
        ParseSpaceGroupSymbol(symbol);
    };
    if (ParseSpaceGroupSymbol(symbol) != PARSE_OK) fallBack("Spacegroup problems (1)");
    int error = 0;
    BuildOperatorsFromGenerators(error);
    if (error != 0) {
        fallBack("Spacegroup problems (2)");
        BuildOperatorsFromGenerators(error);
    }
    const SymlibOperators& s = symlibOperators();
    operatorCount = s.operatorCount;
    for (int i = 0; i < s.operatorCount; ++i) operators[i] = s.operators[i];
}

std::string FormatSymmCard(const Operator& op) {
    // Each row gets a signed letter for every non-zero rotation entry, then FormatFraction of the
    // translation. Trailing blanks are dropped, a comma ends every row including the last, and a
    // leading '+' becomes a blank.
    std::string card = "SYMM      ";
    constexpr char LETTERS[3] = {'X', 'Y', 'Z'};
    for (int k = 0; k < 3; ++k) {
        std::string row;
        for (int c = 0; c < 3; ++c) {
            float r = op[4 * k + c];
            if (r != 0.0f) {
                row += r > 0.0f ? '+' : '-';
                row += LETTERS[c];
            }
        }
        row += FormatFraction(op[4 * k + 3]);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        row += ',';
        if (row[0] == '+') row[0] = ' ';
        card += row;
    }
    return card;
}

}  // namespace korvane::crystal
