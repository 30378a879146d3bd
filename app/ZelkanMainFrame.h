#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <orbilon/app/PictureLayout.h>
#include <orbilon/app/SimulationThread.h>
#include <orbilon/app/SpeedReadout.h>
#include <orbilon/draw/RecordingPainter.h>
#include <orbilon/math/Vector2.h>

class wxDialog;

namespace orbilon {

class DcPainter;
class SimulationWorld;

// The main window: the picture of the world, the Speed, Display, Scene and
// Help menus, the Step and Capture tools, the status bar and the simulation
// thread.
class ZelkanMainFrame : public wxFrame {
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
    // Creates the painter and runs the simulation thread.
    void startSimulation();
    // Draws the world into the picture and shows it; on the GUI thread.
    void redraw();
    // Draws the world onto any device context through the painter, with the
    // painter's transform as it is. Callers hold the simulation lock.
    void renderScene(wxDC& dc);

    // Rebuilds the scene as at start; the speed and frame rate stay.
    void resetScene();
    // Writes the picture at its current size as PNG or SVG, by the name's
    // extension; the outcome goes to the status bar. True when written.
    bool savePicture(const wxString& path);
    // Where the world's picture is within the area below the tool bar.
    PictureLayout pictureLayout() const { return layout; }
    bool showsContacts() const { return contactsShown; }
    bool showsSenses() const { return sensesShown; }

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
    void onSavePicture(wxCommandEvent& event);
    void onToggleView(wxCommandEvent& event);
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
    wxMemoryDC pictureDC;
    // The whole area below the tool bar: the world's picture, the grey
    // around it and, when shown, the senses panel.
    wxBitmap picture;
    // The world's picture at the window's opening size, and of the capture.
    int pictureWidth;
    int pictureHeight;
    std::unique_ptr<DcPainter> painter;
    int pixelsPerUnit;

private:
    // Mouse position in world coordinates; false while there is no painter.
    // Callers hold the simulation lock.
    bool toWorld(const wxMouseEvent& event, float& x, float& y) const;
    // Converts the event's position and calls the world under the simulation lock.
    void forwardMouse(const wxMouseEvent& event, void (SimulationWorld::*operation)(float, float));
    void showPicture(wxDC& dc);
    // Fits the picture to the client area; callers hold the simulation lock.
    void layOutPicture();
    // Takes down what the picture shows of the world into `fresh`; callers
    // hold the simulation lock, for as short a time as this takes.
    void recordPicture();
    // Makes `fresh` the record shown and draws it into `picture`, without
    // the lock; on the GUI thread.
    void paintPicture();
    // The contact view that the Display menu switches on.
    void drawContacts(Painter& target);
    void drawDragLine(wxDC& dc);
    void drawSenses(wxDC& dc);
    // Speed commands 102 to 108.
    void runAtSpeed(int id);
    void togglePause();
    bool paused();
    void showKeys();
    void showCaptureOutcome(const wxString& text);

    bool simulationStarted;
    // On X11 the redraw copies the picture straight onto the window; other
    // displays get it through a paint.
    bool clientDrawingShows;
    WorldFactory worldFactory;
    PictureLayout layout;
    bool contactsShown;
    bool sensesShown;
    // The speed Space resumes, and the one "Step by step" interrupted.
    int chosenSpeed;
    wxTimer readoutTimer;
    wxStopWatch readoutClock;
    SpeedReadout readout;
    wxDialog* keysDialog;

    // What the picture shows of the world, taken down under the lock and
    // drawn after.
    struct PictureRecord {
        RecordingPainter scene;
        RecordingPainter contacts;
        bool dragging = false;
        Vector2 dragFrom;
        Vector2 dragTo;
        bool sensesKnown = false;
        std::vector<float> inputs;
        std::vector<float> outputs;

        bool sameAs(const PictureRecord& other) const;
    };
    // The record in the picture, and the one the next redraw takes down.
    PictureRecord shown;
    PictureRecord fresh;
    // True while the window shows `shown` as the last redraw put it there;
    // false after a new size or a reset.
    bool onScreen;

    wxDECLARE_CLASS(ZelkanMainFrame);
    wxDECLARE_EVENT_TABLE();
};

}  // namespace orbilon
