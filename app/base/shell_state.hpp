// The shell's long-lived state blocks, one instance each for the whole run:
// window handles and the quit flag, the plot state shared with the plotting,
// editor and Fourier subsystems, the settings, the recent files and the names
// of the open project. The default plot colours are the table below.
#pragma once
#include <array>
#include <string>

namespace korvane {

constexpr int MAX_CHILD_WINDOWS = 50;
constexpr int MAX_RECENT_FILES = 4;
constexpr int PLOT_COLOUR_COUNT = 16;
constexpr int PLOT_PHASE_CURVES = 10;   // one per phase

struct ShellState {
    int mainWindow = 0;          // the kit's main window has handle 0
    int logWindow = -1;          // set when the log window is opened
    int logLineCount = 0;        // lines written to the log since the start
    int logWindowHidden = 0;     // 1 from its close box until the next log line shows it
    int quitRequested = 0;       // 1 ends the event loop
    std::array<int, MAX_CHILD_WINDOWS> graphicsWindows{};   // in the order of opening
    int graphicsWindowCount = 0;
};

// Colours are red + 256 green + 65536 blue. Entry 5 (index 4) is the frame.
constexpr std::array<int, PLOT_COLOUR_COUNT> DEFAULT_PLOT_COLOURS = {
    0x0000FF,   // 1 red: background curve
    0xFF0000,   // 2 blue: Bragg ticks
    0x00FF00,   // 3 green: calculated sum
    0x000000,   // 4 black: difference curve
    0x000000,   // 5 black: frame, axes, project name, zero line
    0x0080FF,   // 6 orange: phase 1
    0xFF00FF,   // 7 magenta
    0x0C3C84,   // 8 brown (red 132, green 60, blue 12)
    0x00FF00,   // 9 green
    0xFF0000,   // 10 blue
    0x0000FF,   // 11 red
    0xFFFF00,   // 12 cyan
    0x00FFFF,   // 13 yellow
    0x808080,   // 14 grey
    0x0080FF,   // 15 orange: phase 10
    0x000000,   // 16 black: observed curve
};

// What the main window's drawing area shows and the numbers that map the
// mouse onto it. Reals are degrees two-theta, counts or drawing units.
struct PlotState {
    int plotType = 0;             // 0 nothing, 1 pattern, 2 peak widths, 3 Fourier map
    int reloadPlotData = 1;       // 1: the next full-pattern plot re-reads the plot files
    int curveOptions = 0;         // 1 observed, 2 sum, 4 difference, 8 background, 16 Bragg
    std::array<int, PLOT_PHASE_CURVES> phaseCurveFlags{};
    std::array<int, PLOT_COLOUR_COUNT> plotColours = DEFAULT_PLOT_COLOURS;
    int printMode = 0;            // 1 while drawing for the printer or an EPS file

    // Loaded data.
    float twoThetaFirst = 0.0f, twoThetaLast = 0.0f, twoThetaStep = 0.0f;
    int loadedPointCount = 0;
    int viewPointCount = 0;
    int tickCount = 0;
    int tickRowCount = 0;
    int refinedParameterCount = 0;
    float rpValue = 0.0f, rwpValue = 0.0f, gofValue = 0.0f;
    float braggRValue = 0.0f, restraintRValue = 0.0f;

    // Rubber-band zoom request, in data units.
    float zoomTwoThetaFrom = 0.0f, zoomTwoThetaTo = 0.0f;
    float zoomCountsFrom = 0.0f, zoomCountsTo = 0.0f;
    // Current view; both two-theta edges 0 = the whole pattern.
    float viewTwoThetaLow = 0.0f, viewTwoThetaHigh = 0.0f;
    float viewCountsLow = 0.0f, viewCountsHigh = 0.0f;

    // Frame geometry for the mouse, in drawing units.
    float plotOriginX = 0.0f, plotOriginY = 0.0f;
    float twoThetaPerUnit = 0.0f, countsPerUnit = 0.0f;
    float tickTolerance = 0.0f;
    float plotScaleX = 0.0f, plotScaleY = 0.0f;
    float frameWidth = 0.0f, frameHeight = 0.0f;
};

// The settings. Texts are kept trimmed; a blank text is " " or empty.
struct Preferences {
    std::string editorPath = "c:\\windows\\notepad.exe";
    std::string viewerPath = " ";
    std::string startDirectory = "C:\\";
    float minU = 0.0f, minV = 0.0f, minW = 0.01f;
    int debugMode = 0;              // off at every start
    std::string programDirectory;   // directory of the program file, ending in its separator
    std::string iniPath;
};

struct RecentFiles {
    std::array<std::string, MAX_RECENT_FILES> recentPath{};   // slot 1 the most recent
    int recentCount = 0;
    int iniRewriteFlag = 0;
};

// The open project's names; a blank projectPath means no project is open.
struct ProjectFiles {
    std::string projectPath = " ";
    int projectKind = 0;           // 0 rec, 1 mlt, 2 exp, 3 edt
    std::string baseName;          // the stem of its own files' names (GetProjectStem)
    std::string projectDirectory;
    std::string projectTitle = " ";
    std::string workingCopyFile;
    std::string listingFile;
    std::string summaryFile;
    std::string fourierFile;
    std::string rawDataFile;
    int rawDataPresent = 0;
    std::string backgroundFile;
    std::string weightingFile;
    std::string cifSourceFile;
    int newProjectMode = 0;        // 1 from defaults, 2 from a CIF file
};

// The program's one instance of each.
ShellState& shellState();
PlotState& plotState();
Preferences& preferences();
RecentFiles& recentFiles();
ProjectFiles& projectFiles();

}  // namespace korvane
