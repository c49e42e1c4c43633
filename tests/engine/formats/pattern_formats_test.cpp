// The text pattern formats behind ReadMeasuredPattern: xy, txt and epf, udf,
// xrdml, dat, uxd and powder CIF, each with its header keys, end rules,
// weights and background files, and the lines that must not become points.
#include "engine/formats/pattern_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/shell_state.hpp"
#include "engine/engine_state.hpp"
#include "engine/formats/pattern_lines.hpp"
#include "engine/formats/xrdml_format.hpp"
#include "engine_fixture.hpp"
#include "kit/headless.hpp"
#include "pattern_files.hpp"

namespace korvane::engine {
namespace {

constexpr int XY = 2, UDF = 3, XRDML = 4, TXT = 5, DAT = 6, UXD = 7, CIF = 8, EPF = 9;

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

class PatternFormats : public ::testing::Test {
protected:
    void SetUp() override {
        kit_ = &kit::InstallHeadless();
        testing::ResetEngineForPattern();
        engineJob().engineDebug = 0;
        shellState().logWindow = kit_->OpenTextWindow({0, 0, 10, 10, "KORVANE Log", 0}, 10);
    }

    // Names the files of one read: the pattern, and optionally the weights
    // and background files (written only when their text is not empty).
    void Files(const std::string& pattern, const std::string& weights = "",
               const std::string& background = "") {
        EngineFiles& files = engineFiles();
        files.rawDataFileName = scratch_.Write("pattern", pattern);
        files.weightFileName = weights.empty() ? scratch_.Path("no-weights") : scratch_.Write("weights", weights);
        files.backgroundFileName = background.empty() ? "" : scratch_.Write("background", background);
        files.backgroundFileSlot = background.empty() ? 0 : 12;
    }
    int Read(int formatCode, int scheme = 1, float footprint = 0.f) {
        scheme_ = scheme;
        start_ = step_ = -99.f;   // what the caller held before the read
        return ReadMeasuredPattern(scheme_, formatCode, footprint, start_, step_);
    }
    std::vector<float> Counts() const {
        const PatternArrays& p = patternArrays();
        return std::vector<float>(p.yObs.begin(), p.yObs.begin() + p.pointCount);
    }
    std::vector<float> Prefix(const std::vector<float>& a, int n) const {
        return std::vector<float>(a.begin(), a.begin() + n);
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& b : kit_->boxes) texts.push_back(b.title + "/" + b.text);
        return texts;
    }

    kit::HeadlessBackend* kit_ = nullptr;
    testing::ListingCapture listing_;
    testing::ScratchDirectory scratch_;
    int scheme_ = 0;
    float start_ = 0, step_ = 0;
};

// ---- xy, txt ----

TEST_F(PatternFormats, XyLinesThatArePointsAndLinesThatAreNot) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<float> counts;
    } cases[] = {
        {"title, heading and data", {"My sample", "     Angle   Counts", "10.0 5", "10.1 6"}, {5, 6}},
        {"headings without numbers are no points at 0 degrees",
         {"# xy data", "Counts", "10.0 5", "10.1 6"}, {5, 6}},
        {"any separators and widths", {"10.0;5", "  10.1 ,\t6.5"}, {5, 6.5}},
        {"a blank line inside the data is skipped", {"10.0 5", "", "   ", "10.1 6"}, {5, 6}},
        {"ceo ends the data", {"10.0 5", "10.1 6", "ceo", "10.2 7"}, {5, 6}},
        {"a second scan replaces the first",
         {"     Angle", "10.0 5", "10.1 6", "10.2 7", "     Angle", "20.0 8", "20.1 9"}, {8, 9}},
    };
    for (const Case& c : cases) {
        for (int code : {XY, TXT}) {
            testing::ResetEngineForPattern();
            Files(Lines(c.lines));
            EXPECT_EQ(Read(code), static_cast<int>(c.counts.size())) << c.what;
            EXPECT_EQ(Counts(), c.counts) << c.what;
        }
    }
}

// A line is a point only when it begins with two numbers. Header and
// comment lines that hold numbers after their words are no points wherever
// they stand, in the pattern as in the weights and background files.
TEST_F(PatternFormats, HeaderLinesWithNumbersAreNoPoints) {
    const std::vector<std::string> headers = {
        "Sample TiO2-B 5 wt%, holder 2", "2Theta, I(2Theta)", "# scan range 10.00 - 14.00 deg, step 0.01 deg",
        "# angular range: '[0.0, 90.0] # deg'", "# Cycle: 0, Curve: 0", "# detector moved to 2"};
    // Points as exports lay them out: tab-separated, or with the deviation.
    const std::vector<std::string> xyPoints = {"10.00\t1696.0", "10.01\t1702.5", "10.02\t1688.0"};
    const std::vector<std::string> epfPoints = {"10.00 1696.0 41.2", "10.01 1702.5 41.3", "10.02 1688.0 41.1"};
    const std::vector<float> counts = {1696.0f, 1702.5f, 1688.0f};
    const PatternArrays& p = patternArrays();
    for (const std::string& header : headers) {
        for (int code : {XY, TXT, EPF}) {
            for (size_t at : {0, 1, 3}) {   // on top, among the points, after the last
                // "2Theta" is a number: a line beginning with it alone refuses the file among the points
                if (at == 1 && header[0] == '2') continue;
                std::vector<std::string> lines = code == EPF ? epfPoints : xyPoints;
                lines.insert(lines.begin() + long(at), header);
                testing::ResetEngineForPattern();
                testing::ListingCapture listing;
                Files(Lines(lines));
                const std::string what = header + " at " + std::to_string(at) + " of " + std::to_string(code);
                ASSERT_EQ(Read(code), 3) << what;
                EXPECT_EQ(Counts(), counts) << what;
                EXPECT_FLOAT_EQ(start_, 10.0f) << what;
                EXPECT_NEAR(step_, 0.01f, 1e-6) << what;
                if (code == EPF) {
                    EXPECT_FLOAT_EQ(p.weight[0], 41.2f * 41.2f) << what;
                }
                EXPECT_TRUE(listing.Lines().empty()) << what;
            }
        }
    }

    // The weights and background files, a header on top and among their
    // points; a blank line among their points refuses the file.
    const std::string header = "# scan range 10.00 - 14.00 deg, step 0.01 deg";
    const std::string pattern = Lines({"10.00 100", "10.01 200", "10.02 300"});
    Files(pattern, Lines({header, "10.00 11", "10.01 22", header, "10.02 33"}),
          Lines({header, "10.00 1", header, "10.01 2", "10.02 3"}));
    ASSERT_EQ(Read(XY, 2), 3);
    EXPECT_EQ(Prefix(p.weight, 3), (std::vector<float>{11, 22, 33}));
    EXPECT_EQ(Prefix(p.backgroundObs, 3), (std::vector<float>{1, 2, 3}));
    testing::ResetEngineForPattern();
    Files(pattern, "", Lines({header, "10.00 1", header, "10.01 2", "", "10.02 3"}));
    EXPECT_EQ(Read(XY), 0);
    testing::ResetEngineForPattern();
    Files(Lines({"10.00 100 3", "10.01 200 3", "10.02 300 3"}), "",
          Lines({"Sample TiO2-B 5 wt%, holder 2", "10.00 1 1", "# Cycle: 0, Curve: 0", "10.01 2 1", "10.02 3 1"}));
    ASSERT_EQ(Read(EPF), 3);
    EXPECT_EQ(Prefix(p.backgroundObs, 3), (std::vector<float>{1, 2, 3}));
}

// A point is its two numbers (epf: three), whatever their width and whatever
// follows them; an exponent or a unit attached belongs to its number.
TEST_F(PatternFormats, PointLinesAreTheirLeadingNumbers) {
    struct Case {
        const char* what;
        std::vector<int> codes;
        std::string line;   // the first point, before "20.0 5 2"
        float angle, count, deviation;
    } cases[] = {
        {"a comment after the point", {XY, TXT, EPF}, "10.00 1696.0 # pt 1", 10.0f, 1696.0f, 0},
        {"a third column that is no number", {XY, TXT, EPF}, "8.179E-02 1.000E+00 NAN", 0.08179f, 1.0f, 0},
        {"an exponent", {XY, TXT, EPF}, "10.02 1.2E+03", 10.02f, 1200.0f, 0},
        {"numbers wider than a field", {XY, TXT, EPF}, "1.000000000000000000e+01 1.696000000000000000e+03 4.1e+01",
         10.0f, 1696.0f, 41.0f},
        {"units attached", {XY, EPF}, "10.04deg 200cps 14cps", 10.04f, 200.0f, 14.0f},
        {"a unit in UTF-8", {XY}, "10.04\u00b0 200", 10.04f, 200.0f, 0},
        {"commas and semicolons", {XY, EPF}, "10.0, 100;3.0", 10.0f, 100.0f, 3.0f},
        {"an epf deviation before a comment", {EPF}, "10.0 100 3.0 # esd 7", 10.0f, 100.0f, 3.0f},
    };
    for (const Case& c : cases) {
        for (int code : c.codes) {
            testing::ResetEngineForPattern();
            testing::ListingCapture listing;
            Files(Lines({c.line, "20.0 5 2"}));
            ASSERT_EQ(Read(code), 2) << c.what << " " << code;
            const PatternArrays& p = patternArrays();
            EXPECT_FLOAT_EQ(p.twoTheta[0], c.angle) << c.what;
            EXPECT_FLOAT_EQ(p.yObs[0], c.count) << c.what;
            if (code == EPF) {
                EXPECT_FLOAT_EQ(p.weight[0], c.deviation * c.deviation) << c.what;
            }
            EXPECT_TRUE(listing.Lines().empty()) << c.what;
        }
    }
}

// A line of one number (a wavelength, a point count) is no point: passed
// over before the first point and after the last with one log line naming
// it, refused among the points with a listing line naming it. The digits of
// a name ("WL1", "column_1") are no number.
TEST_F(PatternFormats, LinesOfOneNumberAreNoPoints) {
    const std::vector<std::string> fivePoints = {"10.0 5", "10.1 6", "10.2 7", "10.3 8", "10.4 9"};
    auto with = [&](std::vector<std::string> before, std::vector<std::string> after = {}) {
        std::vector<std::string> lines = std::move(before);
        lines.insert(lines.end(), fivePoints.begin(), fivePoints.end());
        lines.insert(lines.end(), after.begin(), after.end());
        return lines;
    };
    struct Case {
        const char* what;
        std::vector<int> codes;
        std::vector<std::string> lines;
        std::string logged;   // the lines named by the log, empty for none
    } cases[] = {
        {"a wavelength line on top", {XY, TXT, EPF}, with({"1.5406"}), "Line 1 of "},
        {"a point count on top", {XY, TXT, EPF}, with({"3000"}), "Line 1 of "},
        {"a number with its exponent on top", {XY, TXT, EPF}, with({"1.2E+03"}), "Line 1 of "},
        {"after the last point", {XY, EPF}, with({}, {"999", "  12  "}), "Lines 6, 7 of "},
        {"both, with a title and a heading", {XY}, with({"Sample 7", "1.5406", "2Theta Counts"}, {"ceo"}),
         "Lines 1, 2, 3 of "},   // "2Theta" begins with a number
        {"xyconv's header", {XY, EPF},
         with({"# exported by xylib from a uxd file", "# FILEVERSION: 1", "# WL1: 1.540600", "",
               "# column_1\tcolumn_2"}),
         "Lines 2, 3 of "},
        {"names with digits only", {XY},
         with({"# column_1\tcolumn_2", "column_1 column_2", "Cu1 Zn2", "K-alpha1"}), ""},
        {"numbers with units", {XY}, with({"1.5406A"}, {"12.5deg"}), "Lines 1, 7 of "},
    };
    for (const Case& c : cases) {
        for (int code : c.codes) {
            testing::ResetEngineForPattern();
            const size_t logStart = kit_->LogLines().size();
            Files(Lines(c.lines));
            ASSERT_EQ(Read(code), 5) << c.what << " " << code;
            EXPECT_EQ(Counts(), (std::vector<float>{5, 6, 7, 8, 9})) << c.what;
            EXPECT_FLOAT_EQ(start_, 10.0f) << c.what;
            EXPECT_NEAR(step_, 0.1f, 1e-6) << c.what;
            const std::vector<std::string> log(kit_->LogLines().begin() + long(logStart), kit_->LogLines().end());
            if (c.logged.empty()) {
                EXPECT_TRUE(log.empty()) << c.what;
                continue;
            }
            ASSERT_EQ(log.size(), 1u) << c.what;
            const bool one = c.logged.rfind("Line ", 0) == 0;
            EXPECT_EQ(log[0], c.logged + engineFiles().rawDataFileName + (one ? " holds" : " hold") +
                                  " one number, no point: passed over")
                << c.what;
        }
    }

    // Among the points: the file is refused, the line named.
    struct Refusal { const char* what; int code; std::vector<std::string> lines; std::string line; } refusals[] = {
        {"xy", XY, {"10.0 5", "10.1 6", "3000", "10.2 7"}, "Line 3 of @ holds one number among the points: 3000"},
        {"epf", EPF, {"10.0 5 2", " 1.5406 ", "10.1 6 2"}, "Line 2 of @ holds one number among the points: 1.5406"},
        {"a heading beginning with a number", XY, {"10.0 5", "2Theta, I(2Theta)", "10.1 6"},
         "Line 2 of @ holds one number among the points: 2Theta, I(2Theta)"},
        {"xy after points beyond the limit", XY, {}, ""},
    };
    for (Refusal& r : refusals) {
        if (r.lines.empty()) {   // the one-number line among points that are dropped
            for (int i = 0; i < MAX_LINE_POINTS + 2; ++i) r.lines.push_back(std::to_string(10 + 0.001 * i) + " 5");
            r.lines.insert(r.lines.end() - 1, "42");
            r.line = "Line " + std::to_string(MAX_LINE_POINTS + 2) + " of @ holds one number among the points: 42";
        }
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        Files(Lines(r.lines));
        EXPECT_EQ(Read(r.code), 0) << r.what;
        EXPECT_EQ(patternArrays().pointCount, 0) << r.what;
        std::string expected = " " + r.line;
        expected.replace(expected.find('@'), 1, engineFiles().rawDataFileName);
        EXPECT_EQ(listing.Lines(), std::vector<std::string>{expected}) << r.what;
        EXPECT_EQ(runFailure().lines.back(), expected) << r.what;
    }
}

// The weights and background files read the same way: a one-number line
// before their first point is passed over, one among their points refuses.
TEST_F(PatternFormats, OneNumberLinesInWeightsAndBackgroundFiles) {
    const std::string pattern = Lines({"10.0 100", "10.1 200", "10.2 300"});
    Files(pattern, Lines({"1.5406", "10.0 11", "10.1 22", "10.2 33", "7"}), Lines({"0.5", "10.0 1", "10.1 2", "10.2 3"}));
    ASSERT_EQ(Read(XY, 2), 3);
    EXPECT_EQ(Prefix(patternArrays().weight, 3), (std::vector<float>{11, 22, 33}));
    EXPECT_EQ(Prefix(patternArrays().backgroundObs, 3), (std::vector<float>{1, 2, 3}));

    struct Case { const char* what; int code; std::string weights, background; } cases[] = {
        {"xy weights", XY, Lines({"10.0 11", "5", "10.1 22"}), ""},
        {"xy background", XY, "", Lines({"10.0 11", "5", "10.1 22"})},
        {"epf background", EPF, "", Lines({"10.0 1 1", "5", "10.1 2 1"})},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        Files(c.code == EPF ? Lines({"10.0 100 3", "10.1 200 3"}) : pattern, c.weights, c.background);
        EXPECT_EQ(Read(c.code, c.weights.empty() ? 1 : 2), 0) << c.what;
        ASSERT_EQ(listing.Lines().size(), 1u) << c.what;
        EXPECT_NE(listing.Lines()[0].find(" holds one number among the points: 5"), std::string::npos) << c.what;
    }
}

