#pragma once

#include <memory>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <orbilon/app/PictureLayout.h>
#include <orbilon/app/PictureRecord.h>

class wxDC;
class wxMouseEvent;
class wxStatusBar;
class wxTopLevelWindow;

namespace orbilon {

class DcPainter;
class Painter;
class SceneView;
class SimulationLock;
class SimulationWorld;

// The picture in the window: an off-screen picture of the whole area below
// the tool bar, with the world fitted into it at the window's size, and the
// views drawn over it (contacts, the drag line, the senses panel). Mouse
// positions reach the world through its transform.
class ScenePicture {
public:
    // Below the world's picture, as the window has always had.
    static constexpr int bottomMargin = 5;

    ScenePicture(wxTopLevelWindow& window, SimulationLock& lock, int pictureWidth, int pictureHeight,
                 int pixelsPerUnit);
    ~ScenePicture();

    // From now on the world is drawn; its status text goes to `statusBar`.
    void start(wxStatusBar* statusBar);
    bool started() const { return painter != nullptr; }
    // Callers hold the simulation lock.
    void setWorld(SimulationWorld* world);
    // Where contacts, the held point and the senses come from; without one
    // the views show nothing.
    void setSceneView(const SceneView* view);

    // Takes the world down and puts it on the window, unless the window
    // already shows just that. True when the window got a new picture.
    bool redraw();
    // Shown by the next redraw even if the world looks the same.
    void forgetShown() { onScreen = false; }
    void show(wxDC& dc);
    // Fits the picture to the window's client area.
    void resize();

    void forwardMouse(const wxMouseEvent& event, void (SimulationWorld::*operation)(float, float));

    void showContacts(bool on);
    // The window widens to hold the senses panel as far as the screen
    // leaves room, and narrows again by as much; the world's picture gives
    // way for the rest.
    void showSenses(bool on);
    bool showsContacts() const { return contactsShown; }
    bool showsSenses() const { return sensesShown; }

    PictureLayout layout() const { return fitted; }
    const PictureRecord& shownRecord() const { return shown; }

    // Draws the world alone onto `dc`, `height` pixels high at `scale`
    // pixels per unit, with the contact view if asked and shown; the window's
    // picture keeps its own transform. Callers hold the simulation lock and
    // check started().
    void drawWorld(wxDC& dc, int height, float scale, bool withContacts);

    // The whole area below the tool bar: the world's picture, the grey
    // around it and, when shown, the senses panel.
    wxBitmap picture;
    wxMemoryDC pictureDC;
    std::unique_ptr<DcPainter> painter;

private:
    // Callers hold the simulation lock.
    void layOut();
    // Callers hold the simulation lock, for as short a time as this takes.
    void record();
    // Draws `fresh`, which becomes `shown`, into the picture without the lock.
    void paint();
    void drawDragLine(wxDC& dc);
    void drawSenses(wxDC& dc);
    void renderScene(wxDC& dc);
    void drawContacts(Painter& target);
    // Pixels the window may widen by for the senses panel.
    int roomForPanel() const;
    void keepOnScreen();

    wxTopLevelWindow& window;
    SimulationLock& lock;
    SimulationWorld* world;
    const SceneView* sceneView;
    // The world's picture at the window's opening size.
    const int pictureWidth;
    const int pictureHeight;
    const int pixelsPerUnit;
    // On X11 the redraw copies the picture straight onto the window; other
    // displays get it through a paint.
    const bool clientDrawingShows;
    PictureLayout fitted;
    bool contactsShown;
    bool sensesShown;
    // How much the window widened for the panel.
    int widenedBy;
    // The record in the picture, and the one the next redraw takes down.
    PictureRecord shown;
    PictureRecord fresh;
    // True while the window shows `shown` as the last redraw put it there.
    bool onScreen;
};

}  // namespace orbilon
