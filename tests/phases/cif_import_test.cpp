// The CIF import: one data block read as CIF values, the atom and aniso
// loops, U converted to B and beta, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "../app/workspace.hpp"
#include "app/base/job_controls.hpp"
#include "editors/project_model.hpp"
#include "output/cif_export.hpp"
#include "phases/cif_file.hpp"
#include "phases/cif_import.hpp"
#include "phases/cif_items.hpp"
#include "phases/cif_symmetry.hpp"
#include "crystal/elements.hpp"
#include "crystal/symmetry_text.hpp"
#include "crystal/tables_settings.hpp"
#include "unit_cell_sites.hpp"

namespace korvane::test {
namespace {

// Gives each test a scratch workspace whose Import writes the given lines to phase.cif in the
// workspace's data folder and runs ImportCIF on that path. Several imports may run in one
// workspace. Each rewrites the same file, so the path put in place of "{file}" is the same for all
// of them, and the saved log offset moves on with every import.
struct CifWorkspace : Workspace {
    fs::path cif = data / "phase.cif";
    // Returns ImportCIF's code unchanged; the tests compare it with 0, CIF_IMPORT_OK,
    // CIF_IMPORT_REFUSED and the other codes. slot names the phase to fill: 1 by default, and 2 in
    // the tests that first set phaseCount to 1 and check that a refusal leaves that count alone.
    int Import(const std::vector<std::string>& lines, int slot = 1) {
        WriteLines(cif, lines);
        // The offset is taken after the file is written and right before the import, so NewLog
        // never shows lines an earlier import in the same workspace logged.
        log = Log().size();
        return ImportCIF(slot, cif.string());
    }
    // Copies the log from the offset of the last Import to its end; the long cast turns the size_t
    // offset into an iterator difference. It may be called any number of times after one import
    // and gives the same lines until the next Import.
    std::vector<std::string> NewLog() const { return {Log().begin() + long(log), Log().end()}; }
    // Count of log lines that stood before the last import; it is 0 until Import first runs, so
    // NewLog then returns the whole log.
    size_t log = 0;
};

// The file gives only the symbol and the a edge with "(1)". The e.s.d. applies to the last written
// decimal, so 4.0786(1) gives 0.0001, while b, which has no e.s.d., keeps 0. Everything the file
// leaves out takes the stored defaults checked here: edges of 10, angles of 90, no atoms, a scale
// factor of 0.001 and a third half-width term of 0.02. The symbol is stored in upper case with its
// parts apart.
TEST(CifImport, MissingItemsTakeDefaults) {
    CifWorkspace ws;
    jobControls().phaseCount = 1;
    ASSERT_EQ(ws.Import({"_symmetry_space_group_name_H-M 'P 21/c'", "_cell_length_a 4.0786(1)"}), 0);
    const ModelPhase& p = projectModel().phases[0];
    EXPECT_EQ(p.spaceGroup, "P 21/C");
    EXPECT_FLOAT_EQ(p.cell[0], 4.0786f);
    EXPECT_NEAR(p.cellEsds[0], 0.0001f, 1e-9);
    EXPECT_EQ(p.cell, (std::array<float, 6>{4.0786f, 10, 10, 90, 90, 90}));
    EXPECT_EQ(p.cellEsds[1], 0.0f);
    EXPECT_EQ(p.phaseAtomCount, 0);
    EXPECT_FLOAT_EQ(p.scaleFactor, 0.001f);
    EXPECT_EQ(p.halfWidths, (std::array<float, 8>{0, 0, 0.02f, 0, 0, 0, 0, 0}));
    // Compared as a whole vector: the import must log exactly these seven lines in this order, the
    // five missing cell items first, then the atoms, then the thermal parameters, and nothing
    // else.
    EXPECT_EQ(ws.NewLog(), (std::vector<std::string>{"Unit cell b not found", "Unit cell c not found",
                                                     "Unit cell alpha not found", "Unit cell beta not found",
                                                     "Unit cell gamma not found", "Atomic parameters not found",
                                                     "Thermal parameters not found"}));
}

// Lines of a fixture put together from pieces.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> pieces) {
    // Pieces are appended in the order given; an empty piece adds nothing, which lets a case pass
    // {} where a part of a fixture is not wanted.
    std::vector<std::string> lines;
    for (const auto& piece : pieces) lines.insert(lines.end(), piece.begin(), piece.end());
    return lines;
}

// P 1 with all three edges 5 and no angle items, so the angles take the default 90. Every
// reciprocal length is then 1/5 = 0.2, the premise of BETA_PER_U and Beta.
const std::vector<std::string> P1_CELL5 = {"_symmetry_space_group_name_H-M 'P 1'", "_cell_length_a 5",
                                           "_cell_length_b 5", "_cell_length_c 5"};
// The smallest atom loop header, so each row reads "label x y z". Callers that append more items
// after it, such as _atom_site_type_symbol, must give the row values in that longer order. The
// refusal "4 columns and 7 values" in the runner counts these four columns.
const std::vector<std::string> ATOMS = {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                                        "_atom_site_fract_z"};
// Label, then the six U_ij in the order 11 22 33 12 13 23, seven values per row. The expected beta
// arrays use the same order, and the runner compares them with atomValues from ATOM_ANISO_FIRST
// on.
const std::vector<std::string> ANISO = {"loop_",
                                        "_atom_site_aniso_label",
                                        "_atom_site_aniso_U_11",
                                        "_atom_site_aniso_U_22",
                                        "_atom_site_aniso_U_33",
                                        "_atom_site_aniso_U_12",
                                        "_atom_site_aniso_U_13",
                                        "_atom_site_aniso_U_23"};

// beta_ij of U_ij in the cell 5 5 5 90 90 90: 2 pi^2 a*_i a*_j U with a* = 0.2.
constexpr float BETA_PER_U = 19.739178f * 0.04f;
// Every U_ij is scaled by one factor. That holds only in the right-angled 5 Å cell of P1_CELL5,
// where a*_i a*_j is 0.04 for each pair. Example: U 0.01 gives 0.01 x 19.739178 x 0.04 =
// 0.0078957. The array is taken by value, so the caller's array is left as it was.
std::array<float, 6> Beta(std::array<float, 6> u) {
    for (float& v : u) v *= BETA_PER_U;
    return u;
}

// One atom the import must store. The defaults are what an atom without occupancy or displacement
// values gets: occupancy 1, B 3.0 and zero betas. Rows for atoms given U_ij, B_ij or beta_ij pass
// b 0, since such atoms store B 0. An isotropic U gives b = 8 pi^2 U, so U 0.01 becomes 0.7895671.
struct ExpectedAtom {
    std::string label;
    std::array<float, 3> xyz;
    float occupancy = 1.0f;
    float b = 3.0f;
    std::array<float, 6> beta{};
};

// A small file and what its import gives: the refusal box ("{file}" stands
// for the file's path), or the stored symbol, cell and atoms (each checked
// when given) and lines the log must hold.
struct ImportCase {
    std::string name;
    std::vector<std::string> lines;
    // Non-empty means the import must return CIF_IMPORT_REFUSED. It must also raise exactly one
    // box, reading "Problem: " and then this text, and leave phaseCount as it was. The fields
    // after this one are then not looked at.
    std::string refusal;
    // Empty skips the check. The stored form is upper case with blanks between the parts, as "P
    // 21/C" for the file's "P2(1)/c".
    std::string spaceGroup = {};
    // When given, all six values must equal the stored cell exactly as floats.
    std::optional<std::array<float, 6>> cell = {};
    // Empty skips both the atom count and the atoms. Otherwise the count must equal the list's
    // size, and the atoms are compared in order from the model's first atom slot. That slot is
    // phase 1's first atom, since every case imports into slot 1.
    std::vector<ExpectedAtom> atoms = {};
    // Each line must appear somewhere among the lines this import logged; their order and any
    // further lines are not checked.
    std::vector<std::string> log = {};
};

// The H-M symbol as written in any spelling of its letters (unquoted with
// parentheses, subscripts with underscores, blank-free settings, a setting
// mark), with or without operators; a symbol that does not read as written,
// or reads two ways, takes its setting from the operators or the Hall symbol
// with a log line, else the file is refused with a box naming it; a symbol
// that reads as written keeps the refusal of other operators.
std::vector<ImportCase> SymbolCases() {
    using Ops = std::vector<std::string>;
    // Full operator lists of the groups the symbols below name. A list beside its own symbol must
    // be accepted with no log line. p21c beside the P 21 21 21 spelling gives the refusal that
    // names the group those operators form instead, P 1 21/c 1.
    const Ops p21c = {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"};
    const Ops p212121 = {"x,y,z", "-x+1/2,-y,z+1/2", "x+1/2,-y+1/2,-z", "-x,y+1/2,-z+1/2"};
    const Ops p3221 = {"x,y,z", "-y,x-y,z+2/3", "-x+y,-x,z+1/3", "y,x,-z", "x-y,-y,-z+1/3", "-x,-x+y,-z+2/3"};
    const Ops p41212 = {"x,y,z", "-x,-y,z+1/2", "-y+1/2,x+1/2,z+1/4", "y+1/2,-x+1/2,z+3/4",
                        "-x+1/2,y+1/2,-z+1/4", "x+1/2,-y+1/2,-z+3/4", "y,x,-z", "-y,-x,-z+1/2"};
    const Ops i41a = {"x,y,z", "-x+1/2,-y,z+1/2", "-y+3/4,x+1/4,z+1/4", "y+3/4,-x+3/4,z+3/4",
                      "-x,-y,-z", "x+1/2,y,-z+1/2", "y+1/4,-x+3/4,-z+3/4", "-y+1/4,x+1/4,-z+1/4"};
    const Ops pnma = {"x,y,z", "-x+1/2,-y,z+1/2", "x+1/2,-y+1/2,-z+1/2", "-x,y+1/2,-z",
                      "-x,-y,-z", "x+1/2,y,-z+1/2", "-x+1/2,y+1/2,z+1/2", "x,-y+1/2,z"};
    const Ops p4212 = {"x,y,z", "-x,-y,z", "-y+1/2,x+1/2,z", "y+1/2,-x+1/2,z",
                       "-x+1/2,y+1/2,-z", "x+1/2,-y+1/2,-z", "y,x,-z", "-y,-x,-z"};
    // Four operators that form P 21 21 21 by themselves; beside 'P 21 3' the expected refusal
    // names that group.
    const Ops p213Part = {"x,y,z", "-x+1/2,-y,z+1/2", "x+1/2,-y+1/2,-z", "-x,y+1/2,-z+1/2"};
    // R -3 m on hexagonal axes: the twelve operators, then with each centring.
    Ops r3m = {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "y,x,-z", "x-y,-y,-z", "-x,-x+y,-z",
               "-x,-y,-z", "y,-x+y,-z", "x-y,x,-z", "-y,-x,z", "-x+y,y,z", "x,x-y,z"};
    // Builds the two centred copies of the twelve operators. Each coordinate gets the centring's
    // part appended, so "-y,x-y,z" with "+2/3,+1/3,+1/3" becomes "-y+2/3,x-y+1/3,z+1/3". The index
    // loop stops at 12 although push_back grows r3m, so only the original twelve are copied, and
    // indexing rather than iterators stays valid as the vector grows.
    for (const char* centring : {"+2/3,+1/3,+1/3", "+1/3,+2/3,+2/3"})
        for (size_t i = 0; i < 12; ++i) {
            std::string op, t = centring;
            std::stringstream parts(r3m[i]), shifts(t);
            // The operator's parts and the centring's parts are read in step, with a comma before
            // every part but the first; the loop ends when either stream runs out.
            for (std::string part, shift; std::getline(parts, part, ',') && std::getline(shifts, shift, ',');)
                op += (op.empty() ? "" : ",") + part + shift;
            r3m.push_back(op);
        }
    // 12 operators, plus 12 for each of the 2 centrings.
    EXPECT_EQ(r3m.size(), 36u);

    // Tail of the refusal when the symbol cannot be taken as written, or reads two ways, and
    // nothing else in the file names a setting.
    const std::string noSetting = ", and the file gives no symmetry operators or known Hall symbol";
    // Middle of the refusals for operators that fit no setting of the named group; where the
    // message goes on, it names the group the operators do form.
    const std::string tried = "the program has, at any origin shift it tries (the twenty-fourths of the cell edges)";
    // A hexagonal cell; a short monoclinic symbol takes its unique axis from
    // the cell, so its rows have beta oblique.
    const std::vector<std::string> hexagonal = {"_cell_length_a 5.0", "_cell_length_b 5.0", "_cell_length_c 6.0",
                                                "_cell_angle_gamma 120"};
    // beta 100 with a equal to b. It is picked only by the rows marked monoclinicCell, the two
    // short P 21/c spellings without operators; every other row takes the hexagonal cell.
    const std::vector<std::string> monoclinic = {"_cell_length_a 5.0", "_cell_length_b 5.0", "_cell_length_c 6.0",
                                                 "_cell_angle_beta 100"};
    // One spelling of the H-M item, with or without operators. A row with a stored symbol is
    // accepted, and its message, when given, must be logged. A row with a blank stored symbol is
    // refused, and its message is the box.
    struct Case {
        std::string item;   // the H-M item's value as the file writes it
        Ops operators;      // none: no operator loop
        std::string stored;    // blank: refused
        std::string message;   // a log line of the import, or the box of the refusal
        // When set, the file takes the beta-100 cell instead of the hexagonal one.
        bool monoclinicCell = false;
    } cases[] = {
        {"P2(1)/c", {}, "P 21/C", "", true},
        {"P2(1)/c", p21c, "P 21/C", ""},
        {"P2(1)2(1)2(1)", {}, "P 21 21 21", ""},
        {"P2(1)2(1)2(1)", p212121, "P 21 21 21", ""},
        {"P2(1)2(1)2(1)", p21c, "",
         "The symmetry operators of 'P2(1)2(1)2(1)' in the file fit no setting of P 21 21 21 " + tried +
             ": they are those of P 1 21/c 1"},
        {"P2_1/c", {}, "P 21/C", "", true},
        {"P2_1/c", p21c, "P 21/C", ""},
        {"P2_12_12_1", {}, "P 21 21 21", ""},
        {"P2_12_12_1", p212121, "P 21 21 21", ""},
        {"P3_221", {}, "P 32 2 1", ""},
        {"P3_221", p3221, "P 32 2 1", ""},
        {"P4_12_12", {}, "P 41 21 2", ""},
        {"P4_12_12", p41212, "P 41 21 2", ""},
        {"I4_1/a", {}, "I 41/A", ""},
        {"I4_1/a", i41a, "I 41/A", ""},
        // Blank-free settings read as the settings whose names they are.
        {"P21/c11", {}, "P 21/C 1 1", ""},
        {"C2/c11", {}, "C 2/C 1 1", ""},
        {"Pm11", {}, "P M 1 1", ""},
        {"P2111", {}, "P 21 1 1", ""},
        {"C4221", {}, "C 4 2 21", ""},
        {"'R__-3 __ m :H__'", r3m, "R -3 M", ""},
        {"'P 21 3'", p213Part, "",
         "The symmetry operators of 'P 21 3' in the file fit no setting of P 21 3 " + tried +
             ": they are those of P 21 21 21"},
        {"Fm-3m", {}, "F M 3 M", ""},
        {"R-3mH", {}, "R -3 M", ""},
        {"R-3m:H", {}, "R -3 M", ""},
        {"Cmce", {}, "C M C A", ""},
        {"Aem2", {}, "A B M 2", ""},
        {"P121/n1", {}, "P 1 21/N 1", ""},
        // A compact full symbol does not read as written; a spacing that names
        // another group than the letters' setting reads two ways.
        {"P21/n21/m21/a", pnma, "P N M A",
         "Spacegroup P21/n21/m21/a does not read as written: P n m a taken from the symmetry operators"},
        {"P21/n21/m21/a", {}, "", "Spacegroup P21/n21/m21/a does not read as written" + noSetting},
        {"'P 42 1 2'", p4212, "P 4 21 2",
         "Spacegroup P 42 1 2 reads as P 4 21 2 or P 42 1 2: P 4 21 2 taken from the symmetry operators"},
        {"'P 42 1 2'", {}, "", "Spacegroup P 42 1 2 reads as P 4 21 2 or P 42 1 2" + noSetting},
    };
    std::vector<ImportCase> rows;
    // Each case becomes one file: the H-M item, then the cell, then an operator loop only when the
    // case gives operators, then an atom loop with the single atom Si1.
    for (const Case& c : cases) {
        std::vector<std::string> lines = Join({{"_symmetry_space_group_name_H-M " + c.item},
                                               c.monoclinicCell ? monoclinic : hexagonal});
        if (!c.operators.empty()) lines.insert(lines.end(), {"loop_", "_symmetry_equiv_pos_as_xyz"});
        // Each operator is quoted and written as its own row of the one-column loop.
        for (const std::string& op : c.operators) lines.push_back("'" + op + "'");
        lines.insert(lines.end(), {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                                   "_atom_site_fract_z", "Si1 0.1 0.2 0.3"});
        // The name gains "with operators" so that the two rows of one spelling trace apart. The
        // message is the refusal only for rows that store no symbol.
        ImportCase row{"symbol " + c.item + (c.operators.empty() ? "" : " with operators"), lines,
                       c.stored.empty() ? c.message : ""};
        // Accepted rows also expect Si1 at the written position, so no origin shift may be applied
        // for these groups. When a message is given, it must be logged.
        if (!c.stored.empty()) {
            row.spaceGroup = c.stored;
            row.atoms = {{"Si1", {0.1f, 0.2f, 0.3f}}};
            if (!c.message.empty()) row.log = {c.message};
        }
        rows.push_back(row);
    }
    return rows;
}

// One data block of a file is read, and every line whole: rows the file's
// blocks, long lines, unclosed text fields and quotes, the period spelling of
// item names, superspace symmetry and U_ij inside the atom loop.
std::vector<ImportCase> BlockAndLineCases() {
    // Twelve atoms on one line of 311 characters (12 x 25 + 11 blanks), the
    // last z beyond column 256.
    std::string twelveAtoms;
    // Labels Si01 to Si09 and Si10 to Si12 all have four characters, so every atom, its three
    // coordinates included, takes the same width.
    for (int i = 1; i <= 12; ++i)
        twelveAtoms += (i > 1 ? " " : "") + std::string(i < 10 ? "Si0" : "Si") + std::to_string(i) + " 0.1250 0.2500 0.3333";
    // Guards the length the comment above counts on: a change to the label or number format would
    // otherwise move the last z back inside 256 columns unnoticed.
    EXPECT_EQ(twelveAtoms.size(), 311u);
    std::vector<ExpectedAtom> twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.push_back({(i < 10 ? "Si0" : "Si") + std::to_string(i), {0.125f, 0.25f, 0.3333f}});
    const std::string longest = "#" + std::string(CIF_LINE_LENGTH - 1, 'x');   // 2048 characters
    const std::string tooLong = longest + "x";
    // Atom loop with U_iso, used by the two-block case. Only the first block is read, so Si1 has B
    // = 8 pi^2 x 0.0031 = 0.2447658. None of the second block's U 0.0089 or U_ij is taken.
    const std::vector<std::string> atomsWithU = {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                                                 "_atom_site_fract_z", "_atom_site_U_iso_or_equiv"};
    // U_iso and all six U_ij inside the atom loop. The expected atoms take b 0 and Beta of the
    // U_ij, so these columns are used over U_iso. When an aniso loop follows, its row wins for O1,
    // and Si1 falls back to B from its U_iso 0.01, 0.7895671. The log then names the six atom-loop
    // U_ij columns as not read.
    const std::vector<std::string> uInAtomLoop = {
        "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
        "_atom_site_U_iso_or_equiv", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22", "_atom_site_aniso_U_33",
        "_atom_site_aniso_U_12", "_atom_site_aniso_U_13", "_atom_site_aniso_U_23",
        "Si1 0.1 0.2 0.3 0.01 0.011 0.012 0.013 0.001 0.002 0.003", "O1 0.4 0.5 0.6 0.02 0.021 0.022 0.023 0 0 0"};
    // The U_ij of the two rows above in ANISO order; O1's off-diagonal terms are zero.
    const std::array<float, 6> siU = {0.011f, 0.012f, 0.013f, 0.001f, 0.002f, 0.003f};
    const std::array<float, 6> oU = {0.021f, 0.022f, 0.023f, 0, 0, 0};
    // Cell and two atoms shared by the superspace cases, so that only their symmetry items differ.
    // Beside an average-structure symbol, the monoclinic cell is stored as written, 5 6 7 90 100
    // 90.
    const std::vector<std::string> superspaceAtoms = {"_cell_length_a 5", "_cell_length_b 6", "_cell_length_c 7",
                                                      "_cell_angle_beta 100", "loop_", "_atom_site_label",
                                                      "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                                                      "Er1 0.1 0 0.3", "Ge1 0.2 0 0.6"};
    // Lines ended by a carriage return alone, as old Macintosh programs wrote them.
    auto crLines = [](const std::vector<std::string>& lines) {
        // All lines are joined by a lone CR into one string, so the CRs are the only separators
        // between them in the file.
        std::string text;
        for (const std::string& line : lines) text += (text.empty() ? "" : "\r") + line;
        // Returned as a single element, as in the other encoding lambdas, so the bytes built here
        // reach WriteLines as one line and no other line end is put between them.
        return std::vector<std::string>{text};
    };
    // Text saved in UTF-16, led by its byte-order mark, which reads as no item.
    auto utf16Lines = [](const std::vector<std::string>& lines, bool littleEndian) {
        // The two-byte mark comes first, in the byte order of the chosen endianness.
        std::string text = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
        for (const std::string& line : lines)
            for (char c : line + "\n") text += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
        return std::vector<std::string>{text};
    };
    // Shared tail of the three UTF-16 refusals.
    const std::string notRead = "; save it as UTF-8 or ASCII text to read it";
    // Saved by a DOS editor: CR LF lines, and an end-of-file byte (Ctrl-Z)
    // after the last line end or right after the last text, which ends the
    // file (the line end the file is written with stands after it).
    auto dosLines = [](const std::vector<std::string>& lines, bool afterLastEnd) {
        // CR LF goes between lines, and the Ctrl-Z goes either after a final CR LF or straight
        // after the last text. Both files must read as P 1 with Si1 alone and no log line
        // required.
        std::string text;
        for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
        return std::vector<std::string>{text + (afterLastEnd ? "\r\n\x1a" : "\x1a")};
    };
    // The single atom most of these files hold, at the position the rows write.
    const std::vector<ExpectedAtom> si1 = {{"Si1", {0.1f, 0.2f, 0.3f}}};
    return {
        {"CR LF lines, then a Ctrl-Z", dosLines(Join({P1_CELL5, ATOMS, {"Si1 0.1 0.2 0.3"}}), true), "", "P 1", {},
         si1, {}},
        {"CR LF lines, a Ctrl-Z right after the last text",
         dosLines(Join({P1_CELL5, ATOMS, {"Si1 0.1 0.2 0.3"}}), false), "", "P 1", {}, si1, {}},
        // One in the middle of a line ends the file there, as DOS editors
        // mean it: the rows and items after it are not read.
        {"a Ctrl-Z in the atom loop, rows and items after it",
         Join({P1_CELL5, ATOMS, {"Si1 0.1 0.2 0.3 \x1a" "O1 0.4 0.5 0.6", "O2 0.1 0.1 0.1", "_cell_length_a 9"}}), "",
         "P 1", std::array<float, 6>{5, 5, 5, 90, 90, 90}, si1, {}},
        {"a Ctrl-Z in an open text field",
         Join({P1_CELL5, ATOMS, {"Si1 0.1 0.2 0.3", "_publ_section_comment", ";", "a comment\x1a", ";"}}),
         "The text field that opens on line 12 of {file} is not closed"},
        {"lines ended by carriage returns alone", crLines(Join({P1_CELL5, ATOMS, {"Si1 0.1 0.2 0.3"}})), "", "P 1",
         {}, {{"Si1", {0.1f, 0.2f, 0.3f}}}, {}},
        {"UTF-16, little-endian", utf16Lines(Join({P1_CELL5, ATOMS, {"Si1 0.1 0.2 0.3"}}), true),
         "{file} is in UTF-16 (little-endian): its first bytes are FF FE" + notRead},
        {"UTF-16, big-endian", utf16Lines(Join({P1_CELL5, ATOMS, {"Si1 0.1 0.2 0.3"}}), false),
         "{file} is in UTF-16 (big-endian): its first bytes are FE FF" + notRead},
        {"a UTF-16 byte-order mark alone", {"\xFF\xFE"},
         "{file} is in UTF-16 (little-endian): its first bytes are FF FE" + notRead},
        {"a quote not closed on a line ended by a carriage return alone",
         crLines(Join({P1_CELL5, ATOMS, {"Si1 0.1 0.2 0.3", "'O1 0.4 0.5 0.6"}})),
         "The quote that opens the value of _atom_site_label on line 11 of {file} is not closed"},
        // A refinement's dynamical block with isotropic Si1 (U 0.0031), then
        // its kinematical block with U_ij for Si1: the first block alone.
        {"two blocks with atoms, the first without U_ij",
         Join({{"data_dynamical"}, P1_CELL5, atomsWithU, {"Si1 0.1 0.2 0.3 0.0031", "data_kinematical"},
               P1_CELL5, atomsWithU, {"Si1 0.1 0.2 0.3 0.0089"}, ANISO, {"Si1 0.01 0.02 0.03 0 0 0"}}),
         "", "P 1", {}, {{"Si1", {0.1f, 0.2f, 0.3f}, 1, 0.2447658f}},   // B = 8 pi^2 x 0.0031
         {"{file} holds 2 structures; data_dynamical is read"}},
        {"two phases with an atom O1, each with its own U_ij",
         Join({{"data_phase1"}, P1_CELL5, ATOMS, {"O1 0.1 0.2 0.3"}, ANISO, {"O1 0.01 0.01 0.01 0 0 0"},
               {"data_phase2", "_cell_length_a 4"}, ATOMS, {"O1 0.4 0.5 0.6"}, ANISO, {"O1 0.05 0.05 0.05 0 0 0"}}),
         "", "", std::array<float, 6>{5, 5, 5, 90, 90, 90},
         {{"O1", {0.1f, 0.2f, 0.3f}, 1, 0, Beta({0.01f, 0.01f, 0.01f, 0, 0, 0})}},
         {"{file} holds 2 structures; data_phase1 is read"}},
        // The symbol of the first block is not the second block's.
        {"a block with a cell and symbol but no atoms, then one with atoms and another cell",
         Join({{"data_cell", "_symmetry_space_group_name_H-M 'P -1'", "_cell_length_a 9", "data_atoms",
                "_cell_length_a 5", "_cell_length_b 6", "_cell_length_c 7"},
               ATOMS, {"Si1 0.1 0.2 0.3"}}),
         "", "P 1", std::array<float, 6>{5, 6, 7, 90, 90, 90}, {{"Si1", {0.1f, 0.2f, 0.3f}}},
         {"Spacegroup symbol not found"}},
        {"a comment header, then one block with a cell and symbol but no atoms",
         {"# written by hand", "# for the test", "data_cell", "_symmetry_space_group_name_H-M 'P 21/c'",
          "_cell_length_a 5", "_cell_length_b 6", "_cell_length_c 7", "_cell_angle_beta 100"},
         "", "P 21/C", std::array<float, 6>{5, 6, 7, 90, 100, 90}, {}, {"Atomic parameters not found"}},
        // global_ items belong to no block: the block's symbol is not found.
        {"items of a global_ section",
         Join({{"global_", "_symmetry_space_group_name_H-M 'P -1'", "data_atoms"}, P1_CELL5, ATOMS,
               {"Si1 0.1 0.2 0.3"}}),
         "", "P 1", {}, {{"Si1", {0.1f, 0.2f, 0.3f}}}, {}},
        {"twelve atoms on a line of 311 characters", Join({P1_CELL5, ATOMS, {twelveAtoms}}), "", "P 1", {}, twelve, {}},
        {"a line of 2049 characters outside a text field", Join({P1_CELL5, {tooLong}, ATOMS, {"Si1 0.1 0.2 0.3"}}),
         "Line 5 of {file} is longer than 2048 characters"},
        {"a line longer than the slot reads at once",
         Join({P1_CELL5, ATOMS, {"Si1 0.1 0.2 0.3", "#" + std::string(70000, 'x')}}),
         "Line 11 of {file} is longer than 2048 characters"},
        {"a line of 2049 characters inside a text field and one of 2048 outside",
         Join({P1_CELL5, {longest, "_publ_section_comment", ";", tooLong, std::string(70000, 'x'), ";"}, ATOMS,
               {"Si1 0.1 0.2 0.3"}}),
         "", "P 1", {}, {{"Si1", {0.1f, 0.2f, 0.3f}}}, {}},
        {"a text field not closed before the cell",
         Join({{"_symmetry_space_group_name_H-M 'P -1'", "_publ_section_comment", ";", "a comment"}, P1_CELL5, ATOMS,
               {"Si1 0.1 0.2 0.3"}}),
         "The text field that opens on line 3 of {file} is not closed"},
        {"a quote not closed in the atom loop", Join({P1_CELL5, ATOMS, {"Si1 0.1 0.2 0.3", "'O1 0.4 0.5 0.6"}}),
         "The quote that opens the value of _atom_site_label on line 11 of {file} is not closed"},
        {"a quote not closed in a cell item", Join({{"_cell_length_a '5.0"}, ATOMS, {"Si1 0.1 0.2 0.3"}}),
         "The quote that opens the value of _cell_length_a on line 1 of {file} is not closed"},
        {"a quote not closed in the common name",
         Join({{"_chemical_name_common 'mordenite"}, P1_CELL5, ATOMS, {"Si1 0.1 0.2 0.3"}}), "", "P 1", {},
         {{"Si1", {0.1f, 0.2f, 0.3f}}},
         {"The quote that opens the value of _chemical_name_common on line 1 of {file} is not closed: the rest of "
          "the line is taken as the value"}},
        {"items spelt with a period",
         {"_space_group.name_H-M_alt 'P 1 21/c 1'", "_cell.length_a 5", "_cell.length_b 5", "_cell.length_c 5",
          "_cell.angle_alpha 90", "_cell.angle_beta 90", "_cell.angle_gamma 90", "loop_",
          "_space_group_symop.id", "_space_group_symop.operation_xyz", "1 x,y,z", "2 -x,y+1/2,-z+1/2", "3 -x,-y,-z",
          "4 x,-y+1/2,z+1/2", "loop_", "_atom_site.label", "_atom_site.type_symbol", "_atom_site.fract_x",
          "_atom_site.fract_y", "_atom_site.fract_z", "_atom_site.occupancy", "_atom_site.U_iso_or_equiv",
          "Si1 Si 0.1 0.2 0.3 1 0.01", "O1 O 0.4 0.5 0.6 0.5 0.01", "loop_", "_atom_site_aniso.label",
          "_atom_site_aniso.U_11", "_atom_site_aniso.U_22", "_atom_site_aniso.U_33", "_atom_site_aniso.U_12",
          "_atom_site_aniso.U_13", "_atom_site_aniso.U_23", "Si1 0.011 0.012 0.013 0.001 0.002 0.003"},
         "", "P 1 21/C 1", std::array<float, 6>{5, 5, 5, 90, 90, 90},
         {{"Si1", {0.1f, 0.2f, 0.3f}, 1, 0, Beta(siU)}, {"O1", {0.4f, 0.5f, 0.6f}, 0.5f, 0.7895671f}},
         {}},
        {"superspace operators only",
         Join({{"loop_", "_space_group_symop_ssg_operation_algebraic", "x1,x2,x3,x4", "-x1,x2,-x3,-x4"},
               superspaceAtoms}),
         "The symmetry of {file} is given only in superspace, without a three-dimensional symbol, number, Hall symbol or "
         "operators"},
        {"a superspace group name only, spelt with a period",
         Join({{"_space_group.ssg_name 'C2/m(a0g)0s'"}, superspaceAtoms}),
         "The symmetry of {file} is given only in superspace, without a three-dimensional symbol, number, Hall symbol or "
         "operators"},
        {"a superspace group and the symbol of its average structure",
         Join({{"_space_group_ssg_name 'C2/m(a0g)0s'", "_symmetry_space_group_name_H-M 'C 1 2/m 1'"}, superspaceAtoms}),
         "", "C 1 2/M 1", std::array<float, 6>{5, 6, 7, 90, 100, 90}, {{"Er1", {0.1f, 0, 0.3f}}, {"Ge1", {0.2f, 0, 0.6f}}},
         {}},
        {"U_ij in the atom loop", Join({P1_CELL5, uInAtomLoop}), "", "P 1", {},
         {{"Si1", {0.1f, 0.2f, 0.3f}, 1, 0, Beta(siU)}, {"O1", {0.4f, 0.5f, 0.6f}, 1, 0, Beta(oU)}}, {}},
        {"U_ij in the atom loop and an aniso loop",
         Join({P1_CELL5, uInAtomLoop, ANISO, {"O1 0.05 0.05 0.05 0 0 0"}}), "", "P 1", {},
         {{"Si1", {0.1f, 0.2f, 0.3f}, 1, 0.7895671f}, {"O1", {0.4f, 0.5f, 0.6f}, 1, 0, Beta({0.05f, 0.05f, 0.05f, 0, 0, 0})}},
         {"Columns of the atom loop not read, the aniso loop giving the anisotropic terms: _atom_site_aniso_U_11 "
          "_atom_site_aniso_U_22 _atom_site_aniso_U_33 _atom_site_aniso_U_12 _atom_site_aniso_U_13 "
          "_atom_site_aniso_U_23"}},
    };
}

// Blocks whose symmetry is given only as magnetic operators and centrings,
// in the dictionary's period spelling, its underscore form and its draft
// (_space_group_symop.magn_...): read by the operators they give without
// time reversal when those are a space group's, else refused with the box
// that names the magnetic symmetry.
std::vector<ImportCase> MagneticCases() {
    using Lines = std::vector<std::string>;
    // Pn'ma' and P2_1'/c': the operators of P n m a and P 1 21/c 1 with time reversal.
    const Lines pnmaPrimed = {"1 x,y,z,+1", "2 -x+1/2,-y,z+1/2,-1", "3 -x,y+1/2,-z,+1", "4 x+1/2,-y+1/2,-z+1/2,-1",
                              "5 -x,-y,-z,+1", "6 x+1/2,y,-z+1/2,-1", "7 x,-y+1/2,z,+1", "8 -x+1/2,y+1/2,z+1/2,-1"};
    // A third column gives each operator's moment part. It is read past, and the stored group is
    // still P 1 21/C 1.
    const Lines p21cPrimed = {"1 x,y,z,+1 mx,my,mz", "2 -x,y+1/2,-z+1/2,-1 mx,-my,mz", "3 -x,-y,-z,+1 mx,my,mz",
                              "4 x,-y+1/2,z+1/2,-1 mx,-my,mz"};
    // R-3'c' on hexagonal axes: twelve operators, three centrings.
    const Lines r3cPrimed = {"x,y,z,+1",      "-y,x-y,z,+1",      "-x+y,-x,z,+1",    "y,x,-z+1/2,+1",
                             "x-y,-y,-z+1/2,+1", "-x,-x+y,-z+1/2,+1", "-x,-y,-z,-1",    "y,-x+y,-z,-1",
                             "x-y,x,-z,-1",   "-y,-x,z+1/2,-1",   "-x+y,y,z+1/2,-1", "x,x-y,z+1/2,-1"};
    // A loop of the given items, followed by its rows.
    auto loop = [](const Lines& items, const Lines& rows) { return Join({{"loop_"}, items, rows}); };
    // The period spelling of the magnetic operator item and its id.
    const Lines periodOps = {"_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz"};
    const Lines periodCentrings = {"_space_group_symop_magn_centering.id", "_space_group_symop_magn_centering.xyz"};
    // Right-angled cell for the La and Mn atoms; with the eight primed Pnma operators the import
    // stores P N M A.
    const Lines cell = {"_cell_length_a 5.7", "_cell_length_b 7.7", "_cell_length_c 5.5"};
    const Lines atoms = Join({ATOMS, {"La 0.0493 0.25 0.9927", "Mn 0 0 0.5"}});
    const std::vector<ExpectedAtom> laMn = {{"La", {0.0493f, 0.25f, 0.9927f}}, {"Mn", {0, 0, 0.5f}}};
    // 8 operators times 1 centring, the identity, give 8 operators, just as 12 times 3 give 36 in
    // the R-3'c' case. The case without a centring loop expects the same line, so a missing
    // centring loop counts as one centring.
    const std::string pnmaLog = "Magnetic symmetry read without time reversal: 8 operators and 1 centring give 8 operators";
    // C_cc: the anti-translation 0,0,1/2 gives a lattice no setting has.
    const Lines ccc = Join({{"_cell_length_a 6.06", "_cell_length_b 3.50", "_cell_length_c 14.2", "_cell_angle_beta 103.9"},
                            loop(periodOps, {"1 x,y,z,+1", "2 x,-y,z+1/2,+1"}),
                            loop(periodCentrings, {"1 x,y,z,+1", "2 x+1/2,y+1/2,z,+1", "3 x,y,z+1/2,-1",
                                                   "4 x+1/2,y+1/2,z+1/2,-1"}),
                            ATOMS, {"Cr1 0 0 0", "Cr2 0.5 0 0.25"}});
    // The time-reversal field (+1 or -1) is dropped from every operator, and a row that lacks it,
    // as x,y,z does, is refused by name. When the file also names P -1, the eight operators do not
    // fit it, and the import is refused, not just logged. The first case also logs the missing
    // symbol and the group taken from the operators.
    return {
        {"magnetic operators and a centring, period spelling",
         Join({cell, loop(periodOps, pnmaPrimed), loop(periodCentrings, {"1 x,y,z,+1"}), atoms}), "", "P N M A", {},
         laMn, {"Spacegroup symbol not found", pnmaLog, "Spacegroup P n m a taken from the symmetry operators"}},
        {"magnetic operators without a centring loop",
         Join({cell, loop(periodOps, pnmaPrimed), atoms}), "", "P N M A", {}, laMn, {pnmaLog}},
        {"magnetic operators and a centring, underscore spelling with moment columns",
         Join({{"_cell_length_a 5", "_cell_length_b 6", "_cell_length_c 7", "_cell_angle_beta 100"},
               loop({"_space_group_symop_magn_operation_id", "_space_group_symop_magn_operation_xyz",
                     "_space_group_symop_magn_operation_mxmymz"}, p21cPrimed),
               loop({"_space_group_symop_magn_centering_id", "_space_group_symop_magn_centering_xyz",
                     "_space_group_symop_magn_centering_mxmymz"}, {"1 x,y,z,+1 mx,my,mz"}),
               ATOMS, {"Fe1 0.25 0.1 0.3"}}),
         "", "P 1 21/C 1", {}, {{"Fe1", {0.25f, 0.1f, 0.3f}}},
         {"Magnetic symmetry read without time reversal: 4 operators and 1 centring give 4 operators"}},
        {"magnetic operators and three centrings, draft spelling",
         Join({{"_cell_length_a 4.958", "_cell_length_b 4.958", "_cell_length_c 13.594", "_cell_angle_gamma 120"},
               loop({"_space_group_symop.magn_operation_xyz"}, r3cPrimed),
               loop({"_space_group_symop.magn_centering_xyz"}, {"x,y,z,+1", "x+2/3,y+1/3,z+1/3,+1",
                                                               "x+1/3,y+2/3,z+2/3,+1"}),
               ATOMS, {"Cr1 0 0 0.3475", "O1 0.3062 0 0.25"}}),
         "", "R -3 C", {}, {{"Cr1", {0, 0, 0.3475f}}, {"O1", {0.3062f, 0, 0.25f}}},
         {"Magnetic symmetry read without time reversal: 12 operators and 3 centrings give 36 operators"}},
        {"magnetic centrings with an anti-translation that no lattice of a setting has", ccc,
         "Magnetic symmetry not read: in {file} the 2 magnetic operators with the 4 centrings, without time "
         "reversal, give the operators of no space-group setting"},
        {"magnetic operators and another symbol",
         Join({{"_symmetry_space_group_name_H-M 'P -1'"}, cell, loop(periodOps, pnmaPrimed), atoms}),
         "Magnetic symmetry not read: in {file} the 8 magnetic operators with the 1 centring, without time "
         "reversal, give other operators than P -1"},
        {"a magnetic operator without its time reversal",
         Join({cell, loop(periodOps, {"1 x,y,z", "2 -x,-y,-z,+1"}), atoms}),
         "Cannot read the magnetic symmetry operator x,y,z"},
    };
}

// A column is read only under its item's own name: the standard
// uncertainties after each value (_su in either spelling, _esu) and other
// longer names stay unread. Numbers are read whole, exponent included; a
// text that gives no number the program can hold is refused with the item.
std::vector<ImportCase> ColumnAndNumberCases() {
    using Lines = std::vector<std::string>;
    // The six U_ij, each followed by its uncertainty in one of the spellings.
    const Lines uWithSu = {"_atom_site_aniso_U_11", "_atom_site_aniso_U_11_su", "_atom_site_aniso.U_22",
                           "_atom_site_aniso.U_22_su", "_atom_site_aniso_U_33", "_atom_site_aniso_U_33_esu",
                           "_atom_site_aniso_U_12", "_atom_site_aniso_U_12_su", "_atom_site_aniso_U_13",
                           "_atom_site_aniso_U_13_su", "_atom_site_aniso_U_23", "_atom_site_aniso_U_23_su"};
    // Each value is followed by its uncertainty column, and _atom_site_label_component_0 stands
    // between label and type symbol: 25 columns in all. Ti1 takes its six U_ij, with b 0 and
    // occupancy 0.9, and its U_iso 0.015 is not used. O1's U_ij are all zero, so it stays
    // isotropic with B from its U_iso 0.01, 0.7895671.
    const Lines suAtoms = Join(
        {{"loop_", "_atom_site_label", "_atom_site_label_component_0", "_atom_site_type_symbol", "_atom_site_fract_x",
          "_atom_site_fract_x_su", "_atom_site.fract_y", "_atom_site.fract_y_su", "_atom_site_fract_z",
          "_atom_site_fract_z_esu", "_atom_site_occupancy", "_atom_site.occupancy_su", "_atom_site_U_iso_or_equiv",
          "_atom_site_U_iso_or_equiv_esu"},
         uWithSu,
         {"Ti1 Ti Ti 0.5 0.0001 0.25 0.0002 0.125 0.0003 0.9 0.01 0.015 0.001 0.011 0.0011 0.012 0.0012 0.013 0.0013 "
          "0.001 0.0001 0.002 0.0002 0.003 0.0003",
          "O1 O O 0 0.00002 0.5 0.00003 0.5956 0.000062 1 0 0.01 0.001 0 0 0 0 0 0 0 0 0 0 0 0"}});
    // Aniso loop with uncertainty columns. O1's expected betas come from the value columns alone:
    // 0.021, 0.022, 0.023, 0.004, 0.005 and 0.006.
    const Lines suAniso = Join({{"loop_", "_atom_site_aniso_label"}, uWithSu,
                                {"O1 0.021 0.0021 0.022 0.0022 0.023 0.0023 0.004 0.0004 0.005 0.0005 0.006 0.0006"}});
    // Numbers of 11 to 22 characters, most in E form, as programs write them.
    const Lines eForm = Join(
        {{"_symmetry_space_group_name_H-M 'P 1'", "_cell_length_a 0.5640000000E+01",
          "_cell_length_b 7.1234567890123E+00", "_cell_length_c 1.2246467991473532e+01",
          "_cell_angle_alpha 0.9000000000E+02", "_cell_angle_beta 0.1012345000E+03",
          "_cell_angle_gamma 90.000000000000"},
         ATOMS,
         {"_atom_site_type_symbol", "_atom_site_occupancy", "_atom_site_U_iso_or_equiv",
          "S1 -0.2226830745E-14 0.2500000000E+00 1.2246467991473532e-16 S 0.1000000000E+01 0.1266000000E-01",
          "Na1 0.5000000000E+00 -1.3663E-01 -0.0000012345678 Na 0.5000000000E+00 1.234E-02(5)"}});
    // Cell for the La and Mn rows of the spin-group and equivalent-position cases.
    const Lines cell = {"_cell_length_a 5.7", "_cell_length_b 7.7", "_cell_length_c 5.5"};
    // Two spin-group loops. Alone they are refused, with the message naming their xyzt items, the
    // period turned into an underscore. Beside an H-M symbol they are passed over, and the symbol
    // decides the group.
    const Lines spinLoops = {"loop_",
                             "_space_group_symop_spin_operation.id",
                             "_space_group_symop_spin_operation.xyzt",
                             "_space_group_symop_spin_operation.uvw_id",
                             "1 x,y,z,+1 1",
                             "2 -x+1/2,-y,z+1/2,+1 2",
                             "loop_",
                             "_space_group_symop_spin_lattice.id",
                             "_space_group_symop_spin_lattice.xyzt",
                             "_space_group_symop_spin_lattice.uvw_id",
                             "1 x,y,z,+1 1"};
    // La and Mn atom rows shared by the spin-group cases.
    const Lines laMn = Join({ATOMS, {"La 0.0493 0.25 0.9927", "Mn 0 0 0.5"}});
    // Common tail of the refusals for symmetry given only in unread items.
    const std::string withoutSymmetry = ", without a three-dimensional symbol, number, Hall symbol or operators";
    // A one-atom P 1 file built around a single atom row, for the number-format cases.
    auto atom = [](const std::string& row) { return Join({P1_CELL5, ATOMS, {row}}); };
    return {
        {"uncertainty columns after each value of the atom and aniso loops", Join({P1_CELL5, suAtoms}), "", "P 1", {},
         {{"Ti1", {0.5f, 0.25f, 0.125f}, 0.9f, 0, Beta({0.011f, 0.012f, 0.013f, 0.001f, 0.002f, 0.003f})},
          {"O1", {0, 0.5f, 0.5956f}, 1, 0.7895671f}},
         {}},
        {"uncertainty columns in the aniso loop",
         Join({P1_CELL5, ATOMS, {"O1 0 0.5 0.5956"}, suAniso}), "", "P 1", {},
         {{"O1", {0, 0.5f, 0.5956f}, 1, 0, Beta({0.021f, 0.022f, 0.023f, 0.004f, 0.005f, 0.006f})}}, {}},
        {"numbers of 11 to 22 characters in E form", eForm, "", "P 1",
         std::array<float, 6>{5.64f, 7.1234567890123f, 12.246467991473532f, 90, 101.2345f, 90},
         {{"S1", {-0.2226830745e-14f, 0.25f, 1.2246467991473532e-16f}, 1.0f, 0.99959195f},
          {"Na1", {0.5f, -0.13663f, -0.0000012345678f}, 0.5f, 0.97432580f}},
         {}},
        {"a Fortran D exponent", atom("Si1 1.0D-01 0.25d0 0.3"), "", "P 1", {}, {{"Si1", {0.1f, 0.25f, 0.3f}}}, {}},
        {"a coordinate that is no number", atom("Si1 0.1 abc 0.3"),
         "The value abc of _atom_site_fract_y of atom Si1 in {file} is not a number"},
        {"a coordinate with text after its e.s.d.", atom("Si1 0.1 0.2 0.3(1)x"),
         "The value 0.3(1)x of _atom_site_fract_z of atom Si1 in {file} is not a number"},
        {"an occupancy of nan",
         Join({P1_CELL5, {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                          "_atom_site_occupancy", "Si1 0.1 0.2 0.3 nan"}}),
         "The value nan of _atom_site_occupancy of atom Si1 in {file} is not a number"},
        {"a cell length beyond a real's range", Join({{"_cell_length_a 1e40"}, ATOMS, {"Si1 0.1 0.2 0.3"}}),
         "The value 1e40 of _cell_length_a in {file} lies beyond the range of the program's numbers (3.4E+38)"},
        {"a U_ij of inf", Join({P1_CELL5, ATOMS, {"Si1 0.1 0.2 0.3"}, ANISO, {"Si1 0.01 0.01 inf 0 0 0"}}),
         "The value inf of _atom_site_aniso_U_33 of atom Si1 in {file} is not a number"},
        {"an atom loop without z", Join({P1_CELL5, {"loop_", "_atom_site_label", "_atom_site_fract_x",
                                                    "_atom_site_fract_y", "_atom_site_fract_z_su", "Si1 0.1 0.2 0.3"}}),
         "The atom loop of {file} has no _atom_site_fract_z column"},
        {"a spin group's operator loops only", Join({cell, spinLoops, laMn}),
         "The symmetry of {file} is given only in loops the program does not read "
         "(_space_group_symop_spin_operation_xyzt, _space_group_symop_spin_lattice_xyzt)" + withoutSymmetry},
        {"an unknown loop of equivalent positions only",
         Join({cell, {"loop_", "_symmetry_equiv_pos_site_id", "_symmetry_equiv_pos_as_xyzt", "1 x,y,z,+1"}, laMn}),
         "The symmetry of {file} is given only in a loop the program does not read (_symmetry_equiv_pos_as_xyzt)" +
             withoutSymmetry},
        {"a spin group's operator loops beside the H-M symbol",
         Join({cell, {"_space_group_name_H-M_alt 'P n m a'"}, spinLoops, laMn}), "", "P N M A", {},
         {{"La", {0.0493f, 0.25f, 0.9927f}}, {"Mn", {0, 0, 0.5f}}}, {}},
        {"a CIF2 list in the atom loop",
         Join({P1_CELL5, {"loop_", "_atom_site.label", "_atom_site.fract_xyz", "_atom_site.occupancy",
                          "O1 [0.1 0.2 0.3] 1.0", "O2 [0.4 0.5 0.6] 1.0"}}),
         "The value of _atom_site_fract_xyz on line 9 of {file} is a list or table, which the program does not read"},
        // Split into words, the lists of the five rows would fill seven rows of other values.
        {"CIF2 lists over lines in the atom loop of a CIF 2.0 file",
         Join({{"#\\#CIF_2.0", "data_x"}, P1_CELL5, ATOMS, {"_atom_site.sm_list"},
               {"Si1 0.1 0.2 0.3 [1 2 # a comment", "  3]", "Si2 0.1 0.2 0.3 [1 2", "3]", "Si3 0.1 0.2 0.3 [1 2", "3]",
                "Si4 0.1 0.2 0.3 [1 2", "3]", "Si5 0.1 0.2 0.3 [1 2", "3]"}}),
         "The value of _atom_site_sm_list on line 13 of {file} is a list or table, which the program does not read"},
        {"a CIF2 list not closed", Join({{"#\\#CIF_2.0", "data_x"}, P1_CELL5, ATOMS, {"Si1 0.1 0.2 0.3", "_sm [1 2"}}),
         "The list that opens on line 13 of {file} is not closed"},
        {"words in brackets in a CIF 1.1 file",
         Join({{"_chemical_formula_moiety [Cu(NH3)4]SO4", "_chemical_name_common [Cu(NH3)4"}, P1_CELL5, ATOMS,
               {"Si1 0.1 0.2 0.3"}}),
         "", "P 1", {}, {{"Si1", {0.1f, 0.2f, 0.3f}}}, {}},
    };
}

// The setting a file states beside or in place of its symbol: a
// coordinate-system code on groups with one origin and one kind of axes read
// as before; a number or reference symbol alone with the log line naming the
// setting taken; a code that contradicts the symbol or the operators, names
// no setting of the group or is none of the Tables, and symmetry the import
// does not read, refused. The settings themselves are checked against gemmi
// in StatedSettingsHoldTheUnitCellGemmiReads.
std::vector<ImportCase> SettingCases() {
    using Lines = std::vector<std::string>;
    // A file of the given symmetry items, a cell (a 5, b 6, c 7 unless another list is passed) and
    // Si1. A list that gives only an angle, such as {"_cell_angle_beta 100"}, leaves the edges at
    // the default 10.
    auto file = [](const Lines& symmetry, const Lines& cell = {"_cell_length_a 5", "_cell_length_b 6", "_cell_length_c 7"}) {
        return Join({symmetry, cell, ATOMS, {"Si1 0.1 0.2 0.3"}});
    };
    // A loop of a single item and its rows.
    auto loop = [](const std::string& item, const Lines& rows) { return Join({{"loop_", item}, rows}); };
    const std::vector<ExpectedAtom> si = {{"Si1", {0.1f, 0.2f, 0.3f}}};
    // P 21/n operators, used beside a code written as a quoted '2', which must read like the bare
    // 2.
    const Lines p21n = loop("_symmetry_equiv_pos_as_xyz", {"x,y,z", "-x+1/2,y+1/2,-z+1/2", "-x,-y,-z", "x+1/2,-y+1/2,z+1/2"});
    // P n n n in origin choice 2 (-P 2ab 2bc).
    const Lines pnnn2 = loop("_space_group_symop_operation_xyz",
                             {"x,y,z", "-x+1/2,-y+1/2,z", "-x+1/2,y,-z+1/2", "x,-y+1/2,-z+1/2", "-x,-y,-z",
                              "x+1/2,y+1/2,-z", "x+1/2,-y,z+1/2", "-x,y+1/2,z+1/2"});
    // R 3 on hexagonal axes, and P 32 2 1 seen from an origin moved by c/3.
    const Lines r3 = loop("_symmetry_equiv_pos_as_xyz",
                          {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x+2/3,y+1/3,z+1/3", "-y+2/3,x-y+1/3,z+1/3",
                           "-x+y+2/3,-x+1/3,z+1/3", "x+1/3,y+2/3,z+2/3", "-y+1/3,x-y+2/3,z+2/3", "-x+y+1/3,-x+2/3,z+2/3"});
    const Lines p3221Moved = loop("_symmetry_equiv_pos_as_xyz", {"x,y,z", "-y,x-y,z+2/3", "-x+y,-x,z+1/3",
                                                                 "y,x,-z+2/3", "x-y,-y,-z", "-x,-x+y,-z+1/3"});
    // The same seen from an origin moved by c/10: the twofold axes' translations less 2/10.
    const Lines p3221TenthMoved = loop("_symmetry_equiv_pos_as_xyz", {"x,y,z", "-y,x-y,z+2/3", "-x+y,-x,z+1/3",
                                                                      "y,x,-z+4/5", "x-y,-y,-z+2/15",
                                                                      "-x,-x+y,-z+7/15"});
    // a equals b with gamma 120, so a hexagonal group's axes and the cell agree.
    const Lines hexagonal = {"_cell_length_a 5", "_cell_length_b 5", "_cell_length_c 13", "_cell_angle_gamma 120"};
    const Lines cubic = {"_cell_length_a 5", "_cell_length_b 5", "_cell_length_c 5"};
    // The code item in its period spelling, followed by a blank for the value.
    const std::string code = "_space_group.IT_coordinate_system_code ";
    // Common opening of the code refusals.
    const std::string contradicts = "The coordinate system code ";
    // The c/3 case expects z = 0.3 + 1/6 = 0.4667, with the logged shift 0.1667, the smaller of
    // the two equal shifts. The rows for a number, or a bare symbol, with code 1 pass no atoms, so
    // their coordinates go unchecked. Number 138 alone logs origin choice 2 as assumed. Number 14
    // alone takes its unique axis c from gamma 95 and is refused with right angles.
    return {
        // One origin, one kind of axes: the code changes nothing.
        {"code 1 on P m -3 m", file({"_symmetry_space_group_name_H-M 'P m -3 m'", code + "1"}, cubic), "", "P M 3 M",
         {}, si, {}},
        {"code abc on P n m a", file({"_space_group_name_H-M_alt 'P n m a'", code + "abc"}), "", "P N M A", {}, si, {}},
        {"code 2 on P 21/n with its operators",
         file(Join({{"_symmetry_space_group_name_H-M 'P 21/n'", code + "'2'"}, p21n}), {"_cell_angle_beta 100"}), "",
         "P 21/N", {}, si, {}},
        {"code h on a hexagonal group", file({"_symmetry_space_group_name_H-M 'P 63/m m c'", code + "h"}, hexagonal),
         "", "P 63/M M C", {}, si, {}},
        // The log lines of the settings taken.
        {"a number alone", file({"_space_group_IT_number 221"}, cubic), "", "P M 3 M", {}, si,
         {"Spacegroup symbol not found", "Spacegroup P m -3 m taken from the space-group number 221"}},
        {"a number of a group with two origins alone", file({"_symmetry_Int_Tables_number 138"}), "", "P 42/N C M", {},
         si, {"Spacegroup P 42/n c m taken from the space-group number 138", "origin choice 2 assumed"}},
        {"a number with code 1", file({"_space_group_IT_number 138", code + "1"}), "", "P 42/N C M", {}, {},
         {"Spacegroup P 42/n c m:1 taken from the space-group number 138"}},
        {"a monoclinic number alone", file({"_space_group_IT_number 14"}, {"_cell_angle_gamma 95"}), "", "P 1 1 21/A",
         {}, si, {"Spacegroup P 1 1 21/a taken from the space-group number 14, the unique axis c from the cell's angles"}},
        {"a reference symbol alone", file({"_space_group.name_H-M_ref 'P n m a'"}), "", "P N M A", {}, si,
         {"Spacegroup P n m a taken from the reference symbol"}},
        {"a reference symbol with code cab", file({"_space_group_name_H-M_ref 'P n m a'", code + "cab"}), "", "P B N M",
         {}, si, {"Spacegroup P b n m taken from the reference symbol P n m a and the coordinate system code cab"}},
        {"a bare symbol with code 1", file({"_space_group_name_H-M_alt 'P n n n'", code + "1"}), "", "P N N N", {}, {},
         {"origin choice 1 taken from the coordinate system code"}},
        {"a description of the cell alone",
         file({"_symmetry_cell_setting orthorhombic", "_space_group_crystal_system orthorhombic"}), "", "P 1", {}, si,
         {"Spacegroup symbol not found"}},
        // Refused.
        {"a code that contradicts the symbol's mark", file({"_space_group_name_H-M_alt 'P n n n :2'", code + "1"}),
         contradicts + "1 of {file} contradicts its symbol P n n n :2"},
        {"a code that contradicts the symbol's axes", file({"_space_group_name_H-M_alt 'P n m a'", code + "cab"}),
         contradicts + "cab of {file} contradicts its symbol P n m a"},
        {"a code that contradicts the Hall symbol", file({"_space_group_name_Hall '-P 2ab 2bc'", code + "1"}),
         contradicts + "1 of {file} contradicts its Hall symbol -P 2ab 2bc"},
        {"a code that contradicts the operators' origin",
         file(Join({{"_space_group_name_H-M_alt 'P n n n'", code + "1"}, pnnn2})),
         contradicts + "1 of {file} contradicts its symmetry operators, which are those of origin choice 2 of P N N N"},
        {"a code that contradicts the operators' axes", file(Join({{"_space_group_name_H-M_alt 'R 3'", code + "r"}, r3}), hexagonal),
         contradicts + "r of {file} contradicts its symmetry operators, which are those of R 3"},
        {"code r with a rhombohedral cell",
         file({"_space_group_name_H-M_alt 'R -3 m'", code + "r"},
              {"_cell_length_a 5", "_cell_length_b 5", "_cell_length_c 5", "_cell_angle_alpha 80", "_cell_angle_beta 80",
               "_cell_angle_gamma 80"}),
         "Please use rhomohedral in hexagonal setting"},
        {"a code the Tables do not have", file({"_space_group_name_H-M_alt 'P n m a'", code + "xyz"}),
         contradicts + "xyz of {file} is none of the Tables"},
        {"a code that names no setting of the number's group", file({"_space_group_IT_number 62", code + "b1"}),
         contradicts + "b1 of {file} names no setting of space group 62 that the program has"},
        // The axes of ba-c make P 2 2 21 at another origin than the program's.
        {"a code whose axes the program has no setting of", file({"_space_group_IT_number 17", code + "ba-c"}),
         contradicts + "ba-c of {file} names no setting of space group 17 that the program has"},
        {"a code beside a symbol whose axes the program has no setting of",
         file({"_space_group_name_H-M_alt 'P 2 2 21'", code + "ba-c"}),
         contradicts + "ba-c of {file} names no setting of space group 17 that the program has"},
        {"a reversed cell choice that contradicts the symbol",
         file({"_space_group_name_H-M_alt 'P 1 21/c 1'", code + "-b1"}, {"_cell_angle_beta 100"}),
         contradicts + "-b1 of {file} contradicts its symbol P 1 21/c 1"},
        {"a number beyond 230", file({"_space_group_IT_number 231"}), "The space-group number 231 of {file} is none from 1 to 230"},
        {"a monoclinic number alone in a cell of right angles", file({"_space_group_IT_number 14"}),
         "Space group 14 of {file} is monoclinic, and its cell's angles (90 90 90) give no unique axis"},
        {"a reference symbol and a number of two groups",
         file({"_space_group_name_H-M_ref 'P n m a'", "_space_group_IT_number 14"}),
         "The reference symbol P n m a of {file} is space group 62, its space-group number 14"},
        {"a magnetic centring loop alone", file(loop("_space_group_symop_magn_centering.xyz", {"x,y,z,+1", "x+1/2,y+1/2,z,+1"})),
         "The symmetry of {file} is given only as magnetic centrings, without their operators"},
        {"a Schoenflies symbol alone", file({"_space_group_name_Schoenflies D2h^16"}),
         "The symmetry of {file} is given only in an item the program does not read (_space_group_name_Schoenflies), "
         "without a three-dimensional symbol, number, Hall symbol or operators"},
        {"a code alone", file({code + "1"}),
         "The symmetry of {file} is given only in an item the program does not read "
         "(_space_group_IT_coordinate_system_code), without a three-dimensional symbol, number, Hall symbol or operators"},
        // The origin moved by c/3: the program's coordinates are the file's
        // less 1/3, or (c/2 being a translation of the group's normaliser)
        // plus 1/6, the smaller shift. Checked against gemmi in
        // StatedSettingsHoldTheUnitCellGemmiReads; a shift of c/10 is no 24th.
        {"operators that fit the symbol at an origin shift of a third of c",
         file(Join({{"_symmetry_space_group_name_H-M 'P 32 2 1'"}, p3221Moved}), hexagonal), "", "P 32 2 1", {},
         {{"Si1", {0.1f, 0.2f, 0.3f + 1.0f / 6}}},
         {"Origin of the file moved to the program's: coordinates shifted by  0.0000  0.0000  0.1667"}},
        {"operators that fit the symbol at an origin shift of a tenth of c",
         file(Join({{"_symmetry_space_group_name_H-M 'P 32 2 1'"}, p3221TenthMoved}), hexagonal),
         "The symmetry operators of 'P 32 2 1' in the file fit no setting of P 32 2 1 the program has, at any origin "
         "shift it tries (the twenty-fourths of the cell edges)"},
    };
}

// Anisotropic terms in each form the dictionary gives, in the aniso loop or
// the atom loop, worked by hand in the cell 4 5 8 90 120 90 (a* = 1/(a sin
// 120), b* = 1/b, c* = 1/(c sin 120)): a*^2 = 1/12, b*^2 = 1/25, c*^2 = 1/48,
// a*b* = 0.0577350, a*c* = 1/24, b*c* = 0.0288675. B_ij are U_ij times 8 pi^2, so beta_ij =
// B_ij a*_i a*_j / 4; beta_ij are the program's terms as they stand (its
// structure factor takes exp(-(beta11 h^2 + ... + 2 beta12 h k + ...)), as the
// dictionary defines them). An atom with values keeps none of B 3.0.
std::vector<ImportCase> DisplacementCases() {
    using Lines = std::vector<std::string>;
    // Edges 4, 5 and 8 with beta 120: the cell whose reciprocal products the comment above lists.
    const Lines cell = {"_cell_length_a 4", "_cell_length_b 5", "_cell_length_c 8", "_cell_angle_beta 120"};
    // Header of an aniso loop in one form: "U", "B" or "beta" gives _atom_site_aniso_<form>_11 and
    // so on, in ANISO order.
    auto aniso = [](const std::string& form) {
        Lines header = {"loop_", "_atom_site_aniso_label"};
        for (const char* ij : {"11", "22", "33", "12", "13", "23"}) header.push_back("_atom_site_aniso_" + form + "_" + ij);
        return header;
    };
    // The ICSD export's atom loop: B_iso given as "." for the anisotropic atoms.
    const Lines atoms = {"loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                         "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_B_iso_or_equiv",
                         "Li1 Li 0 0 0 .", "O1 O 0.25 0.5 0.75 .", "H1 H 0.1 0.2 0.3 1.5"};
    // B11 1.2 B22 2.0 B33 2.4 B12 0.8 B13 0.8 B23 0.4: beta 1.2/48, 2.0/100,
    // 2.4/192, 0.8 x 0.0577350/4, 0.8/96, 0.4 x 0.0288675/4.
    const std::array<float, 6> liB = {0.025f, 0.02f, 0.0125f, 0.0115470f, 0.0083333f, 0.0028868f};
    // Given as beta_ij, these must be stored as written. The U case writes U = beta / (2 pi^2 a*_i
    // a*_j), so U11 = 0.012 / (19.739178 / 12) = 0.0072951 and U12 = 0.003 / (19.739178 x
    // 0.0577350) = 0.0026324, and it expects the same oBeta back.
    const std::array<float, 6> oBeta = {0.012f, 0.008f, 0.004f, 0.003f, -0.001f, 0.0005f};
    // Li1's B_ij, which give liB: B11 is 1.2 / 4 x 1/12 = 0.025, and B12 is 0.8 x 0.0577350 / 4 =
    // 0.0115470.
    const std::string bRow = "Li1 1.2 2.0 2.4 0.8 0.8 0.4";
    const std::string betaRow = "O1 0.012 0.008 0.004 0.003 -0.001 0.0005";
    // Atoms left without a displacement term keep B 3.0 and are named in the log: O1 in the B case
    // and Li1 in the beta case. H1 keeps its B_iso 1.5. In the mixed loop each atom takes the
    // columns that give values: Li1 its B_ii, O1 its beta_ii, and H1, given both U and B, its U,
    // so beta11 = 0.01 x 19.739178 / 12 = 0.016449. The echoed "1 2 3 4" are the label and U
    // columns, and the B columns are logged as not read.
    return {
        {"B_ij in the aniso loop, B_iso given as .", Join({cell, atoms, aniso("B"), {bRow}}), "", "P 1", {},
         {{"Li1", {0, 0, 0}, 1, 0, liB}, {"O1", {0.25f, 0.5f, 0.75f}}, {"H1", {0.1f, 0.2f, 0.3f}, 1, 1.5f}},
         {"B 3.0 taken for the atoms without a displacement value: O1"}},
        {"beta_ij in the aniso loop", Join({cell, atoms, aniso("beta"), {betaRow}}), "", "P 1", {},
         {{"Li1", {0, 0, 0}}, {"O1", {0.25f, 0.5f, 0.75f}, 1, 0, oBeta}, {"H1", {0.1f, 0.2f, 0.3f}, 1, 1.5f}},
         {"B 3.0 taken for the atoms without a displacement value: Li1"}},
        // The U_ij of O1's beta_ij, U = beta / (2 pi^2 a*_i a*_j): the same terms.
        {"U_ij of the same terms",
         Join({cell, atoms, aniso("U"),
               {"O1 0.007295137 0.010132134 0.009726849 0.002632406 -0.001215856 0.000877469"}}),
         "", "P 1", {},
         {{"Li1", {0, 0, 0}}, {"O1", {0.25f, 0.5f, 0.75f}, 1, 0, oBeta}, {"H1", {0.1f, 0.2f, 0.3f}, 1, 1.5f}}, {}},
        {"B_ij and beta_ij rows in one loop, U_ij and B_ij of one atom",
         Join({cell, atoms,
               {"loop_", "_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
                "_atom_site_aniso_U_33", "_atom_site_aniso_B_11", "_atom_site_aniso_B_22", "_atom_site_aniso_B_33",
                "_atom_site_aniso_beta_11", "_atom_site_aniso_beta_22", "_atom_site_aniso_beta_33",
                "Li1 ? ? ? 1.2 2.0 2.4 . . .", "O1 . . . . . . 0.012 0.008 0.004", "H1 0.01 0.01 0.01 4 4 4 ? ? ?"}}),
         "", "P 1", {},
         {{"Li1", {0, 0, 0}, 1, 0, {0.025f, 0.02f, 0.0125f, 0, 0, 0}},
          {"O1", {0.25f, 0.5f, 0.75f}, 1, 0, {0.012f, 0.008f, 0.004f, 0, 0, 0}},
          {"H1", {0.1f, 0.2f, 0.3f}, 1, 0, {0.01f / 12 * 19.739178f, 0.01f / 25 * 19.739178f, 0.01f / 48 * 19.739178f, 0, 0, 0}}},
         {"    1    2    3    4    0    0    0",
          "Columns not read, their atoms' anisotropic terms taken from other columns: _atom_site_aniso_B_11 "
          "_atom_site_aniso_B_22 _atom_site_aniso_B_33"}},
        {"B_ij in the atom loop",
         Join({cell, {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                      "_atom_site_B_iso_or_equiv", "_atom_site_aniso_B_11", "_atom_site_aniso_B_22",
                      "_atom_site_aniso_B_33", "_atom_site_aniso_B_12", "_atom_site_aniso_B_13",
                      "_atom_site_aniso_B_23", "Li1 0 0 0 . 1.2 2.0 2.4 0.8 0.8 0.4"}}),
         "", "P 1", {}, {{"Li1", {0, 0, 0}, 1, 0, liB}}, {}},
        // A B column that gives no value leaves the U column to give it.
        {"B_iso given as . beside a U_iso",
         Join({cell, {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                      "_atom_site_U_iso_or_equiv", "_atom_site_B_iso_or_equiv", "Si1 0.1 0.2 0.3 0.01 .",
                      "Si2 0.4 0.5 0.6 0.01 0.5"}}),
         "", "P 1", {}, {{"Si1", {0.1f, 0.2f, 0.3f}, 1, 0.7895671f}, {"Si2", {0.4f, 0.5f, 0.6f}, 1, 0.5f}}, {}},
        {"no displacement column", Join({cell, ATOMS, {"Si1 0.1 0.2 0.3", "O1 0.4 0.5 0.6"}}), "", "P 1", {},
         {{"Si1", {0.1f, 0.2f, 0.3f}}, {"O1", {0.4f, 0.5f, 0.6f}}},
         {"B 3.0 taken for every atom: the file gives no displacement values"}},
        {"a beta_ij that is no number", Join({cell, atoms, aniso("beta"), {"O1 0.012 0.008 x 0 0 0"}}),
         "The value x of _atom_site_aniso_beta_33 of atom O1 in {file} is not a number"},
    };
}

// Symmetry given as one operator in a single item, not a loop: read as the
// list it is (the identity alone is P 1); the identity beside a group the
// file names leaves the group to decide.
std::vector<ImportCase> OperatorItemCases() {
    // Atom loop with the single atom Si1 shared by the cases below.
    const std::vector<std::string> atom = Join({ATOMS, {"Si1 0.1 0.2 0.3"}});
    // Monoclinic cell, so the group each operator item names is not fixed by the axes alone.
    const std::vector<std::string> cell = {"_cell_length_a 5", "_cell_length_b 6", "_cell_length_c 7",
                                           "_cell_angle_beta 100"};
    const std::vector<ExpectedAtom> si = {{"Si1", {0.1f, 0.2f, 0.3f}}};
    // The identity under the old item name logs P 1 taken from the operators. Under the newer
    // name, with blanks inside quotes, it gives the same P 1, with no log line required. Beside P
    // 21/c the identity is logged as not read, and beside number 2 it gives P -1 silently as far
    // as these rows check. -x,-y,-z alone is refused as no setting, and x,y, with two parts,
    // cannot be read.
    return {
        {"the identity as a single item", Join({cell, {"_symmetry_equiv_pos_as_xyz x,y,z"}, atom}), "", "P 1", {}, si,
         {"Spacegroup P 1 taken from the symmetry operators"}},
        {"the identity as a single item of the newer name",
         Join({cell, {"_space_group_symop_operation_xyz 'x, y, z'"}, atom}), "", "P 1", {}, si, {}},
        {"the identity as a single item beside P 21/c",
         Join({{"_symmetry_space_group_name_H-M 'P 21/c'", "_symmetry_equiv_pos_as_xyz x,y,z"}, cell, atom}), "",
         "P 21/C", {}, si,
         {"The single operator x,y,z of _symmetry_equiv_pos_as_xyz not read: the space group the file names is taken"}},
        {"the identity as a single item beside a number",
         Join({{"_space_group_IT_number 2", "_symmetry_equiv_pos_as_xyz x,y,z"}, cell, atom}), "", "P -1", {}, si, {}},
        // One operator without the identity is no group's list.
        {"an operator item that is not the identity", Join({cell, {"_symmetry_equiv_pos_as_xyz -x,-y,-z"}, atom}),
         "The symmetry operators of {file} are those of no space-group setting the program has, at any origin shift "
         "it tries (the twenty-fourths of the cell edges)"},
        {"an operator item that cannot be read", Join({cell, {"_symmetry_equiv_pos_as_xyz x,y"}, atom}),
         "Cannot read the symmetry operator x,y"},
    };
}

// Statements that leave an axis open are settled by the cell or the
// operators; statements that contradict each other are refused with a box
// naming both. The unit cells of the settings read are checked against
// gemmi in StatedSettingsHoldTheUnitCellGemmiReads.
std::vector<ImportCase> ContradictionCases() {
    using Lines = std::vector<std::string>;
    // Edges 5, 6 and 7, then only the angle lines passed, so the oblique angle is 95 and the other
    // two stay 90.
    auto file = [](const Lines& symmetry, const Lines& angles) {
        return Join({symmetry, {"_cell_length_a 5", "_cell_length_b 6", "_cell_length_c 7"}, angles, ATOMS,
                     {"Si1 0.1 0.2 0.3"}});
    };
    // The old H-M item with the symbol quoted, so blanks inside it are kept.
    auto hm = [](const std::string& symbol) { return "_symmetry_space_group_name_H-M '" + symbol + "'"; };
    // The operator loop of the old item name, one operator per row.
    auto loop = [](const Lines& ops) { return Join({{"loop_", "_symmetry_equiv_pos_as_xyz"}, ops}); };
    const Lines gamma = {"_cell_angle_gamma 95"}, alpha = {"_cell_angle_alpha 95"}, beta = {"_cell_angle_beta 95"};
    // No angle lines at all, so all three angles are 90 and no unique axis follows from the cell.
    const Lines right = {};
    // Operators of P 1 1 21/a, with c as the unique axis: they settle the axis that a right-angled
    // cell leaves open.
    const Lines p1121a = loop({"x,y,z", "-x+1/2,-y,z+1/2", "-x,-y,-z", "x+1/2,y,-z+1/2"});
    const Lines p212121 = loop({"x,y,z", "-x+1/2,-y,z+1/2", "x+1/2,-y+1/2,-z", "-x,y+1/2,-z+1/2"});
    const Lines hexagonal = {"_cell_angle_gamma 120"};
    const std::vector<ExpectedAtom> si = {{"Si1", {0.1f, 0.2f, 0.3f}}};
    // Cells of hexagonal axes: a = b.
    auto hexFile = [](const Lines& symmetry) {
        // a and b both 5 with gamma 120, the hexagonal cell that the rhombohedral statements
        // contradict.
        return Join({symmetry, {"_cell_length_a 5", "_cell_length_b 5", "_cell_length_c 13", "_cell_angle_gamma 120"},
                     ATOMS, {"Si1 0.1 0.2 0.3"}});
    };
    // R -3 m on rhombohedral axes, and R -3 c on hexagonal axes (its twelve
    // operators, centrings left to the symbol).
    const Lines r3mRhombohedral = loop({"x,y,z", "z,x,y", "y,z,x", "-y,-x,-z", "-x,-z,-y", "-z,-y,-x", "-x,-y,-z",
                                        "-z,-x,-y", "-y,-z,-x", "y,x,z", "x,z,y", "z,y,x"});
    // Twelve operators without the centring translations, which the symbol supplies; beside the
    // symbol of another number they decide the group, R -3 c.
    const Lines r3cHexagonal = loop({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "y,x,-z+1/2", "x-y,-y,-z+1/2",
                                     "-x,-x+y,-z+1/2", "-x,-y,-z", "y,-x+y,-z", "x-y,x,-z", "-y,-x,z+1/2",
                                     "-x+y,y,z+1/2", "x,x-y,z+1/2"});
    // The cell as the refusals print it, edges first, then alpha, beta and gamma.
    const std::string hexCell = "(5 5 13 90 90 120)";
    const std::string code = "_space_group_IT_coordinate_system_code ";
    const std::string contradicts = "The coordinate system code ";
    // Operators of P m c n, another setting of the group Pnma names. Alone beside Pnma they are
    // taken with a log line, but beside code abc they are refused.
    const Lines pmcn = loop({"x,y,z", "-x+1/2,-y+1/2,z+1/2", "x+1/2,-y,-z", "-x,y+1/2,-z+1/2", "-x,-y,-z",
                             "x+1/2,y+1/2,-z+1/2", "-x+1/2,y,z", "x,-y+1/2,z+1/2"});
    // Operators of P n c b in origin choice 1. Beside P b a n they are taken and moved to origin
    // choice 2, and beside code 2 they are refused.
    const Lines pncbOne = loop({"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z", "-x,-y+1/2,-z+1/2", "x,y+1/2,-z+1/2",
                                "-x,y+1/2,z+1/2", "x,-y+1/2,z+1/2"});
    // P 21/a reads by the oblique angle: gamma gives P 1 1 21/A, alpha gives the a-unique P 21/M 1
    // 1, and beta or right angles keep P 21/A. P 21/c has no c-unique setting and is refused. With
    // the operators of P n c b:1, Si1 moves by the logged (0, -0.25, -0.25): y is 0.2 - 0.25 =
    // -0.05 and z is 0.3 - 0.25 = 0.05.
    return {
        // A short monoclinic symbol: the cell's unique axis, or the operators.
        {"P 21/a, gamma oblique", file({hm("P 21/a")}, gamma), "", "P 1 1 21/A", {}, si,
         {"Spacegroup P 21/a read as P 1 1 21/a, the unique axis c from the cell's angles"}},
        {"A 2/a, gamma oblique", file({hm("A 2/a")}, gamma), "", "A 1 1 2/A", {}, si, {}},
        {"P 21/m, alpha oblique", file({hm("P 21/m")}, alpha), "", "P 21/M 1 1", {}, si, {}},
        {"P m, gamma oblique", file({hm("P m")}, gamma), "", "P 1 1 M", {}, si, {}},
        {"A a, gamma oblique", file({hm("A a")}, gamma), "", "A 1 1 A", {}, si, {}},
        {"P 21/a, beta oblique", file({hm("P 21/a")}, beta), "", "P 21/A", {}, si, {}},
        {"P 21/a, right angles", file({hm("P 21/a")}, right), "", "P 21/A", {}, si, {}},
        {"P 21/c, gamma oblique", file({hm("P 21/c")}, gamma),
         "Spacegroup P 21/c of {file} has no setting on the unique axis c that its cell's angles (90 90 95) give"},
        {"P 21/a with c-unique operators, right angles", file(Join({{hm("P 21/a")}, p1121a}), right), "", "P 1 1 21/A",
         {}, si, {"Spacegroup P 21/a read as P 1 1 21/a from the symmetry operators"}},
        {"P 21/a with operators of another group", file(Join({{hm("P 21/a")}, p212121}), gamma),
         "The symmetry operators of 'P 21/a' in the file fit no setting of P 21/A the program has, at any origin "
         "shift it tries (the twenty-fourths of the cell edges): they are those of P 21 21 21"},
        {"P 21/a with code c1, right angles", file({hm("P 21/a"), code + "c1"}, right), "", "P 1 1 21/A", {}, si, {}},
        {"P 21/a with code c2", file({hm("P 21/a"), code + "c2"}, gamma),
         "The coordinate system code c2 of {file} contradicts its symbol P 21/a"},
        // Rhombohedral axes stated beside a hexagonal cell.
        {"R -3 m :R, hexagonal cell", hexFile({hm("R -3 m :R")}),
         "{file} states rhombohedral axes in its symbol R -3 m :R, but its cell " + hexCell + " is on hexagonal axes"},
        {"R -3 m with code r, hexagonal cell", hexFile({hm("R -3 m"), code + "r"}),
         "{file} states rhombohedral axes in its coordinate system code r, but its cell " + hexCell +
             " is on hexagonal axes"},
        {"number 167 with code r, hexagonal cell", hexFile({"_space_group_IT_number 167", code + "r"}),
         "{file} states rhombohedral axes in its coordinate system code r, but its cell " + hexCell +
             " is on hexagonal axes"},
        {"rhombohedral operators alone, hexagonal cell", hexFile(r3mRhombohedral),
         "{file} states rhombohedral axes in its symmetry operators (those of R -3 m:R), but its cell " + hexCell +
             " is on hexagonal axes"},
        {"R -3 m with rhombohedral operators, hexagonal cell", hexFile(Join({{hm("R -3 m")}, r3mRhombohedral})),
         "{file} states rhombohedral axes in its symmetry operators (those of R -3 m:R), but its cell " + hexCell +
             " is on hexagonal axes"},
        {"R -3 m :H, hexagonal cell", hexFile({hm("R -3 m :H")}), "", "R -3 M", {}, si, {}},
        // The rhombohedral axes are not taken for the hexagonal ones the symbol states.
        {"R -3 m :H with rhombohedral operators, hexagonal cell", hexFile(Join({{hm("R -3 m :H")}, r3mRhombohedral})),
         "The symmetry operators of 'R -3 m :H' in the file differ from those of R -3 M: they are those of R -3 m:R"},
        // A symbol beside the number of another group.
        {"R -3 m beside 167", hexFile({hm("R -3 m"), "_space_group_IT_number 167"}),
         "The symbol R -3 m of {file} is space group 166, its space-group number 167"},
        {"R -3 m beside 167 with the operators of R -3 c",
         hexFile(Join({{hm("R -3 m"), "_space_group_IT_number 167"}, r3cHexagonal})), "", "R -3 C", {}, si,
         {"The symbol R -3 m of {file} is space group 166, its space-group number 167: R -3 c:H taken from the "
          "symmetry operators"}},
        {"R -3 m beside 167 with the operators of P 1", hexFile(Join({{hm("R -3 m"), "_space_group_IT_number 167"},
                                                                       loop({"x,y,z"})})),
         "The symbol R -3 m of {file} is space group 166, its space-group number 167, and its symmetry operators "
         "are those of neither"},
        {"P 21/c beside 14", file({hm("P 21/c"), "_symmetry_Int_Tables_number 14"}, beta), "", "P 21/C", {}, si, {}},
        // The operators of another setting of the named group, beside a code
        // that names the symbol's axes or the other origin choice.
        {"Pnma with the operators of P m c n and code abc", file(Join({{hm("Pnma"), code + "abc"}, pmcn}), right),
         contradicts + "abc of {file} contradicts its symmetry operators, which are those of P m c n"},
        {"Pnma with the operators of P m c n", file(Join({{hm("Pnma")}, pmcn}), right), "", "P M C N", {}, si,
         {"Spacegroup Pnma read as P m c n from the symmetry operators"}},
        {"Pnma beside 14 with the operators of P m c n",
         file(Join({{hm("Pnma"), "_space_group_IT_number 14"}, pmcn}), right), "", "P M C N", {}, si,
         {"The symbol Pnma of {file} is space group 62, its space-group number 14: the symbol taken, whose symmetry "
          "operators the file lists",
          "Spacegroup Pnma read as P m c n from the symmetry operators"}},
        {"P b a n with code 2 and the operators of P n c b:1", file(Join({{hm("P b a n"), code + "2"}, pncbOne}), right),
         contradicts + "2 of {file} contradicts its symmetry operators, which are those of origin choice 1 of P N C B"},
        {"P b a n with the operators of P n c b:1", file(Join({{hm("P b a n")}, pncbOne}), right), "", "P N C B", {},
         {{"Si1", {0.1f, 0.2f - 0.25f, 0.3f - 0.25f}}},
         {"Spacegroup P b a n read as P n c b from the symmetry operators",
          "Origin choice 1 moved to origin choice 2: coordinates shifted by  0.0000 -0.2500 -0.2500"}},
        // As many operators as a primitive cell of I 4/m has, but those of a setting: named as such.
        {"I 4/m with the operators of P m m m",
         file(Join({{hm("I 4/m")}, loop({"x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z", "-x,-y,-z", "x,y,-z", "x,-y,z",
                                         "-x,y,z"})}),
              right),
         "The symmetry operators of 'I 4/m' in the file fit no setting of I 4/M the program has, at any origin shift "
         "it tries (the twenty-fourths of the cell edges): they are those of P m m m"},
    };
}

// A bare symbol of a group with two origins: the site multiplicities the file
// states choose origin choice 1 only where they are those of origin choice 1
// and not of origin choice 2. Magnetite in origin choice 1 (Fe 8a 0,0,0, Fe
// 16d 5/8,5/8,5/8, O 32e x,x,x) reads, as origin choice 2, as 16c, 8b and
// 32e; moved by (-1/8, -1/8, -1/8) to origin choice 2 it is 8a, 16d and 32e.
std::vector<ImportCase> MultiplicityCases() {
    // Magnetite's cubic cell of 8.396, with an atom loop stating the multiplicity and Wyckoff
    // letter of each site, under the given symmetry item.
    auto magnetite = [](const std::vector<std::string>& rows,
                        const std::string& symmetry = "_symmetry_space_group_name_H-M 'F d -3 m'") {
        return Join({{symmetry, "_cell_length_a 8.396", "_cell_length_b 8.396",
                      "_cell_length_c 8.396", "loop_", "_atom_site_label", "_atom_site_type_symbol",
                      "_atom_site_symmetry_multiplicity", "_atom_site_Wyckoff_symbol", "_atom_site_fract_x",
                      "_atom_site_fract_y", "_atom_site_fract_z"},
                     rows});
    };
    // The shift from origin choice 1 to origin choice 2 on each axis.
    const float e = -0.125f;
    // Moved by -0.125, Fe2 at 0.625 becomes 0.5, and O1 at 0.3799 becomes 0.2549: the values the
    // origin-choice-2 file states, which is read unmoved. Given by number 227 alone, the file
    // still moves, with only the multiplicity line required. 32e alone, or a 4 and a "?", leave
    // origin choice 2 assumed, so O1 stays at 0.3799.
    return {
        {"magnetite in origin choice 1", magnetite({"Fe1 Fe 8 a 0 0 0", "Fe2 Fe 16 d 0.625 0.625 0.625",
                                                    "O1 O 32 e 0.3799 0.3799 0.3799"}),
         "", "F D 3 M", {},
         {{"Fe1", {e, e, e}}, {"Fe2", {0.625f + e, 0.625f + e, 0.625f + e}}, {"O1", {0.3799f + e, 0.3799f + e, 0.3799f + e}}},
         {"origin choice 1 taken from the site multiplicities",
          "Origin choice 1 moved to origin choice 2: coordinates shifted by -0.1250 -0.1250 -0.1250"}},
        {"magnetite in origin choice 1, its group given by its number alone",
         magnetite({"Fe1 Fe 8 a 0 0 0", "Fe2 Fe 16 d 0.625 0.625 0.625", "O1 O 32 e 0.3799 0.3799 0.3799"},
                   "_space_group_IT_number 227"),
         "", "F D 3 M", {},
         {{"Fe1", {e, e, e}}, {"Fe2", {0.625f + e, 0.625f + e, 0.625f + e}}, {"O1", {0.3799f + e, 0.3799f + e, 0.3799f + e}}},
         {"origin choice 1 taken from the site multiplicities"}},
        {"magnetite in origin choice 2", magnetite({"Fe1 Fe 8 a 0.125 0.125 0.125", "Fe2 Fe 16 d 0.5 0.5 0.5",
                                                    "O1 O 32 e 0.2549 0.2549 0.2549"}),
         "", "F D 3 M", {},
         {{"Fe1", {0.125f, 0.125f, 0.125f}}, {"Fe2", {0.5f, 0.5f, 0.5f}}, {"O1", {0.2549f, 0.2549f, 0.2549f}}},
         {"origin choice 2 assumed"}},
        // 32e fits both origins, 192i either; multiplicities of neither leave origin choice 2 too.
        {"multiplicities that fit both origins", magnetite({"O1 O 32 e 0.3799 0.3799 0.3799"}), "", "F D 3 M", {},
         {{"O1", {0.3799f, 0.3799f, 0.3799f}}}, {"origin choice 2 assumed"}},
        {"multiplicities that fit neither origin", magnetite({"Fe1 Fe 4 a 0 0 0", "O1 O ? e 0.3799 0.3799 0.3799"}), "",
         "F D 3 M", {}, {{"Fe1", {0, 0, 0}}, {"O1", {0.3799f, 0.3799f, 0.3799f}}}, {"origin choice 2 assumed"}},
    };
}

// Labels the records read back as written: a comma (where the record lookup
// ends a label) and a blank before a digit left out, distinct from the
// phase's other labels, both in the log; a blank before a letter kept. Each
// atom still takes the aniso row of its label as the file gives it.
std::vector<ImportCase> LabelCases() {
    // The expected labels keep at most four characters. Commas and a blank before a digit are
    // dropped: "Ta,Sn1" gives "TaSn", "'O 1'" gives "O1" and "' Ti,,1'" gives "Ti1". A blank
    // before a letter stays, so "Ta Sn2" gives "Ta S". A clash takes a digit in the last place, so
    // the second "TaSn" becomes "TaS1". A label that is all commas becomes "X", pushing the later
    // "X" to "X1". Each aniso row matches the atom by the file's label.
    return {
        {"labels with a comma, a blank and a blank before a digit",
         Join({P1_CELL5,
               {"loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
                "_atom_site_fract_z", "_atom_site_occupancy", "Ta,Sn1 Ta 0.1 0.1 0.1 0.6", "Ta,Sn2 Sn 0.2 0.2 0.2 0.4",
                "'Ta Sn2' Ta 0.3 0.3 0.3 1", "'O 1' O 0.4 0.4 0.4 1", "' Ti,,1' Ti 0.5 0.5 0.5 1"},
               ANISO, {"Ta,Sn2 0.02 0.02 0.02 0 0 0", "'O 1' 0.01 0.01 0.01 0 0 0"}}),
         "", "P 1", {},
         {{"TaSn", {0.1f, 0.1f, 0.1f}, 0.6f},
          {"TaS1", {0.2f, 0.2f, 0.2f}, 0.4f, 0, Beta({0.02f, 0.02f, 0.02f, 0, 0, 0})},
          {"Ta S", {0.3f, 0.3f, 0.3f}},
          {"O1", {0.4f, 0.4f, 0.4f}, 1, 0, Beta({0.01f, 0.01f, 0.01f, 0, 0, 0})},
          {"Ti1", {0.5f, 0.5f, 0.5f}}},
         {"Ta,Sn1 stored as TaSn", "Ta,Sn2 stored as TaS1", "O 1 stored as O1", " Ti,,1 stored as Ti1"}},
        {"a label that is all commas", Join({P1_CELL5, ATOMS, {"Si1 0.1 0.1 0.1", ",, 0.2 0.2 0.2", "X 0.3 0.3 0.3"}}),
         "", "P 1", {}, {{"Si1", {0.1f, 0.1f, 0.1f}}, {"X", {0.2f, 0.2f, 0.2f}}, {"X1", {0.3f, 0.3f, 0.3f}}},
         {",, stored as X", "X stored as X1"}},
    };
}

TEST(CifImport, FilesReadAsWrittenOrRefused) {
    // Rows of the inline cases. The short-row refusals count values as a whole-row check sees
    // them: Si1's four and Si2's three make 7 for 4 columns, and Si1 with five numbers make 6 for
    // 7 aniso columns. Impossible cells print the defaults 10 and 90 for items the file leaves
    // out, and 0 for an item without a value. In the label clashes, "O-H(2)" is cut to "O-H(" and
    // so takes "O-H1", unless a later atom holds "O-H1".
    std::vector<ImportCase> cases = {
        {"wrapped atom rows",
         Join({P1_CELL5,
               {"loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
                "_atom_site_fract_z", "_atom_site_occupancy", "_atom_site_B_iso_or_equiv", "Ti1 Ti 0.5 0.0",
                "0.3 1.0 0.5", "O1 O 0.1 0.2 0.3 0.75", "  0.6"}}),
         "", "P 1", {}, {{"Ti1", {0.5f, 0, 0.3f}, 1.0f, 0.5f}, {"O1", {0.1f, 0.2f, 0.3f}, 0.75f, 0.6f}}, {}},
        {"wrapped aniso row",
         Join({P1_CELL5, ATOMS, {"Ti1 0.5 0 0.3"}, ANISO, {"Ti1 0.01 0.02 0.03", "0.001 0.002 0.003"}}), "", "", {},
         {{"Ti1", {0.5f, 0, 0.3f}, 1, 0, Beta({0.01f, 0.02f, 0.03f, 0.001f, 0.002f, 0.003f})}}, {}},
        {"wrapped operator rows",
         Join({{"_symmetry_space_group_name_H-M 'P -1'", "loop_", "_symmetry_equiv_pos_site_id",
                "_symmetry_equiv_pos_as_xyz", "1", "x,y,z", "2", "'-x, -y, -z'"},
               ATOMS, {"Si1 0.1 0.2 0.3"}}),
         "", "P -1", {}, {{"Si1", {0.1f, 0.2f, 0.3f}}}, {}},
        // Saved by an editor that puts a byte-order mark before UTF-8 text:
        // the mark is no part of the first item.
        {"a byte-order mark before the symbol item",
         Join({{"\xEF\xBB\xBF_symmetry_space_group_name_H-M 'P -1'"}, ATOMS, {"Si1 0.1 0.2 0.3"}}), "", "P -1", {},
         {{"Si1", {0.1f, 0.2f, 0.3f}}}, {}},
        {"atom values short of a whole row", Join({P1_CELL5, ATOMS, {"Si1 0.1 0.2 0.3", "Si2 0.0 0.0"}}),
         "The atom loop of {file} has 4 columns and 7 values, not a whole number of rows"},
        {"aniso values short of a whole row",
         Join({P1_CELL5, ATOMS, {"Si1 0.1 0.2 0.3"}, ANISO, {"Si1 0.01 0.01 0.01 0 0"}}),
         "The aniso loop of {file} has 7 columns and 6 values, not a whole number of rows"},
        {"operator values short of a whole row",
         Join({{"_symmetry_space_group_name_H-M 'P -1'", "loop_", "_symmetry_equiv_pos_site_id",
                "_symmetry_equiv_pos_as_xyz", "1 x,y,z", "-x,-y,-z"},
               ATOMS, {"Si1 0.1 0.2 0.3"}}),
         "The operator loop of {file} has 2 columns and 3 values, not a whole number of rows"},
        {"another category's column inside the atom loop",
         Join({P1_CELL5,
               {"loop_", "_atom_site_label", "_sm_site_symmetry", "_atom_site_fract_x", "_atom_site_fract_y",
                "_atom_site_fract_z", "Fe1 2a 0.1 0.2 0.3", "O1 4e 0.25 0.5 0.75"}}),
         "", "", {}, {{"Fe1", {0.1f, 0.2f, 0.3f}}, {"O1", {0.25f, 0.5f, 0.75f}}}, {}},
        {"another category's column last in the atom loop, a quoted string and a text field",
         Join({P1_CELL5, ATOMS,
               {"_sm_note", "Fe1 0.1 0.2 0.3 'two words'", "O1 0.25 0.5 0.75", ";", "a note", "on two lines", ";"}}),
         "", "", {}, {{"Fe1", {0.1f, 0.2f, 0.3f}}, {"O1", {0.25f, 0.5f, 0.75f}}}, {}},
        {"another category's column in the aniso loop",
         Join({P1_CELL5, ATOMS, {"Ti1 0.5 0 0.3"},
               {"loop_", "_atom_site_aniso_label", "_sm_site_symmetry", "_atom_site_aniso_U_11",
                "_atom_site_aniso_U_22", "_atom_site_aniso_U_33", "Ti1 1a 0.01 0.02 0.03"}}),
         "", "", {}, {{"Ti1", {0.5f, 0, 0.3f}, 1, 0, Beta({0.01f, 0.02f, 0.03f, 0, 0, 0})}}, {}},
        {"atom coordinates outside a loop",
         Join({P1_CELL5, {"_atom_site_label Si1", "_atom_site_fract_x 0.1", "_atom_site_fract_y 0.2",
                          "_atom_site_fract_z 0.3"}}),
         "The atom coordinates of {file} are not in a loop"},
        {"two labels that share their first four characters",
         Join({P1_CELL5, ATOMS, {"O-H(1) 0.1 0.1 0.1", "O-H(2) 0.2 0.2 0.2"}, ANISO,
               {"O-H(2) 0.02 0.02 0.02 0 0 0", "O-H(1) 0.01 0.01 0.01 0 0 0"}}),
         "", "", {},
         {{"O-H(", {0.1f, 0.1f, 0.1f}, 1, 0, Beta({0.01f, 0.01f, 0.01f, 0, 0, 0})},
          {"O-H1", {0.2f, 0.2f, 0.2f}, 1, 0, Beta({0.02f, 0.02f, 0.02f, 0, 0, 0})}},
         {"O-H(2) stored as O-H1"}},
        // O-H1 is the label of a later atom: the second and third take the next numbers.
        {"three labels that share their first four characters",
         Join({P1_CELL5, ATOMS, {"O-H(1) 0.1 0.1 0.1", "O-H(2) 0.2 0.2 0.2", "O-H(3) 0.3 0.3 0.3", "O-H1 0.4 0.4 0.4"},
               ANISO, {"O-H1 0.04 0.04 0.04 0 0 0", "O-H(3) 0.03 0.03 0.03 0 0 0"}}),
         "", "", {},
         {{"O-H(", {0.1f, 0.1f, 0.1f}},
          {"O-H2", {0.2f, 0.2f, 0.2f}},
          {"O-H3", {0.3f, 0.3f, 0.3f}, 1, 0, Beta({0.03f, 0.03f, 0.03f, 0, 0, 0})},
          {"O-H1", {0.4f, 0.4f, 0.4f}, 1, 0, Beta({0.04f, 0.04f, 0.04f, 0, 0, 0})}},
         {"O-H(2) stored as O-H2", "O-H(3) stored as O-H3"}},
        // Each atom of a repeated label takes the first aniso row of that label.
        {"labels the file repeats",
         Join({P1_CELL5, ATOMS, {"Fe1 0.1 0.1 0.1", "Si10 0.2 0.2 0.2", "Fe1 0.3 0.3 0.3", "Si10 0.4 0.4 0.4"}, ANISO,
               {"Fe1 0.01 0.01 0.01 0 0 0", "Fe1 0.02 0.02 0.02 0 0 0"}}),
         "", "", {},
         {{"Fe1", {0.1f, 0.1f, 0.1f}, 1, 0, Beta({0.01f, 0.01f, 0.01f, 0, 0, 0})},
          {"Si10", {0.2f, 0.2f, 0.2f}},
          {"Fe11", {0.3f, 0.3f, 0.3f}, 1, 0, Beta({0.01f, 0.01f, 0.01f, 0, 0, 0})},
          {"Si11", {0.4f, 0.4f, 0.4f}}},
         {"Fe1 stored as Fe11", "Si10 stored as Si11"}},
        {"an atom loop without labels",
         Join({P1_CELL5, {"loop_", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "0.1 0.1 0.1",
                          "0.2 0.2 0.2"}}),
         "", "", {}, {{"X", {0.1f, 0.1f, 0.1f}}, {"X1", {0.2f, 0.2f, 0.2f}}}, {"X stored as X1"}},
        {"an unknown Hall symbol alone", Join({{"_space_group_name_Hall '-P 9'"}, ATOMS, {"Si1 0.1 0.2 0.3"}}),
         "Hall symbol -P 9 not known"},
        {"cell values on the line after their items",
         Join({{"_cell_length_a 5", "_cell_length_b", "6.0(1)", "_cell_length_c", "# c", "", "7.0",
                "_cell_angle_beta", ";", "100", ";"},
               ATOMS, {"Si1 0.1 0.2 0.3"}}),
         "", "", std::array<float, 6>{5, 6, 7, 90, 100, 90}, {{"Si1", {0.1f, 0.2f, 0.3f}}}, {}},
        {"a zero cell length", Join({{"_cell_length_a 0"}, ATOMS, {"Si1 0.1 0.2 0.3"}}),
         "Impossible cell in {file}: 0 10 10 90 90 90"},
        {"a cell length item without a value", Join({{"_cell_length_b", "_cell_length_c 7"}, ATOMS, {"Si1 0.1 0.2 0.3"}}),
         "Impossible cell in {file}: 10 0 7 90 90 90"},
        {"a cell angle of 180 degrees", Join({{"_cell_angle_beta 180"}, ATOMS, {"Si1 0.1 0.2 0.3"}}),
         "Impossible cell in {file}: 10 10 10 90 180 90"},
        // 1 - cos^2 100 - cos^2 100 - cos^2 170 + 2 cos 100 cos 100 cos 170 = -0.0895: no volume.
        {"cell angles without a volume",
         Join({{"_cell_angle_alpha 100", "_cell_angle_beta 100", "_cell_angle_gamma 170"}, ATOMS, {"Si1 0.1 0.2 0.3"}}),
         "Impossible cell in {file}: 10 10 10 100 100 170"},
        {"operators without the centring translations",
         Join({{"_symmetry_space_group_name_H-M 'C 1 2/m 1'", "_cell_angle_beta 100", "loop_",
                "_symmetry_equiv_pos_as_xyz", "x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"},
               ATOMS, {"Si1 0.1 0.2 0.3"}}),
         "", "C 1 2/M 1", {}, {{"Si1", {0.1f, 0.2f, 0.3f}}},
         {"The file's symmetry operators are incomplete (4 listed, 4 distinct, 8 in the group): the group of C 1 2/M 1 "
          "is used"}},
        {"an operator listed twice",
         Join({{"_symmetry_space_group_name_H-M 'P -1'", "loop_", "_symmetry_equiv_pos_as_xyz", "x,y,z", "-x,-y,-z",
                "x,y,z"},
               ATOMS, {"Si1 0.1 0.2 0.3"}}),
         "", "P -1", {}, {{"Si1", {0.1f, 0.2f, 0.3f}}},
         {"The file's symmetry operators are incomplete (3 listed, 2 distinct, 2 in the group): the group of P -1 is "
          "used"}},
        // The aniso loop also lists sites the atom loop lacks, in another order.
        {"an aniso loop with rows for sites the atom loop lacks",
         Join({P1_CELL5, ATOMS, {"Mn2 0.1 0.1 0.1", "Si1 0.2 0.2 0.2", "O1 0.3 0.3 0.3", "O2 0.4 0.4 0.4", "O3 0.5 0.5 0.5"},
               ANISO,
               {"Mn1 0.011 0.011 0.011 0 0 0", "Co1 0.012 0.012 0.012 0 0 0", "Mn2 0.013 0.014 0.015 0.001 0.002 0.003",
                "Co2 0.016 0.016 0.016 0 0 0", "Si1 0.005 0.006 0.007 0 0 0", "O1 0.021 0.022 0.023 0 0 0",
                "O2 0.024 0.025 0.026 0 0 0", "O3 0.027 0.028 0.029 0.004 0.005 0.006"}}),
         "", "P 1", {},
         {{"Mn2", {0.1f, 0.1f, 0.1f}, 1, 0, Beta({0.013f, 0.014f, 0.015f, 0.001f, 0.002f, 0.003f})},
          {"Si1", {0.2f, 0.2f, 0.2f}, 1, 0, Beta({0.005f, 0.006f, 0.007f, 0, 0, 0})},
          {"O1", {0.3f, 0.3f, 0.3f}, 1, 0, Beta({0.021f, 0.022f, 0.023f, 0, 0, 0})},
          {"O2", {0.4f, 0.4f, 0.4f}, 1, 0, Beta({0.024f, 0.025f, 0.026f, 0, 0, 0})},
          {"O3", {0.5f, 0.5f, 0.5f}, 1, 0, Beta({0.027f, 0.028f, 0.029f, 0.004f, 0.005f, 0.006f})}},
         {"Aniso rows without an atom of their label, not read: Mn1 Co1 Co2"}},
        // A save frame (CIF2) before the block's own items holds another cell,
        // symbol and atom loop.
        {"a save frame holding another cell and symbol",
         Join({{"data_block", "save_other", "_cell_length_a 99.0", "_symmetry_space_group_name_H-M 'P 1'"}, ATOMS,
               {"X9 0.9 0.9 0.9", "save_", "_symmetry_space_group_name_H-M 'P -1'", "_cell_length_a 5",
                "_cell_length_b 6", "_cell_length_c 7"},
               ATOMS, {"Si1 0.1 0.2 0.3"}}),
         "", "P -1", std::array<float, 6>{5, 6, 7, 90, 90, 90}, {{"Si1", {0.1f, 0.2f, 0.3f}}},
         {"Items of the save frame save_other not read"}},
        // A frame right after the atom loop ends its rows; its aniso loop is not the block's.
        {"a save frame after the atom loop",
         Join({P1_CELL5, ATOMS, {"Si1 0.1 0.2 0.3", "save_frame"}, ANISO, {"Si1 0.01 0.01 0.01 0 0 0", "save_"}, ANISO,
               {"Si1 0.02 0.02 0.02 0 0 0"}}),
         "", "P 1", {}, {{"Si1", {0.1f, 0.2f, 0.3f}, 1, 0, Beta({0.02f, 0.02f, 0.02f, 0, 0, 0})}},
         {"Items of the save frame save_frame not read"}},
    };
    // Inline cases run first, then each themed group in this order, all through the same checks
    // below.
    for (const ImportCase& row : SymbolCases()) cases.push_back(row);
    for (const ImportCase& row : BlockAndLineCases()) cases.push_back(row);
    for (const ImportCase& row : MagneticCases()) cases.push_back(row);
    for (const ImportCase& row : ColumnAndNumberCases()) cases.push_back(row);
    for (const ImportCase& row : SettingCases()) cases.push_back(row);
    for (const ImportCase& row : LabelCases()) cases.push_back(row);
    for (const ImportCase& row : DisplacementCases()) cases.push_back(row);
    for (const ImportCase& row : OperatorItemCases()) cases.push_back(row);
    for (const ImportCase& row : ContradictionCases()) cases.push_back(row);
    for (const ImportCase& row : MultiplicityCases()) cases.push_back(row);
    // Each case runs in a fresh workspace, so boxes and log start empty and no phase of an earlier
    // case is left over.
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.name);
        CifWorkspace ws;
        // Taken before the import, to show that a refusal leaves the phase count as it was.
        const int phases = jobControls().phaseCount;
        const int result = ws.Import(c.lines);
        const auto log = ws.NewLog();
        auto withPath = [&](std::string text) {
            // Only the first "{file}", six characters, is replaced; no expected text here holds
            // more than one.
            if (const size_t at = text.find("{file}"); at != std::string::npos) text.replace(at, 6, ws.cif.string());
            return text;
        };
        // A refused case must give the refusal code, exactly this box and no new phase, and
        // nothing else about it is checked.
        if (!c.refusal.empty()) {
            EXPECT_EQ(result, CIF_IMPORT_REFUSED);
            EXPECT_EQ(ws.Boxes(), std::vector<std::string>{"Problem: " + withPath(c.refusal)});
            EXPECT_EQ(jobControls().phaseCount, phases);
            continue;
        }
        // An accepted import may raise no box at all. If it was refused anyway, the rest is
        // skipped, since the phase would hold nothing to compare.
        EXPECT_EQ(ws.Boxes(), std::vector<std::string>{});
        if (result != CIF_IMPORT_OK) {
            ADD_FAILURE() << "refused";
            continue;
        }
        // Every case imports into slot 1, so its phase is the first.
        const ModelPhase& phase = projectModel().phases[0];
        if (!c.spaceGroup.empty()) {
            EXPECT_EQ(phase.spaceGroup, c.spaceGroup);
        }
        if (c.cell) {
            EXPECT_EQ(phase.cell, *c.cell);
        }
        // A wrong count stops this case before atoms[i] is read for atoms that were never stored.
        if (!c.atoms.empty() && phase.phaseAtomCount != int(c.atoms.size())) {
            ADD_FAILURE() << phase.phaseAtomCount << " atoms";
            continue;
        }
        for (size_t i = 0; i < c.atoms.size(); ++i) {
            const ExpectedAtom& e = c.atoms[i];
            const ModelAtom& atom = projectModel().atoms[i];
            SCOPED_TRACE(e.label);
            EXPECT_EQ(atom.atomLabel, e.label);
            // EXPECT_FLOAT_EQ allows a few units in the last place, enough for values parsed from
            // text. The betas use an absolute 1e-7, since they are products of factors each
            // rounded to float.
            for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(atom.atomValues[k], e.xyz[k]);
            EXPECT_FLOAT_EQ(atom.atomValues[3], e.occupancy);
            EXPECT_FLOAT_EQ(atom.atomValues[4], e.b);
            for (int k = 0; k < 6; ++k) EXPECT_NEAR(atom.atomValues[ATOM_ANISO_FIRST + k], e.beta[k], 1e-7);
        }
        // Each required line is looked up after putting the file's path in it, anywhere in this
        // import's log.
        for (const std::string& line : c.log)
            EXPECT_NE(std::find(log.begin(), log.end(), withPath(line)), log.end()) << withPath(line);
    }
}

// A coordinate-system code beside a bare symbol of a group with two origins
// or two kinds of axes, a number or reference symbol alone, with and without
// a code, a short monoclinic symbol with an oblique cell or the operators of
// another axis, a symbol beside the number of another group with operators:
// each import holds the unit cell that gemmi reads from the same structure in
// a file that names the setting with its mark instead ("P 42/n c m:1", "P b n
// m", "P 1 1 21/a"); operators at an origin the program does not build (the
// AMCSD quartz file's) hold gemmi's unit cell by those operators, moved as
// the log says (tests/reference/setting_code_reference.txt).
TEST(CifImport, StatedSettingsHoldTheUnitCellGemmiReads) {
    // One reference structure: the file the import reads and the unit cell gemmi built for the
    // same setting.
    struct Case {
        std::string name;
        std::vector<std::string> lines;   // the import's file
        std::array<double, 6> cell{};
        std::vector<Site> sites;          // gemmi's unit cell
    };
    std::vector<Case> cases;
    // The reference file lies beside the test data folder. If it is missing, no case is read, and
    // the count check below fails.
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/../reference/setting_code_reference.txt");
    std::vector<std::string> atoms;
    // Each line starts with a key. CASE opens a case, ITEM and CELL add file lines, ATOM rows are
    // held until END, SITE adds one of gemmi's sites, and END closes the file with the atom loop.
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string key;
        s >> key;
        // Whatever follows the key and one separator; a line holding only its key gives an empty
        // rest.
        const std::string rest = line.size() > key.size() ? line.substr(key.size() + 1) : "";
        if (key == "CASE") {
            // The atom rows of the previous case are dropped, so each case's END writes only its
            // own.
            cases.push_back({rest, {}, {}, {}});
            atoms.clear();
        }
        if (key == "ITEM") cases.back().lines.push_back(rest);
        // The six numbers are stored for the metric and also written as the six cell items. The
        // import then reads the same cell the comparison uses, printed with the stream's default
        // six significant digits.
        if (key == "CELL") {
            static const char* CELL_TAGS[] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                                              "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
            for (int k = 0; k < 6; ++k) {
                s >> cases.back().cell[k];
                std::ostringstream value;
                value << CELL_TAGS[k] << " " << cases.back().cell[k];
                cases.back().lines.push_back(value.str());
            }
        }
        if (key == "ATOM") atoms.push_back(rest);
        // Element symbol and three fractional coordinates of one site of gemmi's unit cell.
        if (key == "SITE") {
            Site site;
            s >> site.element >> site.p[0] >> site.p[1] >> site.p[2];
            cases.back().sites.push_back(site);
        }
        // The atom loop goes after all ITEM and CELL lines, so ATOM rows must give label, type
        // symbol and the three coordinates in that order.
        if (key == "END") {
            Case& c = cases.back();
            c.lines.insert(c.lines.end(), {"loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                                           "_atom_site_fract_y", "_atom_site_fract_z"});
            c.lines.insert(c.lines.end(), atoms.begin(), atoms.end());
        }
    }
    // The full count is asserted, so a shortened or truncated reference file cannot pass with
    // fewer cases.
    ASSERT_EQ(cases.size(), 419u);
    CifWorkspace ws;   // one program for every import: each fills phase 1 anew
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Model and phase count are reset before each import, so every case fills phase 1 of an
        // empty project, although the workspace is shared.
        projectModel() = ProjectModel{};
        jobControls().phaseCount = 0;
        // The workspace is shared, so boxes are counted rather than expected empty.
        const size_t boxes = ws.kit->boxes.size();
        ASSERT_EQ(ws.Import(c.lines), CIF_IMPORT_OK);
        // gtest streams the message only when the check fails, so back() is reached only after a
        // box has been added.
        EXPECT_EQ(ws.kit->boxes.size(), boxes) << ws.kit->boxes.back().text;
        const Metric metric(c.cell);
        // gemmi's sites, moved by any origin shift this import logged, must match the unit cell
        // the import built under the case's metric; an empty string is the only passing result.
        EXPECT_EQ(CompareContents(ShiftedAsLogged(c.sites, ws.NewLog()), ImportedUnitCell(metric), metric), "");
    }
}

// The records written for an imported phase, read back as the project
// reader reads them: a label that the record lookup ends early (at a comma
// or a control character) and values it reads as other fields than those
// written are named; the others read back.
TEST(CifImport, RecordsReadBackAsWritten) {
    // Five values, each in a nine-character field, as the XYZ records below write them after the
    // label and type.
    const std::string values = "  0.10000  0.20000  0.30000  0.60000  3.00000";
    // Opening of the refusals for the XYZ records written for x.cif.
    const std::string what = "The XYZ record written for x.cif ";
    struct Case {
        std::string line, refusal;
    } cases[] = {
        {"XYZ       TaSn    73" + values, ""},
        {"XYZ       Ta S    73" + values, ""},
        {"BETA      O1          0.00100  0.00200  0.00300  0.00000  0.00000  0.00000", ""},
        {"SPGR      P 21/C", ""},
        {"PHTI      Phase no. 1", ""},
        {"XYZ       Ta,S    73" + values, what + "reads back with the label 'Ta', not 'Ta,S'"},
        {"XYZ       O\x01      8" + values, what + "reads back with the label 'O', not 'O\x01'"},
        {"CELL        5.00000\t6.00000", "The CELL record written for x.cif does not read back as written: 5.00000,6.00000"},
        {"BETA      O1  9       0.00100", "The BETA record written for x.cif of O1 does not read back as written: 0.00100"},
    };
    // Each line alone must give its own refusal, empty for the first five.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(RecordsReadBackRefusal("x.cif", std::vector<std::string>{c.line}), c.refusal);
    }
    std::vector<std::string> lines;
    for (const Case& c : cases) lines.push_back(c.line);
    // Cases 0 to 4 read back, so the list as a whole must give the refusal of case 5, the "Ta,S"
    // label.
    EXPECT_EQ(RecordsReadBackRefusal("x.cif", lines), cases[5].refusal);   // the first that does not read back
}

