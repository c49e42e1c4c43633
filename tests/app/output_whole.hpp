// What a whole file of each output of the names table holds, for the tests
// that check that a command leaves its output whole or the file that stood
// at its name untouched: a command stopped after it began writing may not
// leave a part of a file in place. Each kind is judged by what ends it or by
// the parts the project gives it (a block or a section per phase, a row per
// point), not by comparing it with another output of the program.
#pragma once
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/command_outputs.hpp"
#include "app/base/record_store.hpp"

namespace korvane::test {

// What the project of an output gives it.
struct OutputShape {
    int phases = 1;          // phases of the project (of all projects of a batch file); -1 not known
    int points = 0;          // points of its pattern summary (a line each); 0 when not known
    bool batchFile = false;  // the open file is a batch file: its backup is its list
};

namespace whole_detail {

inline std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

inline bool EndsWithNewline(const std::string& bytes) { return !bytes.empty() && bytes.back() == '\n'; }

// A CIF read as far as its syntax goes: its blocks with their data names and
// the loops' columns; fault says where the syntax breaks (a quote or a text
// field left open, a loop whose values do not fill its rows).
struct CifBlock {
    std::string name;
    std::vector<std::string> names;                  // data names, in loops or not
    std::map<std::string, std::string> items;        // the value of each data name outside loops
    std::vector<std::vector<std::string>> loops;     // the columns of each loop
    std::vector<std::vector<std::string>> values;    // the values of each loop
};
struct CifRead {
    std::vector<CifBlock> blocks;
    std::string fault;
};

inline CifRead ReadCif(const std::string& bytes) {
    CifRead cif;
    // The tokens, with text fields as one value each.
    struct Token {
        std::string text;
        bool value;   // quoted or a text field: never a keyword or a data name
    };
    std::vector<Token> tokens;
    const std::vector<std::string> lines = Lines(bytes);
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (!line.empty() && line[0] == ';') {   // a text field, to the next line that begins with ';'
            size_t end = n + 1;
            while (end < lines.size() && (lines[end].empty() || lines[end][0] != ';')) ++end;
            if (end == lines.size()) {
                cif.fault = "a text field from line " + std::to_string(n + 1) + " is never closed";
                return cif;
            }
            tokens.push_back({"text field", true});
            n = end;   // the closing line holds nothing after its ';' in the program's CIFs
            continue;
        }
        for (size_t i = 0; i < line.size();) {
            if (std::isspace(static_cast<unsigned char>(line[i]))) {
                ++i;
                continue;
            }
            if (line[i] == '#') break;
            if (line[i] == '\'' || line[i] == '"') {   // ends at the same quote before a blank or the line's end
                const char quote = line[i];
                size_t end = i + 1;
                while (end < line.size() &&
                       !(line[end] == quote &&
                         (end + 1 == line.size() || std::isspace(static_cast<unsigned char>(line[end + 1])))))
                    ++end;
                if (end == line.size()) {
                    cif.fault = "a quoted value on line " + std::to_string(n + 1) + " is never closed";
                    return cif;
                }
                tokens.push_back({line.substr(i + 1, end - i - 1), true});
                i = end + 1;
                continue;
            }
            size_t end = i;
            while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
            tokens.push_back({line.substr(i, end - i), false});
            i = end;
        }
    }
    auto keyword = [](const Token& t, const char* word) {
        if (t.value || t.text.size() < std::strlen(word)) return false;
        for (size_t k = 0; k < std::strlen(word); ++k)
            if (std::tolower(static_cast<unsigned char>(t.text[k])) != word[k]) return false;
        return true;
    };
    auto structural = [&](const Token& t) {
        return !t.value && (t.text[0] == '_' || keyword(t, "data_") || keyword(t, "loop_") || keyword(t, "global_"));
    };
    for (size_t i = 0; i < tokens.size();) {
        const Token& t = tokens[i];
        if (keyword(t, "data_")) {
            cif.blocks.push_back({t.text.substr(5), {}, {}, {}, {}});
            ++i;
            continue;
        }
        if (cif.blocks.empty()) {
            cif.fault = "'" + t.text + "' before the first data block";
            return cif;
        }
        CifBlock& block = cif.blocks.back();
        if (keyword(t, "loop_")) {
            std::vector<std::string> columns, values;
            for (++i; i < tokens.size() && !tokens[i].value && tokens[i].text[0] == '_'; ++i)
                columns.push_back(tokens[i].text);
            for (; i < tokens.size() && !structural(tokens[i]); ++i) values.push_back(tokens[i].text);
            if (columns.empty() || values.empty() || values.size() % columns.size() != 0) {
                cif.fault = "a loop of " + std::to_string(columns.size()) + " columns holds " +
                            std::to_string(values.size()) + " values in block " + block.name;
                return cif;
            }
            block.names.insert(block.names.end(), columns.begin(), columns.end());
            block.loops.push_back(columns);
            block.values.push_back(values);
            continue;
        }
        if (!t.value && t.text[0] == '_') {
            if (i + 1 == tokens.size() || structural(tokens[i + 1])) {
                cif.fault = t.text + " has no value in block " + block.name;
                return cif;
            }
            block.names.push_back(t.text);
            block.items[t.text] = tokens[i + 1].text;
            i += 2;
            continue;
        }
        cif.fault = "a value '" + t.text + "' without a data name in block " + block.name;
        return cif;
    }
    return cif;
}

inline bool Holds(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
        if (n == name) return true;
    return false;
}

// The CIF of a project: its global block and one block per phase, each with
// its cell, space group and atom sites.
inline std::string CifFault(const std::string& bytes, const OutputShape& shape) {
    const CifRead cif = ReadCif(bytes);
    if (!cif.fault.empty()) return cif.fault;
    if (cif.blocks.empty() || cif.blocks[0].name != "global") return "no global block first";
    const int phases = int(cif.blocks.size()) - 1;
    if (phases < 1 || (shape.phases > 0 && phases != shape.phases))
        return std::to_string(phases) + " phase blocks for " + std::to_string(shape.phases) + " phases";
    for (size_t b = 1; b < cif.blocks.size(); ++b)
        for (const char* name : {"_cell_length_a", "_symmetry_space_group_name_H-M", "_atom_site_label"})
            if (!Holds(cif.blocks[b].names, name)) return "block " + cif.blocks[b].name + " lacks " + name;
    return "";
}

// The raw-data report: one block whose loop holds a row for each point,
// numbered from 1.
inline std::string RawDataFault(const std::string& bytes, const OutputShape& shape) {
    const CifRead cif = ReadCif(bytes);
    if (!cif.fault.empty()) return cif.fault;
    if (cif.blocks.size() != 1 || cif.blocks[0].loops.size() != 1) return "not one block with one loop";
    const std::vector<std::string>& columns = cif.blocks[0].loops[0];
    const std::vector<std::string>& values = cif.blocks[0].values[0];
    if (columns.empty() || columns[0] != "_pd_proc_point_id") return "no loop of points";
    const size_t rows = values.size() / columns.size();
    for (size_t r = 0; r < rows; ++r)
        if (values[r * columns.size()] != std::to_string(r + 1)) return "row " + std::to_string(r + 1) + " is missing";
    if (shape.points > 0 && rows != size_t(shape.points))
        return std::to_string(rows) + " rows for " + std::to_string(shape.points) + " points";
    return "";
}

// A listing with a section for each phase (of the project, or of each
// project of a batch file in turn): lines that begin, after their blanks,
// with the section's heading.
inline std::string SectionsFault(const std::string& bytes, const OutputShape& shape, const std::string& heading) {
    int sections = 0;
    for (const std::string& line : Lines(bytes)) {
        const size_t text = line.find_first_not_of(' ');
        sections += text != std::string::npos && line.compare(text, heading.size(), heading) == 0 ? 1 : 0;
    }
    if (shape.phases >= 0 && sections != shape.phases)
        return std::to_string(sections) + " sections \"" + heading + "\" for " + std::to_string(shape.phases) +
               " phases";
    return "";
}

// A table: a section for each phase ("Phase no.  1"), and with the
// extracted intensities their rows numbered from 1, one for each Bragg
// reflection its phases count after a run ("RB =  7.53    6 Bragg
// reflections."). A phase whose line the run did not give (one whose R_B
// it could not work out, at a scale below zero, say) leaves the rows
// uncounted.
inline std::string TableFault(const std::string& bytes, const OutputShape& shape) {
    if (std::string fault = SectionsFault(bytes, shape, "Phase no. "); !fault.empty()) return fault;
    const std::vector<std::string> lines = Lines(bytes);
    int reflections = 0, phases = 0, counted = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        const size_t text = lines[n].find_first_not_of(' ');
        if (text != std::string::npos && lines[n].compare(text, 10, "Phase no. ") == 0) ++phases;
        const size_t at = lines[n].find(" Bragg reflections.");
        if (at != std::string::npos) {
            ++counted;
            std::istringstream in(lines[n].substr(0, at));
            std::string word, last;
            while (in >> word) last = word;
            reflections += std::atoi(last.c_str());
        }
        if (lines[n].find("Extracted Bragg intensities") == std::string::npos) continue;
        int rows = 0;
        for (size_t m = n + 1; m < lines.size(); ++m) {
            std::istringstream in(lines[m]);
            int number = 0;
            if (!(in >> number)) continue;   // the column heads and the blank lines
            if (number != rows + 1) return "extracted intensity row " + std::to_string(rows + 1) + " is missing";
            ++rows;
        }
        if (reflections > 0 && counted == phases && rows != reflections)   // a table of no run's result counts none
            return std::to_string(rows) + " extracted intensities of " + std::to_string(reflections) + " reflections";
        break;
    }
    return "";
}