// An epf line of two numbers is a point whose deviation reads 0.
TEST_F(PatternFormats, EpfLinesOfTwoNumbersArePoints) {
    Files(Lines({"10.0 100", "10.1 200", "10.2 300 2"}));
    ASSERT_EQ(Read(EPF), 3);
    EXPECT_EQ(Counts(), (std::vector<float>{100, 200, 300}));
    EXPECT_EQ(Prefix(patternArrays().weight, 3), (std::vector<float>{0, 0, 4}));
}

TEST_F(PatternFormats, XyScanComesFromTheFirstAndLastAngles) {
    Files(Lines({"10.00 1", "10.02 2", "10.04 3", "10.10 4"}));
    ASSERT_EQ(Read(XY), 4);
    EXPECT_FLOAT_EQ(start_, 10.0f);
    EXPECT_NEAR(step_, 0.1f / 3, 1e-6);   // uneven angles are not tested
    const PatternArrays& p = patternArrays();
    EXPECT_EQ(Prefix(p.twoTheta, 4), (std::vector<float>{10.0f, 10.02f, 10.04f, 10.10f}));
    EXPECT_FLOAT_EQ(p.dataEnd, 10.1f);
    EXPECT_EQ(Prefix(p.weight, 4), (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(PatternFormats, OnePointScansAreRefused) {
    for (int code : {XY, EPF}) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        Files(Lines({"Counts", "10.0 5 2"}));
        EXPECT_EQ(Read(code), 0) << code;
        EXPECT_EQ(listing.Lines(), std::vector<std::string>{std::string(kSinglePointScan)});
    }
}

TEST_F(PatternFormats, XyWeightsAndBackgroundFiles) {
    const std::string pattern = Lines({"10.0 100", "10.1 200", "10.2 300", "10.3 400"});
    // The weights file has a heading and one point less; the background file
    // ends at its blank line, after two points, at the pattern's angles
    // written otherwise. Each shortens the pattern and says so.
    const std::string weights = Lines({"Weights", "10.0 11", "10.1 22", "10.2 33"});
    const std::string background = Lines({"10.000 7", "10.1001 8", "", "end of the background"});
    testing::ListingCapture listing;
    Files(pattern, weights, background);
    ASSERT_EQ(Read(XY, 2), 2);
    const PatternArrays& p = patternArrays();
    EXPECT_EQ(Prefix(p.weight, 3), (std::vector<float>{11, 22, 33}));
    EXPECT_EQ(Prefix(p.backgroundObs, 3), (std::vector<float>{7, 8, 0}));
    EXPECT_EQ(Prefix(p.twoTheta, 3), (std::vector<float>{10.0f, 10.1f, 10.2f}));   // the pattern's own
    EXPECT_FLOAT_EQ(start_, 10.0f);   // the scan is the pattern's
    EXPECT_EQ(scheme_, 2);
    EXPECT_EQ(listing.Lines(),
              (std::vector<std::string>{
                  " Weights file " + scratch_.Path("weights") +
                      " holds 3 points, the pattern 4: the pattern ends at point 3",
                  " Background file " + scratch_.Path("background") +
                      " holds 2 points, the pattern 3: the pattern ends at point 2"}));

    testing::ResetEngineForPattern();
    Files(pattern, weights);
    ASSERT_EQ(Read(XY, 1), 4);   // scheme 1: no weights file
    EXPECT_EQ(Prefix(p.weight, 4), (std::vector<float>{100, 200, 300, 400}));
    EXPECT_EQ(scheme_, 1);
}

TEST_F(PatternFormats, XyDivergenceCorrectionAndItsWeights) {
    Files(Lines({"10.0 100", "20.0 100", "30.0 100"}));
    ASSERT_EQ(Read(XY, 1, 0.5f), 3);
    const PatternArrays& p = patternArrays();
    for (int i = 0; i < 3; ++i) {
        const float corrected = 100.f * AutoDivergenceFactor(10.f * (i + 1));
        EXPECT_FLOAT_EQ(p.yObs[i], corrected);
        EXPECT_FLOAT_EQ(p.weight[i], corrected);   // scheme 1: the corrected count
    }
    testing::ResetEngineForPattern();
    Files(Lines({"10.0 100", "20.0 100"}));
    ASSERT_EQ(Read(XY, 1, -1.f), 2);
    EXPECT_EQ(Counts(), (std::vector<float>{100, 100}));
}

TEST_F(PatternFormats, XyDebugLogShowsTheCleanedLines) {
    engineJob().engineDebug = 1;
    std::vector<std::string> lines;
    for (int i = 0; i < 15; ++i) lines.push_back(std::to_string(10 + i) + ";  " + std::to_string(i));
    Files(Lines(lines));
    ASSERT_EQ(Read(XY), 15);
    const std::vector<std::string> log = kit_->LogLines();
    ASSERT_EQ(log.size(), 11u);   // while at most ten points are stored
    EXPECT_EQ(log[0], "10,0");
    EXPECT_EQ(log[10], "20,10");
}

// ---- epf ----

TEST_F(PatternFormats, EpfWeightIsTheSquaredDeviation) {
    Files(Lines({"2Theta I sigma", "10.0 100 3.0", "10.1 200 3.0", "10.2 300", "", "# end of the data"}),
          Lines({"10.0 1"}));
    ASSERT_EQ(Read(EPF, 2), 3);   // the blank line ends the data
    const PatternArrays& p = patternArrays();
    EXPECT_EQ(Counts(), (std::vector<float>{100, 200, 300}));
    EXPECT_EQ(Prefix(p.weight, 3), (std::vector<float>{9, 9, 0}));
    EXPECT_EQ(scheme_, 2);
    EXPECT_NEAR(step_, 0.1f, 1e-6);
    EXPECT_FALSE(IsSlotOpen(engineFiles().weightFileSlot));   // never opened
    EXPECT_TRUE(BoxTexts().empty());

    testing::ResetEngineForPattern();
    Files(Lines({"10.0 100 3", "10.1 200 3", "10.2 300 3"}), "", Lines({"Angle I s", "10.00 5 1", "10.10 6 1"}));
    ASSERT_EQ(Read(EPF, 1), 2);
    EXPECT_EQ(Prefix(p.backgroundObs, 2), (std::vector<float>{5, 6}));
    EXPECT_EQ(Prefix(p.twoTheta, 3), (std::vector<float>{10.0f, 10.1f, 10.2f}));   // the pattern's own
    EXPECT_EQ(scheme_, 1);
}

// ---- udf ----

std::string UdfHeader(const std::string& extra = "") {
    return Lines({"SampleIdent,Test ,/", "DataAngleRange,  10.0000,  10.7000,",
                  "ScanStepSize,   0.010,"}) + extra + "RawScan\n";
}

TEST_F(PatternFormats, UdfCountLines) {
    // 13 lines of counts, the last holding five: 101 points, not 104.
    std::string counts;
    for (int line = 0; line < 12; ++line) counts += "       1,       2,       3,       4,       5,       6,       7,       8,\n";
    counts += "       9,       9,       9,       9,       9,\n";
    struct Case { const char* what; std::string text; int points; float last; } cases[] = {
        {"a short last line", UdfHeader() + counts, 101, 9},
        {"blank lines at the end", UdfHeader() + counts + "\n\n", 101, 9},
        {"a blank line inside", UdfHeader() + "1,2,3,4,5,6,7,8\n\n1,2\n", 18, 2},
        {"RawScan with more on its line", Lines({"DataAngleRange,  10,  20,", "ScanStepSize, 0.5,",
                                                  "RawScan and more", "4,5"}), 2, 5},
        {"a line that cannot be read ends the counts", UdfHeader() + "1,2,3,4,5,6,7,8\nend\n1,2\n", 8, 8},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        Files(c.text);
        ASSERT_EQ(Read(UDF, 2), c.points) << c.what;   // scheme 2: udf has no weights file
        EXPECT_EQ(patternArrays().yObs[c.points - 1], c.last) << c.what;
        EXPECT_EQ(patternArrays().yObs[c.points], 0.f) << c.what;
        EXPECT_EQ(scheme_, 2);
        EXPECT_TRUE(BoxTexts().empty());
    }
    EXPECT_FLOAT_EQ(start_, 10.f);
    EXPECT_FLOAT_EQ(step_, 0.01f);
}

TEST_F(PatternFormats, UdfHeaderFailures) {
    struct Case { std::string text; const char* line; } cases[] = {
        {Lines({"DataAngleRange,  10,  20,", "ScanStepSize, 0.5,", "1,2"}), " Error reading udf file"},
        {Lines({"DataAngleRange,  10,  20,", "ScanStepSize, abc,", "RawScan"}), " Error reading udf file"},
        {Lines({"DataAngleRange,  10,  20,", "RawScan", "1,2"}), " Scan start or step missing in the pattern file"},
        {Lines({"ScanStepSize, 0.5,", "RawScan", "1,2"}), " Scan start or step missing in the pattern file"},
        {UdfHeader(), " No data points read from the pattern file"},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        Files(c.text);
        EXPECT_EQ(Read(UDF), 0) << c.line;
        EXPECT_EQ(listing.Lines(), std::vector<std::string>{c.line});
    }
}

// A scan value written wider than the columns its layout gives ("(13x,f8.0)"
// for the udf step, "(f10.0)" for a gdf line) is read whole, never cut at its
// field's end, which would put every point at another angle; values that fit
// read as before.
TEST_F(PatternFormats, ScanValuesWiderThanTheirColumnsAreReadWhole) {
    const std::vector<std::string> counts = {"1,2,3,4,5,6,7,8"};
    struct Case { const char* what; int format; std::string text; float start, step; } cases[] = {
        {"udf step of four decimals", UDF,
         Lines({"DataAngleRange,    5.0000,  120.0000,/", "ScanStepSize,    0.0125,/", "RawScan", counts[0]}), 5.f, 0.0125f},
        {"udf range of five decimals", UDF,
         Lines({"DataAngleRange,    10.01250,    99.98750,/", "ScanStepSize,    0.020,/", "RawScan", counts[0]}),
         10.0125f, 0.02f},
        {"udf values that fit", UDF,
         Lines({"DataAngleRange,   5.0000, 120.0000,/", "ScanStepSize,    0.020,/", "RawScan", counts[0]}), 5.f, 0.02f},
        {"udf values without commas", UDF,
         Lines({"DataAngleRange   5.0000  120.0000", "ScanStepSize  0.020", "RawScan", counts[0]}), 5.f, 0.02f},
        {"gdf values of many decimals", 1, testing::GdfText("     10.008333", "     99.991667", "     0.0166667", {"1", "2"}),
         10.008333f, 0.0166667f},
        {"gdf values that fit", 1, testing::GdfText("10.0", "99.0", "0.02", {"1", "2"}), 10.f, 0.02f},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        Files(c.text);
        EXPECT_EQ(Read(c.format, c.format == UDF ? 2 : 1), c.format == UDF ? 8 : 2) << c.what;
        EXPECT_FLOAT_EQ(start_, c.start) << c.what;
        EXPECT_FLOAT_EQ(step_, c.step) << c.what;
    }
}

TEST_F(PatternFormats, UdfDivergenceAndBackground) {
    const std::string automatic = "DivergenceSlit,Automatic,1  ,\n";
    const std::string pattern = UdfHeader(automatic) + "100,100\n";
    const std::string background = UdfHeader() + "10,10\n";
    struct Case { float footprint; bool corrected; } cases[] = {{0.f, true}, {-1.f, false}, {0.3f, true}};
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        Files(pattern, "", background);
        ASSERT_EQ(Read(UDF, 1, c.footprint), 2);
        const float f = c.corrected ? AutoDivergenceFactor(10.01f) : 1.f;
        EXPECT_FLOAT_EQ(patternArrays().yObs[1], 100.f * f) << c.footprint;
        EXPECT_FLOAT_EQ(patternArrays().weight[1], 100.f * f * f * f) << c.footprint;
        EXPECT_FLOAT_EQ(patternArrays().backgroundObs[1], 10.f * f) << c.footprint;
    }

    testing::ResetEngineForPattern();
    testing::ListingCapture listing;
    const std::string otherStep = Lines({"DataAngleRange,  10.0000,  10.7000,", "ScanStepSize,  0.0101,",
                                         "RawScan", "10,10"});
    Files(pattern, "", otherStep);
    EXPECT_EQ(Read(UDF), 0);
    EXPECT_EQ(listing.Lines(), std::vector<std::string>{std::string(kBackgroundIntervals)});
}

// ---- xrdml ----

std::string Xrdml(const std::string& positions, const std::string& intensities) {
    return "<?xml version=\"1.0\"?>\n<xrdMeasurements>\n" + positions +
           "    <intensities unit=\"counts\">" + intensities + "</intensities>\n</xrdMeasurements>\n";
}

std::string Positions(const std::string& axis, const std::string& start, const std::string& end) {
    return "    <positions axis=\"" + axis + "\" unit=\"deg\">\n      <startPosition>" + start +
           "</startPosition>\n      <endPosition>" + end + "</endPosition>\n    </positions>\n";
}

TEST_F(PatternFormats, XrdmlCountsAreSplitOnWhiteSpace) {
    const std::string scan = Positions("2Theta", "10.00", "10.04");
    struct Case { const char* what; std::string counts; std::vector<float> expected; } cases[] = {
        {"a one-digit first count", "7 120 130", {7, 120, 130}},
        {"double blanks", "120  130 \t 140", {120, 130, 140}},
        {"blanks around the list", "  120 130 140  ", {120, 130, 140}},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        Files(Xrdml(scan, c.counts));
        ASSERT_EQ(Read(XRDML), 3) << c.what;
        EXPECT_EQ(Counts(), c.expected) << c.what;
        EXPECT_NEAR(step_, 0.02f, 1e-7) << c.what;
    }
}

TEST_F(PatternFormats, XrdmlPositionsBeforeTheOmegaElement) {
    // Another axis, then omega: the first element's positions are the scan.
    Files(Xrdml(Positions("2Theta", "20", "21") + Positions("Omega", "10", "10.5"), "1 2 3"));
    ASSERT_EQ(Read(XRDML), 3);
    EXPECT_FLOAT_EQ(start_, 20.f);
    EXPECT_FLOAT_EQ(step_, 0.5f);

    // Omega first: every later position is ignored, so there is no scan.
    testing::ResetEngineForPattern();
    testing::ListingCapture listing;
    Files(Xrdml(Positions("Omega", "10", "10.5") + Positions("2Theta", "20", "21"), "1 2 3"));
    EXPECT_EQ(Read(XRDML), 0);
    EXPECT_EQ(listing.Lines(), std::vector<std::string>{std::string(kScanValuesMissing)});
}

TEST_F(PatternFormats, XrdmlFilesWithoutUsableCounts) {
    const std::string scan = Positions("2Theta", "10", "11");
    struct Case { std::string text; std::string_view line; } cases[] = {
        {"<xrdMeasurements>\n" + scan + "<counts unit=\"counts\">1 2 3</counts>\n", kXrdmlNoIntensities},
        {Xrdml(scan, "12 1x3 14"), kXrdmlBadCount},
        {Xrdml(scan, "12"), kSinglePointScan},
        {Xrdml(scan, ""), kEmptyPattern},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        Files(c.text);
        EXPECT_EQ(Read(XRDML), 0) << c.line;
        EXPECT_EQ(listing.Lines(), std::vector<std::string>{std::string(c.line)});
    }
}

TEST_F(PatternFormats, XrdmlDivergenceAndBackground) {
    const std::string slit = "<divergenceSlit>\n<irradiatedLength unit=\"mm\">10</irradiatedLength>\n";
    const std::string scan = Positions("2Theta", "10", "12");
    // An irradiated length without a divergence-slit element before it is ignored.
    const std::string loose = "<irradiatedLength unit=\"mm\">10</irradiatedLength>\n" + slit.substr(17);
    struct Case { std::string head; float footprint; bool corrected; } cases[] = {
        {slit, 0.f, true}, {slit, -1.f, false}, {loose, 0.f, false}};
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        Files(Xrdml(c.head + scan, "100 100 100"), "", Xrdml(c.head + scan, "10 10 10"));
        ASSERT_EQ(Read(XRDML, 1, c.footprint), 3);
        const float f = c.corrected ? AutoDivergenceFactor(11.f) : 1.f;
        EXPECT_FLOAT_EQ(patternArrays().yObs[1], 100.f * f);
        EXPECT_FLOAT_EQ(patternArrays().backgroundObs[1], 10.f * f);
    }

    for (const std::string& background :
         {Xrdml(scan, "10 10"), Xrdml(Positions("2Theta", "10", "12.5"), "10 10 10"), Xrdml("", "10 10 10")}) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        Files(Xrdml(scan, "100 100 100"), "", background);
        EXPECT_EQ(Read(XRDML), 0);
        EXPECT_EQ(listing.Lines(), std::vector<std::string>{std::string(kBackgroundIntervals)});
    }
}