// The symbol from either H-M item, quoted, bare or on the next line; from the
// operators or the Hall symbol when the file names none. Each import stores a
// symbol whose operators are the file's, and the atom fills the cell.
TEST(CifImport, SymbolSources) {
    // A quoted operator with blanks stands among bare ones, so both forms must read in one loop.
    const std::vector<std::string> operators = {"loop_", "_symmetry_equiv_pos_as_xyz", "x,y,z",
                                                "'-x, y+1/2, -z+1/2'", "-x,-y,-z", "x,-y+1/2,z+1/2"};
    // Monoclinic cell with beta 100, and one atom whose x must stay 0.1, so no case moves the
    // origin.
    const std::vector<std::string> rest = {"_cell_length_a 5.0", "_cell_length_b 6.0", "_cell_length_c 7.0",
                                           "_cell_angle_beta 100", "loop_", "_atom_site_label",
                                           "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                                           "Si1 0.1 0.2 0.3"};
    // The symbol lines, whether the operator loop follows, the symbol to be stored and a line the
    // log must hold (empty: none checked).
    struct Case {
        std::vector<std::string> symbol;
        bool withOperators;
        std::string stored, log;
    } cases[] = {
        {{"_space_group_name_H-M_alt 'P 1 21/c 1'"}, true, "P 1 21/C 1", ""},
        {{"_symmetry_space_group_name_H-M P21/c"}, true, "P 21/C", ""},
        {{"_symmetry_space_group_name_H-M \"P 21/c\""}, true, "P 21/C", ""},
        {{"_symmetry_space_group_name_H-M", "# the symbol", "  'P 21/c'"}, true, "P 21/C", ""},
        {{"_symmetry_space_group_name_H-M", ";", "P 21/c", ";"}, true, "P 21/C", ""},
        {{"_SYMMETRY_SPACE_GROUP_NAME_H-M 'P 1 21/n 1'", "_space_group_name_H-M_alt 'P 1 21/c 1'"}, false, "P 1 21/N 1",
         "Spacegroup P 1 21/n 1 of _symmetry_space_group_name_H-M taken, not P 1 21/c 1 of _space_group_name_H-M_alt"},
        {{}, true, "P 1 21/C 1", "Spacegroup P 1 21/c 1 taken from the symmetry operators"},
        {{"_symmetry_space_group_name_H-M ?"}, true, "P 1 21/C 1", "Error in spacegroup symbol"},
        {{"_space_group_name_Hall '-P 2ybc'"}, false, "P 1 21/C 1", "Spacegroup P 1 21/c 1 taken from the Hall symbol -P 2ybc"},
    };
    // Cases cover both H-M items, bare, double-quoted, on the next line after a comment, and in a
    // text field. A "?" logs an error and falls back to the operators. Of two items, the first is
    // taken and the choice logged, and a Hall symbol alone gives P 1 21/c 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored + " " + (c.symbol.empty() ? "" : c.symbol[0]));
        CifWorkspace ws;
        std::vector<std::string> lines = c.symbol;
        if (c.withOperators) lines.insert(lines.end(), operators.begin(), operators.end());
        lines.insert(lines.end(), rest.begin(), rest.end());
        ASSERT_EQ(ws.Import(lines), CIF_IMPORT_OK);
        EXPECT_TRUE(ws.kit->boxes.empty());
        const ModelPhase& p = projectModel().phases[0];
        EXPECT_EQ(p.spaceGroup, c.stored);
        EXPECT_EQ(p.cell, (std::array<float, 6>{5, 6, 7, 90, 100, 90}));
        const auto log = ws.NewLog();
        if (!c.log.empty()) {
            EXPECT_NE(std::find(log.begin(), log.end(), c.log), log.end());
        }
        if (c.withOperators) {
            std::vector<crystal::Operator> file;
            // From index 2, past "loop_" and the item name, to the four operator rows.
            for (size_t i = 2; i < operators.size(); ++i) {
                crystal::Operator op{};
                std::string text = operators[i];
                // The quotes of the second operator are removed before it is parsed; its blanks
                // are left to the parser.
                std::erase(text, '\'');
                ASSERT_TRUE(crystal::ParseOperatorText(text, op));
                file.push_back(op);
            }
            // The file's operators must agree with the stored symbol's in every case that gives
            // them, whichever source the symbol came from.
            EXPECT_EQ(CompareFileOperators(file, p.spaceGroup).agreement, OperatorAgreement::Same);
        }
        // All spellings here name one group, whose operator list has four members.
        EXPECT_EQ(ProgramOperators(p.spaceGroup).size(), 4u);
        EXPECT_FLOAT_EQ(projectModel().atoms[0].atomValues[0], 0.1f);
    }
}

