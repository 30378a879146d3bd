/*
 * Holds the main window together: it builds the helpers for picture, menus, status bar, recording
 * and export, and passes menu, mouse and key events on to them. The simulation thread asks for a
 * picture through redrawLater, which queues redraw for the GUI thread; after drawing, the record
 * of the picture shown drives the episode end, the time and the pause text. Both threads use the
 * world, so handlers here read, step or replace it under the simulation lock. Opening a file and
 * Reset both end in resetScene, which takes a new world from the factory or, in a replay, seeks to
 * the start.
 */
#include <orbilon/app/ZelkanMainFrame.h>

#include <stdexcept>
#include <utility>

#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <orbilon/app/CommandId.h>
#include <orbilon/app/LesionMenu.h>
#include <orbilon/app/LesionTarget.h>
#include <orbilon/app/Replay.h>
#include <orbilon/app/ReplayControls.h>
#include <orbilon/app/SceneSource.h>
#include <orbilon/model/SimulationWorld.h>

#include <orbilon/app/Zelkan.xpm>

namespace orbilon {

namespace {
// In milliseconds, as wxTimer::Start takes it. A late tick does not distort the speed, since
// SpeedReadout divides by the time that really passed.
constexpr int readoutPeriod = 1000;

// The icon "Zelkan": the 16-colour image on displays that cannot show more.
wxIcon zelkanIcon() {
    // Depth is in bits per pixel: 4 bits give 2^4 = 16 colours.
    if (wxDisplayDepth() <= 4) {
        return wxICON(Zelkan16);
    }
    return wxICON(Zelkan);
}
}  // namespace

wxIMPLEMENT_CLASS(ZelkanMainFrame, wxFrame);

// clang-format off
wxBEGIN_EVENT_TABLE(ZelkanMainFrame, wxFrame)
    EVT_MOTION(ZelkanMainFrame::onMouseMotion)
    EVT_LEFT_DOWN(ZelkanMainFrame::onLeftDown)
    // GTK reports a quick second press as a double-click only.
    EVT_LEFT_DCLICK(ZelkanMainFrame::onLeftDown)
    EVT_LEFT_UP(ZelkanMainFrame::onLeftUp)
    EVT_RIGHT_DOWN(ZelkanMainFrame::onRightDown)
    EVT_RIGHT_UP(ZelkanMainFrame::onRightUp)
    EVT_MENU_RANGE(idStepByStep, idMaximumSpeed, ZelkanMainFrame::onSpeed)
    EVT_MENU_RANGE(idFps30, idFps90, ZelkanMainFrame::onDisplay)
    EVT_MENU(idStep, ZelkanMainFrame::onStep)
    EVT_MENU(idCapture, ZelkanMainFrame::onCapture)
    EVT_MENU(idReset, ZelkanMainFrame::onReset)
    EVT_MENU(idOpenScene, ZelkanMainFrame::onOpenScene)
    EVT_MENU(idOpenController, ZelkanMainFrame::onOpenController)
    EVT_MENU(idRecord, ZelkanMainFrame::onRecord)
    EVT_MENU(idStopRecording, ZelkanMainFrame::onStopRecording)
    EVT_MENU(idSavePicture, ZelkanMainFrame::onSavePicture)
    EVT_MENU_RANGE(idShowContacts, idShowSenses, ZelkanMainFrame::onToggleView)
    EVT_MENU_RANGE(idLesionEyes, idClampNeuronLast, ZelkanMainFrame::onLesion)
    EVT_MENU(idKeys, ZelkanMainFrame::onKeys)
    EVT_MENU(idAbout, ZelkanMainFrame::onAbout)
    EVT_MENU(idQuit, ZelkanMainFrame::onQuit)
    EVT_MENU(idPause, ZelkanMainFrame::onPause)
    EVT_MENU(idStepWhilePaused, ZelkanMainFrame::onStepWhilePaused)
    EVT_CHAR_HOOK(ZelkanMainFrame::onKey)
    // Restores the picture after the window was covered, and shows it where
    // drawing through a client context does not (Wayland).
    EVT_PAINT(ZelkanMainFrame::onPaint)
    EVT_SIZE(ZelkanMainFrame::onSize)
wxEND_EVENT_TABLE()
// clang-format on

ZelkanMainFrame::ZelkanMainFrame(const wxString& title, SimulationWorld* world_, int pictureWidth_,
                                 int pictureHeight_, int pixelsPerUnit_)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "frame"),
      world(world_),
      simulationThread(this),
      pictureWidth(pictureWidth_),
      pictureHeight(pictureHeight_),
      pixelsPerUnit(pixelsPerUnit_),
      status(*this),
      pictureView(*this, simulationThread.simulationLock, pictureWidth_, pictureHeight_, pixelsPerUnit_),
      menus(*this, simulationThread, status),
      exporter(*this, pictureView, simulationThread.simulationLock, status, pictureWidth_, pictureHeight_,
               pixelsPerUnit_),
      simulationStarted(false),
      lesionTarget(nullptr),
      sceneSource(nullptr),
      episodeEndShown(false),
      pausedByEpisodeEnd(false),
      recorder(*this, simulationThread, status),
      readoutTimer(this) {
    // The thread and the picture each hold their own pointer to the world beside the frame's.
    // Whoever replaces one must replace all three, as resetScene does.
    simulationThread.world = world;
    pictureView.setWorld(world);
    SetIcon(zelkanIcon());
    SetBackgroundColour(*wxWHITE);
    // The status bar and the menus come before SetClientSize, so the client area gets its full
    // size with the bars already in place.
    status.build();
    createMenus();
    SetClientSize(pictureWidth, pictureHeight + ScenePicture::bottomMargin);
    pictureView.resize();
    // Nothing in the window takes the keyboard by itself (the tools do not),
    // and GTK then hands a key to no window at all: the arrows only move the
    // focus and never reach onKey. The client area takes it instead.
    SetCanFocus(true);
    SetFocus();

    // Bound to this timer's id, so an event from another timer does not trigger a measurement.
    Bind(wxEVT_TIMER, &ZelkanMainFrame::onReadoutTimer, this, readoutTimer.GetId());
    // Creates the thread without running it; it starts with Run, in startSimulation or, failing
    // that, in the destructor.
    simulationThread.Create();
}

