// The menu command table and the commands that work through the kit. Exported
// files are named after the project's base name in the current directory,
// which is the project's directory once a project is open.
#include "app/command_hooks_install.hpp"
#include "app/menu_commands.hpp"

#include <filesystem>
#include <string>

#include "app/base/messages.hpp"
#include "app/base/output_write.hpp"
#include "app/base/project_update.hpp"
#include "app/base/program_start.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "app/main_program.hpp"
#include "app/menu_state.hpp"
#include "app/new_project.hpp"
#include "app/open_project.hpp"
#include "app/pending_changes.hpp"
#include "app/project_life.hpp"
#include "app/project_run.hpp"
#include "app/settings.hpp"
#include "editors/project_editors.hpp"
#include "fourier/fourier_commands.hpp"
#include "kit/kit.hpp"
#include "kit/resources.hpp"
#include "output/cif_export.hpp"
#include "output/distances.hpp"
#include "output/tables.hpp"
#include "phases/phase_commands.hpp"
#include "plot/full_pattern.hpp"
#include "plot/plot_commands.hpp"
#include "plot/redraw.hpp"

namespace korvane {
namespace {

using A = MenuAction;

constexpr MenuCommand MENU_COMMANDS[] = {
    {40002, A::NewProject, 1}, {40023, A::NewProject, 2},
    {40016, A::OpenProject, 0},
    {40018, A::OpenProject, 1}, {40019, A::OpenProject, 2},
    {40020, A::OpenProject, 3}, {40021, A::OpenProject, 4},
    {40024, A::UpdateProject}, {40030, A::UpdateProject},
    {40025, A::SaveProjectAs},
    {40005, A::PrintGraphics},
    {40004, A::SaveImage, 1}, {40026, A::SaveImage, 2},   // jpg, bmp
    {40027, A::SaveEps},
    {40022, A::LogPrint}, {40082, A::LogSave},
    {40011, A::LogTextSize, 8}, {40083, A::LogTextSize, 10}, {40084, A::LogTextSize, 12},
    {40028, A::About},
    {CMD_EXIT, A::Exit},
    {CMD_DEBUG, A::Debug},
    {40009, A::FrameColour},
    {40008, A::Preferences},
    {40029, A::EditFiles}, {40031, A::EditControls}, {40032, A::EditGlobals},
    // Phase 4 (40037) is out of sequence with Phases 1-3 and 5-10.
    {40033, A::EditPhase, 1}, {40034, A::EditPhase, 2}, {40035, A::EditPhase, 3},
    {40037, A::EditPhase, 4}, {40061, A::EditPhase, 5}, {40062, A::EditPhase, 6},
    {40063, A::EditPhase, 7}, {40064, A::EditPhase, 8}, {40065, A::EditPhase, 9},
    {40066, A::EditPhase, 10},
    {40078, A::AddPhase},
    {40068, A::DeletePhase, 1}, {40069, A::DeletePhase, 2}, {40070, A::DeletePhase, 3},
    {40071, A::DeletePhase, 4}, {40072, A::DeletePhase, 5}, {40073, A::DeletePhase, 6},
    {40074, A::DeletePhase, 7}, {40075, A::DeletePhase, 8}, {40076, A::DeletePhase, 9},
    {40077, A::DeletePhase, 10},
    {40015, A::EditAll},
    {40059, A::BackupProject}, {40060, A::RestoreProject},
    {40081, A::ViewRawdata},
    {40041, A::RunProject}, {40043, A::UpdateAndRun}, {40042, A::ViewOutput},
    {40038, A::FullPattern}, {40039, A::PlotOptions}, {40044, A::PlotHalfwidths},
    {40045, A::PlotStructure},
    {40049, A::FourierCalculation}, {40085, A::FourierOptions}, {40050, A::AddFourierPeaks},
    {40051, A::AddFourierAtoms}, {40052, A::FourierMaps},
    {40054, A::Table, 1}, {40055, A::Table, 2}, {40080, A::TableOptions},
    {40046, A::Distances}, {40047, A::DistanceOptions},
    {40056, A::Cif}, {40057, A::CifRawdata},
    {40079, A::Crystallinity},
};

constexpr float SCREEN_UNITS = 1000.0f;        // user units of the screen, both ways
constexpr float PAGE_UNITS_ACROSS = 180.0f;    // user units of a printed or EPS page
constexpr float PAGE_UNITS_UP = 254.0f;
constexpr int FRAME_COLOUR = 4;                // plotColours entry 5
constexpr const char* SAVE_ERROR = "Error saving ";

bool isBlank(const std::string& text) { return TrimmedLength(text) == 0; }

std::string baseName() { return std::string(TrimRight(projectFiles().baseName)); }

void useUnits(float across, float up) {
    kit::Backend& kit = kit::backend();
    kit.SetDrawingArea(0.0f, 0.0f, 1.0f, 1.0f);
    kit.SetUserUnits(0.0f, 0.0f, across, up);
}

// Back to the screen after a page: units as at start-up, printMode 0 and the
// plot drawn again.
void restoreScreen() {
    useUnits(SCREEN_UNITS, SCREEN_UNITS);
    plotState().printMode = 0;
    RedrawPlot(0);
}

// A file that could not be written says why; other failures (nothing drawn)
// keep the plain line.
void reportSaveFailure(const std::string& name) {
    const int error = kit::backend().FileError();
    if (error != 0) LogWriteError(name, error);
    else WriteLogLine(SAVE_ERROR + name);
}

void saveImage(CommandOutput image) {
    kit::backend().SelectWindow(shellState().mainWindow);
    const std::string name = OpenProjectOutputName(image);
    std::optional<OutputWriteCheck> check = CheckCommandOutput(image, name);
    if (!check) return;
    if (kit::backend().SaveImage(name)) check->Wrote();
    else reportSaveFailure(name);
}

void printGraphics() {
    kit::Backend& kit = kit::backend();
    plotState().printMode = 1;
    useUnits(PAGE_UNITS_ACROSS, PAGE_UNITS_UP);
    if (kit.HardcopyOptionsDialog()) {
        kit.BeginHardcopy(kit::HardcopyDevice::Printer, baseName());
        RedrawPlot(0);   // lays the page out, printMode being 1
    }
    kit.EndHardcopy();
    restoreScreen();
}

void saveEps() {
    kit::Backend& kit = kit::backend();
    kit.SelectWindow(shellState().mainWindow);
    const std::string name = OpenProjectOutputName(CommandOutput::Eps);
    std::optional<OutputWriteCheck> check = CheckCommandOutput(CommandOutput::Eps, name);
    if (!check) return;
    plotState().printMode = 1;
    useUnits(PAGE_UNITS_ACROSS, PAGE_UNITS_UP);
    kit.BeginHardcopy(kit::HardcopyDevice::EncapsulatedPostScript, name);
    RedrawPlot(0);
    if (kit.EndHardcopy()) check->Wrote();
    else reportSaveFailure(name);
    restoreScreen();
}

// The log commands work on the log window and select the main window after.
template <typename Command>
void onLogWindow(Command command) {
    kit::Backend& kit = kit::backend();
    int log = shellState().logWindow;
    kit.SelectWindow(log);
    command(kit, log);
    kit.SelectWindow(shellState().mainWindow);
}

void switchDebug() {
    int& debug = preferences().debugMode;
    debug = debug != 0 ? 0 : 1;
    kit::backend().SetMenuItemChecked(CMD_DEBUG, debug == 1);
}

void selectFrameColour() {
    int colour = 0;
    if (kit::backend().SelectColour(colour)) plotState().plotColours[FRAME_COLOUR] = colour;
    plotState().reloadPlotData = 1;
    RedrawPlot(0);
}

constexpr const char* NO_LISTING = "No listing yet: run the project first";

// Shows the file in the text editor; a file that is not there logs whenMissing.
void editFile(const std::string& file, const std::string& whenMissing) {
    if (isBlank(file)) return;
    OpenInTextEditor(TrimRight(file), whenMissing);
}

void viewRawdata() {
    if (projectFiles().rawDataPresent != 1) return;
    std::string file(TrimRight(projectFiles().rawDataFile));
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        WriteLogLine("No raw data file " + file + ": choose it in Edit project > Files");
        return;
    }
    if (!kit::backend().StartProgram({PATTERN_PLOTTER, file}))
        OpenInTextEditor(file);
}

void plotFourierMaps() {
    kit::EnableMessageType(kit::MSG_MOUSE_MOVE, false);
    ShowFourierPlotDialog();   // switches them on again when it closes
}

// The commands on the open project that have no test of their own for one:
// those of the popups greyed while no project is open (Edit project, Run,
// Plot, Fourier, Output) and the graphics exports, named after the project.
bool needsOpenProject(A action) {
    switch (action) {
    case A::SaveImage: case A::SaveEps:
    case A::EditFiles: case A::EditControls: case A::EditGlobals: case A::EditPhase: case A::AddPhase:
    case A::DeletePhase: case A::EditAll: case A::ViewRawdata: case A::ViewOutput:
    case A::FullPattern: case A::PlotOptions: case A::PlotHalfwidths: case A::PlotStructure:
    case A::FourierCalculation: case A::FourierOptions: case A::AddFourierPeaks: case A::AddFourierAtoms:
    case A::FourierMaps: case A::Table: case A::TableOptions: case A::Distances: case A::DistanceOptions:
    case A::Cif: case A::CifRawdata: case A::Crystallinity:
        return true;
    default:
        return false;
    }
}

// The caption of item id in popup as the menu shows it, its key name left
// out, after prefix and the captions of the popups on the way ("Save
// graphics jpg"); "" when it is not there.
std::string captionIn(const kit::MenuNode& popup, int id, const std::string& prefix) {
    for (const kit::MenuNode& child : popup.children) {
        const std::string caption(kit::CaptionText(child.caption));
        if (child.kind == kit::MenuNode::Kind::Item && child.id == id) return prefix + caption;
        if (child.kind != kit::MenuNode::Kind::Popup) continue;
        if (std::string found = captionIn(child, id, prefix + caption + " "); !found.empty()) return found;
    }
    return {};
}

// The caption of a menu item of the menu bar's popups.
std::string itemCaption(int id) {
    kit::MenuNode root;
    std::string error;
    if (kit::LoadMenuResource(MENU_MAIN, root, error))
        for (const kit::MenuNode& bar : root.children)
            if (std::string caption = captionIn(bar, id, ""); !caption.empty()) return caption;
    return "Menu item " + std::to_string(id);
}

}  // namespace

