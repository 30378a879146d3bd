#pragma once

#include <memory>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "app/SimulationThread.h"

class DcPainter;
class SimulationWorld;

// The main window: the picture of the world, the Speed and Display menus,
// the Step and Capture tools, the status bar and the simulation thread.
class ZelkanMainFrame : public wxFrame {
public:
    ZelkanMainFrame(const wxString& title, SimulationWorld* world, int pictureWidth,
                    int pictureHeight, int pixelsPerUnit);
    ~ZelkanMainFrame() override;

    void createMenus();
    // Creates the painter and runs the simulation thread.
    void startSimulation();
    // Draws the world into the picture and shows it; on the GUI thread.
    void redraw();
    // Draws the world onto any device context through the painter. Callers
    // hold the simulation lock.
    void renderScene(wxDC& dc);

    void onMouseMotion(wxMouseEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onRightDown(wxMouseEvent& event);
    void onRightUp(wxMouseEvent& event);
    void onSpeed(wxCommandEvent& event);
    void onDisplay(wxCommandEvent& event);
    void onStep(wxCommandEvent& event);
    void onCapture(wxCommandEvent& event);
    void onPaint(wxPaintEvent& event);

    SimulationWorld* world;
    SimulationThread simulationThread;
    wxMemoryDC pictureDC;
    wxBitmap picture;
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

    bool simulationStarted;
    // On X11 the redraw copies the picture straight onto the window; other
    // displays get it through a paint.
    bool clientDrawingShows;

    wxDECLARE_CLASS(ZelkanMainFrame);
    wxDECLARE_EVENT_TABLE();
};