inline uint32_t LittleEndian32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[at + size_t(k)]);
    return v;
}

}  // namespace whole_detail

// The numbers of the first record of key in project text, split at blanks
// and commas.
inline std::vector<float> RecordNumbers(const std::string& text, std::string_view key) {
    std::string data;
    std::vector<float> numbers;
    if (!FindRecordInText(text, key, data)) return numbers;
    for (char& ch : data)
        if (ch == ',') ch = ' ';
    std::istringstream in(data);
    for (float v; in >> v;) numbers.push_back(v);
    return numbers;
}

// What the outputs of a project of that text hold: its phases (JOBT item
// 3), and the points of its pattern summary, a line each, when there is one.
inline OutputShape OutputShapeOf(const std::string& text, const std::string& summary = "") {
    OutputShape shape;
    const std::vector<float> jobt = RecordNumbers(text, "JOBT");
    if (jobt.size() >= 3) shape.phases = std::max(1, int(jobt[2]));
    for (const std::string& line : whole_detail::Lines(summary)) shape.points += line.empty() ? 0 : 1;
    return shape;
}

// What the outputs that take the projects of a batch file hold (the tables
// and the distance listing of a batch file): a section for each phase of
// each project its lines name in folder, read as those commands read them
// (a name without an extension with ".rec"). A name where nothing stands
// gives none; a file that holds no project, an unknown count.
inline OutputShape OutputShapeOfList(const std::string& list, const std::filesystem::path& folder) {
    OutputShape shape{0, 0, true};
    for (const std::string& line : whole_detail::Lines(list)) {
        std::string name = line.substr(0, line.find_last_not_of(' ') + 1);
        if (name.empty()) continue;
        if (!std::filesystem::path(name).has_extension()) name += ".rec";
        std::error_code ec;
        if (!std::filesystem::is_regular_file(folder / name, ec)) continue;
        std::ifstream in(folder / name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!IsProjectFileText(text)) return OutputShape{-1, 0, true};
        shape.phases += OutputShapeOf(text).phases;
    }
    return shape;
}

