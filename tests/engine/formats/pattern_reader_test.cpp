// The measured-pattern reader with the gdf format: dispatch, header errors,
// the count section, weights and background files, the negative-intensity
// shift, the weighting scheme, the divergence correction and the interval check.
#include "engine/formats/pattern_reader.hpp"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "app/base/file_slots.hpp"
#include "engine/engine_state.hpp"
#include "engine_fixture.hpp"
#include "kit/headless.hpp"
#include "pattern_files.hpp"

namespace korvane::engine {
namespace {

// Tests the gdf pattern reader by writing header and count text to a scratch file, or pointing at
// fixture files, then calling ReadMeasuredPattern through the PatternReader fixture. Each test
// checks the returned point count, the shared pattern arrays, the listing lines, the message boxes
// caught by the headless kit and the start and step passed back. Several tests reset the engine
// between cases, so file names and slots set in one case do not carry over to the next.
const std::string kData = std::string(KORVANE_TEST_DATA) + "/data/";

// Each test gets a headless kit whose message boxes collect in kit_->boxes and a pattern state
// reset by SetUp, while listing_ captures every listing line written during the test.
class PatternReader : public ::testing::Test {
protected:
    void SetUp() override {
        kit_ = &kit::InstallHeadless();
        testing::ResetEngineForPattern();
    }

    // Reads the gdf text through FRMT 1; the listing lines it wrote go to lines.
    int ReadText(const std::string& text, int scheme = 1) {
        engineFiles().rawDataFileName = scratch_.Write("pattern.gdf", text);
        return Read(scheme);
    }
    // The scheme is kept in weightingScheme_ because the reader can change it, and start_ and
    // step_ receive the scan start and step it finds, so tests check all three after the call.
    int Read(int scheme = 1, int formatCode = 1) {
        weightingScheme_ = scheme;
        return ReadMeasuredPattern(weightingScheme_, formatCode, 0.f, start_, step_);
    }
    std::vector<std::string> Listing() const { return listing_.Lines(); }