MenuCommand FindMenuCommand(int id) {
    for (const MenuCommand& c : MENU_COMMANDS)
        if (c.id == id) return c;
    return MenuCommand{id, A::None, 0};
}

void DispatchGreyedKey(int id, int& quitRequested) {
    if (TrimmedLength(projectFiles().projectPath) == 0) DispatchMenuCommand(id, quitRequested);
}

void DispatchMenuCommand(int id, int& quitRequested) {
    InstallCommandHooks();
    const MenuCommand c = FindMenuCommand(id);
    // After a refused open no project is open, whatever names the one before
    // left: such a command says so and touches no file. Its caption is read
    // from the menu only then.
    if (needsOpenProject(c.action) && TrimmedLength(projectFiles().projectPath) == 0) {
        RefusedWithoutProject(itemCaption(id));
        return;
    }
    switch (c.action) {
    case A::None: break;
    case A::NewProject:
        if (!SettlePendingChanges(PendingCommand::NewProject)) break;
        projectFiles().newProjectMode = c.argument;
        NewProject();
        break;
    case A::OpenProject:
        OpenProjectAsking(c.argument, [] { return SettlePendingChanges(PendingCommand::OpenProject); });
        break;
    case A::UpdateProject: UpdateProject(); break;
    case A::SaveProjectAs: SaveProjectAs(); break;
    case A::PrintGraphics: printGraphics(); break;
    case A::SaveImage: saveImage(c.argument == 1 ? CommandOutput::Jpg : CommandOutput::Bmp); break;
    case A::SaveEps: saveEps(); break;
    case A::LogPrint:
        onLogWindow([](kit::Backend& kit, int log) { kit.PrintTextWindow(log, baseName()); });
        break;
    case A::LogSave:
        // The save dialog starts in the project's folder (the current one).
        // A file that could not be written says why; Cancel says nothing.
        onLogWindow([](kit::Backend& kit, int log) {
            std::error_code ec;
            const kit::SavedText saved =
                kit.SaveTextWindow(log, std::filesystem::current_path(ec).string(), LogSaveSparesTheProject);
            if (saved.error != 0) LogWriteError(saved.name, saved.error);
        });
        break;
    case A::LogTextSize:
        onLogWindow([&](kit::Backend& kit, int log) { kit.SetTextWindowFont(log, c.argument); });
        break;
    case A::About: ShowAboutDialog(); break;
    case A::Exit: HandleCloseRequest(quitRequested); break;
    case A::Debug: switchDebug(); break;
    case A::FrameColour: selectFrameColour(); break;
    case A::Preferences: ShowPreferencesDialog(); break;
    case A::EditFiles: EditFiles(); break;
    case A::EditControls: EditControls(); break;
    case A::EditGlobals: EditGlobals(); break;
    case A::EditPhase:
        uiRequest().editPhaseNumber = c.argument;
        EditPhase();
        break;
    case A::AddPhase: AddPhase(); break;
    case A::DeletePhase:
        uiRequest().deletePhaseNumber = c.argument;
        DeletePhase();
        break;
    case A::EditAll:
        editFile(projectFiles().workingCopyFile,
                 "No working copy " + std::string(TrimRight(projectFiles().workingCopyFile)) +
                     ": open the project again");
        break;
    case A::BackupProject: BackupProject(); break;
    case A::RestoreProject:
        if (SettlePendingChanges(PendingCommand::RestoreProject)) RestoreProject();
        break;
    case A::ViewRawdata: viewRawdata(); break;
    case A::RunProject:
        if (SettlePendingChanges(PendingCommand::Run)) RunProject();
        break;
    case A::UpdateAndRun: UpdateAndRun(); break;
    case A::ViewOutput: editFile(projectFiles().listingFile, NO_LISTING); break;
    case A::FullPattern: PlotFullPattern(); break;
    case A::PlotOptions: EditPlotOptions(); break;
    case A::PlotHalfwidths: PlotHalfwidths(); break;
    case A::PlotStructure: PlotStructure(); break;
    case A::FourierCalculation: StartFourierCalculation(); break;
    case A::FourierOptions: EditFourierOptions(); break;
    case A::AddFourierPeaks: AddFourierPeaks(); break;
    case A::AddFourierAtoms: AddFourierAtoms(); break;
    case A::FourierMaps: plotFourierMaps(); break;
    case A::Table: StartTable(c.argument); break;
    case A::TableOptions: EditTableOptions(); break;
    case A::Distances: StartDistan(); break;
    case A::DistanceOptions: EditDistanceOptions(); break;
    case A::Cif: StartCif(); break;
    case A::CifRawdata: WriteCifRawData(); break;
    case A::Crystallinity: EditCrystallinity(); break;
    }
}

}  // namespace korvane
