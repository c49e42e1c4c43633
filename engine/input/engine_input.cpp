/*
 * Runs the engine input step: it resets the step values, reads the job frame (title, pattern
 * format, job type) and then calls the reading stages in a fixed order, stopping at the first that
 * gives false. Every listing write goes through one shared open-line buffer that lets a layout
 * ending in "$" be continued by the next write. That buffer is flushed when the step ends, so a
 * failure leaves no half-written line behind. Stages built in other files are reached through
 * replaceable hooks.
 */
#include "engine/input/engine_input.hpp"

#include <algorithm>

#include "app/base/file_slots.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/text_routines.hpp"
#include "engine/input/calibration_input.hpp"
#include "engine/input/input_controls.hpp"
#include "engine/input/input_end.hpp"
#include "engine/input/phase_input.hpp"
#include "engine/input/point_grid.hpp"
#include "engine/input/record_layouts.hpp"

namespace korvane::engine {
namespace {

// The partial line left by a layout ending in "$"; shared by all listing writes and cleared at the
// start of each step.
std::string& openListingLine() {
    static std::string line;
    return line;
}

// The literature lines of the banner.
constexpr std::string_view METHOD_CITATIONS[] = {
    " PROFILE REFINEMENT OF POWDER DIFFRACTION PATTERNS BY THE RIETVELD METHOD;",
    " SEE THE PROGRAM DOCUMENTATION FOR THE FULL REFERENCES."};
constexpr std::string_view FIVE_PEAK_CITATION =
    " THE DOCUMENTATION OF THE FIVE-PEAK ASYMMETRIC PROFILE.";
constexpr std::string_view AXIAL_DIVERGENCE_CITATIONS[] = {
    " THE DOCUMENTATION OF THE AXIAL DIVERGENCE CORRECTION",
    " FOR POWDER DIFFRACTION PEAK SHAPES."};

constexpr std::string_view JOB_LINES[] = {"(' X-RAY REFINEMENTS')", "(' NEUTRON REFINEMENTS')",
                                          "(' X-RAY PATTERN CALCULATION')",
                                          "(' NEUTRON PATTERN CALCULATION')"};

// Cuts text to length or pads it with blanks to exactly length; "UNTITLED" with 72 gives 8 letters
// and 64 blanks.
std::string Padded(std::string_view text, size_t length) {
    std::string s(text.substr(0, std::min(text.size(), length)));
    s.resize(length, ' ');
    return s;
}

// TITL: the title is listed as read, then left-adjusted for the box.
void ReadTitle() {
    EngineJob& job = engineJob();
    job.jobTitle = Padded("UNTITLED", TITLE_LENGTH);
    std::string text;
    // Cut to 70 columns before padding to 72, so the last two columns of the title are always
    // blank.
    if (FindRecord("TITL", text)) job.jobTitle = Padded(Padded(text, 70), TITLE_LENGTH);
    WriteListing("(1X,A70/)", job.jobTitle);
    // The echo comes before AdjustLeft, so the listing shows the title with any leading blanks as
    // read.
    AdjustLeft(job.jobTitle);
}

// FRMT: the pattern format, 1 without the record; one that cannot be read
// stops the run, as it stops every other reader.
bool ReadFormatCode() {
    InputStepValues& v = inputStepValues();
    v.formatCode = 1;
    return ReadOptionalRecord("FRMT", "(I5)", v.formatCode);
}

void WriteBanner() {
    const EngineJob& job = engineJob();
    WriteListing("(' RIETVELD ANALYSIS PROGRAM QOLT 1'/)");
    WriteListing("(' ALL PUBLISHED USE SHOULD REFER TO :'/)");
    WriteListing("(A/A/)", METHOD_CITATIONS[0], METHOD_CITATIONS[1]);
    // Profile functions 4 and 5 add the five-peak reference and 7 the axial divergence reference;
    // the others list only the general lines.
    if (job.profileFunction == 4 || job.profileFunction == 5) {
        WriteListing("(' ASYMMETRIC PROFILE AS A SUM OF FIVE PEAKS')");
        WriteListing("(' REFERENCE SHOULD BE MADE TO')");
        WriteListing("(A/)", FIVE_PEAK_CITATION);
    } else if (job.profileFunction == 7) {
        WriteListing("(' AXIAL DIVERGENCE CORRECTION ACCORDING TO:')");
        WriteListing("(A/A/)", AXIAL_DIVERGENCE_CITATIONS[0], AXIAL_DIVERGENCE_CITATIONS[1]);
    }
    // The title box: a row of 74 asterisks, then the title padded to 70 between borders; the "$"
    // leaves the line open for the next write to close it.
    WriteListing("(/1X,74('*')/' *',72X,'*'/' * ',A70,$)", Padded(job.jobTitle, 70));
    WriteListing("(' *'/' *',72X,'*'/' *',27x,a18,27x,'*')", FormatDateTime(20).substr(0, 18));
    WriteListing("(' *',72X,'*'/1X,74('*')//)");
    // jobType is 1..4 here, because ReadJobRecords rejects other values before calling the banner.
    WriteListing(JOB_LINES[job.jobType - 1]);
    if (job.weightingScheme == 1) WriteListing("(' WEIGHTING SCHEME BASED ON YCALC')");
    if (job.weightingScheme == 2) WriteListing("(' WEIGHTS READ FROM FILE')");
    WriteListing("(' PROFILE FUNCTION NUMBER    =  ',I4)", job.profileFunction);
    WriteListing("(' NUMBER OF PHASES           =  ',I4)", job.phaseCount);
    WriteListing("(' NUMBER OF EXCLUDED REGIONS =  ',I4)", job.excludedRegionCount);
    WriteListing("(' NUMBER OF SCATTERING SETS  =  ',I4)", job.scatteringSetCount);
}

// A stage built in its own file; one that is not installed ends the step.
bool RunStage(const std::function<void(int&)>& stage, std::string_view name) {
    if (!stage) {
        WriteFailure("(A,A)", " Not available in this build: ", name);
        return false;
    }
    // A stage reports failure only through error; any nonzero value ends the step.
    int error = 0;
    stage(error);
    return error == 0;
}

}  // namespace

InputStepValues& inputStepValues() {
    static InputStepValues values;
    return values;
}

InputStageHooks DefaultInputStageHooks() {
    InputStageHooks hooks;
    hooks.readMeasuredPattern = BuildPointGrid;
    hooks.readPhases = ReadPhases;
    hooks.finishInput = FinishInput;
    return hooks;
}

InputStageHooks& inputStageHooks() {
    // Built from the defaults on first use; a caller may replace an entry, and an empty entry
    // makes RunStage fail with a listing line.
    static InputStageHooks hooks = DefaultInputStageHooks();
    return hooks;
}

void WriteListingOutput(const fixed::Output& out, bool complaint) {
    std::string& open = openListingLine();
    // The open text is put in front of the first output line only; when the layout ends open, its
    // last line is stored instead of written, so a label write with "$" and the value write after
    // it make one listing line.
    for (size_t i = 0; i < out.lines.size(); ++i) {
        std::string line = i == 0 ? open + out.lines[i] : out.lines[i];
        if (i + 1 == out.lines.size() && out.keepOpen) {
            open = line;
            return;
        }
        // complaint only chooses which writer receives the finished lines.
        if (complaint) WriteFailureLine(line);
        else WriteListingLine(line);
    }
    // Reached only when every line was written, so nothing stays open.
    open.clear();
}

void WriteRecordMissing(std::string_view key) {
    WriteFailure("(A)", " " + std::string(key) + " record missing");
}

void WriteReadError(std::string_view key, std::string_view text) {
    WriteFailure("(A)", " " + UnreadableRecordLine(key, text));
}

bool ReadJobRecords(int& refineFlag) {
    EngineJob& job = engineJob();
    InputStepValues& v = inputStepValues();
    ReadTitle();
    if (!ReadFormatCode()) return false;

    std::string text;
    if (!FindRecord("JOBT", text)) {
        WriteFailure("(A)", " JOBT record missing");
        return false;
    }
    int jobCode = 0;
    // All eight items come from one read; the job code goes to the log even when the read fails.
    const bool readOk =
        fixed::read(text, reads::JOBT, jobCode, job.profileFunction, job.phaseCount, job.backgroundType,
                    job.excludedRegionCount, job.scatteringSetCount, job.weightingScheme,
                    v.binningFactor) == fixed::READ_OK;
    WriteLogLine(fixed::formatLine("(a,i5)", "jobtype = ", jobCode));
    if (!readOk) {
        WriteReadError("JOBT", text);
        return false;
    }
    // No phases means one; too many are cut to MAX_PHASES with a warning rather than a failure.
    if (job.phaseCount == 0) job.phaseCount = 1;
    if (job.phaseCount > MAX_PHASES) {
        WriteListing("(' Warning: Too many phases')");
        job.phaseCount = MAX_PHASES;
    }
    job.excludedRegionCount = std::max(job.excludedRegionCount, 0);
    if (job.excludedRegionCount > MAX_EXCLUDED_REGIONS) {
        WriteListing("(A)", " Warning: Too many excluded regions");
        job.excludedRegionCount = MAX_EXCLUDED_REGIONS;
    }
    if (v.binningFactor <= 0) v.binningFactor = 1;

    // The JOBT code is 0-based. Code 2 gives jobType 3 with noDataFlag 1; code 4 gives 5, which
    // becomes 3 with observedDataFlag 1 and noDataFlag 0, because noDataFlag is set before the
    // shift. Code 6 or more, or a negative code, fails below.
    job.jobType = jobCode + 1;
    v.noDataFlag = (job.jobType == 3 || job.jobType == 4) ? 1 : 0;
    v.observedDataFlag = 0;
    if (job.jobType > 4) {
        job.jobType -= 2;
        v.observedDataFlag = 1;
    }
    if (job.jobType < 1 || job.jobType > 4) {
        WriteFailure("(A)", " Wrong JOBTYP");
        return false;
    }
    // Types 1 and 2 refine; 3 and 4 calculate the pattern.
    refineFlag = job.jobType <= 2 ? 1 : 0;
    WriteBanner();
    return true;
}

void ReadEngineInput(int& refineFlag, int& errorFlag) {
    EngineJob& job = engineJob();
    // Cleared first, together with the open line, so no value of an earlier project reaches this
    // step.
    inputStepValues() = InputStepValues{};
    openListingLine().clear();
    if (job.engineDebug == 1) {
        const EngineFiles& files = engineFiles();
        if (files.listFileSlot > 0 && IsSlotOpen(files.listFileSlot))
            ShowMessage("List file", TrimRight(files.listFileName));
        else
            ShowMessage("Error", "LOUT does not exist");
    }
    errorFlag = 0;
    // Every right-hand-side entry starts at a tiny nonzero value, which FinishCodeword uses as its
    // trial shift when clipping start values onto limits.
    normalEquations().rightHandSide.fill(1.0E-20f);

    const InputStageHooks& hooks = inputStageHooks();
    // The && chain runs the stages in this order and stops at the first false; later stages use
    // what earlier ones stored, such as the relaxation factors from RELX that switch the global
    // codeword records.
    const bool ok = ReadJobRecords(refineFlag) && ReadOutputControls() && ReadWavelengths() &&
                    ReadCorrections() && ReadCycleControls() && ReadExcludedRegions() &&
                    ReadScatteringSets() && ReadGlobalParameters() && ReadCalibrationRecords() &&
                    RunStage(hooks.readMeasuredPattern, "measured pattern") &&
                    RunStage(hooks.readPhases, "phase records") &&
                    RunStage(hooks.finishInput, "end of input");
    if (!openListingLine().empty()) {  // a line left open by a failure
        WriteListingLine(openListingLine());
        openListingLine().clear();
    }
    if (!ok) errorFlag = 1;
}

}  // namespace korvane::engine