// ---- dat ----

// A dat count line: each value right-aligned in eight columns.
std::string DatLine(const std::vector<int>& values) {
    std::string line;
    for (int v : values) {
        const std::string text = std::to_string(v);
        line += std::string(8 - text.size(), ' ') + text;
    }
    return line + "\n";
}

TEST_F(PatternFormats, DatScanLineAndCountLines) {
    std::string ninetyFive;
    for (int line = 0; line < 9; ++line) ninetyFive += "       1       2       3       4       5       6       7       8       9      10\n";
    ninetyFive += "      11      12      13      14      15\n\n\n";
    struct Case { const char* what; std::string text; int points; float last; } cases[] = {
        {"95 counts, the last line holding five", "5;0.02\n" + ninetyFive, 95, 15},
        {"a blank line inside is ten zero points", "5 0.02\n1,2,3,4,5,6,7,8,9,10\n\n1\n", 21, 1},
        {"commas end fields early", "5 0.02\n1,2,,4\n", 4, 4},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        Files(c.text);
        ASSERT_EQ(Read(DAT), c.points) << c.what;
        EXPECT_EQ(patternArrays().yObs[c.points - 1], c.last) << c.what;
        EXPECT_FLOAT_EQ(start_, 5.f);
        EXPECT_FLOAT_EQ(step_, 0.02f);
    }

    std::string many = "5 0.005\n";
    for (int line = 0; line < 2100; ++line) many += DatLine({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    testing::ResetEngineForPattern();
    Files(many);
    EXPECT_EQ(Read(DAT), MAX_POINTS);
}

TEST_F(PatternFormats, DatFirstLineFailures) {
    struct Case { std::string text; const char* line; } cases[] = {
        {"", " Error reading standard data file 1"},
        {"                              5 0.02\n1\n", " Error reading standard data file 2"},
        {"start; step\n1\n", " Error reading standard data file 3"},   // letters: no numbers
        {"5\n1 2\n", " Error reading standard data file 3"},           // no step
        {"5 0.0.2\n1 2\n", " Error reading standard data file 3"},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        Files(c.text);
        EXPECT_EQ(Read(DAT), 0) << c.line;
        EXPECT_EQ(listing.Lines(), std::vector<std::string>{c.line});
    }
}

TEST_F(PatternFormats, DatDebugBoxWeightsAndBackground) {
    std::string hundred, fifty;
    for (int line = 0; line < 100; ++line) hundred += DatLine({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    for (int line = 0; line < 50; ++line) fifty += DatLine({9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    engineJob().engineDebug = 1;
    Files("10 0.02\n" + hundred, "ignored\n" + fifty, "ignored\n" + hundred);
    ASSERT_EQ(Read(DAT, 2), 500);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Progress/start,step   10.00000   0.02000"});
    EXPECT_EQ(patternArrays().weight[499], 9.f);
    EXPECT_EQ(patternArrays().backgroundObs[499], 10.f);

    testing::ResetEngineForPattern();
    testing::ListingCapture listing;
    Files("10 0.02\n" + hundred, "", "");
    const std::string empty = scratch_.Write("empty", "");
    engineFiles().backgroundFileName = empty;
    engineFiles().backgroundFileSlot = 12;
    EXPECT_EQ(Read(DAT), 0);
    EXPECT_EQ(listing.Lines(), std::vector<std::string>{" Background file " + empty +
                                                        " holds no points, the pattern 1000: no point is given its background"});
}

// ---- uxd ----

std::string UxdText(const std::string& header, const std::vector<std::string>& data) {
    return header + "_2THETACOUNTS\n" + Lines(data);
}
const std::string kUxdHeader = "; uxd file\n_START=10.00\n_newstep= 0.02\n";

TEST_F(PatternFormats, UxdHeaderAndData) {
    struct Case { const char* what; std::string text; std::vector<float> counts; } cases[] = {
        {"three points", UxdText(kUxdHeader, {"10.00 120", "10.02 130", "10.04 125"}), {120, 130, 125}},
        {"a blank line ends the data", UxdText(kUxdHeader, {"10.00 120", "", "; end"}), {120}},
        {"a closing line without numbers ends the data", UxdText(kUxdHeader, {"10.00 120", "; end"}), {120}},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        Files(c.text);
        ASSERT_EQ(Read(UXD), static_cast<int>(c.counts.size())) << c.what;
        EXPECT_EQ(Counts(), c.counts) << c.what;
    }
    EXPECT_FLOAT_EQ(start_, 10.f);
    EXPECT_FLOAT_EQ(step_, 0.02f);

    testing::ResetEngineForPattern();
    Files(UxdText("_START=10\n_newstep= 0.02\n", {"1 1", "2 2"}));
    ASSERT_EQ(Read(UXD), 2);
    EXPECT_FLOAT_EQ(start_, 0.00001f);   // six implied decimals
}

TEST_F(PatternFormats, UxdHeaderFailures) {
    struct Case { std::string text; std::string_view line; } cases[] = {
        {kUxdHeader + "10 120\n", " Error reading uxd file"},
        {UxdText("_START=10.0\n_newstep=0.02\n", {"10 1", "10.02 2"}), kScanValuesMissing},
        {UxdText("_newstep= 0.02\n", {"10 1", "10.02 2"}), kScanValuesMissing},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        Files(c.text);
        EXPECT_EQ(Read(UXD), 0) << c.line;
        EXPECT_EQ(listing.Lines(), std::vector<std::string>{std::string(c.line)});
    }
}

TEST_F(PatternFormats, UxdBackgroundAndWeights) {
    const std::string pattern = UxdText(kUxdHeader, {"10.00 100", "10.02 200", "10.04 300"});
    const std::string shortFile = "extra line\n" + UxdText(kUxdHeader, {"10.00 7", "10.02 8"});
    Files(pattern, shortFile, shortFile);
    ASSERT_EQ(Read(UXD, 2), 3);   // shorter files leave the count as it is
    const PatternArrays& p = patternArrays();
    EXPECT_EQ(Prefix(p.backgroundObs, 3), (std::vector<float>{7, 8, 0}));
    EXPECT_EQ(Prefix(p.weight, 3), (std::vector<float>{7, 8, 300}));

    testing::ResetEngineForPattern();
    Files(pattern);
    ASSERT_EQ(Read(UXD, 1, 0.2f), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(p.yObs[i], 100.f * (i + 1) * AutoDivergenceFactor(10.f + 0.02f * i));
        EXPECT_EQ(p.weight[i], p.yObs[i]);
    }

    struct Case { std::string weights, background; std::string_view line; } cases[] = {
        {"", "x\n" + UxdText("_START=10.00\n_newstep= 0.021\n", {"10 1"}), kBackgroundIntervals},
        {"", UxdText("_START=10.00\n_newstep= 0.02\n", {"10 1"}), kBackgroundIntervals},   // line 1 passed over
        {"", "x\n_START=10.00\n_newstep= 0.02\n", " Error reading uxd background file"},
        {"x\n" + UxdText("_START=10.02\n_newstep= 0.02\n", {"10 1"}), "", kWeightsIntervals},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        Files(pattern, c.weights, c.background);
        EXPECT_EQ(Read(UXD, 2), 0) << c.line;
        EXPECT_EQ(listing.Lines(), std::vector<std::string>{std::string(c.line)});
    }
}

// ---- powder CIF ----

std::string CifText(const std::vector<std::string>& values, const std::string& item = "  _pd_meas_intensity_total") {
    return "data_test\n_pd_meas_2theta_range_min      10.000\n_pd_meas_2theta_range_max      70.000\n"
           "_pd_meas_2theta_range_inc       0.020\nloop_\n" + item + "\n" + Lines(values);
}

TEST_F(PatternFormats, CifCountLines) {
    std::vector<std::string> many(3000, "  17");
    many.push_back("loop_");
    many.push_back("99");
    struct Case { const char* what; std::vector<std::string> values; int points; float last; } cases[] = {
        {"loop_ ends the values", many, 3000, 17},
        {"a comment ends the values", {"5", "6", "# end", "7"}, 2, 6},
        {"a blank line inside is a zero point", {"5", "", "7"}, 3, 7},
        {"blank lines at the end are no points", {"5", "6", "", ""}, 2, 6},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        Files(CifText(c.values));
        ASSERT_EQ(Read(CIF, 2), c.points) << c.what;
        EXPECT_EQ(patternArrays().yObs[c.points - 1], c.last) << c.what;
        EXPECT_EQ(patternArrays().weight[c.points - 1], c.last) << c.what;   // never a weights file
    }
    EXPECT_FLOAT_EQ(start_, 10.f);
    EXPECT_FLOAT_EQ(step_, 0.02f);
}

TEST_F(PatternFormats, CifHeaderFailuresAndBackground) {
    Files(CifText({"5", "6"}, "_pd_meas_intensity_total"));
    EXPECT_EQ(Read(CIF), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"File Error/Error reading cif1"});

    testing::ResetEngineForPattern();
    testing::ListingCapture listing;
    Files("_pd_meas_2theta_range_min      10.000\n  _pd_meas_intensity_total\n5\n6\n");
    EXPECT_EQ(Read(CIF), 0);
    EXPECT_EQ(listing.Lines(), std::vector<std::string>{std::string(kScanValuesMissing)});

    // The line after the background's intensity item is dropped.
    testing::ResetEngineForPattern();
    Files(CifText({"5", "6", "7"}), "", CifText({"1", "2", "3"}));
    ASSERT_EQ(Read(CIF), 2);
    EXPECT_EQ(Prefix(patternArrays().backgroundObs, 3), (std::vector<float>{2, 3, 0}));

    testing::ResetEngineForPattern();
    kit_->boxes.clear();
    Files(CifText({"5", "6", "7"}), "", CifText({}));
    EXPECT_EQ(Read(CIF), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"File Error/Error reading bkg cif2"});
}

// ---- numbers as other programs write them ----

// A text in which "^" stands for the exponent letter: the D form and the E
// form of the same numbers.
std::string WithExponent(std::string text, char letter) {
    std::replace(text.begin(), text.end(), '^', letter);
    return text;
}

// An exponent written with D (as double precision writes it) reads as its E
// form in every format, in header values and points alike.
TEST_F(PatternFormats, DExponentsReadAsTheirEForm) {
    struct Case {
        const char* what;
        int code;
        std::string text;   // "^" for the exponent letter
        int points;
    } cases[] = {
        {"xy points", XY, Lines({"1.0^+01 3.031670^+04", "1.002^1 1.5^2", "10.04 2.5^-1"}), 3},
        {"epf points and deviations", EPF, Lines({"10.00 3.0^+04 1.7^+02", "10.02 1.5^2 1.2^1"}), 2},
        {"dat first line and counts", DAT, Lines({"1.0^+01  2.0^-02", "  3.0^+2  1.5^02     120"}), 3},
        {"udf step and counts", UDF,
         Lines({"DataAngleRange,  1.0^+01,  10.0200,", "ScanStepSize, 1.0^-02,", "RawScan", "3.0^+02,1.2^2,140"}), 3},
        {"uxd start, step and points", UXD, UxdText("_START=1.0^+01\n_newstep= 2.0^-02\n", {"10.00 3.0^+02", "1.002^1 1.2^2"}),
         2},
        {"xrdml positions and counts", XRDML, Xrdml(Positions("2Theta", "1.0^+01", "10.04"), "3.0^+02 1.2^2 140"), 3},
        {"powder CIF counts", CIF, CifText({"3.0^+02", "1.2^2"}), 2},
        {"gdf start, end and step", 1, testing::GdfText("1.0^+01", "1.1^1", "2.0^-02", {"300", "120"}), 2},
    };
    const PatternArrays& p = patternArrays();
    for (const Case& c : cases) {
        std::vector<float> counts[2], angles[2];
        float start[2] = {}, step[2] = {};
        for (int form = 0; form < 2; ++form) {
            testing::ResetEngineForPattern();
            testing::ListingCapture listing;
            Files(WithExponent(c.text, form == 0 ? 'E' : 'D'));
            ASSERT_EQ(Read(c.code), c.points) << c.what << (form == 0 ? " (E)" : " (D)");
            EXPECT_TRUE(listing.Lines().empty()) << c.what;
            counts[form] = Counts();
            angles[form] = std::vector<float>(p.twoTheta.begin(), p.twoTheta.begin() + c.points);
            start[form] = start_;
            step[form] = step_;
        }
        EXPECT_EQ(counts[1], counts[0]) << c.what;
        EXPECT_EQ(angles[1], angles[0]) << c.what;
        EXPECT_EQ(start[1], start[0]) << c.what;
        EXPECT_EQ(step[1], step[0]) << c.what;
        EXPECT_NEAR(start[0], 10.0f, 1e-4) << c.what;
    }
    // The E form itself, worked by hand: 3.031670E+04 and 1.5E2.
    testing::ResetEngineForPattern();
    Files(WithExponent(cases[0].text, 'D'));
    ASSERT_EQ(Read(XY), 3);
    EXPECT_EQ(Counts(), (std::vector<float>{30316.70f, 150.0f, 0.25f}));
}

// A line among the data that begins with a number but cannot be read as the
// format reads it refuses the file, naming the line, in every format: no
// point is left out and none made up. Lines that begin with no number keep
// their rules (passed over in xy, ending the counts elsewhere).
TEST_F(PatternFormats, ALineThatBeginsWithANumberIsReadOrTheFileRefused) {
    const std::string among = " among the points: ";
    struct Case {
        const char* what;
        int code;
        std::string text;
        int line;           // the line named
        const char* shown;  // its text, and what the refusal says before it
        bool xyWords;
    } cases[] = {
        {"xy", XY, Lines({"10.0 5", "1.2.3 4", "10.1 6"}), 2, "1.2.3 4", true},
        {"xy after a header", XY, Lines({"# sample", "10.0 5", "10.1 6x7", "10.2 7"}), 3, "10.1 6x7", true},
        {"epf", EPF, Lines({"10.0 5 1", "10.1 6 1..5", "10.2 7 1"}), 2, "10.1 6 1..5", true},
        {"dat", DAT, Lines({"5 0.02", DatLine({1, 2, 3}).substr(0, 24), "   1.2.3       5", DatLine({6}).substr(0, 8)}), 3,
         "1.2.3       5", false},
        {"udf", UDF, UdfHeader() + Lines({"1,2,3,4,5,6,7,8", "1.2.3,4", "9"}), 6, "1.2.3,4", false},
        {"uxd", UXD, UxdText(kUxdHeader, {"10.00 120", "10.02 1.2.3", "10.04 125"}), 6, "10.02 1.2.3", false},
        {"gdf", 1, testing::GdfText("10", "20", "0.02", {"120", "130", "12.5", "140"}), 19, "12.5", false},
        {"powder CIF", CIF, CifText({"5", "6(2)", "7"}), 8, "6(2)", false},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        Files(c.text);
        EXPECT_EQ(Read(c.code), 0) << c.what;
        EXPECT_EQ(listing.Lines(), std::vector<std::string>{" Line " + std::to_string(c.line) + " of " +
                                                            engineFiles().rawDataFileName +
                                                            " begins with a number that cannot be read" +
                                                            (c.xyWords ? among : std::string(": ")) + c.shown})
            << c.what;
    }

    // After the last point an xy line of that kind is passed over, named in
    // the log; so is one before the first.
    testing::ResetEngineForPattern();
    testing::ListingCapture listing;
    Files(Lines({"1.5.4 version", "10.0 5", "10.1 6", "2.0.1 end"}));
    ASSERT_EQ(Read(XY), 2);
    EXPECT_TRUE(listing.Lines().empty());
    const std::vector<std::string>& log = kit_->LogLines();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Lines 1, 4 of " + engineFiles().rawDataFileName +
                            " hold a number that cannot be read, no point: passed over"),
              log.end());
}

// ---- dat files of other layouts ----

// A dat file whose first line gives the angle of its last count, and whose
// counts, read ten to a line, run more than ten steps past it, was written in
// another layout: refused, naming both angles. Measured counts (fityk's
// SiC_Zn.dat from 42.00 degrees, tests/reference/make_dat_layouts.py) in the
// three layouts met in real files; the angles the ten-a-line reading reaches
// are worked by hand: 9 full lines and 8 counts, 6 count lines and 5 blank
// lines of ten zeros, 10 lines of ten.
TEST_F(PatternFormats, DatFilesOfOtherLayoutsAreRefusedNamingTheirEnd) {
    struct Case {
        const char* file;
        const char* end;
        int read;
        const char* runsTo;
    } cases[] = {
        {"dat_eight_a_line.dat", "43.580", 98, "43.940"},
        {"dat_blank_lines.dat", "43.180", 110, "44.180"},
        {"dat_count_esd.dat", "42.980", 100, "43.980"},
    };
    const std::string data = std::string(KORVANE_TEST_DATA) + "/data/";
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        engineFiles().rawDataFileName = data + c.file;
        EXPECT_EQ(Read(DAT), 0) << c.file;
        EXPECT_EQ(listing.Lines(),
                  std::vector<std::string>{" Line 1 of " + data + c.file + " ends the scan at " + c.end + ", but its " +
                                           std::to_string(c.read) + " counts, read ten to a line, run to " + c.runsTo +
                                           ": the counts are not written ten to a line of eight columns"})
            << c.file;
    }

    // Files of the program's layout give the points xyconv reads in them.
    const std::vector<std::string> rows = testing::ReferenceLines("dat_layouts_reference.txt");
    ASSERT_EQ(rows.size(), 2u);
    for (const std::string& line : rows) {
        std::istringstream fields(line);
        std::string file;
        int code = 0, points = 0, peakPoint = 0;
        double first = 0, last = 0, firstCount = 0, lastCount = 0, sum = 0, peak = 0;
        fields >> file >> code >> points >> first >> last >> firstCount >> lastCount >> sum >> peakPoint >> peak;
        testing::ResetEngineForPattern();
        engineFiles().rawDataFileName = data + file;
        ASSERT_EQ(Read(code), points) << file;
        const PatternArrays& p = patternArrays();
        EXPECT_NEAR(start_, first, 1e-4) << file;
        EXPECT_NEAR(p.dataEnd, last, 1e-3) << file;
        EXPECT_EQ(p.yObs[0], firstCount) << file;
        EXPECT_EQ(p.yObs[points - 1], lastCount) << file;
        EXPECT_EQ(p.yObs[peakPoint - 1], peak) << file;
        double total = 0;
        for (int i = 0; i < points; ++i) total += p.yObs[i];
        EXPECT_EQ(total, sum) << file;
    }

    // What a third number on the first line is not: a point count above 180,
    // an angle below the start; and counts that end within ten steps of it.
    std::string eleven;   // 101 counts: 11 lines, the last holding one
    for (int k = 0; k < 10; ++k) eleven += DatLine({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    eleven += DatLine({7});
    struct Kept { const char* first; int points; } kept[] = {
        {"10.0 0.02 2000", 101},   // no angle
        {"10.0 0.02 9.0", 101},    // below the start
        {"10.0 0.02 11.8", 101},   // 101 counts run to 12.0: ten steps past 11.8
        {"10.0 0.02", 101},
    };
    for (const Kept& k : kept) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        Files(std::string(k.first) + "\n" + eleven);
        EXPECT_EQ(Read(DAT), k.points) << k.first;
        EXPECT_TRUE(listing.Lines().empty()) << k.first;
    }
    testing::ResetEngineForPattern();
    Files("10.0 0.02 11.79\n" + eleven);   // just more than ten steps
    EXPECT_EQ(Read(DAT), 0);
}

// ---- read as written or refused ----

const std::string kCifAngleAndCount = "  _pd_meas_2theta_scan\n  _pd_meas_intensity_total";

// Each form a reader once read as something else: read as written, or the
// file refused with a listing line naming the file ("@"), the line and why.
TEST_F(PatternFormats, LinesAreReadAsWrittenOrTheFileRefused) {
    const std::string blankAmong = " is a blank line among the points: line ";
    const std::string scanless = ": the line holds no start and step of a scan";
    std::string sixty;   // six lines of ten counts
    for (int line = 0; line < 6; ++line) sixty += DatLine({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const std::string twelve = DatLine({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) + DatLine({11, 12});
    const std::string xyPattern = Lines({"10.0 100", "10.1 200", "10.2 300"});
    struct Case {
        const char* what;
        int code;
        int scheme;               // 2 reads the weights file
        std::string pattern, weights, background;
        std::vector<float> counts;   // empty: refused
        std::string named;        // the file the refusal names
        std::string refusal;      // its listing line, "@" for the file's name
    } cases[] = {
        // powder CIF: an angle beside the count
        {"a CIF count line holding the angle too", CIF, 1, CifText({"  20.00 49", "  20.02 39"}), "", "", {},
         "pattern", " Line 7 of @ holds 2 numbers where one count stands: 20.00 49"},
        {"a CIF loop of angle and count", CIF, 1, CifText({"  20.00 49", "  20.02 39"}, kCifAngleAndCount), "", "",
         {49, 39}, "", ""},
        {"a CIF loop of four items, the count third", CIF, 1,
         CifText({"1 20.00 49 0.02", "2 20.02 39 0.03"},
                 "  _pd_proc_point_id\n" + kCifAngleAndCount + "\n  _pd_proc_ls_weight"),
         "", "", {49, 39}, "", ""},
        {"a CIF line of more values than its loop has items", CIF, 1,
         CifText({"  20.00 49", "  20.02 39 7"}, kCifAngleAndCount), "", "", {}, "pattern",
         " Line 9 of @ holds 3 values where its loop has 2 items: 20.02 39 7"},
        {"a CIF loop of angle and count, one value a line", CIF, 1,
         CifText({"  20.00", "  49", "  20.02", "  39"}, kCifAngleAndCount), "", "", {}, "pattern",
         " Line 8 of @ holds 1 value where its loop has 2 items: 20.00"},
        {"a CIF background of angle and count, its first line dropped", CIF, 1,
         CifText({"20.00 5", "20.02 6", "20.04 7"}, kCifAngleAndCount), "",
         CifText({"20.00 1", "20.02 2", "20.04 3"}, kCifAngleAndCount), {5, 6}, "background",
         " Background file @ holds 2 points, the pattern 3: the pattern ends at point 2"},
        // dat: the first line
        {"a dat title whose digits give start 2 and step 4", DAT, 1, "K2(DSO4)(D2PO4) T= Room Temp\n" + sixty, "",
         "", {}, "pattern",
         " Line 1 of @ gives the start 2.000 and the step 4.000, but its 60 counts, read ten to a line, run to "
         "238.000, beyond 180 degrees" + scanless},
        {"a dat title whose digits give the step 0", DAT, 1, "LaB6 0 GPa 300 K\n" + sixty, "", "", {}, "pattern",
         " Line 1 of @ gives the step 0.0000, not above 0" + scanless},
        {"a dat first line of start, step and a word", DAT, 1, "    4.00     .08   Sheet 7\n" + twelve, "", "",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "", ""},
        {"a dat first line of start, step and a date", DAT, 1, "    4.00     .08  22/04/1999  SI3N4\n" + twelve, "",
         "", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "", ""},
        // a blank line among the points
        {"an epf blank line among the points", EPF, 1, Lines({"10.0 5 1", "10.1 6 1", "", "10.2 7 1"}), "", "", {},
         "pattern", " Line 3 of @" + blankAmong + "4 after it holds points again: 10.2 7 1"},
        {"an epf blank line, a comment and points", EPF, 1,
         Lines({"10.0 5 1", "10.1 6 1", "", "", "# second part", "10.2 7 1"}), "", "", {}, "pattern",
         " Line 3 of @" + blankAmong + "6 after it holds points again: 10.2 7 1"},
        {"epf blank lines at the end", EPF, 1, Lines({"10.0 5 1", "10.1 6 1", "", ""}), "", "", {5, 6}, "", ""},
        {"an epf blank line before a closing text", EPF, 1, Lines({"10.0 5 1", "10.1 6 1", "", "end of data 3"}), "",
         "", {5, 6}, "", ""},
        {"an epf background blank line among the points", EPF, 1, Lines({"10.0 5 1", "10.1 6 1"}), "",
         Lines({"10.0 1 1", "", "10.1 2 1"}), {}, "background",
         " Line 2 of @" + blankAmong + "3 after it holds points again: 10.1 2 1"},
        {"an xy weights blank line among the points", XY, 2, xyPattern, Lines({"10.0 1", "10.1 2", "", "10.2 3"}),
         "", {}, "weights", " Line 3 of @" + blankAmong + "4 after it holds points again: 10.2 3"},
        {"a txt background blank line among the points", TXT, 1, xyPattern, "", Lines({"10.0 1", "", "10.1 2"}),
         {}, "background", " Line 2 of @" + blankAmong + "3 after it holds points again: 10.1 2"},
        {"an xy weights blank line before a new scan heading", XY, 2, xyPattern,
         Lines({"10.0 1", "10.1 2", "10.2 3", "", "     Angle", "10.0 4"}), "", {100, 200, 300}, "", ""},
        {"a uxd blank line among the points", UXD, 1, UxdText(kUxdHeader, {"10.00 120", "", "10.04 125"}), "", "",
         {}, "pattern", " Line 6 of @" + blankAmong + "7 after it holds points again: 10.04 125"},
        {"a uxd blank line and a comment among the points", UXD, 1,
         UxdText(kUxdHeader, {"10.00 120", "", "; more", "10.04 125"}), "", "", {}, "pattern",
         " Line 6 of @" + blankAmong + "8 after it holds points again: 10.04 125"},
        {"a uxd file of two ranges", UXD, 1,
         UxdText(kUxdHeader, {"10.00 120", "10.02 130", "", "; (Data for Range number 2)", "_START=20.00",
                              "_2THETACOUNTS", "20.00 7"}),
         "", "", {120, 130}, "", ""},
        // gdf: counts wider than their columns
        {"a gdf count right-justified in ten columns", 1, 1, testing::GdfText("10", "20", "0.02", {"      1234"}), "",
         "", {}, "pattern", " Line 17 of @ holds more than a count in columns 1-8: 1234"},
        {"a gdf count beyond column 8", 1, 1, testing::GdfText("10", "20", "0.02", {"     120", "        49"}), "",
         "", {}, "pattern", " Line 18 of @ holds more than a count in columns 1-8: 49"},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        Files(c.pattern, c.weights, c.background);
        const int points = Read(c.code, c.scheme);
        if (c.counts.empty()) {
            EXPECT_EQ(points, 0) << c.what;
            std::string refusal = c.refusal;
            refusal.replace(refusal.find('@'), 1, scratch_.Path(c.named));
            EXPECT_EQ(listing.Lines(), std::vector<std::string>{refusal}) << c.what;
        } else {   // read, the pattern's end noted where a file shortens it
            EXPECT_EQ(Counts(), c.counts) << c.what;
            std::vector<std::string> note;
            if (!c.refusal.empty()) note.push_back(c.refusal);
            if (!note.empty()) note[0].replace(note[0].find('@'), 1, scratch_.Path(c.named));
            EXPECT_EQ(listing.Lines(), note) << c.what;
        }
    }
}

// Every file whose data end at a blank line (the xy and txt weights and
// background files, epf and its background, uxd and its background and
// weights): points after the blank line, past blank lines and comments,
// refuse the file naming the blank line; a blank line at the end, or before
// a closing text, ends the data. A line of blanks and tabs is a blank line.
TEST_F(PatternFormats, EveryFileEndingAtABlankLineRefusesPointsAfterIt) {
    const std::string xyPattern = Lines({"10.00 100", "10.02 200", "10.04 300"});
    const std::string epfPattern = Lines({"10.00 100 3", "10.02 200 3", "10.04 300 3"});
    const std::string uxdPattern = UxdText(kUxdHeader, {"10.00 100", "10.02 200", "10.04 300"});
    struct Reader {
        const char* what;
        int code, scheme;
        char file;              // 'p' pattern, 'w' weights, 'b' background: the file tried
        std::string head;       // its lines before the points
        const char* point;      // a point, "%" for its angle
        const char* comment;
    } readers[] = {
        {"xy weights", XY, 2, 'w', "", "% 5", "# note"},
        {"xy background", XY, 1, 'b', "", "% 5", "# note"},
        {"txt weights", TXT, 2, 'w', "", "% 5", "# note"},
        {"txt background", TXT, 1, 'b', "", "% 5", "# note"},
        {"epf", EPF, 1, 'p', "", "% 5 1", "# note"},
        {"epf background", EPF, 1, 'b', "", "% 5 1", "# note"},
        {"uxd", UXD, 1, 'p', kUxdHeader + "_2THETACOUNTS\n", "% 5", "; note"},
        {"uxd background", UXD, 1, 'b', "extra line\n" + kUxdHeader + "_2THETACOUNTS\n", "% 5", "; note"},
        {"uxd weights", UXD, 2, 'w', "extra line\n" + kUxdHeader + "_2THETACOUNTS\n", "% 5", "; note"},
    };
    struct Tail {
        std::vector<std::string> lines;   // after two points; "P" for a third point, "C" for a comment
        int blank;                        // the line after the two points refused, 0: read
        int again;                        // the line of points after it
    } tails[] = {
        {{"", "P"}, 1, 2}, {{"", "", "P"}, 1, 3}, {{"", "C", "P"}, 1, 3}, {{"", "C", "", "P"}, 1, 4},
        {{""}, 0, 0},      {{"", ""}, 0, 0},      {{"", "C"}, 0, 0},
    };
    for (const Reader& r : readers) {
        auto point = [&](const char* angle) {
            std::string line = r.point;
            return line.replace(line.find('%'), 1, angle);
        };
        const int headLines = int(std::count(r.head.begin(), r.head.end(), '\n'));
        for (const char* blank : {"", "  ", " \t ", "\t"}) {
            for (const Tail& t : tails) {
                std::string text = r.head + point("10.00") + "\n" + point("10.02") + "\n";
                for (const std::string& line : t.lines)
                    text += (line == "P" ? point("10.04") : line == "C" ? std::string(r.comment) : blank) + "\n";
                const std::string pattern = r.code == EPF ? epfPattern : r.code == UXD ? uxdPattern : xyPattern;
                testing::ResetEngineForPattern();
                testing::ListingCapture listing;
                Files(r.file == 'p' ? text : pattern, r.file == 'w' ? text : "", r.file == 'b' ? text : "");
                const std::string what = std::string(r.what) + " tail of " + std::to_string(t.lines.size()) +
                                         " blank line \"" + blank + "\"";
                const int points = Read(r.code, r.scheme);
                const std::string named =
                    scratch_.Path(r.file == 'p' ? "pattern" : r.file == 'w' ? "weights" : "background");
                if (t.blank == 0) {
                    // Two points: an xy, txt or epf weights or background file shortens the pattern and says so.
                    std::vector<std::string> note;
                    if (r.file != 'p' && r.code != UXD)
                        note.push_back(std::string(r.file == 'w' ? " Weights" : " Background") + " file " + named +
                                       " holds 2 points, the pattern 3: the pattern ends at point 2");
                    EXPECT_EQ(points, r.file != 'p' && r.code == UXD ? 3 : 2) << what;   // uxd keeps its count
                    EXPECT_EQ(listing.Lines(), note) << what;
                    continue;
                }
                EXPECT_EQ(points, 0) << what;
                EXPECT_EQ(listing.Lines(),
                          std::vector<std::string>{" Line " + std::to_string(headLines + 2 + t.blank) + " of " + named +
                                                   " is a blank line among the points: line " +
                                                   std::to_string(headLines + 2 + t.again) +
                                                   " after it holds points again: " + point("10.04")})
                    << what;
            }
        }
    }
}

// Files made of measured counts (fityk's SiC_Zn.dat, written by
// tests/reference/make_read_or_refuse_probes.py) in the layouts met: each is
// read to the points an independent reading finds in it (probe_reference.txt),
// or refused naming the line.
TEST_F(PatternFormats, MeasuredCountsAreReadAsWrittenOrRefused) {
    const std::string data = std::string(KORVANE_TEST_DATA) + "/data/";
    auto text = [&](const std::string& name) {
        std::ifstream in(data + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    auto withFirstLine = [&](const std::string& name, const std::string& first) {
        const std::string whole = text(name);
        return first + whole.substr(whole.find('\n'));
    };
    std::map<std::string, std::string> reference;
    for (const std::string& line : testing::ReferenceLines("probe_reference.txt"))
        reference[line.substr(0, line.find(' '))] = line;

    // Read: the points of the reference row.
    std::string epf = text("probe_epf_points.epf");
    struct Kept { const char* what; const char* row; int code; std::string pattern; } kept[] = {
        {"a CIF loop of angle and count", "probe_cif_angle_count.cif", CIF, text("probe_cif_angle_count.cif")},
        {"a dat first line with a word", "probe_dat_first_line.dat", DAT, text("probe_dat_first_line.dat")},
        {"a dat first line with a date", "probe_dat_first_line.dat", DAT,
         withFirstLine("probe_dat_first_line.dat", "    4.00     .08  22/04/1999  SI3N4")},
        {"a dat first line with its end", "probe_dat_first_line.dat", DAT,
         withFirstLine("probe_dat_first_line.dat", "4.00 .08 139.92")},
        {"an epf with blank lines at its end", "probe_epf_points.epf", EPF, epf + "\n\n"},
        {"a uxd file of two ranges", "probe_uxd_two_ranges.uxd", UXD, text("probe_uxd_two_ranges.uxd")},
    };
    for (const Kept& r : kept) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        Files(r.pattern);
        std::istringstream fields(reference.at(r.row));
        std::string file;
        int code = 0, points = 0, peakPoint = 0;
        double first = 0, last = 0, firstCount = 0, lastCount = 0, sum = 0, peak = 0;
        fields >> file >> code >> points >> first >> last >> firstCount >> lastCount >> sum >> peakPoint >> peak;
        ASSERT_EQ(code, r.code) << r.what;
        const int read = Read(r.code);
        EXPECT_EQ(read, points) << r.what;
        if (read != points) continue;
        EXPECT_TRUE(listing.Lines().empty()) << r.what;
        const PatternArrays& p = patternArrays();
        EXPECT_NEAR(start_, first, 1e-4) << r.what;
        EXPECT_NEAR(p.dataEnd, last, 2e-3) << r.what;
        EXPECT_EQ(p.yObs[0], firstCount) << r.what;
        EXPECT_EQ(p.yObs[points - 1], lastCount) << r.what;
        EXPECT_EQ(p.yObs[peakPoint - 1], peak) << r.what;
        double total = 0;
        for (int i = 0; i < points; ++i) total += p.yObs[i];
        EXPECT_EQ(total, sum) << r.what;
    }

    // Refused, naming the line.
    std::string epfBlankInside = epf;
    size_t at = 0;
    for (int line = 0; line < 100; ++line) at = epfBlankInside.find('\n', at) + 1;
    epfBlankInside.insert(at, "\n");
    struct Refused { const char* what; int code; std::string pattern; std::string line; } refused[] = {
        {"a CIF loop naming only the count", CIF, text("probe_cif_joined.cif"),
         " Line 7 of @ holds 2 numbers where one count stands: 20.00 49"},
        {"a dat file of the ILL layout", DAT, text("probe_dat_ill_title.dat"),
         " Line 1 of @ gives the start 2.000 and the step 4.000, but its 1761 counts, read ten to a line, run to "
         "7042.000, beyond 180 degrees: the line holds no start and step of a scan"},
        {"a dat file of the ILL layout, the title giving step 0", DAT,
         withFirstLine("probe_dat_ill_title.dat", "LaB6 0 GPa 300 K"),
         " Line 1 of @ gives the step 0.0000, not above 0: the line holds no start and step of a scan"},
        {"a dat first line whose end the counts run past", DAT,
         withFirstLine("probe_dat_first_line.dat", "4.00 .08 120.00"),
         " Line 1 of @ ends the scan at 120.000, but its 1700 counts, read ten to a line, run to 139.920: the counts "
         "are not written ten to a line of eight columns"},
        {"an epf with a blank line among its points", EPF, epfBlankInside,
         " Line 101 of @ is a blank line among the points: line 102 after it holds points again: 22.00 36 6.00"},
        {"a gdf of counts in ten columns", 1, text("probe_gdf_ten_columns.gdf"),
         " Line 17 of @ holds more than a count in columns 1-8: 49"},
    };
    for (const Refused& r : refused) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        Files(r.pattern);
        EXPECT_EQ(Read(r.code), 0) << r.what;
        std::string line = r.line;
        line.replace(line.find('@'), 1, scratch_.Path("pattern"));
        EXPECT_EQ(listing.Lines(), std::vector<std::string>{line}) << r.what;
    }
}

// ---- every format ----

TEST_F(PatternFormats, FilesThatCannotBeOpened) {
    const std::string missing = scratch_.Path("missing");
    struct Case { int code; int scheme; bool background; const char* box; } cases[] = {
        {XY, 1, false, "Error opening *.xy/*txt raw data file"},
        {TXT, 2, false, "Error opening *.xy/*.txt weights file"},
        {XY, 1, true, "Error opening *.xy/*.txt background file"},
        {EPF, 1, false, "Error opening *.epf raw data file"},
        {EPF, 1, true, "Error opening *.epf background file"},
        {UDF, 1, false, "Error opening *.udf raw data file"},
        {UDF, 1, true, "Error opening *.udf background file"},
        {XRDML, 1, false, "Error opening *.xrdml raw data file"},
        {XRDML, 1, true, "Error opening *.xrdml background file"},
        {DAT, 1, false, "Error opening *.dat raw data file"},
        {DAT, 2, false, "Error opening *.dat weights file"},
        {DAT, 1, true, "Error opening *.dat background file"},
        {UXD, 1, false, "Error opening *.uxd raw data file"},
        {UXD, 2, false, "Error opening *.uxd weights file"},
        {UXD, 1, true, "Error opening *.uxd background file"},
        {CIF, 1, false, "Error opening *.cif raw data file"},
        {CIF, 1, true, "Error opening *.cif background file"},
    };
    // A pattern every format reads with two points.
    const std::string good[] = {"", "", "10 1\n11 2\n", UdfHeader() + "1,2\n",
                                Xrdml(Positions("2Theta", "10", "11"), "1 2"), "10 1\n11 2\n",
                                "10 1\n1,2\n", UxdText(kUxdHeader, {"10 1", "10.02 2"}),
                                CifText({"1", "2"}), "10 1 1\n11 2 1\n"};
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        kit_->boxes.clear();
        const bool openPattern = std::string(c.box).find("raw data") == std::string::npos;
        Files(good[c.code]);
        if (!openPattern) engineFiles().rawDataFileName = missing;
        engineFiles().weightFileName = missing;
        if (c.background) {
            engineFiles().backgroundFileName = missing;
            engineFiles().backgroundFileSlot = 12;
        }
        EXPECT_EQ(Read(c.code, c.scheme), 0) << c.box;
        EXPECT_EQ(patternArrays().pointCount, 0) << c.box;
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string("Error/") + c.box});
    }
}

// Every format keeps the points up to its limit and says in the listing and
// in the log how many it dropped from which file.
TEST_F(PatternFormats, PointsBeyondTheLimitAreDroppedWithAListingLine) {
    constexpr int EXTRA = 5;
    auto angles = [](int n, const std::string& tail) {
        std::vector<std::string> lines;
        for (int i = 0; i < n; ++i) lines.push_back(std::to_string(10 + 0.001 * i) + tail);
        return lines;
    };
    auto rows = [](int n, int perLine, auto line) {   // n counts of 5, perLine a line
        std::vector<std::string> lines;
        for (int done = 0; done < n; done += perLine) lines.push_back(line(std::min(perLine, n - done)));
        return lines;
    };
    const int lineLimit = MAX_LINE_POINTS + EXTRA, countLimit = MAX_POINTS + EXTRA;
    struct Case { const char* what; int code; std::string text; int kept; int dropped = EXTRA; } cases[] = {
        {"xy", XY, Lines(angles(lineLimit, " 5")), MAX_LINE_POINTS},
        {"xy of 20001 points", XY, Lines(angles(MAX_POINTS + 1, " 5")), MAX_LINE_POINTS, MAX_POINTS + 1 - MAX_LINE_POINTS},
        {"epf", EPF, Lines(angles(lineLimit, " 5 2")), MAX_LINE_POINTS},
        {"gdf", 1, testing::GdfText("10", "30", "0.001", std::vector<std::string>(lineLimit, "5")), MAX_LINE_POINTS},
        {"cif", CIF, CifText(std::vector<std::string>(lineLimit, "5")), MAX_LINE_POINTS},
        {"uxd", UXD, UxdText(kUxdHeader, angles(countLimit, " 5")), MAX_POINTS},
        {"udf", UDF, UdfHeader() + Lines(rows(countLimit, 8, [](int k) {
             std::string l;
             for (int j = 0; j < k; ++j) l += "        5";
             return l;
         })), MAX_POINTS},
        {"dat", DAT, "10 0.001\n" + Lines(rows(countLimit, 10, [](int k) {
             std::string l;
             for (int j = 0; j < k; ++j) l += "       5";
             return l;
         })), MAX_POINTS},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        Files(c.text);
        EXPECT_EQ(Read(c.code), c.kept) << c.what;
        EXPECT_EQ(patternArrays().yObs[c.kept - 1], 5.f) << c.what;
        EXPECT_TRUE(listing.Contains(fixed::formatLine("(a,i8,a,i6,a)", " Point limit:", c.dropped,
                                                       " points after the first", c.kept, " dropped from ") +
                                     engineFiles().rawDataFileName))
            << c.what;
        EXPECT_EQ(kit_->LogLines().back(), "Point limit: " + std::to_string(c.dropped) + " points after the first " +
                                               std::to_string(c.kept) + " dropped from " +
                                               engineFiles().rawDataFileName)
            << c.what;
    }
}

// Instrument files put all counts on one line: however long, the line is
// read as a stream, the step comes from the whole scan, and the counts
// beyond the point limit are dropped with a listing line.
TEST_F(PatternFormats, XrdmlIntensitiesOfAnyLength) {
    struct Case { int counts; const char* end; int kept; } cases[] = {
        {19000, "99.995", 19000},
        {25000, "129.995", MAX_POINTS},
    };
    for (const Case& c : cases) {
        std::string counts;
        for (int i = 0; i < c.counts; ++i) counts += std::to_string(100000 + i) + " ";
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        Files(Xrdml(Positions("2Theta", "5.000", c.end), counts));
        ASSERT_EQ(Read(XRDML), c.kept) << c.counts;
        EXPECT_FLOAT_EQ(start_, 5.f);
        EXPECT_NEAR(step_, 0.005f, 1e-6) << c.counts;
        EXPECT_EQ(patternArrays().yObs[c.kept - 1], 100000.f + c.kept - 1) << c.counts;
        EXPECT_EQ(listing.Contains(" Point limit:    5000 points after the first 20000 dropped from " +
                                   engineFiles().rawDataFileName),
                  c.counts > MAX_POINTS);
    }
}

// ---- files read by an independent reader ----

// One row of format_reference.txt: what xylib's xyconv found in the file.
struct ReferenceRow {
    std::string file;
    int code = 0, points = 0;
    double firstAngle = 0, lastAngle = 0, firstCount = 0, lastCount = 0, countSum = 0;
    int peakPoint = 0;
    double peakCount = 0;
};

std::vector<ReferenceRow> ReferenceRows() {
    std::vector<ReferenceRow> rows;
    for (const std::string& line : testing::ReferenceLines("format_reference.txt")) {
        std::istringstream fields(line);
        ReferenceRow r;
        fields >> r.file >> r.code >> r.points >> r.firstAngle >> r.lastAngle >> r.firstCount >>
            r.lastCount >> r.countSum >> r.peakPoint >> r.peakCount;
        rows.push_back(r);
    }
    return rows;
}

TEST_F(PatternFormats, FilesAgreeWithAnIndependentReader) {
    const std::vector<ReferenceRow> rows = ReferenceRows();
    ASSERT_EQ(rows.size(), 6u);
    for (const ReferenceRow& r : rows) {
        testing::ResetEngineForPattern();
        engineFiles().rawDataFileName = std::string(KORVANE_TEST_DATA) + "/data/" + r.file;
        ASSERT_EQ(Read(r.code), r.points) << r.file;
        const PatternArrays& p = patternArrays();
        const double step = (r.lastAngle - r.firstAngle) / (r.points - 1);
        EXPECT_NEAR(start_, r.firstAngle, 1e-4) << r.file;
        EXPECT_NEAR(step_, step, 1e-6) << r.file;
        EXPECT_NEAR(p.dataEnd, r.lastAngle, 1e-3) << r.file;
        EXPECT_EQ(p.yObs[0], r.firstCount) << r.file;
        EXPECT_EQ(p.yObs[r.points - 1], r.lastCount) << r.file;
        EXPECT_EQ(p.yObs[r.peakPoint - 1], r.peakCount) << r.file;
        double sum = 0;
        for (int i = 0; i < r.points; ++i) sum += p.yObs[i];
        EXPECT_EQ(sum, r.countSum) << r.file;
        EXPECT_TRUE(BoxTexts().empty()) << r.file;
    }
}

// Real files in the layouts users get them: fityk's measured nacl01.dat
// with a wavelength line put on top, or a point count among its points;
// with the header lines of exports on top and a comment among its points;
// in numpy's default layout; xylib's xyconv output of the uxd file, metadata
// and column names on top.
TEST_F(PatternFormats, RealXyFilesInTheLayoutsUsersGetThem) {
    const std::vector<ReferenceRow> rows = ReferenceRows();
    auto row = [&](const std::string& file) {
        return *std::find_if(rows.begin(), rows.end(), [&](const ReferenceRow& r) { return r.file == file; });
    };
    const std::string data = std::string(KORVANE_TEST_DATA) + "/data/";
    std::vector<std::string> nacl;
    std::ifstream in(data + "format_nacl01.xy");
    for (std::string line; std::getline(in, line);) nacl.push_back(line);
    std::vector<std::string> withWavelength = nacl, withCount = nacl;
    withWavelength.insert(withWavelength.begin(), "1.5406");
    withCount.insert(withCount.begin() + 400, "3000");
    std::vector<std::string> exported = {"Sample TiO2-B 5 wt%, holder 2", "2Theta, I(2Theta)",
                                         "# scan range 10.00 - 14.00 deg, step 0.01 deg",
                                         "# angular range: '[0.0, 90.0] # deg'", "# Cycle: 0, Curve: 0"};
    exported.insert(exported.end(), nacl.begin(), nacl.end());
    exported.insert(exported.begin() + 300, "# detector moved to 2");
    std::vector<std::string> numpy = {"# 2theta intensity"};
    for (const std::string& line : nacl) {
        double angle = 0, count = 0;
        std::istringstream(line) >> angle >> count;
        char text[80];
        std::snprintf(text, sizeof text, "%.18e %.18e", angle, count);   // numpy.savetxt's default
        numpy.push_back(text);
    }
    std::ifstream xyconv(data + "format_sample_uxd_xyconv.xy");
    const std::string converted((std::istreambuf_iterator<char>(xyconv)), std::istreambuf_iterator<char>());

    struct Case { const char* what; std::string text; ReferenceRow r; } cases[] = {
        {"nacl01 with a wavelength line on top", Lines(withWavelength), row("format_nacl01.xy")},
        {"nacl01 as an export with headers and a comment", Lines(exported), row("format_nacl01.xy")},
        {"nacl01 in numpy's layout", Lines(numpy), row("format_nacl01.xy")},
        {"the uxd file through xyconv", converted, row("format_sample.uxd")},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        Files(c.text);
        ASSERT_EQ(Read(XY), c.r.points) << c.what;
        EXPECT_NEAR(start_, c.r.firstAngle, 1e-4) << c.what;
        EXPECT_NEAR(step_, (c.r.lastAngle - c.r.firstAngle) / (c.r.points - 1), 1e-6) << c.what;
        EXPECT_EQ(patternArrays().yObs[0], c.r.firstCount) << c.what;
        EXPECT_EQ(patternArrays().yObs[c.r.points - 1], c.r.lastCount) << c.what;
        double sum = 0;
        for (int i = 0; i < c.r.points; ++i) sum += patternArrays().yObs[i];
        EXPECT_EQ(sum, c.r.countSum) << c.what;
    }

    testing::ResetEngineForPattern();
    testing::ListingCapture listing;
    Files(Lines(withCount));
    EXPECT_EQ(Read(XY), 0);
    EXPECT_EQ(listing.Lines(), std::vector<std::string>{" Line 401 of " + engineFiles().rawDataFileName +
                                                        " holds one number among the points: 3000"});
}

// ---- files as instruments and programs write them ----

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text with its LF line ends written as ends (CR LF, CR alone); a DOS
// end-of-file byte appended when ctrlZ.
std::string WithLineEnds(const std::string& text, const std::string& ends, bool ctrlZ = false) {
    std::string out;
    for (char c : text) out += c == '\n' ? ends : std::string(1, c);
    return ctrlZ ? out + "\x1a" : out;
}

// The five counts of format_angles.txt in every format, and the files of
// format_reference.txt, read alike with their lines ended by LF, CR LF or
// CR alone, with or without a DOS end-of-file byte after the last line end
// or right after the last line: the points xylib (or the file) gives.
TEST_F(PatternFormats, EveryFormatReadsItsLinesWhateverTheirEnds) {
    struct Row { std::string file; int code; std::vector<double> counts; double sum; int points; };
    std::vector<Row> rows;
    for (const std::string& line : testing::ReferenceLines("format_angles.txt")) {
        std::istringstream fields(line);
        Row r;
        std::string source;
        fields >> r.file >> r.code >> source;
        for (double angle, count; fields >> angle >> count;) r.counts.push_back(count);
        r.points = int(r.counts.size());
        rows.push_back(r);
    }
    for (const ReferenceRow& f : ReferenceRows()) rows.push_back({f.file, f.code, {}, f.countSum, f.points});
    ASSERT_EQ(rows.size(), 15u);
    struct Ends { const char* what; const char* ends; bool ctrlZ; bool lastLineEnd; } endings[] = {
        {"LF", "\n", false, true},          {"CR LF", "\r\n", false, true}, {"CR", "\r", false, true},
        {"CR LF, Ctrl-Z", "\r\n", true, true}, {"CR, Ctrl-Z", "\r", true, true},
        {"CR LF, Ctrl-Z on the last line", "\r\n", true, false},
    };
    const std::string data = std::string(KORVANE_TEST_DATA) + "/data/";
    for (const Row& r : rows) {
        std::string text = FileText(data + r.file);
        for (const Ends& e : endings) {
            std::string lines = text;
            if (!e.lastLineEnd && !lines.empty() && lines.back() == '\n') lines.pop_back();
            testing::ResetEngineForPattern();
            testing::ListingCapture listing;
            Files(WithLineEnds(lines, e.ends, e.ctrlZ));
            const std::string what = r.file + " with " + e.what;
            const int n = Read(r.code);
            EXPECT_EQ(n, r.points) << what;
            EXPECT_TRUE(listing.Lines().empty()) << what;
            if (n != r.points) continue;
            const std::vector<float> counts = Counts();
            if (!r.counts.empty()) {
                EXPECT_EQ(std::vector<double>(counts.begin(), counts.end()), r.counts) << what;
            } else {
                double sum = 0;
                for (float c : counts) sum += c;
                EXPECT_EQ(sum, r.sum) << what;
            }
        }
    }
}

// Files of measured counts (fityk's SiC_Zn.dat and nacl01.dat) in the layouts
// real instruments and programs write (tests/reference/make_real_layouts.py):
// each is read to the points an independent reader finds in it, or refused
// naming the line and why (real_layouts_reference.txt).
TEST_F(PatternFormats, RealFilesAreReadAsWrittenOrRefusedWithTheTrueReason) {
    const std::string data = std::string(KORVANE_TEST_DATA) + "/data/";
    const PatternArrays& p = patternArrays();
    int read = 0, backgrounds = 0, splits = 0, elsewhere = 0;
    for (const std::string& line : testing::ReferenceLines("real_layouts_reference.txt")) {
        std::istringstream fields(line);
        std::string kind, file, background;
        int code = 0;
        fields >> kind >> file;
        if (kind == "background" || kind == "elsewhere") fields >> background;
        fields >> code;
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        engineFiles().rawDataFileName = data + file;
        if (kind == "read") {   // as xyconv (or the counts written) give it
            ++read;
            std::istringstream row(line.substr(line.find(' ') + 1));
            ReferenceRow r;
            row >> r.file >> r.code >> r.points >> r.firstAngle >> r.lastAngle >> r.firstCount >> r.lastCount >>
                r.countSum >> r.peakPoint >> r.peakCount;
            const int n = Read(code);
            EXPECT_EQ(n, r.points) << file;
            EXPECT_TRUE(listing.Lines().empty()) << file;
            if (n != r.points) continue;
            EXPECT_NEAR(start_, r.firstAngle, 1e-4) << file;
            EXPECT_NEAR(p.dataEnd, r.lastAngle, 1e-3) << file;
            EXPECT_EQ(p.yObs[0], r.firstCount) << file;
            EXPECT_EQ(p.yObs[r.points - 1], r.lastCount) << file;
            EXPECT_EQ(p.yObs[r.peakPoint - 1], r.peakCount) << file;
            double sum = 0;
            for (int i = 0; i < r.points; ++i) sum += p.yObs[i];
            EXPECT_EQ(sum, r.countSum) << file;
            if (code == UDF) {   // the counts the header's range and step describe, no more
                const std::string text = FileText(data + file);
                const size_t range = text.find("DataAngleRange,"), step = text.find("ScanStepSize,");
                const double first = std::stod(text.substr(range + 15)),
                             last = std::stod(text.substr(text.find(',', range + 15) + 1)),
                             width = std::stod(text.substr(step + 13));
                EXPECT_EQ(r.points, int(std::lround((last - first) / width)) + 1) << file;
            }
        } else if (kind == "background") {   // the values written, at the pattern's points
            ++backgrounds;
            int points = 0;
            double first = 0, last = 0, sum = 0;
            fields >> points >> first >> last >> sum;
            engineFiles().backgroundFileName = data + background;
            engineFiles().backgroundFileSlot = 12;
            const int n = Read(code);
            EXPECT_EQ(n, points) << background;
            EXPECT_TRUE(listing.Lines().empty()) << background;
            if (n != points) continue;
            EXPECT_EQ(p.backgroundObs[0], first) << background;
            EXPECT_EQ(p.backgroundObs[points - 1], last) << background;
            double total = 0;
            for (int i = 0; i < points; ++i) total += p.backgroundObs[i];
            EXPECT_EQ(total, sum) << background;
        } else if (kind == "split") {   // no count is made of digits a blank separates
            ++splits;
            int number = 0, field = 0, firstColumn = 0, lastColumn = 0;
            fields >> number >> field >> firstColumn >> lastColumn;
            std::string shown;
            std::getline(fields >> std::ws, shown);
            EXPECT_EQ(Read(code), 0) << file;
            EXPECT_EQ(listing.Lines(),
                      std::vector<std::string>{" Line " + std::to_string(number) + " of " + data + file +
                                               " holds digits on both sides of a blank in count field " +
                                               std::to_string(field) + " (columns " + std::to_string(firstColumn) +
                                               "-" + std::to_string(lastColumn) + "): " + shown})
                << file;
        } else if (kind == "elsewhere") {   // a background at angles of its own
            ++elsewhere;
            std::string fileAngle, patternAngle;
            int point = 0;
            fields >> point >> fileAngle >> patternAngle;
            engineFiles().backgroundFileName = data + background;
            engineFiles().backgroundFileSlot = 12;
            EXPECT_EQ(Read(code), 0) << background;
            EXPECT_EQ(listing.Lines(),
                      std::vector<std::string>{" Point " + std::to_string(point) + " of the background file " + data +
                                               background + " lies at " + fileAngle + " degrees, point " +
                                               std::to_string(point) + " of the pattern at " + patternAngle +
                                               ": the file's points are not the pattern's"})
                << background;
        }
    }
    EXPECT_EQ(read, 5);
    EXPECT_EQ(backgrounds, 2);
    EXPECT_EQ(splits, 3);
    EXPECT_EQ(elsewhere, 1);

    // The udf background file of the same scan, as the instrument writes it.
    // A uxd file whose line of blanks and a tab after point 100 stands among
    // its points is refused as a blank line there is.
    testing::ResetEngineForPattern();
    testing::ListingCapture listing;
    engineFiles().rawDataFileName = data + "real_sic_zn_tab_line.uxd";
    EXPECT_EQ(Read(UXD), 0);
    EXPECT_EQ(listing.Lines(), std::vector<std::string>{" Line 110 of " + data + "real_sic_zn_tab_line.uxd" +
                                                        " is a blank line among the points: line 111 after it "
                                                        "holds points again: 22.0000         36"});
}

// A count field whose digits stand on both sides of a blank or tab is refused
// in dat, udf and gdf, naming the line and the field, wherever the blank
// stands; fields of one number (right- or left-aligned, ended by a comma, a
// sign apart from its digits) read as the columns give them.
TEST_F(PatternFormats, CountFieldsOfDigitsApartAreRefused) {
    struct Format { int code; int width; int perLine; } formats[] = {{DAT, 8, 10}, {UDF, 9, 8}, {1, 8, 1}};
    auto file = [](int code, const std::string& countLine) {
        if (code == DAT) return "10.00 0.02\n" + DatLine({5, 6}) + countLine + "\n";
        if (code == UDF) return UdfHeader() + "5,6\n" + countLine + "\n";
        return testing::GdfText("10", "20", "0.02", {"5", "6", countLine});
    };
    const int countLine[] = {0, 19, 0, 6, 0, 0, 3};   // by format code: the line of the count tried
    for (const Format& f : formats) {
        for (int at = 0; at < f.width; ++at) {             // where the field's first digit stands
            for (int apart = 1; at + 2 + apart <= f.width; ++apart) {   // blanks between two digits
                for (const char* gap : {" ", "\t"}) {
                    for (int field = 1; field <= std::min(f.perLine, 3); ++field) {
                        std::string countText(size_t(f.width * (field - 1)), ' ');
                        for (int k = 1; k < field; ++k) countText[size_t(f.width * k - 1)] = '7';
                        std::string text(size_t(f.width), ' ');
                        text.replace(size_t(at), 1, "1");
                        for (int k = 0; k < apart; ++k) text[size_t(at + 1 + k)] = gap[0];
                        text[size_t(at + 1 + apart)] = '2';
                        countText += text;
                        testing::ResetEngineForPattern();
                        testing::ListingCapture listing;
                        Files(file(f.code, countText));
                        const std::string what = std::to_string(f.code) + " field " + std::to_string(field) +
                                                 ": \"" + countText + "\"";
                        EXPECT_EQ(Read(f.code), 0) << what;
                        std::string shown = text.substr(size_t(at), size_t(apart + 2));
                        EXPECT_EQ(listing.Lines(),
                                  std::vector<std::string>{
                                      " Line " + std::to_string(countLine[f.code]) + " of " + scratch_.Path("pattern") +
                                      " holds digits on both sides of a blank in count field " + std::to_string(field) +
                                      " (columns " + std::to_string(f.width * (field - 1) + 1) + "-" +
                                      std::to_string(f.width * field) + "): " + shown})
                            << what;
                    }
                }
            }
        }
    }
    // The udf field of the issue, ended by its comma, and one number a field.
    struct Kept { int code; std::string line; std::vector<float> last; } kept[] = {
        {UDF, "      12,      34/", {12, 34}},
        {UDF, "12,34,", {12, 34}},
        {UDF, "+ 12    , 1.5E+03", {12, 1500}},
        {DAT, "     123123     +  12", {123, 123, 12}},
        {DAT, "1.5E+03 ", {1500}},
        {1, "   1234 ", {1234}},
        {1, "1234\t", {1234}},
    };
    for (const Kept& k : kept) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        Files(file(k.code, k.line));
        const int n = Read(k.code);
        ASSERT_GE(n, int(k.last.size())) << k.line;
        EXPECT_EQ(Prefix(patternArrays().yObs, n).back(), k.last.back()) << k.line;
        EXPECT_TRUE(listing.Lines().empty()) << k.line;
    }
    testing::ResetEngineForPattern();
    testing::ListingCapture listing;
    Files(UdfHeader() + "  100 200,     300,\n");
    EXPECT_EQ(Read(UDF), 0);
    EXPECT_EQ(listing.Lines(), std::vector<std::string>{" Line 5 of " + scratch_.Path("pattern") +
                                                        " holds digits on both sides of a blank in count field 1 "
                                                        "(columns 1-9): 100 200"});
}

// A line of blanks and tabs is a blank line to every reader: a count (or a
// line of counts) of 0 among gdf, dat, udf and lone powder CIF counts, white
// space in a powder CIF loop of several items, passed over in an xy
// pattern; at the end of the counts, nothing.
TEST_F(PatternFormats, ALineOfBlanksAndTabsIsABlankLine) {
    struct Case {
        const char* what;
        int code;
        std::string text;   // "~" for the blank line
        std::vector<float> counts;
    } cases[] = {
        {"gdf", 1, testing::GdfText("10", "20", "0.02", {"120", "~", "130", "~"}), {120, 0, 130}},
        {"dat", DAT, "10 0.02\n" + DatLine({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) + "~\n" + DatLine({11}) + "~\n",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11}},
        {"udf", UDF, UdfHeader() + "1,2,3,4,5,6,7,8,\n~\n9/\n", {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 9}},
        {"a lone CIF count", CIF, CifText({"5", "~", "7", "~"}), {5, 0, 7}},
        {"a CIF loop of angle and count", CIF, CifText({"~", "10.00 5", "~", "10.02 7", "~"}, kCifAngleAndCount),
         {5, 7}},
        {"an xy pattern", XY, Lines({"10.0 5", "~", "10.1 6", "~"}), {5, 6}},
    };
    for (const Case& c : cases) {
        for (const char* blank : {"", "   ", " \t ", "\t", "\t\t  "}) {
            std::string text = c.text;
            for (size_t at; (at = text.find('~')) != std::string::npos;) text.replace(at, 1, blank);
            testing::ResetEngineForPattern();
            testing::ListingCapture listing;
            Files(text);
            const std::string what = std::string(c.what) + " with \"" + blank + "\"";
            EXPECT_EQ(Read(c.code), int(c.counts.size())) << what;
            EXPECT_EQ(Counts(), c.counts) << what;
            EXPECT_TRUE(listing.Lines().empty()) << what;
        }
    }

    // A powder CIF background of a loop: the blank lines before its first
    // values are white space, and its first values are dropped.
    testing::ResetEngineForPattern();
    Files(CifText({"10.00 5", "10.02 6", "10.04 7"}, kCifAngleAndCount), "",
          CifText({"", " \t", "10.00 1", "", "10.02 2", "10.04 3"}, kCifAngleAndCount));
    ASSERT_EQ(Read(CIF), 2);
    EXPECT_EQ(Prefix(patternArrays().backgroundObs, 3), (std::vector<float>{2, 3, 0}));
}

// A weights or background file gives the values of the pattern's points at
// their angles: one at angles of its own (a few background points, another
// scan) is refused naming the file and its first point no nearer the
// pattern's than half the pattern's step there; nearer, it is that point and
// the pattern's angles stay. One of fewer points shortens the pattern and
// says so in the listing.
TEST_F(PatternFormats, WeightsAndBackgroundFilesLieAtThePatternsAngles) {
    // An uneven pattern: steps 0.1, 0.1, 0.05, 0.2.
    const std::string pattern = Lines({"10.00 100", "10.10 200", "10.20 300", "10.25 400", "10.45 500"});
    const std::string epfPattern = Lines({"10.00 100 1", "10.10 200 1", "10.20 300 1", "10.25 400 1", "10.45 500 1"});
    struct Case {
        const char* what;
        std::vector<std::string> points;   // angle and value a line
        int refused;                       // the point named, 0: read
        const char* angle;                 // its angle as named
        const char* patternAngle;
    } cases[] = {
        {"the pattern's angles", {"10.00 1", "10.10 2", "10.20 3", "10.25 4", "10.45 5"}, 0, "", ""},
        {"within a fifth of the step", {"10.019 1", "10.081 2", "10.208 3", "10.259 4", "10.42 5"}, 0, "", ""},
        // Half the steps 0.1, 0.1, 0.05, 0.05 and 0.2 (the nearer neighbour's).
        {"within half the step", {"10.049 1", "10.051 2", "10.224 3", "10.274 4", "10.36 5"}, 0, "", ""},
        {"fewer points", {"10.00 1", "10.10 2", "10.20 3"}, 0, "", ""},
        {"more points", {"10.00 1", "10.10 2", "10.20 3", "10.25 4", "10.45 5", "10.65 6"}, 0, "", ""},
        {"beyond half the step before", {"10.00 1", "10.10 2", "10.20 3", "10.224 4", "10.45 5"}, 4, "10.2240",
         "10.2500"},
        {"beyond half the step after", {"10.051 1", "10.10 2"}, 1, "10.0510", "10.0000"},
        {"beyond half the wider step", {"10.00 1", "10.10 2", "10.20 3", "10.25 4", "10.34 5"}, 5, "10.3400",
         "10.4500"},
        {"a few points of their own", {"10.00 1", "23.00 2", "160.00 3"}, 2, "23.0000", "10.1000"},
        {"another scan", {"11.00 1", "11.10 2", "11.20 3", "11.25 4", "11.45 5"}, 1, "11.0000", "10.0000"},
    };
    struct Reader { const char* what; int code; int scheme; char file; } readers[] = {
        {"xy background", XY, 1, 'b'}, {"txt background", TXT, 1, 'b'}, {"xy weights", XY, 2, 'w'},
        {"txt weights", TXT, 2, 'w'},   {"epf background", EPF, 1, 'b'},
    };
    const PatternArrays& p = patternArrays();
    for (const Reader& r : readers) {
        for (const Case& c : cases) {
            std::vector<std::string> lines = c.points;
            if (r.code == EPF)
                for (std::string& line : lines) line += " 1";
            testing::ResetEngineForPattern();
            testing::ListingCapture listing;
            Files(r.code == EPF ? epfPattern : pattern, r.file == 'w' ? Lines(lines) : "",
                  r.file == 'b' ? Lines(lines) : "");
            const std::string what = std::string(r.what) + ", " + c.what;
            const std::string named = scratch_.Path(r.file == 'w' ? "weights" : "background");
            const int n = Read(r.code, r.scheme);
            if (c.refused != 0) {
                EXPECT_EQ(n, 0) << what;
                EXPECT_EQ(listing.Lines(),
                          std::vector<std::string>{" Point " + std::to_string(c.refused) + " of the " +
                                                   (r.file == 'w' ? "weights" : "background") + " file " + named +
                                                   " lies at " + c.angle + " degrees, point " +
                                                   std::to_string(c.refused) + " of the pattern at " +
                                                   c.patternAngle + ": the file's points are not the pattern's"})
                    << what;
                continue;
            }
            const int expected = std::min<int>(5, int(c.points.size()));
            ASSERT_EQ(n, expected) << what;
            EXPECT_EQ(Prefix(p.twoTheta, 5), (std::vector<float>{10.0f, 10.1f, 10.2f, 10.25f, 10.45f})) << what;
            const std::vector<float>& values = r.file == 'w' ? p.weight : p.backgroundObs;
            EXPECT_EQ(values[size_t(n - 1)], float(n)) << what;
            std::vector<std::string> note;
            if (c.points.size() < 5)
                note.push_back(std::string(r.file == 'w' ? " Weights" : " Background") + " file " + named +
                               " holds 3 points, the pattern 5: the pattern ends at point 3");
            EXPECT_EQ(listing.Lines(), note) << what;
        }
    }

    // Two points at one angle: each point's step is its distance to the
    // other neighbour, or the scan's mean step (0.0667) where it has none;
    // point 2 lies 0.04 from its angle, within half the step to point 3.
    testing::ResetEngineForPattern();
    testing::ListingCapture listing;
    Files(Lines({"10.00 1", "10.00 2", "10.10 3", "10.20 4"}), "", Lines({"9.990 5", "10.040 6", "10.11 7", "10.19 8"}));
    ASSERT_EQ(Read(XY), 4);
    EXPECT_EQ(Prefix(p.backgroundObs, 4), (std::vector<float>{5, 6, 7, 8}));
    EXPECT_TRUE(listing.Lines().empty());
}

// A background or weights file written at the pattern's own angles to fewer
// decimals, as programs write one beside a scan (5027 points from 4.0066
// degrees): each point lies nearer its pattern point than half the step and
// is that point, the pattern keeping its angles. One shifted by more than
// half a step is refused, naming its first point.
TEST_F(PatternFormats, FilesAtThePatternsAnglesToFewerDecimalsAreItsPoints) {
    constexpr int POINTS = 5027;
    struct Reader { const char* what; int code; int scheme; char file; } readers[] = {
        {"xy background", XY, 1, 'b'}, {"txt weights", TXT, 2, 'w'}, {"epf background", EPF, 1, 'b'}};
    // The first point shifted by 0.6 of a step, as written to four decimals.
    struct Scan { double step; const char* shifted; } scans[] = {{0.0131, "4.0145"}, {0.0167, "4.0166"}};
    auto text = [](double angle, int decimals, int value, bool epf) {
        char line[64];
        std::snprintf(line, sizeof line, epf ? "%.*f %d 30" : "%.*f %d", decimals, angle, value);
        return std::string(line) + "\n";
    };
    const PatternArrays& p = patternArrays();
    for (const Scan& scan : scans) {
        std::vector<float> angles;   // the pattern's, as written
        for (int i = 0; i < POINTS; ++i) {
            char written[32];
            std::snprintf(written, sizeof written, "%.4f", 4.0066 + scan.step * i);
            angles.push_back(std::stof(written));
        }
        for (const Reader& r : readers) {
            std::string pattern;
            for (int i = 0; i < POINTS; ++i) pattern += text(4.0066 + scan.step * i, 4, 1000 + i % 97, r.code == EPF);
            for (const int decimals : {2, 3, 4, -1}) {   // -1: shifted by 0.6 of a step
                std::string file;
                for (int i = 0; i < POINTS; ++i)
                    file += decimals < 0 ? text(4.0066 + scan.step * (i + 0.6), 4, 1 + i % 13, r.code == EPF)
                                         : text(4.0066 + scan.step * i, decimals, 1 + i % 13, r.code == EPF);
                testing::ResetEngineForPattern();
                testing::ListingCapture listing;
                Files(pattern, r.file == 'w' ? file : "", r.file == 'b' ? file : "");
                const std::string what = std::string(r.what) + " at step " + std::to_string(scan.step) + ", " +
                                         (decimals < 0 ? "shifted" : std::to_string(decimals) + " decimals");
                const int n = Read(r.code, r.scheme);
                if (decimals < 0) {
                    const std::string kind = r.file == 'w' ? "weights" : "background";
                    EXPECT_EQ(n, 0) << what;
                    EXPECT_EQ(listing.Lines(), std::vector<std::string>{" Point 1 of the " + kind + " file " +
                                                                       scratch_.Path(kind) + " lies at " +
                                                                       scan.shifted + " degrees, point 1 of the "
                                                                       "pattern at 4.0066: the file's points are "
                                                                       "not the pattern's"})
                        << what;
                    continue;
                }
                EXPECT_EQ(n, POINTS) << what;
                EXPECT_TRUE(listing.Lines().empty()) << what;
                if (n != POINTS) continue;
                EXPECT_EQ(Prefix(p.twoTheta, POINTS), angles) << what;
                const std::vector<float>& values = r.file == 'w' ? p.weight : p.backgroundObs;
                int wrong = 0;
                for (int i = 0; i < POINTS; ++i) wrong += values[size_t(i)] != float(1 + i % 13);
                EXPECT_EQ(wrong, 0) << what;
            }
        }
    }
}

// A weights or background file that gives no points (empty, one column,
// angle and value on alternate lines, a header without counts) refuses the
// pattern with a line naming that file, in the listing and in the log of
// the failed run: the pattern file, read whole, is not called empty.
TEST_F(PatternFormats, AWeightsOrBackgroundFileOfNoPointsIsNamed) {
    const std::string xy = Lines({"10.00 100", "10.10 200", "10.20 300"});
    const std::string epf = Lines({"10.00 100 10", "10.10 200 14", "10.20 300 17"});
    const std::string oneColumn = Lines({"100", "200", "300"});
    const std::string alternate = Lines({"10.00", "100", "10.10", "200", "10.20", "300"});
    const std::string uxd = "; uxd file\n_START=10.00\n_newstep= 0.10\n";
    const std::string xrdmlScan = Positions("2Theta", "10.00", "10.20");
    struct Case {
        const char* what;
        int code;
        std::string pattern;
        char file;   // 'w' weights, 'b' background
        std::string text;
    } cases[] = {
        {"an empty xy background", XY, xy, 'b', ""},
        {"an xy background of one column", XY, xy, 'b', oneColumn},
        {"an xy background of alternate lines", XY, xy, 'b', alternate},
        {"an empty txt background", TXT, xy, 'b', ""},
        {"a txt background of one column", TXT, xy, 'b', oneColumn},
        {"a txt background of alternate lines", TXT, xy, 'b', alternate},
        {"an empty epf background", EPF, epf, 'b', ""},
        {"an epf background of one column", EPF, epf, 'b', oneColumn},
        {"an epf background of alternate lines", EPF, epf, 'b', alternate},
        {"an empty xy weights file", XY, xy, 'w', ""},
        {"an xy weights file of one column", XY, xy, 'w', oneColumn},
        {"an xy weights file of alternate lines", XY, xy, 'w', alternate},
        {"an empty txt weights file", TXT, xy, 'w', ""},
        {"a txt weights file of one column", TXT, xy, 'w', oneColumn},
        {"a txt weights file of alternate lines", TXT, xy, 'w', alternate},
        {"an empty dat background", DAT, "10.00 0.10\n" + DatLine({100, 200, 300}), 'b', "10.00 0.10\n"},
        {"an empty dat weights file", DAT, "10.00 0.10\n" + DatLine({100, 200, 300}), 'w', "10.00 0.10\n\n"},
        {"a dat background of no byte", DAT, "10.00 0.10\n" + DatLine({100, 200, 300}), 'b', ""},
        {"a dat weights file of no byte", DAT, "10.00 0.10\n" + DatLine({100, 200, 300}), 'w', ""},
        {"a gdf background without counts", 1, testing::GdfText("10.00", "10.20", "0.10", {"100", "200", "300"}), 'b',
         testing::GdfText("10.00", "10.20", "0.10", {})},
        {"a gdf weights file without counts", 1,
         testing::GdfText("10.00", "10.20", "0.10", {"100", "200", "300"}), 'w',
         testing::GdfText("10.00", "10.20", "0.10", {"end"})},
        {"a udf background without counts", UDF, UdfHeader() + "100,200,300\n", 'b', UdfHeader()},
        {"a uxd background without points", UXD, UxdText(uxd, {"10.00 100", "10.10 200", "10.20 300"}), 'b',
         "first line\n" + UxdText(uxd, {})},
        {"a uxd weights file without points", UXD, UxdText(uxd, {"10.00 100", "10.10 200", "10.20 300"}), 'w',
         "first line\n" + UxdText(uxd, {"; end"})},
        {"an xrdml background without counts", XRDML, Xrdml(xrdmlScan, "100 200 300"), 'b', Xrdml(xrdmlScan, "")},
        {"a powder CIF background of its first count only", CIF, CifText({"100", "200", "300"}), 'b', CifText({"5"})},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        Files(c.pattern);
        const std::string name = c.file == 'w' ? "weights" : "background";
        const std::string path = scratch_.Write(name, c.text);
        (c.file == 'w' ? engineFiles().weightFileName : engineFiles().backgroundFileName) = path;
        if (c.file == 'b') engineFiles().backgroundFileSlot = 12;
        EXPECT_EQ(Read(c.code, c.file == 'w' ? 2 : 1), 0) << c.what;
        const std::string line = std::string(c.file == 'w' ? " Weights" : " Background") + " file " + path +
                                 " holds no points, the pattern 3: no point is given its " +
                                 (c.file == 'w' ? "weights" : "background");
        EXPECT_EQ(listing.Lines(), std::vector<std::string>{line}) << c.what;
        EXPECT_EQ(runFailure().lines, std::vector<std::string>{line}) << c.what;
    }
}

TEST_F(PatternFormats, FilesWithoutTheKeysOfTheFormatReadNoPoints) {
    // A uxd file of the common kind gives its step as _STEPSIZE only, which this format does
    // not read; an xrdml file of the newer kind has counts, no intensities.
    std::ifstream uxd(std::string(KORVANE_TEST_DATA) + "/data/format_sample.uxd");
    std::ifstream xrdml(std::string(KORVANE_TEST_DATA) + "/data/format_sample.xrdml");
    std::string withoutNewstep, withCounts;
    for (std::string line; std::getline(uxd, line);)
        if (line.rfind("_newstep", 0) != 0) withoutNewstep += line + "\n";
    for (std::string line; std::getline(xrdml, line);) {
        for (const char* tag : {"<intensities", "</intensities"}) {
            const size_t at = line.find(tag);
            if (at != std::string::npos) line.replace(at + (tag[1] == '/' ? 2 : 1), 11, "counts");
        }
        withCounts += line + "\n";
    }
    struct Case { int code; std::string text; std::string_view line; } cases[] = {
        {UXD, withoutNewstep, kScanValuesMissing},
        {XRDML, withCounts, kXrdmlNoIntensities},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        Files(c.text);
        EXPECT_EQ(Read(c.code), 0) << c.line;
        EXPECT_EQ(listing.Lines(), std::vector<std::string>{std::string(c.line)});
    }
}

// ---- the points of one scan ----

// The lines of a file in another layout, read as xy, txt or epf, are no
// scan of two-theta: a dat, udf or gdf file's counts taken for angles lie
// beyond 180 degrees or below the point before (the PbSO4 neutron pattern's
// dat file, cut by tests/reference/make_scan_order_layouts.py). Such a file,
// a scan written downwards and two scans one after the other are refused,
// naming the line and why, as pattern, background and weights files alike.
TEST_F(PatternFormats, LinesThatAreNoScanOfTwoThetaAreRefusedNamingWhy) {
    const std::string data = std::string(KORVANE_TEST_DATA) + "/data/";
    auto counts = [](int n) {
        return ": the line holds " + std::to_string(n) +
               " whole numbers: the file looks like counts several to a line (a dat or udf file), not points of "
               "two-theta and count";
    };
    const std::string riseAndFall =
        ": the file's angles rise and fall: its lines are no points of one scan of two-theta and count";
    const std::string beyond = ": no two-theta lies beyond 180 degrees: the line is no point of two-theta and count";
    const std::string descends =
        ": the scan descends: its points are read in rising order, so write them from the lowest angle up";
    std::vector<std::string> nacl;
    std::ifstream in(data + "format_nacl01.xy");
    for (std::string line; std::getline(in, line);) nacl.push_back(line);
    const std::vector<std::string> downwards(nacl.rbegin(), nacl.rend());
    std::vector<std::string> twice = nacl;
    twice.insert(twice.end(), nacl.begin(), nacl.end());

    struct Case {
        const char* what;
        std::vector<int> codes;
        std::string pattern;      // a file of tests/engine/data, or the text of one
        char file;                // the file refused: 'p' the pattern, 'b' background, 'w' weights
        std::string refused;      // the refused file's name in tests/engine/data, or its text
        std::string line;         // the failure line, "@" for the refused file's name
    } cases[] = {
        {"the PbSO4 neutron pattern's dat file", {XY, TXT, EPF}, "", 'p', "real_pbso4_neutron_cut.dat",
         "Line 2 of @ gives the angle 220.0000, beyond 180 degrees" + counts(10)},
        {"a dat file of counts in six columns", {XY, TXT, EPF}, "", 'p', "real_sic_zn_six_columns.dat",
         "Line 3 of @ gives the angle 32.0000, below 49.0000 on line 2" + counts(10)},
        {"a dat file of eight counts a line", {XY}, "", 'p', "dat_eight_a_line.dat",
         "Line 3 of @ gives the angle 75.0000, below 76.0000 on line 2" + counts(8)},
        {"a udf file", {XY, EPF}, "", 'p', "real_sic_zn_slash.udf",
         "Line 22 of @ gives the angle 26.0000, below 49.0000 on line 21" + counts(8)},
        {"a gdf file of counts and their e.s.d.s", {XY, EPF}, "", 'p', "real_sic_zn_count_esd.gdf",
         "Line 18 of @ gives the angle 39.0000, below 49.0000 on line 17" + riseAndFall},
        {"nacl01 written from its highest angle down", {XY, TXT, EPF}, "", 'p', Lines(downwards),
         "Line 2 of @ gives the angle 52.3364, below 52.3751 on line 1" + descends},
        {"nacl01 twice, one scan after the other", {XY, EPF}, "", 'p', Lines(twice),
         "Line 841 of @ gives the angle 19.9143, below 52.3751 on line 840" + riseAndFall},
        {"a scan past 180 degrees", {XY, EPF}, "", 'p', Lines({"179.98 5", "180.00 6", "180.02 7"}),
         "Line 3 of @ gives the angle 180.0200, beyond 180 degrees" + beyond},
        {"the dat file as the background", {XY, TXT}, "real_pbso4_neutron_cut_xyconv.xy", 'b',
         "real_pbso4_neutron_cut.dat", "Line 2 of @ gives the angle 220.0000, beyond 180 degrees" + counts(10)},
        {"the dat file as the weights", {XY, TXT}, "real_pbso4_neutron_cut_xyconv.xy", 'w',
         "real_pbso4_neutron_cut.dat", "Line 2 of @ gives the angle 220.0000, beyond 180 degrees" + counts(10)},
        {"a dat file as an epf background", {EPF}, "real_sic_zn_esd.xy", 'b', "real_sic_zn_six_columns.dat",
         "Line 3 of @ gives the angle 32.0000, below 49.0000 on line 2" + counts(10)},
    };
    auto path = [&](const std::string& name, const std::string& scratchName) {
        return name.find('\n') == std::string::npos ? data + name : scratch_.Write(scratchName, name);
    };
    for (const Case& c : cases) {
        for (int code : c.codes) {
            const std::string what = std::string(c.what) + " read as " + std::to_string(code);
            testing::ResetEngineForPattern();
            testing::ListingCapture listing;
            EngineFiles& files = engineFiles();
            const std::string refused = path(c.refused, "refused");
            files.rawDataFileName = c.file == 'p' ? refused : path(c.pattern, "pattern");
            files.weightFileName = c.file == 'w' ? refused : scratch_.Path("no-weights");
            files.backgroundFileName = c.file == 'b' ? refused : "";
            files.backgroundFileSlot = c.file == 'b' ? 12 : 0;
            EXPECT_EQ(Read(code, c.file == 'w' ? 2 : 1), 0) << what;
            std::string expected = " " + c.line;
            expected.replace(expected.find('@'), 1, refused);
            EXPECT_EQ(listing.Lines(), std::vector<std::string>{expected}) << what;
            EXPECT_EQ(runFailure().lines, std::vector<std::string>{expected}) << what;
        }
    }
}

// Scans of two-theta read as they did: xyconv's conversion of the PbSO4 dat
// file (its "#" and "### block" lines passed over) and SiC_Zn with each
// count's e.s.d. (scan_order_reference.txt), with every line end; a fine
// step written to two decimals, whose angles repeat; a scan that ends at
// 180 degrees; an export of more columns; a second scan at lower angles
// after a "     Angle" heading; comments among the points.
TEST_F(PatternFormats, ScansOfTwoThetaAreReadAsBefore) {
    const std::string data = std::string(KORVANE_TEST_DATA) + "/data/";
    const PatternArrays& p = patternArrays();
    std::map<std::string, std::pair<float, float>> deviations;
    std::vector<ReferenceRow> rows;
    for (const std::string& line : testing::ReferenceLines("scan_order_reference.txt")) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "deviation") {
            std::string file;
            int code = 0;
            float first = 0, last = 0;
            fields >> file >> code >> first >> last;
            deviations[file] = {first, last};
            continue;
        }
        ReferenceRow r;
        fields >> r.file >> r.code >> r.points >> r.firstAngle >> r.lastAngle >> r.firstCount >> r.lastCount >>
            r.countSum >> r.peakPoint >> r.peakCount;
        rows.push_back(r);
    }
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(deviations.size(), 1u);
    struct Ends { const char* what; const char* ends; bool ctrlZ; } endings[] = {
        {"LF", "\n", false}, {"CR LF", "\r\n", false}, {"CR", "\r", false}, {"CR LF, Ctrl-Z", "\r\n", true}};
    for (const ReferenceRow& r : rows) {
        const bool withDeviations = deviations.count(r.file) != 0;
        for (int code : {XY, TXT, EPF}) {
            if (code == EPF && !withDeviations) continue;
            for (const Ends& e : endings) {
                const std::string what = r.file + " read as " + std::to_string(code) + " with " + e.what;
                testing::ResetEngineForPattern();
                testing::ListingCapture listing;
                Files(WithLineEnds(FileText(data + r.file), e.ends, e.ctrlZ));
                ASSERT_EQ(Read(code), r.points) << what;
                EXPECT_TRUE(listing.Lines().empty()) << what;
                EXPECT_NEAR(start_, r.firstAngle, 1e-4) << what;
                EXPECT_NEAR(p.dataEnd, r.lastAngle, 1e-3) << what;
                EXPECT_EQ(p.yObs[0], r.firstCount) << what;
                EXPECT_EQ(p.yObs[r.points - 1], r.lastCount) << what;
                EXPECT_EQ(p.yObs[r.peakPoint - 1], r.peakCount) << what;
                double sum = 0;
                for (int i = 0; i < r.points; ++i) sum += p.yObs[i];
                EXPECT_EQ(sum, r.countSum) << what;
                if (code == EPF) {
                    const auto [first, last] = deviations[r.file];
                    EXPECT_FLOAT_EQ(p.weight[0], first * first) << what;
                    EXPECT_FLOAT_EQ(p.weight[r.points - 1], last * last) << what;
                }
            }
        }
    }

    struct Case {
        const char* what;
        std::vector<int> codes;
        std::vector<std::string> lines;
        std::vector<float> angles, counts;
    } cases[] = {
        {"a step of 0.005 written to two decimals", {XY, TXT, EPF}, {"20.00 1", "20.00 2", "20.01 3", "20.01 4", "20.02 5"},
         {20.0f, 20.0f, 20.01f, 20.01f, 20.02f}, {1, 2, 3, 4, 5}},
        {"a scan that ends at 180 degrees", {XY, TXT, EPF}, {"179.96 1", "179.98 2", "180.00 3"}, {179.96f, 179.98f, 180.0f},
         {1, 2, 3}},
        {"an export of angle, count, calculated, difference and background", {XY, TXT, EPF},
         {"20.00 49 48.020 0.980 20.0", "20.02 39 38.220 0.780 20.0", "20.04 31 30.380 0.620 20.0"},
         {20.0f, 20.02f, 20.04f}, {49, 39, 31}},
        {"a second scan at lower angles after a heading", {XY, TXT}, {"     Angle", "30.0 5", "30.1 6", "     Angle", "20.0 8",
         "20.1 9"}, {20.0f, 20.1f}, {8, 9}},
        {"comments among the points", {XY, TXT, EPF}, {"# scan 1", "20.00 49", "# detector moved to 2 at 20.02", "20.02 39",
         "# 90 s", "20.04 31"}, {20.0f, 20.02f, 20.04f}, {49, 39, 31}},
    };
    for (const Case& c : cases) {
        for (int code : c.codes) {
            const std::string what = std::string(c.what) + " read as " + std::to_string(code);
            testing::ResetEngineForPattern();
            testing::ListingCapture listing;
            Files(Lines(c.lines));
            const int n = Read(code);
            ASSERT_EQ(n, int(c.counts.size())) << what;
            EXPECT_EQ(Prefix(p.twoTheta, n), c.angles) << what;
            EXPECT_EQ(Counts(), c.counts) << what;
            EXPECT_TRUE(listing.Lines().empty()) << what;
        }
    }
}

}  // namespace
}  // namespace korvane::engine
