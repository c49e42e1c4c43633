// The engine input step: the values it keeps for its later stages, the record
// read convention every stage follows, the listing writer with open lines,
// and ReadEngineInput with its frame (TITL, FRMT, JOBT and the banner).
// The stages live in input_controls.hpp and calibration_input.hpp.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "app/base/fixed_format.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_store.hpp"
#include "engine/engine_state.hpp"

namespace korvane::engine {

constexpr int MAX_BLOCK_RULES = 100;
constexpr int MAX_POLYNOMIAL_COEFFICIENTS = 10;
constexpr int MAX_SPLINE_KNOTS = 50;
constexpr int TITLE_LENGTH = 72;  // the job title; 70 of it are listed

// The four relaxation factors (elements of InputStepValues::relaxationFactors).
constexpr int RELAX_ATOMIC = 0;
constexpr int RELAX_THERMAL = 1;
constexpr int RELAX_PROFILE = 2;
constexpr int RELAX_OTHER = 3;

// A BLOK rule: fix every parameter coded with blockedParameter when the
// parameter coded with conditionParameter is below value.
struct BlockRule {
    int blockedParameter = 0;
    float value = 0;
    int conditionParameter = 0;
};

struct SplineKnot {
    double abscissa = 0;  // nominal two-theta of the knot
    double twoTheta = 0;
    double secondDerivative = 0;  // exactly 0 ends the interval search
};

// What the input step hands from one stage to the next; cleared when the step
// starts, so nothing carries over from an earlier project.
struct InputStepValues {
    int formatCode = 1;                        // FRMT, for the measured-pattern reader
    int binningFactor = 1;                     // JOBT item 8, at least 1
    int observedDataFlag = 0;                  // calculation with the measured pattern
    int noDataFlag = 0;                        // calculation without measured data
    float wavelengthCodeword = 0;              // CWAV
    float autoDivergenceFootprint = 0;         // RLIM item 7
    std::array<float, 4> relaxationFactors{};  // atomic, thermal, profile, other
    std::array<BlockRule, MAX_BLOCK_RULES> blockRules{};
    int blockRuleCount = 0;
    std::array<int, MAX_SCATTERING_SETS> scatteringSetUsage{};
    int calibrationKind = 0;  // 0 none, > 0 polynomial, < 0 cubic spline
    std::array<double, MAX_POLYNOMIAL_COEFFICIENTS> polynomialCoefficients{};
    int coefficientCount = 0;
    std::array<SplineKnot, MAX_SPLINE_KNOTS> splineKnots{};
    int knotCount = 0;
};
InputStepValues& inputStepValues();  // the step's one instance

// The stages of the step that are built in their own files: the measured
// pattern with its point grid (BuildPointGrid), the phase loop, and the end
// of the step. Each sets errorFlag to 1 on failure. A stage that is not
// installed ends the step with a listing line and the error flag.
struct InputStageHooks {
    std::function<void(int& errorFlag)> readMeasuredPattern;
    std::function<void(int& errorFlag)> readPhases;
    std::function<void(int& errorFlag)> finishInput;
};
InputStageHooks& inputStageHooks();
InputStageHooks DefaultInputStageHooks();  // the stages built so far

// Reads the project's records (the record store) into the engine blocks and
// writes the input echo at the head of the listing. refineFlag is 1 for a
// refinement job, 0 for a pattern calculation; errorFlag is 1 after a failure.
void ReadEngineInput(int& refineFlag, int& errorFlag);

// ---- the listing ----

// Writes through layout to the listing. A layout ending in "$" leaves its
// last line open; the next write continues it. A failing step's complaint
// goes through WriteFailureLine (engine_state.hpp).
void WriteListingOutput(const fixed::Output& out, bool complaint = false);

template <class... Args>
void WriteListing(std::string_view layout, const Args&... args) {
    auto values = fixed::detail::Collect(args...);
    WriteListingOutput(fixed::FormatValues(layout, values));
}
// The same for a failing step's complaint.
template <class... Args>
void WriteFailure(std::string_view layout, const Args&... args) {
    auto values = fixed::detail::Collect(args...);
    WriteListingOutput(fixed::FormatValues(layout, values), true);
}

// ---- reading a record ----

enum class RecordResult { Missing, Read, Failed };

// The complaints " KEY record missing" and " Error reading KEY record: "
// with the record's data as handed out, without trailing blanks.
void WriteRecordMissing(std::string_view key);
void WriteReadError(std::string_view key, std::string_view text);

// Looks up the next record of key and reads its data text through layout.
// A failed read writes the " Error reading " line and gives Failed; so do
// run-together values.
template <class... Args>
RecordResult ReadRecord(std::string_view key, std::string_view layout, Args&... targets) {
    std::string text;
    if (!FindRecord(key, text)) return RecordResult::Missing;
    if (HoldsRunTogetherValues(key, text) || HoldsSurplusValues(key, text) || fixed::read(text, layout, targets...) != fixed::READ_OK) {
        WriteReadError(key, text);
        return RecordResult::Failed;
    }
    return RecordResult::Read;
}

// A required record: Missing writes " KEY record missing". True when read.
template <class... Args>
bool ReadRequiredRecord(std::string_view key, std::string_view layout, Args&... targets) {
    RecordResult r = ReadRecord(key, layout, targets...);
    if (r == RecordResult::Missing) WriteRecordMissing(key);
    return r == RecordResult::Read;
}

// An optional record: true unless it was found and could not be read.
template <class... Args>
bool ReadOptionalRecord(std::string_view key, std::string_view layout, Args&... targets) {
    return ReadRecord(key, layout, targets...) != RecordResult::Failed;
}

// ---- the frame's own records ----

// TITL, FRMT and JOBT with the banner and the job lines; false on failure.
bool ReadJobRecords(int& refineFlag);

}  // namespace korvane::engine
