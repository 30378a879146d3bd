/*
 * Draws the world into an off-screen bitmap and brings that to the window. Each frame has two
 * halves: record() copies what is to be seen into `fresh` under the simulation lock, then paint()
 * swaps it into `shown` and draws from there without the lock, so slow drawing does not hold the
 * lock. redraw() skips the second half when the frame equals the one on screen. layOut() fits the
 * picture to the window and must run after each change of size or panel. A world must be set and
 * start() called before the first frame.
 */
#include <orbilon/app/ScenePicture.h>

#include <algorithm>
#include <utility>

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/toplevel.h>

#include <orbilon/app/ContactMarks.h>
#include <orbilon/app/DcPainter.h>
#include <orbilon/app/KeepPenAndBrush.h>
#include <orbilon/app/SensesPanel.h>
#include <orbilon/app/SimulationLock.h>
#include <orbilon/app/SceneView.h>
#include <orbilon/model/SimulationWorld.h>

namespace orbilon {

namespace {
const wxColour marginColour(224, 224, 224);
// Visible on white, distinct from the bodies.
const wxColour dragColour(30, 100, 220);

}  // namespace

ScenePicture::ScenePicture(wxTopLevelWindow& window_, SimulationLock& lock_, int pictureWidth_,
                           int pictureHeight_, int pixelsPerUnit_)
    : window(window_),
      lock(lock_),
      world(nullptr),
      sceneView(nullptr),
      pictureWidth(pictureWidth_),
      pictureHeight(pictureHeight_),
      pixelsPerUnit(pixelsPerUnit_),
      clientDrawingShows(wxGetDisplayInfo().type == wxDisplayX11),
      contactsShown(false),
      sensesShown(false),
      widenedBy(0),
      onScreen(false) {
    picture.Create(pictureWidth, pictureHeight + bottomMargin, wxBITMAP_SCREEN_DEPTH);
    pictureDC.SelectObject(picture);
    pictureDC.SetBackground(*wxWHITE_BRUSH);
    pictureDC.Clear();
}

ScenePicture::~ScenePicture() = default;

void ScenePicture::start(wxStatusBar* statusBar) {
    SimulationLockGuard guard(lock);
    // The painter also tells whether start() has run: redraw(), resize() and forwardMouse() test
    // it.
    painter = std::make_unique<DcPainter>(0, pictureHeight, static_cast<float>(pixelsPerUnit), statusBar);
    layOut();
}

void ScenePicture::setWorld(SimulationWorld* world_) { world = world_; }

void ScenePicture::setSceneView(const SceneView* view) {
    SimulationLockGuard guard(lock);
    sceneView = view;
}

void ScenePicture::layOut() {
    // The next redraw() must paint even if the world has not changed, since the old picture no
    // longer fits.
    onScreen = false;
    const wxSize client = window.GetClientSize();
    // A client area can be 0 pixels wide or high, but a bitmap needs at least 1.
    const int width = std::max(client.x, 1);
    const int height = std::max(client.y, 1);
    const int worldArea = sensesShown ? std::max(width - SensesPanel::widthIn(width), 1) : width;
    fitted = PictureLayout::fit(worldArea, height, pictureWidth, pictureHeight, pixelsPerUnit, bottomMargin);
    if (painter) {
        // The origin given to the painter is the bottom left corner of the fitted box: top 10 and
        // height 400 put it at device y 410.
        painter->setTransform(static_cast<float>(fitted.left),
                              static_cast<float>(fitted.top + fitted.height), fitted.pixelsPerUnit);
    }
    if (picture.GetWidth() != width || picture.GetHeight() != height) {
        // The pen and brush of the old context carry over, as between passes.
        const wxPen pen = pictureDC.GetPen();
        const wxBrush brush = pictureDC.GetBrush();
        // A bitmap must not be selected into a context while it is created anew.
        pictureDC.SelectObject(wxNullBitmap);
        picture.Create(width, height, wxBITMAP_SCREEN_DEPTH);
        pictureDC.SelectObject(picture);
        pictureDC.SetPen(pen);
        pictureDC.SetBrush(brush);
    }
}

// Takes no lock itself; redraw() and resize() hold it around the call. It fills every part of
// `fresh`, because after a swap that still holds an older frame.
void ScenePicture::record() {
    fresh.scene.restart();
    world->draw(fresh.scene);
    fresh.step = world->stepCount();
    fresh.stepLength = world->timeStep();
    fresh.contacts.restart();
    if (contactsShown) drawContacts(fresh.contacts);

    const std::optional<Vector2> held = sceneView ? sceneView->grabbedPoint() : std::nullopt;
    fresh.dragging = held.has_value();
    fresh.dragFrom = held.value_or(Vector2(0.0, 0.0));
    // With nothing held both ends are zero, so mouse movement alone does not make the frame differ
    // and cause a repaint.
    fresh.dragTo = fresh.dragging ? Vector2(world->mouseX(), world->mouseY()) : Vector2(0.0, 0.0);

    fresh.senses.clear();
    // The senses are asked for only while the panel is shown; otherwise they stay cleared and
    // cannot make frames differ.
    fresh.sensesKnown = sensesShown && sceneView && sceneView->senses(fresh.senses);
    fresh.episodeEnd = sceneView ? sceneView->episodeEnd() : std::nullopt;
}

void ScenePicture::drawContacts(Painter& target) {
    if (sceneView) ContactMarks::draw(target, sceneView->contacts());
}

void ScenePicture::paint() {
    // Swapped, not copied: the two records keep their storage.
    std::swap(shown, fresh);
    {
        // Keeps the margin's pen and brush from leaking into the world's drawing, which starts
        // with those left by the previous pass.
        KeepPenAndBrush keep(pictureDC);
        pictureDC.SetBackground(wxBrush(marginColour));
        pictureDC.Clear();
        pictureDC.SetPen(*wxTRANSPARENT_PEN);
        pictureDC.SetBrush(*wxWHITE_BRUSH);
        pictureDC.DrawRectangle(fitted.left, fitted.top, fitted.width, fitted.height);
    }
    painter->setDC(&pictureDC);
    // The eyes' rays reach beyond the walls: the world stays inside its box.
    pictureDC.SetClippingRegion(fitted.left, fitted.top, fitted.width, fitted.height);
    shown.scene.replay(*painter);
    if (!shown.contacts.empty()) {
        KeepPenAndBrush keep(pictureDC);
        shown.contacts.replay(*painter);
    }
    // The drag line may leave the box and the senses panel lies beside it, so the clipping ends
    // before both.
    pictureDC.DestroyClippingRegion();
    drawDragLine(pictureDC);
    if (sensesShown) drawSenses(pictureDC);
}

void ScenePicture::drawDragLine(wxDC& dc) {
    if (!shown.dragging) return;
    KeepPenAndBrush keep(dc);
    dc.SetPen(wxPen(dragColour));
    dc.DrawLine(painter->deviceX(shown.dragFrom.x), painter->deviceY(shown.dragFrom.y),
                painter->deviceX(shown.dragTo.x), painter->deviceY(shown.dragTo.y));
}

void ScenePicture::drawSenses(wxDC& dc) {
    const int panel = SensesPanel::widthIn(picture.GetWidth());
    // The panel takes the right edge: 250 pixels of a picture 800 wide start at x = 550, the part
    // layOut() leaves free.
    const wxRect area(picture.GetWidth() - panel, 0, panel, picture.GetHeight());
    SensesPanel(area, shown.senses.neurons.size()).draw(dc, shown.senses);
}

bool ScenePicture::redraw() {
    if (!painter) return false;
    {
        SimulationLockGuard guard(lock);
        record();
    }
    // A paused world looks the same frame after frame: the window already
    // shows it, and a paint brings it back when it was covered.
    if (onScreen && fresh.sameAs(shown)) return false;
    paint();
    onScreen = true;
    if (clientDrawingShows) {
        wxClientDC client(&window);
        show(client);
    } else {
        // Refresh() only marks the window as needing a paint, without erasing it; Update() has
        // that paint handled at once.
        window.Refresh(false, nullptr);
        window.Update();
    }
    return true;
}

// The picture covers the area below the tool bar, where mouse positions are
// measured from.
void ScenePicture::show(wxDC& dc) {
    dc.Blit(0, 0, picture.GetWidth(), picture.GetHeight(), &pictureDC, 0, 0, wxCOPY, false);
}

void ScenePicture::resize() {
    {
        SimulationLockGuard guard(lock);
        layOut();
        // Needed before paint(), which swaps the records: without a new one it would bring back
        // the older frame.
        if (painter) record();
    }
    if (painter) paint();
    window.Refresh(false, nullptr);
}

void ScenePicture::forwardMouse(const wxMouseEvent& event, void (SimulationWorld::*operation)(float, float)) {
    SimulationLockGuard guard(lock);
    if (!painter) return;
    // The mouse position is in window pixels; the painter's current transform turns it into world
    // coordinates, so it must match the layout on screen.
    const float x = painter->worldX(static_cast<float>(event.GetX()));
    const float y = painter->worldY(static_cast<float>(event.GetY()));
    (world->*operation)(x, y);
}

void ScenePicture::showContacts(bool on) {
    SimulationLockGuard guard(lock);
    contactsShown = on;
}

void ScenePicture::showSenses(bool on) {
    // Switching on twice would widen the window again and lose the first widening, which switching
    // off has to undo.
    if (on == sensesShown) return;
    {
        SimulationLockGuard guard(lock);
        sensesShown = on;
    }
    // With room for 120 pixels the window grows by 120, and switching off takes the same 120 back.
    // A window that had no room keeps its size both times.
    const int change = on ? roomForPanel() : -widenedBy;
    widenedBy = on ? change : 0;
    if (change != 0) {
        const wxSize client = window.GetClientSize();
        // Done without the lock, which resize() takes for itself.
        window.SetClientSize(client.x + change, client.y);
        keepOnScreen();
    }
    SimulationLockGuard guard(lock);
    // Needed even when the size stayed the same, because the world's share of the width has
    // changed.
    layOut();
}

int ScenePicture::roomForPanel() const {
    if (window.IsMaximized() || window.IsFullScreen()) return 0;
    const wxRect screen = wxDisplay(&window).GetClientArea();
    // A screen 1920 wide and a window 1700 wide leave 220 pixels, or the panel's full width if
    // that is less. A window wider than the screen gives 0.
    return std::clamp(screen.width - window.GetSize().x, 0, SensesPanel::width);
}

// A window widened beyond the screen's right edge moves left.
void ScenePicture::keepOnScreen() {
    const wxRect screen = wxDisplay(&window).GetClientArea();
    const wxRect outer = window.GetScreenRect();
    if (outer.GetRight() > screen.GetRight()) {
        // A window at x = 400 that reaches 100 pixels too far moves to 300, but not past the
        // screen's left edge.
        window.Move(std::max(screen.x, outer.x - (outer.GetRight() - screen.GetRight())), outer.y);
    }
}

void ScenePicture::renderScene(wxDC& dc) {
    dc.Clear();
    // Draws straight from the world, not from a record, so it shows the state at the time of the
    // call.
    painter->setDC(&dc);
    world->draw(*painter);
}

void ScenePicture::drawWorld(wxDC& dc, int height, float scale, bool withContacts) {
    // Pen and brush carry over between passes, as on the picture.
    dc.SetPen(pictureDC.GetPen());
    dc.SetBrush(pictureDC.GetBrush());
    // This context has no margins: the world's origin is at its left edge, `height` pixels down.
    painter->setTransform(0.0f, static_cast<float>(height), scale);
    renderScene(dc);
    if (withContacts && contactsShown) {
        KeepPenAndBrush keep(dc);
        drawContacts(*painter);
    }
    // The context is about to go; leave the painter on the picture.
    painter->setDC(&pictureDC);
    // Puts back the transform replaced above, which painting and mouse positions depend on.
    layOut();
}

}  // namespace orbilon
