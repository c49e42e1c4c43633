// The CIF raw-data report: the refined profile of the pattern summary point
// by point, "(i6,f8.3,2f12.1,e12.4)", with a weight for every point.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/job_controls.hpp"
#include "app/base/messages.hpp"
#include "app/base/output_read.hpp"
#include "app/base/output_write.hpp"
#include "app/base/program_start.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "output/cif_export.hpp"
#include "output/cif_text.hpp"

namespace korvane {
namespace {

constexpr std::string_view ROW_LAYOUT = "(i6,f8.3,2f12.1,e12.4)";
constexpr int WEIGHTING_FILE = 2;   // weightingType: the run used a weighting file
constexpr std::string_view SUMMARY_MISSING = "Pattern summary missing (no refinement yet): ";

// The summary layout: two-theta in 7 columns, then values of 12 columns up to
// the last one needed (the weighting value, or the calculated intensity).
int ValuesPerLine(const JobControls& job) {
    if (job.weightingType != WEIGHTING_FILE) return 2;
    return job.phaseCount <= 1 ? 4 : 3 + std::min(job.phaseCount, MAX_PHASES) + 1;
}

std::string SummaryLayout(int values) { return "(F7.0," + std::to_string(values) + "F12.0)"; }

void SetDefaultJobControls(JobControls& job) {
    job.jobCode = 0;
    job.profileCode = 1;
    job.phaseCount = 1;
    job.backgroundType = -1;
    job.excludedRegionCount = 0;
    job.scatteringSetCount = 0;
    job.weightingType = 0;
    job.refineEvery = 1;
}

// The data block header comes first: no CIF item may stand before it.
void WriteHeader(int slot, const std::string& base) {
    for (const std::string& line :
         {"data_" + base, std::string(), "_pd_block_diffractogram_id     " + base, std::string(),
          "_pd_block_id     " + base, std::string(), std::string("loop_"),
          std::string("_pd_proc_point_id"), std::string("_pd_proc_2theta_corrected"),
          std::string("_pd_proc_intensity_net"), std::string("_pd_calc_intensity_net"),
          std::string("_pd_proc_ls_weight")})
        WriteSlotLine(slot, line);
}

}  // namespace

void WriteCifRawData() {
    const ProjectFiles& files = projectFiles();
    const std::string workingCopy = cif::Trimmed(files.workingCopyFile);
    if (LoadProjectRecords(workingCopy) < 1) {
        WriteLogLine(" Error opening parfile " + workingCopy);
        return;
    }
    JobControls& job = jobControls();
    const RecordRead jobt = ReadRecord("JOBT", "(8I5)", job.jobCode, job.profileCode, job.phaseCount,
                                       job.backgroundType, job.excludedRegionCount, job.scatteringSetCount,
                                       job.weightingType, job.refineEvery);
    FreeProjectRecords();
    if (jobt == RecordRead::Unreadable) {   // reported with its box
        WriteLogLine(" ios JOBT ");
        return;
    }
    if (jobt == RecordRead::Missing) SetDefaultJobControls(job);

    // Without a pattern summary (no refinement yet) there is nothing to
    // report; a file of another kind at its name is no summary to report.
    const std::string summaryName = cif::Trimmed(files.summaryFile);
    int summary = 0;
    std::string why;
    const OutputOpened opened = OpenOutputToRead(ReadOutput::PatternSummary, summaryName, summary, why);
    if (opened == OutputOpened::OtherKind) {
        const std::string text = why + ": the CIF raw-data report is not written";
        WriteLogLine(text);
        ShowMessage("Error", text);
        return;
    }
    if (opened == OutputOpened::NotOpened) {
        std::error_code ec;
        if (std::filesystem::exists(summaryName, ec)) {
            WriteLogLine(" Error opening sumfile " + summaryName);
        } else {
            WriteLogLine(std::string(SUMMARY_MISSING) + summaryName);
            ShowMessage("Error", std::string(SUMMARY_MISSING) + summaryName);
        }
        return;
    }
    SlotGuard summaryGuard(summary);
    const std::string reportName = OpenProjectOutputName(CommandOutput::RawDataReport);
    const std::string base = cif::BlockName(files.baseName);
    CommandOutputFile reportFile(CommandOutput::RawDataReport, reportName);
    if (reportFile.Refused()) return;
    if (!reportFile.Open()) {
        WriteLogLine(" Error opening ciffile " + reportName);
        return;
    }
    const int report = reportFile.Slot();
    WriteHeader(report, base);

    const int count = ValuesPerLine(job);
    const std::string layout = SummaryLayout(count);
    float twoTheta = 0.0f;
    std::vector<float> values(size_t(count), 0.0f);
    for (int n = 1;; ++n) {
        if (fixed::readSlot(summary, layout, twoTheta, values) != fixed::READ_OK) break;
        const float observed = values[0], calculated = values[1];
        float weight = 0.0f;
        if (job.weightingType == WEIGHTING_FILE) {
            const float w = values[size_t(count - 1)];
            if (w > 0.0f) weight = 1.0f / w;
        } else if (observed > 0.0f) {
            weight = 1.0f / observed;
        }
        WriteSlotLine(report, fixed::formatLine(ROW_LAYOUT, n, twoTheta, observed, calculated, weight));
    }
    summaryGuard.Close();
    if (!reportFile.PutInPlace()) return;   // not written whole: the log says why
    OpenInTextEditor(reportName);
}

}  // namespace korvane
