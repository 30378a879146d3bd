/*
 * Builds the frame's menu bar and tool bar and carries out the speed, frame rate, pause and help
 * commands. Speed and pause commands go to the simulation thread, and the status readout is told
 * of each change between paused and running. chosenSpeed outlives a pause, which is how Space
 * finds its way back to the speed before it. build() has to run before the offer methods,
 * showLesion() and togglePause(), which reach into the menus it creates.
 */
#include <orbilon/app/CommandMenus.h>

#include <wx/aboutdlg.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include <orbilon/app/CommandId.h>
#include <orbilon/app/KeysDialog.h>
#include <orbilon/app/LesionMenu.h>
#include <orbilon/app/SimulationThread.h>
#include <orbilon/app/StatusReadouts.h>

namespace orbilon {

#ifndef ORBILON_VERSION
#define ORBILON_VERSION "unknown"
#endif

namespace {

struct MenuCommand {
    int id;
    const char* label;
};

// The table's order is the order in the menu, but a command's effect follows from its id:
// runAtSpeed() turns the id into an index.
const MenuCommand speedCommands[] = {
    {idStepByStep, "Step by step"},       {idSlowTime, "/10 \tslow time"},
    {idRealTime, "x1 \treal time"},       {idTimeFactor3, "x3 \ttime factor"},
    {idTimeFactor10, "x10 \ttime factor"}, {idTimeFactor30, "x30 \ttime factor"},
    {idTimeFactor100, "x100 \ttime factor"}, {idMaximumSpeed, "Maximum speed"},
};

const MenuCommand displayCommands[] = {
    {idFps30, "30 Frames Per Second"},
    {idFps60, "60 FPS"},
    {idFps90, "90 FPS"},
};

// Time factors of the commands 102 to 107; 108 steps unpaced.
const float timeFactors[] = {0.1f, 1.0f, 3.0f, 10.0f, 30.0f, 100.0f};
// Frame rates of the commands 109 to 111.
const int framesPerSecond[] = {30, 60, 90};

// GTK reads the text after a tab as a keyboard accelerator and drops it.
// The second column is a description, not a key: show it as plain text.
wxString readableLabel(const char* label) {
    // The label "/10 \tslow time" comes out with two spaces, the one before the tab and the one
    // that replaces it.
    wxString text = wxString::FromUTF8(label);
    text.Replace("\t", " ");
    return text;
}

wxMenu* speedMenu() {
    wxMenu* menu = new wxMenu;
    for (const MenuCommand& command : speedCommands) {
        menu->AppendRadioItem(command.id, readableLabel(command.label), "");
    }
    // The same speed the constructor puts in chosenSpeed, so the mark and the speed Space resumes
    // agree from the start.
    menu->Check(idRealTime, true);
    // After a separator, so that the radio group above stays as it is. As
    // menu keys they work wherever the keyboard is in the window.
    menu->AppendSeparator();
    // This tab does introduce a real menu key, so the label must not go through readableLabel().
    menu->Append(idPause, "&Pause or resume\tSpace", "Pause, and resume the speed chosen before");
    // GTK takes no arrow key as a menu key: the window catches it where it
    // has the keyboard.
    menu->Append(idStepWhilePaused, "&One step while paused (Right arrow)", "");
    return menu;
}

wxMenu* displayMenu(wxMenu* lesionMenu) {
    wxMenu* menu = new wxMenu;
    for (const MenuCommand& command : displayCommands) {
        menu->AppendRadioItem(command.id, readableLabel(command.label), "");
    }
    menu->Check(idFps30, true);
    menu->AppendSeparator();
    menu->AppendCheckItem(idShowContacts, "Show &contacts", "Contact points, their normals and the forces on them");
    menu->AppendCheckItem(idShowSenses, "Show &senses",
                          "The agent's inputs, neurons and outputs beside the picture");
    menu->AppendSeparator();
    menu->AppendSubMenu(lesionMenu, "&Lesion", "Keep inputs from the agent's controller, clamp its neurons");
    return menu;
}

wxMenu* sceneMenu() {
    wxMenu* menu = new wxMenu;
    menu->Append(idReset, "&Reset\tCtrl+R", "Rebuild the scene as it was at start");
    // The ellipsis is not ASCII, so the label is decoded explicitly as UTF-8 and does not depend
    // on the locale.
    menu->Append(idOpenScene, wxString::FromUTF8("&Open scene\u2026\tCtrl+O"),
                 "Run a scene file (docs/scene-format.md) instead");
    menu->Append(idOpenController, wxString::FromUTF8("Open &controller\u2026"),
                 "Let every agent decide with a controller file, linear or recurrent");
    menu->AppendSeparator();
    menu->Append(idRecord, wxString::FromUTF8("R&ecord\u2026"),
                 "Record every step from now on to an HDF5 file, for --replay");
    menu->Append(idStopRecording, "S&top recording", "Finish the recording's file");
    menu->AppendSeparator();
    menu->Append(idSavePicture, wxString::FromUTF8("&Save picture as\u2026"), "Write the picture as PNG or SVG");
    menu->AppendSeparator();
    menu->Append(idQuit, "&Quit\tCtrl+Q", "Close the window");
    // These five start greyed out, until offerReset(), offerOpening() and offerRecording() enable
    // them.
    menu->Enable(idReset, false);
    menu->Enable(idOpenScene, false);
    menu->Enable(idOpenController, false);
    menu->Enable(idRecord, false);
    menu->Enable(idStopRecording, false);
    return menu;
}

wxMenu* helpMenu() {
    wxMenu* menu = new wxMenu;
    menu->Append(idKeys, "&Keys\tF1", "The keyboard commands");
    menu->Append(idAbout, "&About Orbilon", "");
    return menu;
}

}  // namespace

CommandMenus::CommandMenus(wxFrame& frame_, SimulationThread& thread_, StatusReadouts& status_)
    : frame(frame_),
      thread(thread_),
      status(status_),
      chosenSpeed(idRealTime),
      keysDialog(nullptr),
      lesionMenu(nullptr) {}

void CommandMenus::build() {
    buildToolBar();
    wxMenuBar* menuBar = new wxMenuBar;
    menuBar->Append(speedMenu(), "&Speed");
    // The pointer is kept for offerLesions() and showLesion(); the menu itself passes to the
    // Display menu and with it to the menu bar.
    lesionMenu = LesionMenu::create();
    menuBar->Append(displayMenu(lesionMenu), "&Display");
    menuBar->Append(sceneMenu(), "S&cene");
    menuBar->Append(helpMenu(), "&Help");
    frame.SetMenuBar(menuBar);
}

void CommandMenus::buildToolBar() {
    wxToolBar* toolBar = frame.CreateToolBar(wxTB_TEXT | wxTB_NOICONS | wxTB_HORIZONTAL, wxID_ANY, "toolbar");
    toolBar->AddTool(idStep, "Step", wxNullBitmap, wxNullBitmap, wxITEM_NORMAL,
                     "One step (Right arrow while paused)", "");
    toolBar->AddTool(idCapture, "Capture", wxNullBitmap, wxNullBitmap, wxITEM_NORMAL,
                     "Save the picture as capture.wmf and copy it to the clipboard", "");
    // The toolkit lays the tools out here, so it has to come after the last AddTool().
    toolBar->Realize();
}

void CommandMenus::offerReset(bool offered) { frame.GetMenuBar()->Enable(idReset, offered); }

void CommandMenus::offerOpening(bool scenes, bool controllers) {
    frame.GetMenuBar()->Enable(idOpenScene, scenes);
    frame.GetMenuBar()->Enable(idOpenController, controllers);
}

// Offered and not recording enables Record alone; recording enables Stop alone, even when offered
// is false, so that a running recording can still be finished.
void CommandMenus::offerRecording(bool offered, bool recording) {
    frame.GetMenuBar()->Enable(idRecord, offered && !recording);
    frame.GetMenuBar()->Enable(idStopRecording, recording);
}

void CommandMenus::offerLesions(std::size_t neurons, const Lesion& lesion) {
    LesionMenu::offer(*lesionMenu, neurons);
    showLesion(lesion);
}

void CommandMenus::showLesion(const Lesion& lesion) { LesionMenu::show(*lesionMenu, lesion); }

// Step by step leaves chosenSpeed as it is, for togglePause() to resume. The range test relies on
// the ids 102 to 108 being consecutive.
void CommandMenus::chooseSpeed(int id) {
    if (id == idStepByStep) {
        thread.setStepByStep();
        status.showPaused(true);
    } else if (id >= idSlowTime && id <= idMaximumSpeed) {
        runAtSpeed(id);
    }
}

void CommandMenus::runAtSpeed(int id) {
    chosenSpeed = id;
    // Maximum speed has no entry in timeFactors: its index would be 108 - 102 = 6, one past the
    // end. idTimeFactor10 gives 105 - 102 = 3, the factor 10.
    if (id == idMaximumSpeed) {
        thread.setMaximumSpeed();
    } else {
        thread.setTimeFactor(timeFactors[id - idSlowTime]);
    }
    status.showPaused(false);
}

void CommandMenus::chooseFrameRate(int id) {
    if (id >= idFps30 && id <= idFps90) {
        thread.setFramesPerSecond(framesPerSecond[id - idFps30]);
    }
}

bool CommandMenus::paused() {
    // The flag belongs to the thread, so it is read under the simulation's lock, which is released
    // on return.
    SimulationLockGuard lock(thread.simulationLock);
    return thread.stepByStep;
}

// The radio mark is set here as well, since a pause by key does not go through the radio items.
// From x10, Space marks "Step by step" and keeps 105 in chosenSpeed; the next Space runs at x10
// and marks it again.
void CommandMenus::togglePause() {
    if (paused()) {
        runAtSpeed(chosenSpeed);
        frame.GetMenuBar()->Check(chosenSpeed, true);
    } else {
        thread.setStepByStep();
        status.showPaused(true);
        frame.GetMenuBar()->Check(idStepByStep, true);
    }
}

void CommandMenus::pause() {
    // The test is needed because toggling while paused would resume the run.
    if (!paused()) togglePause();
}

void CommandMenus::stepWhilePaused() {
    if (paused()) thread.stepOnce();
}

// With the keyboard on the client area the input method takes a plain
// Space as text before GTK looks at the menu keys: both keys are caught here.
bool CommandMenus::handleKey(const wxKeyEvent& event) {
    if (event.GetModifiers() != wxMOD_NONE) return false;
    switch (event.GetKeyCode()) {
    case WXK_SPACE:
        togglePause();
        return true;
    case WXK_RIGHT:
        stepWhilePaused();
        // True even when the simulation is running and no step was made: the key counts as
        // handled.
        return true;
    default:
        return false;
    }
}

void CommandMenus::showKeys() {
    // Created at first use and kept, so that a later call raises the same dialog instead of
    // opening another.
    if (keysDialog == nullptr) keysDialog = new KeysDialog(&frame);
    keysDialog->Show();
    keysDialog->Raise();
}

void CommandMenus::showAbout() {
    wxAboutDialogInfo info;
    info.SetName("Orbilon");
    info.SetVersion(ORBILON_VERSION);
    // Lines short enough that the dialog never wraps them itself.
    info.SetDescription(
        "A small creature in a box:\n"
        "two discs joined by a spring,\n"
        "with drives, eyes and touch,\n"
        "among free discs and a capsule,\n"
        "in a first-order rigid-body simulation.");
    wxAboutBox(info, &frame);
}

}  // namespace orbilon
