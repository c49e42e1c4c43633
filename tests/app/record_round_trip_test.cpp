// The round trip of every record kind: for each writer of a record (the
// editors, New project, Add atoms, the options commands, the run's rewrite
// and its result records) and each reader of it (the refinement's input,
// TABLE, DISTAN, the Fourier synthesis, the editors), values at the edges of
// each field, generated from the writer's own layout, are read back as
// written or refused by the writer: a field filled exactly, negative and
// filled, the widest value that still fits, one digit beyond, a value with
// more decimals than the layout, no number at all, and a hand-typed value
// wider than its field. A layout changed on one side only fails its row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/job_controls.hpp"
#include "app/base/phase_weights.hpp"
#include "app/base/record_lines.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "app/new_project.hpp"
#include "editors/controls_editor.hpp"
#include "editors/crystallinity.hpp"
#include "editors/files_editor.hpp"
#include "editors/globals_editor.hpp"
#include "editors/project_model.hpp"
#include "editors/record_values.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/record_layouts.hpp"
#include "engine/parameter_rewrite.hpp"
#include "engine/restraints.hpp"
#include "engine/result_records.hpp"
#include "fourier/fourier_atoms.hpp"
#include "fourier/fourier_options.hpp"
#include "editors/project_editors.hpp"
#include "kit/dialogs.hpp"
#include "kit/headless.hpp"
#include "output/distances.hpp"
#include "output/record_reads.hpp"
#include "output/tables.hpp"
#include "field_edges.hpp"
#include "project_scene.hpp"