TEST(CifImport, SymbolItemWithoutValue) {
    CifWorkspace ws;
    // A symbol item followed directly by another item has no value: the import logs an error,
    // stores P 1 and still reads the cell.
    ASSERT_EQ(ws.Import({"_symmetry_space_group_name_H-M", "_cell_length_a 4.0"}), 0);
    EXPECT_EQ(projectModel().phases[0].spaceGroup, "P 1");
    EXPECT_EQ(ws.NewLog().at(0), "Error in spacegroup symbol");
    EXPECT_FLOAT_EQ(projectModel().phases[0].cell[0], 4.0f);
    // Same workspace: NewLog now starts after the first import's lines, so its first line is this
    // file's own.
    ASSERT_EQ(ws.Import({"_cell_length_a 5.43"}), 0);
    EXPECT_EQ(ws.NewLog().at(0), "Spacegroup symbol not found");
}

TEST(CifImport, RhombohedralAxesAndMissingFileAreRefused) {
    CifWorkspace ws;
    jobControls().phaseCount = 1;
    // The file gives no cell items, only R -3 m and a label-only atom loop, and is imported into
    // slot 2 with one phase already counted.
    EXPECT_EQ(ws.Import({"_symmetry_space_group_name_H-M 'R -3 m'", "loop_", "_atom_site_label", "C1"}, 2),
              CIF_IMPORT_RHOMBOHEDRAL);
    ASSERT_FALSE(ws.kit->boxes.empty());
    EXPECT_EQ(ws.kit->boxes.back().title, "Problem");
    EXPECT_EQ(ws.kit->boxes.back().text, "Please use rhomohedral in hexagonal setting");
    // The log line carries the file's path and ": " before the box's text.
    EXPECT_EQ(ws.Log().back(), ws.cif.string() + ": Please use rhomohedral in hexagonal setting");
    // The symbol stays stored in slot 2 although the phase count does not grow.
    EXPECT_EQ(projectModel().phases[1].spaceGroup, "R -3 M");
    EXPECT_EQ(jobControls().phaseCount, 1);

    // A file that cannot be opened: another result, the log line and no box.
    const size_t boxes = ws.kit->boxes.size();
    int slot = 1;
    EXPECT_EQ(ImportCIF(slot, (ws.data / "none.cif").string()), CIF_IMPORT_NOT_OPENED);
    // The two codes differ, so a caller can tell a file that could not be opened from one that was
    // refused.
    EXPECT_NE(CIF_IMPORT_NOT_OPENED, CIF_IMPORT_REFUSED);
    EXPECT_EQ(ws.Log().back(), " Error opening CIF");
    EXPECT_EQ(ws.kit->boxes.size(), boxes);
}

