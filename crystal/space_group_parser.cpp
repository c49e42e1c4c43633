// The space-group symbol parser: tokens, Laue class, centring, the elements of
// the direction symbols, and the completion of the generator list.
#include "crystal/space_group_parser.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace korvane::crystal {
namespace {

// The only characters ReadFields accepts. Any other character is recorded as bad and skipped.
// TripleWithInversion and ChooseRemoval also use each character's position in this string as a
// rank: ' ' is 0, 'C' is 1 and '2' is 12.
constexpr std::string_view ALPHABET = " CBAPFIRMND123456-/H.";
// Field 0 holds the lattice letter and fields 1-3 the direction symbols. ReadFields stops reading
// once four fields are closed.
constexpr int MAX_FIELDS = 4;
constexpr int FIELD_WIDTH = 4;
// Add rejects the parse instead of storing a sixteenth element.
constexpr int MAX_ELEMENTS = 15;
// CodeOf and Quarters take a marker modulo 4, so FREE adds nothing to a code, while Free() can
// still tell it apart from an explicit 0.
constexpr int FREE = 4;        // a translation marker that may receive a translation
constexpr char BAR = 'B';      // the bar mark (alphabet code 3) in a field's second place

// Quarters of a translation field 0-3, and the field that adds -q/4.
constexpr int QUARTERS_OF_FIELD[4] = {0, 2, 1, 3};
// For q quarters, the field that holds (4-q)/4. For example, q=1 gives field 3, which
// QUARTERS_OF_FIELD reads as 3 quarters, and q=3 gives field 2, which reads as 1 quarter.
constexpr int OPPOSITE_FIELD[4] = {0, 3, 1, 2};
// A code packs newX in bits 0-1, a translation field at weight 4, newY at weight 16, the z sign at
// 128, and the y and z translation fields at 64 and 512, as CodeOf builds it.
constexpr int AXIS_WEIGHT[3] = {4, 64, 512};

// Markers 5 and 6 fold to fields 1 and 2. So a marker of 5 means half a cell (2 quarters) and 6
// means a quarter.
int Quarters(int marker) { return QUARTERS_OF_FIELD[marker % 4]; }
// Reads one axis's two-bit field. For example, a code holding 3*64 gives FieldOf(code, 1) = 3.
int FieldOf(int code, int axis) { return (code / AXIS_WEIGHT[axis]) & 3; }

using Triple = std::array<int, 3>;

// One symmetry element: new x (0 x, 1 y, 2 -x, 3 -y), new y (0 y, 1 x, 2 -y,
// 3 -x), z sign (0 or 2) and a translation marker per axis.
struct Element {
    int newX = 0, newY = 0, zSign = 0;
    Triple marker{};
};

// A generator code together with the markers of the element it came from. Codes put directly are
// given zero markers in CompleteGenerators.
struct Generator {
    int code = 0;
    Triple marker{};
};

// For example, Add(2, 0, 2, {FREE, 1, FREE}) gives 2 + 256 + 0 + 64 + 0 = 322.
int CodeOf(const Element& e) {
    return e.newX + 16 * e.newY + 128 * e.zSign + 4 * (e.marker[0] % 4) +
           64 * (e.marker[1] % 4) + 512 * (e.marker[2] % 4);
}

// A parser is built for one symbol and run once. Each step returns false after a rejection, so the
// later steps are skipped.
class Parser {
public:
    // PadSymbol cuts or blank-pads the text to SYMBOL_LENGTH. NormaliseCubicSymbol upper-cases it
    // and drops the bar of a "-3" in the cubic forms.
    explicit Parser(std::string_view symbol) {
        text_ = PadSymbol(symbol);
        NormaliseCubicSymbol(text_);
    }

    // Finish runs even after a rejection, so the result carries the error and whatever codes were
    // gathered. A fixed list (finished_) skips the completion.
    SpaceGroupParse Run() {
        if (ReadFields() && ChooseLattice() && InterpretDirections() && !finished_)
            CompleteGenerators();
        return Finish();
    }

private:
    std::string text_;
    // Each field is filled from place 0, and unused places stay '\0'.
    char field_[MAX_FIELDS][FIELD_WIDTH] = {};   // '\0' = empty
    // ReadFields sets this to the number of closed fields minus the lattice field.
    // ChooseRhombohedral lowers it when it drops a trailing R or H field.
    int directions_ = 0;                          // direction fields in use
    bool rhombohedralAxes_ = false;
    bool rDirection_ = false;                     // a direction field starts with R
    // Centring and fixed codes. CompleteGenerators keeps them ahead of the element codes.
    std::vector<int> codes_;                      // generators put directly
    std::vector<Element> elements_;
    std::vector<Generator> list_;                 // the list being completed
    // The index in list_ where the element-derived generators begin. It equals codes_.size().
    int first_ = 0;                               // slot of the first element's code
    // Set once the tetragonal fourfold at slot first_ has had its translation adjusted.
    // PairWithInversion and ChooseRemoval each test it so the adjustment is made only once.
    bool firstDone_ = false;
    bool finished_ = false;                       // a fixed list ended the parse
    bool rejected_ = false;
    SpaceGroupParse result_;

