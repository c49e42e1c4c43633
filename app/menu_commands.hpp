// The menu command table of menu 30001: one action per item id, and the
// commands carried out here through the kit (printing, image and EPS export,
// the log window, Debug, the frame colour, the editor and the pattern plotter).
#pragma once
#include <array>

namespace korvane {

constexpr int MENU_MAIN = 30001;        // menu and accelerator table of the main window
constexpr int CMD_EXIT = 40006;
constexpr int CMD_DEBUG = 40013;        // its check mark follows debugMode

// The program that shows a raw data file; the editor takes over when it
// cannot be started.
constexpr const char* PATTERN_PLOTTER = "Kurvograf.exe";

// What a menu item does; the argument of the entry says which file type,
// phase, recent slot, table mode or font size.
enum class MenuAction {
    None, NewProject, OpenProject, UpdateProject, SaveProjectAs, PrintGraphics, SaveImage,
    SaveEps, LogPrint, LogSave, LogTextSize, About, Exit, Debug, FrameColour, Preferences,
    EditFiles, EditControls, EditGlobals, EditPhase, AddPhase, DeletePhase, EditAll,
    BackupProject, RestoreProject, ViewRawdata, RunProject, UpdateAndRun, ViewOutput,
    FullPattern, PlotOptions, PlotHalfwidths, PlotStructure, FourierCalculation,
    FourierOptions, AddFourierPeaks, AddFourierAtoms, FourierMaps, Table, TableOptions,
    Distances, DistanceOptions, Cif, CifRawdata, Crystallinity,
};

struct MenuCommand {
    int id = 0;
    MenuAction action = MenuAction::None;
    int argument = 0;
};

// The entry of an item id; action None for the popups' own ids, 40058 and
// every other id.
MenuCommand FindMenuCommand(int id);

// Carries out the command of a menu item; Exit sets quitRequested.
void DispatchMenuCommand(int id, int& quitRequested);

// The accelerator key of a greyed item was pressed. With no project open
// (the project menus greyed) its command is given all the same, and says
// that no project is open as it does when chosen so; with a project open
// the item is greyed for a reason of its own (a phase the project does not
// hold) and the key does nothing.
void DispatchGreyedKey(int id, int& quitRequested);

}  // namespace korvane