TEST(CifImport, AtomAndAnisoLoops) {
    CifWorkspace ws;
    // Phase 1 holds two atoms: the CIF phase 2 starts at the third slot.
    jobControls().phaseCount = 1;
    // Phase 1 holds two atoms, so the import's five atoms fill slots 2 to 6 and the project totals
    // 7.
    projectModel().phases[0].phaseAtomCount = 2;
    const std::vector<std::string> cif = {
        "_symmetry_space_group_name_H-M 'P m m m'",
        "_cell_length_a 5.0", "_cell_length_b 4.0", "_cell_length_c 8.0",
        "loop_",
        "_atom_site_label",
        "_atom_site_type_symbol",
        "_atom_site_fract_x",
        "_atom_site_fract_y",
        "_atom_site_fract_z",
        "_atom_site_U_iso_or_equiv",
        "Fe1 Fe3+ 0.1234(5) 0.5 0.25 0.0127(3)",
        "O1_11 O2- 0.1 0.2 0.3 0.02",
        "O1_12 FE 0.1 0.2 0.3 0.02",
        "Si1a Si 0.0 0.0 0.0 0.01",
        "Si1b\tSi 0.5 0.5 0.5 0.01",
        "",
        "loop_",
        "_atom_site_aniso_label",
        "_atom_site_aniso_U_11",
        "_atom_site_aniso_U_22",
        "_atom_site_aniso_U_33",
        "O1_12 0.02 0 0",
        "O1_11 0.01 0.02(1) 0.04",
        "Fe1 0 0 0",
        "Si1a 0.01 0 0",
    };
    // Slot 2 with phaseCount 1: the phase count must become 2.
    ASSERT_EQ(ws.Import(cif, 2), 0);
    const ProjectModel& m = projectModel();
    EXPECT_EQ(m.phases[1].phaseAtomCount, 5);
    EXPECT_EQ(m.totalAtomCount, 7);
    EXPECT_EQ(jobControls().phaseCount, 2);
    // Fe1 is the first atom of the new phase; its type symbol "Fe3+" names iron, 26.
    const ModelAtom& fe = m.atoms[2];
    EXPECT_EQ(fe.atomLabel, "Fe1");
    EXPECT_EQ(fe.atomType, 26);
    EXPECT_FLOAT_EQ(fe.atomValues[0], 0.1234f);
    // "0.1234(5)": the e.s.d. applies to the last decimal, giving 0.0005.
    EXPECT_NEAR(fe.atomEsds[0], 0.0005f, 1e-9);
    EXPECT_FLOAT_EQ(fe.atomValues[3], 1.0f);
    EXPECT_NEAR(fe.atomValues[4], 1.00275f, 1e-5);   // 8 pi^2 x 0.0127
    // The U e.s.d. 0.0003 is scaled like U: 8 pi^2 x 0.0003 = 0.02369.
    EXPECT_NEAR(fe.atomEsds[4], 0.02369f, 1e-5);
    // beta = 2 pi^2 a*_i a*_j U; O1_11 and O1_12 each take their own aniso row.
    const ModelAtom& o1 = m.atoms[3];
    // The cell is 5, 4 and 8 with right angles, so a*^2 = 0.04, b*^2 = 0.0625 and c*^2 = 0.015625;
    // O1_11 takes its own row 0.01, 0.02(1) and 0.04.
    EXPECT_NEAR(o1.atomValues[5], 19.739178f * 0.04f * 0.01f, 1e-7);
    EXPECT_NEAR(o1.atomValues[6], 19.739178f * 0.0625f * 0.02f, 1e-7);
    // The e.s.d. of U22 0.02(1), 0.01, is scaled by the same factor as its value.
    EXPECT_NEAR(o1.atomEsds[6], 19.739178f * 0.0625f * 0.01f, 1e-7);
    EXPECT_NEAR(o1.atomValues[7], 19.739178f * 0.015625f * 0.04f, 1e-7);
    // O1_12 takes the row of its own label, U11 0.02, although that row comes first in the aniso
    // loop.
    EXPECT_NEAR(m.atoms[4].atomValues[5], 19.739178f * 0.04f * 0.02f, 1e-7);
    for (int i : {3, 4}) EXPECT_EQ(m.atoms[i].atomValues[4], 0.0f);   // anisotropic: B 0
    EXPECT_EQ(m.atoms[3].atomType, 8);
    EXPECT_EQ(m.atoms[4].atomType, 26);   // "FE" is iron, read without regard to case
    // Fe1's aniso row is all zeros: it keeps its B.
    EXPECT_GT(fe.atomValues[4], 1.0f);
    // Si1a, four characters, is stored as written.
    EXPECT_EQ(m.atoms[5].atomLabel, "Si1a");
    // A tab separates two fields like a blank.
    EXPECT_EQ(m.atoms[6].atomLabel, "Si1b");
    EXPECT_EQ(m.atoms[6].atomType, 14);
    EXPECT_FLOAT_EQ(m.atoms[6].atomValues[2], 0.5f);
    // Si1b has no aniso row, so its U_iso 0.01 gives B 0.7895671.
    EXPECT_NEAR(m.atoms[6].atomValues[4], 0.7895671f, 1e-6);
    // The aniso header's column numbers and the last row, echoed.
    const auto log = ws.NewLog();
    // Column positions of the aniso loop's items: the label is 1, U11 to U33 are 2 to 4, and the
    // absent off-diagonal terms are 0.
    EXPECT_NE(std::find(log.begin(), log.end(), "    1    2    3    4    0    0    0"), log.end());
    // The last aniso row, Si1a, is echoed with its beta11 0.01 x 19.739178 x 0.04 = 0.0078957,
    // printed as 0.00790.
    EXPECT_EQ(log.back(), "Si1a   0.00790   0.00000   0.00000   0.00000   0.00000   0.00000");
}