namespace korvane::test {
namespace {

using fixed::Decimals;

// What a reader took from a record: its numbers in order, and its label.
struct Taken {
    bool ok = false;
    std::vector<double> numbers;
    std::string label;
};

// A reader of a record from the record store: it looks the record up itself.
struct Reader {
    std::string name;
    std::function<Taken(std::string_view key)> read;
};

std::string Key4(std::string_view key) {
    std::string k(key.substr(0, 4));
    k.resize(4, ' ');
    return k;
}

// A reader through a layout, as the refinement, TABLE and DISTAN read.
Reader LayoutReader(std::string name, std::string_view layout) {
    return {std::move(name), [layout](std::string_view key) {
                Taken t;
                std::string data;
                if (!FindRecord(key, data)) return t;
                const std::vector<fixed::DataField> fields = fixed::DataFields(layout);
                std::vector<std::string> texts(fields.size());
                std::vector<int> integers(fields.size());
                std::vector<float> reals(fields.size());
                std::vector<fixed::Target> targets;
                for (size_t k = 0; k < fields.size(); ++k) {
                    if (fields[k].kind == 'A') targets.emplace_back(&texts[k]);
                    else if (fields[k].kind == 'I') targets.emplace_back(&integers[k]);
                    else targets.emplace_back(&reals[k]);
                }
                fixed::detail::TextLines source(data);
                t.ok = fixed::ReadValues(source, layout, targets, fixed::Fields::Separated) == fixed::READ_OK;
                for (size_t k = 0; k < fields.size(); ++k) {
                    if (fields[k].kind == 'A') {
                        if (t.label.empty()) t.label = texts[k];
                    } else {
                        t.numbers.push_back(fields[k].kind == 'I' ? double(integers[k]) : double(reals[k]));
                    }
                }
                return t;
            }};
}

// PHMW as every reader takes it (the CIF export, Tables, the editors and
// the phase commands read it through one routine).
Reader PhaseWeightsReader() {
    return {"the PHMW reading", [](std::string_view) {
                Taken t;
                PhaseWeights w;
                const RecordRead r = ReadPhaseWeights(w);
                if (r == RecordRead::Missing) return t;
                t.ok = r == RecordRead::Read;
                t.numbers = {double(w.operatorCount), double(w.cellMass), double(w.absorption), double(w.f000)};
                return t;
            }};
}

// The editors' reader: the values after the label field, each up to the
// next comma or blank.
Reader EditorReader() {
    return {"the editors", [](std::string_view key) {
                Taken t;
                std::string data;
                if (!NextRecord(key, data)) return t;
                if (IsLabelKey(Key4(key))) {
                    t.label = data.substr(0, 10);
                    data = data.size() > 10 ? data.substr(10) : std::string();
                }
                std::vector<float> values(40);
                t.ok = ReadRealValues(data, values);
                t.numbers.assign(values.begin(), values.end());
                return t;
            }};
}

Reader CellReader() {
    return {"every reader of CELL (ParseCellRecord)", [](std::string_view key) {
                Taken t;
                std::string data;
                if (!FindRecord(key, data)) return t;
                std::array<float, 6> cell{};
                float leading = 0;
                t.ok = ParseCellRecord(data, cell, leading);
                t.numbers.assign(cell.begin(), cell.end());
                return t;
            }};
}

Reader AtomReader() {
    return {"every reader of XYZ (ParseAtomRecord)", [](std::string_view key) {
                Taken t;
                std::string data;
                if (!FindRecord(key, data)) return t;
                AtomRecord atom;
                t.ok = ParseAtomRecord(data, atom);
                t.label = atom.label;
                t.numbers = {double(atom.type), atom.x, atom.y, atom.z, atom.occupancy, atom.b};
                for (int flag : atom.flags) t.numbers.push_back(flag);
                return t;
            }};
}

Reader FordReader() {
    return {"the Fourier synthesis (ReadFordRecord)", [](std::string_view) {
                Taken t;
                int type = 0, positive = 0, negative = 0;
                float f000 = 0, maxStl = 0, minStl = 0, sigma = 0;
                t.ok = ReadFordRecord(type, positive, negative, f000, maxStl, minStl, sigma) == RecordRead::Read;
                t.numbers = {double(type), double(positive), double(negative), f000, maxStl, minStl, sigma};
                return t;
            }};
}

Reader FlimReader() {
    return {"the Fourier synthesis (ReadFlimRecord)", [](std::string_view) {
                Taken t;
                std::array<float, 6> limits{};
                t.ok = ReadFlimRecord(limits) == RecordRead::Read;
                t.numbers.assign(limits.begin(), limits.end());
                return t;
            }};
}

// A writer of a record kind and the readers of that record.
struct Row {
    std::string writer;
    std::string_view layout;
    Decimals decimals;
    std::vector<Reader> readers;
};

// One case of a field: the value the writer gets, and whether the writer must
// write it (true) or may refuse it (false: then, when written, it reads back).
struct Case {
    const char* what;
    double value;
    bool mustFit;
    bool keepsDecimals = false;   // written with all the layout's decimals
};

// The largest float below limit.
double FloatBelow(double limit) {
    float f = float(limit);
    while (double(f) >= limit) f = std::nextafter(f, 0.0f);
    return f;
}

// The cases of a field; a field that holds no negative value (the scattering
// set of XYZ, whose label field the record lookup ends at its first digit)
// gets none.
std::vector<Case> CasesOf(const fixed::DataField& f, bool negative) {
    const double w = f.width, d = f.decimals;
    if (f.kind == 'I') {
        std::vector<Case> cases = {{"the widest that fits", std::pow(10, w - 1) - 1, true},
                                   {"filling the field", std::pow(10, w - 1), false},
                                   {"one digit beyond", std::pow(10, w), false}};
        if (negative) {
            cases.push_back({"negative, the widest that fits", -(std::pow(10, w - 2) - 1), true});
            cases.push_back({"negative and filling", -std::pow(10, w - 2), false});
        }
        return cases;
    }
    if (f.kind == 'E' || f.kind == 'G') {
        return {{"small", 1.234567e-30, true}, {"negative and large", -7.654321e30, true},
                {"no number", std::nan(""), false}};
    }
    std::vector<Case> cases = {
        {"the widest that fits", FloatBelow(std::pow(10, w - 2) - 0.5), true},
        {"negative, the widest that fits", -FloatBelow(std::pow(10, w - 3) - 0.5), true},
        {"one digit beyond", std::pow(10, w - 2), false},
        {"negative, one digit beyond", -std::pow(10, w - 3), false},
        {"more decimals than the layout", 1.23456789, true, true},
        {"no number", std::nan(""), false},
    };
    if (d >= 1) {
        cases.push_back({"filling the field", std::pow(10, w - d - 2) + 0.25, true});
        cases.push_back({"negative and filling", -(std::pow(10, w - d - 3) + 0.25), true});
    }
    return cases;
}

// The values of a layout's data fields when none is under test: labels, 1
// for integers, 1.5 for reals.
std::vector<fixed::Value> BaseValues(const std::vector<fixed::DataField>& fields, std::vector<std::string>& texts) {
    std::vector<fixed::Value> values;
    texts.assign(fields.size(), std::string());
    for (size_t k = 0; k < fields.size(); ++k) {
        if (fields[k].kind == 'A') {
            texts[k] = std::string("Zn1 ").substr(0, size_t(std::max(fields[k].width, 1)));
            values.emplace_back(std::string_view(texts[k]));
        } else if (fields[k].kind == 'I') {
            values.emplace_back(1LL);
        } else {
            values.emplace_back(1.5);
        }
    }
    return values;
}

// The record store holding line alone, as a load would leave it.
void Hold(const std::string& line) {
    std::string stored = line.substr(0, RECORD_LINE_LENGTH);
    stored.resize(RECORD_LINE_LENGTH, ' ');
    std::string end = "END";
    end.resize(RECORD_LINE_LENGTH, ' ');
    std::vector<std::string>& lines = recordStore().lines;
    lines.assign(MAX_RECORD_LINES, std::string(RECORD_LINE_LENGTH, ' '));
    lines[0] = stored;
    lines[1] = end;
}

// The values a record line holds, as the record lookup separates them (at
// commas, or at blanks in a data part with a text in it, which the lookup
// leaves in its columns), after its label: the label field of a label key,
// or the texts a layout begins with.
std::vector<std::string> Tokens(const std::string& line, int leadingTexts) {
    const std::string key = Key4(line);
    Hold(line);
    std::string data;
    if (!FindRecord(key, data)) return {};
    if (IsLabelKey(key)) data = data.size() > 10 ? data.substr(10) : std::string();
    std::replace(data.begin(), data.end(), ',', ' ');
    std::vector<std::string> tokens;
    std::istringstream in(data);
    for (std::string t; in >> t;) tokens.push_back(t);
    if (!IsLabelKey(key)) tokens.erase(tokens.begin(), tokens.begin() + std::min<long>(leadingTexts, long(tokens.size())));
    return tokens;
}

// Texts at the start of a layout's data fields.
int LeadingTexts(const std::vector<fixed::DataField>& fields) {
    int n = 0;
    while (size_t(n) < fields.size() && fields[size_t(n)].kind == 'A') ++n;
    return n;
}

int DecimalsOf(const std::string& token) {
    const size_t point = token.find('.');
    if (point == std::string::npos || token.find_first_of("Ee") != std::string::npos) return -1;
    return int(token.size() - point - 1);
}

// Every reader takes from line the numbers its tokens hold, as single
// precision reads them; the label as written.
void ExpectReadBack(const Row& row, const std::string& line, const std::string& label, int leadingTexts) {
    const std::vector<std::string> tokens = Tokens(line, leadingTexts);
    const std::string key = Key4(line);
    for (const Reader& reader : row.readers) {
        SCOPED_TRACE("read by " + reader.name + ": [" + line + "]");
        Hold(line);
        const Taken t = reader.read(key);
        ASSERT_TRUE(t.ok);
        for (size_t k = 0; k < std::min(tokens.size(), t.numbers.size()); ++k) {
            char* end = nullptr;
            float written = std::strtof(tokens[k].c_str(), &end);
            ASSERT_EQ(*end, '\0') << "value " << k + 1 << " [" << tokens[k] << "] is no number";
            // An atom type above the last scattering set reads as it, as the run clips it.
            if (key == "XYZ " && k == 0) written = std::min(written, float(MAX_ATOM_TYPE));
            EXPECT_EQ(float(t.numbers[k]), written) << "value " << k + 1;
        }
        if (!label.empty() && !t.label.empty()) {
            EXPECT_EQ(t.label.substr(0, label.size()), label);
        }
    }
}

void CheckRow(const Row& row) {
    const std::vector<fixed::DataField> fields = fixed::DataFields(row.layout);
    ASSERT_FALSE(fields.empty()) << row.layout;
    std::vector<std::string> texts;
    const std::vector<fixed::Value> base = BaseValues(fields, texts);
    const std::string label = fields[0].kind == 'A' ? texts[0] : std::string();
    const std::string key = Key4(fixed::formatLine(row.layout, 1));
    // Texts the data part begins with (not the label CXYZ and CBET carry in
    // the key's columns).
    const std::string baseLine = fixed::detail::Join(fixed::FormatValues(row.layout, base, row.decimals), false);
    const bool textInData = !label.empty() && baseLine.size() > 10 &&
                            baseLine.compare(10, TrimRight(label).size(), TrimRight(label)) == 0;
    const int texts0 = textInData ? LeadingTexts(fields) : 0;
    int numeric = 0;
    for (size_t k = 0; k < fields.size(); ++k) {
        if (fields[k].kind == 'A') continue;
        const int token = numeric++;
        const bool setOfXyz = key == "XYZ " && k == 1;
        for (const Case& c : CasesOf(fields[k], !setOfXyz)) {
            SCOPED_TRACE(row.writer + " " + std::string(row.layout) + ", value " + std::to_string(k + 1) + ", " +
                         c.what);
            std::vector<fixed::Value> values = base;
            // As the writers hold them: integers as integers, reals in single precision.
            if (fields[k].kind == 'I') values[k] = static_cast<long long>(c.value);
            else values[k] = double(float(c.value));
            const fixed::Output out = fixed::FormatValues(row.layout, values, row.decimals);
            const std::string line = fixed::detail::Join(out, false);
            if (out.lostValue >= 0) {
                EXPECT_FALSE(c.mustFit) << "refused: [" << line << "]";
                EXPECT_EQ(out.lostValue, int(k)) << "another value refused: [" << line << "]";
                continue;
            }
            ASSERT_FALSE(std::isnan(c.value)) << "written: [" << line << "]";
            // The writer wrote the value to the decimals it shows, all of the
            // layout's where it fits.
            const std::vector<std::string> tokens = Tokens(line, texts0);
            ASSERT_LT(size_t(token), tokens.size()) << line;
            const double written = std::strtod(tokens[size_t(token)].c_str(), nullptr);
            const int shown = DecimalsOf(tokens[size_t(token)]);
            const double v = fields[k].kind == 'I' ? c.value : double(float(c.value));
            if (shown >= 0) {
                EXPECT_LE(std::fabs(written - v), 0.5 * std::pow(10.0, -shown) + 1e-7 * std::fabs(v)) << line;
                if (c.keepsDecimals) {
                    EXPECT_GE(shown, fields[k].decimals) << line;
                }
            } else {
                EXPECT_LE(std::fabs(written - v), 1e-3 * std::fabs(v)) << line;
            }
            ExpectReadBack(row, line, label, texts0);
        }
        // A hand-typed value wider than its field, blanks around it, in a
        // record whose values the record lookup separates.
        if ((fields[k].kind == 'F' || fields[k].kind == 'I') && (texts0 == 0 || IsLabelKey(key))) {
            const std::string wide = fields[k].kind == 'I' ? "1" + std::string(size_t(fields[k].width), '0')
                                                             : "4." + std::string(size_t(fields[k].width), '3');
            const std::string written = fixed::detail::Join(fixed::FormatValues(row.layout, base, row.decimals), false);
            std::vector<std::string> tokens = Tokens(written, texts0);
            ASSERT_LT(size_t(token), tokens.size());
            tokens[size_t(token)] = wide;
            std::string line = key + std::string(6, ' ');
            if (IsLabelKey(key)) {
                std::string label10(label);
                label10.resize(10, ' ');
                line += label10;
            }
            for (const std::string& t : tokens) line += " " + t;
            SCOPED_TRACE(row.writer + " " + std::string(row.layout) + ", value " + std::to_string(k + 1) +
                         " hand-typed wider than its field");
            ExpectReadBack(row, line, label, texts0);
        }
    }
}

// The readers of each record kind, whoever wrote it.
const std::map<std::string, std::vector<Reader>>& ReadersOf() {
    namespace eng = engine::reads;
    namespace tab = table_reads;
    namespace dis = distan_reads;
    const Reader editors = EditorReader();
    auto engine = [](std::string_view layout) { return LayoutReader("the refinement", layout); };
    auto table = [](std::string_view layout) { return LayoutReader("TABLE", layout); };
    auto distan = [](std::string_view layout) { return LayoutReader("DISTAN", layout); };
    static const std::map<std::string, std::vector<Reader>> readersOf = {
        {"JOBT", {engine(eng::JOBT), table(tab::JOBT), distan(dis::JOBT), editors}},
        {"UTPT", {engine(eng::UTPT), editors}},
        {"ELAM", {engine(eng::ELAM), table(tab::ELAM), editors}},
        {"RLIM", {engine(eng::RLIM), table(tab::RLIM), editors}},
        {"RELX", {engine(eng::RELX), table(tab::RELX), editors}},
        {"DAMP", {engine(eng::DAMP), table(tab::DAMP), editors}},
        {"ICLT", {engine(eng::ICLT), table(tab::ICLT), editors}},
        {"POLY", {engine(eng::POLY), table(tab::POLY), editors}},
        {"ANOM", {engine(eng::ANOM), editors}},
        {"EXRG", {engine(eng::EXRG), table(tab::EXRG), editors}},
        {"WRES", {table(tab::WRES), editors}},
        {"ZETT", {engine(eng::ZETT), table(tab::ZETT), editors}},
        {"AXID", {engine(eng::AXID), table(tab::PROFILE), editors}},
        {"WAVE", {engine(eng::WAVE), table(tab::WAVE), editors}},
        {"BGSC", {engine(eng::BGSC), table(tab::BGSC)}},
        {"BKGR", {engine(eng::BKGR), table(tab::BKGR), editors}},
        {"SDBK", {table(tab::BKGR)}},
        {"CZET", {engine(eng::CZET), editors}},
        {"CAXI", {engine(eng::CAXI), editors}},
        {"CWAV", {engine(eng::CWAV), editors}},
        {"CBKG", {engine(eng::CBKG), editors}},
        {"PHNA", {engine(eng::PHNA), table(tab::PHNA), distan(dis::PHNA), editors}},
        {"PHMW", {PhaseWeightsReader(), editors}},
        {"SCAL", {engine(eng::SCAL), table(tab::SCAL), editors}},
        {"SDSC", {table(tab::SCAL)}},
        {"CELL", {CellReader()}},
        {"SDCE", {table(tab::CELL), distan(dis::SDCE)}},
        {"ASYM", {engine(eng::ASYM), table(tab::ASYM), editors}},
        {"SDAS", {table(tab::ASYM)}},
        {"HWTH", {engine(eng::HWTH), table(tab::PROFILE), editors}},
        {"SDHW", {table(tab::PROFILE)}},
        {"STSZ", {engine(eng::STSZ), table(tab::PROFILE), editors}},
        {"SDTZ", {table(tab::PROFILE)}},
        {"PKSH", {engine(eng::PKSH), table(tab::PROFILE), editors}},
        {"SDPK", {table(tab::PROFILE)}},
        {"CSCA", {engine(eng::CSCA), editors}},
        {"CCEL", {engine(eng::CCEL), editors}},
        {"CASY", {engine(eng::CASY), editors}},
        {"CHWT", {engine(eng::CHWT), editors}},
        {"CSTS", {engine(eng::CSTS), editors}},
        {"CPKS", {engine(eng::CPKS), editors}},
        {"XYZ ", {AtomReader()}},
        {"SDXY", {table(tab::BETA), distan(dis::SDXY)}},
        {"BETA", {engine(eng::BETA), table(tab::BETA), editors}},
        {"SDBE", {table(tab::BETA)}},
        {"CXYZ", {engine(eng::CXYZ), editors}},
        {"CBET", {engine(eng::CBET), editors}},
        {"CNOM", {table(tab::CNOM)}},
        {"RVAL", {table(tab::RVAL)}},
        {"CIF2", {table(tab::CIF2)}},
        {"CRYS", {engine(eng::CRYS), table(tab::CRYS), editors}},
        {"DIST", {LayoutReader("the distance options", DIST_READ_LAYOUT), distan(dis::DIST)}},
        {"TABL", {LayoutReader("the table options", TABL_READ_LAYOUT), table(tab::TABL)}},
        {"FORD", {FordReader()}},
        {"FLIM", {FlimReader()}},
    };
    return readersOf;
}

TEST(RecordRoundTrip, EveryWriterAndReaderOfARecordAgree) {
    kit::InstallHeadless();
    namespace eng = engine::reads;
    namespace tab = table_reads;
    namespace dis = distan_reads;
    namespace rew = engine::rewrite_layouts;
    namespace res = engine::result_layouts;
    const Decimals blank = Decimals::LeadingBlank, digits = Decimals::KeepDigits;
    const auto& readersOf = ReadersOf();
    struct Written {
        const char* writer;
        std::string_view layout;
        Decimals decimals;
    };
    const std::vector<Written> writers = {
        {"the controls editor", JOBT_LAYOUT, blank},
        {"the controls editor", controls_layouts::UTPT, blank},
        {"the controls editor", controls_layouts::ELAM, blank},
        {"the controls editor", controls_layouts::RLIM, blank},
        {"the controls editor", controls_layouts::RELX, blank},
        {"the controls editor", controls_layouts::DAMP, blank},
        {"the controls editor", controls_layouts::ICLT, blank},
        {"the controls editor", controls_layouts::POLY, blank},
        {"the controls editor", controls_layouts::ANOM, blank},
        {"the controls editor", controls_layouts::EXRG, blank},
        {"the controls editor", controls_layouts::WRES, digits},
        {"the globals editor", globals_layouts::ZETT, blank},
        {"the globals editor", globals_layouts::AXID, blank},
        {"the globals editor", globals_layouts::WAVE, blank},
        {"the globals editor", globals_layouts::BKGR, digits},
        {"the globals editor", globals_layouts::CZET, blank},
        {"the globals editor", globals_layouts::CAXI, blank},
        {"the globals editor", globals_layouts::CWAV, blank},
        {"the globals editor", globals_layouts::CBKG, blank},
        {"the phase editor", phase_layouts::PHNA, blank},
        {"the phase editor", phase_layouts::PHMW, blank},
        {"the phase editor", phase_layouts::SCAL, blank},
        {"the phase editor", phase_layouts::CSCA, blank},
        {"the phase editor", phase_layouts::CELL, blank},
        {"the phase editor", phase_layouts::CCEL, blank},
        {"the phase editor", phase_layouts::ASYM, blank},
        {"the phase editor", phase_layouts::ASYM_FLAG, blank},
        {"the phase editor", phase_layouts::CASY, blank},
        {"the phase editor", phase_layouts::HWTH, digits},
        {"the phase editor", phase_layouts::CHWT, blank},
        {"the phase editor", phase_layouts::STSZ, digits},
        {"the phase editor", phase_layouts::CSTS, blank},
        {"the phase editor", phase_layouts::PKSH, blank},
        {"the phase editor", phase_layouts::CPKS, blank},
        {"the atom editors", phase_layouts::XYZ, blank},
        {"the atom editors", phase_layouts::BETA, digits},
        {"the atom editors", phase_layouts::CXYZ, blank},
        {"the atom editors", phase_layouts::CBET, blank},
        {"New project and the CIF import", new_project_layouts::PHNA, blank},
        {"New project and the CIF import", new_project_layouts::CELL, blank},
        {"New project and the CIF import", new_project_layouts::SDCE, blank},
        {"New project and the CIF import", new_project_layouts::XYZ, blank},
        {"New project and the CIF import", new_project_layouts::SDXY, blank},
        {"New project and the CIF import", new_project_layouts::BETA, digits},
        {"New project and the CIF import", new_project_layouts::SDBE, blank},
        {"Add atoms", fourier_atom_layouts::PHNA, blank},
        {"Add atoms", fourier_atom_layouts::XYZ, blank},
        {"Add atoms", fourier_atom_layouts::BETA, digits},
        {"Add atoms", fourier_atom_layouts::CXYZ, blank},
        {"Add atoms", fourier_atom_layouts::CBET, blank},
        {"the crystallinity command", CRYS_LAYOUT, blank},
        {"the distance options", DIST_LAYOUT, blank},
        {"the table options", TABL_LAYOUT, blank},
        {"the Fourier options", FORD_LAYOUT, blank},
        {"the Fourier options", FLIM_LAYOUT, blank},
        {"the run's rewrite", rew::SCAL, blank},
        {"the run's rewrite", rew::SDSC, blank},
        {"the run's rewrite", rew::CELL, blank},
        {"the run's rewrite", rew::SDCE, blank},
        {"the run's rewrite", rew::PHMW, blank},
        {"the run's rewrite", rew::ASYM, blank},
        {"the run's rewrite", rew::SDAS, blank},
        {"the run's rewrite", rew::STSZ, digits},
        {"the run's rewrite", rew::SDTZ, digits},
        {"the run's rewrite", rew::HWTH3, digits},
        {"the run's rewrite", rew::SDHW3, digits},
        {"the run's rewrite", rew::PKSH3, blank},
        {"the run's rewrite", rew::SDPK3, blank},
        {"the run's rewrite", rew::HWTH6, digits},
        {"the run's rewrite", rew::SDHW6, digits},
        {"the run's rewrite", rew::PKSH6, blank},
        {"the run's rewrite", rew::SDPK6, blank},
        {"the run's rewrite", rew::CNOM, blank},
        {"the run's rewrite", rew::XYZ, blank},
        {"the run's rewrite", rew::BETA, digits},
        {"the run's rewrite", rew::SDXY, blank},
        {"the run's rewrite", rew::SDBE, digits},
        {"the run's rewrite", rew::ZETT, blank},
        {"the run's rewrite", rew::AXID, blank},
        {"the run's rewrite", rew::WAVE, blank},
        {"the run's rewrite", rew::BGSC, blank},
        {"the run's rewrite", rew::BKGR, digits},
        {"the run's rewrite", rew::SDBK, digits},
        {"the result records", res::RVAL, blank},
        {"the result records", res::CIF2, blank},
        {"the result records", res::CRYS, blank},
    };
    int rows = 0;
    for (const Written& w : writers) {
        const std::string key = Key4(fixed::formatLine(w.layout, 1));
        const auto readers = readersOf.find(key);
        ASSERT_NE(readers, readersOf.end()) << "no readers listed for " << key;
        // One row per writer and reader.
        for (const Reader& reader : readers->second) {
            CheckRow({w.writer, w.layout, w.decimals, {reader}});
            ++rows;
        }
    }
    EXPECT_GT(rows, 150);
    FreeProjectRecords();
}

// Values at the magnitudes real data give, in every record a run or an
// editor writes them into: each reader takes the value the writer meant, to
// the layout's last decimal where the field shows it with a blank before it,
// to three significant digits always (a power-series background term of
// 1E-09 among them), and never as zero.
TEST(RecordRoundTrip, ValuesAtTheMagnitudesRealDataGive) {
    kit::InstallHeadless();
    namespace rew = engine::rewrite_layouts;
    const Decimals blank = Decimals::LeadingBlank, digits = Decimals::KeepDigits;
    const std::vector<double> background = {1e-9, 1.5123e-6, 4.0e-8, -1.5123e-9, 8.29e-5, -7.18e-6,
                                            0.1,  25.6,      15231947, 99999992, -9999999};
    const std::vector<double> shape = {1.4e-5, 1.45e-5, 1.4e-7, 0.5, -0.02, 2.399139};
    const std::vector<double> zero = {0.004047, -0.0123456, 1e-7, 0.002877, 0.00639};
    const std::vector<double> cell = {4.359612, 4.350949, 102.838448, 20.123456, 1e-6};
    const std::vector<double> occupancy = {0.33333, 0.333333, 0.5, 1e-6, -0.25};
    const std::vector<double> relaxation = {0.005, 0.004, 0.05, 9.99, 0.01, 0.3};
    const std::vector<double> scale = {1.2345678e-4, 2.7694e-3, 15231947};
    const std::vector<double> backgroundScale = {1500, 99999992, -9999999, 1.23e-5, 1.5};
    struct Row {
        const char* writer;
        std::string_view layout;
        Decimals form;
        size_t field;   // among the layout's data fields
        const std::vector<double>& values;
    } rows[] = {
        {"the run's rewrite", rew::BKGR, digits, 0, background},
        {"the run's rewrite", rew::BKGR, digits, 4, background},
        {"the globals editor", globals_layouts::BKGR, digits, 2, background},
        {"the run's rewrite", rew::PKSH3, blank, 0, shape},
        {"the phase editor", phase_layouts::PKSH, blank, 1, shape},
        {"the run's rewrite", rew::HWTH3, digits, 2, shape},
        {"the run's rewrite", rew::ZETT, blank, 0, zero},
        {"the globals editor", globals_layouts::ZETT, blank, 3, zero},
        {"the run's rewrite", rew::AXID, blank, 0, zero},
        {"the globals editor", globals_layouts::AXID, blank, 2, zero},
        {"the run's rewrite", rew::CELL, blank, 0, cell},
        {"the phase editor", phase_layouts::CELL, blank, 2, cell},
        {"the run's rewrite", rew::XYZ, blank, 5, occupancy},
        {"the atom editors", phase_layouts::XYZ, blank, 5, occupancy},
        {"the run's rewrite", rew::BETA, digits, 1, occupancy},
        {"the controls editor", controls_layouts::RELX, blank, 1, relaxation},
        {"the controls editor", controls_layouts::RELX, blank, 2, relaxation},
        {"the controls editor", controls_layouts::RELX, blank, 5, relaxation},
        {"the run's rewrite", rew::SCAL, blank, 0, scale},
        {"the phase editor", phase_layouts::SCAL, blank, 0, scale},
        {"the run's rewrite", rew::BGSC, blank, 0, backgroundScale},
        {"the files editor", files_layouts::BGSC, blank, 0, backgroundScale},
        // The e.s.d.s beside them, read by TABLE and DISTAN.
        {"the run's rewrite", rew::SDCE, blank, 0, cell},
        {"the run's rewrite", rew::SDXY, blank, 2, occupancy},
        {"the run's rewrite", rew::SDBK, digits, 0, background},
        {"the run's rewrite", rew::SDPK3, blank, 1, shape},
    };
    int checked = 0;
    for (const Row& row : rows) {
        const std::vector<fixed::DataField> fields = fixed::DataFields(row.layout);
        ASSERT_LT(row.field, fields.size());
        const fixed::DataField& f = fields[row.field];
        size_t ordinal = 0;   // the value's place among the numbers the readers take
        for (size_t k = 0; k < row.field; ++k) ordinal += fields[k].kind != 'A';
        std::vector<std::string> texts;
        std::vector<fixed::Value> values = BaseValues(fields, texts);
        const std::string key = Key4(fixed::formatLine(row.layout, 1));
        for (const double magnitude : row.values) {
            const float v = float(magnitude);
            values[row.field] = double(v);
            const fixed::RecordText line =
                FormatRecordLine(row.layout, values, std::vector<Decimals>(values.size(), row.form));
            SCOPED_TRACE(std::string(row.writer) + " " + std::string(row.layout) + ", value " +
                         std::to_string(row.field + 1) + " = " + std::to_string(magnitude) + ": [" + line.line + "]");
            ASSERT_TRUE(line.ReadsBack()) << fixed::LostValueText(key, line);
            // The layout's last decimal with a blank before the value, where
            // the field has room for it; three significant digits in any case.
            const bool decimalsShown = f.kind == 'F' && std::fabs(v) < std::pow(10.0, f.width - 3 - f.decimals);
            const double digitUnit = std::pow(10.0, std::floor(std::log10(std::fabs(double(v)))) - 2);
            const double tolerance = f.kind == 'E' ? 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(double(v)))) + 1 - f.decimals)
                                     : decimalsShown ? std::min(0.5 * std::pow(10.0, -f.decimals), 0.5 * digitUnit)
                                                     : 0.5 * digitUnit;
            for (const Reader& reader : ReadersOf().at(key)) {
                Hold(line.line);
                const Taken t = reader.read(key);
                ASSERT_TRUE(t.ok) << reader.name;
                ASSERT_LT(ordinal, t.numbers.size()) << reader.name;
                const double r = float(t.numbers[ordinal]);
                EXPECT_NE(r, 0.0) << reader.name;
                EXPECT_LE(std::fabs(r - double(v)), tolerance * 1.000001 + 1e-7 * std::fabs(double(v))) << reader.name;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 300);
    FreeProjectRecords();
}

// A dialog's range holds every value the program writes into its field, a
// run's rewrite included: from the most negative to the largest number the
// record's layout takes in the form its writers write it (BKGR and BGSC from
// -9999999 to 99999999).
TEST(RecordRoundTrip, EveryRangeHoldsWhatTheProgramWritesIntoItsField) {
    namespace rew = engine::rewrite_layouts;
    const Decimals blank = Decimals::LeadingBlank, digits = Decimals::KeepDigits;
    struct Bound {
        int dialog;
        std::vector<int> fields;   // the controls, or a grid's columns (grid given)
        std::string_view layout;
        Decimals form;
        size_t firstField;         // the layout's data field of the first control
        int grid = 0;
    };
    const std::vector<Bound> bounds = {
        {112, {1156, 1157, 1158}, rew::ZETT, blank, 0},
        {112, {1162, 1163, 1164}, rew::AXID, blank, 0},
        {112, {1168}, rew::WAVE, blank, 0},
        {112, {1172, 1174, 1177, 1176, 1178}, rew::BKGR, digits, 0},
        {112, {1212, 1214, 1217, 1216, 1218}, rew::BKGR, digits, 0},
        {101, {1020}, rew::BGSC, blank, 0},
        {104, {1126, 1128}, controls_layouts::ELAM, blank, 0},   // Globals' Update writes the wavelength
        {113, {1231}, rew::SCAL, blank, 1},
        {113, {1285, 1233, 1290}, rew::ASYM, blank, 0},
        {113, {1242, 1246, 1250, 1243, 1247, 1251}, rew::CELL, blank, 0},
        {113, {1254, 1258, 1262, 1255, 1259, 1263}, rew::HWTH6, digits, 0},
        {113, {1266, 1268}, rew::STSZ, digits, 0},
        {113, {1270, 1274, 1278, 1271, 1275, 1279}, rew::PKSH6, blank, 0},
        {113, {3, 4, 5, 6, 7}, rew::XYZ, blank, 2, 1292},
        {113, {13, 14, 15, 16, 17, 18}, rew::BETA, digits, 1, 1292},
        {114, {1056, 1057, 1058, 1059, 1060}, rew::XYZ, blank, 2},
        {114, {1316, 1317, 1318, 1319, 1320, 1321}, rew::BETA, digits, 1},
        {117, {1063, 1064, 1065, 1066, 1067}, rew::XYZ, blank, 2},
        {123, {1366, 1368}, engine::result_layouts::CRYS, blank, 2},
    };
    int checked = 0;
    for (const Bound& b : bounds) {
        kit::DialogTemplate t;
        std::string error;
        ASSERT_TRUE(kit::LoadDialogResource(b.dialog, t, error)) << error;
        std::vector<kit::DialogControl> columns;
        if (b.grid) {
            ASSERT_TRUE(kit::LoadGridColumns(*t.Find(b.grid), columns, error)) << error;
        }
        const std::vector<fixed::DataField> fields = fixed::DataFields(b.layout);
        for (size_t k = 0; k < b.fields.size(); ++k) {
            const kit::DialogControl* c = b.grid ? &columns.at(size_t(b.fields[k] - 1)) : t.Find(b.fields[k]);
            ASSERT_NE(c, nullptr) << b.fields[k];
            SCOPED_TRACE("dialog " + std::to_string(b.dialog) + " field " + std::to_string(b.fields[k]) + " (" +
                         c->caption + "), " + std::string(b.layout));
            ASSERT_TRUE(c->ranged);
            const fixed::DataField& f = fields.at(b.firstField + k);
            EXPECT_LE(c->low, WrittenAs(f, b.form, Extreme(f, b.form, -1)));
            EXPECT_GE(c->high, WrittenAs(f, b.form, Extreme(f, b.form, 1)));
            ++checked;
        }
    }
    EXPECT_EQ(checked, 73);
}

// The numbers of the record lines of a file in their order, each with the
// key of its line.
std::vector<std::pair<std::string, std::string>> RecordNumbers(const std::filesystem::path& file) {
    std::vector<std::pair<std::string, std::string>> numbers;
    for (const std::string& line : ReadLines(file)) {
        if (line.size() < 11 || line == "END") continue;
        for (const std::string& t : Tokens(line, 0)) numbers.emplace_back(Key4(line), t);
    }
    return numbers;
}

// The numbers of each record kind in their order.
std::map<std::string, std::vector<std::string>> ByKey(const std::vector<std::pair<std::string, std::string>>& numbers) {
    std::map<std::string, std::vector<std::string>> byKey;
    for (const auto& [key, number] : numbers) byKey[key].push_back(number);
    return byKey;
}

// A ranged field of an editor: the dialog, and how a value reaches it (a
// field, or a grid cell of a sub-dialog that a button opens).
struct RangedField {
    int dialog;
    int field;
    std::string name;
    std::string low, high;
    int grid = 0, column = 0, opener = 0;
};

std::vector<RangedField> RangedFields(int dialog) {
    std::vector<RangedField> fields;
    kit::DialogTemplate t;
    std::string error;
    EXPECT_TRUE(kit::LoadDialogResource(dialog, t, error)) << error;
    for (const kit::DialogControl& c : t.controls) {
        if (c.ranged) fields.push_back({dialog, c.id, c.name.empty() ? c.caption : c.name, c.lowText, c.highText});
        std::vector<kit::DialogControl> columns;
        if (c.kind != kit::ControlKind::Grid || !kit::LoadGridColumns(c, columns, error)) continue;
        for (size_t k = 0; k < columns.size(); ++k)
            if (columns[k].ranged)
                fields.push_back({dialog, c.id, columns[k].caption, columns[k].lowText, columns[k].highText, c.id,
                                  int(k) + 1});
    }
    return fields;
}

// The end of a range as single precision holds it: the limit itself, or,
// beyond 2**24 where whole numbers are sparse, the nearest float inside the
// range (99999999 is 1E+08 in single precision).
std::string EndInside(const std::string& limit) {
    const double exact = std::strtod(limit.c_str(), nullptr);
    if (std::fabs(exact) < 16777216.0) return limit;
    float f = std::strtof(limit.c_str(), nullptr);
    while (std::fabs(double(f)) > std::fabs(exact)) f = std::nextafter(f, 0.0f);
    if (double(f) == exact) return limit;
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(f));
    return text;
}