    // --- the token table -------------------------------------------------
    char Dir(int d, int p) const {   // direction d = 1..3, place p = 1..4
        // A direction beyond directions_ reads as '\0'. Tests on an absent direction then fail
        // instead of reading a stale field.
        if (d < 1 || d > directions_) return '\0';
        return field_[d][p - 1];
    }
    // This is a prefix test, so DirIs(d, "2") also holds for "21".
    bool DirIs(int d, std::string_view s) const {   // the direction begins with s
        for (size_t p = 0; p < s.size(); ++p)
            if (Dir(d, int(p) + 1) != s[p]) return false;
        return true;
    }
    // Also requires the place after s to be empty, unless s fills the field. So DirExactly(3, "2")
    // is false for "21".
    bool DirExactly(int d, std::string_view s) const {
        return DirIs(d, s) && (s.size() >= FIELD_WIDTH || Dir(d, int(s.size()) + 1) == '\0');
    }
    bool Barred(int d) const { return Dir(d, 2) == BAR; }
    // Cubic means the second direction starts with '3'. Step 3 has already rewritten a leading
    // minus there, and NormaliseCubicSymbol may have removed one.
    bool Cubic() const { return directions_ >= 2 && Dir(2, 1) == '3'; }
    bool Tetragonal() const { return Dir(1, 1) == '4'; }
    bool HexagonalFamily() const { return Dir(1, 1) == '3' || Dir(1, 1) == '6'; }
    bool Short() const { return directions_ == 1; }
    char Lattice() const { return field_[0][0]; }
    // Shorter text is padded with '\0', so SetDirection(d, "") empties the field.
    void SetDirection(int d, std::string_view s) {
        for (int p = 0; p < FIELD_WIDTH; ++p)
            field_[d][p] = p < int(s.size()) ? s[p] : '\0';
    }

    // This only records the rejection. Each caller checks rejected_ to stop. Finish sets unique
    // axis 4 again on the way out.
    void Reject() {
        rejected_ = true;
        result_.error = PARSE_REJECTED;
        result_.uniqueAxis = 4;
    }

    // Once MAX_GENERATORS codes are held, a further code is dropped and the parse rejected.
    void Put(int code) {
        if (codes_.size() >= MAX_GENERATORS) { Reject(); return; }
        codes_.push_back(code);
    }
    // When the list is full, Add rejects and returns the last element already held. Callers that
    // write through the reference test rejected_ first.
    Element& Add(int newX, int newY, int zSign, Triple marker) {
        if (elements_.size() >= MAX_ELEMENTS) Reject();
        else elements_.push_back({newX, newY, zSign, marker});
        return elements_.back();
    }

    // Step 1: at most four blank-separated fields of at most four characters.
    bool ReadFields() {
        // f counts closed fields and p is the next place in field f.
        int f = 0, p = 0;
        for (char c : text_) {
            if (f >= MAX_FIELDS) break;
            // A bad character is recorded and skipped without closing the field it appears in.
            if (ALPHABET.find(c) == std::string_view::npos) {
                result_.error = PARSE_BAD_CHARACTER;
                result_.badCharacters += c;
                continue;
            }
            // A blank closes a non-empty field, and repeated blanks are ignored. The padding from
            // PadSymbol closes the last field unless the symbol fills SYMBOL_LENGTH.
            if (c == ' ') {
                if (p > 0) { ++f; p = 0; }
                continue;
            }
            field_[f][p++] = c;
            // A fourth character closes the field without a blank. So "41/N" is one direction, and
            // a fifth character starts a new field.
            if (p == FIELD_WIDTH) { ++f; p = 0; }
        }
        // For example, "P 21/C" closes the fields "P" and "21/C", giving f=2 and one direction.
        directions_ = f - 1;
        char lattice = field_[0][0];
        // The parse needs a lattice letter from CBAPFIR and at least one direction field.
        if (f < 2 || std::string_view("CBAPFIR").find(lattice) == std::string_view::npos ||
            lattice == '\0') {
            Reject();
            return false;
        }
        // Anything after the closed fields (an unclosed field) is dropped.
        for (int g = f; g < MAX_FIELDS; ++g) SetDirection(g, "");
        return true;
    }

    // The digit of a direction's first place, looking past a leading minus.
    char Digit(int d) const { return Dir(d, 1) == '-' ? Dir(d, 2) : Dir(d, 1); }

    // Step 2: centring generators and the Laue class.
    bool ChooseLattice() {
        // This is read from the raw fields before step 3 rewrites them. It holds for any lattice,
        // not only R.
        rDirection_ = field_[2][0] == 'R' || field_[3][0] == 'R';
        switch (Lattice()) {
        // Each centring letter puts its own fixed code or codes. F puts two, and P puts none.
        case 'C': Put(68); break;
        case 'A': Put(576); break;
        case 'B': Put(516); break;
        case 'I': Put(580); break;
        case 'F': Put(576); Put(516); break;
        // R skips ChooseLaueClass, because its Laue class follows from the R or H field.
        case 'R': return ChooseRhombohedral();
        default: break;
        }
        return ChooseLaueClass();
    }

    bool ChooseRhombohedral() {
        // A trailing R field is taken as the rhombohedral-axes mark and dropped. For example, "R
        // -3 M R" keeps two directions and takes the M class.
        if (rDirection_) {
            rhombohedralAxes_ = true;
            SetDirection(directions_--, "");
            if (directions_ < 1) { Reject(); return false; }
            result_.laueClass = directions_ == 1 ? ParserLaueClass::TrigonalRhombAxes
                                                 : ParserLaueClass::TrigonalRhombAxesM;
            return true;
        }
        Put(RHOMBOHEDRAL_CENTRING);
        // In the hexagonal setting a trailing H is dropped. The class is the one after Trigonal by
        // directions_-1, so "R 3 H" ends at Trigonal.
        if (directions_ > 1 && Dir(directions_, 1) == 'H') SetDirection(directions_--, "");
        result_.laueClass = ParserLaueClass(int(ParserLaueClass::Trigonal) + directions_ - 1);
        return true;
    }