TEST(CifImport, AnisoLoopBeforeTheAtomLoop) {
    CifWorkspace ws;
    // The aniso loop precedes the atom loop and lists C2 first. The cell gives only a = 4, so a*^2
    // = 1/16, and C1's beta11 = 19.739178 / 16 x 0.01 = 0.012337; C2's, with 0.02, is twice that.
    ASSERT_EQ(ws.Import({"_cell_length_a 4.0", "loop_", "_atom_site_aniso_label", "_atom_site_aniso_U_11",
                         "C2 0.02", "C1 0.01", "", "loop_", "_atom_site_label", "_atom_site_type_symbol",
                         "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "C1 C 0.1 0 0",
                         "C2 C 0.2 0 0"}),
              0);
    const ProjectModel& m = projectModel();
    ASSERT_EQ(m.phases[0].phaseAtomCount, 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.atoms[i].atomLabel, "C" + std::to_string(i + 1));
        EXPECT_EQ(m.atoms[i].atomType, 6);
        EXPECT_FLOAT_EQ(m.atoms[i].atomValues[0], 0.1f * float(i + 1));
        EXPECT_NEAR(m.atoms[i].atomValues[5], 19.739178f / 16 * 0.01f * float(i + 1), 1e-7);
        EXPECT_EQ(m.atoms[i].atomValues[4], 0.0f);
    }
}