ZelkanMainFrame::~ZelkanMainFrame() {
    readoutTimer.Stop();
    if (!simulationStarted) {
        // A joinable thread that never ran cannot be deleted cleanly: let it
        // run and see the deletion request at once.
        simulationThread.Run();
    }
    // Asks the thread to end and waits for it. This must happen in the destructor's body: the
    // picture, menus and recorder are declared after the thread and so destroyed before it, while
    // a running thread could still need them. The thread also notices the request while it waits
    // for a redraw, which the GUI thread cannot deliver from here.
    simulationThread.Delete();
}

void ZelkanMainFrame::createMenus() { menus.build(); }

void ZelkanMainFrame::setWorldFactory(WorldFactory factory) {
    worldFactory = std::move(factory);
    // An empty factory withdraws Reset here, and the open and record commands through
    // offerOpening.
    menus.offerReset(static_cast<bool>(worldFactory));
    offerOpening();
}

void ZelkanMainFrame::setSceneSource(SceneSource* source) {
    sceneSource = source;
    recorder.setSource(source);
    offerOpening();
}

// Worked out afresh from both conditions, so the factory and the source may be set in either
// order. Opening needs the factory too, because a file takes effect through resetScene.
void ZelkanMainFrame::offerOpening() {
    const bool offered = sceneSource != nullptr && worldFactory;
    menus.offerOpening(offered, offered);
    offerRecording();
}

void ZelkanMainFrame::offerRecording() {
    menus.offerRecording(recorder.offered() && worldFactory, recorder.recording());
}

bool ZelkanMainFrame::startRecording(const wxString& path) {
    const bool started = worldFactory && recorder.start(path);
    // Refreshed on failure as well, so the menu follows what the recorder really does.
    offerRecording();
    return started;
}

bool ZelkanMainFrame::stopRecording() {
    const bool stopped = recorder.stop();
    offerRecording();
    return stopped;
}