    bool ChooseLaueClass() {
        for (int d = 1; d <= directions_; ++d) {
            if (Dir(d, 1) != '-') continue;
            char n = Dir(d, 2);
            // A minus may precede 6, 3 or 4, or 1 in a one-direction symbol. Any other barred
            // digit rejects.
            if (!(n == '6' || n == '3' || n == '4' || (n == '1' && Short()))) {
                Reject();
                return false;
            }
        }
        using L = ParserLaueClass;
        // Digit looks past a leading minus, so "-4" counts as '4'.
        char c1 = Digit(1), c2 = Digit(2), c3 = Digit(3);
        if (directions_ == 1) {
            switch (c1) {
            case '6': result_.laueClass = L::Hexagonal; break;
            case '3': result_.laueClass = L::Trigonal; break;
            case '4': result_.laueClass = L::Tetragonal; break;
            case '1': result_.laueClass = L::Triclinic; break;
            // Any other single direction, such as the '2' of "P 21/C" or a plane letter, is
            // monoclinic with unique axis 2.
            default: result_.laueClass = L::Monoclinic; result_.uniqueAxis = 2; break;
            }
            return true;
        }
        if (directions_ == 2) {
            // Two directions are accepted only in the cubic form, with the second starting with 3.
            if (c2 != '3') { Reject(); return false; }
            result_.laueClass = L::Cubic;
            return true;
        }
        // With three directions, the positions of the '1's choose the setting. For example, "P 1
        // 21 1" gives c1 '1' and one3 true, which is unique axis 2. "P 2 1 1" gives both true,
        // which is unique axis 1.
        bool one2 = c2 == '1', one3 = c3 == '1';
        if (c2 == '3') result_.laueClass = L::CubicHigh;
        else if (c1 == '6') result_.laueClass = L::HexagonalHigh;
        else if (c1 == '4') result_.laueClass = L::TetragonalHigh;
        else if (c1 == '3') {
            if (one2 && !one3) result_.laueClass = L::Trigonal1M;
            else if (!one2 && one3) result_.laueClass = L::TrigonalM1;
            else if (one2 && one3) result_.laueClass = L::Trigonal;
            else { Reject(); return false; }
        } else if (c1 == '1') {
            if (one2 && !one3) { result_.laueClass = L::Monoclinic; result_.uniqueAxis = 3; }
            else if (!one2 && one3) { result_.laueClass = L::Monoclinic; result_.uniqueAxis = 2; }
            else { Reject(); return false; }
        } else if (one2 && one3) {
            result_.laueClass = L::Monoclinic;
            result_.uniqueAxis = 1;
        } else if (!one2 && !one3) {
            result_.laueClass = L::Orthorhombic;
        } else {
            Reject();
            return false;
        }
        return true;
    }

    // Step 3: the elements of the direction symbols.
    bool InterpretDirections() {
        // The loop ends early on a rejection or when a fixed list has replaced the codes.
        for (int d = 1; d <= directions_ && !rejected_ && !finished_; ++d) {
            char c = Dir(d, 1);
            if (c == '\0') { Reject(); break; }
            if (c == '-') {
                // Only the first direction may carry a minus. It is rewritten so that place 1
                // holds the digit and place 2 the bar, so "-4" becomes "4B" and Barred() tests
                // place 2.
                if (d != 1) { Reject(); break; }
                c = Dir(d, 2);
                field_[d][0] = c;
                field_[d][1] = BAR;
            }
            Interpret(d, c);
        }
        return !rejected_;
    }

    void Interpret(int d, char c) {
        switch (c) {
        case 'F': c = 'A'; break;
        case 'I': c = 'B'; break;
        case 'R': c = 'C'; break;
        default: break;
        }
        switch (c) {
        case 'A': case 'B': case 'C': case 'M': case 'N': PlaneLetter(d, c); break;
        case 'D': DGlide(d); break;
        case '1':
            // Only a barred 1 adds an element. A plain 1 leaves the direction empty, which is how
            // Threefold and Sixfold silence directions 2 and 3.
            if (Barred(d)) Add(2, 2, 2, {FREE, FREE, FREE});
            break;
        case '2':
            Twofold(d);
            // A second-direction 2 in a tetragonal symbol gets no slash plane.
            if (!(d == 2 && Tetragonal())) FollowSlash(d);
            break;
        case '3': Threefold(d); break;
        case '4':
            Fourfold(d);
            // Fourfold may have put a fixed list, after which nothing more is added.
            if (!finished_) FollowSlash(d);
            break;
        case '6':
            Sixfold(d);
            if (!Barred(d)) FollowSlash(d);
            break;
        // H and '/' add nothing here. The letter after a '/' is read by FollowSlash.
        case 'H': case '/': break;
        default: Reject(); break;   // P, '.', 5, a misplaced minus
        }
    }

    // After a rotation digit the plane letter behind a '/' acts in the same field.
    void FollowSlash(int d) {
        // Only the first '/' in places 2-4 counts. A slash in the last place, or one with nothing
        // after it, rejects.
        if (rejected_) return;
        for (int p = 2; p <= FIELD_WIDTH; ++p) {
            if (Dir(d, p) != '/') continue;
            if (p == FIELD_WIDTH || Dir(d, p + 1) == '\0') { Reject(); return; }
            // For example, "4/M" adds the fourfold's elements and then reads the 'M' as a plane in
            // direction 1.
            Interpret(d, Dir(d, p + 1));
            return;
        }
    }

