// TABLE after the phases: the quantitative analysis of a mixture, the zero
// point and shifts, background, crystallinity and spline calibration, and
// the extracted Bragg intensities of Table+.
#include <cmath>
#include <string>
#include <vector>

#include "app/base/cell_geometry.hpp"
#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/output_read.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "output/table_state.hpp"
#include "output/record_reads.hpp"

namespace korvane {
namespace {

constexpr float PI = 3.14159f;
constexpr int BACKGROUND_RECORDS = 5;
constexpr int BACKGROUND_TERMS = 25;
constexpr float BACKGROUND_PRINT_LIMIT = 0.0001f;
constexpr size_t BACKGROUND_PAIR_WIDTH = 24;   // a value and its e.s.d. of up to 10 characters each
constexpr int MAX_SPLINE_RECORDS = 50;
// Floats at or above this magnitude have no fraction, so NearestInteger casts them without adding
// 0.5.
constexpr float EXACT_LIMIT = 8388608.0f;   // 2^23: floats from here on are whole numbers
constexpr float RELATIVE_INTENSITY_TOP = 999.0f;

// The Fourier file of the project the table is made of: for the open
// project (its working copy, or its project file) the name its open settled,
// which its runs write; for another file the name its PWFO record gives, or
// its base name with ".fou".
std::string fourierFileOf(const TableState& t) {
    const ProjectFiles& files = projectFiles();
    // The project path is compared with the working copy and the project file only when a project
    // is open.
    if (TrimmedLength(files.projectPath) > 0 &&
        (SameFileName(t.projectPath, files.workingCopyFile) || SameFileName(t.projectPath, files.projectPath)))
        return std::string(TrimRight(files.fourierFile));
    std::string name;
    if (FindNameRecord("PWFO", name)) return name;
    return std::string(TrimRight(GetBaseName(t.projectPath))) + ".fou";
}

// The values of up to five records of key (BKGR or SDBK), five to a
// record, and the text of each value as the record holds it ("0" where a
// value or a record is missing).
void readBackgroundRecords(std::string_view key, std::array<float, BACKGROUND_TERMS>& values,
                           std::array<std::string, BACKGROUND_TERMS>& texts) {
    // Every text starts as "0", so a missing or unreadable record lists "0" for its five terms.
    texts.fill("0");
    for (int k = 0; k < BACKGROUND_RECORDS; ++k) {
        std::array<float, 5> five{};
        std::string data;
        // A record that is missing or whose values cannot be read is skipped, and its five values
        // keep what the caller put in the array.
        if (ReadRecordWith(key, [&](const std::string& d) {
                data = d;
                return fixed::read(d, table_reads::BKGR, five) != fixed::READ_ERROR;
            }) != RecordRead::Read)
            continue;
        // Record k fills terms 5k to 5k+4.
        std::copy(five.begin(), five.end(), values.begin() + 5 * k);
        size_t at = 0;
        for (int v = 0; v < 5; ++v) {
            // The record text is split at commas and blanks to keep each value's digits as
            // written; "1.5, -0.02" yields "1.5" and "-0.02".
            const size_t begin = data.find_first_not_of(", ", at);
            if (begin == std::string::npos) break;
            at = std::min(data.find_first_of(", ", begin), data.size());
            texts[size_t(5 * k + v)] = data.substr(begin, at - begin);
        }
    }
}

}  // namespace

TableState& tableState() {
    static TableState state;
    return state;
}

long long NearestInteger(float value) {
    if (std::fabs(value) >= EXACT_LIMIT) return static_cast<long long>(value);
    // Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<long long>(value >= 0.0f ? value + 0.5f : value - 0.5f);
}

void WriteTableQuantitativeAnalysis() {
    TableState& t = tableState();
    const int phases = std::min(t.phaseCount(), MAX_TABLE_PHASES);
    // A single phase, or a project without PHMW, lists no analysis.
    if (phases < 2 || t.phmwMissing) return;
    float sumW = 0, sumT = 0, sumVW = 0, sumVT = 0;
    for (int p = 0; p < phases; ++p) {
        sumW += t.weightTerm[p];
        sumT += t.volumeTerm[p];
        sumVW += t.weightVar[p];
        sumVT += t.volumeVar[p];
    }
    float combined = 0.0f;
    for (int p = 0; p < phases; ++p) {
        const float w = t.weightTerm[p], v = t.volumeTerm[p];
        // Each phase's share of the summed terms; weight terms 1 and 3 give 25 and 75 wgt%.
        const float wt = 100.0f * w / sumW;
        const float vol = 100.0f * v / sumT;
        // The e.s.d. combines the variance of the sum with the phase's own variance, each over
        // powers of the sum.
        const float swt = 100.0f * std::sqrt(sumVW * w * w / (sumW * sumW * sumW * sumW) + t.weightVar[p] / (sumW * sumW));
        const float svol = 100.0f * std::sqrt(sumVT * v * v / (sumT * sumT * sumT * sumT) + t.volumeVar[p] / (sumT * sumT));
        if (p == 0) {
            t.tabFile.Write("(/'Quantitative analysis:    Phase ',$)");
            t.tabFile.Write("(i2,' : ',f8.2,'(',f5.2,') wgt%;   ',f8.2,'(',f5.2,') vol%')", p + 1, wt, swt, vol, svol);
        } else {
            t.tabFile.Write("(26x,'Phase ',i2,' : ',f8.2,'(',f5.2,') wgt%;   ',f8.2,'(',f5.2,') vol%')", p + 1, wt,
                            swt, vol, svol);
        }
        // Volume fractions weight each phase's absorption; 60 vol% at 50 and 40 vol% at 100 give
        // 70 /cm.
        combined += vol * t.absorption[p] / 100.0f;
    }
    t.tabFile.Write("(/'Combined absorption coefficien     :',f9.2,' /cm')", combined);
}

void WriteTableGlobalParameters() {
    TableState& t = tableState();
    ListingWriter& out = t.tabFile;
    std::array<float, 6> z{};
    if (ReadRecord("ZETT", table_reads::ZETT, z) != RecordRead::Missing) {
        // The sample shift as s/R is -z[1]*PI/360, so 0.36 gives about -0.00314.
        const float shift = z[1] * PI / (-360.0f);
        // mu*R is -90/(z[2]*PI), and 0 when z[2] is too near zero to divide by.
        const float muR = std::fabs(z[2]) >= 0.0001f ? -90.0f / (z[2] * PI) : 0.0f;
        out.Write("(//' Two-theta zero               : ',$)");
        out.Write("(f8.4,'(',f5.4,')')", z[0], z[3]);
        out.Write("(' Sample shift parameter       : ',$)");
        out.Write("(f8.4,'(',f5.4,')',$)", z[1], z[4]);
        out.Write("(a,e12.4)", "   s/R  = ", shift);
        out.Write("(' Transparency shift parameter : ',$)");
        out.Write("(f8.4,'(',f5.4,')',$)", z[2], z[5]);
        out.Write("(a,e12.4/)", "   mu*R = ", muR);
    }
    float g = 0, eg = 0;
    // The background scale is listed only when the project names a background file.
    if (TrimmedLength(t.backgroundFile) > 0 && ReadRecord("BGSC", table_reads::BGSC, g, eg) != RecordRead::Missing) {
        out.Write("(' Background scale factor      : ',$)");
        out.Write("(f8.4,'(',f5.4,')'/)", g, eg);
    }

    std::array<float, BACKGROUND_TERMS> b{}, sb{};
    std::array<std::string, BACKGROUND_TERMS> bText, sbText;
    readBackgroundRecords("BKGR", b, bText);
    readBackgroundRecords("SDBK", sb, sbText);
    int n = 1;
    // n is the highest term whose value or e.s.d. exceeds the print limit, at least 1; if only
    // terms 1 to 3 are set, n is 3.
    for (int k = BACKGROUND_TERMS; k >= 1; --k) {
        if (std::fabs(b[k - 1]) > BACKGROUND_PRINT_LIMIT || std::fabs(sb[k - 1]) > BACKGROUND_PRINT_LIMIT) {
            n = k;
            break;
        }
    }
    // The sign of the background type chooses the polynomial or Chebyshev heading.
    if (t.backgroundType() >= 0)
        out.Write("(' Background parameters (polynomial) : '/)");
    else
        out.Write("(' Background parameters (Chebyshev type i) :'/)");
    // Each coefficient with its e.s.d. as the records hold them, five to a
    // line, right-aligned in fields of BACKGROUND_PAIR_WIDTH columns.
    std::string line;
    for (int k = 0; k < n; ++k) {
        const std::string pair = bText[size_t(k)] + "(" + sbText[size_t(k)] + ")";
        // Pads each pair on the left to 24 columns; "12.5(0.3)" of 9 characters gets 15 blanks,
        // and a longer pair is not cut.
        line += std::string(BACKGROUND_PAIR_WIDTH - std::min(pair.size(), BACKGROUND_PAIR_WIDTH), ' ') + pair;
        // A line is flushed after every fifth pair and after the last, so 7 terms make lines of 5
        // and 2.
        if (k % 5 == 4 || k == n - 1) {
            out.Write("(a)", line);
            line.clear();
        }
    }

    std::array<float, 4> c{};
    if (ReadRecord("CRYS", table_reads::CRYS, c) != RecordRead::Missing) {
        out.Write("(/' Crystallinity  '/)");
        out.Write("(a,f14.2,2f8.2)", "s-weighted:", c[2], c[0], c[1]);
        out.Write("(a,f14.2,2f8.2)", "unweighted:", c[3], c[0], c[1]);
    }
    // Spline coefficients are listed only for a negative iclt, from up to MAX_SPLINE_RECORDS SPLC
    // records read until one is missing.
    if (t.iclt < 0) {
        out.Write("(/a/)", " Cubic spline calibration coefficients (X,Y,P) : ");
        std::vector<float> points;
        for (int k = 0; k < MAX_SPLINE_RECORDS; ++k) {
            std::array<float, 3> xyp{};
            if (ReadRecord("SPLC", "(3e16.7)", xyp) == RecordRead::Missing) break;
            points.insert(points.end(), xyp.begin(), xyp.end());
        }
        if (!points.empty()) out.Write("(3e15.7)", points);
    }
}

void WriteTableExtractedIntensities() {
    TableState& t = tableState();
    // Only Table+ on a single project lists intensities.
    if (t.mode != TABLE_MODE_TABLE_PLUS || t.listMode) return;
    ListingWriter& out = t.tabFile;
    const std::string name = fourierFileOf(t);
    int slot = 0;
    std::string why;
    const OutputOpened opened = OpenOutputToRead(ReadOutput::ReflectionFile, name, slot, why);
    // When the file is of another kind, its reason goes into the table and the log.
    if (opened == OutputOpened::OtherKind) {   // the table says why its intensities are missing
        out.Write("(a)", " " + why);
        WriteLogLine(why + ": the table lists no extracted intensities");
        return;
    }
    if (opened != OutputOpened::Opened) {
        out.Write("(a)", " Error opening Fourier file");
        return;
    }
    // The guard releases the slot on every return after this point.
    SlotGuard guard(slot);
    out.Write("(' Extracted Bragg intensities : '/)");
    out.Write("(a,a//)", "       h   k   l     2-Th        d      Rel(I)    ", "Iobs     Icalc     esd");

    std::array<int, 4> hkl{};
    std::array<float, 7> r{};
    // The first pass finds the largest truncated r[0]*r[5]; the start of 0.1 keeps the division
    // finite when all are zero.
    float top = 0.1f;
    for (;;) {
        ReadReflectionLine(slot, hkl, r);
        if (hkl[0] >= END_OF_REFLECTIONS) break;
        const float v = std::trunc(r[0] * r[5]);
        if (v > top) top = v;
    }
    // Scales the largest intensity to 999; a top of 5000 gives a factor of about 0.1998.
    const float factor = RELATIVE_INTENSITY_TOP / top;
    // Rewound for the second pass over the same reflections.
    RewindSlot(slot);
    for (int m = 1;; ++m) {
        ReadReflectionLine(slot, hkl, r);
        if (hkl[0] >= END_OF_REFLECTIONS) break;
        // Bragg's law with r[6] as two-theta in degrees; with wavelength1 of 0 every d is 0.
        const float d = 0.5f * t.wavelength1 / std::sin(0.5f * r[6] / DEGREES_PER_RADIAN);
        // m numbers the reflections from 1; the last three products fill the Iobs, Icalc and esd
        // columns in header order, each rounded by NearestInteger.
        out.Write("(4i4,f10.3,f10.4, 4i9)", m, hkl[0], hkl[1], hkl[2], r[6], d,
                  NearestInteger(r[0] * factor * r[5]), NearestInteger(r[5] * r[0]),
                  NearestInteger(r[5] * r[3]), NearestInteger(r[5] * r[1]));
    }
}

}  // namespace korvane