TEST(CifImport, BColumnWinsOverU) {
    CifWorkspace ws;
    // U 0.05 would give B 8 pi^2 x 0.05 = 3.948, but the B column's 2.5(1) is taken, with its
    // e.s.d. 0.1.
    ASSERT_EQ(ws.Import({"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                         "_atom_site_U_iso_or_equiv", "_atom_site_B_iso_or_equiv", "_atom_site_occupancy",
                         "C1 0.1 0 0 0.05 2.5(1) 0.5"}),
              0);
    const ModelAtom& c1 = projectModel().atoms[0];
    EXPECT_FLOAT_EQ(c1.atomValues[4], 2.5f);
    EXPECT_NEAR(c1.atomEsds[4], 0.1f, 1e-7);
    // The occupancy column after both displacement columns is still read in its place.
    EXPECT_FLOAT_EQ(c1.atomValues[3], 0.5f);
}

// Without a type-symbol column the element comes from the label, as gemmi reads it.
TEST(CifImport, ElementsFromLabels) {
    struct Case {
        const char* label;
        int z;
    } cases[] = {
        {"Si1", 14}, {"CA1", 20}, {"Cl2", 17}, {"O2a", 8}, {"S1", 16},  {"c1", 6},  {"Cu_2", 29}, {"D1", 100},
        {"Wat1", 0}, {"Ow1", 0},  {"Hw", 0},   {"1A", 0},  {"", 0},
    };
    // ElementOfLabel alone: 0 means no element found in the label.
    for (const Case& c : cases) EXPECT_EQ(ElementOfLabel(c.label), c.z) << c.label;

    CifWorkspace ws;
    // The same rule during an import without a type-symbol column: Wat1 names no element and gets
    // scattering set 1.
    ASSERT_EQ(ws.Import({"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                         "Fe1 0.1 0 0", "Wat1 0.2 0 0", "O2a 0.3 0 0"}),
              0);
    const ProjectModel& m = projectModel();
    EXPECT_EQ(m.atoms[0].atomType, 26);
    EXPECT_EQ(m.atoms[1].atomType, 1);
    EXPECT_EQ(m.atoms[2].atomType, 8);
    const auto log = ws.NewLog();
    // One line for the whole import, not one per atom.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Elements taken from the atom labels"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "No element in the atom label Wat1: scattering set 1 taken"), 1);
}

// Blank lines and comments are white space inside loops: the rows after them
// are read, a "#END" after the last row adds no atom, and the operator loop
// is still checked. An atom loop without rows is refused.
TEST(CifImport, BlankLinesAndCommentsInLoops) {
    // Blank lines, comment lines and comments after values fall inside both loops. O1's z is on
    // the line after a comment, and "#END" follows the last row.
    const std::vector<std::string> lines = {
        "data_test", "_symmetry_space_group_name_H-M 'P 21/c'", "_cell_length_a 5.0",
        "loop_", "_symmetry_equiv_pos_as_xyz", "", "x,y,z", "# the screw axis", "-x,y+1/2,-z+1/2",
        "-x,-y,-z   # the centre", "", "x,-y+1/2,z+1/2", "",
        "loop_", "_atom_site_label", "# coordinates follow", "_atom_site_type_symbol", "_atom_site_fract_x",
        "_atom_site_fract_y", "_atom_site_fract_z", "", "Si1 Si 0.1 0 0", "  ", "# a comment between rows",
        "O1 O 0.2 0 # and after a value", "0", "", "#END"};
    CifWorkspace ws;
    ASSERT_EQ(ws.Import(lines), CIF_IMPORT_OK);
    EXPECT_EQ(projectModel().phases[0].phaseAtomCount, 2);
    EXPECT_EQ(projectModel().atoms[1].atomLabel, "O1");
    EXPECT_EQ(projectModel().atoms[1].atomType, 8);
    EXPECT_FLOAT_EQ(projectModel().atoms[1].atomValues[0], 0.2f);

    // The operator loop after a blank line is read: a wrong operator is refused.
    std::vector<std::string> wrong = lines;
    // Index 11 is the fourth operator, which comes after a blank line. Replacing it, and having
    // the import refuse, shows the row after the blank was read.
    wrong[11] = "x,y,z+1/2";
    EXPECT_EQ(ws.Import(wrong), CIF_IMPORT_REFUSED);
    EXPECT_EQ(ws.kit->boxes.back().text, "The symmetry operators of 'P 21/c' in the file fit no setting of P 21/C "
                                         "the program has, at any origin shift it tries (the twenty-fourths of the "
                                         "cell edges)");

    // Rows end at an item name and at a new data block.
    const std::vector<std::string> xyz = {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                                          "_atom_site_fract_z"};
    // The C2 row after _cell_length_a is not read, since the item ends the rows.
    ASSERT_EQ(ws.Import(Join({xyz, {"C1 0.1 0 0", "_cell_length_a 4", "C2 0.2 0 0"}})), CIF_IMPORT_OK);
    EXPECT_EQ(projectModel().phases[0].phaseAtomCount, 1);
    // "DATA_next" in capitals still starts a block, and the rows end there.
    ASSERT_EQ(ws.Import(Join({xyz, {"C1 0.1 0 0", "DATA_next", "C2 0.2 0 0"}})), CIF_IMPORT_OK);
    EXPECT_EQ(projectModel().phases[0].phaseAtomCount, 1);

    jobControls().phaseCount = 1;
    const size_t boxes = ws.kit->boxes.size();
    // An atom loop whose only lines are a blank and "#END" has no rows and is refused; the import
    // went to slot 2, so phaseCount stays 1.
    EXPECT_EQ(ws.Import(Join({xyz, {"", "#END"}}), 2), CIF_IMPORT_REFUSED);
    ASSERT_EQ(ws.kit->boxes.size(), boxes + 1);
    EXPECT_EQ(ws.kit->boxes.back().title, "Problem");
    EXPECT_EQ(ws.kit->boxes.back().text, "The atom loop of " + ws.cif.string() + " has no rows");
    EXPECT_EQ(jobControls().phaseCount, 1);
}

// Type symbols in any case name their element ("IN" is indium), with one log
// line for the import; a type that names no element gives set 1 and a line.
TEST(CifImport, TypeSymbolsWithoutRegardToCase) {
    CifWorkspace ws;
    // IN, o2-, OW, Fe3+ and Xx cover an upper-case symbol, a lower-case symbol with a charge, an
    // entry beyond the plain elements, a charged symbol and a symbol that names nothing.
    ASSERT_EQ(ws.Import({"loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                         "_atom_site_fract_y", "_atom_site_fract_z", "In1 IN 0.1 0 0", "O1 o2- 0.2 0 0",
                         "Ow1 OW 0.3 0 0", "Fe1 Fe3+ 0.4 0 0", "X1 Xx 0.5 0 0"}),
              CIF_IMPORT_OK);
    const ProjectModel& m = projectModel();
    EXPECT_EQ(m.atoms[0].atomType, 49);
    EXPECT_EQ(m.atoms[1].atomType, 8);
    // OW resolves to a table entry whose symbol begins "Ow", not to oxygen.
    EXPECT_EQ(crystal::GetElementSymbol(m.atoms[2].atomType).substr(0, 2), "Ow");
    EXPECT_EQ(m.atoms[3].atomType, 26);
    EXPECT_EQ(m.atoms[4].atomType, 1);
    const auto log = ws.NewLog();
    // Exactly one line begins with this phrase, and that line reads "IN taken as In".
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.rfind("Type symbols read without regard to case", 0) == 0; }),
              1);
    EXPECT_NE(std::find(log.begin(), log.end(), "Type symbols read without regard to case: IN taken as In"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "No element in the type symbol Xx: scattering set 1 taken"), log.end());
}