// One digit beyond a range's upper limit.
std::string BeyondHigh(const std::string& limit) {
    std::ostringstream out;
    out << std::strtod(limit.c_str(), nullptr) * 10;
    return out.str();
}

// Every ranged field of the controls, globals and phase editors (and the
// grids of the atom types and of the phase's atoms) typed at the two ends of
// its range is written as typed: after OK the working copy holds that value.
// One digit beyond its upper end gives the range box and changes no record.
TEST(RecordRoundTrip, EditorFieldsAtTheEndsOfTheirRangesAreWrittenAsTyped) {
    struct Editor {
        int dialog;
        std::function<void()> open;
        int grid = 0, gridDialog = 0, opener = 0;
    };
    const Editor editors[] = {
        {104, EditControls},
        {112, EditGlobals},
        {113, [] { uiRequest().editPhaseNumber = 1; EditPhase(); }},
        {104, EditControls, 1139, 108, 1092},
        {113, [] { uiRequest().editPhaseNumber = 1; EditPhase(); }, 1292, 113},
    };
    // The example with the Rietveld asymmetry (its limit enabled), profile
    // and background terms, one atom type and a restraint (the restraint
    // weight enabled).
    ProjectScene scene(ExampleWithOneCycle({Rec("JOBT", "    0    1    2   -1    0    1    1    1"),
                                            Rec("ANOM", "Zn          0.10000   0.20000"), Rec("WRES", "      1.00"),
                                            Rec("CRES", "Si             1.890     2500."), Rec("LRES", "C        1")}));
    int checked = 0;
    for (const Editor& e : editors) {
        // An OK with nothing changed first: what the editor writes anyway.
        std::filesystem::copy_file(scene.Project(), scene.WorkingCopy(),
                                   std::filesystem::copy_options::overwrite_existing);
        if (e.opener) scene.kit->ScriptDialog(e.dialog).Press(e.opener).Press(1), scene.kit->ScriptDialog(e.gridDialog).Press(1);
        else scene.kit->ScriptDialog(e.dialog).Press(1);
        e.open();
        const std::string asWritten = ReadText(scene.WorkingCopy());
        const auto unchanged = RecordNumbers(scene.WorkingCopy());
        const kit::RecordedDialog* shown = scene.kit->LastDialog(e.dialog);
        for (const RangedField& f : e.grid ? RangedFields(e.gridDialog) : RangedFields(e.dialog)) {
            if (f.grid != e.grid || (!e.grid && !shown->IsEnabled(f.field))) continue;   // kept as read
            SCOPED_TRACE("dialog " + std::to_string(f.dialog) + " field " + std::to_string(f.field) + " (" + f.name +
                         ") column " + std::to_string(f.column));
            // The value typed and OK; after a refusal, Cancel.
            auto run = [&](const std::string& value) {
                WriteText(scene.WorkingCopy(), asWritten);
                scene.kit->boxes.clear();
                if (e.opener) {
                    scene.kit->ScriptDialog(e.dialog).Press(e.opener).Press(1);
                    scene.kit->ScriptDialog(e.gridDialog).Cell(e.grid, 1, f.column, value).Press(1).Press(2);
                } else if (e.grid) {
                    scene.kit->ScriptDialog(e.dialog).Cell(e.grid, 1, f.column, value).Press(1).Press(2);
                } else {
                    scene.kit->ScriptDialog(e.dialog).Set(f.field, value).Press(1).Press(2);
                }
                e.open();
                return RecordNumbers(scene.WorkingCopy());
            };
            for (const std::string& typed : {EndInside(f.low), EndInside(f.high)}) {
                const auto numbers = run(typed);
                ASSERT_TRUE(scene.kit->boxes.empty()) << typed << ": " << scene.kit->boxes[0].text;
                ASSERT_EQ(numbers.size(), unchanged.size()) << typed;
                // The value as typed among the numbers that changed (the phase
                // editor may change others with it: a cell edge changes the
                // site flags of atoms on special positions), or among those
                // that were there.
                const float value = std::strtof(typed.c_str(), nullptr);
                auto is = [&](const std::pair<std::string, std::string>& n) {
                    return std::strtof(n.second.c_str(), nullptr) == value;
                };
                bool found = std::any_of(unchanged.begin(), unchanged.end(), is);
                for (size_t k = 0; k < numbers.size(); ++k) found = found || (numbers[k] != unchanged[k] && is(numbers[k]));
                EXPECT_TRUE(found) << typed << " is not among the numbers written";
            }
            ++checked;
            // One digit beyond (the range box is the kit's, the same for every
            // field: the phase editor's many fields are left to the others).
            if (e.dialog == 113) continue;
            const std::string beyond = BeyondHigh(f.high);
            run(beyond);
            ASSERT_EQ(scene.kit->boxes.size(), 1u) << beyond;
            EXPECT_NE(scene.kit->boxes[0].text.find(" must be a "), std::string::npos) << beyond;
            // Each record kind as it was (a sub-dialog's Cancel leaves its
            // records where they stood, so lines of other kinds may move).
            EXPECT_TRUE(ByKey(RecordNumbers(scene.WorkingCopy())) == ByKey(unchanged)) << beyond;
        }
    }
    EXPECT_GT(checked, 80);
}

