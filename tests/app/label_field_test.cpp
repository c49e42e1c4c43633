// Labels through every writer of a label record and the record lookup: a
// label the editors accept reads back whole, with the values after it, from
// every record written with it; a label they refuse (LabelRefusal) does not
// from at least one. The labels are drawn from the characters users type
// into labels and those that end a label field or begin a value, four at
// most, as the atom records hold them.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "app/new_project.hpp"
#include "editors/controls_editor.hpp"
#include "editors/project_model.hpp"
#include "engine/parameter_rewrite.hpp"
#include "fourier/fourier_atoms.hpp"
#include "kit/headless.hpp"

namespace korvane::test {
namespace {

// The writers of records that carry a label: the phase editor, the run's
// rewrite, New project, Add atoms and the Controls editor's atom types.
const std::vector<std::string_view>& LabelWriters() {
    static const std::vector<std::string_view> layouts = {
        phase_layouts::XYZ,           phase_layouts::BETA,
        engine::rewrite_layouts::XYZ, engine::rewrite_layouts::BETA,
        engine::rewrite_layouts::SDXY, engine::rewrite_layouts::SDBE,
        new_project_layouts::XYZ,     new_project_layouts::BETA,
        new_project_layouts::SDXY,    new_project_layouts::SDBE,
        fourier_atom_layouts::XYZ,    fourier_atom_layouts::BETA,
        controls_layouts::ANOM,
    };
    return layouts;
}

// The record store holding line alone, as a load would leave it.
void Hold(const std::string& line) {
    std::vector<std::string>& lines = recordStore().lines;
    lines.assign(MAX_RECORD_LINES, std::string(RECORD_LINE_LENGTH, ' '));
    lines[0] = line.substr(0, RECORD_LINE_LENGTH);
    lines[0].resize(RECORD_LINE_LENGTH, ' ');
    lines[1] = "END";
    lines[1].resize(RECORD_LINE_LENGTH, ' ');
}

// Writes label and values drawn by random through layout and reads the
// record back; empty when label and values come back as written, else what
// came back.
std::string ReadBackProblem(std::string_view layout, const std::string& label, std::mt19937& random) {
    const std::vector<fixed::DataField> fields = fixed::DataFields(layout);
    std::vector<fixed::Value> values;
    std::vector<double> numbers;
    std::string written;
    std::uniform_int_distribution<int> type(1, 999), flag(0, 48), digits(-99999, 99999);
    for (const fixed::DataField& f : fields) {
        if (f.kind == 'A') {
            written = label.substr(0, std::min<size_t>(label.size(), size_t(f.width)));
            written.resize(size_t(f.width), ' ');   // as the writers pad a label
            values.emplace_back(std::string_view(written));
        } else if (f.kind == 'I') {
            numbers.push_back(numbers.empty() ? type(random) : flag(random));
            values.emplace_back(static_cast<long long>(numbers.back()));
        } else {
            numbers.push_back(digits(random) * std::pow(10.0, -f.decimals));
            values.emplace_back(numbers.back());
        }
    }
    const std::string line = fixed::detail::Join(fixed::FormatValues(layout, values, fixed::Decimals::LeadingBlank), false);
    Hold(line);
    std::string data;
    if (FindRecord(line.substr(0, 4), data) != 1) return "no record: " + line;
    const std::string field = data.substr(0, 10);
    std::string rest = data.substr(10);
    std::vector<double> read;
    for (size_t at = 0; at < size_t(TrimmedLength(rest));) {
        const size_t comma = std::min(rest.find(',', at), size_t(TrimmedLength(rest)));
        char* end = nullptr;
        const std::string token = rest.substr(at, comma - at);
        read.push_back(std::strtod(token.c_str(), &end));
        if (*end != '\0') return "[" + line + "] gives the value " + token;
        at = comma + 1;
    }
    if (std::string(TrimRight(field)) != std::string(TrimRight(written)))
        return "[" + line + "] gives the label [" + field + "]";
    if (read.size() != numbers.size()) return "[" + line + "] gives " + std::to_string(read.size()) + " values";
    for (size_t k = 0; k < read.size(); ++k)
        if (std::fabs(read[k] - numbers[k]) > 1e-6 * std::max(1.0, std::fabs(numbers[k])))
            return "[" + line + "] gives value " + std::to_string(k + 1) + " as " + std::to_string(read[k]);
    return std::string();
}

TEST(LabelField, TheLabelsTheEditorsAcceptAreTheLabelsEveryRecordHolds) {
    kit::InstallHeadless();
    std::mt19937 random(65);
    std::vector<std::string> labels = {"O1", "O 1", "Fe3+", "O2-", "Si12", "Zn", "P  1", " O1", "-1", "1.5",
                                       "O,1", "O\t1", "O -1", "O .5", "C 1.", "C +2", "Si 1"};
    const std::string characters = "OSiFeCa0123456789 +-.,\tEDd";
    std::uniform_int_distribution<size_t> length(1, 4), pick(0, characters.size() - 1);
    for (int n = 0; n < 4000; ++n) {
        std::string label;
        for (size_t k = length(random); k > 0; --k) label += characters[pick(random)];
        labels.push_back(label);
    }
    int refused = 0;
    for (const std::string& label : labels) {
        SCOPED_TRACE("label [" + label + "]");
        const bool accepted = LabelRefusal(label).empty();
        std::vector<std::string> problems;
        for (std::string_view layout : LabelWriters()) {
            const std::string problem = ReadBackProblem(layout, label, random);
            if (!problem.empty()) problems.push_back(problem);
        }
        if (accepted) {
            EXPECT_TRUE(problems.empty()) << problems.front();
        } else {
            ++refused;
            EXPECT_FALSE(problems.empty()) << LabelRefusal(label);
        }
    }
    EXPECT_GT(refused, 100);   // the draw reaches the labels refused
    FreeProjectRecords();
}

}  // namespace
}  // namespace korvane::test
