// Test support for the plots: a fresh headless kit with a log window, reset
// plot and project state, a scratch directory as the current directory, and
// the strokes of the drawing as points.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/job_controls.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/ui_request.hpp"
#include "kit/headless.hpp"
#include "plot/pen_layer.hpp"
#include "tests/test_files.hpp"

namespace korvane::test {
namespace fs = std::filesystem;

struct Point {
    float x, y;
    bool draw;   // a stroke to here; false for a move
};

// The moves and strokes of a display list in order.
inline std::vector<Point> Strokes(const kit::DisplayList& list) {
    std::vector<Point> points;
    for (const kit::DrawOp& op : list.ops) {
        if (op.kind == kit::DrawOpKind::Move) points.push_back({op.x, op.y, false});
        if (op.kind == kit::DrawOpKind::Line) points.push_back({op.x, op.y, true});
    }
    return points;
}

inline int CountOps(const kit::DisplayList& list, kit::DrawOpKind kind) {
    int n = 0;
    for (const kit::DrawOp& op : list.ops) n += op.kind == kind;
    return n;
}

inline std::vector<std::string> Texts(const kit::DisplayList& list) {
    std::vector<std::string> texts;
    for (const kit::DrawOp& op : list.ops)
        if (op.kind == kit::DrawOpKind::Text) texts.push_back(op.text);
    return texts;
}

class PlotTest : public ::testing::Test {
protected:
    static constexpr int MAIN_WIDTH_PIXELS = 1000;
    static constexpr int MAIN_HEIGHT_PIXELS = 750;
    fs::path start = fs::current_path();
    fs::path dir;
    kit::HeadlessBackend* kit = nullptr;

    void SetUp() override {
        dir = MakeScratchDirectory("korvane-plot-");
        fs::current_path(dir);
        kit = &kit::InstallHeadless();
        kit->OpenMainWindow({0, 0, MAIN_WIDTH_PIXELS, MAIN_HEIGHT_PIXELS, "KORVANE", 0});
        shellState() = ShellState{};
        shellState().logWindow = kit->OpenTextWindow({0, 0, 100, 100, "KORVANE Log"}, 10);
        kit->SelectWindow(kit::MAIN_WINDOW);
        plotState() = PlotState{};
        projectFiles() = ProjectFiles{};
        jobControls() = JobControls{};
        preferences() = Preferences{};
        uiRequest() = UiRequest{};
        RotateUserUnits(0);
        InitPlot();
    }
    void TearDown() override {
        fs::current_path(start);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    const std::vector<std::string>& Log() const { return kit->windows.at(shellState().logWindow).lines; }
    std::vector<Point> Drawn() const { return Strokes(kit->Drawing()); }
    void ClearDrawing() { kit->ClearArea(); }
};

}  // namespace korvane::test
