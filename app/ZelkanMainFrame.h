#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/frame.h>
#include <wx/timer.h>

#include <orbilon/app/CommandMenus.h>
#include <orbilon/app/PictureExport.h>
#include <orbilon/app/PictureLayout.h>
#include <orbilon/app/RecordingCommands.h>
#include <orbilon/app/RedrawTarget.h>
#include <orbilon/app/ScenePicture.h>
#include <orbilon/app/SimulationThread.h>
#include <orbilon/app/StatusReadouts.h>

namespace orbilon {

class LesionTarget;
class Replay;
class ReplayControls;
class SceneSource;
class SceneView;
class SimulationWorld;

// The main window. It owns the simulation thread and wires the rooms of the
// window together: the picture, the menus and keys, capture and export, and
// the status bar.
class ZelkanMainFrame : public wxFrame, public RedrawTarget {
public:
    // Makes a fresh world for a reset, called under the simulation lock; the
    // caller owns the world and lets the old one go.
    using WorldFactory = std::function<SimulationWorld*()>;

    ZelkanMainFrame(const wxString& title, SimulationWorld* world, int pictureWidth,
                    int pictureHeight, int pixelsPerUnit);
    ~ZelkanMainFrame() override;

    void createMenus();
    // Without a factory "Reset" is not offered.
    void setWorldFactory(WorldFactory factory);
    // What the contact view, the drag line and the senses panel show; not
    // owned. It follows the world across resets.
    void setSceneView(const SceneView* view);
    // What Display > Lesion changes; not owned. Without one its items stay
    // disabled. Once.
    void setLesionTarget(LesionTarget* target);
    // What Scene > Open scene… and Open controller… change; not owned.
    // Without one, or without a world factory, they stay disabled.
    void setSceneSource(SceneSource* source);
    // Opens the file as the scene or as every agent's controller and starts
    // it afresh; what went wrong goes to the status bar, and the old one
    // stays. True when opened.
    bool openScene(const wxString& path);
    bool openController(const wxString& path);
    // Records every step of the world from the one shown into PATH.partial,
    // renamed to PATH when stopped; meanwhile the status bar shows the file
    // and the steps. Reset, opening a file and closing the window stop it.
    // False, with the reason in the status bar, when it cannot be written.
    bool startRecording(const wxString& path);
    // False when the recording failed (the reason in the status bar) or
    // none was running.
    bool stopRecording();
    bool recording() const { return recorder.recording(); }
    // Shows a recorded run instead of a world (the replay is the frame's
    // world and scene view): its timeline in the tool bar; Left and Right,
    // Step and Reset move through its recorded steps. Not owned; once,
    // before startSimulation.
    void setReplay(Replay* replay);
    ReplayControls* replayControls() { return timeline.get(); }
    // Step by step, as if chosen.
    void pause();
    // Creates the painter and runs the simulation thread.
    void startSimulation();
    // Draws the world into the picture and shows it; on the GUI thread.
    void redraw();
    // GTK draws and writes the status bar only on the GUI thread.
    void redrawLater(std::function<void()> done) override;

    // Rebuilds the scene as at start; the speed and frame rate stay.
    void resetScene();
    // Writes the picture at its current size as PNG or SVG, by the name's
    // extension; the outcome goes to the status bar. True when written.
    bool savePicture(const wxString& path);
    // Where the world's picture is within the area below the tool bar.
    PictureLayout pictureLayout() const { return pictureView.layout(); }
    bool showsContacts() const { return pictureView.showsContacts(); }
    bool showsSenses() const { return pictureView.showsSenses(); }
    ScenePicture& scenePicture() { return pictureView; }
    const StatusReadouts& statusReadouts() const { return status; }

    void onMouseMotion(wxMouseEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onRightDown(wxMouseEvent& event);
    void onRightUp(wxMouseEvent& event);
    void onSpeed(wxCommandEvent& event);
    void onDisplay(wxCommandEvent& event);
    void onStep(wxCommandEvent& event);
    void onCapture(wxCommandEvent& event);
    void onReset(wxCommandEvent& event);
    void onOpenScene(wxCommandEvent& event);
    void onOpenController(wxCommandEvent& event);
    void onRecord(wxCommandEvent& event);
    void onStopRecording(wxCommandEvent& event);
    void onSavePicture(wxCommandEvent& event);
    void onToggleView(wxCommandEvent& event);
    void onLesion(wxCommandEvent& event);
    void onKeys(wxCommandEvent& event);
    void onAbout(wxCommandEvent& event);
    void onQuit(wxCommandEvent& event);
    void onPause(wxCommandEvent& event);
    void onStepWhilePaused(wxCommandEvent& event);
    void onKey(wxKeyEvent& event);
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void onReadoutTimer(wxTimerEvent& event);

    SimulationWorld* world;
    SimulationThread simulationThread;
    // The world's picture at the window's opening size, and of the capture.
    const int pictureWidth;
    const int pictureHeight;
    const int pixelsPerUnit;

private:
    // The time and the pause beside the step the picture shows.
    void showTimeAndPause();
    void offerOpening();
    void offerRecording();
    // The world's step count, under the lock.
    std::uint32_t shownStepCount();
    // Once the episode shown has ended: paused, and how it ended in the
    // status bar.
    void showEpisodeEnd();
    // Opens `path` with `open`, then starts afresh; `what` names the kind
    // of file for the status bar.
    bool openFile(const wxString& path, const wxString& what,
                  void (SceneSource::*open)(const std::string& path));
    // A file dialog for `what`, then openFile; a failure is also shown in a
    // message box.
    void chooseAndOpen(const wxString& what, void (SceneSource::*open)(const std::string& path));

    StatusReadouts status;
    ScenePicture pictureView;
    CommandMenus menus;
    PictureExport exporter;
    bool simulationStarted;
    WorldFactory worldFactory;
    LesionTarget* lesionTarget;
    SceneSource* sceneSource;
    bool episodeEndShown;
    // The end of the episode paused the window, not the user.
    bool pausedByEpisodeEnd;
    // Its recording, if one runs, finishes the file once the frame's
    // destructor has stopped the thread.
    RecordingCommands recorder;
    wxTimer readoutTimer;
    std::unique_ptr<ReplayControls> timeline;

    wxDECLARE_CLASS(ZelkanMainFrame);
    wxDECLARE_EVENT_TABLE();
};

}  // namespace orbilon
