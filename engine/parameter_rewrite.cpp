// Parameter-block rewrite; see parameter_rewrite.hpp.
#include "engine/parameter_rewrite.hpp"

#include <span>
#include <string>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/record_lines.hpp"
#include "crystal/elements.hpp"

namespace korvane::engine {
namespace {

// An element number and atomic weight for a scattering-set name; 0 and 0 when
// its first two characters are no element symbol.
struct Element {
    int number = 0;
    float weight = 0;
};

// The symbol is the name's first two characters, padded with a blank; "O2-" looks up "O ". The
// weight is only looked up for a known element.
Element ElementOfSet(const std::string& name) {
    std::string symbol = name.substr(0, 2);
    symbol.resize(2, ' ');
    const int z = crystal::GetElementNumber(symbol);
    return {z, z > 0 ? crystal::GetAtomicWeight(z) : 0.0f};
}

void Write(const fixed::RecordText& record) {
    // The value is noted before the line is written, so the line still reaches the file.
    NoteUnwritableValue(record);
    WriteSlotLine(engineFiles().parameterFileSlot, record.line);
}

// A record of the block: every F field keeps a blank before its value (a
// cell edge of 100 A or more takes one decimal fewer), so the record lookup,
// which joins the values at their blanks, reads back what was written.
template <class... Args>
void Record(std::string_view layout, const Args&... args) {
    Write(FormatRecord(fixed::Decimals::LeadingBlank, layout, args...));
}

// A record of refined values that the editors rewrite too (BKGR, STSZ, BETA,
// HWTH), or the e.s.d. record beside one (SDBK, SDTZ, SDBE, SDHW): its fields
// keep the digits the refinement found. The other e.s.d. records have the
// decimals of their values' records, which keep their layouts.
template <class... Args>
void RefinedRecord(std::string_view layout, const Args&... args) {
    Write(FormatRecord(fixed::Decimals::KeepDigits, layout, args...));
}

// Values of phase slots (1-based numbers) of one phase.
template <size_t N>
std::array<float, N> PhaseSlots(const std::array<float, PHASE_SLOTS>& row, const int (&slots)[N]) {
    std::array<float, N> out{};
    // The slot numbers are 1-based. ORIENTATION {12, 14, 13} therefore yields the values labelled
    // ASYM 1, ASYM 2 and ASYM 3, in that order.
    for (size_t i = 0; i < N; ++i) out[i] = row[slots[i] - 1];
    return out;
}

constexpr int WIDTH3[] = {3, 4, 5};
// WIDTH6 and SHAPE6 add the right side's slots (18-20 and 21-23) to the three left-side slots.
constexpr int WIDTH6[] = {3, 4, 5, 18, 19, 20};
constexpr int SHAPE3[] = {15, 16, 17};
constexpr int SHAPE6[] = {15, 16, 17, 21, 22, 23};
constexpr int ORIENTATION[] = {12, 14, 13};
constexpr int STRAIN_SIZE[] = {24, 25};

bool WavelengthCoded() {
    const GlobalParameters& g = globalParameters();
    // A wavelength with either a code or a codeword counts as coded.
    return g.globalCode[GLOBAL_WAVELENGTH] != 0 || g.globalCodeword[GLOBAL_WAVELENGTH] != 0;
}

// Codes of 0, negative codes and codes above MAX_REFINED_PARAMETERS count as not refined.
bool Refined(int code) { return code >= 1 && code <= MAX_REFINED_PARAMETERS; }

}  // namespace

std::string AtomNameField(int atom) {
    std::string name = atomTable().atomName[atom].substr(0, 4);
    name.resize(4, ' ');
    return name;
}

void PositionParameterBlock() {
    const int slot = engineFiles().parameterFileSlot;
    RewindSlot(slot);
    std::iostream& stream = SlotStream(slot);
    std::streamoff start = -1;
    std::string line;
    for (;;) {
        // The position is taken before each read, so start points at the beginning of the SCAL
        // line and not after it.
        const std::streamoff at = stream.tellg();
        if (!ReadSlotLine(slot, line)) break;
        if (line.compare(0, 4, "SCAL") == 0) {
            start = at;
            break;
        }
    }
    // Reading to the end sets eof and fail; without clear() the seekg that follows would not move
    // the stream.
    stream.clear();
    if (start >= 0)
        stream.seekg(start);
    else
        stream.seekg(0, std::ios::end);
}

void EndParameterBlock() {
    const int slot = engineFiles().parameterFileSlot;
    std::iostream& stream = SlotStream(slot);
    // Buffered records are flushed first, so the put position names the true end of the new block.
    // The truncation then drops any longer old block behind it. It must follow
    // PositionParameterBlock and the writes.
    stream.flush();
    TruncateSlot(slot, stream.tellp());
}

void AddAtomToComposition(PhaseComposition& sums, int phase, int atom, float lambdaK) {
    const AtomTable& atoms = atomTable();
    const ScatteringTables& scattering = scatteringTables();
    const int set = atoms.atomScatteringSet[atom];
    // An atom with no valid scattering set adds nothing to any sum.
    if (set < 1 || set > MAX_SCATTERING_SETS) return;
    const float n = static_cast<float>(symmetryData().operatorCount[phase]);
    const float g = atoms.atomValue[atom][ATOM_OCCUPANCY];
    const Element element = ElementOfSet(scattering.scatteringName[set - 1]);
    // Every sum is weighted by occupancy times the phase's operator count. An occupancy of 0.5
    // with 8 operators and a weight of 16 adds 64 to cellMass.
    sums.cellMass += g * n * element.weight;
    sums.absorption += g * n * scattering.fDoublePrime[set - 1] * lambdaK;
    sums.electronCount += g * n * static_cast<float>(element.number);
}

void WritePhaseCellRecords(int p, const SlotEsds& esds, const PhaseComposition& sums) {
    const auto& value = phaseStructure().phaseValue[p];
    const auto& e = esds.phase[p];
    const auto& cell = phaseStructure().directCell[p];
    Record(rewrite_layouts::SCAL, value[PHASE_SCALE], value[PHASE_OVERALL_B]);
    Record(rewrite_layouts::SDSC, e[PHASE_SCALE], e[PHASE_OVERALL_B]);
    Record(rewrite_layouts::CELL, cell);
    // Esd indices 5-10 are phase slots 6-11: the e.s.d.s of a, b, c, alpha, beta, gamma.
    Record(rewrite_layouts::SDCE, e[5], e[6], e[7], e[8], e[9], e[10]);
    Record(rewrite_layouts::PHMW, symmetryData().operatorCount[p], sums.cellMass, sums.absorption,
           sums.electronCount);
}

void WritePhaseProfileRecords(int p, const SlotEsds& esds) {
    const auto& value = phaseStructure().phaseValue[p];
    const auto& e = esds.phase[p];
    const int kind = phaseStructure().orientationKind[p];
    auto asym = [&] {
        Record(rewrite_layouts::ASYM, PhaseSlots(value, ORIENTATION), kind);
        Record(rewrite_layouts::SDAS, PhaseSlots(e, ORIENTATION));
    };
    auto strain = [&](bool withEsds) {
        RefinedRecord(rewrite_layouts::STSZ, PhaseSlots(value, STRAIN_SIZE));
        if (withEsds) RefinedRecord(rewrite_layouts::SDTZ, PhaseSlots(e, STRAIN_SIZE));
    };
    auto width3 = [&] {
        RefinedRecord(rewrite_layouts::HWTH3, PhaseSlots(value, WIDTH3));
        RefinedRecord(rewrite_layouts::SDHW3, PhaseSlots(e, WIDTH3));
    };
    auto shape3 = [&] {
        Record(rewrite_layouts::PKSH3, PhaseSlots(value, SHAPE3));
        Record(rewrite_layouts::SDPK3, PhaseSlots(e, SHAPE3));
    };
    // The record order depends on the profile. Profiles 3 and 5 write HWTH, ASYM, PKSH, then STSZ
    // without SDTZ. Profile 6 writes six-value HWTH with the right side, STSZ with SDTZ, ASYM,
    // then six-value PKSH. Every other profile writes HWTH, STSZ with SDTZ, ASYM, then PKSH.
    switch (engineJob().profileFunction) {
    case 3:
    case 5:
        width3();
        asym();
        shape3();
        strain(false);
        break;
    case 6:
        RefinedRecord(rewrite_layouts::HWTH6, PhaseSlots(value, WIDTH6));
        RefinedRecord(rewrite_layouts::SDHW6, PhaseSlots(e, WIDTH6));
        strain(true);
        asym();
        Record(rewrite_layouts::PKSH6, PhaseSlots(value, SHAPE6));
        Record(rewrite_layouts::SDPK6, PhaseSlots(e, SHAPE6));
        break;
    default:
        width3();
        strain(true);
        asym();
        shape3();
        break;
    }
}

void WriteScatteringRecords() {
    const ScatteringTables& s = scatteringTables();
    for (int set = 0; set < MAX_SCATTERING_SETS; ++set) {
        // A set whose first form-factor coefficient is 0 gets no CNOM record.
        if (s.formFactorCoeff[set][0] == 0) continue;
        std::string name = s.scatteringName[set].substr(0, 2);
        name.resize(2, ' ');
        Record(rewrite_layouts::CNOM, name, s.fPrime[set], s.fDoublePrime[set]);
    }
}

void WriteAtomRecords(int a) {
    const AtomTable& t = atomTable();
    const auto& v = t.atomValue[a];
    // The occupancy written is the value times the atom's first flag; the same product is applied
    // to its e.s.d. in WriteAtomEsdRecords.
    const float occupancy = v[ATOM_OCCUPANCY] * static_cast<float>(t.atomFlags[a][0]);
    Record(rewrite_layouts::XYZ, AtomNameField(a), t.atomScatteringSet[a], v[ATOM_X],
           v[ATOM_Y], v[ATOM_Z], occupancy, v[ATOM_B], t.atomFlags[a]);
    RefinedRecord(rewrite_layouts::BETA, AtomNameField(a), std::span(v).subspan(ATOM_BETA_FIRST, 6));
}

void WriteAtomEsdRecords(int a, const SlotEsds& esds) {
    const AtomTable& t = atomTable();
    const auto& e = esds.atom[a];
    const float occupancy = e[ATOM_OCCUPANCY] * static_cast<float>(t.atomFlags[a][0]);
    Record(rewrite_layouts::SDXY, AtomNameField(a), e[ATOM_X], e[ATOM_Y], e[ATOM_Z], occupancy,
           e[ATOM_B]);
    RefinedRecord(rewrite_layouts::SDBE, AtomNameField(a), std::span(e).subspan(ATOM_BETA_FIRST, 6));
}

void WritePatternRecords(const SlotEsds& esds) {
    const GlobalParameters& g = globalParameters();
    const auto& v = g.globalValue;
    const auto& e = esds.global;
    Record(rewrite_layouts::ZETT, v[0], v[1], v[2], e[0], e[1], e[2]);
    // ZETT carries global slots 1-3 and AXID carries slots 29-31, each followed by their e.s.d.s.
    Record(rewrite_layouts::AXID, v[28], v[29], v[30], e[28], e[29], e[30]);
    // The input step needs WAVE whenever the wavelength carries a codeword.
    if (WavelengthCoded()) {
        const bool refined = Refined(g.globalCode[GLOBAL_WAVELENGTH]);
        // An unrefined but coded wavelength is written from the instrument settings, with an
        // e.s.d. of 0.
        const float wavelength = refined ? v[GLOBAL_WAVELENGTH] : instrumentSettings().wavelength[0];
        Record(rewrite_layouts::WAVE, wavelength, refined ? e[GLOBAL_WAVELENGTH] : 0.0f);
    }
    // BGSC is written only for a positive background scale.
    if (v[GLOBAL_BACKGROUND_SCALE] > 0)
        Record(rewrite_layouts::BGSC, v[GLOBAL_BACKGROUND_SCALE], e[GLOBAL_BACKGROUND_SCALE]);
    if (engineJob().backgroundType < 1) {
        // Five records of five values cover the 25 background terms starting at
        // GLOBAL_BACKGROUND_FIRST. They are written only for background types below 1.
        for (int r = 0; r < 5; ++r)
            RefinedRecord(rewrite_layouts::BKGR, std::span(v).subspan(GLOBAL_BACKGROUND_FIRST + 5 * r, 5));
        for (int r = 0; r < 5; ++r)
            RefinedRecord(rewrite_layouts::SDBK, std::span(e).subspan(GLOBAL_BACKGROUND_FIRST + 5 * r, 5));
    }
}

}  // namespace korvane::engine