// "?" and "." stand for unknown values: defaults for occupancy and B, a refusal for a position or cell.
TEST(CifImport, UnknownValues) {
    const std::vector<std::string> header = {"loop_", "_atom_site_label", "_atom_site_type_symbol",
                                             "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                                             "_atom_site_occupancy", "_atom_site_U_iso_or_equiv"};
    CifWorkspace ws;
    std::vector<std::string> lines = header;
    // Si1: "?" occupancy gives 1, and U 0.01 gives B 0.7895671. O1: "?" U gives B 3.0. O2: "." for
    // both gives 1 and 3.0.
    lines.insert(lines.end(), {"Si1 Si 0.1 0.2 0.3 ? 0.01", "O1 O 0.4 0.5 0.6 0.5 ?", "O2 O 0.7 0.8 0.9 . ."});
    ASSERT_EQ(ws.Import(lines), 0);
    const ProjectModel& m = projectModel();
    EXPECT_EQ(m.atoms[0].atomValues[3], 1.0f);
    EXPECT_NEAR(m.atoms[0].atomValues[4], 0.7895671f, 1e-6);
    EXPECT_EQ(m.atoms[1].atomValues[3], 0.5f);
    EXPECT_EQ(m.atoms[1].atomValues[4], 3.0f);
    EXPECT_EQ(m.atoms[2].atomValues[3], 1.0f);
    EXPECT_EQ(m.atoms[2].atomValues[4], 3.0f);

    struct Refusal {
        std::vector<std::string> lines;
        std::string box;
    } refusals[] = {
        {{"_cell_length_a 5.0", "_cell_angle_beta ?"}, "Unknown value of _cell_angle_beta"},
        {{"_cell_length_a   .  "}, "Unknown value of _cell_length_a"},
        {{"O1 O 0.4 ? 0.6 1 0.01"}, "Unknown value of _atom_site_fract_y of atom O1"},
    };
    // Each refusal runs in its own workspace, importing into slot 2 with one phase counted, so an
    // unchanged count shows no phase was added.
    for (Refusal& r : refusals) {
        SCOPED_TRACE(r.box);
        CifWorkspace refused;
        jobControls().phaseCount = 1;
        // Refusals whose first line is an atom row need the loop header before it.
        if (r.lines[0][0] != '_') r.lines.insert(r.lines.begin(), header.begin(), header.end());
        EXPECT_EQ(refused.Import(r.lines, 2), CIF_IMPORT_REFUSED);
        ASSERT_FALSE(refused.kit->boxes.empty());
        EXPECT_EQ(refused.kit->boxes.back().title, "Problem");
        EXPECT_EQ(refused.kit->boxes.back().text, r.box);
        EXPECT_EQ(jobControls().phaseCount, 1);
    }
}

// The file's symbol with its setting suffix or as a full symbol, and its
// operators: the same group, origin choice 1 of a two-origin group (moved to
// the program's origin), or another group (refused).
TEST(CifImport, SymbolSettingAndOrigin) {
    // P 4/n operators in origin choice 1. Beside "P 4/n :1" or the bare "P 4/n" they move the atom
    // by (0.25, -0.25, 0), so x 0.1 becomes 0.35.
    const std::vector<std::string> p4n1 = {"x,y,z", "-y+1/2,x+1/2,z", "-x,-y,z", "y+1/2,-x+1/2,z",
                                           "-x+1/2,-y+1/2,-z", "y,-x,-z", "x+1/2,y+1/2,-z", "-y,x,-z"};
    // Ibam operators without the body-centring translations; beside the full symbol they are
    // accepted with no origin line.
    const std::vector<std::string> ibamWithoutCentring = {"x,y,z",  "-x,-y,z", "x,-y,-z+1/2", "-x,y,-z+1/2",
                                                          "-x,-y,-z", "x,y,-z",  "-x,y,z+1/2",  "x,-y,z+1/2"};
    // Each case gives the H-M value, optional operators, the expected code, the stored symbol and
    // a required log line; when the line is empty, no origin line may appear. With ":1", P n -3
    // moves by 0.25, so x is 0.35. P m n m in origin choice 1 moves by -0.25, so x is -0.15.
    struct Case {
        std::string symbol;
        std::vector<std::string> operators;   // none: no operator loop
        int result;
        std::string stored, log;
        // Only x of Si1 is checked; refused rows leave it unused.
        float x;   // of the atom at 0.1, 0.2, 0.3
    } cases[] = {
        {"R -3 :H", {}, 0, "R -3", "", 0.1f},
        {"P n -3 :1", {}, 0, "P N 3", "Origin choice 1 moved to origin choice 2: coordinates shifted by  0.2500  0.2500  0.2500", 0.35f},
        {"P n -3", {}, 0, "P N 3", "origin choice 2 assumed", 0.1f},
        {"P n -3 :2", {}, 0, "P N 3", "", 0.1f},
        {"P 4/n :1", p4n1, 0, "P 4/N", "Origin choice 1 moved to origin choice 2: coordinates shifted by  0.2500 -0.2500  0.0000", 0.35f},
        {"P 4/n", p4n1, 0, "P 4/N", "Origin choice 1 moved to origin choice 2: coordinates shifted by  0.2500 -0.2500  0.0000", 0.35f},
        {"I 2/b 2/a 2/m", ibamWithoutCentring, 0, "I B A M", "", 0.1f},
        // A setting of a two-origin group other than the 24 symbols, in its origin choice 1.
        {"P m n m", {"x,y,z", "-x+1/2,-y,z+1/2", "x+1/2,-y,-z+1/2", "-x,y,-z", "-x+1/2,-y,-z+1/2", "x,y,-z",
                     "-x,y,z", "x+1/2,-y,z+1/2"},
         0, "P M N M", "Origin choice 1 moved to origin choice 2: coordinates shifted by -0.2500  0.0000 -0.2500", -0.15f},
        {"P m n m", {}, 0, "P M N M", "origin choice 2 assumed", 0.1f},
        {"P 21/c", {"x,y,z"}, CIF_IMPORT_REFUSED, "P 21/C", "", 0.0f},
        {"P 21/c", {"x,y,z", "'-x, y+1/2, -z+1/2'", "-x,-y,-z", "x,-y+1/2"}, CIF_IMPORT_REFUSED, "P 21/C", "", 0.0f},
    };
    // All cases share the hexagonal cell 5 5 6 with gamma 120; only the symbol, operators, code,
    // log and x are checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        CifWorkspace ws;
        std::vector<std::string> lines = {"_symmetry_space_group_name_H-M '" + c.symbol + "'",
                                          "_cell_length_a 5.0", "_cell_length_b 5.0", "_cell_length_c 6.0",
                                          "_cell_angle_gamma 120"};
        if (!c.operators.empty()) {
            lines.insert(lines.end(), {"loop_", "_symmetry_equiv_pos_site_id", "_symmetry_equiv_pos_as_xyz"});
            // Operators are numbered from 1 in a site-id column before each operator.
            for (size_t i = 0; i < c.operators.size(); ++i) lines.push_back(std::to_string(i + 1) + " " + c.operators[i]);
        }
        lines.insert(lines.end(), {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                                   "_atom_site_fract_z", "Si1 0.1 0.2 0.3"});
        ASSERT_EQ(ws.Import(lines), c.result);
        EXPECT_EQ(projectModel().phases[0].spaceGroup, c.stored);
        const auto log = ws.NewLog();
        // Any line naming an origin choice, in either case, counts.
        const bool originLine = std::any_of(log.begin(), log.end(), [](const std::string& l) {
            return l.find("origin choice") != std::string::npos || l.find("Origin choice") != std::string::npos;
        });
        if (c.log.empty()) EXPECT_FALSE(originLine);
        else EXPECT_NE(std::find(log.begin(), log.end(), c.log), log.end());
        if (c.result == CIF_IMPORT_OK) {
            EXPECT_TRUE(ws.kit->boxes.empty());
            EXPECT_FLOAT_EQ(projectModel().atoms[0].atomValues[0], c.x);
        } else {
            ASSERT_FALSE(ws.kit->boxes.empty());
            EXPECT_EQ(ws.kit->boxes.back().title, "Problem");
        }
    }
    // Two more refusals in one workspace; each box is read as the last one raised.
    CifWorkspace ws;
    ws.Import({"_symmetry_space_group_name_H-M 'P 21/c'", "loop_", "_symmetry_equiv_pos_as_xyz", "x,y,z"});
    EXPECT_EQ(ws.kit->boxes.back().text,
              "The symmetry operators of 'P 21/c' in the file fit no setting of P 21/C the program has, at any "
              "origin shift it tries (the twenty-fourths of the cell edges): they are those of P 1");
    ws.Import({"loop_", "_space_group_symop_operation_xyz", "x,y"});
    EXPECT_EQ(ws.kit->boxes.back().text, "Cannot read the symmetry operator x,y");
}