void ZelkanMainFrame::onRecord(wxCommandEvent&) {
    if (!worldFactory) return;
    recorder.startAs();
    offerRecording();
}

void ZelkanMainFrame::onStopRecording(wxCommandEvent&) { stopRecording(); }

void ZelkanMainFrame::setSceneView(const SceneView* view) { pictureView.setSceneView(view); }

void ZelkanMainFrame::setLesionTarget(LesionTarget* target) {
    lesionTarget = target;
    if (target != nullptr) menus.offerLesions(target->neuronCount(), target->lesion());
}

void ZelkanMainFrame::setReplay(Replay* replay) {
    // The speed is measured afresh from wherever a seek lands.
    timeline = std::make_unique<ReplayControls>(*this, *replay, simulationThread.simulationLock,
                                                [this] { status.restart(shownStepCount()); });
    timeline->build();
    // Offered even without a world factory, because resetScene only seeks to step 0 in a replay.
    menus.offerReset(true);
    // The tool bar may have grown: the picture keeps its size.
    SetClientSize(pictureWidth, pictureHeight + ScenePicture::bottomMargin);
    pictureView.resize();
    // Once the window has its size, which the status bar's fields follow.
    const wxString shown = wxString::Format("Replay of %s", wxFileName(replay->path()).GetFullName());
    wxString whole = wxString::Format("Replay of %s, %llu recorded steps", replay->path(),
                                      static_cast<unsigned long long>(replay->rowCount()));
    if (!replay->complete()) whole += " (its writer did not close it: the steps up to its last flush)";
    // showOutcome shortens the text to the field's width at the time of the call, so it has to
    // wait for the event loop. The strings are captured by value, as the locals are gone by then.
    CallAfter([this, shown, whole] { status.showOutcome(shown, whole); });
}

void ZelkanMainFrame::pause() { menus.pause(); }

// Returns a copy taken under the lock; a running thread may have stepped on by the time the caller
// uses it.
std::uint32_t ZelkanMainFrame::shownStepCount() {
    SimulationLockGuard lock(simulationThread.simulationLock);
    return world->stepCount();
}

void ZelkanMainFrame::startSimulation() {
    // The picture has to be started before the thread runs, since a frame begins with a redraw.
    pictureView.start(GetStatusBar());
    // Keeps the destructor from running the thread a second time.
    simulationStarted = true;
    status.restart(shownStepCount());
    readoutTimer.Start(readoutPeriod);
    simulationThread.Run();
}

void ZelkanMainFrame::redraw() {
    // Drawn first, because the steps below report on the record this call leaves behind.
    pictureView.redraw();
    if (timeline) timeline->follow();
    if (recorder.recording()) {
        recorder.show();
        // A recording that failed has stopped.
        if (!recorder.recording()) offerRecording();
    }
    showEpisodeEnd();
    showTimeAndPause();
}

void ZelkanMainFrame::showEpisodeEnd() {
    const std::optional<std::string>& end = pictureView.shownRecord().episodeEnd;
    // A replay scrubbed back from its end may reach it again.
    if (!end) episodeEndShown = false;
    // Acts once per end: later redraws of the same ended episode neither pause again nor overwrite
    // a newer outcome.
    if (!end || episodeEndShown) return;
    episodeEndShown = true;
    // Read before pausing, or it would come out false each time. If the user had already paused,
    // it stays false and a reset leaves the window paused.
    pausedByEpisodeEnd = !menus.paused();
    menus.pause();
    status.showOutcome(wxString::FromUTF8(*end));
}

void ZelkanMainFrame::showTimeAndPause() {
    // Size events can arrive before startSimulation, when no picture has been shown yet.
    if (!pictureView.started()) return;
    const PictureRecord& shown = pictureView.shownRecord();
    // Taken from the record of the picture, not from the world, which may already be some steps
    // ahead.
    status.showTime(shown.step, shown.stepLength);
    status.showPaused(menus.paused());
}

void ZelkanMainFrame::redrawLater(std::function<void()> done) {
    // Called on the simulation thread, which waits for the redraw; `done` therefore runs after it
    // and not when it is queued.
    CallAfter([this, done = std::move(done)] {
        redraw();
        done();
    });
}

