// Add atoms: a peak chosen in dialog 130 becomes a carbon atom at the end of
// phase 1, the later atoms keep their records, and the peak leaves the file;
// the map stays as it was.
#include <gtest/gtest.h>

#include "app/base/fixed_format.hpp"
#include "app/base/text_routines.hpp"
#include "fourier/fourier_atoms.hpp"
#include "fourier_fixture.hpp"

namespace korvane::test {
namespace {

std::string PeakLine(const char* sign, int height, float x, float y, float z) {
    return fixed::formatLine("('XYZ',7X,A1,I3,5X,'1',5F10.4)", sign, height, x, y, z, 0.1f, 1.0f);
}

// Three peaks in file order. Grid row 2 is the second one, "P 87" at (0.25, 0.5, 0.75), which the
// first test chooses.
const std::vector<std::string> PEAKS = {PeakLine("P", 999, 0.1f, 0.2f, 0.3f), PeakLine("P", 87, 0.25f, 0.5f, 0.75f),
                                        PeakLine("N", 50, 0.4f, 0.4f, 0.4f)};

// Two phases of one atom each, as the first field of each PHNA record counts: Si1 is in phase 1
// and an unlabelled atom in phase 2, each with CXYZ and CBET records ahead of its XYZ and BETA
// lines. The SPGR notes show whether untouched records keep their text.
std::vector<std::string> TwoPhases() {
    return {Rec("JOBT", "0  1  2  -1  0  1  0  1"),
            Rec("PHNA", "1  0.0  0.0  1.0  0.0  0.0  1.0  0.0  1.0  0.0"),
            Rec("PHNA", "1  1.0  0.0  0.0  0.0  0.0  1.0  0.0  1.0  0.0"),
            Rec("SPGR", "p 21/c ! monoclinic, typed by hand"),
            Rec("SPGR", "F M 3 M  rock salt, a note past column twenty"),
            "CXYZ Si1   11.000     0.000     0.000     0.000     0.000",
            "CBET Si1    0.000     0.000     0.000     0.000     0.000     0.000",
            "CXYZ       21.000     0.000     0.000     0.000     0.000",
            "CBET        0.000     0.000     0.000     0.000     0.000     0.000",
            "XYZ       Si1     14  0.10000  0.20000  0.30000  1.00000  0.50000  2  0  1  0",
            "BETA      Si1        0.00100  0.00200  0.00300  0.00000  0.00000  0.00000",
            "XYZ                8  0.40000  0.50000  0.60000  1.00000  0.90000  1  0  0  0",
            "BETA                 0.00000  0.00000  0.00000  0.00000  0.00000  0.00000"};
}

// Right-trims each line so the expected lines need not match any trailing blanks.
std::vector<std::string> Trimmed(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines) out.emplace_back(TrimRight(l));
    return out;
}

TEST(AddFourierAtoms, ChosenPeakJoinsPhaseOne) {
    FourierWorkspace ws;
    ws.WriteWorkingCopy(TwoPhases());
    WriteLines(ws.PeakFile(), PEAKS);
    const std::vector<std::string> map = {"a map of an earlier calculation"};
    WriteLines(ws.PlotFile(), map);
    // The dialog's answer is scripted before AddFourierAtoms shows it: row 2 of grid 1419 is
    // selected, then button 1 accepts.
    ws.kit->ScriptDialog(DIALOG_FOURIER_PEAKS).SelectRow(1419, 2).Press(1);
    AddFourierAtoms();
    EXPECT_EQ(ReadLines(ws.PlotFile()), map);
    // Phase 1's count goes from 1 to 2 while phase 2's stays at 1. The new atom's four records go
    // after Si1 and before the phase-2 atom, with type 6, 1.0 in both values after the coordinates
    // and all four integers 0. The unlabelled atom comes back labelled "X", and every number is
    // rewritten in the wider columns.
    EXPECT_EQ(Trimmed(ReadLines(ws.WorkingCopy())),
              (std::vector<std::string>{
                  "JOBT      0  1  2  -1  0  1  0  1",   // not rewritten
                  "PHNA          2  0.0  0.0  1.0  0.0  0.0  1.0  0.0  1.0  0.0",
                  "PHNA          1  1.0  0.0  0.0  0.0  0.0  1.0  0.0  1.0  0.0",
                  "SPGR      p 21/c ! monoclinic, typed by hand",   // not rewritten, notes and all
                  "SPGR      F M 3 M  rock salt, a note past column twenty",
                  "CXYZ Si1      11.000     0.000     0.000     0.000     0.000",
                  "CBET Si1       0.000     0.000     0.000     0.000     0.000     0.000",
                  "CXYZ P 87      0.000     0.000     0.000     0.000     0.000",
                  "CBET P 87      0.000     0.000     0.000     0.000     0.000     0.000",
                  "CXYZ X        21.000     0.000     0.000     0.000     0.000",
                  "CBET X         0.000     0.000     0.000     0.000     0.000     0.000",
                  "XYZ       Si1     14   0.10000   0.20000   0.30000   1.00000   0.50000  2  0  1  0",
                  "BETA      Si1          0.00100   0.00200   0.00300   0.00000   0.00000   0.00000",
                  "XYZ       P 87     6   0.25000   0.50000   0.75000   1.00000   1.00000  0  0  0  0",
                  "BETA      P 87         0.00000   0.00000   0.00000   0.00000   0.00000   0.00000",
                  "XYZ       X        8   0.40000   0.50000   0.60000   1.00000   0.90000  1  0  0  0",
                  "BETA      X            0.00000   0.00000   0.00000   0.00000   0.00000   0.00000",
              }));
    // The chosen peak is gone, and the other two keep their order in the five-decimal layout.
    EXPECT_EQ(ReadLines(ws.PeakFile()),
              (std::vector<std::string>{
                  "XYZ       P999     1   0.10000   0.20000   0.30000   0.10000   1.00000",
                  "XYZ       N 50     1   0.40000   0.40000   0.40000   0.10000   1.00000"}));
    EXPECT_EQ(std::vector<std::string>(ws.Log().end() - 2, ws.Log().end()),
              (std::vector<std::string>{"One atom added to phase 1", "Fourier peak file written: %map.prm"}));
    // The grid as last shown: column 1 holds the label and column 4 the z coordinate to four
    // places. The chosen row 2 is recorded with a different colour pair from row 1.
    const kit::RecordedDialog* d = ws.kit->LastDialog(DIALOG_FOURIER_PEAKS);
    const kit::RecordedGrid& grid = d->grids.at(1419);
    EXPECT_EQ(grid.Cell(2, 1), "P 87");
    EXPECT_EQ(grid.Cell(2, 4), "0.7500");
    EXPECT_EQ(grid.rowColours.at(1), (std::pair<int, int>{0, 0xFFFFFF}));
    EXPECT_EQ(grid.rowColours.at(2), (std::pair<int, int>{0xFFFFFF, 0xFF0000}));

    // Again without touching the grid: the first remaining peak; one fewer each time.
    ws.kit->ScriptDialog(DIALOG_FOURIER_PEAKS).Press(1);
    // With no row selected, accepting takes the first remaining peak, P999, so the peak file drops
    // to one line and phase 1's count reaches 3.
    AddFourierAtoms();
    EXPECT_EQ(ReadLines(ws.PeakFile()).size(), 1u);
    EXPECT_EQ(TrimRight(ReadLines(ws.WorkingCopy())[1]), "PHNA          3  0.0  0.0  1.0  0.0  0.0  1.0  0.0  1.0  0.0");
}

// The new atom moves the atoms after phase 1 up by one: the e.s.d. records
// of the last run no longer pair with them and go; an atom record beyond the
// phase counts stays last, with its own codewords.
TEST(AddFourierAtoms, RunResultsGoAndUncountedAtomsStay) {
    FourierWorkspace ws;
    std::vector<std::string> lines = TwoPhases();
    // An Ex atom beyond the two counted atoms, with its own CXYZ record.
    lines.push_back("CXYZ Ex     31.000     0.000     0.000     0.000     0.000");
    lines.push_back("XYZ       Ex       8  0.70000  0.50000  0.60000  1.00000  0.90000  1  0  0  0");
    // SDXY and SDSC records play the e.s.d. results of an earlier run.
    lines.push_back(Rec("SDXY", "Si1       0.001 0.001 0.001 0.0 0.01"));
    lines.push_back(Rec("SDSC", "0.5E-04  0.0"));
    ws.WriteWorkingCopy(lines);
    WriteLines(ws.PeakFile(), PEAKS);
    ws.kit->ScriptDialog(DIALOG_FOURIER_PEAKS).Press(1);
    AddFourierAtoms();
    const std::vector<std::string> out = Trimmed(ReadLines(ws.WorkingCopy()));
    for (const std::string& line : out) EXPECT_NE(line.substr(0, 2), "SD") << line;
    // Returns the final line that begins with key (rfind from position 0 matches only a prefix);
    // both keys used below are present in out.
    auto last = [&](const std::string& key) {
        return *std::find_if(out.rbegin(), out.rend(), [&](const std::string& l) { return l.rfind(key, 0) == 0; });
    };
    // Columns 11 to 14 of the last XYZ line still hold Ex, so the new atom went in ahead of it.
    EXPECT_EQ(last("XYZ").substr(10, 4), "Ex  ");
    EXPECT_EQ(last("CXYZ"), "CXYZ Ex       31.000     0.000     0.000     0.000     0.000");
    EXPECT_NE(std::find(ws.Log().begin(), ws.Log().end(),
                        "Atoms or phases changed: the e.s.d. and result records of the last run are removed"),
              ws.Log().end());
}

TEST(AddFourierAtoms, NothingAddedCases) {
    FourierWorkspace ws;
    ws.WriteWorkingCopy(TwoPhases());
    const auto before = ReadLines(ws.WorkingCopy());
    // No peak file exists yet.
    AddFourierAtoms();   // no peak file
    EXPECT_EQ(ws.Log().back(), "Error opening Fourier peak file");
    // An empty peak file reads no atoms.
    WriteLines(ws.PeakFile(), {});
    AddFourierAtoms();
    EXPECT_EQ(ws.Log().back(), "No atoms read");
    WriteLines(ws.PeakFile(), PEAKS);
    ws.kit->ScriptDialog(DIALOG_FOURIER_PEAKS).SelectRow(1419, 3).Press(2);   // Cancel
    AddFourierAtoms();
    // Row 5 lies past the three peaks, so accepting it adds nothing.
    ws.kit->ScriptDialog(DIALOG_FOURIER_PEAKS).SelectRow(1419, 5).Press(1);   // an empty row
    AddFourierAtoms();
    // Compared untrimmed: the working copy is unchanged byte for byte, and the peak file keeps all
    // three lines.
    EXPECT_EQ(ReadLines(ws.WorkingCopy()), before);
    EXPECT_EQ(ReadLines(ws.PeakFile()), PEAKS);
}

TEST(AddFourierAtoms, AtMostOneHundredPeaksOffered) {
    FourierWorkspace ws;
    ws.WriteWorkingCopy(TwoPhases());
    std::vector<std::string> many;
    // Heights fall from 900 to 781 while x rises by 0.001, giving 120 different peaks.
    for (int i = 0; i < 120; ++i) many.push_back(PeakLine("P", 900 - i, 0.001f * float(i), 0, 0));
    WriteLines(ws.PeakFile(), many);
    // Cancel: the call only builds the list and shows the grid.
    ws.kit->ScriptDialog(DIALOG_FOURIER_PEAKS).Press(2);
    AddFourierAtoms();
    EXPECT_EQ(fourierPeakList().peakCount, 100);
    const kit::RecordedGrid& grid = ws.kit->LastDialog(DIALOG_FOURIER_PEAKS)->grids.at(1419);
    EXPECT_EQ(grid.rows, 100);
    // Row 100 is the hundredth peak, with height 900 − 99 = 801, named "P801".
    EXPECT_EQ(grid.Cell(100, 1), "P801");
}

}  // namespace
}  // namespace korvane::test