    // The z marker of a mirror normal to c in a hexagonal symbol: a glide c
    // when the second direction starts with C, toggled by a third C.
    void HexagonalGlide(Element& mirror) {
        // For example, "P 6 C C" sets the marker to 1 from the second C, and the third C clears it
        // again.
        if (Dir(2, 1) == 'C') mirror.marker[2] = 1;
        if (Dir(3, 1) == 'C') mirror.marker[2] = mirror.marker[2] == 1 ? 0 : 1;
    }

    void PlaneLetter(int d, char c) {
        // N sets all three flags. Each element then keeps only the flags for the axes in its plane
        // and marks the normal axis FREE.
        int a = (c == 'A' || c == 'N') ? 1 : 0;
        int b = (c == 'B' || c == 'N') ? 1 : 0;
        int g = (c == 'C' || c == 'N') ? 1 : 0;
        if (d == 1) {
            if (Cubic() || Tetragonal() || Dir(1, 1) == '6') {
                // 4/N also gives the first element held, the fourfold, an x marker of 1.
                if (c == 'N' && Tetragonal() && !elements_.empty())
                    elements_.front().marker[0] = 1;
                if (rejected_) return;
                Element& m = Add(0, 0, 2, {a, b, FREE});
                if (Dir(1, 1) == '6' && !rejected_) HexagonalGlide(m);
            } else if (!Short()) {
                Add(2, 0, 0, {FREE, b, g});
            } else {
                Add(0, 2, 0, {a, FREE, g});
            }
        } else if (d == 2) {
            if (rhombohedralAxes_) DiagonalMirror(c, g);
            else if (HexagonalFamily()) Add(3, 3, 0, {FREE, FREE, g});
            else if (Tetragonal()) {
                Add(2, 0, 0, {FREE, b, g});
                Add(0, 2, 0, {b, FREE, g});
            } else {
                Add(0, 2, 0, {a, FREE, g});
            }
        } else {
            if (Cubic() || Tetragonal() || HexagonalFamily()) DiagonalMirror(c, g);
            else Add(0, 0, 2, {a, b, FREE});
        }
    }

    void DiagonalMirror(char c, int g) {
        // Marker 5 folds to field 1, which is half a cell on x and y.
        bool inPlane = c == 'N' ||
                       (c == 'C' && result_.laueClass == ParserLaueClass::TrigonalRhombAxesM);
        int m = inPlane ? 5 : FREE;
        Add(1, 1, 0, {m, m, g});
    }

    void DGlide(int d) {
        // Marker 6 reads as one quarter on every axis, through Quarters and through CodeOf.
        const Triple q = {6, 6, 6};
        if (d == 1 && !Short()) Add(2, 0, 0, q);
        else if (d <= 2) Add(0, 2, 0, q);
        else if (Tetragonal() || Cubic()) {
            // When the second direction is a 2, the diagonal d glide takes markers {0, 1, 6}
            // instead.
            if (Dir(2, 1) == '2') Add(1, 1, 0, {0, 1, 6});
            else Add(1, 1, 0, q);
        } else {
            Add(0, 0, 2, q);
        }
    }

    void Twofold(int d) {
        char n = Dir(d, 2);
        // s is 1 only for a 21 screw.
        int s = n == '1' ? 1 : 0;
        if (d == 1) {
            // On x, a 21 or 23 gives marker 1. Any other digit gives 0.
            if (!Short()) Add(0, 2, 2, {(n == '1' || n == '3') ? 1 : 0, FREE, FREE});
            else Add(2, 0, 2, {FREE, s, FREE});
        } else if (d == 2) {
            if (HexagonalFamily()) {
                if (rDirection_) Add(3, 3, 2, {FREE, FREE, FREE});
                else Add(1, 1, 2, {0, 0, FREE});
            } else if (Tetragonal()) {
                Add(2, 0, 2, {FREE, s, FREE});
                Add(0, 2, 2, {s, FREE, FREE});
            } else {
                Add(2, 0, 2, {FREE, s, FREE});
            }
        } else {
            if (Tetragonal() || Cubic()) {
                // A twofold along [110] with a rhombohedral-axes letter among the
                // directions has no meaning in a tetragonal symbol ("P 4 R 2").
                if (rDirection_ && Tetragonal()) { Reject(); return; }
                if (rDirection_) Add(3, 3, 2, {FREE, FREE, FREE});
                else Add(1, 1, 2, {0, 0, FREE});
            } else if (HexagonalFamily()) {
                Add(3, 3, 2, {FREE, FREE, FREE});
            } else {
                // On z, a 21, 23 or 25 gives marker 1.
                Add(2, 2, 0, {FREE, FREE, (n == '1' || n == '3' || n == '5') ? 1 : 0});
            }
        }
    }