void ZelkanMainFrame::onPaint(wxPaintEvent&) {
    // A paint handler must create a wxPaintDC even when there is nothing to draw; otherwise some
    // platforms keep sending paint events.
    wxPaintDC dc(this);
    pictureView.show(dc);
}

void ZelkanMainFrame::onSize(wxSizeEvent& event) {
    pictureView.resize();
    showTimeAndPause();
    // Lets wxFrame handle the event too and lay out its bars.
    event.Skip();
}

void ZelkanMainFrame::onMouseMotion(wxMouseEvent& event) {
    if (event.LeftIsDown()) pictureView.forwardMouse(event, &SimulationWorld::setMousePosition);
}

void ZelkanMainFrame::onLeftDown(wxMouseEvent& event) { pictureView.forwardMouse(event, &SimulationWorld::leftButtonDown); }

void ZelkanMainFrame::onLeftUp(wxMouseEvent& event) { pictureView.forwardMouse(event, &SimulationWorld::leftButtonUp); }

void ZelkanMainFrame::onRightDown(wxMouseEvent& event) {
    pictureView.forwardMouse(event, &SimulationWorld::rightButtonDown);
}

void ZelkanMainFrame::onRightUp(wxMouseEvent& event) { pictureView.forwardMouse(event, &SimulationWorld::rightButtonUp); }

void ZelkanMainFrame::onSpeed(wxCommandEvent& event) {
    // A speed chosen by the user replaces the automatic pause, so a later reset must not undo it.
    pausedByEpisodeEnd = false;
    menus.chooseSpeed(event.GetId());
}

void ZelkanMainFrame::onDisplay(wxCommandEvent& event) { menus.chooseFrameRate(event.GetId()); }

void ZelkanMainFrame::onToggleView(wxCommandEvent& event) {
    if (event.GetId() == idShowContacts) {
        pictureView.showContacts(event.IsChecked());
    } else {
        pictureView.showSenses(event.IsChecked());
    }
}

// The running scene's controller takes the lesion before its next step; a
// reset keeps it.
void ZelkanMainFrame::onLesion(wxCommandEvent& event) {
    if (lesionTarget == nullptr) return;
    {
        // One lock covers reading the old lesion and setting the changed one, so the controller
        // cannot step in between.
        SimulationLockGuard lock(simulationThread.simulationLock);
        try {
            lesionTarget->setLesion(LesionMenu::changed(lesionTarget->lesion(), event.GetId(), event.IsChecked()));
        } catch (const std::invalid_argument&) {
            // The menu offers only the neurons there are; the marks go back.
        }
    }
    // The marks come from the target, not from the event: wxWidgets has already toggled the
    // clicked item, and a refused change must show as undone.
    menus.showLesion(lesionTarget->lesion());
}

void ZelkanMainFrame::onStep(wxCommandEvent&) {
    if (timeline) {
        timeline->stepOn();
    } else {
        simulationThread.stepOnce();
    }
}

void ZelkanMainFrame::onPause(wxCommandEvent&) {
    pausedByEpisodeEnd = false;
    menus.togglePause();
}

void ZelkanMainFrame::onStepWhilePaused(wxCommandEvent&) {
    if (timeline) {
        timeline->stepOn();
    } else {
        menus.stepWhilePaused();
    }
}

void ZelkanMainFrame::onKey(wxKeyEvent& event) {
    // The timeline gets the key first, and a key it takes does not reach the menus.
    if ((timeline && timeline->handleKey(event)) || menus.handleKey(event)) {
        pausedByEpisodeEnd = false;
    } else {
        // A key nobody used goes on to normal handling; without Skip the hook would swallow it.
        event.Skip();
    }
}