    // Points at the installed headless backend so tests can clear and inspect the boxes it has
    // recorded.
    kit::HeadlessBackend* kit_ = nullptr;
    testing::ListingCapture listing_;
    testing::ScratchDirectory scratch_;
    int weightingScheme_ = 0;
    float start_ = 0, step_ = 0;
};

TEST_F(PatternReader, InvalidFormatCodesAreRefused) {
    engineFiles().rawDataFileName = kData + "pattern_main.gdf";
    // Codes 0, -3 and 10 each fall outside the accepted selections; pointCount is preset to 7 to
    // show a refused code also clears it to zero.
    for (int code : {0, -3, 10}) {
        kit_->boxes.clear();
        patternArrays().pointCount = 7;
        EXPECT_EQ(Read(1, code), 0) << code;
        EXPECT_EQ(patternArrays().pointCount, 0) << code;
        ASSERT_EQ(kit_->boxes.size(), 1u) << code;
        EXPECT_EQ(kit_->boxes[0].title, "Error");
        EXPECT_EQ(kit_->boxes[0].text, "Invalid file format selection");
    }
}

TEST_F(PatternReader, GdfHeaderFailuresNameTheirStep) {
    std::string nineLines;
    for (int k = 0; k < 9; ++k)
        nineLines += "x\n";
    // The cases show the header layout: nine free lines, the <endc> marker on line ten, then
    // start, end and step lines and one more line before the counts, with each missing or
    // unreadable step giving its own number.
    struct Case { std::string text; const char* line; } cases[] = {
        {"a\nb\nc\n", " Error reading gdf data file 1"},
        {"1\n2\n3\n4\n<endc>\n6\n7\n8\n9\n10\n11\n", " Error reading gdf data file 2"},  // marker on line 5
        {nineLines + "no marker\n1\n2\n", " Error reading gdf data file 2"},
        {nineLines + "<endc>\nabc\n20\n0.02\n", " Error reading gdf data file 3"},
        {nineLines + "<endc>\n10\nabc\n0.02\n", " Error reading gdf data file 4"},
        {nineLines + "<endc>\n10\n20\n", " Error reading gdf data file 5"},
        {nineLines + "<endc>\n10\n20\n0.02\nskip\n", " Error reading gdf data file 6"},
    };
    for (const Case& c : cases) {
        testing::ListingCapture listing;
        EXPECT_EQ(ReadText(c.text), 0) << c.line;
        EXPECT_EQ(listing.Lines(), std::vector<std::string>{c.line});
        // Each header failure must also leave the raw data slot closed.
        EXPECT_FALSE(IsSlotOpen(engineFiles().rawDataFileSlot));
    }
}

TEST_F(PatternReader, GdfFixtureMarkerInsideLineFourteen) {
    engineFiles().rawDataFileName = kData + "pattern_main.gdf";
    // Six counts spaced 0.02 from 10 make dataEnd 10 + 5 x 0.02 = 10.1.
    ASSERT_EQ(Read(), 6);
    const PatternArrays& p = patternArrays();
    const float counts[] = {100, 400, 0, 2500, 900, 50};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(p.yObs[i], counts[i]);
        EXPECT_EQ(p.weight[i], counts[i]);   // scheme 1: the variance is the count
        EXPECT_EQ(p.backgroundObs[i], 0.f);
    }
    EXPECT_FLOAT_EQ(start_, 10.0f);
    EXPECT_FLOAT_EQ(step_, 0.02f);
    EXPECT_FLOAT_EQ(p.dataStart, 10.0f);
    EXPECT_FLOAT_EQ(p.dataStep, 0.02f);
    EXPECT_FLOAT_EQ(p.dataEnd, 10.1f);
    EXPECT_TRUE(Listing().empty());
    EXPECT_TRUE(kit_->boxes.empty());
}

TEST_F(PatternReader, GdfCountSection) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<float> counts;
    } cases[] = {
        {"a letter ends the counts", {"120", "n/a", "140"}, {120}},
        {"a count fills columns 1-8, blanks and tabs may follow", {"     120  \t ", "12345678"}, {120, 12345678}},
        {"a blank line inside the data is a zero point", {"120", "", "140"}, {120, 0, 140}},
        {"blank lines at the end are no points", {"120", "130", "", "   ", ""}, {120, 130}},
        {"blank lines before a closing line are no points", {"120", "", "end"}, {120}},
        {"negative counts are read", {"-5", "+7"}, {-5 + 5, 7 + 5}},   // then shifted by 5
    };
    for (const Case& c : cases) {
        // The counts go after a header with start 10, end 20 and step 0.02.
        const int n = ReadText(testing::GdfText("10", "20", "0.02", c.lines));
        ASSERT_EQ(n, static_cast<int>(c.counts.size())) << c.what;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(patternArrays().yObs[i], c.counts[i]) << c.what << " point " << i + 1;
    }
}

TEST_F(PatternReader, GdfStopsAtTheLinePointLimit) {
    // The 25000 count lines exceed MAX_LINE_POINTS, so the read stops at the limit; the entry just
    // past it staying zero shows no extra point was stored.
    std::vector<std::string> lines(25000, "7");
    EXPECT_EQ(ReadText(testing::GdfText("10", "20", "0.001", lines)), MAX_LINE_POINTS);
    EXPECT_EQ(patternArrays().yObs[MAX_LINE_POINTS - 1], 7.f);
    EXPECT_EQ(patternArrays().yObs[MAX_LINE_POINTS], 0.f);
}

TEST_F(PatternReader, EmptyPatternIsReportedInTheListing) {
    // Neither no count lines nor only blank lines yields a point, and both report through the
    // listing rather than a message box.
    for (const auto& lines : {std::vector<std::string>{}, std::vector<std::string>{"", "  "}}) {
        testing::ListingCapture listing;
        EXPECT_EQ(ReadText(testing::GdfText("10", "20", "0.02", lines)), 0);
        EXPECT_EQ(listing.Lines(), std::vector<std::string>{std::string(kEmptyPattern)});
        EXPECT_TRUE(kit_->boxes.empty());
    }
}