    void Threefold(int d) {
        // A body-diagonal threefold is one on rhombohedral axes or in the second direction of a
        // cubic symbol. It puts its code, plus the inversion when barred.
        if ((d == 1 && rhombohedralAxes_) || d == 2) {
            Put(THREEFOLD_BODY_DIAGONAL);
            if (Barred(d)) Put(INVERSION_ROTATION);
            if (!elements_.empty() && !rejected_) {
                // The last element is copied twice, each time cycling its three code parts and its
                // markers one step. For example, markers {a, b, c} become {c, a, b} and then {b,
                // c, a}.
                Element e = elements_.back();
                for (int turn = 0; turn < 2; ++turn) {
                    e = {e.zSign, e.newX, e.newY, {e.marker[2], e.marker[0], e.marker[1]}};
                    Add(e.newX, e.newY, e.zSign, e.marker);
                }
            }
            return;
        }
        // A threefold in any other direction rejects.
        if (d != 1) { Reject(); return; }
        char n = Dir(1, 2);
        // The screw digit picks among three fixed codes. 31 and 32 each have their own code, and
        // every other case shares the third.
        Put(n == '1' ? 8200 : n == '2' ? 8204 : 8196);
        if (Barred(1)) Add(2, 2, 2, {FREE, FREE, FREE});
        // With a 31 or 32 and a third-direction 2, an extra fixed code is put. Directions 2 and 3
        // are rewritten to "1" so that step 3 adds nothing for them.
        if (Dir(3, 1) == '2' && (n == '1' || n == '2')) {
            Put(n == '1' ? 4403 : 2355);
            SetDirection(2, "1");
            SetDirection(3, "1");
        }
    }

    // Two C settings of tetragonal groups whose 21 axis or b glide the
    // general rules lose: fixed lists, as for "I -4 3 D".
    // The closure doubles the positions once per generator, so the square
    // of the fourfold, (-x, -y, z), follows it.
    //   C 4 2 21: C centring, (-y+1/2, x, z), (-x, -y, z), (x, -y, -z)
    //   C -4 2 B: C centring, (y, -x, -z), (-x, -y, z), (-x+1/2, y, -z)
    bool CTetragonalFixedList() {
        // Only C symbols with exactly three directions and a plain "2" in the second direction
        // qualify.
        if (Lattice() != 'C' || directions_ != 3 || !DirExactly(2, "2")) return false;
        if (Dir(1, 2) == '\0' && DirExactly(3, "21")) codes_ = {68, 23, 34, 288};
        else if (Barred(1) && Dir(1, 3) == '\0' && DirExactly(3, "B")) codes_ = {68, 305, 34, 262};
        else return false;
        // Clearing the elements and setting finished_ makes Run skip CompleteGenerators and Finish
        // return codes_ as written.
        elements_.clear();
        finished_ = true;
        return true;
    }

    void Fourfold(int d) {
        if (d != 1) { Reject(); return; }
        char n = Dir(1, 2);
        // Marker s gives the screw's z quarters. 41 gives marker 2, which is 1 quarter. 42 gives
        // marker 1, which is 2 quarters. 43 gives marker 3, which is 3 quarters.
        int s = n == '1' ? 2 : n == '2' ? 1 : n == '3' ? 3 : 0;
        int screw = (n == '1' || n == '3') ? 1 : 0;
        // Any "-4 3 D" fixed list needs lattice I. On another lattice the parse is rejected.
        if (Barred(1) && Dir(2, 1) == '3' && Dir(3, 1) == 'D') {
            if (Lattice() != 'I') { Reject(); return; }
            codes_ = {580, THREEFOLD_BODY_DIAGONAL, 356, 834, 1177};
            elements_.clear();
            finished_ = true;
            return;
        }
        // The C settings are checked only after the "-4 3 D" case.
        if (CTetragonalFixedList()) return;
        // A barred fourfold flips z (zSign 2).
        Element& four = Add(3, 1, Barred(1) ? 2 : 0, {FREE, FREE, s});
        if (rejected_) return;
        if (Cubic()) {
            Add(0, 2, 2, {screw, FREE, FREE});
            return;
        }
        // For a short "I 41", the fourfold takes a y marker of 1 and place 2 is cleared. Later
        // "41" tests then fail and the square of the fourfold gets no z screw.
        if (Short() && Lattice() == 'I' && DirExactly(1, "41")) {
            four.marker[1] = 1;
            field_[1][1] = '\0';
            screw = 0;
        }
        // The square of the fourfold: (-x, -y, z) with the screw's z marker.
        Add(2, 2, 0, {FREE, FREE, screw});
    }

    void Sixfold(int d) {
        if (d != 1) { Reject(); return; }
        // A barred six has BAR in place 2, so that place is not read as a screw digit.
        char n = Barred(1) ? '\0' : Dir(1, 2);
        bool screw = n >= '1' && n <= '5';
        int digit = screw ? n - '0' : 0;
        // Screws 1 and 4 share a code, 2 and 5 share a code, and every other case uses the third.
        Put(digit == 1 || digit == 4 ? 8200 : digit == 2 || digit == 5 ? 8204 : 8196);
        // For 61, 62, 64 and 65 with a third-direction 2, an extra code is put and directions 2
        // and 3 are silenced as for threefolds.
        if (Dir(3, 1) == '2' && digit != 0 && digit != 3) {
            Put(digit == 1 || digit == 4 ? 2321 : 4369);
            SetDirection(2, "1");
            SetDirection(3, "1");
        }
        if (!Barred(1)) {
            Add(2, 2, 0, {FREE, FREE, digit % 2});
        } else {
            Element& m = Add(0, 0, 2, {0, 0, FREE});
            if (!rejected_) HexagonalGlide(m);
        }
    }

