// Real CIF files from Debian's data packages (scripts/fetch-cif-corpus): each
// import holds the unit cell that gemmi reads from the same file
// (tests/reference/cif_corpus_reference.py), or is refused with a box; and
// so does each saved as a DOS editor saves it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "../app/workspace.hpp"
#include "app/base/job_controls.hpp"
#include "crystal/elements.hpp"
#include "editors/origin_change.hpp"
#include "editors/project_model.hpp"
#include "phases/cif_import.hpp"
#include "phases/cif_symmetry.hpp"
#include "unit_cell_sites.hpp"

namespace korvane::test {
namespace {

// Files that show each kind of fault the import once had; each must import equal.
constexpr const char* MUST_BE_EQUAL[] = {
    "crystals/hydrides/NaH.cif",                     // no type-symbol column
    "crystals/oxides/SiO2-Cristobalite.cif",         // aniso loop before the atom loop
    "crystals/oxides/SiO2-Quartz-beta.cif",
    "crystals/sulfates/CaSO4-2(H2O)-Gypsum.cif",
    "crystals/oxides/Fe3O4-Magnetite.cif",
    "crystals/elements/Si-Silicon.cif",              // origin choice 1 with operators
    "crystals/elements/C-Diamond.cif",
    "crystals/oxides/TiO2-Anatase.cif",
    "crystals/elements/B-Boron.cif",                 // "R -3 m :H"
    "crystals/zeolites/SAF.cif",                     // "I 2/b 2/a 2/m"
    "crystals/clays/Mg2Al2SiO9H4-Amesite.cif",       // "?" for U
    "crystals/zeolites/ITV.cif",                     // tab-separated atom rows
    "crystals/oxides/GeO2.cif",                      // P 32 2 1 at an origin moved by c/3 (AMCSD)
};

struct ReferenceFile {
    std::string path;
    std::array<double, 6> cell{};
    std::vector<Site> sites;
    std::string lattice;   // magnetic files: the lattice letter of their operators without time reversal, or "none"
};

std::vector<ReferenceFile> ReadReference(const fs::path& file, std::vector<std::string>& unread) {
    std::vector<ReferenceFile> files;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string key;
        s >> key;
        if (key == "SKIP") unread.push_back(line.substr(5));
        if (key == "FILE") files.push_back({line.substr(5), {}, {}, {}});
        if (key == "CELL")
            for (double& v : files.back().cell) s >> v;
        if (key == "LATTICE") s >> files.back().lattice;
        if (key == "SITE") {
            Site site;
            s >> site.element >> site.label >> site.p[0] >> site.p[1] >> site.p[2];
            files.back().sites.push_back(site);
        }
    }
    return files;
}

bool Logged(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

// The reference of the files under dir, as the script writes it for them
// (share "k/n": those whose place in the sorted list is k modulo n).
std::vector<ReferenceFile> RunReference(const Workspace& ws, const fs::path& dir, std::vector<std::string>& unread,
                                        const std::string& share = "0/1") {
    const fs::path reference = ws.root / "corpus_reference.txt";
    const std::string command = "/usr/bin/python3 '" + std::string(KORVANE_SOURCE_DIR) +
                                "/tests/reference/cif_corpus_reference.py' '" + dir.string() + "' '" +
                                reference.string() + "' " + share;
    EXPECT_EQ(std::system(command.c_str()), 0);
    return ReadReference(reference, unread);
}

bool GemmiPresent() { return std::system("/usr/bin/python3 -c 'import gemmi, numpy' >/dev/null 2>&1") == 0; }

// "equal" when the import of the file holds the reference's unit cell;
// "refused: " and the box when it is refused; else why it differs.
std::string ImportOutcome(Workspace& ws, const fs::path& dir, const ReferenceFile& file) {
    projectModel() = ProjectModel{};
    jobControls().phaseCount = 0;
    const size_t logStart = ws.Log().size(), boxStart = ws.kit->boxes.size();
    int slot = 1;
    const int result = ImportCIF(slot, (dir / file.path).string());
    const std::vector<std::string> log(ws.Log().begin() + long(logStart), ws.Log().end());
    if (result != CIF_IMPORT_OK)
        return ws.kit->boxes.size() > boxStart ? "refused: " + ws.kit->boxes.back().text : "failed without a box";
    std::string why;
    const std::array<float, 6>& cell = projectModel().phases[0].cell;
    for (int i = 0; i < 6; ++i)
        if (std::fabs(cell[i] - file.cell[i]) > 1e-4 * file.cell[i]) why = "cell differs";
    const Metric metric(file.cell);
    if (why.empty()) why = CompareContents(ShiftedAsLogged(file.sites, log), ImportedUnitCell(metric), metric);
    for (const Site& s : file.sites)
        if (why.empty() && s.element == "X" && !Logged(log, "No element in the atom label " + s.label + ": scattering set 1 taken"))
            why = "no log line for the label " + s.label;
    return why.empty() ? "equal" : why;
}

// Whether a file of the corpus ends with name.
bool InCorpus(const fs::path& corpus, const std::string& name) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(corpus, ec)) {
        const std::string path = e.path().string();
        if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0) return true;
    }
    return false;
}