TEST_F(PatternReader, WeightsAndBackgroundFiles) {
    EngineFiles& files = engineFiles();
    // The weights file is one point short and starts at 10.01, the background
    // file starts at 10.02: each file read replaces the scan start.
    struct Case { int scheme; bool background; int points; float start; int schemeAfter; } cases[] = {
        {2, true, 5, 10.02f, 2},
        {2, false, 5, 10.01f, 2},
        {1, true, 6, 10.02f, 1},
        {0, false, 6, 10.00f, 2},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();   // clears the file names as well
        files.rawDataFileName = kData + "pattern_main.gdf";
        files.weightFileName = kData + "pattern_weights.gdf";
        files.backgroundFileName = kData + "pattern_background.gdf";
        // A nonzero background slot, here 12, makes the reader load the background file; zero
        // leaves backgroundObs at zero.
        files.backgroundFileSlot = c.background ? 12 : 0;
        ASSERT_EQ(Read(c.scheme), c.points) << c.scheme << c.background;
        EXPECT_EQ(weightingScheme_, c.schemeAfter);
        EXPECT_FLOAT_EQ(start_, c.start);
        const PatternArrays& p = patternArrays();
        // With background and scheme 2 the background start wins: 10.02 + 0.02 x 4 = 10.10.
        EXPECT_FLOAT_EQ(p.dataEnd, c.start + 0.02f * (c.points - 1));
        // With scheme 2 the weights come from the weights file, which is one point short and so
        // limits the read to 5 points; other schemes leave the weight equal to the count.
        const float weights[] = {110, 390, 10, 2400, 1000};
        for (int i = 0; i < c.points; ++i) {
            EXPECT_EQ(p.weight[i], c.scheme == 2 ? weights[i] : p.yObs[i]);
            EXPECT_EQ(p.backgroundObs[i], c.background ? 20.f * (i + 1) : 0.f);
        }
    }
}

TEST_F(PatternReader, FilesThatCannotBeOpenedOrReadEndTheRead) {
    EngineFiles& files = engineFiles();
    const std::string good = kData + "pattern_main.gdf";
    const std::string missing = scratch_.Path("missing.gdf");
    const std::string broken = scratch_.Write("broken.gdf", "too short\n");
    struct Case {
        std::string data, weights, background;
        const char* box;
        const char* line;
    } cases[] = {
        {missing, good, "", "Error opening *.gdf raw data file", nullptr},
        {good, missing, "", "Error opening *.gdf weights file", nullptr},
        {good, good, missing, "Error opening *.gdf background file", nullptr},
        {good, broken, "", nullptr, " Error reading gdf weighting file 1"},
        {good, good, broken, nullptr, " Error reading gdf background file 1"},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        kit_->boxes.clear();
        files.rawDataFileName = c.data;
        files.weightFileName = c.weights;
        files.backgroundFileName = c.background;
        // The background slot is set only when a background file name is given, so an empty name
        // means no background read.
        files.backgroundFileSlot = c.background.empty() ? 0 : 12;
        EXPECT_EQ(Read(2), 0) << c.data << c.weights << c.background;
        EXPECT_EQ(patternArrays().pointCount, 0);
        if (c.box != nullptr) {
            ASSERT_EQ(kit_->boxes.size(), 1u);
            EXPECT_EQ(kit_->boxes[0].title, "Error");
            EXPECT_EQ(kit_->boxes[0].text, c.box);
        } else {
            EXPECT_EQ(listing.Lines(), std::vector<std::string>{c.line});
        }
    }
}

TEST_F(PatternReader, NegativeCountsLiftThePatternFromItsFirstLowestPoint) {
    // The point-40 value -12 comes before the equal value at point 90, so it is the one named in
    // the listing and the shift is 12: 50 becomes 62 and -3 becomes 9.
    std::vector<int> counts(100, 50);
    counts[39] = -12;
    counts[89] = -12;
    counts[10] = -3;
    ASSERT_EQ(ReadText(testing::GdfText("10", "20", "0.1", testing::CountLines(counts))), 100);
    EXPECT_EQ(Listing(), std::vector<std::string>{
                             " Intensity below or equal to zero at      40       12. added to all intensities."});
    const PatternArrays& p = patternArrays();
    EXPECT_EQ(p.yObs[0], 62.f);
    EXPECT_EQ(p.yObs[39], 0.f);
    EXPECT_EQ(p.yObs[10], 9.f);
    // Under scheme 1 the weight was taken from the raw count before the shift, so it stays -12.
    EXPECT_EQ(p.weight[39], -12.f);   // the variances are not shifted

    testing::ListingCapture quiet;
    // Zero counts are the lowest value here yet produce no listing line and no shift, so the other
    // points stay at 50.
    counts[39] = counts[89] = counts[10] = 0;
    ASSERT_EQ(ReadText(testing::GdfText("10", "20", "0.1", testing::CountLines(counts))), 100);
    EXPECT_TRUE(quiet.Lines().empty());
    EXPECT_EQ(patternArrays().yObs[39], 0.f);
    EXPECT_EQ(patternArrays().yObs[0], 50.f);
}