// Of two H-M items the first is taken; the second, compared by its operators, only logs.
TEST(CifImport, OfTwoSymbolItemsTheFirstIsTaken) {
    CifWorkspace ws;
    // Both items name P 21/c with a unique, so the second item's operators agree with the first.
    ASSERT_EQ(ws.Import({"_symmetry_space_group_name_H-M P21/c11", "_space_group_name_H-M_alt 'P 21/c 1 1'"}),
              CIF_IMPORT_OK);
    EXPECT_EQ(projectModel().phases[0].spaceGroup, "P 21/C 1 1");
    const auto log = ws.NewLog();
    // An agreeing second item logs nothing that begins "Spacegroup".
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& l) { return l.rfind("Spacegroup", 0) == 0; }));
}

// Every setting of the table (and C 4 2 21 and C -4 2 b), written as named
// and without blanks, without operators ("P 21/c 1 1" and "P21/c11", "Pnnn:1",
// "R-3m:R"), reads as that setting or is refused, never as another: the
// program's operators for the stored symbol, seen from the file's origin, are
// gemmi's for the setting (tests/reference/space_group_settings.txt).
TEST(CifImport, EverySettingAsNamedAndWithoutBlanks) {
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/../reference/space_group_settings.txt");
    int read = 0, refused = 0;
    CifWorkspace ws;
    for (std::string line; std::getline(in, line);) {
        // Blank lines and lines starting with '#' in the reference file are skipped.
        if (line.empty() || line[0] == '#') continue;
        // Each line holds the setting's name before the first '|' and gemmi's operators after the
        // last '|', separated by ';'.
        const std::string name = line.substr(0, line.find('|'));
        std::set<std::string> gemmiOps;
        std::stringstream ops(line.substr(line.rfind('|') + 1));
        for (std::string op; std::getline(ops, op, ';');) gemmiOps.insert(op);
        std::string compact = name;
        std::erase(compact, ' ');
        // Every setting is imported twice: quoted as named, and bare with all blanks removed.
        for (const std::string& text : {"'" + name + "'", compact}) {
            SCOPED_TRACE(text);
            const size_t boxes = ws.kit->boxes.size();
            // Every import uses the same cell, 5, 6 and 7 with right angles, and one atom, so only
            // the symbol differs.
            const int result = ws.Import({"_symmetry_space_group_name_H-M " + text, "_cell_length_a 5.0",
                                          "_cell_length_b 6.0", "_cell_length_c 7.0", "loop_", "_atom_site_label",
                                          "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                                          "Si1 0.1 0 0"});
            // A refusal must raise a box; it is counted and the operators are not compared.
            if (result != CIF_IMPORT_OK) {
                EXPECT_GT(ws.kit->boxes.size(), boxes);
                ++refused;
                continue;
            }
            std::array<float, 3> shift{};
            // "coordinates shifted by" is 22 characters, so the three numbers follow it. Without
            // such a line the shift stays zero.
            for (const std::string& l : ws.NewLog())
                if (const size_t at = l.find("coordinates shifted by"); at != std::string::npos)
                    std::istringstream(l.substr(at + 22)) >> shift[0] >> shift[1] >> shift[2];
            std::set<std::string> imported;
            for (const crystal::Operator& op : ProgramOperators(projectModel().phases[0].spaceGroup)) {
                // Each program operator is seen from the file's origin using the logged shift.
                const crystal::Operator atFile = crystal::AtTablesOrigin(op, shift);
                std::string key;
                // The nine rotation entries are read as rows of four, rounded to integers, then
                // the three translations in twenty-fourths modulo 24: a translation of 1/2 gives
                // lround(12) % 24 = 12.
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c) key += std::to_string(std::lround(atFile[size_t(4 * r + c)])) + " ";
                for (int r = 0; r < 3; ++r)
                    key += std::to_string(std::lround(atFile[size_t(4 * r + 3)] * 24.0f) % 24) + (r < 2 ? " " : "");
                imported.insert(key);
            }
            // Sets are compared, so the order of operators does not matter.
            EXPECT_EQ(imported, gemmiOps) << projectModel().phases[0].spaceGroup;
            ++read;
        }
    }
    // 532 settings in two spellings each.
    EXPECT_EQ(read + refused, 2 * 532);
    EXPECT_EQ(refused, 0);
}

// A setting the program builds at another origin than the Tables (P 21 2 21,
// 1/4 along c): a file at the Tables' origin is moved to the program's,
// whether its operators or the setting table tell the shift, and a phase
// exported at the Tables' origin reads back as it was.
TEST(CifImport, SettingAtAnotherOriginRoundTrips) {
    // The P 21 2 21 operators at the Tables' origin, which the import must move by -1/4 along c.
    const std::vector<std::string> tablesOperators = {"loop_", "_space_group_symop_operation_xyz", "x,y,z",
                                                      "-x+1/2,-y,z+1/2", "x+1/2,-y,-z+1/2", "-x,y,-z"};
    const std::vector<std::string> atoms = {"_cell_length_a 5.1", "_cell_length_b 6.2", "_cell_length_c 7.3",
                                            "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                                            "_atom_site_fract_z", "Ca1 0.12 0.23 0.59"};
    // The logged shift, with the same leading blanks the other shift lines show.
    const std::string logLine = "Origin of the file moved to the program's: coordinates shifted by  0.0000  0.0000 -0.2500";
    for (bool withOperators : {true, false}) {
        SCOPED_TRACE(withOperators);
        CifWorkspace ws;
        std::vector<std::string> lines = {"_space_group_name_H-M_alt 'P 21 2 21'"};
        if (withOperators) lines.insert(lines.end(), tablesOperators.begin(), tablesOperators.end());
        lines.insert(lines.end(), atoms.begin(), atoms.end());
        ASSERT_EQ(ws.Import(lines), CIF_IMPORT_OK);
        EXPECT_EQ(projectModel().phases[0].spaceGroup, "P 21 2 21");
        // z 0.59 moved by -0.25 gives 0.34, with or without the operators.
        EXPECT_FLOAT_EQ(projectModel().atoms[0].atomValues[2], 0.34f);
        const auto log = ws.NewLog();
        EXPECT_NE(std::find(log.begin(), log.end(), logLine), log.end());
    }

    CifWorkspace ws;
    const fs::path records = ws.data / "p21221.par", exported = ws.data / "p21221.cif";
    // A project record file for the same phase, with Ca1 at z 0.34 in the program's origin.
    WriteLines(records, {Rec("CELL", "5.1 6.2 7.3 90 90 90"), Rec("SPGR", "P 21 2 21"), Rec("PHNA", "1"),
                         "XYZ       Ca1      20  0.12000  0.23000  0.34000  1.00000  0.50000  1  0  0  0", "END"});
    // kv_cif writes the records as a CIF and returns 0 on success.
    ASSERT_EQ(kv_cif(records.string(), exported.string()), 0);
    const std::vector<std::string> written = ReadLines(exported);
    // The exported file lists the operator at the Tables' origin, the same form tablesOperators
    // gives it.
    EXPECT_NE(std::find(written.begin(), written.end(), "  '-x+1/2,-y,z+1/2'"), written.end());
    int slot = 1;
    // Importing the exported file must give back the recorded coordinates, with Ca as element 20.
    ASSERT_EQ(ImportCIF(slot, exported.string()), CIF_IMPORT_OK);
    EXPECT_EQ(projectModel().phases[0].spaceGroup, "P 21 2 21");
    const ModelAtom& ca = projectModel().atoms[0];
    EXPECT_EQ(ca.atomLabel, "Ca1");
    EXPECT_EQ(ca.atomType, 20);
    const std::array<float, 3> recorded = {0.12f, 0.23f, 0.34f};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(ca.atomValues[k], recorded[k], 1e-6);
}

// A structure that does not fit into the 500 atom slots is refused, not cut.
TEST(CifImport, MoreAtomsThanFitAreRefused) {
    std::vector<std::string> lines = {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                                      "_atom_site_fract_z"};
    // 101 atom rows, labels C0 to C100, all at the same position.
    for (int i = 0; i < 101; ++i) lines.push_back("C" + std::to_string(i) + " 0.5 0 0");
    CifWorkspace ws;
    jobControls().phaseCount = 1;
    // 400 atoms already stand in phase 1, so 101 more would make 501.
    projectModel().phases[0].phaseAtomCount = 400;
    // Refused whole, with the box naming the limit, and the phase count left at 1.
    EXPECT_EQ(ws.Import(lines, 2), CIF_IMPORT_REFUSED);
    ASSERT_FALSE(ws.kit->boxes.empty());
    EXPECT_EQ(ws.kit->boxes.back().text, "Too many atoms: a project holds at most 500");
    EXPECT_EQ(jobControls().phaseCount, 1);
    // 100 rows make 400 + 100 = 500, which fits exactly.
    lines.pop_back();   // exactly 500
    EXPECT_EQ(ws.Import(lines, 2), CIF_IMPORT_OK);
    EXPECT_EQ(projectModel().totalAtomCount, 500);
}

}  // namespace
}  // namespace korvane::test