// "" when bytes is a whole output of its kind for a project of that shape;
// otherwise what is missing.
inline std::string OutputWholeFault(CommandOutput output, const std::string& bytes, const OutputShape& shape) {
    using namespace whole_detail;
    if (output != CommandOutput::Jpg && output != CommandOutput::Bmp && output != CommandOutput::FourierPeaks &&
        !EndsWithNewline(bytes))
        return "it does not end with a line's end";
    switch (output) {
    case CommandOutput::Cif: return CifFault(bytes, shape);
    case CommandOutput::RawDataReport: return RawDataFault(bytes, shape);
    case CommandOutput::Table: return TableFault(bytes, shape);
    case CommandOutput::Distances: return SectionsFault(bytes, shape, "Cell parameters");   // one per phase
    case CommandOutput::FourierMap: {   // the map's sections end with a line beginning -100
        const std::vector<std::string> lines = Lines(bytes);
        if (lines.empty() || lines.back().find("-100.") != 0) return "no end line after the map's sections";
        return "";
    }
    case CommandOutput::FourierPeaks: {   // a peak record on each line, or no peak at all
        if (!bytes.empty() && !EndsWithNewline(bytes)) return "it does not end with a line's end";
        for (const std::string& line : Lines(bytes))
            if (line.rfind("XYZ ", 0) != 0 || line.size() < 70) return "a line that is no whole peak: " + line;
        return "";
    }
    case CommandOutput::Eps:
        return bytes.size() >= 6 && bytes.compare(bytes.size() - 6, 6, "%%EOF\n") == 0 ? "" : "no %%EOF at its end";
    case CommandOutput::Jpg:
        return bytes.size() > 4 && bytes.compare(0, 2, "\xFF\xD8") == 0 && bytes.compare(bytes.size() - 2, 2, "\xFF\xD9") == 0
                   ? ""
                   : "no JPEG start and end markers";
    case CommandOutput::Bmp:
        return bytes.size() > 54 && bytes.compare(0, 2, "BM") == 0 && LittleEndian32(bytes, 2) == bytes.size()
                   ? ""
                   : "not as long as its header says";
    case CommandOutput::Backup:
        return shape.batchFile || IsProjectFileText(bytes) ? "" : "it holds no project";
    }
    return "";
}

}  // namespace korvane::test