    // --- step 4: completing the generator list ---------------------------
    int& Code(int slot) { return list_[slot].code; }
    int Rot(int slot) const { return RotationPart(list_[slot].code); }
    // MarkerQuarters reads the element markers. CodeQuarters reads the code's fields, which hold
    // the translations written by GiveOpposite after the markers were cleared.
    Triple MarkerQuarters(int slot) const {
        const Triple& m = list_[slot].marker;
        return {Quarters(m[0]), Quarters(m[1]), Quarters(m[2])};
    }
    Triple CodeQuarters(int slot) const {
        int c = list_[slot].code;
        return {QUARTERS_OF_FIELD[FieldOf(c, 0)], QUARTERS_OF_FIELD[FieldOf(c, 1)],
                QUARTERS_OF_FIELD[FieldOf(c, 2)]};
    }
    bool Free(int slot, int axis) const { return list_[slot].marker[axis] == FREE; }
    // Adds the field of -q/4 on the axis to the code (an addition, not a replacement).
    void GiveOpposite(int slot, int axis, int q) {
        // For example, q=1 on z with an empty field adds 3*512 to the code, which reads back as 3
        // quarters.
        q = ((q % 4) + 4) % 4;
        if (q != 0) Code(slot) += OPPOSITE_FIELD[q] * AXIS_WEIGHT[axis];
    }
    void ClearMarkers(int slot) { list_[slot].marker = {0, 0, 0}; }
    void Remove(int slot) { list_.erase(list_.begin() + slot); }
    int Last() const { return int(list_.size()) - 1; }

    static Triple Sum(Triple a, Triple b) {
        return {(a[0] + b[0]) % 4, (a[1] + b[1]) % 4, (a[2] + b[2]) % 4};
    }

    void CompleteGenerators() {
        // Codes put directly get zero markers and come first. first_ marks where the element codes
        // start.
        for (int c : codes_) list_.push_back({c, {0, 0, 0}});
        first_ = int(list_.size());
        // With no elements, list_ ends up equal to codes_.
        if (elements_.empty()) return;
        for (const Element& e : elements_) list_.push_back({CodeOf(e), e.marker});
        // Each removal shifts the indices, so the analysis restarts until a whole pass removes
        // nothing.
        while (Analyse() && !rejected_) {
        }
        if (rejected_) return;
        int all = 0;
        // If the rotation parts of all generators cancel under XOR, the next-to-last generator is
        // dropped.
        for (const Generator& g : list_) all ^= RotationPart(g.code);
        if (all == 0 && list_.size() >= 2) Remove(Last() - 1);
    }

    enum class Removal { None, I, J, K };

    // One pass of the analysis; true when a generator was removed and the
    // analysis must start again on the shortened list.
    bool Analyse() {
        for (int i = first_; i <= Last(); ++i) {
            // An inversion that carries a translation is recorded as an error, but the parse is
            // not rejected.
            if (Rot(i) == INVERSION_ROTATION && (Code(i) & TRANSLATION_BITS) != 0) {
                result_.error = PARSE_CENTRE_OFF_ORIGIN;
                result_.centreOffOrigin = true;
            }
            // The first pair uses i's markers. After the pair step, i's translation lives in its
            // code, so code quarters are used from then on.
            Triple qi = MarkerQuarters(i);
            for (int j = i + 1; j <= Last(); ++j) {
                PairWithInversion(i, j, qi);
                qi = CodeQuarters(i);
                Triple qj = CodeQuarters(j);
                for (int k = j + 1; k <= Last(); ++k) {
                    // An XOR of inversion sends the three generators to TripleWithInversion. An
                    // XOR of zero means one of the three is removed, as ChooseRemoval picks, and
                    // the pass restarts.
                    int r = Rot(i) ^ Rot(j) ^ Rot(k);
                    Triple t = Sum(Sum(qi, qj), MarkerQuarters(k));
                    if (r == INVERSION_ROTATION) {
                        TripleWithInversion(i, j, k, t);
                    } else if (r == 0) {
                        Removal gone = ChooseRemoval(i, j, k, t, qi, qj);
                        if (rejected_) return false;
                        if (gone == Removal::I) Remove(i);
                        else if (gone == Removal::J) Remove(j);
                        else if (gone == Removal::K) Remove(k);
                        return true;
                    }
                }
            }
        }
        return false;
    }

    void PairWithInversion(int i, int j, Triple qi) {
        Triple mj = MarkerQuarters(j);
        Triple s = Sum(qi, mj);
        // A pair is handled only when its rotations combine to the inversion and its markers carry
        // a translation. Clearing the markers afterwards stops the pair from matching again.
        if ((Rot(i) ^ Rot(j)) != INVERSION_ROTATION || s == Triple{0, 0, 0}) return;
        // Only once, and only for the pair (first_, first_+1) of a tetragonal symbol, the
        // fourfold's x field is set to s[0]+z1 quarters and its y field to z1 quarters.
        if (Tetragonal() && !firstDone_ && i == first_ + 1) {
            firstDone_ = true;
            int z1 = Quarters(list_[first_].marker[2]);
            int& four = Code(first_);
            four = (four & ~(3 * 4)) | (FieldOfQuarters(s[0] + z1) * 4);
            four = (four & ~(3 * 64)) | (FieldOfQuarters(z1) * 64);
        }
        for (int axis = 0; axis < 3; ++axis) {
            if (s[axis] == 0) continue;
            // Only a generator left FREE on that axis takes the opposite translation. For example,
            // a sum of 2 quarters adds field 1, which is a half.
            if (Free(i, axis)) GiveOpposite(i, axis, s[axis]);
            if (Free(j, axis)) GiveOpposite(j, axis, s[axis]);
        }
        ClearMarkers(i);
        ClearMarkers(j);
    }