TEST(AutoDivergence, FactorAgreesWithTheReference) {
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/data/pattern_divergence.txt");
    std::string line;
    int compared = 0;
    // Blank lines and lines starting with # in the reference table are skipped; each remaining
    // line gives an angle and its expected factor.
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        double twoTheta = 0, factor = 0;
        fields >> twoTheta >> factor;
        // The tolerance is relative: one part in ten thousand of the expected factor.
        EXPECT_NEAR(AutoDivergenceFactor(static_cast<float>(twoTheta)), factor, factor * 1e-4) << twoTheta;
        ++compared;
    }
    // The table must give exactly 10 comparisons, so an unreadable or truncated reference file
    // fails instead of passing with nothing checked.
    EXPECT_EQ(compared, 10);
}

TEST_F(PatternReader, AutoDivergenceCorrectsCountsWeightsAndBackground) {
    PatternArrays& p = patternArrays();
    p.pointCount = 4;
    for (int i = 0; i < 4; ++i) {
        p.yObs[i] = 100.f;
        p.weight[i] = 100.f;
        p.backgroundObs[i] = 10.f;
    }
    // Points at 0.0, 0.5, 1.0 and 1.5 degrees: the first two stay as they are.
    ApplyAutoDivergence(0.f, 0.5f, true, true);
    EXPECT_EQ(Listing(), std::vector<std::string>{
                             " No automatic divergence correction at or below 0.50 degrees:     2 points"});
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(p.yObs[i], 100.f);
        EXPECT_EQ(p.weight[i], 100.f);
        EXPECT_EQ(p.backgroundObs[i], 10.f);
    }
    for (int i = 2; i < 4; ++i) {
        const float f = AutoDivergenceFactor(0.5f * i);
        EXPECT_FLOAT_EQ(p.yObs[i], 100.f * f);
        // The weight grows by f cubed while the count and background grow only by f.
        EXPECT_FLOAT_EQ(p.weight[i], 100.f * f * f * f);   // f x corrected count x f
        EXPECT_FLOAT_EQ(p.backgroundObs[i], 10.f * f);
    }

    p.yObs[3] = 100.f;
    p.weight[3] = 100.f;
    p.backgroundObs[3] = 10.f;
    // With both flags false only yObs changes; point 3 lies at 10 + 3 x 0.02 = 10.06 degrees.
    ApplyAutoDivergence(10.f, 0.02f, false, false);
    EXPECT_NEAR(p.yObs[3], 100.0 * 13.341664, 0.01);   // 10.06 degrees, from Python
    EXPECT_EQ(p.weight[3], 100.f);
    EXPECT_EQ(p.backgroundObs[3], 10.f);
}

TEST_F(PatternReader, IntervalCheckIsExact) {
    // The start, end and step are compared as floats with no tolerance, so 0.0200001 against 0.02
    // is already a mismatch.
    const float pattern[] = {10.f, 90.f, 0.02f};
    const float same[] = {10.f, 90.f, 0.02f};
    const float other[] = {10.f, 90.f, 0.0200001f};
    patternArrays().pointCount = 5;
    EXPECT_TRUE(ScanIntervalsMatch(pattern, same, kBackgroundIntervals));
    // A match leaves the point count as it was.
    EXPECT_EQ(patternArrays().pointCount, 5);
    EXPECT_FALSE(ScanIntervalsMatch(pattern, other, kWeightsIntervals));
    // A mismatch clears the point count and writes a listing line naming the kind of interval
    // passed, here the weights.
    EXPECT_EQ(patternArrays().pointCount, 0);
    EXPECT_EQ(Listing(), std::vector<std::string>{" Raw data and weights data intervals do not match"});
}

}  // namespace
}  // namespace korvane::engine