void ZelkanMainFrame::resetScene() {
    if (timeline) {
        timeline->seek(0);
    } else if (!worldFactory) {
        return;
    } else {
        // The recording is of the world that goes.
        stopRecording();
        // Held until all three pointers name the new world, so the thread cannot step one the
        // factory has let go. It is released at the end of this branch, before shownStepCount
        // takes it again.
        SimulationLockGuard lock(simulationThread.simulationLock);
        world = worldFactory();
        simulationThread.world = world;
        pictureView.setWorld(world);
    }
    pictureView.resize();
    // Shown by the next redraw, even if the world then looks the same.
    pictureView.forgetShown();
    // The step count has jumped. Measured from the old one, going from 500 to 0 would wrap to
    // 4294966796 steps taken and show an absurd speed.
    status.restart(shownStepCount());
    // The same episode again, at the speed it ran before its end paused it.
    if (episodeEndShown) {
        status.showOutcome("");
        // Resumes only a pause the episode's end caused; the second test keeps togglePause from
        // pausing a running window.
        if (pausedByEpisodeEnd && menus.paused()) menus.togglePause();
    }
    episodeEndShown = false;
    pausedByEpisodeEnd = false;
    showTimeAndPause();
}

void ZelkanMainFrame::onReset(wxCommandEvent&) { resetScene(); }

bool ZelkanMainFrame::openScene(const wxString& path) {
    return openFile(path, "Scene", &SceneSource::openScene);
}

bool ZelkanMainFrame::openController(const wxString& path) {
    return openFile(path, "Controller", &SceneSource::openController);
}

bool ZelkanMainFrame::openFile(const wxString& path, const wxString& what,
                               void (SceneSource::*open)(const std::string& path)) {
    if (sceneSource == nullptr || !worldFactory) return false;
    // A failed open throws before resetScene is reached, so the running world stays as it is.
    try {
        (sceneSource->*open)(path.utf8_string());
    } catch (const std::exception& e) {
        status.showOutcome(what + " not opened: " + wxString::FromUTF8(e.what()));
        return false;
    }
    resetScene();
    // Another controller may have other neurons to clamp.
    if (lesionTarget != nullptr) menus.offerLesions(lesionTarget->neuronCount(), lesionTarget->lesion());
    // Written after resetScene, which may clear the outcome field. The field gets the bare file
    // name, the tooltip the whole path.
    status.showOutcome(what + " " + wxFileName(path).GetFullName() + " opened", what + " " + path + " opened");
    return true;
}

void ZelkanMainFrame::chooseAndOpen(const wxString& what, void (SceneSource::*open)(const std::string& path)) {
    wxFileDialog dialog(this, "Open " + what.Lower(), "", "", "Text files (*.txt)|*.txt|All files|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    if (!openFile(dialog.GetPath(), what, open)) {
        // The message is read back from the tooltip, which keeps the full text where the field may
        // have shortened it.
        wxMessageBox(status.tip(StatusReadouts::outcomeField), "Orbilon", wxOK | wxICON_ERROR, this);
    }
}

void ZelkanMainFrame::onOpenScene(wxCommandEvent&) { chooseAndOpen("Scene", &SceneSource::openScene); }

void ZelkanMainFrame::onOpenController(wxCommandEvent&) {
    chooseAndOpen("Controller", &SceneSource::openController);
}

bool ZelkanMainFrame::savePicture(const wxString& path) { return exporter.save(path); }

void ZelkanMainFrame::onSavePicture(wxCommandEvent&) { exporter.saveAs(); }

void ZelkanMainFrame::onCapture(wxCommandEvent&) { exporter.capture(); }

void ZelkanMainFrame::onKeys(wxCommandEvent&) { menus.showKeys(); }

void ZelkanMainFrame::onAbout(wxCommandEvent&) { menus.showAbout(); }

// True forces the close: a close handler cannot veto it.
void ZelkanMainFrame::onQuit(wxCommandEvent&) { Close(true); }

void ZelkanMainFrame::onReadoutTimer(wxTimerEvent&) {
    std::uint32_t steps;
    double stepLength;
    {
        // Count and step length are read under one lock, so they belong to the same world; it is
        // released before the status bar is written.
        SimulationLockGuard lock(simulationThread.simulationLock);
        steps = world->stepCount();
        stepLength = world->timeStep();
    }
    // For example, 50 steps of 0.02 s within 1000 ms read as ×1.00 and 50 steps/s.
    status.measure(steps, stepLength);
}

}  // namespace orbilon