    static int FieldOfQuarters(int q) {
        // This table is its own inverse against QUARTERS_OF_FIELD. The modulo first folds
        // negatives, so -1 becomes 3, which gives field 3.
        constexpr int field[4] = {0, 2, 1, 3};
        return field[((q % 4) + 4) % 4];
    }

    void TripleWithInversion(int i, int j, int k, Triple t) {
        // When the first direction starts with D, the three codes are cut to fixed bit masks and
        // their markers cleared, and the sum is ignored.
        if (Dir(1, 1) == 'D') {
            Code(i) &= 2035;
            Code(j) &= 1855;
            Code(k) &= 511;
            ClearMarkers(i);
            ClearMarkers(j);
            ClearMarkers(k);
            return;
        }
        if (t == Triple{0, 0, 0}) return;
        // The x and y parts are adjusted only when there are no direct codes, or when the sum has
        // an x or y part. The z part is adjusted whenever it is non-zero.
        if (first_ == 0 || t[0] != 0 || t[1] != 0) {
            int sum = 0;
            // The sum is of ALPHABET ranks plus one. For example, directions starting with C, C
            // and 2 give 2+2+13=17, which counts as low.
            for (int d = 1; d <= 3; ++d) sum += int(ALPHABET.find(Dir(d, 1))) + 1;
            bool lowLetters = sum < 18 && Dir(1, 1) != 'M';
            char c1 = Dir(1, 1);
            if (first_ != 0 && !Cubic() && c1 != '3' && c1 != '4' && c1 != '6' && !lowLetters) {
                // In that case the quarters of the first direct code, at slot 0, are added to the
                // sum.
                Triple centring = CodeQuarters(0);
                t = Sum(t, centring);
            }
            for (int axis = 0; axis < 2; ++axis)
                for (int g : {i, j, k})
                    if (Free(g, axis)) GiveOpposite(g, axis, t[axis]);
        }
        for (int g : {i, j, k})
            if (Free(g, 2)) GiveOpposite(g, 2, t[2]);
        ClearMarkers(i);
        ClearMarkers(j);
        ClearMarkers(k);
    }

    bool ThirdIsExactly2() const { return DirExactly(3, "2"); }
    bool SecondIs(std::string_view s) const { return DirIs(2, s); }

    // RuleC removes j when the second direction starts with 2, and k otherwise.
    Removal RuleC() const { return Dir(2, 1) == '2' ? Removal::J : Removal::K; }

    Removal RuleB(int i, int j) {
        if (Barred(1)) {
            if (Dir(3, 1) == 'C') Code(j) |= 512;
            return Removal::K;
        }
        Code(i) |= 68;
        return RuleC();
    }