// The file as a DOS editor saves it: CR LF lines, and an end-of-file byte
// (Ctrl-Z) after the last line end or right after the last text.
std::string SavedByDos(std::string_view bytes, bool afterLastEnd) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        if (bytes[i] == '\r' || bytes[i] == '\n') text += "\r\n";
        else text += bytes[i];
    }
    while (!afterLastEnd && text.ends_with("\r\n")) text.resize(text.size() - 2);
    return text + "\x1a";
}

// The corpus in shares that ctest runs side by side: each share, every
// file whose place in the sorted list is the share's number modulo SHARES.
constexpr int SHARES = 4;

class CifCorpusShare : public ::testing::TestWithParam<int> {};

TEST_P(CifCorpusShare, ImportsHoldTheUnitCellGemmiReads) {
    const fs::path corpus = fs::path(KORVANE_TEST_DATA) / "cif-corpus";
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "run scripts/fetch-cif-corpus";
    if (!GemmiPresent()) GTEST_SKIP() << "/usr/bin/python3 with gemmi and numpy is missing";
    Workspace ws;
    std::vector<std::string> unread;
    const std::vector<ReferenceFile> files =
        RunReference(ws, corpus, unread, std::to_string(GetParam()) + "/" + std::to_string(SHARES));
    ASSERT_GE(files.size(), 10u);

    std::map<std::string, std::string> outcome;   // path -> "equal", "refused: box", or why it differs
    int equal = 0, refused = 0, differing = 0;
    const fs::path dos = ws.root / "dos";
    for (const ReferenceFile& file : files) {
        const std::string why = outcome[file.path] = ImportOutcome(ws, corpus, file);
        if (why == "equal") ++equal;
        else if (why.rfind("refused", 0) == 0) ++refused;
        else ++differing;
        // Saved by a DOS editor, it imports as it is.
        for (bool afterLastEnd : {true, false}) {
            fs::create_directories((dos / file.path).parent_path());
            WriteText(dos / file.path, SavedByDos(ReadText(corpus / file.path), afterLastEnd));
            std::string dosWhy = ImportOutcome(ws, dos, file);
            const std::string named = (dos / file.path).string(), original = (corpus / file.path).string();
            for (size_t at = 0; (at = dosWhy.find(named, at)) != std::string::npos; at += original.size())
                dosWhy.replace(at, named.size(), original);
            EXPECT_EQ(dosWhy, why) << file.path << (afterLastEnd ? ", Ctrl-Z after the last line end"
                                                                 : ", Ctrl-Z after the last text");
        }
    }
    std::cout << "CIF corpus, share " << GetParam() << " of " << SHARES << ": " << equal << " equal, " << refused
              << " refused, " << differing << " differing, " << unread.size() << " not read by gemmi\n";
    for (const auto& [path, why] : outcome)
        if (why != "equal") std::cout << "  " << path << ": " << why << "\n";
    EXPECT_EQ(differing, 0);
    // Each of the files that once showed a fault is in the corpus, and
    // imports equal in the share that holds it.
    for (const char* name : MUST_BE_EQUAL) {
        EXPECT_TRUE(InCorpus(corpus, name)) << name;
        auto it = std::find_if(outcome.begin(), outcome.end(), [&](const auto& o) {
            return o.first.size() >= std::strlen(name) && o.first.compare(o.first.size() - std::strlen(name), std::string::npos, name) == 0;
        });
        if (it != outcome.end()) {
            EXPECT_EQ(it->second, "equal") << name;
        }
        for (const std::string& skipped : unread)   // "<path> <reason>"
            EXPECT_EQ(skipped.substr(0, skipped.find(' ')).find(name), std::string::npos) << name << " not read by gemmi";
    }
}

