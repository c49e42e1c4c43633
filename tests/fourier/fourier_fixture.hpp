// The shell started in a scratch directory for the Fourier tests, with the
// project's directory as the current directory and helpers for the working
// copy, the Fourier reflection file and the files the calculation writes.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "../app/workspace.hpp"
#include "app/base/file_slots.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/shell_state.hpp"

namespace korvane::test {

// One line of the Fourier reflection file.
struct ReflectionRow {
    int h = 0, k = 0, l = 0, phase = 1;
    float fobs2 = 0, sigma = 1, stl = 0, fcalc2 = 0, angle = 0, unused = 0, twoTheta = 0;
};

struct FourierWorkspace : Workspace {
    FourierWorkspace() {
        fs::current_path(data);
        ProjectFiles& files = projectFiles();
        files.projectPath = (data / "map.rec").string();
        files.baseName = "map";
        files.projectDirectory = data.string();
        files.workingCopyFile = (data / "%map.par").string();
        files.fourierFile = (data / "%map.fou").string();
    }
    fs::path WorkingCopy() const { return projectFiles().workingCopyFile; }
    fs::path PlotFile() const { return data / "%map.plo"; }
    fs::path PeakFile() const { return data / "%map.prm"; }

    void WriteWorkingCopy(const std::vector<std::string>& records) { WriteLines(WorkingCopy(), records); }

    void WriteReflections(const std::vector<ReflectionRow>& rows) {
        int slot = 0;
        ASSERT_EQ(OpenFileOnFreeUnit(slot, projectFiles().fourierFile, "unknown"), 1);
        SlotGuard guard(slot);
        for (const ReflectionRow& r : rows) {
            std::array<int, 4> n = {r.h, r.k, r.l, r.phase};
            std::array<float, 7> v = {r.fobs2, r.sigma, r.stl, r.fcalc2, r.angle, r.unused, r.twoTheta};
            WriteReflectionLine(slot, n, v);
        }
        std::array<int, 4> end = {999, 0, 0, 0};
        std::array<float, 7> zero{};
        WriteReflectionLine(slot, end, zero);
    }
};

}  // namespace korvane::test