// A restraint made in the restraints dialog (the example's bond Si-C), its
// CRES record written by the phase editor's OK and read back by the phase
// editor and the refinement: distances and weights at the ends of their
// fields' ranges, and a weight with decimals. A weight beyond its range is
// refused in the dialog with the range box.
TEST(RecordRoundTrip, RestraintRecordsAsTheDialogWritesThem) {
    struct Row {
        const char* distance;
        const char* weight;
    } rows[] = {
        {"1.890", "2500"},
        {"99999.999", "9999999"},
        {"-9999.999", "-9999999"},
        {"1.890", "0.4"},
        {"1.890", "1234.567"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.distance) + " " + r.weight);
        ProjectScene scene(ExampleWithOneCycle({Rec("WRES", "      1.00")}));
        uiRequest().editPhaseNumber = 1;
        scene.kit->ScriptDialog(113).Press(1310).Press(1);
        scene.kit->ScriptDialog(120)
            .Change(1339, "1").Set(1342, "1.8").Set(1343, "1.95").Set(1344, r.distance).Set(1345, r.weight)
            .Press(1348).Cell(1349, 1, 4, "1").Press(1346).Press(1);
        EditPhase();
        ASSERT_TRUE(scene.kit->boxes.empty()) << scene.kit->boxes[0].text;
        const float distance = std::strtof(r.distance, nullptr), weight = std::strtof(r.weight, nullptr);

        ASSERT_GE(LoadProjectRecords(scene.WorkingCopy().string()), 1);
        ASSERT_TRUE(ReadProjectModel());
        FreeProjectRecords();
        const ModelRestraint& read = projectModel().restraints[0];
        ASSERT_GE(LoadProjectRecords(scene.WorkingCopy().string()), 1);
        int error = 0;
        engine::ReadRestraints(0, 0, error);   // the values are read before the atoms are looked up
        FreeProjectRecords();
        const engine::RestraintTable& t = engine::restraintTable();
        EXPECT_EQ(read.restraintDistances, distance);
        EXPECT_EQ(read.restraintWeights, weight);
        EXPECT_EQ(t.restraintDistance1[0], distance);
        EXPECT_EQ(t.restraintWeight1[0], weight);
    }
    // A weight of 1E+08 (or 1E+09) is refused where it is typed.
    ProjectScene scene(ExampleWithOneCycle({Rec("WRES", "      1.00")}));
    const std::string before = ReadText(scene.WorkingCopy());
    uiRequest().editPhaseNumber = 1;
    scene.kit->ScriptDialog(113).Press(1310).Press(2);
    scene.kit->ScriptDialog(120)
        .Change(1339, "1").Set(1342, "1.8").Set(1343, "1.95").Set(1344, "1.890").Set(1345, "1E+08").Press(1348)
        .Set(1345, "1E+09").Press(1348).Press(2);
    EditPhase();
    EXPECT_EQ(scene.kit->boxes.size(), 2u);
    for (const auto& box : scene.kit->boxes)
        EXPECT_EQ(box.text, "Restraint weight must be a number from -9999999 to 9999999");
    EXPECT_TRUE(ReadText(scene.WorkingCopy()) == before);
}

}  // namespace
}  // namespace korvane::test