INSTANTIATE_TEST_SUITE_P(CifCorpus, CifCorpusShare, ::testing::Range(0, SHARES));

// Magnetic CIF files (the magnetic layouts in their three spellings,
// tests/phases/data/magnetic): the import holds the unit cell that gemmi
// builds from the magnetic operators and centrings without time reversal
// when their translations form a lattice of the space-group settings, and
// refuses the file with the box naming its magnetic symmetry when they do not.
TEST(CifCorpus, MagneticFilesGiveTheirCellWithoutTimeReversalOrAreRefused) {
    if (!GemmiPresent()) GTEST_SKIP() << "/usr/bin/python3 with gemmi and numpy is missing";
    const fs::path dir = fs::path(KORVANE_TEST_DATA) / "data" / "magnetic";
    Workspace ws;
    std::vector<std::string> unread;
    const std::vector<ReferenceFile> files = RunReference(ws, dir, unread);
    EXPECT_TRUE(unread.empty()) << unread.front();
    ASSERT_EQ(files.size(), 4u);
    for (const ReferenceFile& file : files) {
        SCOPED_TRACE(file.path);
        ASSERT_FALSE(file.lattice.empty());
        const std::string outcome = ImportOutcome(ws, dir, file);
        if (file.lattice == "none")
            EXPECT_EQ(outcome.rfind("refused: Magnetic symmetry not read: in " + (dir / file.path).string(), 0), 0u)
                << outcome;
        else
            EXPECT_EQ(outcome, "equal");
    }
}

// Files in the layout pymatgen writes (tests/phases/data/settings, written
// by tests/reference/make_setting_fixtures.py): the group's standard symbol
// beside the operators of another of its settings is read as that setting
// (logged), holding the unit cell gemmi builds from the operators; the
// operators of a primitive cell of a centred group are refused with a box
// that says so.
TEST(CifCorpus, OtherSettingsOfTheNamedGroupAndPrimitiveCells) {
    if (!GemmiPresent()) GTEST_SKIP() << "/usr/bin/python3 with gemmi and numpy is missing";
    const fs::path dir = fs::path(KORVANE_TEST_DATA) / "data" / "settings";
    Workspace ws;
    std::vector<std::string> unread;
    const std::vector<ReferenceFile> files = RunReference(ws, dir, unread);
    EXPECT_TRUE(unread.empty());
    const std::string primitive = "refused: The symmetry operators of '%s' in the file look like those of a "
                                  "primitive cell of the centred group %s: the import reads only a conventional cell";
    auto refusal = [&](const std::string& text, const std::string& stored) {
        std::string out = primitive;
        out.replace(out.find("%s"), 2, text);
        return out.replace(out.find("%s"), 2, stored);
    };
    struct Case {
        std::string file, outcome, stored, log;
    } cases[] = {
        {"Pnma-as-Pmcn.cif", "equal", "P M C N", "Spacegroup Pnma read as P m c n from the symmetry operators"},
        {"P21c-as-P121n1.cif", "equal", "P 1 21/N 1",
         "Spacegroup P2_1/c read as P 1 21/n 1 from the symmetry operators"},
        {"Fm-3m-primitive.cif", refusal("Fm-3m", "F M 3 M"), "", ""},
        {"I4mmm-primitive.cif", refusal("I4/mmm", "I 4/M M M"), "", ""},
        {"Cmcm-primitive.cif", refusal("Cmcm", "C M C M"), "", ""},
    };
    ASSERT_EQ(files.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto file = std::find_if(files.begin(), files.end(), [&](const ReferenceFile& f) { return f.path == c.file; });
        ASSERT_NE(file, files.end());
        const size_t logStart = ws.Log().size();
        EXPECT_EQ(ImportOutcome(ws, dir, *file), c.outcome);
        if (c.stored.empty()) continue;
        EXPECT_EQ(projectModel().phases[0].spaceGroup, c.stored);
        EXPECT_TRUE(Logged({ws.Log().begin() + long(logStart), ws.Log().end()}, c.log)) << c.log;
    }
}

}  // namespace
}  // namespace korvane::test
