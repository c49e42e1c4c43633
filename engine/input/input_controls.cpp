/*
 * Reads the control records of the input step, one function per record group, each echoing what it
 * read to the listing and giving false after writing a failure line. The call order in
 * ReadEngineInput matters: the wavelengths come before the scattering sets, which look up form
 * factors at the first wavelength, and RELX stores the relaxation factors that switch codeword
 * records off in ReadGlobalParameters. Element data and the cylinder absorption table come through
 * the replaceable CrystalServices; an empty entry ends the step with a not-available line.
 */
#include "engine/input/input_controls.hpp"

#include <algorithm>
#include <span>
#include <type_traits>
#include <vector>

#include "app/base/text_routines.hpp"
#include "crystal/absorption.hpp"
#include "crystal/elements.hpp"
#include "engine/input/record_layouts.hpp"

namespace korvane::engine {
namespace {

// Writes the not-available line and gives false, so callers can return its result directly.
bool ServiceMissing(std::string_view what) {
    WriteFailure("(A,A)", " Not available in this build: ", what);
    return false;
}

// Cuts or blank-pads text to the four characters of a set name.
std::string Padded4(std::string_view text) {
    std::string s(text.substr(0, std::min<size_t>(text.size(), 4)));
    s.resize(4, ' ');
    return s;
}

// Job types 1 and 3 are the X-ray refinement and calculation; 2 and 4 are neutron jobs.
bool IsXRayJob() {
    const int type = engineJob().jobType;
    return type == 1 || type == 3;
}

template <class T>
void ZeroTargets(T& t) {
    // Clears a scalar target, or every element of a range target, the two kinds the codeword
    // records pass.
    if constexpr (std::is_arithmetic_v<T>)
        t = 0;
    else
        for (auto& x : t) x = 0;
}

// A codeword record that the relaxation factor of its group may switch off:
// it is read either way (one that cannot be read stops the run, as it stops
// the editors); when switched off or missing its codewords are 0.
template <class... Args>
bool ReadCodewordRecord(std::string_view key, std::string_view layout, bool enabled,
                        Args&... codewords) {
    const RecordResult r = ReadRecord(key, layout, codewords...);
    if (r == RecordResult::Failed) return false;
    // The record is read before enabled is tested, so a disabled record that cannot be read still
    // stops the step; the fold expression then zeroes each target in turn.
    if (r == RecordResult::Missing || !enabled) (ZeroTargets(codewords), ...);
    return true;
}

// ANOM while the sets are given: set n (0-based) from the record text.
bool ReadGivenSet(int n, const std::string& text, float wavelength) {
    ScatteringTables& tables = scatteringTables();
    const CrystalServices& services = crystalServices();
    std::string name;
    float fPrime = 0, fDoublePrime = 0;
    if (fixed::read(text, reads::ANOM, name, fPrime, fDoublePrime) != fixed::READ_OK) {
        WriteReadError("ANOM", text);
        return false;
    }
    tables.scatteringName[n] = Padded4(name);
    tables.fPrime[n] = fPrime;
    tables.fDoublePrime[n] = fDoublePrime;
    auto& coeff = tables.formFactorCoeff[n];
    // An element name takes nine form-factor coefficients from the table and, when f' was given as
    // 0, the tabulated f' and f'' from data items 9 and 10.
    const int z = services.elementNumber(tables.scatteringName[n]);
    if (z >= 1) {
        const auto data = services.scatteringData(wavelength, z);
        std::copy_n(data.begin(), 9, coeff.begin());
        if (fPrime == 0) {
            tables.fPrime[n] = data[9];
            tables.fDoublePrime[n] = data[10];
        }
        return true;
    }
    // For a neutron job a set that is no element keeps only what ANOM gave.
    if (!IsXRayJob()) return true;  // f' is the set's scattering length
    // A set that is no element: its X-ray form factor from the next AXTB,
    // BXTB and CXTB records.
    std::array<float, 4> a{}, b{};
    float c = 0;
    // Read in the order AXTB, BXTB, CXTB, each through a span over its targets; a missing part
    // writes its own line, and a missing or failed part ends the set.
    const struct {
        const char* key;
        const char* layout;
        std::span<float> targets;
    } parts[] = {
        {"AXTB", "(10X,4F10.0)", a}, {"BXTB", "(10X,4F10.0)", b}, {"CXTB", "(10X,F10.0)", {&c, 1}}};
    for (const auto& part : parts) {
        std::span<float> targets = part.targets;
        RecordResult r = ReadRecord(part.key, part.layout, targets);
        if (r == RecordResult::Missing)
            WriteFailure("(A)", " " + std::string(part.key) + " missing");
        if (r != RecordResult::Read) return false;
    }
    // a and b are interleaved as a0 b0 a1 b1 a2 b2 a3 b3, with c at index 8.
    for (int k = 0; k < 4; ++k) {
        coeff[2 * k] = a[k];
        coeff[2 * k + 1] = b[k];
    }
    coeff[8] = c;
    return true;
}

bool ReadGivenSets(float wavelength) {
    ScatteringTables& tables = scatteringTables();
    int n = 0;
    std::string text;
    while (FindRecord("ANOM", text)) {
        // Tested only after a record is found, so exactly MAX_SCATTERING_SETS records are accepted
        // and one more fails.
        if (n == MAX_SCATTERING_SETS) {
            WriteFailure("(A)", " Too many scattering sets (at most 100 ANOM records)");
            return false;
        }
        if (!ReadGivenSet(n, text, wavelength)) return false;
        ++n;
    }
    if (n == 0) {
        WriteFailure("(A)", " No scattering sets given");
        return false;
    }
    // The number of ANOM records found replaces the set count read from JOBT.
    engineJob().scatteringSetCount = n;
    // Neutron sets keep only f' as the scattering length; form factors and f'' are cleared,
    // including those taken from the element tables.
    if (!IsXRayJob()) {
        for (int s = 0; s < n; ++s) {
            tables.formFactorCoeff[s].fill(0.f);
            tables.fDoublePrime[s] = 0;
        }
    }
    return true;
}

// Every element becomes the set of its atomic number; ANOM records replace
// the anomalous terms of an element. False when an ANOM record cannot be
// read.
bool ReadElementSets(float wavelength) {
    ScatteringTables& tables = scatteringTables();
    const CrystalServices& services = crystalServices();
    // Set z-1 holds element z, for every element number.
    for (int z = 1; z <= crystal::ELEMENT_COUNT; ++z) {
        const auto data = services.scatteringData(wavelength, z);
        tables.scatteringName[z - 1] = Padded4(services.elementSymbol(z));
        std::copy_n(data.begin(), 9, tables.formFactorCoeff[z - 1].begin());
        tables.fPrime[z - 1] = data[9];
        tables.fDoublePrime[z - 1] = data[10];
    }
    std::string text;
    while (FindRecord("ANOM", text)) {
        std::string name;
        float fPrime = 0, fDoublePrime = 0;
        if (fixed::read(text, reads::ANOM, name, fPrime, fDoublePrime) != fixed::READ_OK) {
            WriteReadError("ANOM", text);
            return false;
        }
        const int z = services.elementNumber(Padded4(name));
        // An ANOM name that is no element is listed twice, first the name and then the whole
        // record text, and skipped; the step carries on.
        if (z >= 1) {
            tables.scatteringName[z - 1] = Padded4(name);
            tables.fPrime[z - 1] = fPrime;
            tables.fDoublePrime[z - 1] = fDoublePrime;
        } else {
            WriteListing("(a,a)", " Error reading anom", TrimRight(name));
            WriteListing("(a,a)", " Error reading anom", TrimRight(text));
        }
    }
    return true;
}

}  // namespace

CrystalServices DefaultCrystalServices() {
    CrystalServices s;
    s.elementNumber = crystal::GetElementNumber;
    s.elementSymbol = crystal::GetElementSymbol;
    // The services wrap crystal routines that fill an output array as functions that return the
    // array.
    s.scatteringData = [](float wavelength, int z) {
        std::array<float, crystal::SCATTERING_VALUES> values{};
        crystal::GetScatteringData(wavelength, z, values);
        return values;
    };
    s.cylinderAbsorption = [](float muR) {
        std::array<float, ABSORPTION_TABLE_SIZE> factors{};
        crystal::ComputeCylinderAbsorption(muR, factors);
        return factors;
    };
    return s;
}

CrystalServices& crystalServices() {
    static CrystalServices services = DefaultCrystalServices();
    return services;
}

bool ReadOutputControls() {
    EngineJob& job = engineJob();
    // Both start at 0, so a missing UTPT falls through to the defaults below.
    job.printControl = 0;
    job.correlationLimit = 0;
    if (!ReadOptionalRecord("UTPT", reads::UTPT, job.printControl, job.correlationLimit)) return false;
    if (job.printControl == 0) job.printControl = DEFAULT_PRINT_CONTROL;
    // A limit outside 50..100 takes the default; 40 or 0 both become DEFAULT_CORRELATION_LIMIT.
    if (job.correlationLimit < 50 || job.correlationLimit > 100)
        job.correlationLimit = DEFAULT_CORRELATION_LIMIT;

    // Element 0 of dsplList holds the count; the numbers are read into the elements after it.
    std::span<int> numbers(job.dsplList.begin() + 1, MAX_DSPL_ENTRIES);
    RecordResult r = ReadRecord("DSPL", "(14I5)", numbers);
    if (r == RecordResult::Failed) return false;
    if (r == RecordResult::Read) {
        int count = 0;
        while (count < MAX_DSPL_ENTRIES && numbers[count] >= 1) ++count;
        job.dsplList[0] = count;
    }
    return true;
}

bool ReadWavelengths() {
    InstrumentSettings& inst = instrumentSettings();
    InputStepValues& v = inputStepValues();
    v.wavelengthCodeword = 0;
    if (!ReadOptionalRecord("CWAV", reads::CWAV, v.wavelengthCodeword)) return false;
    // A zero or missing CWAV reads both wavelengths and the ratio from ELAM; any other codeword
    // reads one wavelength from WAVE and sets the second equal to it with weight 1.
    if (v.wavelengthCodeword == 0) {
        if (!ReadRequiredRecord("ELAM", reads::ELAM, inst.wavelength[0], inst.wavelength[1],
                                inst.wavelengthWeight[1]))
            return false;
    } else {
        if (!ReadRequiredRecord("WAVE", reads::WAVE, inst.wavelength[0])) return false;
        inst.wavelength[1] = inst.wavelength[0];
        inst.wavelengthWeight[1] = 1.0f;
    }
    // A zero second wavelength copies the first; a zero ratio also resets the second wavelength to
    // the first, even one that was given.
    if (inst.wavelength[1] == 0) inst.wavelength[1] = inst.wavelength[0];
    if (inst.wavelengthWeight[1] == 0) {
        inst.wavelength[1] = inst.wavelength[0];
        inst.wavelengthWeight[1] = 1.0f;
    }
    WriteListing("(' WAVELENGTHS                = ',$)");
    WriteListing("(2f9.6,'  RATIO =',f8.4)", inst.wavelength[0], inst.wavelength[1],
                 inst.wavelengthWeight[1]);
    // Set after the echo; the first wavelength always has weight 1.
    inst.wavelengthWeight[0] = 1.0f;
    return true;
}

bool ReadCorrections() {
    InstrumentSettings& inst = instrumentSettings();
    InputStepValues& v = inputStepValues();
    if (!ReadRequiredRecord("RLIM", reads::RLIM, inst.peakBase, inst.monochromatorCorrection,
                            inst.cylinderMuR, inst.asymmetryLimitAngle,
                            inst.synchrotronPolarisation, inst.guinierAngle,
                            v.autoDivergenceFootprint, inst.flatPlateMuT))
        return false;
    WriteListing("(' BASE OF PEAK               = ',$)");
    WriteListing("(F8.5,'  *2.0*HW')", inst.peakBase);
    WriteListing("(' MONOCHROMATOR CORRECTION   = ',F8.5)", inst.monochromatorCorrection);
    WriteListing("(' SYNCHROTRON POLARISATION   = ',F8.5)", inst.synchrotronPolarisation);
    WriteListing("(' GUINIER CORRECTION ANGLE   = ',F8.5)", inst.guinierAngle);
    WriteListing("(' Cylinder absorption muR    = ',F8.5)", inst.cylinderMuR);
    WriteListing("(' Flat plate absorption muT  = ',F8.5)", inst.flatPlateMuT);
    WriteListing("(' AUTODIVERGENCE FOOT-PRINT  = ',F8.5)", v.autoDivergenceFootprint);
    // A positive muR needs the absorption service, whose table replaces absorptionTable.
    if (inst.cylinderMuR > 0) {
        WriteListing("(' ABSORPTION CORRECTION')");
        WriteListing("(' FOR CYLINDER USING  MU*RS  = ',F8.5)", inst.cylinderMuR);
        const auto& absorption = crystalServices().cylinderAbsorption;
        if (!absorption) return ServiceMissing("cylinder absorption table");
        inst.absorptionTable = absorption(inst.cylinderMuR);
    }
    // The asymmetry limit angle is listed only for profile functions below 4.
    if (engineJob().profileFunction < 4) {
        WriteListing("(' ASYMMETRY CORRECTION FOR')");
        WriteListing("(' ANGLES LESS THAN           ',$)");
        WriteListing("(F8.3,' DEGREES ')", inst.asymmetryLimitAngle);
    }
    return true;
}

bool ReadCycleControls() {
    EngineJob& job = engineJob();
    InstrumentSettings& inst = instrumentSettings();
    InputStepValues& v = inputStepValues();
    auto& relax = v.relaxationFactors;
    // relax is the four-element array, read as one target in the order of the relaxation groups.
    if (!ReadRequiredRecord("RELX", reads::RELX, job.maxCycles, job.convergenceLimit, relax,
                            inst.rangeStart, inst.rangeStep, inst.rangeEnd))
        return false;
    // Negative factors become 0; a factor of 0 switches off the codeword records of its group in
    // ReadGlobalParameters.
    for (float& f : relax) f = std::max(f, 0.f);
    // A pattern calculation runs one cycle whatever RELX gives.
    if (job.jobType > 2) job.maxCycles = 1;
    WriteListing("(/' MAXIMUM NUMBER OF CYCLES                = ',$)");
    WriteListing("(5X,I5)", job.maxCycles);
    WriteListing("(' RELAXATION FACTORS')");
    constexpr std::string_view factorLines[] = {
        "(' FOR ATOMIC PARAMETERS                    = ',$)",
        "(' FOR THERMAL PARAMETERS                   = ',$)",
        "(' FOR PROFILE PARAMETERS                   = ',$)",
        "(' FOR OTHER PARAMETERS                     = ',$)"};
    for (int k = 0; k < 4; ++k) {
        WriteListing(factorLines[k]);
        WriteListing("(F10.4)", relax[k]);
    }
    WriteListing("(' EPS-VALUE                                = ',$)");
    WriteListing("(F10.4)", job.convergenceLimit);

    inst.diagonalDamping = 1.0f;
    RecordResult damp = ReadRecord("DAMP", reads::DAMP, inst.diagonalDamping);
    if (damp == RecordResult::Failed) return false;
    if (damp == RecordResult::Read) {
        // DAMP below 1 is raised to 1; without the record the damping stays 1 and nothing is
        // listed.
        inst.diagonalDamping = std::max(inst.diagonalDamping, 1.0f);
        WriteListing("(' DIAGONAL DAMPING                        ',$)");
        WriteListing("(' = ',F10.4)", inst.diagonalDamping);
    }

    ParameterLimits& limits = parameterLimits();
    int n = 0;
    std::vector<fixed::Value> pairs;
    // Up to MAX_PARAMETER_LIMITS LIMP records: the parameter numbers fill limitList from element
    // 1, the values fill limitValue from element 0, and limitList[0] gets the count, which
    // FinishCodeword tests before clipping any start value.
    while (n < MAX_PARAMETER_LIMITS) {
        RecordResult r =
            ReadRecord("LIMP", "(I5,F10.0)", limits.limitList[n + 1], limits.limitValue[n]);
        if (r == RecordResult::Failed) return false;
        if (r == RecordResult::Missing) break;
        ++n;
        // After the increment, limitList[n] and limitValue[n - 1] are the pair just read.
        pairs.emplace_back(static_cast<long long>(limits.limitList[n]));
        pairs.emplace_back(static_cast<double>(limits.limitValue[n - 1]));
    }
    limits.limitList[0] = n;
    if (n > 0) {
        WriteListing("(' LIMIT FOR PARAMETER   ',$)");
        // The layout repeats once per pair, so only the first limit line follows the open label.
        WriteListingOutput(fixed::FormatValues("(I6,17X,'= ',F10.4)", pairs));
    }

    // k refers to the stored count, so the count grows as rules are read; after MAX_BLOCK_RULES
    // records no further BLOK record is read here.
    int& k = v.blockRuleCount;
    k = 0;
    while (k < MAX_BLOCK_RULES) {
        BlockRule& rule = v.blockRules[k];
        RecordResult r = ReadRecord("BLOK", "(I5,F10.0,I5)", rule.blockedParameter, rule.value,
                                    rule.conditionParameter);
        if (r == RecordResult::Failed) return false;
        if (r == RecordResult::Missing) break;
        ++k;
    }
    for (int i = 0; i < k; ++i) {
        const BlockRule& rule = v.blockRules[i];
        // Three writes make one line per rule, the first two leaving it open.
        WriteListing("(' BLOCK PARAMETER    ',I6,$)", rule.blockedParameter);
        WriteListing("(' WHEN PARAMETER ',I3,$)", rule.conditionParameter);
        WriteListing("(' IS BELOW ',F8.4)", rule.value);
    }
    return true;
}

bool ReadExcludedRegions() {
    InstrumentSettings& inst = instrumentSettings();
    // The JOBT count, already held to 0..MAX_EXCLUDED_REGIONS, sets how many EXRG records are
    // required.
    for (int i = 0; i < engineJob().excludedRegionCount; ++i) {
        if (!ReadRequiredRecord("EXRG", reads::EXRG, inst.excludedFrom[i], inst.excludedTo[i]))
            return false;
        WriteListing("(' EXCLUDED REGION',$)");
        WriteListing("(32X,F5.1,' -',F5.1)", inst.excludedFrom[i], inst.excludedTo[i]);
    }
    return true;
}

bool ReadScatteringSets() {
    const CrystalServices& services = crystalServices();
    if (!services.elementNumber || !services.elementSymbol || !services.scatteringData)
        return ServiceMissing("element tables");
    // X-ray form factors are looked up at the first wavelength, neutron data at
    // NEUTRON_LOOKUP_WAVELENGTH.
    const float wavelength =
        IsXRayJob() ? instrumentSettings().wavelength[0] : NEUTRON_LOOKUP_WAVELENGTH;
    // A JOBT set count above 0 means the sets are given by ANOM records; otherwise every element
    // becomes a set.
    if (engineJob().scatteringSetCount > 0) {
        if (!ReadGivenSets(wavelength)) return false;
    } else if (!ReadElementSets(wavelength)) {
        return false;
    }
    // The usage marks start at 0 in every step.
    inputStepValues().scatteringSetUsage.fill(0);
    return true;
}

bool ReadGlobalParameters() {
    EngineJob& job = engineJob();
    GlobalParameters& g = globalParameters();
    InstrumentSettings& inst = instrumentSettings();
    const InputStepValues& v = inputStepValues();
    auto& value = g.globalValue;
    auto& code = g.globalCodeword;
    const bool otherOn = v.relaxationFactors[RELAX_OTHER] != 0;
    const bool profileOn = v.relaxationFactors[RELAX_PROFILE] != 0;
    // The refined-parameter count restarts here, before any codeword of the step is numbered.
    job.refinedCount = 0;

    // Zeroed before the optional record, so a missing ZETT leaves all three at 0.
    value[GLOBAL_ZERO_POINT] = value[GLOBAL_DISPLACEMENT] = value[GLOBAL_TRANSPARENCY] = 0;
    if (!ReadOptionalRecord("ZETT", reads::ZETT, value[GLOBAL_ZERO_POINT],
                            value[GLOBAL_DISPLACEMENT], value[GLOBAL_TRANSPARENCY]))
        return false;
    // CZET belongs to the other group: with that factor 0 its three codewords are read and then
    // set to 0.
    if (!ReadCodewordRecord("CZET", reads::CZET, otherOn, code[GLOBAL_ZERO_POINT],
                            code[GLOBAL_DISPLACEMENT], code[GLOBAL_TRANSPARENCY]))
        return false;
    WriteListing("(/' GLOBAL PARAMETERS AND CODEWORDS '/)");
    WriteListing("(' ZEROPOINT        ',3(F12.6,F12.2))", value[0], code[0], value[1], code[1],
                 value[2], code[2]);

    const int ax1 = GLOBAL_AXIAL_RATIO_1, ax2 = GLOBAL_AXIAL_RATIO_2;
    const int asym = GLOBAL_TRANSPARENCY_ASYMMETRY;
    value[ax1] = value[ax2] = value[asym] = 0;
    if (!ReadOptionalRecord("AXID", reads::AXID, value[ax1], value[ax2], value[asym])) return false;
    if (!ReadCodewordRecord("CAXI", reads::CAXI, profileOn, code[ax1], code[ax2], code[asym]))
        return false;
    // Only the codewords are cleared, the values stay: the axial ratios keep theirs only for
    // profile function 7 and the transparency asymmetry only for 8 and 9.
    if (job.profileFunction != 7) code[ax1] = code[ax2] = 0;
    if (job.profileFunction != 8 && job.profileFunction != 9) code[asym] = 0;
    WriteListing("(' AXIAL DIVERGENCE ',2(F12.6,F12.2))", value[ax1], code[ax1], value[ax2],
                 code[ax2]);
    WriteListing("(' TRANSP. ASYM.    ',(F12.6,F12.2))", value[asym], code[asym]);

    // Only a positive CWAV codeword makes the wavelength a global parameter, starting from the
    // first wavelength read from WAVE.
    if (v.wavelengthCodeword > 0) {
        value[GLOBAL_WAVELENGTH] = inst.wavelength[0];
        code[GLOBAL_WAVELENGTH] = v.wavelengthCodeword;
        WriteListing("(' Wavelength will be refined',f10.7,f10.2)", value[GLOBAL_WAVELENGTH],
                     code[GLOBAL_WAVELENGTH]);
    }

    const int bgs = GLOBAL_BACKGROUND_SCALE;
    if (!ReadCodewordRecord("CBGS", "(F10.0)", otherOn, code[bgs])) return false;
    if (!ReadOptionalRecord("BGSC", reads::BGSC, value[bgs])) return false;
    // The background scale is listed only when its codeword is positive.
    if (code[bgs] > 0)
        WriteListing("(' Background factor will be refined',f10.7,f10.2)", value[bgs], code[bgs]);

    // Background record r covers the five slots from GLOBAL_BACKGROUND_FIRST + 5r; r = 2 gives
    // first+10 to first+14.
    auto group = [](auto& slots, int r) {
        return std::span<float>(slots.begin() + GLOBAL_BACKGROUND_FIRST + 5 * r, 5);
    };
    // Every CBKG record is read before any BKGR record, each filling the next group of five.
    for (int r = 0; r < BACKGROUND_RECORDS; ++r) {
        std::span<float> codewords = group(code, r);
        if (!ReadCodewordRecord("CBKG", reads::CBKG, otherOn, codewords)) return false;
    }
    for (int r = 0; r < BACKGROUND_RECORDS; ++r) {
        std::span<float> values = group(value, r);
        // Each group is zeroed before its read, so a missing BKGR leaves that group at 0.
        std::fill(values.begin(), values.end(), 0.f);
        if (!ReadOptionalRecord("BKGR", reads::BKGR, values)) return false;
    }
    for (int r = 0; r < BACKGROUND_RECORDS; ++r) {
        WriteListing("(' BACKGROUND    ',5F12.1)", group(value, r));
        WriteListing("(15X,5F12.1)", group(code, r));
    }

    auto& crys = inst.crystallinityLimits;
    crys[0] = crys[1] = 0;
    // CRYS is optional; both limits start at 0 and are listed only when the record was read.
    const RecordResult r = ReadRecord("CRYS", reads::CRYS, crys);
    if (r == RecordResult::Failed) return false;
    if (r == RecordResult::Read)
        WriteListing("(/' Crystallity calculation limits ',2f10.2)", crys[0], crys[1]);
    return true;
}

}  // namespace korvane::engine