    Removal ChooseRemoval(int i, int j, int k, Triple t, Triple qi, Triple qj) {
        // Only the continue at Rule A starts a second round. Because the first round has already
        // set firstDone_, that round goes straight to the firstDone_ branch.
        for (int round = 0; round < 2; ++round) {
            if (t == Triple{0, 0, 0}) return Removal::K;
            if (firstDone_) {
                if (t[0] != 0 && Dir(1, 4) != 'A' && qj[0] != t[0]) {
                    Code(j) |= OPPOSITE_FIELD[t[0]] * 4;
                    return ThirdIsExactly2() ? RuleC() : Removal::K;
                }
                return Removal::K;
            }
            if (Dir(1, 1) == '4') {
                firstDone_ = true;
                bool r41 = DirIs(1, "41"), r43 = DirIs(1, "43");
                if (Cubic()) {
                    // A third direction whose first character ranks before '2', such as a letter
                    // or '1', removes i.
                    if (ALPHABET.find(Dir(3, 1)) + 1 < ALPHABET.find('2') + 1) return Removal::I;
                    // The screw and the lattice pick a fixed amount to add to code i. The
                    // direction is then rewritten as '2', and firstDone_ is cleared.
                    if (r41 && Lattice() == 'P') Code(i) += 200;
                    else if (r41 && Lattice() == 'F') Code(i) += 136;
                    else if (r41 && Lattice() == 'I') Code(i) += 652;
                    else if (DirIs(1, "42")) Code(i) += 68;
                    else if (r43) Code(i) += 140;
                    // Read as a twofold from now on, the first direction is no
                    // longer the fourfold that the done mark is about.
                    field_[1][0] = '2';
                    firstDone_ = false;
                    return Removal::K;
                }
                if (SecondIs("21")) return RuleB(i, j);
                if (Lattice() == 'I' && (r41 || r43)) {
                    Code(i) += 64;
                    // Without a slash at place 3, the next generator's z field is lowered by 512.
                    if (Dir(1, 3) != '/' && i + 1 <= Last()) Code(i + 1) -= 512;
                    if (Dir(3, 1) == 'D' && Dir(1, 3) == '/') Code(i) += 588;
                    return RuleC();
                }
                if (Lattice() == 'F' && (r41 || r43)) {
                    Code(i) += 136;
                    return RuleC();
                }
                if (Lattice() == 'I' && SecondIs("2")) return Removal::J;
                // Rule A.
                if (Code(i) % 1024 == 19) continue;   // back to the first rule
                // When the sum has only a z part, j takes the opposite z translation only if k's
                // own z quarters equal it.
                if (t[0] == 0 && t[1] == 0) {
                    int kz = Quarters(list_[k].marker[2]);
                    if (kz == t[2] && kz > 0) GiveOpposite(j, 2, t[2]);
                    return Removal::K;
                }
                // An N second direction, with no N after a slash in the first, goes to RuleB.
                if (Dir(1, 3) != 'N' && Dir(1, 4) != 'N' && Dir(2, 1) == 'N') return RuleB(i, j);
                return Removal::K;
            }
            if (Dir(1, 1) == '6') return Removal::K;
            // The first direction here is not 2, 4 or 6. A 2 in the second direction removes j,
            // and a 2 in the third removes k. Anything else rejects.
            if (Dir(1, 1) != '2') {
                if (SecondIs("2")) {
                    int u = (Quarters(list_[k].marker[0]) + qi[0]) % 4;
                    int w = (Quarters(list_[k].marker[2]) + qi[2]) % 4;
                    // The x and z adjustment is skipped for a second-direction 21 next to an M.
                    if (!(SecondIs("21") && (Dir(1, 1) == 'M' || Dir(3, 1) == 'M'))) {
                        for (int g : {i, k}) {
                            if (u > 0 && Free(g, 0)) GiveOpposite(g, 0, u);
                            if (w > 0 && Free(g, 2)) GiveOpposite(g, 2, w);
                        }
                    }
                    return Removal::J;
                }
                if (Dir(3, 1) == '2') {
                    int u = (qi[0] + qj[0]) % 4, v = (qi[1] + qj[1]) % 4;
                    if (!(DirIs(3, "21") && (Dir(1, 1) == 'M' || Dir(2, 1) == 'M'))) {
                        for (int g : {i, j}) {
                            if (u > 0 && Free(g, 0)) GiveOpposite(g, 0, u);
                            if (v > 0 && Free(g, 1)) GiveOpposite(g, 1, v);
                        }
                    }
                    return Removal::K;
                }
                Reject();
                return Removal::None;
            }
            // First direction 2.
            int v = (Quarters(list_[k].marker[1]) + qj[1]) % 4;
            int w = (Quarters(list_[k].marker[2]) + qj[2]) % 4;
            if (SecondIs("2") || SecondIs("3") || Dir(3, 1) == '2') {
                if (v > 0 && (DirIs(1, "21") || DirIs(1, "23"))) GiveOpposite(i, 1, v);
                if (w > 0 && Free(j, 2)) GiveOpposite(j, 2, w);
                // j takes the opposite x only in three-direction symbols whose second direction is
                // not 3 and whose third has no '1' in place 2.
                if (t[0] != 0 && directions_ == 3 && !SecondIs("3") && Dir(3, 2) != '1')
                    GiveOpposite(j, 0, t[0]);
                return Removal::K;
            }
            if (!(DirIs(1, "21") && (Dir(2, 1) == 'M' || Dir(3, 1) == 'M'))) {
                for (int g : {j, k}) {
                    if (v > 0 && Free(g, 1)) GiveOpposite(g, 1, v);
                    if (w > 0 && Free(g, 2)) GiveOpposite(g, 2, w);
                }
            }
            // Otherwise i is removed, after j and k have taken the opposite y and z translations
            // unless a 21 stands next to an M.
            return Removal::I;
        }
        return Removal::K;
    }

    // After a rejection the list holds what was written before the parse
    // stopped; it is still 0-ended here, so no caller can read older codes.
    SpaceGroupParse Finish() {
        std::vector<int> out;
        // A fixed list or an empty list_ returns codes_. Otherwise the completed list is returned,
        // with its removals.
        if (list_.empty() || finished_) out = codes_;
        else for (const Generator& g : list_) out.push_back(g.code);
        // A list longer than MAX_GENERATORS is cut to that length, and the parse is rejected.
        if (out.size() > MAX_GENERATORS) {
            out.resize(MAX_GENERATORS);
            Reject();
        }
        for (size_t n = 0; n < out.size(); ++n) result_.generatorCodes[n] = out[n];
        result_.generatorCount = int(out.size());
        if (rejected_) result_.uniqueAxis = 4;
        return result_;
    }
};

}  // namespace

// The symbol is cut to SYMBOL_LENGTH and padded with blanks. Unless it fills that length, a blank
// always follows its last field.
std::string PadSymbol(std::string_view symbol) {
    std::string s(symbol.substr(0, SYMBOL_LENGTH));
    s.resize(SYMBOL_LENGTH, ' ');
    return s;
}

// The symbol is upper-cased first, so the patterns below match lower-case input too.
void NormaliseCubicSymbol(std::string& symbol) {
    for (char& c : symbol) c = char(std::toupper(static_cast<unsigned char>(c)));
    // Shorter text cannot hold the four characters at indices 2-5 that are tested below.
    if (symbol.size() < 6) return;
    std::string_view cols = std::string_view(symbol).substr(2, 4);
    for (std::string_view bar : {"M -3", "N -3", "D -3", "A -3"}) {
        if (cols != bar) continue;
        size_t end = std::min<size_t>(symbol.size(), SYMBOL_LENGTH);
        // Characters from index 4 shift one place left, which drops the minus. For example, "F M
        // -3 M" becomes "F M 3 M", with a blank added at the end.
        for (size_t c = 4; c + 1 < end; ++c) symbol[c] = symbol[c + 1];
        symbol[end - 1] = ' ';
        return;
    }
}

// A fresh Parser is built for every call, so no state carries over between parses.
SpaceGroupParse ParseSpaceGroup(std::string_view symbol) { return Parser(symbol).Run(); }

}  // namespace korvane::crystal
